// The file manager against OpenSSH and curl on the harness's sshd and vsftpd, in one run:
//   - upload and download of one large file (1 GiB; --mb=N) and of a tree of 2,000 small files,
//     ours (SftpTransfer / SftpTransfers) against scp and sftp -b -, in alternated rounds (the
//     order turning each round, the first a warm-up not kept; --rounds=N), every copy checked
//     against its source;
//   - the large download also as whole programs the same way: this program's --download mode
//     (connect, log in, open SFTP, SftpTransfer::download) against scp and sftp;
//   - our peak memory (VmHWM, reset before each of our runs) for the large file;
//   - listing a folder of 10,000 entries (listdir, sort, row texts) over SFTP against
//     sftp -b - running "ls -l", and over FTP against curl -s ftp://…/folder/.
// Prints MB/s of the medians, the median of the per-round ratios (ours / peer; above 1 is
// faster) and the listings' ratios.
// Run: source the harness env.sh, then build/bench/sftp_transfer_bench.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <pwd.h>
#include <unistd.h>

#include "bench_support.h"
#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/models/engine_names.h"
#include "domain/services/sftp/remote_entries.h"
#include "domain/services/sftp/sftp_panel_data.h"
#include "domain/services/sftp/sftp_transfer.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "domain/services/ssh/sftp_session.h"
#include "presentation/screens/sftp_manager/remote_panel_model.h"
#include "presentation/screens/sftp_manager/sftp_transfers.h"

namespace {

constexpr int kTreeFiles = 2000;
constexpr int kListEntries = 10000;

struct Setup {
    QString host, user, key, ftpUser, ftpPassword, home, error;
    int port = 0, ftpPort = 0;
    qint64 bigBytes = 1024LL * 1024 * 1024;
};
Setup g;
std::unique_ptr<QTemporaryDir> g_dir;
QString g_remote; // our folder in the login's home
std::shared_ptr<SftpPanelData> g_sftp, g_ftp;
std::map<std::string, double> g_figures; // MB/s, or ms for listings, or MiB for memory

// Sleeps in the event loop while it waits, as the application's own thread does.
template <typename T> T await(QFuture<T> f) {
    if (!bench_support::idleUntilFinished(f, 1800000)) throw std::runtime_error("timed out");
    return async::take(f);
}

void own(const QString &path) {
    if (geteuid() != 0) return;
    if (const passwd *pw = getpwnam(g.user.toUtf8().constData())) (void)::chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid);
}

qint64 vmHwm() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}
void resetHwm() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

QStringList sshOptions(const char *portFlag) {
    return {"-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null", "-o", "IdentitiesOnly=yes",
            "-o", "LogLevel=ERROR", "-F", "/dev/null", "-i", g.key, QString::fromLatin1(portFlag), QString::number(g.port)};
}
QString target(const QString &path) { return g.user + "@" + g.host + ":" + path; }

bool run(const QString &program, const QStringList &args, const QByteArray &input = {}, QByteArray *out = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) return false;
    p.write(input);
    p.closeWriteChannel();
    QByteArray all;
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        all += p.readAllStandardOutput();
    }
    all += p.readAllStandardOutput();
    if (out) *out = all;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

ConnectionProfile sftpProfile() {
    ConnectionProfile p("bench", "Bench", EngineNames::sftp, g.host, g.port, g.user, QString());
    p.useSshKey = true;
    p.sshPrivateKey = g.key;
    return p;
}

QString bigLocal() { return g_dir->filePath("big.bin"); }
QString bigRemote() { return g_remote + "/big-src.bin"; }
QString treeLocal() { return g_dir->filePath("tree"); }
double bytesOfTree() { return kTreeFiles * 1024.0; }

