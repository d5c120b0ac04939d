#include "domain/services/cleaner/scanner_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent>
#include <atomic>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "core/utils/log.h"
#include "core/utils/utf8.h"

namespace {

constexpr int kSliceMs = 25; // how often a waiting run looks at its kill flag

// One running child: requestCancel sets the flag, the thread that owns the QProcess kills it.
struct ActiveProcess {
    std::atomic<bool> kill{false};
};

struct ScanState {
    QMutex mutex;
    QSet<std::shared_ptr<ActiveProcess>> active;
    std::atomic<bool> cancel{false};
    QString home;
    bool homeKnown = false;
};

ScanState &scanState() {
    static ScanState s;
    return s;
}

QThreadPool *scanPool() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(16); // scans and the screen's six measurements wait side by side
        p->setExpiryTimeout(30000);
        return p;
    }();
    return pool;
}

template <typename F> auto onScanPool(F &&f) { return QtConcurrent::run(scanPool(), std::forward<F>(f)); }

// Registers a child about to start; null when the cancel switch is on (checked under the same
// lock requestCancel takes, so a cancel never misses a child).
std::shared_ptr<ActiveProcess> enlist() {
    ScanState &s = scanState();
    QMutexLocker lock(&s.mutex);
    if (s.cancel.load()) return nullptr;
    auto a = std::make_shared<ActiveProcess>();
    s.active.insert(a);
    return a;
}

void discharge(const std::shared_ptr<ActiveProcess> &a) {
    ScanState &s = scanState();
    QMutexLocker lock(&s.mutex);
    s.active.remove(a);
}

void killAndReap(QProcess &p) {
    if (p.state() == QProcess::NotRunning) return;
    p.kill();
    p.waitForFinished(5000);
}

QString textOfLines(const QByteArray &bytes, int *skipped) {
    return ScannerService::decodeLines(bytes, skipped).join(QLatin1Char('\n'));
}

void noteSkipped(const QString &program, int skipped) {
    if (skipped > 0)
        wfLog("Cleaner") << program + QStringLiteral(": skipped ") + QString::number(skipped) +
                                QStringLiteral(" output lines that are not UTF-8");
}

ScanProcessResult runNow(const QString &program, const QStringList &arguments, int timeoutMs) {
    const auto active = enlist();
    if (!active) return {130, QString(), QStringLiteral("cancelled")};
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(15000)) {
        const QString why = p.errorString();
        killAndReap(p);
        discharge(active);
        return {127, QString(), why};
    }
    QElapsedTimer clock;
    clock.start();
    int code = 0;
    bool settled = false;
    while (p.state() != QProcess::NotRunning) {
        if (active->kill.load()) {
            killAndReap(p);
            code = -SIGKILL;
            settled = true;
            break;
        }
        if (clock.elapsed() >= timeoutMs) {
            killAndReap(p);
            code = 124;
            settled = true;
            break;
        }
        p.waitForFinished(kSliceMs);
    }
    if (!settled) code = p.exitStatus() == QProcess::CrashExit ? -SIGKILL : p.exitCode();
    int skipped = 0;
    ScanProcessResult r{code, textOfLines(p.readAllStandardOutput(), &skipped),
                        textOfLines(p.readAllStandardError(), &skipped)};
    noteSkipped(program, skipped);
    discharge(active);
    return r;
}

