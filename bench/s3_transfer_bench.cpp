// The object storage client against s3cmd and rclone on the harness's moto (A, no credential
// checks), in one run:
//   - upload and download of one large file made at the start (1 GiB; --mb=N);
//   - listAll of a bucket of 20,000 keys (--keys=N) seeded through boto3.
// Every side is a whole program started afresh for each run (ours: this program's --upload,
// --download and --list modes), so each pays its own start and connection set-up: cold with
// cold. The three alternate round by round, the order turning each round, the first round a
// warm-up not kept (--rounds=N kept rounds). All three get the same endpoint, keys and path
// style; moto's settings are left as it starts. Each run's copy or count is checked, and each
// program's peak resident set (VmHWM, read while it runs) is kept.
// Run after `. DIR/env.sh` of tests/servers/all.sh: WF_TEST_MOTO_HOST / _PORT.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "bench_support.h"
#include "core/utils/async.h"
#include "domain/models/s3_profile.h"
#include "domain/services/s3/s3_service.h"
#include "platform/preferences.h"

namespace {

constexpr const char *kBigBucket = "wf-bench-big";
constexpr const char *kListBucket = "wf-bench-list";
constexpr const char *kBigKey = "big.bin";

struct Setup {
    QString host;
    int port = 0;
    qint64 bigBytes = 0;
    int keys = 0;
    QString error;
};
Setup g;
std::unique_ptr<QTemporaryDir> g_dir;

QString endpoint() { return QStringLiteral("http://%1:%2").arg(g.host).arg(g.port); }

S3Profile profile() {
    S3Profile p = S3Profile::create();
    p.provider = S3Provider::minio;
    p.endpoint = endpoint();
    p.region = QStringLiteral("us-east-1");
    p.accessKeyId = QStringLiteral("test");
    p.secretAccessKey = QStringLiteral("test");
    p.pathStyle = true;
    return p;
}

// A future's value, waiting at most ten minutes; rethrows its failure.
template <typename T> T await(QFuture<T> f) {
    if (!async::waitFor(f, 600000)) throw std::runtime_error("the request did not finish in time");
    return async::take(f);
}

QString bigLocal() { return g_dir->filePath(QStringLiteral("big.bin")); }

void writeBig() {
    QFile f(bigLocal());
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the large file");
    QByteArray block(4 << 20, 0);
    quint32 x = 2463534242u;
    for (qint64 left = g.bigBytes; left > 0; left -= block.size()) {
        // Bytes that do not compress, so no side gains from a compressing layer.
        for (int i = 0; i < block.size(); i += 4) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            std::memcpy(block.data() + i, &x, 4);
        }
        f.write(block.constData(), qMin<qint64>(left, block.size()));
    }
}

bool sameAsBig(const QString &path) {
    QFile a(bigLocal()), b(path);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size()) return false;
    while (!a.atEnd())
        if (a.read(8 << 20) != b.read(8 << 20)) return false;
    return true;
}

// The python beside moto_server (the machine image's, which has boto3), as tests/servers/moto.sh finds it.
QString motoPython() {
    QString moto = QStandardPaths::findExecutable(QStringLiteral("moto_server"));
    if (moto.isEmpty() && QFileInfo::exists(QStringLiteral("/root/.pyenv/shims/moto_server"))) moto = QStringLiteral("/root/.pyenv/shims/moto_server");
    const QString py = QFileInfo(moto).dir().filePath(QStringLiteral("python3"));
    return !moto.isEmpty() && QFileInfo(py).isExecutable() ? py : QStringLiteral("python3");
}

void seedKeys(S3Client &client) {
    int have = 0;
    try {
        have = int(await(client.listAll(kListBucket, {})).size());
    } catch (const std::exception &) {
    }
    if (have == g.keys) return;
    const QString script = QStringLiteral(R"(
import sys, boto3
from concurrent.futures import ThreadPoolExecutor
s3 = boto3.client('s3', endpoint_url=sys.argv[1], region_name='us-east-1', aws_access_key_id='test', aws_secret_access_key='test')
n = int(sys.argv[3])
def put(i): s3.put_object(Bucket=sys.argv[2], Key='k/%%06d.txt' %% i, Body=b'x' * (i %% 97))
with ThreadPoolExecutor(8) as pool: list(pool.map(put, range(n)))
)").replace(QStringLiteral("%%"), QStringLiteral("%"));
    const auto run = bench_support::runTool(motoPython(), {"-c", script, endpoint(), kListBucket, QString::number(g.keys)});
    if (run.exitCode != 0) throw std::runtime_error("seeding the keys through boto3 failed");
}