void prepare() {
    QFile big(bigLocal());
    big.open(QIODevice::WriteOnly);
    QByteArray block(1024 * 1024, '\0');
    for (int i = 0; i < block.size(); ++i) block[i] = char((i * 131) ^ (i >> 7));
    for (qint64 done = 0; done < g.bigBytes; done += block.size()) big.write(block);
    big.close();
    QDir().mkpath(treeLocal());
    for (int i = 0; i < kTreeFiles; ++i) {
        QFile f(treeLocal() + QStringLiteral("/f%1.txt").arg(i));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(1024, char('a' + i % 26)));
    }
    g_remote = g.home + "/wf-bench-" + QString::number(::getpid());
    for (const QString &d : {g_remote, g_remote + "/up", g_remote + "/list"}) {
        QDir().mkpath(d);
        own(d);
    }
    QFile::copy(bigLocal(), bigRemote());
    own(bigRemote());
    for (int i = 0; i < kListEntries; ++i) {
        QFile f(g_remote + QStringLiteral("/list/entry-%1").arg(i, 5, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
    }
}

// Whether the file holds exactly the bytes of the large source file.
bool sameAsBig(const QString &path) {
    QFile a(bigLocal()), b(path);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size()) return false;
    while (!a.atEnd())
        if (a.read(4 << 20) != b.read(4 << 20)) return false;
    return true;
}

// Whether the folder holds the tree's files, each of its size.
bool sameAsTree(const QString &folder) {
    for (int i = 0; i < kTreeFiles; ++i)
        if (QFileInfo(folder + QStringLiteral("/f%1.txt").arg(i)).size() != 1024) return false;
    return true;
}

// The milliseconds of work(), or -1 when it failed (its message on stderr) or `check` refuses
// what it left.
double msOf(const char *side, const std::function<bool()> &work, const std::function<bool()> &check) {
    QElapsedTimer t;
    t.start();
    bool ok = false;
    try {
        ok = work();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", side, e.what());
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (ok && !check()) {
        std::fprintf(stderr, "%s: the copy differs from the source\n", side);
        ok = false;
    }
    return ok ? ms : -1;
}

// A group of sides moving the same bytes, in alternated rounds; kept for the summary.
struct Group {
    std::string name;
    double bytes = 0;
    bench_support::Alternation times;
};
std::vector<std::unique_ptr<Group>> g_groups;

using Sides = std::vector<std::pair<std::string, std::function<double()>>>;
void alternated(benchmark::State &state, const std::string &name, double bytes, const Sides &sides) {
    if (!g.error.isEmpty()) return state.SkipWithError(g.error.toStdString().c_str());
    g_groups.push_back(std::make_unique<Group>(Group{name, bytes, {}}));
    bench_support::alternate(state, g_groups.back()->times, sides);
}

bool sftpBatch(const QString &commands) {
    return run("sftp", sshOptions("-P") << "-q" << "-b" << "-" << g.user + "@" + g.host, commands.toUtf8());
}

// Our in-process large transfer, its peak memory kept too (VmHWM, reset before each run).
double oursWithPeak(const char *what, const std::function<bool()> &work, const std::function<bool()> &check) {
    resetHwm();
    const qint64 before = vmHwm();
    const double ms = msOf("ours", work, check);
    const std::string growth = std::string(what) + " ours growth MiB";
    g_figures[std::string(what) + " ours peak MiB"] = double(vmHwm()) / 1048576.0;
    g_figures[growth] = std::max(g_figures[growth], double(vmHwm() - before) / 1048576.0);
    return ms;
}

void BigUpload(benchmark::State &state) {
    const auto into = [](const char *side) { return g_remote + "/big-" + side + ".bin"; };
    auto sized = [into](const char *side) { return [into, side] { return QFileInfo(into(side)).size() == g.bigBytes; }; };
    alternated(state, "big upload", double(g.bigBytes),
               {{"ours",
                 [=] {
                     return oursWithPeak("big upload", [=] {
                         await(SftpTransfer::upload(g_sftp->sftp, bigLocal(), into("ours")));
                         return true;
                     }, sized("ours"));
                 }},
                {"scp", [=] { return msOf("scp", [=] { return run("scp", sshOptions("-P") << "-q" << bigLocal() << target(into("scp"))); }, sized("scp")); }},
                {"sftp", [=] { return msOf("sftp", [=] { return sftpBatch("put " + bigLocal() + " " + into("sftp") + "\n"); }, sized("sftp")); }}});
}

void BigDownload(benchmark::State &state) {
    const auto into = [](const char *side) { return g_dir->filePath(QStringLiteral("down-%1.bin").arg(side)); };
    auto same = [into](const char *side) {
        return [into, side] {
            const bool ok = sameAsBig(into(side));
            QFile::remove(into(side));
            return ok;
        };
    };
    alternated(state, "big download", double(g.bigBytes),
               {{"ours",
                 [=] {
                     return oursWithPeak("big download", [=] {
                         await(SftpTransfer::download(g_sftp->sftp, bigRemote(), into("ours")));
                         return true;
                     }, same("ours"));
                 }},
                {"scp", [=] { return msOf("scp", [=] { return run("scp", sshOptions("-P") << "-q" << target(bigRemote()) << into("scp")); }, same("scp")); }},
                {"sftp", [=] { return msOf("sftp", [=] { return sftpBatch("get " + bigRemote() + " " + into("sftp") + "\n"); }, same("sftp")); }}});
}

// The tree's uploads go into a fresh folder each round; the downloads read ours.
QString treeUp(const char *side) { return g_remote + "/up/" + side; }
QString treeDown(const char *side) { return g_dir->filePath(QStringLiteral("down-%1").arg(side)); }
void fresh(const QString &folder) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    own(folder);
}

