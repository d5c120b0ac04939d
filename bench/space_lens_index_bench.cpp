// The disk-usage explorer's deep index against the programs a user would measure it with, on
// one generated tree (100,000 files in 5,000 folders; --files=N for another size, in folders
// of 20): `du -ak > /dev/null` (the floor: the same walk without reading its output), ncdu
// exporting to /dev/null and gdu in its non-interactive mode. The sides alternate round by
// round; the first round warms the tree's metadata for all of them and is not kept. Wall time
// and peak memory (ours: this process's resident growth while indexing; the du it runs is the
// floor's side, measured there). Opening a
// level inside the index has no counterpart and is timed alone.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>

#include "bench_support.h"
#include "presentation/screens/space_lens/space_lens_state.h"

namespace {

QString g_root;
int g_files = 100000;
bench_support::Alternation g_index;
std::map<std::string, std::vector<double>> g_peakMb;
std::vector<double> g_levelMs;

void makeTree(const QString &root, int files) {
    const int folders = std::max(1, files / 20);
    for (int d = 0; d < folders; ++d) {
        const QString dir = root + QStringLiteral("/g%1/d%2").arg(d / 100).arg(d);
        QDir().mkpath(dir);
        const QByteArray base = QFile::encodeName(dir);
        for (int f = 0; f < 20; ++f) {
            const QByteArray name = base + "/f" + QByteArray::number(f) + (f % 3 ? ".txt" : ".jpg");
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) {
                if (f == 0) (void)::ftruncate(fd, 4096 * (d % 7 + 1)); // some blocks of sparse size
                ::close(fd);
            }
        }
    }
}

double peer(const std::string &side, const QString &program, const QStringList &args) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return -1;
    QElapsedTimer t;
    t.start();
    const bench_support::ChildRun run = bench_support::runProgram(path, args, QString(), QString(), QStringLiteral("WF_BENCH"), QStringLiteral("1"));
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (run.exitCode != 0) return -1;
    g_peakMb[side].push_back(double(run.peakBytes) / 1048576.0);
    return ms;
}

double ours() {
    SpaceLensState state;
    bench_support::RssSampler rss;
    QElapsedTimer t;
    t.start();
    if (!bench_support::idleUntilFinished(state._buildDeepIndex(g_root), 600000)) return -1;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    g_peakMb["ours"].push_back(double(rss.peakGrowth()) / 1048576.0);
    if (!state.index.folderSize(g_root)) return -1;
    // A level inside the index, from memory.
    QElapsedTimer level;
    level.start();
    const _ScanResult r = state._buildLevel(g_root + QStringLiteral("/g0/d1"));
    g_levelMs.push_back(double(level.nsecsElapsed()) / 1e6);
    return r.entries.isEmpty() ? -1 : ms;
}

void BM_DeepIndex(benchmark::State &state) {
    bench_support::alternate(state, g_index,
                             {{"ours", ours},
                              {"du", [] { return peer("du", QStringLiteral("du"), {QStringLiteral("-ak"), g_root}); }},
                              {"ncdu", [] { return peer("ncdu", QStringLiteral("ncdu"), {QStringLiteral("-0"), QStringLiteral("-o"), QStringLiteral("/dev/null"), g_root}); }},
                              {"gdu", [] {
                                   return peer("gdu", QStringLiteral("gdu"), {QStringLiteral("-n"), QStringLiteral("-p"), QStringLiteral("-c"), g_root});
                               }}});
}
BENCHMARK(BM_DeepIndex)->Iterations(8)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    g_files = bench_support::intFlag(argc, argv, "files", 100000);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/wf_space_lens_XXXXXX"));
    g_root = dir.path() + QStringLiteral("/tree");
    makeTree(g_root, g_files);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nDeep index of %d files in %d folders (wall time; load %.1f):\n", g_files, std::max(1, g_files / 20),
                bench_support::loadAverage());
    for (const char *peerName : {"du", "ncdu", "gdu"})
        bench_support::printAlternated(g_index, std::string("ours vs ") + peerName, "ours", peerName);
    std::printf("Peak memory (median MB):");
    for (const auto &[side, mb] : g_peakMb) std::printf("  %s %.1f", side.c_str(), bench_support::median(mb));
    std::printf("\nA level inside the index: median %.3f ms over %zu rounds\n", bench_support::median(g_levelMs), g_levelMs.size());
    return 0;
}
