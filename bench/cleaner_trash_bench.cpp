// Moving to the Trash and deleting for good, against the desktop's own tools: Cleaner's
// moveToTrash against gio trash and trash-put (1,000 small files; one folder of 10,000 files),
// and deletePermanent against rm -rf (a tree of 100,000 files). Each side gets a fresh tree of
// its own in every round (made before its clock starts); the sides alternate round by round.
// HOME and XDG_DATA_HOME point into a temporary folder, so the real Trash is never touched,
// and the Trash is emptied after every run so no side meets another's names.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>

#include "bench_support.h"
#include "domain/services/cleaner/cleaner.h"
#include "domain/services/cleaner/scanner_service.h"

namespace {

QString g_root;
bench_support::Alternation g_small, g_folder, g_delete;

void makeFiles(const QString &dir, int count) {
    QDir().mkpath(dir);
    const QByteArray base = QFile::encodeName(dir);
    for (int i = 0; i < count; ++i) {
        const QByteArray name = base + "/f" + QByteArray::number(i) + ".txt";
        // Empty files: moving and unlinking cost the same, and 100,000 of them take no data blocks.
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
    }
}

// 100,000 files in 100 folders of 10 subfolders of 100 files.
void makeTree(const QString &dir) {
    for (int a = 0; a < 100; ++a)
        for (int b = 0; b < 10; ++b) makeFiles(dir + QStringLiteral("/d%1/e%2").arg(a).arg(b), 100);
}

void emptyTrash() { QDir(ScannerService::trashRoot()).removeRecursively(); }

QString freshDir(const char *what) {
    static int n = 0;
    return g_root + QStringLiteral("/home/work/%1-%2").arg(QLatin1String(what)).arg(++n);
}

// Milliseconds of one run, or -1 when it failed.
double timed(const std::function<bool()> &run) {
    QElapsedTimer t;
    t.start();
    const bool ok = run();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    emptyTrash();
    return ok ? ms : -1;
}

bool program(const QString &name, const QStringList &args) {
    QProcess p;
    p.start(name, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QStringList smallFiles() {
    const QString dir = freshDir("small");
    makeFiles(dir, 1000);
    QStringList paths;
    for (int i = 0; i < 1000; ++i) paths << dir + QStringLiteral("/f%1.txt").arg(i);
    return paths;
}

QString bigFolder() {
    const QString dir = freshDir("folder");
    makeFiles(dir, 10000);
    return dir;
}

std::vector<std::pair<std::string, std::function<double()>>> trashSides(const std::string &prefix,
                                                                      const std::function<QStringList()> &make) {
    return {
        {prefix + "_ours",
         [make] {
             const QStringList paths = make();
             return timed([&] { return Cleaner::moveToTrashNow(paths, {}).ok(); });
         }},
        {prefix + "_gio",
         [make] {
             const QStringList paths = make();
             return timed([&] { return program(QStringLiteral("gio"), QStringList{QStringLiteral("trash")} + paths); });
         }},
        {prefix + "_trashput",
         [make] {
             const QStringList paths = make();
             return timed([&] { return program(QStringLiteral("trash-put"), paths); });
         }},
    };
}

void BM_SmallFiles(benchmark::State &state) { bench_support::alternate(state, g_small, trashSides("small", smallFiles)); }

void BM_Folder(benchmark::State &state) {
    bench_support::alternate(state, g_folder, trashSides("folder", [] { return QStringList{bigFolder()}; }));
}

void BM_Delete(benchmark::State &state) {
    bench_support::alternate(state, g_delete,
                             {{"delete_ours",
                               [] {
                                   const QString dir = freshDir("tree");
                                   makeTree(dir);
                                   return timed([&] { return Cleaner::deletePermanentNow({dir}, {}).ok() && !QFileInfo::exists(dir); });
                               }},
                              {"delete_rm", [] {
                                   const QString dir = freshDir("tree");
                                   makeTree(dir);
                                   return timed([&] {
                                       return program(QStringLiteral("rm"), {QStringLiteral("-rf"), dir}) && !QFileInfo::exists(dir);
                                   });
                               }}});
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int runs = bench_support::intFlag(argc, argv, "runs", 7);
    for (const char *p : {"gio", "trash-put", "rm"})
        if (QStandardPaths::findExecutable(QLatin1String(p)).isEmpty()) std::fprintf(stderr, "%s is not installed\n", p);
    // One file system for the tree and the Trash: the files are renamed, never copied.
    QTemporaryDir dir;
    g_root = dir.path();
    qputenv("HOME", QFile::encodeName(g_root + QStringLiteral("/home")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(g_root + QStringLiteral("/home/.local/share")));
    ScannerService::rereadHome();
    QDir().mkpath(g_root + QStringLiteral("/home/.local/share"));

    const auto tune = [runs](benchmark::internal::Benchmark *b) { b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(runs + 1); };
    tune(benchmark::RegisterBenchmark("cleaner/trash_1000_small_files_alternated", BM_SmallFiles));
    tune(benchmark::RegisterBenchmark("cleaner/trash_folder_of_10000_files_alternated", BM_Folder));
    tune(benchmark::RegisterBenchmark("cleaner/delete_tree_of_100000_files_alternated", BM_Delete));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nmedians:\n");
    bench_support::printAlternated(g_small, "1,000 files: moveToTrash vs gio trash", "small_ours", "small_gio");
    bench_support::printAlternated(g_small, "1,000 files: moveToTrash vs trash-put", "small_ours", "small_trashput");
    bench_support::printAlternated(g_folder, "10,000-file folder: moveToTrash vs gio trash", "folder_ours", "folder_gio");
    bench_support::printAlternated(g_folder, "10,000-file folder: moveToTrash vs trash-put", "folder_ours", "folder_trashput");
    bench_support::printAlternated(g_delete, "100,000 files: deletePermanent vs rm -rf", "delete_ours", "delete_rm");
    return 0;
}