// The peers' configuration files: same endpoint, keys, region and path style.
QString s3cmdConfig() { return g_dir->filePath(QStringLiteral("s3cmd.cfg")); }
QString rcloneConfig() { return g_dir->filePath(QStringLiteral("rclone.conf")); }
void writeConfigs() {
    const QString hostPort = QStringLiteral("%1:%2").arg(g.host).arg(g.port);
    QFile s(s3cmdConfig());
    s.open(QIODevice::WriteOnly);
    // host_bucket without "%(bucket)s" is path style.
    s.write(("[default]\naccess_key = test\nsecret_key = test\nhost_base = " + hostPort + "\nhost_bucket = " + hostPort +
             "\nuse_https = False\nbucket_location = us-east-1\nsignature_v2 = False\nprogress_meter = False\n")
                .toUtf8());
    s.close();
    QFile r(rcloneConfig());
    r.open(QIODevice::WriteOnly);
    r.write(("[bench]\ntype = s3\nprovider = Other\naccess_key_id = test\nsecret_access_key = test\nregion = us-east-1\nendpoint = " +
             endpoint() + "\nforce_path_style = true\n")
                .toUtf8());
    r.close();
}
QStringList s3cmd(const QStringList &args) { return QStringList{"-c", s3cmdConfig(), "--no-progress"} + args; }
QStringList rclone(const QStringList &args) { return QStringList{"--config", rcloneConfig()} + args; }

// Peak resident set per side and transfer, the highest over the kept rounds.
std::map<std::string, double> g_peakMiB;

// One whole-program run: milliseconds, or -1 when it failed or `check` refuses its result.
double wholeRun(const std::string &what, const std::string &side, const QString &program, const QStringList &args,
                const std::function<bool(const QString &out)> &check) {
    const QString out = g_dir->filePath(QStringLiteral("stdout.txt"));
    QElapsedTimer t;
    t.start();
    const bench_support::ChildRun child = bench_support::runProgram(program, args, QString(), out, QStringLiteral("WF_BENCH"), "1");
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const bool ok = child.exitCode == 0 && check(out);
    if (!ok) std::fprintf(stderr, "%s %s: exit %d, %s\n", what.c_str(), side.c_str(), child.exitCode, child.exitCode == 0 ? "wrong result" : "failed");
    double &peak = g_peakMiB[what + " " + side];
    peak = std::max(peak, double(child.peakBytes) / 1048576.0);
    return ok ? ms : -1;
}

struct Group {
    std::string name;
    double units; // bytes or keys
    bench_support::Alternation times;
};
std::vector<std::unique_ptr<Group>> g_groups;
using Sides = std::vector<std::pair<std::string, std::function<double()>>>;
void alternated(benchmark::State &state, const std::string &name, double units, const Sides &sides) {
    if (!g.error.isEmpty()) return state.SkipWithError(g.error.toStdString().c_str());
    g_groups.push_back(std::make_unique<Group>(Group{name, units, {}}));
    bench_support::alternate(state, g_groups.back()->times, sides);
}

// The uploaded object has the file's length; it is deleted again so moto holds one at a time.
std::function<bool(const QString &)> uploaded(const QString &key) {
    return [key](const QString &) {
        S3Client client(profile());
        try {
            const auto headers = await(client.head(kBigBucket, key));
            const bool ok = headers.value(QStringLiteral("content-length")).toLongLong() == g.bigBytes;
            await(client.deleteObject(kBigBucket, key));
            return ok;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "check of %s: %s\n", qPrintable(key), e.what());
            return false;
        }
    };
}

void BigUpload(benchmark::State &state) {
    const QString self = QCoreApplication::applicationFilePath();
    const QString bucket = kBigBucket;
    alternated(state, "upload", double(g.bigBytes),
               {{"ours", [=] { return wholeRun("upload", "ours", self, {"--upload", bigLocal(), bucket, "up-ours"}, uploaded("up-ours")); }},
                {"s3cmd",
                 [=] {
                     return wholeRun("upload", "s3cmd", "s3cmd", s3cmd({"put", bigLocal(), "s3://" + bucket + "/up-s3cmd"}), uploaded("up-s3cmd"));
                 }},
                {"rclone", [=] {
                     return wholeRun("upload", "rclone", "rclone", rclone({"copyto", bigLocal(), "bench:" + bucket + "/up-rclone"}),
                                     uploaded("up-rclone"));
                 }}});
}

void BigDownload(benchmark::State &state) {
    const QString self = QCoreApplication::applicationFilePath();
    const QString bucket = kBigBucket;
    const QString into = g_dir->filePath(QStringLiteral("down.bin"));
    // Each side starts without a local copy (rclone would otherwise find it the same and skip).
    auto side = [=](const std::string &name, const QString &program, const QStringList &args) {
        return [=] {
            QFile::remove(into);
            const double ms = wholeRun("download", name, program, args, [=](const QString &) { return sameAsBig(into); });
            QFile::remove(into);
            return ms;
        };
    };
    alternated(state, "download", double(g.bigBytes),
               {{"ours", side("ours", self, {"--download", bucket, kBigKey, into})},
                {"s3cmd", side("s3cmd", "s3cmd", s3cmd({"get", "--force", "s3://" + bucket + "/" + kBigKey, into}))},
                {"rclone", side("rclone", "rclone", rclone({"copyto", "bench:" + bucket + "/" + kBigKey, into}))}});
}

// Each lister prints a line per key.
std::function<bool(const QString &)> listedAll() {
    return [](const QString &out) {
        QFile f(out);
        return f.open(QIODevice::ReadOnly) && f.readAll().count('\n') == g.keys;
    };
}