QStringList findNow(const QStringList &arguments, int limit, int timeoutMs) {
    const auto active = enlist();
    if (!active) return {};
    ScanState &s = scanState();
    QProcess p;
    p.setProgram(QStringLiteral("find"));
    p.setArguments(arguments);
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QIODevice::ReadOnly);
    QStringList lines;
    if (!p.waitForStarted(15000)) {
        killAndReap(p);
        discharge(active);
        return lines;
    }
    QElapsedTimer clock;
    clock.start();
    QByteArray pending;
    int skipped = 0;
    bool stop = false;
    // Takes the complete lines of `pending` (all of it once find is done); true to stop.
    const auto take = [&](bool all) {
        qsizetype from = 0;
        while (from < pending.size()) {
            qsizetype end = pending.indexOf('\n', from);
            if (end < 0) {
                if (!all) break;
                end = pending.size();
            }
            const QByteArrayView line(pending.constData() + from, end - from);
            from = end + 1;
            if (s.cancel.load() || active->kill.load()) return true;
            if (line.isEmpty()) continue;
            if (!utf8::isValid(line.data(), size_t(line.size()))) {
                ++skipped;
                continue;
            }
            lines << QString::fromUtf8(line);
            if (limit > 0 && lines.size() >= limit) return true;
        }
        pending.remove(0, std::min(from, pending.size()));
        return false;
    };
    while (!stop) {
        if (s.cancel.load() || active->kill.load() || clock.elapsed() >= timeoutMs) break;
        const bool running = p.state() != QProcess::NotRunning;
        if (running) p.waitForReadyRead(kSliceMs);
        pending += p.readAllStandardOutput();
        if (!running || p.state() == QProcess::NotRunning) {
            pending += p.readAllStandardOutput();
            take(true);
            break;
        }
        stop = take(false);
    }
    killAndReap(p);
    noteSkipped(QStringLiteral("find"), skipped);
    discharge(active);
    return lines;
}

QStringList findDirsNow(const QStringList &roots, const QString &name, int maxDepth, int limit, int timeoutMs) {
    QStringList found;
    for (const QString &root : roots) {
        if (scanState().cancel.load()) break;
        if (!QFileInfo(root).isDir()) continue;
        found << findNow({root, QStringLiteral("-maxdepth"), QString::number(maxDepth), QStringLiteral("-type"),
                          QStringLiteral("d"), QStringLiteral("-name"), name, QStringLiteral("-prune")},
                         limit, timeoutMs);
    }
    return found;
}

// A path Qt can name: an entry whose bytes are not UTF-8 comes back from QDir with
// replacement characters and names nothing.
bool nameable(const QString &path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QStringList childrenNow(const QString &folder) {
    QStringList out;
    if (!QFileInfo(folder).isDir()) return out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        if (nameable(path)) out << path;
    }
    return out;
}

QStringList childrenOfEach(const QStringList &folders) {
    QStringList out;
    for (const QString &f : folders) out << childrenNow(f);
    return out;
}

QString underHome(std::initializer_list<const char *> parts) {
    QStringList p{ScannerService::home()};
    for (const char *part : parts) p << QString::fromUtf8(part);
    return ScannerService::_join(p);
}

QStringList notPaths(std::initializer_list<const char *> patterns) {
    QStringList args;
    for (const char *pattern : patterns) args << QStringLiteral("!") << QStringLiteral("-path") << QString::fromUtf8(pattern);
    return args;
}

// find in ~/Downloads through _run: used only when find exits 0.
QStringList downloadsFind(const QStringList &expression, int timeoutMs) {
    const QString downloads = underHome({"Downloads"});
    if (!QFileInfo(downloads).isDir()) return {};
    const ScanProcessResult r = runNow(QStringLiteral("find"), QStringList{downloads} + expression, timeoutMs);
    if (r.exitCode != 0) return {};
    QStringList out;
    for (const QString &line : r.stdOut.trimmed().split(QLatin1Char('\n')))
        if (!line.isEmpty()) out << line;
    return out;
}

QStringList withoutRepeats(const QStringList &list) {
    QStringList out;
    QSet<QString> seen;
    for (const QString &s : list)
        if (!seen.contains(s)) {
            seen.insert(s);
            out << s;
        }
    return out;
}

// Each root in order, stopping at a cancel, skipping what is not a folder.
QStringList findEachRoot(const QStringList &roots, const QStringList &expression, int limit, int timeoutMs) {
    QStringList out;
    for (const QString &root : roots) {
        if (scanState().cancel.load()) break;
        if (!QFileInfo(root).isDir()) continue;
        out << findNow(QStringList{root} + expression, limit, timeoutMs);
    }
    return out;
}

qint64 sizeNow(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) return 0;
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
        struct stat target;
        return ::stat(native.constData(), &target) == 0 ? qint64(target.st_size) : 0;
    }
    const ScanProcessResult r = runNow(QStringLiteral("du"), {QStringLiteral("-sk"), path}, 60000);
    if (r.exitCode != 0) return 0;
    const QStringList fields = r.stdOut.trimmed().split(QRegularExpression(QStringLiteral("\\s+")));
    bool ok = false;
    const qint64 kb = fields.value(0).toLongLong(&ok);
    return ok ? kb * 1024 : 0;
}

} // namespace

