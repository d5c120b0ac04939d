#pragma once
// The reading side of the backup screen's SQL restore: a dump file as a pull source of lines,
// its statement splitter, and the row-count marker of the native dump format.
//
// RestoreLineSource streams the file from disk (gzip-inflated when its path ends in ".gz";
// bytesRead() follows the bytes read from disk, so progress follows the compressed size),
// decodes it as strict UTF-8 and answers one line at a time, cut at LF, CR LF or a lone CR. A
// missing file, a corrupt gzip stream and malformed UTF-8 throw AppException with the reason.
//
// SqlStreamSplitter cuts the text fed to it chunk by chunk (the restore feeds one line plus LF)
// into statements: quotes, line and block comments, executable comments (kept), dollar-quoted
// bodies and DELIMITER lines. Nothing looks across chunks: a two-character token cut by a chunk
// end is read as two characters. It is not the explorer's import splitter (SqlScriptStream):
// comments are removed from the statements, "--" needs no blank after it, and "#" starts a
// comment only for the MySQL dialect (on PostgreSQL it is an operator).
#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "domain/services/db/sql_dialect.h"

namespace sql_restore {

class RestoreLineSource {
public:
    explicit RestoreLineSource(QString path, qint64 chunkBytes = 1 << 16);
    ~RestoreLineSource();
    RestoreLineSource(const RestoreLineSource &) = delete;
    RestoreLineSource &operator=(const RestoreLineSource &) = delete;

    // Opens the file; throws when it is missing or unreadable.
    void open();
    qint64 fileSize() const { return m_size; }
    qint64 bytesRead() const { return m_bytesRead; }
    // The next line without its terminator; false at the end. Throws on a corrupt stream or
    // malformed UTF-8.
    bool next(QString &line);

private:
    bool fill(); // decodes the next piece into m_text; false at the end of the file
    QString m_path;
    qint64 m_chunk;
    QFile m_file;
    qint64 m_size = 0;
    qint64 m_bytesRead = 0;
    bool m_gzip = false;
    struct Inflater;
    std::unique_ptr<Inflater> m_inflate;
    QByteArray m_carry; // the start of a character the next piece completes
    QString m_text;      // decoded, not yet cut into lines
    qsizetype m_at = 0;  // first character of m_text not yet handed out
    bool m_eof = false;
    bool m_pendingCr = false; // the last piece ended on a CR: a LF at the next one's start is its pair
};

// "^--\s*Wrenfold rows:\s*(.+?)\s*=\s*(\d+)\s*$": group 1 the table, group 2 its row count.
// Compiled once.
const QRegularExpression &rowCountMarker();

class SqlStreamSplitter {
public:
    // `hashComments`: "#" followed by a blank, a tab or the line's end starts a comment (the
    // MySQL dialect's rule).
    explicit SqlStreamSplitter(bool hashComments = true);
    static SqlStreamSplitter forDialect(SqlDialect dialect) { return SqlStreamSplitter(dialect == SqlDialect::mySql); }

    // The statements the chunk completes, trimmed, without their delimiter.
    QStringList add(QStringView chunk);
    // The trimmed rest of the buffer as a last statement (none when blank); the buffer empties.
    QStringList flush();
    // The dollar-quote tag ("$", up to 59 of A-Z a-z 0-9 _, "$") that starts at `i`, if any.
    static std::optional<QString> _matchDollarTag(QStringView text, qsizetype i);

    QString delimiter() const { return _delimiter; }
    // Inside a quote, comment or dollar body at the end of what was fed.
    bool insideToken() const;
    // Between statements: nothing but white space collected, no token open.
    bool idle() const;

private:
    QString _buf;
    bool _inSingle = false;
    bool _inDouble = false;
    bool _inBacktick = false;
    bool _inLineComment = false;
    bool _inBlockComment = false;
    bool _inExecComment = false;
    std::optional<QString> _dollarTag;
    QString _delimiter = QStringLiteral(";");
    bool _bomChecked = false;
    bool m_hashComments = true;
};

} // namespace sql_restore