void ListAll(benchmark::State &state) {
    const QString self = QCoreApplication::applicationFilePath();
    const QString bucket = kListBucket;
    alternated(state, "listAll", double(g.keys),
               {{"ours", [=] { return wholeRun("listAll", "ours", self, {"--list", bucket}, listedAll()); }},
                {"s3cmd", [=] { return wholeRun("listAll", "s3cmd", "s3cmd", s3cmd({"ls", "-r", "s3://" + bucket}), listedAll()); }},
                {"rclone", [=] { return wholeRun("listAll", "rclone", "rclone", rclone({"lsf", "-R", "--files-only", "bench:" + bucket}), listedAll()); }}});
}

// Our sides as whole programs: one client, one operation, as the storage screen would run it.
int runOurs(const QStringList &args) {
    Preferences::setInstanceFile(g_dir->filePath(QStringLiteral("prefs.ini")));
    S3Client client(profile());
    try {
        if (args.value(0) == "--upload") {
            await(client.upload(args.value(2), args.value(3), args.value(1), [] { return false; }, [](qint64, qint64) {}));
        } else if (args.value(0) == "--download") {
            await(client.download(args.value(1), args.value(2), args.value(3), [] { return false; }, [](qint64, qint64) {}));
        } else {
            const auto entries = await(client.listAll(args.value(1), {}));
            QByteArray out;
            for (const S3Entry &e : entries) out += e.key.toUtf8() + '\n';
            std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        }
        client.close();
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args.value(0)), e.what());
        return 1;
    }
}

void printSummary() {
    std::printf("\n");
    for (const auto &[k, v] : g_peakMiB) std::printf("peak resident %-26s %8.1f MiB\n", k.c_str(), v);
    // Rates of the medians, and the median of the per-round speed ratios (the peer's time over
    // ours; above 1 is faster).
    for (const auto &grp : g_groups) {
        const auto &t = grp->times;
        if (t.rounds() == 0) continue;
        const bool keys = grp->name == "listAll";
        auto rate = [&](const char *side) { return (keys ? grp->units : grp->units / 1e6) / (t.medianOf(side) / 1000); };
        const char *unit = keys ? "keys/s" : "MB/s";
        std::printf("%-9s ours %9.1f %s, s3cmd %9.1f %s, rclone %9.1f %s; median ratio ours / s3cmd %.2f, ours / rclone %.2f over %zu "
                    "alternated rounds\n",
                    grp->name.c_str(), rate("ours"), unit, rate("s3cmd"), unit, rate("rclone"), unit, t.medianRatio("s3cmd", "ours"),
                    t.medianRatio("rclone", "ours"), t.rounds());
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    g_dir = std::make_unique<QTemporaryDir>();
    g.host = qEnvironmentVariable("WF_TEST_MOTO_HOST", QStringLiteral("127.0.0.1"));
    g.port = qEnvironmentVariable("WF_TEST_MOTO_PORT").toInt();
    if (argc >= 3 && (QByteArray(argv[1]) == "--upload" || QByteArray(argv[1]) == "--download" || QByteArray(argv[1]) == "--list")) {
        QStringList args;
        for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
        return runOurs(args);
    }
    g.bigBytes = qint64(bench_support::intFlag(argc, argv, "mb", 1024)) * 1024 * 1024;
    g.keys = bench_support::intFlag(argc, argv, "keys", 20000);
    const int rounds = bench_support::intFlag(argc, argv, "rounds", 5);
    Preferences::setInstanceFile(g_dir->filePath(QStringLiteral("prefs.ini")));
    // The endpoint is plain HTTP; rclone's SDK refuses to start when it cannot load a CA
    // bundle named here, which none of the three clients needs for it.
    qunsetenv("AWS_CA_BUNDLE");
    if (g.port == 0) g.error = QStringLiteral("WF_TEST_MOTO_* not set: source the harness env.sh");
    if (QStandardPaths::findExecutable("s3cmd").isEmpty() || QStandardPaths::findExecutable("rclone").isEmpty())
        g.error = QStringLiteral("s3cmd or rclone missing: scripts/install-deps.sh --bench");
    if (g.error.isEmpty()) {
        try {
            S3Client client(profile());
            for (const char *b : {kBigBucket, kListBucket}) {
                try {
                    await(client.createBucket(b));
                } catch (const S3Exception &) {
                    // Already there from an earlier run.
                }
            }
            writeBig();
            await(client.upload(kBigBucket, kBigKey, bigLocal(), [] { return false; }, [](qint64, qint64) {}));
            seedKeys(client);
            writeConfigs();
        } catch (const std::exception &e) {
            g.error = QString::fromUtf8(e.what());
        }
    }
    // One warm-up round more than the rounds kept.
    auto rounds_ = [rounds](benchmark::internal::Benchmark *b) { b->Iterations(rounds + 1)->Unit(benchmark::kMillisecond); };
    rounds_(benchmark::RegisterBenchmark("Upload", BigUpload));
    rounds_(benchmark::RegisterBenchmark("Download", BigDownload));
    rounds_(benchmark::RegisterBenchmark("ListAll", ListAll));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
