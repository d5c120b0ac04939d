#pragma once
// The cleaner's scanners and the child processes they run (find and du), shared by every
// cleaner screen and the disk-usage explorer.
//
// Threading: every operation returning a future runs on the cleaner's own worker pool and
// blocks only there, waiting for its children; none raises. Programs start with argument lists,
// never through a shell. One set of running children and one cancel switch serve every scan:
// while the switch is on no child starts, and requestCancel kills what runs (SIGKILL), whichever
// screen started it. The switch stays on until resetCancel (the screen's next scan).
//
// Output of find and du is split into lines before decoding: a line that is not UTF-8 (a file
// name of another encoding) is skipped, with one debug line per run, and the rest is kept. Qt
// could not open such a path anyway.
//
// Process results: 130 cancelled before starting, 124 time-out, 127 failure (with its text),
// -9 killed by requestCancel, else the program's exit code.
#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

struct ScanProcessResult {
    int exitCode = 0;
    QString stdOut;
    QString stdErr;
};

class ScannerService {
public:
    // HOME, else "/home/" + USER ("/Users/" + USER on macOS); worked out once and kept.
    static QString home();
    // The rule behind home: `homeVar` and `userVar` are null when the variable is unset.
    static QString homeFrom(const QString &homeVar, const QString &userVar);
    // Works home out again from the environment (tests that move HOME).
    static void rereadHome();
    // "Documents", "Projects", "Developer", "Code", "workspace" and "Desktop" of home.
    static QStringList devRoots();
    // $XDG_DATA_HOME/Trash (~/.local/share/Trash), the folder QFile::moveToTrash uses for home.
    static QString trashRoot();
    // $XDG_CACHE_HOME, else ~/.cache.
    static QString cacheRoot();
    // Below `root` after "." and ".." parts are removed, and not `root` itself.
    static bool isStrictlyBelow(const QString &path, const QString &root);

    static QString _join(const QStringList &parts);
    static QFuture<ScanProcessResult> _run(const QString &program, const QStringList &arguments, int timeoutMs);
    // Lines of find's output until the limit (then find is killed), the time-out or a cancel.
    static QFuture<QStringList> _findLines(const QStringList &arguments, int limit, int timeoutMs);
    static QFuture<QStringList> _findDirs(const QStringList &roots, const QString &name, int maxDepth = 6);
    static QFuture<QStringList> _children(const QString &folder);
    // A missing path 0; a file or a link what stat says (0 when that fails); a folder du -sk.
    static QFuture<qint64> sizeOf(const QString &path);
    // The sizes of `paths` (as sizeOf), measured side by side on the scan pool; `done` gets
    // them in order on `context`'s thread, unless the context is gone by then. No future is
    // involved: Qt 6.4's continuations crashed when many measurements ended at once.
    static void measureSideBySide(const QStringList &paths, QObject *context, std::function<void(QList<qint64>)> done);

    static void requestCancel();
    static void resetCancel();
    static bool cancelRequested();
    static int activeProcessCount();

    static QFuture<QStringList> userCaches();
    static QFuture<QStringList> logs();
    static QFuture<QStringList> trash();
    static QFuture<QStringList> dsStore();
    static QFuture<QStringList> oldInstallers();
    static QFuture<QStringList> xcodeDerivedData();
    static QFuture<QStringList> xcodeArchives();
    static QFuture<QStringList> iosDeviceSupport();
    static QFuture<QStringList> simulatorCaches();
    static QFuture<QStringList> nodeModules();
    static QFuture<QStringList> flutterBuild();
    static QFuture<QStringList> androidBuild();
    static QFuture<QStringList> apkIpaBuilds();
    static QFuture<QStringList> pythonCaches();
    static QFuture<QStringList> npmCache();
    static QFuture<QStringList> yarnCache();
    static QFuture<QStringList> pipCache();
    static QFuture<QStringList> gradleCache();
    static QFuture<QStringList> cocoaPodsCache();
    static QFuture<QStringList> largeFiles();
    static QFuture<QStringList> oldDownloads();

    // The lines of a program's output, each decoded strictly on its own; lines that are not
    // UTF-8 are left out and counted in *skipped. Empty lines are kept.
    static QStringList decodeLines(const QByteArray &bytes, int *skipped = nullptr);
};