QString ScannerService::homeFrom(const QString &homeVar, const QString &userVar) {
    if (!homeVar.isNull()) return homeVar;
#ifdef Q_OS_MACOS
    return QStringLiteral("/Users/") + userVar;
#else
    return QStringLiteral("/home/") + userVar;
#endif
}

QString ScannerService::home() {
    ScanState &s = scanState();
    QMutexLocker lock(&s.mutex);
    if (!s.homeKnown) {
        const auto var = [](const char *name) {
            return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : QString();
        };
        s.home = homeFrom(var("HOME"), var("USER"));
        s.homeKnown = true;
    }
    return s.home;
}

void ScannerService::rereadHome() {
    ScanState &s = scanState();
    QMutexLocker lock(&s.mutex);
    s.homeKnown = false;
}

QStringList ScannerService::devRoots() {
    const QString h = home();
    QStringList roots;
    for (const char *name : {"Documents", "Projects", "Developer", "Code", "workspace", "Desktop"})
        roots << _join({h, QString::fromUtf8(name)});
    return roots;
}

QString ScannerService::trashRoot() {
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString base = QDir::isAbsolutePath(data) ? data : _join({home(), QStringLiteral(".local/share")});
    return QDir::cleanPath(_join({base, QStringLiteral("Trash")}));
}

QString ScannerService::cacheRoot() {
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    return QDir::isAbsolutePath(cache) ? cache : _join({home(), QStringLiteral(".cache")});
}

bool ScannerService::isStrictlyBelow(const QString &path, const QString &root) {
    if (!QDir::isAbsolutePath(path) || root.isEmpty()) return false;
    const QString p = QDir::cleanPath(path);
    QString r = QDir::cleanPath(root);
    if (!r.endsWith(QLatin1Char('/'))) r += QLatin1Char('/');
    return p.size() > r.size() && p.startsWith(r);
}

QString ScannerService::_join(const QStringList &parts) { return parts.join(QLatin1Char('/')); }

QFuture<ScanProcessResult> ScannerService::_run(const QString &program, const QStringList &arguments, int timeoutMs) {
    return onScanPool([=] { return runNow(program, arguments, timeoutMs); });
}

QFuture<QStringList> ScannerService::_findLines(const QStringList &arguments, int limit, int timeoutMs) {
    return onScanPool([=] { return findNow(arguments, limit, timeoutMs); });
}

QFuture<QStringList> ScannerService::_findDirs(const QStringList &roots, const QString &name, int maxDepth) {
    return onScanPool([=] { return findDirsNow(roots, name, maxDepth, 3000, 120000); });
}

QFuture<QStringList> ScannerService::_children(const QString &folder) {
    return onScanPool([=] { return childrenNow(folder); });
}

QFuture<qint64> ScannerService::sizeOf(const QString &path) {
    return onScanPool([=] { return sizeNow(path); });
}

void ScannerService::measureSideBySide(const QStringList &paths, QObject *context, std::function<void(QList<qint64>)> done) {
    struct Batch {
        std::vector<qint64> sizes; // one element per job; a QList could detach under the writers
        std::atomic<qsizetype> left;
        QPointer<QObject> context;
        std::function<void(QList<qint64>)> done;
    };
    auto batch = std::make_shared<Batch>();
    batch->sizes.resize(paths.size());
    batch->left = paths.size();
    batch->context = context;
    batch->done = std::move(done);
    const auto deliver = [batch] {
        // Posted to the application object, which outlives every context; the context is
        // checked on its own thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [batch] {
                if (batch->context) batch->done(QList<qint64>(batch->sizes.begin(), batch->sizes.end()));
            },
            Qt::QueuedConnection);
    };
    if (paths.isEmpty()) return deliver();
    for (qsizetype i = 0; i < paths.size(); ++i)
        scanPool()->start([batch, deliver, i, path = paths[i]] {
            batch->sizes[i] = sizeNow(path); // each job writes its own element only
            if (--batch->left == 0) deliver();
        });
}

