// A folder of small files uploaded the way the object storage screen does it against rclone
// and s3cmd on the harness's moto (A, no credential checks), in one run: 2,000 files of 4 KB
// (--files=N), made at the start. Ours is this program's --upload-folder mode: an offscreen
// ObjectStorageScreen connected to moto whose uploadPaths runs the series, one file after
// another. The peers are `rclone copy --transfers 1` (one file at a time, as ours) and
// `s3cmd put --recursive`. Every side is a whole program started afresh, each into an emptied
// bucket (cold with cold); they alternate round by round, the order turning each round, the
// first round a warm-up not kept (--rounds=N kept rounds). moto's settings are left as it starts.
// Run after `. DIR/env.sh` of tests/servers/all.sh: WF_TEST_MOTO_HOST / _PORT.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "bench_support.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/models/s3_profile.h"
#include "domain/services/s3/s3_service.h"
#include "platform/preferences.h"
#include "presentation/providers/app_stores.h"
#include "presentation/screens/object_storage/object_storage_actions.h"
#include "presentation/screens/object_storage/object_storage_browser.h"
#include "presentation/screens/object_storage/object_storage_screen.h"
#include "presentation/screens/object_storage/object_storage_transfers.h"

namespace {

constexpr const char *kFolderBucket = "wf-bench-folder";

QString g_host;
int g_port = 0;
int g_files = 0;
QString g_error;
std::unique_ptr<QTemporaryDir> g_dir;

QString folderEndpoint() { return QStringLiteral("http://%1:%2").arg(g_host).arg(g_port); }

S3Profile folderProfile() {
    S3Profile p = S3Profile::create();
    p.label = QStringLiteral("bench");
    p.provider = S3Provider::minio;
    p.endpoint = folderEndpoint();
    p.region = QStringLiteral("us-east-1");
    p.accessKeyId = QStringLiteral("test");
    p.secretAccessKey = QStringLiteral("test");
    p.pathStyle = true;
    return p;
}

template <typename T> T folderAwait(QFuture<T> f) {
    if (!async::waitFor(f, 600000)) throw std::runtime_error("the request did not finish in time");
    return async::take(f);
}

QString folderLocal() { return g_dir->filePath(QStringLiteral("photos")); }

void writeFolder() {
    QDir().mkpath(folderLocal());
    QByteArray block(4096, 0);
    for (int i = 0; i < g_files; ++i) {
        for (int j = 0; j < block.size(); ++j) block[j] = char((i * 31 + j * 7) & 0xff);
        QFile f(QDir(folderLocal()).filePath(QStringLiteral("f%1.bin").arg(i, 5, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the folder");
        f.write(block);
    }
}

// Every key deleted, so each side starts on an empty bucket.
void emptyBucket() {
    S3Client client(folderProfile());
    for (const S3Entry &e : folderAwait(client.listAll(kFolderBucket, {}, true))) folderAwait(client.deleteObject(kFolderBucket, e.key));
}

int keysInBucket() {
    S3Client client(folderProfile());
    return int(folderAwait(client.listAll(kFolderBucket, {})).size());
}

QString s3cmdCfg() { return g_dir->filePath(QStringLiteral("s3cmd.cfg")); }
QString rcloneCfg() { return g_dir->filePath(QStringLiteral("rclone.conf")); }
void writePeerConfigs() {
    const QString hostPort = QStringLiteral("%1:%2").arg(g_host).arg(g_port);
    QFile s(s3cmdCfg());
    s.open(QIODevice::WriteOnly);
    s.write(("[default]\naccess_key = test\nsecret_key = test\nhost_base = " + hostPort + "\nhost_bucket = " + hostPort +
             "\nuse_https = False\nbucket_location = us-east-1\nsignature_v2 = False\nprogress_meter = False\n")
                .toUtf8());
    s.close();
    QFile r(rcloneCfg());
    r.open(QIODevice::WriteOnly);
    r.write(("[bench]\ntype = s3\nprovider = Other\naccess_key_id = test\nsecret_access_key = test\nregion = us-east-1\nendpoint = " +
             folderEndpoint() + "\nforce_path_style = true\n")
                .toUtf8());
    r.close();
}

// One side: the bucket emptied (not timed), the program timed, then every file checked there.
double folderRun(const std::string &side, const QString &program, const QStringList &args) {
    emptyBucket();
    QElapsedTimer t;
    t.start();
    const auto child = bench_support::runProgram(program, args, QString(), g_dir->filePath(QStringLiteral("out.txt")),
                                                 QStringLiteral("WF_BENCH"), "1");
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const int keys = keysInBucket();
    if (child.exitCode != 0 || keys != g_files) {
        std::fprintf(stderr, "%s: exit %d, %d of %d keys\n", side.c_str(), child.exitCode, keys, g_files);
        return -1;
    }
    return ms;
}

bench_support::Alternation g_times;

void FolderUpload(benchmark::State &state) {
    if (!g_error.isEmpty()) return state.SkipWithError(g_error.toStdString().c_str());
    const QString self = QCoreApplication::applicationFilePath();
    const QString bucket = kFolderBucket;
    bench_support::alternate(
        state, g_times,
        {{"ours", [=] { return folderRun("ours", self, {"--upload-folder", folderLocal(), bucket}); }},
         {"rclone",
          [=] {
              return folderRun("rclone", "rclone",
                               {"--config", rcloneCfg(), "copy", "--transfers", "1", folderLocal(), "bench:" + bucket + "/photos"});
          }},
         {"s3cmd", [=] {
              return folderRun("s3cmd", "s3cmd",
                               {"-c", s3cmdCfg(), "--no-progress", "put", "--recursive", folderLocal(), "s3://" + bucket + "/"});
          }}});
}

// Ours as a whole program: the screen, its account connected, the folder handed to uploadPaths
// as a drop would; exits when the series has ended, 1 when any file failed.
int uploadThroughScreen(const QString &folder, const QString &bucket) {
    Preferences::setInstanceFile(g_dir->filePath(QStringLiteral("prefs.ini")));
    const auto registry = buildStoreRegistry();
    ObjectStorageScreen screen;
    S3Profile p = folderProfile();
    p.defaultBucket = bucket;
    try {
        folderAwait(screen.connectTo(p));
        folderAwait(screen.actions()->uploadPaths({folder}));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "upload: %s\n", e.what());
        return 1;
    }
    for (const auto &t : screen.actions()->transfers()->transfers())
        if (t->status != ObjectStorageTransfer::Status::ok) return 1;
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    const bool child = argc >= 4 && QByteArray(argv[1]) == "--upload-folder";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); // no window is shown
    QApplication app(argc, argv);
    g_dir = std::make_unique<QTemporaryDir>();
    g_host = qEnvironmentVariable("WF_TEST_MOTO_HOST", QStringLiteral("127.0.0.1"));
    g_port = qEnvironmentVariable("WF_TEST_MOTO_PORT").toInt();
    if (child) return uploadThroughScreen(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    g_files = bench_support::intFlag(argc, argv, "files", 2000);
    const int rounds = bench_support::intFlag(argc, argv, "rounds", 5);
    Preferences::setInstanceFile(g_dir->filePath(QStringLiteral("prefs.ini")));
    qunsetenv("AWS_CA_BUNDLE"); // plain HTTP; rclone refuses to start with a CA bundle it cannot load
    if (g_port == 0) g_error = QStringLiteral("WF_TEST_MOTO_* not set: source the harness env.sh");
    if (QStandardPaths::findExecutable("s3cmd").isEmpty() || QStandardPaths::findExecutable("rclone").isEmpty())
        g_error = QStringLiteral("s3cmd or rclone missing: scripts/install-deps.sh --bench");
    if (g_error.isEmpty()) {
        try {
            S3Client client(folderProfile());
            try {
                folderAwait(client.createBucket(kFolderBucket));
            } catch (const S3Exception &) {
                // Already there from an earlier run.
            }
            writeFolder();
            writePeerConfigs();
        } catch (const std::exception &e) {
            g_error = QString::fromUtf8(e.what());
        }
    }
    benchmark::RegisterBenchmark("FolderUpload", FolderUpload)->Iterations(rounds + 1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_times.rounds() > 0) {
        auto rate = [](const char *side) { return double(g_files) / (g_times.medianOf(side) / 1000); };
        std::printf("\nfolder upload of %d files of 4 KB: ours %.1f files/s, rclone %.1f files/s, s3cmd %.1f files/s; median ratio "
                    "ours / rclone %.2f, ours / s3cmd %.2f over %zu alternated rounds\n",
                    g_files, rate("ours"), rate("rclone"), rate("s3cmd"), g_times.medianRatio("rclone", "ours"),
                    g_times.medianRatio("s3cmd", "ours"), g_times.rounds());
    }
    return 0;
}
