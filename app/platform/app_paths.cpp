#include "platform/app_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString ensure(const QString &path) {
    QDir().mkpath(path);
    return path;
}
} // namespace

namespace AppPaths {
QString applicationSupport() { return ensure(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)); }
QString documents() { return ensure(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)); }
QString temporary() { return QStandardPaths::writableLocation(QStandardPaths::TempLocation); }
QString config() { return ensure(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)); }
} // namespace AppPaths