void ScannerService::requestCancel() {
    ScanState &s = scanState();
    QMutexLocker lock(&s.mutex);
    s.cancel.store(true);
    for (const auto &a : std::as_const(s.active)) a->kill.store(true);
    s.active.clear();
}

void ScannerService::resetCancel() { scanState().cancel.store(false); }

bool ScannerService::cancelRequested() { return scanState().cancel.load(); }

int ScannerService::activeProcessCount() {
    ScanState &s = scanState();
    QMutexLocker lock(&s.mutex);
    return int(s.active.size());
}

QFuture<QStringList> ScannerService::userCaches() {
    return onScanPool([] { return childrenNow(cacheRoot()); });
}

QFuture<QStringList> ScannerService::logs() {
    return onScanPool([] { return childrenNow(underHome({"Library", "Logs"})); });
}

QFuture<QStringList> ScannerService::trash() {
    return onScanPool([] { return childrenNow(_join({trashRoot(), QStringLiteral("files")})); });
}

QFuture<QStringList> ScannerService::dsStore() {
    return onScanPool([] {
        const QStringList args = QStringList{home(),
                                             QStringLiteral("-maxdepth"),
                                             QStringLiteral("8"),
                                             QStringLiteral("-type"),
                                             QStringLiteral("f"),
                                             QStringLiteral("-name"),
                                             QStringLiteral(".DS_Store")} +
                                 notPaths({"*/Library/*", "*/node_modules/*", "*/.Trash/*", "*/.git/*", "*/Pods/*",
                                           "*/DerivedData/*"});
        return findNow(args, 5000, 90000);
    });
}

QFuture<QStringList> ScannerService::oldInstallers() {
    return onScanPool([] {
        return downloadsFind({QStringLiteral("-maxdepth"), QStringLiteral("2"), QStringLiteral("-type"), QStringLiteral("f"),
                              QStringLiteral("("), QStringLiteral("-name"), QStringLiteral("*.dmg"), QStringLiteral("-o"),
                              QStringLiteral("-name"), QStringLiteral("*.iso"), QStringLiteral("-o"),
                              QStringLiteral("-name"), QStringLiteral("*.pkg"), QStringLiteral(")"),
                              QStringLiteral("-mtime"), QStringLiteral("+30")},
                             30000);
    });
}

QFuture<QStringList> ScannerService::xcodeDerivedData() {
    return onScanPool([] { return childrenNow(underHome({"Library", "Developer", "Xcode", "DerivedData"})); });
}

QFuture<QStringList> ScannerService::xcodeArchives() {
    return onScanPool([] { return childrenNow(underHome({"Library", "Developer", "Xcode", "Archives"})); });
}

QFuture<QStringList> ScannerService::iosDeviceSupport() {
    return onScanPool([] { return childrenNow(underHome({"Library", "Developer", "Xcode", "iOS DeviceSupport"})); });
}

QFuture<QStringList> ScannerService::simulatorCaches() {
    return onScanPool([] { return childrenNow(underHome({"Library", "Developer", "CoreSimulator", "Caches"})); });
}

QFuture<QStringList> ScannerService::nodeModules() {
    return onScanPool([] { return findDirsNow(devRoots(), QStringLiteral("node_modules"), 6, 3000, 120000); });
}

QFuture<QStringList> ScannerService::flutterBuild() {
    return onScanPool([] {
        QStringList out;
        for (const QString &root : devRoots()) {
            if (scanState().cancel.load()) break;
            if (!QFileInfo(root).isDir()) continue;
            const QStringList pubspecs =
                findNow({root, QStringLiteral("-maxdepth"), QStringLiteral("6"), QStringLiteral("-type"), QStringLiteral("f"),
                         QStringLiteral("-name"), QStringLiteral("pubspec.yaml"), QStringLiteral("!"),
                         QStringLiteral("-path"), QStringLiteral("*/node_modules/*")},
                        2000, 60000);
            for (const QString &file : pubspecs) {
                const QString parent = file.section(QLatin1Char('/'), 0, -2);
                for (const char *sub : {"build", ".dart_tool"}) {
                    const QString candidate = _join({parent, QString::fromUtf8(sub)});
                    if (QFileInfo(candidate).isDir()) out << candidate;
                }
            }
        }
        return out;
    });
}

