// The SQL restore's reading side: the bytes as a restore file (plain or ".gz") through the line
// source, every line tested against the row-count marker and split in the MySQL or PostgreSQL
// form as the restore feeds it. Splitting the joined statements again gives them back, and an
// INSERT of the text quoted as the native dump quotes it is one statement.
#include <algorithm>

#include "domain/services/db/io/native_backup_format.h"
#include "domain/services/db/io/sql_restore_reader.h"
#include "fuzz_input.h"

#include "core/utils/app_exception.h"

namespace {

QStringList cutLines(const QString &text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = t.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QStringList split(const QStringList &lines, bool hash, bool *plain = nullptr) {
    sql_restore::SqlStreamSplitter s(hash);
    QStringList out;
    bool keptDelimiter = true;
    for (const QString &line : lines) {
        out << s.add(QString(line + u'\n'));
        keptDelimiter = keptDelimiter && s.delimiter() == QLatin1String(";");
    }
    if (plain) *plain = keptDelimiter && !s.insideToken();
    out << s.flush();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const bool hash = selector & 1;
    const bool gz = selector & 2;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    QString path = fuzz::writeScratch("restore.sql", bytes);
    if (gz) {
        const QString packed = path + QStringLiteral(".gz");
        fuzz::require(native_backup::gzipFile(path, packed).isEmpty());
        path = packed;
    }
    QStringList lines;
    try {
        sql_restore::RestoreLineSource source(path, 1 + (selector >> 2));
        source.open();
        QString line;
        while (source.next(line)) {
            (void)sql_restore::rowCountMarker().match(line);
            lines << line;
        }
        fuzz::require(source.bytesRead() == source.fileSize());
    } catch (const AppException &) {
        return 0; // malformed UTF-8: the restore ends with the reason
    }
    bool plain = false;
    const QStringList statements = split(lines, hash, &plain);
    // A "#" comment is cut where "#" meets a blank, so "a ## b" leaves "a #" at a line's end,
    // which splits again as a comment: both forms are the same text to a MySQL server.
    const bool hashAtLineEnd = hash && std::any_of(statements.begin(), statements.end(), [](const QString &s) {
        return s.contains(QLatin1String("#\n")) || s.endsWith(u'#');
    });
    if (plain && !hashAtLineEnd && !(statements.value(0).startsWith(QChar(0xFEFF)))) {
        QStringList joined;
        for (const QString &s : statements) joined << cutLines(s + u';');
        fuzz::require(split(joined, hash) == statements);
    }
    const QString text = lines.join(u'\n');
    const QString insert = QStringLiteral("INSERT INTO t VALUES (") + native_backup::quoteSqlString(text, !hash) + QStringLiteral(");");
    fuzz::require(split(cutLines(insert), hash).size() == 1);
    return 0;
}
