#include "platform/module_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPluginLoader>
#include <QThread>
#include <dlfcn.h>

#include "core/utils/app_exception.h"
#include "core/utils/log.h"

namespace {

// The folder of the library this code is in (the application library).
QString applicationLibraryFolder() {
    static const char anchor = 0;
    Dl_info info{};
    if (dladdr(&anchor, &info) == 0 || !info.dli_fname) return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace

ModuleLibrary::ModuleLibrary(QString fileName, QString kind) : m_fileName(std::move(fileName)), m_kind(std::move(kind)) {}

QStringList ModuleLibrary::candidates() const {
    {
        QMutexLocker lock(&m_mutex);
        if (!m_testPath.isEmpty()) return {m_testPath};
    }
    QStringList out;
    if (QCoreApplication::instance()) out << QDir(QCoreApplication::applicationDirPath()).filePath(m_fileName);
    const QString folder = applicationLibraryFolder();
    if (!folder.isEmpty()) {
        const QString beside = QDir(folder).filePath(m_fileName);
        if (!out.contains(beside)) out << beside;
    }
    return out;
}

void *ModuleLibrary::load(const char *iid, QString *error) {
    const QStringList paths = candidates();
    QMutexLocker lock(&m_mutex);
    if (m_instance && paths.contains(m_loadedPath)) return m_instance->qt_metacast(iid);
    QString path;
    for (const QString &candidate : paths) {
        if (QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        *error = QStringLiteral("pustaka %1 tidak ditemukan (dicari di %2)").arg(m_fileName, paths.join(QStringLiteral(", ")));
        return nullptr;
    }
    if (path == m_failedPath) {
        *error = m_error;
        return nullptr;
    }
    ++m_attempts;
    // Never unloaded: a module's client libraries keep threads and handlers of their own.
    auto *loader = new QPluginLoader(path);
    QObject *instance = loader->instance();
    void *found = instance ? instance->qt_metacast(iid) : nullptr;
    if (!found) {
        m_failedPath = path;
        m_error = instance ? QStringLiteral("%1 bukan %2").arg(path, m_kind) : loader->errorString();
        wfLog("Module") << "cannot load" << path << ":" << m_error;
        *error = m_error;
        return nullptr;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (app && instance->thread() != app->thread()) instance->moveToThread(app->thread());
    m_loadedPath = path;
    m_instance = instance;
    m_error.clear();
    return found;
}

void ModuleLibrary::throwFailure(const QString &message) { throw AppException(message); }

bool ModuleLibrary::isLoaded() const {
    QMutexLocker lock(&m_mutex);
    return m_instance != nullptr;
}

QString ModuleLibrary::loadError() const {
    QMutexLocker lock(&m_mutex);
    return m_error;
}

int ModuleLibrary::loadAttempts() const {
    QMutexLocker lock(&m_mutex);
    return m_attempts;
}

void ModuleLibrary::setPathForTesting(const QString &path) {
    QMutexLocker lock(&m_mutex);
    m_testPath = path;
}