void TreeUpload(benchmark::State &state) {
    auto check = [](const char *side) { return [side] { return sameAsTree(treeUp(side) + "/tree"); }; };
    alternated(state, "tree upload", bytesOfTree(),
               {{"ours",
                 [=] {
                     fresh(treeUp("ours"));
                     return msOf("ours", [] {
                         SftpTransfers transfers([] {});
                         await(transfers.uploadLocalDir(g_sftp, treeLocal(), treeUp("ours")));
                         return true;
                     }, check("ours"));
                 }},
                {"scp",
                 [=] {
                     fresh(treeUp("scp"));
                     return msOf("scp", [] { return run("scp", sshOptions("-P") << "-q" << "-r" << treeLocal() << target(treeUp("scp"))); },
                                 check("scp"));
                 }},
                {"sftp", [=] {
                     fresh(treeUp("sftp"));
                     return msOf("sftp", [] { return sftpBatch("put -r " + treeLocal() + " " + treeUp("sftp") + "\n"); }, check("sftp"));
                 }}});
}

void TreeDownload(benchmark::State &state) {
    const QString from = treeUp("ours") + "/tree";
    if (!sameAsTree(from)) {
        fresh(treeUp("ours"));
        run("scp", sshOptions("-P") << "-q" << "-r" << treeLocal() << target(treeUp("ours")));
    }
    auto check = [](const char *side) { return [side] { return sameAsTree(treeDown(side) + "/tree"); }; };
    alternated(state, "tree download", bytesOfTree(),
               {{"ours",
                 [=] {
                     fresh(treeDown("ours"));
                     return msOf("ours", [=] {
                         SftpTransfers transfers([] {});
                         await(transfers.downloadTree(g_sftp, {from, "tree", true}, treeDown("ours")));
                         return true;
                     }, check("ours"));
                 }},
                {"scp",
                 [=] {
                     fresh(treeDown("scp"));
                     return msOf("scp", [=] { return run("scp", sshOptions("-P") << "-q" << "-r" << target(from) << treeDown("scp")); },
                                 check("scp"));
                 }},
                {"sftp", [=] {
                     fresh(treeDown("sftp"));
                     return msOf("sftp", [=] { return sftpBatch("get -r " + from + " " + treeDown("sftp") + "\n"); }, check("sftp"));
                 }}});
}

// One whole-program download of the large file: milliseconds, or -1 when it failed or the
// copy differs from the source.
double wholeDownload(const QString &program, const QStringList &args, const QString &into) {
    QFile::remove(into);
    QElapsedTimer t;
    t.start();
    const bench_support::ChildRun child = bench_support::runProgram(program, args, QString(), QString(), QStringLiteral("WF_BENCH"), "1");
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const bool same = child.exitCode == 0 && sameAsBig(into);
    if (!same) std::fprintf(stderr, "%s: exit %d, the copy %s\n", qPrintable(program), child.exitCode, child.exitCode == 0 ? "differs" : "failed");
    QFile::remove(into);
    return same ? ms : -1;
}

