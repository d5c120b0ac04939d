// The file manager against OpenSSH and curl on the harness's sshd and vsftpd, in one run:
//   - upload and download of one large file (1 GiB; --mb=N) and of a tree of 2,000 small files,
//     ours (SftpTransfer / SftpTransfers) against scp and sftp -b -, as MB/s;
//   - our peak memory (VmHWM, reset before each of our runs) for the large file;
//   - listing a folder of 10,000 entries (listdir, sort, row texts) over SFTP against
//     sftp -b - running "ls -l", and over FTP against curl -s ftp://…/folder/.
//   - the large download as whole programs in alternated rounds (the order turning each round,
//     the first a warm-up not kept; --rounds=N): this program's --download mode (connect, log
//     in, open SFTP, SftpTransfer::download) against scp and sftp, every copy compared with the
//     source byte for byte.
// Prints each figure and the ratios (ours / peer; above 1 is faster).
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
bench_support::Alternation g_wholeDownload;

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

void record(benchmark::State &state, const std::string &name, double bytes, double seconds) {
    state.SetIterationTime(seconds);
    g_figures[name] = bytes / seconds / 1e6;
    state.counters["MB/s"] = g_figures[name];
}

template <typename F> void timed(benchmark::State &state, const std::string &name, double bytes, F work) {
    if (!g.error.isEmpty()) {
        state.SkipWithError(g.error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        bool ok = false;
        try {
            ok = work();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
        }
        if (!ok) {
            state.SkipWithError("run failed");
            return;
        }
        record(state, name, bytes, double(t.nsecsElapsed()) / 1e9);
    }
}

void BigUploadOurs(benchmark::State &state) {
    resetHwm();
    const qint64 before = vmHwm();
    timed(state, "big upload ours", double(g.bigBytes), [] {
        await(SftpTransfer::upload(g_sftp->sftp, bigLocal(), g_remote + "/big-ours.bin"));
        return true;
    });
    g_figures["big upload ours peak MiB"] = double(vmHwm()) / 1048576.0;
    g_figures["big upload ours growth MiB"] = double(vmHwm() - before) / 1048576.0;
}
void BigUploadScp(benchmark::State &state) {
    timed(state, "big upload scp", double(g.bigBytes), [] { return run("scp", sshOptions("-P") << "-q" << bigLocal() << target(g_remote + "/big-scp.bin")); });
}
void BigUploadSftp(benchmark::State &state) {
    timed(state, "big upload sftp", double(g.bigBytes), [] {
        return run("sftp", sshOptions("-P") << "-q" << "-b" << "-" << g.user + "@" + g.host,
                   ("put " + bigLocal() + " " + g_remote + "/big-sftp.bin\n").toUtf8());
    });
}
void BigDownloadOurs(benchmark::State &state) {
    resetHwm();
    const qint64 before = vmHwm();
    timed(state, "big download ours", double(g.bigBytes), [] {
        await(SftpTransfer::download(g_sftp->sftp, g_remote + "/big-ours.bin", g_dir->filePath("down-ours.bin")));
        return true;
    });
    g_figures["big download ours peak MiB"] = double(vmHwm()) / 1048576.0;
    g_figures["big download ours growth MiB"] = double(vmHwm() - before) / 1048576.0;
    QFile::remove(g_dir->filePath("down-ours.bin"));
}
void BigDownloadScp(benchmark::State &state) {
    timed(state, "big download scp", double(g.bigBytes),
          [] { return run("scp", sshOptions("-P") << "-q" << target(g_remote + "/big-ours.bin") << g_dir->filePath("down-scp.bin")); });
    QFile::remove(g_dir->filePath("down-scp.bin"));
}
void BigDownloadSftp(benchmark::State &state) {
    timed(state, "big download sftp", double(g.bigBytes), [] {
        return run("sftp", sshOptions("-P") << "-q" << "-b" << "-" << g.user + "@" + g.host,
                   ("get " + g_remote + "/big-ours.bin " + g_dir->filePath("down-sftp.bin") + "\n").toUtf8());
    });
    QFile::remove(g_dir->filePath("down-sftp.bin"));
}

void TreeUploadOurs(benchmark::State &state) {
    timed(state, "tree upload ours", bytesOfTree(), [] {
        SftpTransfers transfers([] {});
        QDir().mkpath(g_remote + "/up/ours");
        own(g_remote + "/up/ours");
        await(transfers.uploadLocalDir(g_sftp, treeLocal(), g_remote + "/up/ours"));
        return true;
    });
}
void TreeUploadScp(benchmark::State &state) {
    timed(state, "tree upload scp", bytesOfTree(),
          [] { return run("scp", sshOptions("-P") << "-q" << "-r" << treeLocal() << target(g_remote + "/up/scp")); });
}
void TreeUploadSftp(benchmark::State &state) {
    timed(state, "tree upload sftp", bytesOfTree(), [] {
        return run("sftp", sshOptions("-P") << "-q" << "-b" << "-" << g.user + "@" + g.host,
                   ("put -r " + treeLocal() + " " + g_remote + "/up/sftp\n").toUtf8());
    });
}
void TreeDownloadOurs(benchmark::State &state) {
    timed(state, "tree download ours", bytesOfTree(), [] {
        SftpTransfers transfers([] {});
        const QString into = g_dir->filePath("down-ours");
        QDir().mkpath(into);
        await(transfers.downloadTree(g_sftp, {g_remote + "/up/ours/tree", "tree", true}, into));
        return true;
    });
}
void TreeDownloadScp(benchmark::State &state) {
    timed(state, "tree download scp", bytesOfTree(),
          [] { return run("scp", sshOptions("-P") << "-q" << "-r" << target(g_remote + "/up/ours/tree") << g_dir->filePath("down-scp")); });
}
void TreeDownloadSftp(benchmark::State &state) {
    timed(state, "tree download sftp", bytesOfTree(), [] {
        return run("sftp", sshOptions("-P") << "-q" << "-b" << "-" << g.user + "@" + g.host,
                   ("get -r " + g_remote + "/up/ours/tree " + g_dir->filePath("down-sftp") + "\n").toUtf8());
    });
}

// Whether the file holds exactly the bytes of the large source file.
bool sameAsBig(const QString &path) {
    QFile a(bigLocal()), b(path);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size()) return false;
    while (!a.atEnd())
        if (a.read(4 << 20) != b.read(4 << 20)) return false;
    return true;
}

