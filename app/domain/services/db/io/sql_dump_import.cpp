#include "domain/services/db/io/sql_dump_import.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/utils/async.h"
#include "core/utils/utf8.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/copy_text.h"
#include "domain/services/db/io/db_cli_commands.h"
#include "domain/services/db/io/db_io_files.h"
#include "domain/services/db/io/sql_dump_format.h"
#include "domain/services/db/sql/sql_formatter_service.h"
#include "platform/process_runner.h"

namespace sql_dump {

namespace {

constexpr qint64 kChunk = 1 << 20;

bool isCompressed(const QString &path) { return path.endsWith(QLatin1String(".gz")); }

QString progressText(const QString &statement) {
    if (statement.size() <= 60) return statement;
    return statement.left(60) + QStringLiteral("…");
}

// The text after the leading comment lines of a statement.
QString withoutLeadingComments(const QString &statement) {
    qsizetype i = 0;
    const qsizetype n = statement.size();
    for (;;) {
        while (i < n && statement[i].isSpace()) ++i;
        if (i + 1 < n && statement[i] == u'-' && statement[i + 1] == u'-') {
            while (i < n && statement[i] != u'\n') ++i;
        } else if (i + 1 < n && statement[i] == u'/' && statement[i + 1] == u'*') {
            const qsizetype e = statement.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
        } else {
            return statement.mid(i);
        }
    }
}

// psql meta-commands in dumps that mean nothing to a server session.
bool isHarmlessMetaCommand(const QString &line) {
    return line.startsWith(QLatin1String("\\restrict")) || line.startsWith(QLatin1String("\\unrestrict")) ||
           line.startsWith(QLatin1String("\\set ON_ERROR_STOP")) || line.startsWith(QLatin1String("\\encoding"));
}

} // namespace

CopyTarget parseCopyStatement(const QString &statement) {
    static const QRegularExpression re(QStringLiteral("^COPY\\s+(.+?)\\s+FROM\\s+stdin\\b(.*)$"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    CopyTarget out;
    const auto m = re.match(withoutLeadingComments(statement));
    if (!m.hasMatch()) {
        out.error = QStringLiteral("COPY tidak dikenali");
        return out;
    }
    const QString target = m.captured(1).trimmed();
    bool quoted = false;
    qsizetype open = -1;
    for (qsizetype i = 0; i < target.size(); ++i) {
        if (target[i] == u'"')
            quoted = !quoted;
        else if (!quoted && target[i] == u'(') {
            open = i;
            break;
        }
    }
    out.table = (open < 0 ? target : target.left(open)).trimmed();
    out.columns = open < 0 ? QString() : target.mid(open).trimmed();
    const QString options = m.captured(2).trimmed().toLower().remove(u' ');
    if (!options.isEmpty() && options != QLatin1String("with(formattext)")) {
        out.error = QStringLiteral("COPY dengan opsi ") + m.captured(2).trimmed() + QStringLiteral(" tidak didukung");
        return out;
    }
    out.ok = true;
    return out;
}

QString copyRowInsert(const CopyTarget &target, const QString &line) {
    QStringList values;
    const QByteArray bytes = line.toUtf8();
    const char *s = bytes.constData();
    const int n = int(bytes.size());
    QByteArray unescaped;
    for (int at = 0;;) {
        const int end = copy_text::fieldEnd(s, at, n);
        if (end - at == 2 && s[at] == '\\' && s[at + 1] == 'N') {
            values << QStringLiteral("NULL");
        } else {
            copy_text::unescapeField(s + at, end - at, unescaped);
            values << textLiteral(QString::fromUtf8(unescaped), SqlDialect::postgreSql);
        }
        if (end == n) break;
        at = end + 1;
    }
    QString sql = QStringLiteral("INSERT INTO ") + target.table;
    if (!target.columns.isEmpty()) sql += u' ' + target.columns;
    return sql + QStringLiteral(" VALUES (") + values.join(QStringLiteral(", ")) + u')';
}

struct SqlFileReader::Impl {
    QString path;
    qint64 chunk = kChunk;
    QFile file;
    QProcess gunzip;
    // Turns a piece that is not all UTF-8 into what a decoder of the whole file reads (which
    // skips only the file's first byte-order mark: that one is taken off before).
    QStringDecoder decoder{QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom};
    QByteArray carry; // the line the last read began
    bool atStart = true;
    bool compressed = false;
    bool finished = false;
};

SqlFileReader::SqlFileReader(QString path, qint64 chunkBytes) : d(new Impl) {
    d->path = std::move(path);
    d->chunk = qMax<qint64>(1, chunkBytes);
    d->compressed = isCompressed(d->path);
}

SqlFileReader::~SqlFileReader() {
    if (d->gunzip.state() != QProcess::NotRunning) {
        d->gunzip.kill();
        d->gunzip.waitForFinished(5000);
    }
    delete d;
}

qint64 SqlFileReader::fileSize() const { return QFileInfo(d->path).size(); }

void SqlFileReader::open() {
    if (!QFileInfo(d->path).isFile()) throw AppException(QStringLiteral("File tidak ditemukan: ") + d->path);
    if (!d->compressed) {
        d->file.setFileName(d->path);
        // Pieces go straight into the caller's buffer.
        if (!d->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) throw AppException(d->file.errorString());
        return;
    }
    // A damaged archive is found before any statement runs.
    const ProcessResult test = ProcessRunner::runSync(QStringLiteral("gunzip"), {QStringLiteral("-t"), d->path});
    if (!test.ok()) throw AppException(QStringLiteral("Gagal decompress: ") + test.stdErr.trimmed());
    d->gunzip.start(QStringLiteral("gunzip"), {QStringLiteral("-c"), d->path});
    if (!d->gunzip.waitForStarted(10000)) throw AppException(QStringLiteral("Gagal decompress: ") + d->gunzip.errorString());
    d->gunzip.closeWriteChannel();
}

bool SqlFileReader::nextUtf8(QByteArray &bytes) {
    // Pieces end after a line feed, where no character and no statement of a dump is cut; the
    // line begun at the end of a read waits in the carry for the next one.
    bytes.resize(0); // the caller's buffer is used again
    bytes.append(d->carry);
    d->carry.clear();
    qsizetype searched = bytes.size(); // no line feed before here
    for (;;) {
        if (d->finished) break;
        const qsizetype at = bytes.size();
        bytes.resize(at + d->chunk);
        qint64 got = 0;
        if (!d->compressed) {
            got = d->file.read(bytes.data() + at, d->chunk);
            if (got < 0) throw AppException(d->file.errorString());
        } else {
            while (got == 0) {
                if (d->gunzip.bytesAvailable() == 0 && !d->gunzip.waitForReadyRead(-1)) break;
                got = qMax<qint64>(0, d->gunzip.read(bytes.data() + at, d->chunk));
            }
            if (got == 0) {
                d->gunzip.waitForFinished(-1);
                if (d->gunzip.exitStatus() != QProcess::NormalExit || d->gunzip.exitCode() != 0)
                    throw AppException(QStringLiteral("Gagal decompress: ") +
                                       QString::fromLocal8Bit(d->gunzip.readAllStandardError()).trimmed());
            }
        }
        bytes.resize(at + got);
        if (got == 0) {
            // A character cut off at the end of the file: the decoder below keeps it for bytes
            // that never come, as the decoder of the whole file did.
            d->finished = true;
            break;
        }
        const qsizetype lineFeed = QByteArrayView(bytes).sliced(searched).lastIndexOf('\n');
        if (lineFeed >= 0) {
            const qsizetype end = searched + lineFeed + 1;
            d->carry = bytes.sliced(end);
            bytes.truncate(end);
            break;
        }
        searched = bytes.size();
    }
    if (d->atStart) {
        // The decoder skips a byte-order mark at the start of the file.
        if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
        d->atStart = false;
    }
    if (!utf8::isValid(bytes.constData(), size_t(bytes.size()))) bytes = QString(d->decoder(bytes)).toUtf8();
    return !bytes.isEmpty();
}

namespace {

constexpr qsizetype kGroupStatements = 2000;   // row statements that share a transaction
constexpr qsizetype kGroupBytes = 4 << 20;     // and their text, at most
constexpr qsizetype kCopyLines = 20000;        // COPY data lines sent in one COPY
constexpr qsizetype kCopyBytes = 8 << 20;

// Row statements a restore may group: they change rows only, and a refused one is undone alone.
bool isRowStatement(const QString &statement) {
    const QChar c = statement.isEmpty() ? QChar() : statement[0];
    const QString rest = (c == u'-' || c == u'/' || c == u'#') ? withoutLeadingComments(statement) : statement;
    const QStringView head = QStringView(rest).left(8);
    return head.startsWith(QLatin1String("INSERT "), Qt::CaseInsensitive) ||
           head.startsWith(QLatin1String("REPLACE "), Qt::CaseInsensitive) ||
           head.startsWith(QLatin1String("UPDATE "), Qt::CaseInsensitive) ||
           head.startsWith(QLatin1String("DELETE "), Qt::CaseInsensitive);
}

constexpr qsizetype kMergeRows = 1000;      // rows of single-row INSERTs sent as one INSERT
constexpr qsizetype kMergeBytes = 512 << 10;

// Where the one value tuple of "INSERT INTO <table> [(<columns>)] VALUES (<values>)" begins,
// when the statement is exactly that (nothing after the tuple, no comment inside it); -1
// otherwise. `table` gets the table as the statement names it.
qsizetype singleTupleAt(const QString &statement, SqlDialect dialect, QStringView *table = nullptr) {
    const QStringView s(statement);
    if (!s.startsWith(QLatin1String("INSERT INTO "), Qt::CaseInsensitive) || !s.endsWith(u')')) return -1;
    qsizetype v = s.indexOf(QLatin1String("VALUES"), 12, Qt::CaseInsensitive);
    if (v < 0 || (s[v - 1] != u' ' && s[v - 1] != u')')) return -1;
    qsizetype open = v + 6;
    while (open < s.size() && s[open] == u' ') ++open;
    if (open >= s.size() || s[open] != u'(') return -1;
    const bool backslashes = dialect == SqlDialect::mySql || dialect == SqlDialect::generic;
    int depth = 0;
    for (qsizetype i = open; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"' || c == u'`') {
            const bool escapes = backslashes || (dialect == SqlDialect::postgreSql && c == u'\'' && (s[i - 1] == u'E' || s[i - 1] == u'e'));
            qsizetype j = i + 1;
            for (; j < s.size(); ++j) {
                if (escapes && s[j] == u'\\' && c != u'`') {
                    ++j;
                } else if (s[j] == c) {
                    if (j + 1 < s.size() && s[j + 1] == c)
                        ++j;
                    else
                        break;
                }
            }
            if (j >= s.size()) return -1;
            i = j;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth == 0) {
                if (i != s.size() - 1) return -1;
                if (table) {
                    qsizetype end = v;
                    while (end > 12 && s[end - 1] == u' ') --end;
                    if (s[end - 1] == u')') end = s.lastIndexOf(u'(', end - 1); // the column list
                    *table = s.mid(12, qMax<qsizetype>(0, end - 12)).trimmed();
                }
                return open;
            }
        } else if ((c == u'-' && i + 1 < s.size() && s[i + 1] == u'-') || (c == u'/' && i + 1 < s.size() && s[i + 1] == u'*') ||
                   c == u'#') {
            return -1;
        }
    }
    return -1;
}

// Statements that manage transactions or locks themselves: after one of them the file decides,
// and nothing more is grouped.
bool takesOverTransactions(const QString &upper) {
    for (const char *w : {"BEGIN", "START", "COMMIT", "ROLLBACK", "END", "SAVEPOINT", "RELEASE", "LOCK", "XA ", "SET AUTO", "ABORT"})
        if (upper.startsWith(QLatin1String(w))) return true;
    return false;
}

// "COPY <table> (<columns>) FROM STDIN" for the INSERT head "INSERT INTO <table> (<columns>)
// VALUES ", or the null text when the head names no columns.
QString copyStatementFor(QStringView head) {
    QStringView target = head.trimmed();
    if (!target.endsWith(QLatin1String("VALUES"), Qt::CaseInsensitive)) return QString();
    target = target.chopped(6).mid(12).trimmed();
    if (!target.endsWith(u')')) return QString();
    return QStringLiteral("COPY ") + target.toString() + QStringLiteral(" FROM STDIN");
}

// The COPY text line of a PostgreSQL value tuple "(v, v, ...)" whose values are all NULL, '...'
// without backslashes or E'...' with only \\ and \' escapes: what the server would store from
// them is then exactly what it reads from the line. False for any other value.
bool copyLineFor(QStringView tuple, QString &out) {
    out.clear();
    out.reserve(tuple.size());
    const qsizetype end = tuple.size() - 1; // tuple[0] is '(' and tuple[end] is ')'
    qsizetype i = 1;
    for (bool first = true;; first = false) {
        while (i < end && tuple[i] == u' ') ++i;
        if (!first) out += u'\t';
        if (tuple.mid(i, 4).compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
            out += QLatin1String("\\N");
            i += 4;
        } else {
            const bool escapes = i < end && (tuple[i] == u'E' || tuple[i] == u'e');
            if (escapes) ++i;
            if (i >= end || tuple[i] != u'\'') return false;
            for (++i;;) {
                qsizetype run = i; // ordinary characters go in at once
                while (run < end) {
                    const char16_t u = tuple[run].unicode();
                    if (u == u'\'' || u == u'\\' || u == u'\n' || u == u'\r' || u == u'\t') break;
                    ++run;
                }
                out += tuple.mid(i, run - i);
                i = run;
                if (i >= end) return false;
                QChar c = tuple[i];
                if (c == u'\'') {
                    if (i + 1 < end && tuple[i + 1] == u'\'') {
                        i += 2;
                    } else {
                        ++i;
                        break;
                    }
                } else if (c == u'\\') {
                    if (!escapes || i + 1 >= end || (tuple[i + 1] != u'\\' && tuple[i + 1] != u'\'')) return false;
                    c = tuple[i + 1];
                    i += 2;
                } else {
                    ++i;
                }
                switch (c.unicode()) {
                case u'\\': out += QLatin1String("\\\\"); break;
                case u'\n': out += QLatin1String("\\n"); break;
                case u'\r': out += QLatin1String("\\r"); break;
                case u'\t': out += QLatin1String("\\t"); break;
                default: out += c;
                }
            }
        }
        while (i < end && tuple[i] == u' ') ++i;
        if (i == end) return true;
        if (tuple[i] != u',') return false;
        ++i;
    }
}

// How statements reach the session: all at once on its worker (BulkStatements), or one by one
// through queryData for sessions without bulk statements.
class StatementSink {
public:
    virtual ~StatementSink() = default;
    virtual QStringList run(const QStringList &statements, bool grouped) = 0;
    virtual QString copyIn(const QString &, const QStringList &) { return QStringLiteral("COPY tidak didukung"); }
    virtual bool canCopy() const { return false; }
    // Whether single-row INSERTs into the table may travel as one INSERT, or through copyIn
    // (see BulkStatements).
    virtual bool mergesInserts(const QString &) { return false; }
    virtual bool copiesInserts(const QString &) { return false; }
};

class BulkSink : public StatementSink {
public:
    explicit BulkSink(BulkStatements &bulk) : m_bulk(bulk) {}
    QStringList run(const QStringList &statements, bool grouped) override { return m_bulk.run(statements, grouped); }
    QString copyIn(const QString &statement, const QStringList &lines) override { return m_bulk.copyIn(statement, lines); }
    bool canCopy() const override { return m_bulk.canCopy(); }
    bool mergesInserts(const QString &table) override { return m_bulk.atomicInserts(table); }
    bool copiesInserts(const QString &table) override { return m_bulk.canCopy() && m_bulk.copiesInserts(table); }

private:
    BulkStatements &m_bulk;
};

class QuerySink : public StatementSink {
public:
    explicit QuerySink(BaseSession &session) : m_session(session) {}
    QStringList run(const QStringList &statements, bool) override {
        QStringList errors(statements.size());
        for (qsizetype i = 0; i < statements.size(); ++i) {
            try {
                async::take(m_session.queryData(statements[i]));
            } catch (const std::exception &e) {
                errors[i] = BulkStatements::errorText(e);
            }
        }
        return errors;
    }

private:
    BaseSession &m_session;
};

// The statement loop: statements and COPY data in file order, counted and logged exactly as
// if each ran alone, but handed to the sink in groups.
class ImportLoop {
public:
    ImportLoop(StatementSink &sink, SqlDialect dialect, qint64 total, ImportResult &result, const LogFn &log)
        : m_sink(sink), m_dialect(dialect), m_mysql(dialect == SqlDialect::mySql), m_total(total), m_result(result), m_log(log) {}

    void piece(SqlScriptPiece &&piece) {
        const qint64 index = m_next++;
        if (piece.copyRow) return copyRow(index, std::move(piece.text));
        flushCopy();
        QString statement = std::move(piece.text).trimmed();
        if (statement.isEmpty()) {
            flush();
            ++m_result.skipped;
            return;
        }
        if (statement.startsWith(u'\\')) {
            // psql's own commands: the server never sees them.
            flush();
            if (isHarmlessMetaCommand(statement))
                ++m_result.skipped;
            else
                refuse(index, QStringLiteral("perintah psql tidak didukung: ") + firstLine(statement));
            return;
        }
        if (m_dialect == SqlDialect::postgreSql &&
            QStringView(withoutLeadingComments(statement)).left(5).compare(QLatin1String("COPY "), Qt::CaseInsensitive) == 0 &&
            statement.contains(QLatin1String("stdin"), Qt::CaseInsensitive)) {
            // The data lines that follow go to the server through COPY, or become INSERT statements.
            flush();
            m_copy = parseCopyStatement(statement);
            m_copyStatement = withoutLeadingComments(statement);
            if (m_copy.ok)
                ++m_result.skipped;
            else
                refuse(index, m_copy.error);
            return;
        }
        if (m_dialect == SqlDialect::postgreSql) {
            // A one-schema dump creates its schema, which the target may have (public).
            static const QRegularExpression createSchema(QStringLiteral("^CREATE SCHEMA ([^\\s;]+)$"));
            const QString bare = withoutLeadingComments(statement);
            const auto m = bare.startsWith(QLatin1String("CREATE SCHEMA ")) ? createSchema.match(bare) : QRegularExpressionMatch();
            if (m.hasMatch()) statement = QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + m.captured(1);
        }
        Pending p;
        p.index = index;
        p.upper = statement.left(8).toUpper();
        p.row = !piece.customDelimiter && isRowStatement(statement);
        if (!p.row) {
            flush();
            if (takesOverTransactions(withoutLeadingComments(statement).left(9).toUpper())) m_grouping = false;
        }
        p.collation = m_mysql && db_cli::rewriteUca1400(statement) && !m_collationNoted;
        if (p.collation) m_collationNoted = true;
        const bool row = p.row;
        add(std::move(p), std::move(statement));
        if (!row) {
            flush();
            m_tables.clear(); // it may have changed what a table is
        }
    }

    void finish() {
        flushCopy();
        flush();
    }

    qint64 quiet() const { return m_quiet; }

private:
    struct Pending {
        qint64 index = 0;
        QString upper;          // the first characters in upper case
        bool row = true;        // a row statement, which may be grouped
        bool collation = false; // its rewrite is the first: the note goes before its progress line
    };

    void add(Pending &&p, QString &&statement) {
        m_bytes += statement.size();
        m_pending.append(std::move(p));
        m_statements.append(std::move(statement));
        if (m_pending.size() >= kGroupStatements || m_bytes >= kGroupBytes) flush();
    }

    void refuse(qint64 index, const QString &why) {
        ++m_result.failed;
        m_log(QStringLiteral("  ⚠ Skip (") + QString::number(index + 1) + QStringLiteral("): ") + why);
    }

    void progress(qint64 index, const QString &upper, const QString &statement) {
        if (index % 50 == 0 || upper.startsWith(QLatin1String("CREATE")) || upper.startsWith(QLatin1String("DROP")) ||
            upper.startsWith(QLatin1String("ALTER")))
            m_log(QStringLiteral("  [") + QString::number(index + 1) + u'/' + QString::number(m_total) + QStringLiteral("] ") +
                  progressText(statement));
    }

    void outcome(qint64 index, const QString &upper, const QString &error) {
        if (error.isNull()) {
            ++m_result.succeeded;
            return;
        }
        // A conditional comment whose version the server does not reach is empty for it.
        if (error.contains(QLatin1String("Query was empty"))) {
            ++m_result.skipped;
            return;
        }
        ++m_result.failed;
        if (upper.startsWith(QLatin1String("SET ")) || upper.startsWith(QLatin1String("/*!")))
            ++m_quiet;
        else
            m_log(QStringLiteral("  ⚠ Skip (") + QString::number(index + 1) + QStringLiteral("): ") + firstLine(error));
    }

    void flush() {
        if (m_pending.isEmpty()) return;
        const bool grouped = m_grouping && m_pending.size() > 1 &&
                             std::all_of(m_pending.cbegin(), m_pending.cend(), [](const Pending &p) { return p.row; });
        const QStringList errors = grouped ? runMerged() : m_sink.run(m_statements, false);
        for (qsizetype k = 0; k < m_pending.size(); ++k) {
            const Pending &p = m_pending[k];
            if (p.collation) m_log(QStringLiteral("🔧 Collation uca1400 → unicode_ci (kompat lintas versi)"));
            progress(p.index, p.upper, m_statements[k]);
            outcome(p.index, p.upper, errors.value(k));
        }
        m_pending.clear();
        m_statements.clear();
        m_bytes = 0;
    }

    // How the table's single-row INSERTs may travel, asked once until the next other statement.
    struct TableWays {
        bool merge = false;
        bool copy = false;
    };
    const TableWays &waysFor(QStringView table) {
        auto it = m_tables.find(table.toString());
        if (it == m_tables.end()) {
            TableWays w;
            w.merge = m_sink.mergesInserts(table.toString());
            w.copy = w.merge && m_dialect == SqlDialect::postgreSql && m_sink.copiesInserts(table.toString());
            it = m_tables.insert(table.toString(), w);
        }
        return *it;
    }

    // The grouped statements, runs of single-row INSERTs into one table with one column list
    // joined into INSERTs of many rows (or, on PostgreSQL, loaded through COPY), in order. A
    // joined INSERT or COPY the server refuses left nothing behind; its statements then run
    // one by one, so the refused row costs only itself.
    QStringList runMerged() {
        const qsizetype n = m_statements.size();
        QStringList errors(n);
        QStringList single; // statements that stay as they are, sent together
        qsizetype singleFrom = 0;
        auto sendSingles = [&] {
            if (single.isEmpty()) return;
            const QStringList e = m_sink.run(single, true);
            for (qsizetype k = 0; k < e.size(); ++k) errors[singleFrom + k] = e[k];
            single.clear();
        };
        qsizetype k = 0;
        while (k < n) {
            QStringView table;
            const qsizetype open = singleTupleAt(m_statements[k], m_dialect, &table);
            const QStringView head = open < 0 ? QStringView() : QStringView(m_statements[k]).left(open);
            qsizetype j = k + 1;
            QString copy;
            QStringList lines;
            if (open >= 0) {
                const TableWays &ways = waysFor(table);
                if (ways.copy) {
                    copy = copyStatementFor(head);
                    QString line;
                    if (!copy.isNull() && copyLineFor(QStringView(m_statements[k]).mid(open), line))
                        lines << line;
                    else
                        copy.clear();
                }
                if (ways.merge) {
                    const qsizetype most = lines.isEmpty() ? kMergeRows : n;
                    qsizetype bytes = m_statements[k].size();
                    QString line;
                    while (j < n && j - k < most && (bytes < kMergeBytes || !lines.isEmpty())) {
                        const QString &next = m_statements[j];
                        if (!next.startsWith(head) || singleTupleAt(next, m_dialect) != open) break;
                        if (!lines.isEmpty()) {
                            if (!copyLineFor(QStringView(next).mid(open), line)) break;
                            lines << line;
                        }
                        bytes += next.size() - open + 2;
                        ++j;
                    }
                }
            }
            if (j - k < 2) {
                if (single.isEmpty()) singleFrom = k;
                single << m_statements[k];
                k = j;
                continue;
            }
            sendSingles();
            if (!lines.isEmpty()) {
                if (!m_sink.copyIn(copy, lines).isNull()) {
                    const QStringList e = m_sink.run(m_statements.mid(k, j - k), true);
                    for (qsizetype m = 0; m < e.size(); ++m) errors[k + m] = e[m];
                }
                k = j;
                continue;
            }
            QString sql;
            sql.reserve(head.size() + (j - k) * (m_statements[k].size() - open + 2));
            sql += head;
            for (qsizetype m = k; m < j; ++m) {
                if (m > k) sql += QLatin1String(", ");
                sql += QStringView(m_statements[m]).mid(open);
            }
            if (!m_sink.run({sql}, false).value(0).isNull()) {
                const QStringList e = m_sink.run(m_statements.mid(k, j - k), true);
                for (qsizetype m = 0; m < e.size(); ++m) errors[k + m] = e[m];
            }
            k = j;
        }
        sendSingles();
        return errors;
    }

    void copyRow(qint64 index, QString &&line) {
        if (!m_copy.ok) {
            ++m_result.failed; // the COPY itself was reported
            return;
        }
        if (!m_sink.canCopy()) {
            // One INSERT per line, grouped like the dump's own.
            QString statement = copyRowInsert(m_copy, line);
            Pending p;
            p.index = index;
            p.upper = statement.left(8).toUpper();
            add(std::move(p), std::move(statement));
            return;
        }
        if (m_copyLines.isEmpty()) m_copyFirst = index;
        m_copyBytes += line.size();
        m_copyLines.append(std::move(line));
        if (m_copyLines.size() >= kCopyLines || m_copyBytes >= kCopyBytes) flushCopy();
    }

    // The buffered data lines in one COPY; when the server refuses it, line by line as
    // INSERT statements, so one bad line costs only itself.
    void flushCopy() {
        if (m_copyLines.isEmpty()) return;
        const QString error = m_sink.copyIn(m_copyStatement, m_copyLines);
        if (error.isNull()) {
            for (qsizetype k = 0; k < m_copyLines.size(); ++k) {
                const qint64 index = m_copyFirst + k;
                if (index % 50 == 0) progress(index, QString(), copyRowInsert(m_copy, m_copyLines[k]));
                ++m_result.succeeded;
            }
        } else {
            QStringList inserts;
            inserts.reserve(m_copyLines.size());
            for (const QString &line : m_copyLines) inserts << copyRowInsert(m_copy, line);
            for (qsizetype from = 0; from < inserts.size(); from += kGroupStatements) {
                const QStringList part = inserts.mid(from, kGroupStatements);
                const QStringList errors = m_sink.run(part, m_grouping);
                for (qsizetype k = 0; k < part.size(); ++k) {
                    const qint64 index = m_copyFirst + from + k;
                    progress(index, QString(), part[k]);
                    outcome(index, QStringLiteral("INSERT I"), errors.value(k));
                }
            }
        }
        m_copyLines.clear();
        m_copyBytes = 0;
    }

    StatementSink &m_sink;
    SqlDialect m_dialect;
    bool m_mysql;
    qint64 m_total;
    ImportResult &m_result;
    const LogFn &m_log;
    qint64 m_next = 0;
    qint64 m_quiet = 0;
    bool m_collationNoted = false;
    bool m_grouping = true;
    QHash<QString, TableWays> m_tables; // per table as statements name it
    QList<Pending> m_pending;
    QStringList m_statements;
    qsizetype m_bytes = 0;
    CopyTarget m_copy;
    QString m_copyStatement;
    QStringList m_copyLines;
    qint64 m_copyFirst = 0;
    qsizetype m_copyBytes = 0;
};

} // namespace

ImportResult runImport(BaseSession &session, const ImportRequest &r, const LogFn &log) {
    ImportResult result;
    const SqlDialect dialect = dialectFor(r.engine);
    const bool mysql = dialect == SqlDialect::mySql;
    std::optional<QString> previousSearchPath;
    auto run = [&](const QString &sql) { async::take(session.queryData(sql)); };
    try {
        log(QStringLiteral("📂 Membaca file..."));
        // Count the statements in a first pass, so progress can say "i/n".
        qint64 total = 0;
        qint64 size = 0;
        {
            SqlFileReader reader(r.filePath);
            reader.open();
            size = reader.fileSize();
            SqlScriptStream stream(dialect);
            QByteArray bytes;
            while (reader.nextUtf8(bytes)) total += stream.feedUtf8Count(bytes);
            total += stream.finishUtf8Count();
        }
        log(QStringLiteral("✅ File berhasil dibaca (") + db_io::kbText(size) + QStringLiteral(" KB)"));
        log(QStringLiteral("🔌 Memilih database: ") + r.target);
        if (mysql) {
            const QString q = quoteName(r.target, SqlDialect::mySql);
            run(QStringLiteral("CREATE DATABASE IF NOT EXISTS ") + q);
            run(QStringLiteral("USE ") + q);
        } else if (dialect == SqlDialect::postgreSql) {
            // Dumps set the search path (pg_dump empties it); the session gets its own back.
            const Rows path = async::take(session.queryData(QStringLiteral("SHOW search_path")));
            if (!path.isEmpty() && !path.first().isEmpty()) previousSearchPath = path.first().valueAt(0).toString();
            if (r.pgSchemaTarget) {
                const QString q = quoteName(r.target, SqlDialect::postgreSql);
                run(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + q);
                run(QStringLiteral("SET search_path TO ") + q);
            }
        }
        log(QStringLiteral("📋 ") + QString::number(total) + QStringLiteral(" statements akan dieksekusi"));
        result.statements = total;

        qint64 quiet = 0;
        // The loop reads the file as it runs; on a session with bulk statements it is one job
        // on the session's worker, where the reader (a gunzip process for ".gz") is made too.
        auto loop = [&](StatementSink &sink) {
            SqlFileReader reader(r.filePath);
            reader.open();
            SqlScriptStream stream(dialect);
            ImportLoop statements(sink, dialect, total, result, log);
            // Split as UTF-8; a statement becomes text only once it is whole.
            auto take = [&](const QList<SqlScriptView> &views) {
                for (const SqlScriptView &v : views)
                    statements.piece({v.toString(), v.copyRow, v.customDelimiter});
            };
            QByteArray bytes;
            while (reader.nextUtf8(bytes)) take(stream.feedUtf8(bytes));
            take(stream.finishUtf8());
            statements.finish();
            quiet = statements.quiet();
        };
        if (session.hasBulkStatements()) {
            async::take(session.runBulk([&](BulkStatements &bulk) {
                BulkSink sink(bulk);
                loop(sink);
            }));
        } else {
            QuerySink sink(session);
            loop(sink);
        }

        if (previousSearchPath) {
            try {
                run(QStringLiteral("SET search_path TO ") + *previousSearchPath);
            } catch (const std::exception &) {
                run(QStringLiteral("RESET search_path"));
            }
        }
        log(QString(28, QChar(0x2501)));
        if (quiet > 0)
            log(QStringLiteral("⚠ ") + QString::number(quiet) + QStringLiteral(" perintah SET / kondisional ditolak server"));
        const QString counts = QString::number(result.succeeded) + QStringLiteral(" berhasil, ") +
                               QString::number(result.failed) + QStringLiteral(" error, ") + QString::number(result.skipped) +
                               QStringLiteral(" skip");
        if (result.failed > 0) {
            result.error = true;
            log(QStringLiteral("❌ Selesai dengan error: ") + counts);
        } else {
            log(QStringLiteral("✅ Selesai! ") + counts);
        }
    } catch (const std::exception &e) {
        result.error = true;
        log(QStringLiteral("❌ Error: ") + displayMessage(e));
        if (previousSearchPath) {
            try {
                run(QStringLiteral("SET search_path TO ") + *previousSearchPath);
            } catch (const std::exception &) {}
        }
    }
    return result;
}

} // namespace sql_dump
