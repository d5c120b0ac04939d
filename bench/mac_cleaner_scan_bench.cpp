// "Scan all categories" of the cleaner against a shell script that runs the same find and du
// commands one after another (the floor: no work besides the programs). The home is generated
// in a temporary folder: 200 projects with node_modules, __pycache__, build and .gradle
// folders, application caches, package-manager caches and a Downloads tree, about 50,000
// files. The first round warms the tree's metadata for both sides and is not counted; the
// sides alternate round by round.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>

#include "bench_support.h"
#include "domain/services/cleaner/cleaner_scan_cache.h"
#include "domain/services/cleaner/scanner_service.h"
#include "presentation/screens/mac_cleaner/mac_cleaner_state.h"

namespace {

QString g_home;
QString g_script;
int g_files = 0;
bench_support::Alternation g_scan;

void makeFiles(const QString &dir, int count, const char *stem = "f") {
    QDir().mkpath(dir);
    const QByteArray base = QFile::encodeName(dir) + '/' + stem;
    for (int i = 0; i < count; ++i) {
        const QByteArray name = base + QByteArray::number(i);
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) {
            (void)::write(fd, "x", 1);
            ::close(fd);
        }
        ++g_files;
    }
}

void makeHome() {
    for (int p = 0; p < 200; ++p) {
        const QString project = g_home + QStringLiteral("/Projects/p%1").arg(p);
        for (int pkg = 0; pkg < 15; ++pkg) makeFiles(project + QStringLiteral("/node_modules/pkg%1/lib").arg(pkg), 10);
        makeFiles(project + QStringLiteral("/tool/__pycache__"), 10);
        makeFiles(project + QStringLiteral("/build/outputs"), 40);
        makeFiles(project + QStringLiteral("/.gradle/8.0"), 20);
        makeFiles(project + QStringLiteral("/src"), 20);
    }
    for (int c = 0; c < 10; ++c) makeFiles(g_home + QStringLiteral("/.cache/app%1").arg(c), 100);
    for (int c = 0; c < 20; ++c) makeFiles(g_home + QStringLiteral("/.cache/pip/wheel%1").arg(c), 10);
    for (int c = 0; c < 20; ++c) makeFiles(g_home + QStringLiteral("/.npm/_cacache/c%1").arg(c), 10);
    for (int c = 0; c < 10; ++c) makeFiles(g_home + QStringLiteral("/.gradle/caches/mod%1").arg(c), 10);
    for (int d = 0; d < 10; ++d) makeFiles(g_home + QStringLiteral("/Downloads/batch%1").arg(d), 100, "download");
}

// The same programs with the same arguments as the scanners of "Scan all categories", then
// du -sk on every path found, one after another.
void writeScript() {
    const char *text = R"SH(#!/bin/bash
H="$1"
C="$H/.cache"
T="$XDG_DATA_HOME/Trash"
roots=()
for r in Documents Projects Developer Code workspace Desktop; do [ -d "$H/$r" ] && roots+=("$H/$r"); done
children() { for d in "$@"; do [ -d "$d" ] && find "$d" -mindepth 1 -maxdepth 1; done; }
dirs() { local name="$1" depth="$2"; for r in "${roots[@]}"; do find "$r" -maxdepth "$depth" -type d -name "$name" -prune; done; }
measure() { while IFS= read -r p; do du -sk "$p" >/dev/null; done; }
children "$C" | measure
children "$H/Library/Logs" | measure
children "$T/files" | measure
find "$H" -maxdepth 8 -type f -name .DS_Store ! -path '*/Library/*' ! -path '*/node_modules/*' ! -path '*/.Trash/*' ! -path '*/.git/*' ! -path '*/Pods/*' ! -path '*/DerivedData/*' 2>/dev/null | measure
[ -d "$H/Downloads" ] && find "$H/Downloads" -maxdepth 2 -type f \( -name '*.dmg' -o -name '*.iso' -o -name '*.pkg' \) -mtime +30 | measure
children "$H/Library/Developer/Xcode/DerivedData" | measure
children "$H/Library/Developer/Xcode/Archives" | measure
children "$H/Library/Developer/Xcode/iOS DeviceSupport" | measure
children "$H/Library/Developer/CoreSimulator/Caches" | measure
dirs node_modules 6 | measure
for r in "${roots[@]}"; do find "$r" -maxdepth 6 -type f -name pubspec.yaml ! -path '*/node_modules/*' 2>/dev/null; done | measure
{ dirs build 4; dirs .gradle 4; } | measure
dirs __pycache__ 6 | measure
children "$H/.npm/_cacache" | measure
children "$C/yarn" "$H/.yarn/cache" | measure
children "$C/pip" | measure
children "$H/.gradle/caches" | measure
children "$C/CocoaPods" "$H/.cocoapods/repos" | measure
for r in Downloads Documents Desktop Videos Pictures; do [ -d "$H/$r" ] && find "$H/$r" -maxdepth 8 -type f -size +100M ! -path '*/node_modules/*' ! -path '*/.git/*' ! -path '*/.Trash/*' ! -path '*/.dart_tool/*' ! -path '*/build/*' ! -path '*/.gradle/*' ! -path '*/vendor/*' ! -path '*/DerivedData/*' ! -path '*/Pods/*' ! -path '*/Photos Library.photoslibrary/*' 2>/dev/null; done | measure
[ -d "$H/Downloads" ] && find "$H/Downloads" -maxdepth 3 -type f -atime +180 ! -name .DS_Store | measure
exit 0
)SH";
    QFile f(g_script);
    if (f.open(QIODevice::WriteOnly)) f.write(text);
}

double scanOurs() {
    CleanerScanCache::_clearScanCache(); // every round opens without the last one's result
    MacCleanerState state;
    QCoreApplication::processEvents(); // the cache read it posts
    QElapsedTimer t;
    t.start();
    const QFuture<void> done = state._scanAll();
    if (!bench_support::idleUntilFinished(done, 600000)) {
        std::fprintf(stderr, "the cleaner's scan did not end\n");
        return -1;
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    int scanned = 0;
    for (const Category &c : state.categories) scanned += c.scanned ? 1 : 0;
    if (scanned != 20) std::fprintf(stderr, "the cleaner scanned %d categories, not 20\n", scanned);
    return scanned == 20 ? ms : -1;
}

double scanScript() {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("bash"), {g_script, g_home});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_ScanAll(benchmark::State &state) {
    bench_support::alternate(state, g_scan, {{"cleaner", scanOurs}, {"script", scanScript}});
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int runs = bench_support::intFlag(argc, argv, "runs", 7);
    QTemporaryDir dir;
    g_home = dir.path() + QStringLiteral("/home");
    g_script = dir.path() + QStringLiteral("/scan-all.sh");
    qputenv("HOME", QFile::encodeName(g_home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(g_home + QStringLiteral("/.local/share")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(g_home + QStringLiteral("/.cache")));
    ScannerService::rereadHome();
    makeHome();
    writeScript();
    std::printf("generated home: %d files\n", g_files);

    benchmark::RegisterBenchmark("cleaner/scan_all_categories_alternated", BM_ScanAll)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(runs + 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nmedians:\n");
    bench_support::printAlternated(g_scan, "Scan all categories: cleaner vs find+du script", "cleaner", "script");
    return 0;
}
