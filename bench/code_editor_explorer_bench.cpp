// The code editor's explorer and remote workspace, each against a peer program in the same run:
//   (a) opening and saving a 1 MB and a 20 MB file on the harness's sshd through the workspace's
//       per-step connections (connect, SFTP, read or write, close) against OpenSSH's
//       `sftp -b -` doing the same get and put, each on a new connection with the same key;
//   (b) the root listing of a local folder of 20,000 entries until the tree has painted,
//       offscreen, against `ls -U -1 DIR | LC_ALL=C sort`.
// The medians and the ratios (ours / peer; below 1 is faster) are printed at the end.
// Run: source the harness env.sh (for (a)), then build/bench/code_editor_explorer_bench [--runs=R].
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <cstdio>
#include <memory>
#include <pwd.h>
#include <unistd.h>

#include "bench_support.h"
#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/code_editor/remote_workspace.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "presentation/screens/code_editor/code_editor_file_tree.h"
#include "presentation/screens/code_editor/code_editor_screen.h"

namespace {

constexpr int kEntries = 20000;

struct Server {
    QString host, user, key, remote; // remote: our folder in the login's home
    int port = 0;
    bool ok = false;
};
Server g_server;
std::unique_ptr<QTemporaryDir> g_dir;
bench_support::Results g_results;

template <typename T> T await(QFuture<T> f) {
    if (!async::waitFor(f, 600000)) throw std::runtime_error("timed out");
    return async::take(f);
}

QString local(const QString &name) { return g_dir->filePath(name); }

ConnectionProfile profile() {
    ConnectionProfile p("bench", "Bench", "SSH Only", g_server.host, g_server.port, g_server.user, QString());
    p.useSshKey = true;
    p.sshPrivateKey = g_server.key;
    return p;
}

QStringList sftpArgs() {
    return {"-o", "BatchMode=yes",
            "-o", "StrictHostKeyChecking=no",
            "-o", "UserKnownHostsFile=/dev/null",
            "-o", "IdentitiesOnly=yes",
            "-i", g_server.key,
            "-P", QString::number(g_server.port),
            "-q", "-b",
            "-",  g_server.user + "@" + g_server.host};
}

bool sftpBatch(const QString &line) { return bench_support::runTool("sftp", sftpArgs(), (line + "\n").toUtf8()).exitCode == 0; }

void setUpServer() {
    const QString port = qEnvironmentVariable("WF_TEST_SSHD_PORT");
    if (port.isEmpty()) return;
    g_server.host = qEnvironmentVariable("WF_TEST_SSHD_HOST", "127.0.0.1");
    g_server.port = port.toInt();
    g_server.user = qEnvironmentVariable("WF_TEST_SSHD_USER");
    g_server.key = qEnvironmentVariable("WF_TEST_SSHD_EXTRA");
    const passwd *pw = getpwnam(g_server.user.toUtf8().constData());
    if (!pw) return;
    g_server.remote = QFile::decodeName(pw->pw_dir) + "/wf-ce-bench-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(g_server.remote);
    if (geteuid() == 0) (void)::chown(QFile::encodeName(g_server.remote).constData(), pw->pw_uid, pw->pw_gid);
    KnownHostsStore::setInstanceFile(local("known_hosts.json"));
    HostKeyPrompt::setDefaultInstance(std::make_shared<ProgrammableHostKeyPrompt>(true));
    for (int mb : {1, 20}) {
        QByteArray text;
        text.reserve(mb * 1048576);
        for (int i = 0; text.size() < mb * 1048576; ++i) text += "const line" + QByteArray::number(i) + " = \"é ✓ text\";\n";
        QFile f(local(QString("file%1.js").arg(mb)));
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(text);
        f.close();
        // Both sides read the same file from the server.
        if (!sftpBatch("put " + f.fileName() + " " + g_server.remote + QString("/file%1.js").arg(mb))) return;
    }
    g_server.ok = true;
}

void BM_RemoteOpen(benchmark::State &state) {
    if (!g_server.ok) return state.SkipWithError("no sshd (source the harness env.sh)");
    const int mb = int(state.range(0));
    const QString path = g_server.remote + QString("/file%1.js").arg(mb);
    bench_support::measure(state, g_results, "open " + std::to_string(mb),
                           [&] { return int(await(RemoteWorkspace::readText({}, profile(), path)).size() / 1024); });
}

void BM_RemoteSave(benchmark::State &state) {
    if (!g_server.ok) return state.SkipWithError("no sshd (source the harness env.sh)");
    const int mb = int(state.range(0));
    const QString text = await(RemoteWorkspace::readText({}, profile(), g_server.remote + QString("/file%1.js").arg(mb)));
    bench_support::measure(state, g_results, "save " + std::to_string(mb), [&] {
        await(RemoteWorkspace::writeText({}, profile(), g_server.remote + QString("/ours%1.js").arg(mb), text));
        return int(text.size() / 1024);
    });
}

void BM_SftpGet(benchmark::State &state) {
    if (!g_server.ok) return state.SkipWithError("no sshd (source the harness env.sh)");
    const int mb = int(state.range(0));
    bench_support::measure(state, g_results, "get " + std::to_string(mb), [&] {
        return sftpBatch("get " + g_server.remote + QString("/file%1.js ").arg(mb) + local("got.js")) ? mb * 1024 : -1;
    });
}

void BM_SftpPut(benchmark::State &state) {
    if (!g_server.ok) return state.SkipWithError("no sshd (source the harness env.sh)");
    const int mb = int(state.range(0));
    bench_support::measure(state, g_results, "put " + std::to_string(mb), [&] {
        return sftpBatch("put " + local(QString("file%1.js").arg(mb)) + " " + g_server.remote + QString("/sftp%1.js").arg(mb))
                   ? mb * 1024
                   : -1;
    });
}

QString makeFolder() {
    const QString folder = local("tree");
    QDir().mkpath(folder);
    for (int i = 0; i < kEntries; ++i) {
        if (i % 10 == 0) {
            QDir(folder).mkdir(QString("dir_%1").arg(i, 5, 10, QChar('0')));
            continue;
        }
        QFile f(folder + QString("/file_%1.js").arg(i, 5, 10, QChar('0')));
        (void)f.open(QIODevice::WriteOnly);
    }
    return folder;
}

void BM_TreeRoot(benchmark::State &state) {
    static const QString folder = makeFolder();
    std::vector<double> times;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CodeEditorScreen::Hooks hooks;
        hooks.symbolWalk = [](const SymbolIndexParams &, const std::atomic_bool *) { return SymbolIndexResult{}; };
        auto *screen = new CodeEditorScreen(std::move(hooks));
        screen->mutableState().showTerminal = false;
        screen->resize(1100, 760);
        screen->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        screen->mutableState().localExpanded = {folder};
        screen->setLocalRoot(folder);
        if (!async::waitFor(screen->loadLocalFileTree(folder), 120000)) {
            state.SkipWithError("the folder did not list");
            delete screen;
            return;
        }
        screen->repaint();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        rows = int(screen->localTree()->rows().size());
        delete screen;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    g_results["tree"] = {bench_support::median(times), rows};
}

void BM_LsSort(benchmark::State &state) {
    static const QString folder = local("tree");
    bench_support::measure(state, g_results, "ls", [&] {
        const auto run = bench_support::runTool("sh", {"-c", "ls -U -1 \"$1\" | LC_ALL=C sort", "sh", folder});
        return run.exitCode == 0 ? int(run.out.count('\n')) : -1;
    });
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = bench_support::intFlag(argc, argv, "runs", 5);
    g_dir = std::make_unique<QTemporaryDir>();
    setUpServer();
    const auto tune = [runs](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(runs);
    };
    for (int mb : {1, 20}) {
        tune(benchmark::RegisterBenchmark("remote/open", BM_RemoteOpen)->Arg(mb));
        tune(benchmark::RegisterBenchmark("remote/sftp_get", BM_SftpGet)->Arg(mb));
        tune(benchmark::RegisterBenchmark("remote/save", BM_RemoteSave)->Arg(mb));
        tune(benchmark::RegisterBenchmark("remote/sftp_put", BM_SftpPut)->Arg(mb));
    }
    tune(benchmark::RegisterBenchmark("explorer/root_20000", BM_TreeRoot));
    tune(benchmark::RegisterBenchmark("explorer/ls_sort_20000", BM_LsSort));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_server.remote.isEmpty()) QDir(g_server.remote).removeRecursively();
    std::printf("\nmedians, load average %.2f on %d cores\n", bench_support::loadAverage(), QThread::idealThreadCount());
    for (const char *mb : {"1", "20"}) {
        bench_support::printRatio(g_results, std::string("open ") + mb + " MB / sftp get", std::string("open ") + mb,
                                  std::string("get ") + mb);
        bench_support::printRatio(g_results, std::string("save ") + mb + " MB / sftp put", std::string("save ") + mb,
                                  std::string("put ") + mb);
    }
    bench_support::printRatio(g_results, "tree root of 20,000 / ls -U | sort", "tree", "ls");
    return 0;
}