void BigDownloadWhole(benchmark::State &state) {
    const QString self = QCoreApplication::applicationFilePath();
    const QString into = g_dir->filePath("down-whole.bin");
    const QString batchFile = g_dir->filePath("get.batch");
    QFile batch(batchFile);
    batch.open(QIODevice::WriteOnly);
    batch.write(("get " + bigRemote() + " " + into + "\n").toUtf8());
    batch.close();
    alternated(state, "big download, whole programs", double(g.bigBytes),
               {{"ours", [=] { return wholeDownload(self, {"--download", bigRemote(), into}, into); }},
                {"scp", [=] { return wholeDownload("scp", sshOptions("-P") << "-q" << target(bigRemote()) << into, into); }},
                {"sftp", [=] { return wholeDownload("sftp", sshOptions("-P") << "-q" << "-b" << batchFile << g.user + "@" + g.host, into); }}});
}

// --download REMOTE LOCAL: our side of the whole-program download.
int runDownload(const QString &remote, const QString &local) {
    KnownHostsStore::setInstanceFile(g_dir->filePath("known_hosts.json"));
    HostKeyPrompt::setDefaultInstance(std::make_shared<ProgrammableHostKeyPrompt>(true));
    try {
        auto panel = await(SftpPanelData::connect(sftpProfile()));
        await(SftpTransfer::download(panel->sftp, remote, local));
        panel->dispose();
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "download: %s\n", e.what());
        return 1;
    }
}

// Listings: milliseconds, median of the iterations.
template <typename F> void listed(benchmark::State &state, const std::string &name, F work) {
    if (!g.error.isEmpty()) {
        state.SkipWithError(g.error.toStdString().c_str());
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        int n = -1;
        try {
            n = work();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
        }
        if (n < kListEntries) {
            state.SkipWithError("listing incomplete");
            return;
        }
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        state.SetIterationTime(ms.back() / 1000);
    }
    std::sort(ms.begin(), ms.end());
    g_figures[name] = ms[ms.size() / 2];
}
int rowsOf(const QList<SftpEntry> &list) {
    const auto sorted = RemoteEntries::sorted(list);
    int n = 0;
    for (const auto &e : sorted) n += !(e.name + RemotePanel::sizeColumn(e) + RemotePanel::dateColumn(e)).isEmpty();
    return n;
}
void ListSftpOurs(benchmark::State &state) {
    listed(state, "list sftp ours ms", [] { return rowsOf(await(SftpPanelDataOps::listdir(*g_sftp, g_remote + "/list"))); });
}
void ListSftpOpenssh(benchmark::State &state) {
    listed(state, "list sftp openssh ms", [] {
        QByteArray out;
        if (!run("sftp", sshOptions("-P") << "-q" << "-b" << "-" << g.user + "@" + g.host, ("ls -l " + g_remote + "/list\n").toUtf8(), &out))
            return -1;
        return int(out.count('\n')) - 1;
    });
}
QString ftpFolder() { return geteuid() == 0 ? g_remote + "/list" : "/" + QFileInfo(g_remote).fileName() + "/list"; }
void ListFtpOurs(benchmark::State &state) {
    listed(state, "list ftp ours ms", [] { return rowsOf(await(SftpPanelDataOps::listdir(*g_ftp, ftpFolder()))); });
}
void ListFtpCurl(benchmark::State &state) {
    // The password goes through a netrc file, not the command line; "//" makes the path absolute.
    const QString netrc = g_dir->filePath("netrc");
    QFile f(netrc);
    f.open(QIODevice::WriteOnly);
    f.write(("machine " + g.host + " login " + g.ftpUser + " password " + g.ftpPassword + "\n").toUtf8());
    f.close();
    listed(state, "list ftp curl ms", [netrc] {
        QByteArray out;
        if (!run("curl", {"-s", "--netrc-file", netrc, QStringLiteral("ftp://%1:%2/%3/").arg(g.host).arg(g.ftpPort).arg(ftpFolder())}, {}, &out))
            return -1;
        return int(out.count('\n'));
    });
}