QFuture<QStringList> ScannerService::androidBuild() {
    return onScanPool([] {
        const QStringList roots = devRoots();
        QStringList out = findDirsNow(roots, QStringLiteral("build"), 4, 3000, 120000);
        out << findDirsNow(roots, QStringLiteral(".gradle"), 4, 3000, 120000);
        return out;
    });
}

QFuture<QStringList> ScannerService::apkIpaBuilds() {
    return onScanPool([] {
        const QStringList roots = withoutRepeats(devRoots() << underHome({"Downloads"}));
        const QStringList expression = QStringList{QStringLiteral("-maxdepth"), QStringLiteral("8"),   QStringLiteral("-type"),
                                                   QStringLiteral("f"),         QStringLiteral("("),   QStringLiteral("-iname"),
                                                   QStringLiteral("*.apk"),     QStringLiteral("-o"),  QStringLiteral("-iname"),
                                                   QStringLiteral("*.ipa"),     QStringLiteral(")")} +
                                       notPaths({"*/node_modules/*", "*/.Trash/*", "*/Library/*"});
        return withoutRepeats(findEachRoot(roots, expression, 5000, 90000));
    });
}

QFuture<QStringList> ScannerService::pythonCaches() {
    return onScanPool([] { return findDirsNow(devRoots(), QStringLiteral("__pycache__"), 6, 3000, 120000); });
}

QFuture<QStringList> ScannerService::npmCache() {
    return onScanPool([] { return childrenNow(underHome({".npm", "_cacache"})); });
}

QFuture<QStringList> ScannerService::yarnCache() {
    return onScanPool([] { return childrenOfEach({_join({cacheRoot(), QStringLiteral("yarn")}), underHome({".yarn", "cache"})}); });
}

QFuture<QStringList> ScannerService::pipCache() {
    return onScanPool([] { return childrenNow(_join({cacheRoot(), QStringLiteral("pip")})); });
}

QFuture<QStringList> ScannerService::gradleCache() {
    return onScanPool([] { return childrenNow(underHome({".gradle", "caches"})); });
}

QFuture<QStringList> ScannerService::cocoaPodsCache() {
    return onScanPool([] {
        return childrenOfEach({_join({cacheRoot(), QStringLiteral("CocoaPods")}), underHome({".cocoapods", "repos"})});
    });
}

QFuture<QStringList> ScannerService::largeFiles() {
    return onScanPool([] {
        const QStringList roots{underHome({"Downloads"}), underHome({"Documents"}), underHome({"Desktop"}),
                                underHome({"Videos"}), underHome({"Pictures"})};
        const QStringList expression =
            QStringList{QStringLiteral("-maxdepth"), QStringLiteral("8"), QStringLiteral("-type"), QStringLiteral("f"),
                        QStringLiteral("-size"), QStringLiteral("+100M")} +
            notPaths({"*/node_modules/*", "*/.git/*", "*/.Trash/*", "*/.dart_tool/*", "*/build/*", "*/.gradle/*",
                      "*/vendor/*", "*/DerivedData/*", "*/Pods/*", "*/Photos Library.photoslibrary/*"});
        return findEachRoot(roots, expression, 3000, 180000);
    });
}

QFuture<QStringList> ScannerService::oldDownloads() {
    return onScanPool([] {
        return downloadsFind({QStringLiteral("-maxdepth"), QStringLiteral("3"), QStringLiteral("-type"), QStringLiteral("f"),
                              QStringLiteral("-atime"), QStringLiteral("+180"), QStringLiteral("!"), QStringLiteral("-name"),
                              QStringLiteral(".DS_Store")},
                             60000);
    });
}

QStringList ScannerService::decodeLines(const QByteArray &bytes, int *skipped) {
    QStringList out;
    if (bytes.isEmpty()) return out;
    int bad = 0;
    qsizetype from = 0;
    while (from <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', from);
        if (end < 0) end = bytes.size();
        const QByteArrayView line(bytes.constData() + from, end - from);
        if (utf8::isValid(line.data(), size_t(line.size())))
            out << QString::fromUtf8(line);
        else
            ++bad;
        from = end + 1;
    }
    if (skipped) *skipped += bad;
    return out;
}