// One whole-program download of the large file: milliseconds, or -1 when it failed or the
// copy differs from the source.
double wholeDownload(const QString &program, const QStringList &args, const QString &into) {
    QFile::remove(into);
    QElapsedTimer t;
    t.start();
    const bench_support::ChildRun run = bench_support::runProgram(program, args, QString(), QString(), QStringLiteral("WF_BENCH"), "1");
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const bool same = run.exitCode == 0 && sameAsBig(into);
    if (!same) std::fprintf(stderr, "%s: exit %d, the copy %s\n", qPrintable(program), run.exitCode, run.exitCode == 0 ? "differs" : "failed");
    QFile::remove(into);
    return same ? ms : -1;
}

void BigDownloadWhole(benchmark::State &state) {
    if (!g.error.isEmpty()) return state.SkipWithError(g.error.toStdString().c_str());
    const QString self = QCoreApplication::applicationFilePath();
    const QString into = g_dir->filePath("down-whole.bin");
    const QString sftpBatch = g_dir->filePath("get.batch");
    QFile batch(sftpBatch);
    batch.open(QIODevice::WriteOnly);
    batch.write(("get " + bigRemote() + " " + into + "\n").toUtf8());
    batch.close();
    bench_support::alternate(
        state, g_wholeDownload,
        {{"ours", [&] { return wholeDownload(self, {"--download", bigRemote(), into}, into); }},
         {"scp", [&] { return wholeDownload("scp", sshOptions("-P") << "-q" << target(bigRemote()) << into, into); }},
         {"sftp", [&] { return wholeDownload("sftp", sshOptions("-P") << "-q" << "-b" << sftpBatch << g.user + "@" + g.host, into); }}});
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
    auto ratio = [](const std::string &label, const std::string &a, const std::string &b, bool inverse) {
        if (!g_figures.count(a) || !g_figures.count(b) || g_figures[b] == 0) return;
        const double r = inverse ? g_figures[b] / g_figures[a] : g_figures[a] / g_figures[b];
        std::printf("%-44s %6.2fx\n", label.c_str(), r);
    };
    for (const char *what : {"big upload", "big download", "tree upload", "tree download"})
        for (const char *peer : {"scp", "sftp"})
            ratio(std::string(what) + " MB/s, ours / " + peer, std::string(what) + " ours", std::string(what) + " " + peer, false);
    ratio("list 10000 over SFTP, speed ours / sftp ls -l", "list sftp ours ms", "list sftp openssh ms", true);
    if (g_wholeDownload.rounds() > 0) {
        const double mb = double(g.bigBytes) / 1e6;
        std::printf("\nlarge download, whole programs: ours %.1f MB/s, scp %.1f MB/s, sftp %.1f MB/s (medians)\n",
                    mb / (g_wholeDownload.medianOf("ours") / 1000), mb / (g_wholeDownload.medianOf("scp") / 1000),
                    mb / (g_wholeDownload.medianOf("sftp") / 1000));
        // Speed ratios: the peer's time over ours, per round.
        std::printf("  median ratio ours / scp %.2f, ours / sftp %.2f over %zu alternated rounds\n", g_wholeDownload.medianRatio("scp", "ours"),
                    g_wholeDownload.medianRatio("sftp", "ours"), g_wholeDownload.rounds());
    }
    ratio("list 10000 over FTP, speed ours / curl", "list ftp ours ms", "list ftp curl ms", true);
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
    auto once = [](benchmark::internal::Benchmark *b) { b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond); };
    auto thrice = [](benchmark::internal::Benchmark *b) { b->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond); };
    once(benchmark::RegisterBenchmark("BigUpload/ours", BigUploadOurs));
    once(benchmark::RegisterBenchmark("BigUpload/scp", BigUploadScp));
    once(benchmark::RegisterBenchmark("BigUpload/sftp", BigUploadSftp));
    once(benchmark::RegisterBenchmark("BigDownload/ours", BigDownloadOurs));
    once(benchmark::RegisterBenchmark("BigDownload/scp", BigDownloadScp));
    once(benchmark::RegisterBenchmark("BigDownload/sftp", BigDownloadSftp));
    benchmark::RegisterBenchmark("BigDownload/whole", BigDownloadWhole)->Iterations(rounds)->Unit(benchmark::kMillisecond);
    once(benchmark::RegisterBenchmark("TreeUpload/ours", TreeUploadOurs));
    once(benchmark::RegisterBenchmark("TreeUpload/scp", TreeUploadScp));
    once(benchmark::RegisterBenchmark("TreeUpload/sftp", TreeUploadSftp));
    once(benchmark::RegisterBenchmark("TreeDownload/ours", TreeDownloadOurs));
    once(benchmark::RegisterBenchmark("TreeDownload/scp", TreeDownloadScp));
    once(benchmark::RegisterBenchmark("TreeDownload/sftp", TreeDownloadSftp));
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