void printSummary() {
    std::printf("\n");
    for (const auto &[k, v] : g_figures) std::printf("%-34s %10.2f\n", k.c_str(), v);
    // Transfers: MB/s of the medians, and the median of the per-round speed ratios (the peer's
    // time over ours; above 1 is faster).
    for (const auto &grp : g_groups) {
        const auto &t = grp->times;
        if (t.rounds() == 0) continue;
        auto rate = [&](const char *side) { return grp->bytes / 1e6 / (t.medianOf(side) / 1000); };
        std::printf("%-30s ours %7.1f MB/s, scp %7.1f MB/s, sftp %7.1f MB/s; median ratio ours / scp %.2f, ours / sftp %.2f over %zu "
                    "alternated rounds\n",
                    grp->name.c_str(), rate("ours"), rate("scp"), rate("sftp"), t.medianRatio("scp", "ours"), t.medianRatio("sftp", "ours"),
                    t.rounds());
    }
    auto ratio = [](const std::string &label, const std::string &a, const std::string &b) {
        if (!g_figures.count(a) || !g_figures.count(b) || g_figures[a] == 0) return;
        std::printf("%-44s %6.2fx\n", label.c_str(), g_figures[b] / g_figures[a]);
    };
    ratio("list 10000 over SFTP, speed ours / sftp ls -l", "list sftp ours ms", "list sftp openssh ms");
    ratio("list 10000 over FTP, speed ours / curl", "list ftp ours ms", "list ftp curl ms");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    g_dir = std::make_unique<QTemporaryDir>();
    g.host = qEnvironmentVariable("WF_TEST_SSHD_HOST", QStringLiteral("127.0.0.1"));
    g.port = qEnvironmentVariable("WF_TEST_SSHD_PORT").toInt();
    g.user = qEnvironmentVariable("WF_TEST_SSHD_USER");
    g.key = qEnvironmentVariable("WF_TEST_SSHD_EXTRA");
    g.ftpPort = qEnvironmentVariable("WF_TEST_FTP_PORT").toInt();
    g.ftpUser = qEnvironmentVariable("WF_TEST_FTP_USER");
    g.ftpPassword = qEnvironmentVariable("WF_TEST_FTP_PASSWORD");
    if (argc == 4 && QByteArray(argv[1]) == "--download") return runDownload(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    g.bigBytes = qint64(bench_support::intFlag(argc, argv, "mb", 1024)) * 1024 * 1024;
    const int rounds = bench_support::intFlag(argc, argv, "rounds", 7);
    if (const passwd *pw = getpwnam(g.user.toUtf8().constData())) g.home = QFile::decodeName(pw->pw_dir);
    if (g.port == 0 || g.home.isEmpty()) g.error = QStringLiteral("WF_TEST_SSHD_* not set: source the harness env.sh");
    if (g.error.isEmpty()) {
        KnownHostsStore::setInstanceFile(g_dir->filePath("known_hosts.json"));
        HostKeyPrompt::setDefaultInstance(std::make_shared<ProgrammableHostKeyPrompt>(true));
        try {
            g_sftp = await(SftpPanelData::connect(sftpProfile()));
            if (g.ftpPort) g_ftp = await(SftpPanelData::connect(ConnectionProfile("bench-ftp", "", EngineNames::ftp, g.host, g.ftpPort,
                                                                                  g.ftpUser, g.ftpPassword)));
            prepare();
        } catch (const std::exception &e) {
            g.error = QString::fromUtf8(e.what());
        }
    }
    auto thrice = [](benchmark::internal::Benchmark *b) { b->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond); };
    auto rounds_ = [rounds](benchmark::internal::Benchmark *b) { b->Iterations(rounds)->Unit(benchmark::kMillisecond); };
    rounds_(benchmark::RegisterBenchmark("BigUpload", BigUpload));
    rounds_(benchmark::RegisterBenchmark("BigDownload", BigDownload));
    rounds_(benchmark::RegisterBenchmark("BigDownload/whole", BigDownloadWhole));
    rounds_(benchmark::RegisterBenchmark("TreeUpload", TreeUpload));
    rounds_(benchmark::RegisterBenchmark("TreeDownload", TreeDownload));
    thrice(benchmark::RegisterBenchmark("List/sftp/ours", ListSftpOurs));
    thrice(benchmark::RegisterBenchmark("List/sftp/openssh", ListSftpOpenssh));
    if (g_ftp) {
        thrice(benchmark::RegisterBenchmark("List/ftp/ours", ListFtpOurs));
        thrice(benchmark::RegisterBenchmark("List/ftp/curl", ListFtpCurl));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    if (g_sftp) g_sftp->dispose();
    if (g_ftp) g_ftp->dispose();
    if (!g_remote.isEmpty()) QDir(g_remote).removeRecursively();
    return 0;
}
