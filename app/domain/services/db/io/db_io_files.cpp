#include "domain/services/db/io/db_io_files.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QUrl>

#include "platform/process_runner.h"

namespace db_io {

namespace {
QMutex g_revealMutex;
std::function<void(const QString &)> g_revealHandler;
} // namespace

QString exportTimestamp(const QDateTime &local) { return local.toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss")); }

QString safeFileComponent(const QString &name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += u'_';
        else
            out += c;
    }
    qsizetype i = 0;
    while (i < out.size() && out[i] == u'.') out[i++] = u'_';
    return out.isEmpty() ? QStringLiteral("_") : out;
}

QString sqlDumpPath(const QString &folder, const QString &database, const QString &stamp, bool compressed) {
    return folder + u'/' + safeFileComponent(database + u'_' + stamp) +
           (compressed ? QStringLiteral(".sql.gz") : QStringLiteral(".sql"));
}

QString tableFilePath(const QString &folder, const QString &database, const QString &table, const QString &stamp,
                      const QString &format) {
    return folder + u'/' + safeFileComponent(database + u'_' + table + u'_' + stamp + u'.' + format);
}

QString baseName(const QString &path) { return path.mid(path.lastIndexOf(u'/') + 1); }

QString kbText(qint64 bytes) { return QString::number(double(bytes) / 1024.0, 'f', 1); }

void setRevealHandler(std::function<void(const QString &)> handler) {
    QMutexLocker lock(&g_revealMutex);
    g_revealHandler = std::move(handler);
}

void revealFile(const QString &path) {
    std::function<void(const QString &)> handler;
    {
        QMutexLocker lock(&g_revealMutex);
        handler = g_revealHandler;
    }
    if (handler) {
        handler(path);
        return;
    }
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    // The desktop's file manager selects the file; without one, open its folder.
    const QString url = QUrl::fromLocalFile(path).toString();
    ProcessRunner::run(QStringLiteral("gdbus"),
                       {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("--object-path"),
                        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("--method"),
                        QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                        QStringLiteral("['") + QString(url).replace(u'\'', QLatin1String("%27")) + QStringLiteral("']"),
                        QString()},
                       {.timeoutMs = 5000})
        .then(qApp, [path](const ProcessResult &r) {
            if (!r.ok()) QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
        });
}

} // namespace db_io
