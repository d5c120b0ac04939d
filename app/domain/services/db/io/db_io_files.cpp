#include "domain/services/db/io/db_io_files.h"

#include "platform/file_reveal.h"

namespace db_io {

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
    if (!handler) {
        FileReveal::setHandlerForTesting({});
        return;
    }
    FileReveal::setHandlerForTesting([handler = std::move(handler)](const QString &path) {
        handler(path);
        return FileReveal::Outcome{true, {}};
    });
}

// The export is done either way; a file manager that cannot be started is not worth a message.
void revealFile(const QString &path) { FileReveal::reveal(path); }

} // namespace db_io
