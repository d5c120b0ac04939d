#include "domain/services/db/database_session.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <errmsg.h>
#include <mutex>
#include <mysql.h>

#include "core/utils/log.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/row_stream.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/db/sqlite_session.h"

struct DatabaseSession::Result {
    Rows rows;
    ColumnTypes types;
    qint64 affected = 0;
    qint64 insertId = 0;
    qint64 total = 0; // rows of the first result, kept or not
};

namespace {
const SessionFactory::Registrar mySqlRegistrar(SessionKind::mySqlProtocol, [] { return std::make_unique<DatabaseSession>(); });

constexpr unsigned long kMaxPacket = 16777216;
constexpr unsigned int kBinaryCharset = 63;

void initMariaDbClient() {
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

QString q(const QString &name) { return BaseSession::quoteIdentifier(name, SqlDialect::mySql); }

// The client's error with the server's number and SQL state, as the mysql tool shows it.
QString clientError(MYSQL *m) {
    return QStringLiteral("Error %1 (%2): %3")
        .arg(mysql_errno(m))
        .arg(QString::fromLatin1(mysql_sqlstate(m)), QString::fromUtf8(mysql_error(m)));
}

QString timeoutMessage(int seconds, const QString &reopenError) {
    if (reopenError.isEmpty())
        return QStringLiteral("Query melebihi batas waktu %1 detik; query dihentikan dan koneksi dibuka ulang "
                              "(transaksi yang belum di-commit dibatalkan).")
            .arg(seconds);
    return QStringLiteral("Query melebihi batas waktu %1 detik; koneksi tidak bisa dibuka ulang: %2")
        .arg(seconds)
        .arg(reopenError);
}

// Raw bytes of a text or blob column. The text unless it holds U+0000 without looking like
// JSON; a binary column whose bytes are not UTF-8 also stays raw, so writing it back keeps it.
QVariant textOrBytes(const QByteArray &raw, bool binaryColumn) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder(raw);
    // raw only borrows the library's buffer: bytes kept in the row are copied.
    if (raw.contains('\0') && !text.startsWith(QLatin1Char('{')) && !text.startsWith(QLatin1Char('[')))
        return QByteArray(raw.constData(), raw.size());
    if (binaryColumn && decoder.hasError()) return QByteArray(raw.constData(), raw.size());
    return text;
}

QVariant fieldValue(const char *data, unsigned long length, const MYSQL_FIELD &field) {
    if (!data) return QVariant();
    const QByteArray raw = QByteArray::fromRawData(data, qsizetype(length));
    switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR: return QString::fromLatin1(raw);
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE: {
        bool ok = false;
        const double d = raw.toDouble(&ok);
        return ok ? SQLiteSession::realText(d) : QString::fromLatin1(raw);
    }
    // The server's text is exact; a trip through double would lose digits and trailing zeros.
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: return QString::fromLatin1(raw);
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_DATETIME: return DatabaseSession::dateTimeText(raw);
    case MYSQL_TYPE_TIME: return DatabaseSession::timeText(raw);
    case MYSQL_TYPE_BIT: return DatabaseSession::bitText(raw);
    case MYSQL_TYPE_JSON:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
        if (field.charsetnr == kBinaryCharset) return textOrBytes(raw, true);
        return QString::fromUtf8(raw);
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB: return textOrBytes(raw, field.charsetnr == kBinaryCharset);
    case MYSQL_TYPE_GEOMETRY: return QByteArray(data, qsizetype(length)); // SRID + WKB
    default: return QVariant();
    }
}

// The lower-case name of a date or time type; null for other types.
const char *temporalTypeName(enum_field_types type) {
    switch (type) {
    case MYSQL_TYPE_DATE: return "date";
    case MYSQL_TYPE_DATETIME: return "datetime";
    case MYSQL_TYPE_TIMESTAMP: return "timestamp";
    case MYSQL_TYPE_TIME: return "time";
    default: return nullptr;
    }
}

// ASCII characters and no NUL.
bool isPlainAscii(const char *data, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if (uchar(data[i]) - 1u >= 0x7Fu) return false;
    return true;
}

// One cell of a result row, converted once: numbers and plain texts go in as the server wrote
// them, without a QString of their own.
void addField(Row::Builder &b, const char *data, unsigned long length, const MYSQL_FIELD &field, bool catalogue) {
    if (!data) return b.addNull();
    const qsizetype n = qsizetype(length);
    switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: return b.addAscii(data, n);
    case MYSQL_TYPE_JSON:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
        if (field.charsetnr != kBinaryCharset) return b.addUtf8(data, n);
        break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        // textOrBytes reads ASCII without a NUL as text, whatever the character set.
        if (isPlainAscii(data, n)) return b.addAscii(data, n);
        break;
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_DATETIME: {
        // dateTimeText without a QString, when the server's text is all read.
        char buf[BaseSession::kWallClockChars];
        int written = 0;
        const int read = BaseSession::wallClockChars(data, int(n), buf, written);
        if (read > 0 && read == n) return b.addAscii(buf, written);
        break;
    }
    default: break;
    }
    QVariant v = fieldValue(data, length, field);
    if (catalogue && v.typeId() == QMetaType::QByteArray) v = QString::fromUtf8(v.toByteArray());
    b.addValue(v);
}

QString textOf(const Row &row, const QString &column, const QString &fallback = QString()) {
    return row.isNull(column) ? fallback : row.text(column);
}

qint64 number(const Row &row, const QString &column) {
    bool ok = false;
    const qint64 n = row.text(column).toLongLong(&ok);
    return ok ? n : 0;
}

bool isPlainName(const QString &text) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+\\z"));
    return re.match(text).hasMatch();
}
} // namespace

DatabaseSession::~DatabaseSession() {
    // Ends a host-key question or a statement waiting on the tunnel, so the worker finishes.
    m_tunnel.abort();
    waitForWorker();
    if (m_mysql) mysql_close(m_mysql);
}

QString DatabaseSession::dateTimeText(const QByteArray &serverText) {
    QString out;
    const int read = wallClockText(serverText.constData(), int(serverText.size()), out);
    return read > 0 && read == serverText.size() ? out : QString::fromLatin1(serverText);
}

QString DatabaseSession::timeText(const QByteArray &serverText) {
    static const QRegularExpression re(QStringLiteral("^(-?)(\\d+):(\\d{2}):(\\d{2})(?:\\.(\\d{1,6}))?$"));
    const QString text = QString::fromLatin1(serverText);
    const auto m = re.match(text);
    if (!m.hasMatch()) return text;
    return m.captured(1) + QString::number(m.captured(2).toLongLong()) + QLatin1Char(':') + m.captured(3) + QLatin1Char(':') +
           m.captured(4) + QLatin1Char('.') + (m.captured(5) + QStringLiteral("000000")).left(6);
}

QString DatabaseSession::bitText(const QByteArray &bytes) {
    quint64 value = 0;
    for (const char b : bytes) value = (value << 8) | quint8(b);
    return QString::number(value);
}

MYSQL *DatabaseSession::open(const Target &target) const {
    return open(target, unsigned(qMax(1, m_connectTimeout.load())), unsigned(qMax(1, m_statementTimeout.load())));
}

MYSQL *DatabaseSession::open(const Target &target, unsigned int connectTimeout, unsigned int statementTimeout) {
    initMariaDbClient();
    MYSQL *m = mysql_init(nullptr);
    if (!m) throw AppException(QStringLiteral("Klien MySQL tidak bisa dibuat"));
    const unsigned int protocol = MYSQL_PROTOCOL_TCP; // "localhost" would otherwise mean the local socket
    const my_bool noReconnect = 0;
    mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &statementTimeout);
    mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &statementTimeout);
    mysql_options(m, MYSQL_OPT_PROTOCOL, &protocol);
    mysql_options(m, MYSQL_OPT_RECONNECT, &noReconnect);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4"); // collation 45, utf8mb4_general_ci
    mysql_options(m, MYSQL_OPT_MAX_ALLOWED_PACKET, &kMaxPacket);
    // TLS when the server offers it, plain otherwise.
    mysql_ssl_set(m, nullptr, nullptr, nullptr, nullptr, nullptr);
    const QByteArray host = target.host.toUtf8(), user = target.user.toUtf8(), password = target.password.toUtf8();
    // No default database; client flags 0 keep multi-statement mode off.
    if (!mysql_real_connect(m, host.constData(), user.constData(), password.constData(), nullptr, unsigned(target.port), nullptr,
                            0)) {
        const QString error = clientError(m);
        mysql_close(m);
        throw AppException(error);
    }
    return m;
}

MYSQL *DatabaseSession::connection() {
    if (!m_mysql && m_reopenPending) {
        m_mysql = open(m_target);
        m_reopenPending = false;
        remember(m_mysql);
    }
    return m_mysql;
}

void DatabaseSession::remember(MYSQL *connection) {
    const std::lock_guard lock(m_killMutex);
    m_killTarget = m_target;
    m_killThread = connection ? mysql_thread_id(connection) : 0;
}

bool DatabaseSession::killQuery(const Target &target, unsigned long thread) {
    constexpr unsigned int kKillTimeout = 5;
    MYSQL *m = nullptr;
    try {
        m = open(target, kKillTimeout, kKillTimeout);
    } catch (const AppException &e) {
        wfLog("DatabaseSession") << "cannot connect to stop a statement:" << e.message();
        return false;
    }
    const QByteArray kill = "KILL QUERY " + QByteArray::number(quint64(thread));
    const bool sent = mysql_real_query(m, kill.constData(), (unsigned long)kill.size()) == 0;
    // ER_NO_SUCH_THREAD: the connection is gone, so is its statement.
    const bool stopped = sent || mysql_errno(m) == 1094;
    if (!stopped) wfLog("DatabaseSession") << "KILL QUERY failed:" << clientError(m);
    mysql_close(m);
    return stopped;
}

bool DatabaseSession::stopRunningStatement() {
    Target target;
    unsigned long thread;
    {
        const std::lock_guard lock(m_killMutex);
        target = m_killTarget;
        thread = m_killThread;
    }
    if (thread == 0) return true; // no connection: nothing runs on the server
    return killQuery(target, thread);
}

namespace {

bool isPlainZone(const QString &zone) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_+:/-]+\\z"));
    return re.match(zone).hasMatch();
}
} // namespace

std::unique_ptr<RowStream> DatabaseSession::openRowStream(const QString &sql) {
    Target target;
    {
        const std::lock_guard lock(m_killMutex);
        if (m_killThread == 0) return nullptr;
        target = m_killTarget;
    }
    // Names and values read as the session reads them: in its database and its time zone.
    QString zone;
    QByteArray database;
    try {
        const Rows r = async::take(queryData(QStringLiteral("SELECT @@session.time_zone AS z, DATABASE() AS db")));
        if (r.isEmpty()) return nullptr;
        zone = r.first().text(QStringLiteral("z"));
        if (!r.first().isNull(QStringLiteral("db"))) database = r.first().text(QStringLiteral("db")).toUtf8();
    } catch (const std::exception &) {
        return nullptr;
    }
    if (!isPlainZone(zone)) return nullptr;
    MYSQL *m = nullptr;
    try {
        m = open(target, unsigned(qMax(1, m_connectTimeout.load())), unsigned(qMax(1, m_statementTimeout.load())));
    } catch (const AppException &e) {
        wfLog("DatabaseSession") << "no connection of its own for a stream:" << e.message();
        return nullptr;
    }
    // The server waits for a slow reader (a full disk's retries) longer than by default.
    const QByteArray setup = "SET time_zone = '" + zone.toUtf8() + "', net_write_timeout = 600";
    if (mysql_real_query(m, setup.constData(), (unsigned long)setup.size()) != 0 ||
        (!database.isEmpty() && mysql_select_db(m, database.constData()) != 0)) {
        wfLog("DatabaseSession") << "a stream's connection refused its settings:" << clientError(m);
        mysql_close(m);
        return nullptr;
    }
    const unsigned long thread = mysql_thread_id(m);
    const QByteArray text = sql.toUtf8();
    auto read = [m, text](ThreadedRowStream &out) {
        const struct Close {
            MYSQL *m;
            ~Close() { mysql_close(m); }
        } close{m};
        if (mysql_real_query(m, text.constData(), (unsigned long)text.size()) != 0) throw AppException(clientError(m));
        // Rows are read off the connection as they are built; the library keeps no copy.
        MYSQL_RES *res = mysql_use_result(m);
        if (!res) {
            if (mysql_field_count(m) != 0) throw AppException(clientError(m));
            return; // not a statement with rows
        }
        const unsigned int n = mysql_num_fields(res);
        const MYSQL_FIELD *fields = mysql_fetch_fields(res);
        QStringList names;
        for (unsigned int i = 0; i < n; ++i) names << QString::fromUtf8(fields[i].name, qsizetype(fields[i].name_length));
        const ResultColumns columns(names);
        Row::Builder builder = columns.builder();
        bool wanted = true;
        while (MYSQL_ROW values = mysql_fetch_row(res)) {
            const unsigned long *lengths = mysql_fetch_lengths(res);
            for (unsigned int i = 0; i < n; ++i) addField(builder, values[i], lengths[i], fields[i], false);
            if (!out.add(columns.take(builder))) {
                wanted = false;
                break;
            }
        }
        // A read that broke off mid-result ends the loop like the last row does.
        const QString error = wanted && mysql_errno(m) != 0 ? clientError(m) : QString();
        mysql_free_result(res);
        if (!error.isNull()) throw AppException(error);
    };
    // Closed before its end: the server stops sending, so the rest need not be read.
    auto interrupt = [target, thread] { (void)killQuery(target, thread); };
    return std::make_unique<ThreadedRowStream>(std::move(read), std::move(interrupt));
}

bool DatabaseSession::hasConnection() const { return m_mysql || m_reopenPending; }

QFuture<void> DatabaseSession::connect(const ConnectionProfile &profile) {
    Target target{profile.host, profile.port, profile.username, profile.password};
    const std::optional<SshConnectParams> ssh = SessionTunnel::paramsFor(profile);
    return runBlocking([this, target, ssh]() mutable {
        try {
            if (ssh) {
                target.port = m_tunnel.open(*ssh, target.host, target.port);
                target.host = QStringLiteral("127.0.0.1");
            }
            MYSQL *m = open(target);
            if (m_mysql) mysql_close(m_mysql);
            m_mysql = m;
            m_target = target;
            m_reopenPending = false;
            remember(m_mysql);
            m_connectedPort = target.port;
            setState(SessionState::connected);
        } catch (...) {
            // Nothing of a failed connect stays open.
            m_tunnel.close();
            throw;
        }
    });
}

QFuture<void> DatabaseSession::dispose() {
    return runBlocking([this] {
        if (m_mysql) mysql_close(m_mysql);
        m_mysql = nullptr;
        m_reopenPending = false;
        remember(nullptr);
        m_tunnel.close();
        m_connectedPort = 0;
        setState(SessionState::disposed);
    });
}

void DatabaseSession::fail(qint64 elapsedMs) {
    const unsigned int code = mysql_errno(m_mysql);
    const QString error = clientError(m_mysql);
    const int limit = m_statementTimeout.load();
    // A read that timed out shows as a lost connection, or under TLS as a TLS error.
    const bool lost = code == CR_SERVER_LOST || code == CR_SERVER_GONE_ERROR || code == CR_SSL_CONNECTION_ERROR ||
                      (code >= CR_ERR_NET_READ && code <= CR_ERR_NET_WRITE);
    if (!lost || elapsedMs * 10 < qint64(limit) * 1000 * 9) throw AppException(error);

    // A read time-out leaves the protocol stream mid-answer: never send on it again. Stop the
    // statement on the server and open a fresh connection in the same default database.
    wfLog("DatabaseSession") << "statement time-out after" << elapsedMs << "ms:" << error;
    const unsigned long thread = mysql_thread_id(m_mysql);
    const QByteArray database = m_mysql->db ? QByteArray(m_mysql->db) : QByteArray();
    mysql_close(m_mysql);
    m_mysql = nullptr;
    m_reopenPending = true;
    remember(nullptr);
    QString reopenError;
    try {
        MYSQL *m = connection();
        const QByteArray kill = "KILL " + QByteArray::number(quint64(thread));
        (void)mysql_real_query(m, kill.constData(), (unsigned long)kill.size()); // gone already: fine
        if (!database.isEmpty() && mysql_select_db(m, database.constData()) != 0) reopenError = clientError(m);
    } catch (const AppException &e) {
        reopenError = e.message();
    }
    throw AppException(timeoutMessage(limit, reopenError));
}

DatabaseSession::Result DatabaseSession::run(const QString &sql, ValueMode mode, qint64 keep) {
    MYSQL *m = connection();
    if (!m) throw AppException(QString(session_messages::notConnectedToDatabase));
    QElapsedTimer timer;
    timer.start();
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(m, text.constData(), (unsigned long)text.size()) != 0) fail(timer.elapsed());

    Result result;
    bool first = true, haveRows = false;
    for (;;) {
        // Rows are read off the connection as they are built, so the library keeps no copy
        // of the whole result beside them.
        MYSQL_RES *res = mysql_use_result(m);
        if (res) {
            const unsigned int n = mysql_num_fields(res);
            const MYSQL_FIELD *fields = mysql_fetch_fields(res);
            if (!haveRows) {
                QStringList names;
                for (unsigned int i = 0; i < n; ++i) names << QString::fromUtf8(fields[i].name, qsizetype(fields[i].name_length));
                for (unsigned int i = 0; i < n; ++i)
                    if (const char *type = temporalTypeName(fields[i].type))
                        result.types.insert(names[int(i)], {QString::fromLatin1(type), int(fields[i].decimals)});
                const ResultColumns columns(names);
                Row::Builder builder = columns.builder();
                while (MYSQL_ROW values = mysql_fetch_row(res)) {
                    ++result.total;
                    if (keep >= 0 && result.rows.size() >= keep) continue;
                    const unsigned long *lengths = mysql_fetch_lengths(res);
                    for (unsigned int i = 0; i < n; ++i)
                        addField(builder, values[i], lengths[i], fields[i], mode == ValueMode::catalogue);
                    result.rows.append(columns.take(builder));
                }
                haveRows = true;
            } else {
                while (mysql_fetch_row(res)) {}
            }
            // A read that broke off mid-result ends the loop above like the last row does.
            const bool broken = mysql_errno(m) != 0;
            mysql_free_result(res);
            if (broken) fail(timer.elapsed());
        } else if (mysql_field_count(m) != 0) {
            fail(timer.elapsed());
        } else if (first) {
            const my_ulonglong affected = mysql_affected_rows(m);
            result.affected = affected == my_ulonglong(~0ULL) ? 0 : qint64(affected);
            result.insertId = qint64(mysql_insert_id(m));
        }
        first = false;
        // Every result of the statement is read, so the next one starts on a clean stream.
        const int next = mysql_next_result(m);
        if (next > 0) fail(timer.elapsed());
        if (next < 0) break;
    }
    return result;
}

Rows DatabaseSession::catalogue(const QString &sql) { return run(sql, ValueMode::catalogue).rows; }

namespace {
constexpr qsizetype kPacketBytes = 1 << 20; // one multi-statement packet, well below max_allowed_packet

bool connectionLost(unsigned int code) {
    return code == CR_SERVER_LOST || code == CR_SERVER_GONE_ERROR || code == CR_SSL_CONNECTION_ERROR ||
           (code >= CR_ERR_NET_READ && code <= CR_ERR_NET_WRITE);
}
} // namespace

class MySqlBulkStatements : public BulkStatements {
public:
    explicit MySqlBulkStatements(DatabaseSession &session) : m_session(session) {}
    QStringList run(const QStringList &statements, bool grouped) override {
        if (grouped && statements.size() > 1) return m_session.runGrouped(statements);
        QStringList errors(statements.size());
        return m_session.runEach(statements, 0, errors);
    }
    QString copyIn(const QString &, const QStringList &) override { return QStringLiteral("COPY tidak didukung di MySQL"); }
    bool atomicInserts(const QString &table) override { return m_session.isInnoDb(table); }

private:
    DatabaseSession &m_session;
};

// `t`, `db`.`t` or a bare name, as an INSERT names it; false when it cannot tell.
bool DatabaseSession::isInnoDb(const QString &table) {
    QStringList parts;
    QString part;
    bool quoted = false;
    for (qsizetype i = 0; i < table.size(); ++i) {
        const QChar c = table[i];
        if (c == u'`') {
            if (quoted && i + 1 < table.size() && table[i + 1] == u'`') {
                part += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == u'.' && !quoted) {
            parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    parts << part;
    if (quoted || parts.size() > 2 || parts.last().isEmpty()) return false;
    const QString schema = parts.size() == 2 ? lit(parts.first()) : QStringLiteral("DATABASE()");
    try {
        const Rows rows = run(QStringLiteral("SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = ") + schema +
                                  QStringLiteral(" AND TABLE_NAME = ") + lit(parts.last()),
                              ValueMode::catalogue)
                              .rows;
        return !rows.isEmpty() && rows.first().text(QStringLiteral("ENGINE")).compare(QLatin1String("InnoDB"), Qt::CaseInsensitive) == 0;
    } catch (const std::exception &) {
        return false;
    }
}

std::unique_ptr<BulkStatements> DatabaseSession::makeBulkStatements() { return std::make_unique<MySqlBulkStatements>(*this); }

QStringList DatabaseSession::runEach(const QStringList &statements, qsizetype from, QStringList &errors) {
    for (qsizetype i = from; i < statements.size(); ++i) {
        if (!hasConnection()) continue; // queryData answers no rows then
        try {
            run(statements[i], ValueMode::rows);
        } catch (const std::exception &e) {
            errors[i] = BulkStatements::errorText(e);
        }
    }
    return errors;
}

// BEGIN, the statements in packets of many (the server stops a packet at its first refused
// statement, which InnoDB undoes alone, so the next packet starts right after it), COMMIT.
// When the server ended the transaction itself (a deadlock), the statements it undid run again.
QStringList DatabaseSession::runGrouped(const QStringList &statements) {
    QStringList errors(statements.size());
    MYSQL *m = hasConnection() ? connection() : nullptr;
    if (!m || mysql_set_server_option(m, MYSQL_OPTION_MULTI_STATEMENTS_ON) != 0) return runEach(statements, 0, errors);
    struct MultiOff {
        MYSQL *m;
        ~MultiOff() { mysql_set_server_option(m, MYSQL_OPTION_MULTI_STATEMENTS_OFF); }
    } off{m};
    if (mysql_real_query(m, "BEGIN", 5) != 0) {
        if (connectionLost(mysql_errno(m))) return runEach(statements, 0, errors);
        return runEach(statements, 0, errors);
    }
    QList<qsizetype> applied; // ran inside this transaction
    std::vector<QByteArray> texts;
    texts.reserve(size_t(statements.size()));
    for (const QString &sql : statements) texts.push_back(sql.toUtf8());
    QByteArray packet;
    qsizetype pos = 0;
    while (pos < statements.size()) {
        packet.clear();
        qsizetype end = pos;
        while (end < statements.size() && (end == pos || packet.size() + texts[size_t(end)].size() < kPacketBytes)) {
            if (end > pos) packet += "\n;\n"; // a line feed ends a trailing line comment
            packet += texts[size_t(end)];
            ++end;
        }
        QElapsedTimer timer;
        timer.start();
        int rc = mysql_real_query(m, packet.constData(), (unsigned long)packet.size());
        qsizetype j = pos;
        bool failed = false;
        for (;;) {
            if (rc != 0) {
                failed = true;
                break;
            }
            if (MYSQL_RES *res = mysql_store_result(m))
                mysql_free_result(res);
            else if (mysql_field_count(m) != 0) {
                failed = true;
                break;
            }
            applied.append(j++);
            const int next = mysql_next_result(m);
            if (next < 0) break;
            rc = next;
        }
        if (!failed) {
            pos = end;
            continue;
        }
        if (connectionLost(mysql_errno(m))) {
            // The statement's own error (a time-out reopens the connection), then the rest and
            // what the lost transaction held, one by one.
            try {
                fail(timer.elapsed());
            } catch (const std::exception &e) {
                errors[j] = BulkStatements::errorText(e);
            }
            QStringList again;
            for (qsizetype k : applied) again << statements[k];
            QStringList againErrors(again.size());
            runEach(again, 0, againErrors);
            for (qsizetype k = 0; k < applied.size(); ++k) errors[applied[k]] = againErrors[k];
            return runEach(statements, j + 1, errors);
        }
        errors[j] = clientError(m);
        pos = j + 1;
        if (!(m->server_status & SERVER_STATUS_IN_TRANS)) {
            // The server rolled the transaction back: open a new one and apply its statements again.
            (void)mysql_real_query(m, "BEGIN", 5);
            const QList<qsizetype> undone = applied;
            applied.clear();
            for (qsizetype k : undone) {
                if (mysql_real_query(m, texts[size_t(k)].constData(), (unsigned long)texts[size_t(k)].size()) != 0) {
                    errors[k] = clientError(m);
                    continue;
                }
                if (MYSQL_RES *res = mysql_store_result(m)) mysql_free_result(res);
                applied.append(k);
            }
        }
    }
    if (mysql_real_query(m, "COMMIT", 6) != 0) {
        const QString why = clientError(m);
        for (qsizetype k : applied) errors[k] = why;
    }
    return errors;
}

QString DatabaseSession::lit(const QVariant &value) {
    if (!value.isValid() || value.isNull() || value.typeId() == QMetaType::QByteArray)
        return BaseSession::literal(value, SqlDialect::mySql); // NULL, or X'..' for raw bytes
    const QByteArray text = BaseSession::valueText(value).toUtf8();
    QByteArray escaped(text.size() * 2 + 1, Qt::Uninitialized);
    const unsigned long n = mysql_real_escape_string(m_mysql, escaped.data(), text.constData(), (unsigned long)text.size());
    if (n == (unsigned long)-1) throw AppException(QStringLiteral("Nilai tidak bisa ditulis sebagai literal SQL"));
    return QLatin1Char('\'') + QString::fromUtf8(escaped.constData(), qsizetype(n)) + QLatin1Char('\'');
}

QString DatabaseSession::conditions(const Row &where) {
    QStringList parts;
    for (const auto &[column, value] : where.entries()) {
        // "= NULL" matches nothing; a NULL key value still identifies its row.
        if (!value.isValid() || value.isNull())
            parts << q(column) + QLatin1String(" IS NULL");
        else
            parts << q(column) + QLatin1String(" = ") + lit(value);
    }
    return parts.join(QLatin1String(" AND "));
}

// --- catalogue ---

QFuture<QStringList> DatabaseSession::getDatabases() {
    return runBlocking([this] {
        QStringList names;
        if (!hasConnection()) return names;
        for (const Row &r : catalogue(QStringLiteral("SHOW DATABASES")))
            if (!r.isEmpty()) names << r.entries().first().second.toString();
        return names;
    });
}

QFuture<Rows> DatabaseSession::getTables(const QString &database) {
    return runBlocking([this, database] {
        Rows out;
        if (!hasConnection()) return out;
        using T = catalog::TableRow;
        for (const Row &r : catalogue(QStringLiteral("SHOW TABLE STATUS FROM ") + q(database))) {
            Row row{{T::name, textOf(r, "Name", QStringLiteral("Unknown"))},
                    {T::rows, textOf(r, "Rows", QStringLiteral("0"))},
                    {T::size, formatBytes(number(r, "Data_length") + number(r, "Index_length"))}};
            // Only these engines keep an exact count in the table status; InnoDB's is a guess.
            static const QStringList exact = {QStringLiteral("MyISAM"), QStringLiteral("Aria"), QStringLiteral("MEMORY")};
            const QString engine = textOf(r, "Engine");
            if (!engine.isEmpty() && !exact.contains(engine, Qt::CaseInsensitive)) row.set(T::estimated, QStringLiteral("1"));
            out.append(row);
        }
        return out;
    });
}

QFuture<Rows> DatabaseSession::listingOrNone(std::function<QString()> sql, std::function<Row(const Row &)> shape) {
    return runBlocking([this, sql = std::move(sql), shape = std::move(shape)] {
        Rows out;
        try {
            if (!connection()) return out;
            for (const Row &r : catalogue(sql())) out.append(shape(r));
        } catch (const AppException &) {
            out.clear();
        }
        return out;
    });
}

QFuture<Rows> DatabaseSession::getViews(const QString &database) {
    using V = catalog::ViewRow;
    return listingOrNone(
        [this, database] {
            return QStringLiteral("SELECT TABLE_NAME as name, VIEW_DEFINITION as definition FROM information_schema.VIEWS WHERE "
                                  "TABLE_SCHEMA = ") +
                   lit(database) + QStringLiteral(" ORDER BY TABLE_NAME");
        },
        [](const Row &r) { return Row{{V::name, textOf(r, "name")}, {V::definition, textOf(r, "definition")}}; });
}

QFuture<Rows> DatabaseSession::getFunctions(const QString &database) {
    using F = catalog::RoutineRow;
    return listingOrNone(
        [this, database] {
            return QStringLiteral("SELECT ROUTINE_NAME as name, ROUTINE_TYPE as type, ROUTINE_DEFINITION as definition, "
                                  "DTD_IDENTIFIER as returns FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = ") +
                   lit(database) + QStringLiteral(" ORDER BY ROUTINE_TYPE, ROUTINE_NAME");
        },
        [](const Row &r) {
            return Row{{F::name, textOf(r, "name")},
                       {F::type, textOf(r, "type", QString(F::defaultType))},
                       {F::definition, textOf(r, "definition")},
                       {F::returns, textOf(r, "returns")}};
        });
}

QFuture<Rows> DatabaseSession::getEvents(const QString &database) {
    using E = catalog::EventRow;
    return listingOrNone(
        [this, database] {
            return QStringLiteral("SELECT EVENT_NAME as name, EVENT_TYPE as type, STATUS as status, LAST_EXECUTED as lastRun FROM "
                                  "information_schema.EVENTS WHERE EVENT_SCHEMA = ") +
                   lit(database) + QStringLiteral(" ORDER BY EVENT_NAME");
        },
        [](const Row &r) {
            return Row{{E::name, textOf(r, "name")}, {E::type, textOf(r, "type")}, {E::status, textOf(r, "status")}, {E::lastRun, textOf(r, "lastRun")}};
        });
}

QFuture<Rows> DatabaseSession::getAllTriggers(const QString &database) {
    using D = catalog::DatabaseTriggerRow;
    return listingOrNone(
        [this, database] {
            return QStringLiteral("SELECT TRIGGER_NAME as name, EVENT_MANIPULATION as event, EVENT_OBJECT_TABLE as `table`, "
                                  "ACTION_TIMING as timing, ACTION_STATEMENT as statement FROM information_schema.TRIGGERS WHERE "
                                  "TRIGGER_SCHEMA = ") +
                   lit(database) + QStringLiteral(" ORDER BY EVENT_OBJECT_TABLE, TRIGGER_NAME");
        },
        [](const Row &r) {
            return Row{{D::name, textOf(r, "name")},
                       {D::event, textOf(r, "event")},
                       {D::table, textOf(r, "table")},
                       {D::timing, textOf(r, "timing")},
                       {D::statement, textOf(r, "statement")}};
        });
}

QFuture<Rows> DatabaseSession::getTriggers(const QString &database, const QString &table) {
    return runBlocking([this, database, table] {
        Rows out;
        if (!connection()) return out;
        using T = catalog::TableTriggerRow;
        for (const Row &r :
             catalogue(QStringLiteral("SHOW TRIGGERS FROM ") + q(database) + QStringLiteral(" WHERE `Table` = ") + lit(table)))
            out.append(Row{{T::Trigger, textOf(r, "Trigger")},
                           {T::Event, textOf(r, "Event")},
                           {T::Table, textOf(r, "Table")},
                           {T::Statement, textOf(r, "Statement")},
                           {T::Timing, textOf(r, "Timing")}});
        return out;
    });
}

QFuture<Rows> DatabaseSession::getTableSchema(const QString &database, const QString &table) {
    return runBlocking([this, database, table] {
        Rows out;
        if (!hasConnection()) return out;
        using C = catalog::ColumnRow;
        for (const Row &r : catalogue(QStringLiteral("DESCRIBE ") + q(database) + QLatin1Char('.') + q(table)))
            out.append(Row{{C::Field, textOf(r, "Field", QString(C::defaultField))},
                           {C::Type, textOf(r, "Type", QString(C::defaultType))},
                           {C::Null, textOf(r, "Null", QString(C::defaultNull))},
                           {C::Key, textOf(r, "Key")},
                           {C::Default, textOf(r, "Default")},
                           {C::Extra, textOf(r, "Extra")}});
        return out;
    });
}

QFuture<Rows> DatabaseSession::getTableIndexes(const QString &database, const QString &table) {
    return runBlocking([this, database, table] {
        Rows out;
        if (!hasConnection()) return out;
        using I = catalog::IndexRow;
        for (const Row &r : catalogue(QStringLiteral("SHOW INDEX FROM ") + q(database) + QLatin1Char('.') + q(table))) {
            const QString key = textOf(r, "Key_name");
            const QString field = q(textOf(r, "Column_name")) + QLatin1Char(' ') +
                                  (textOf(r, "Collation") == QLatin1String("D") ? QStringLiteral("DESC") : QStringLiteral("ASC"));
            auto existing = std::find_if(out.begin(), out.end(), [&](const Row &x) { return x.text(I::Key_name) == key; });
            if (existing != out.end()) {
                existing->set(I::Fields, existing->text(I::Fields) + QLatin1String(", ") + field);
                continue;
            }
            out.append(Row{{I::Key_name, key},
                           {I::Fields, field},
                           {I::Non_unique, textOf(r, "Non_unique", QString(I::notUnique))},
                           {I::Index_type, textOf(r, "Index_type", QString(I::defaultIndexType))},
                           {I::Comment, textOf(r, "Index_comment")}});
        }
        return out;
    });
}

QFuture<Rows> DatabaseSession::getForeignKeys(const QString &database, const QString &table) {
    return runBlocking([this, database, table] {
        Rows out;
        if (!connection()) return out;
        using F = catalog::ForeignKeyRow;
        const QString sql =
            QStringLiteral("SELECT kcu.CONSTRAINT_NAME AS fk_name, kcu.COLUMN_NAME AS column_name, "
                           "kcu.REFERENCED_TABLE_NAME AS ref_table, kcu.REFERENCED_COLUMN_NAME AS ref_column, "
                           "rc.DELETE_RULE AS on_delete, rc.UPDATE_RULE AS on_update "
                           "FROM information_schema.KEY_COLUMN_USAGE kcu "
                           "JOIN information_schema.REFERENTIAL_CONSTRAINTS rc "
                           "ON rc.CONSTRAINT_NAME = kcu.CONSTRAINT_NAME AND rc.CONSTRAINT_SCHEMA = kcu.TABLE_SCHEMA "
                           "WHERE kcu.TABLE_SCHEMA = ") +
            lit(database) + QStringLiteral(" AND kcu.TABLE_NAME = ") + lit(table) +
            QStringLiteral(" AND kcu.REFERENCED_TABLE_NAME IS NOT NULL "
                           "ORDER BY kcu.CONSTRAINT_NAME, kcu.ORDINAL_POSITION");
        // One row per constraint; its column pairs in key order, each pair once even when the
        // join meets the constraint more than once.
        QList<QList<QPair<QString, QString>>> pairs;
        for (const Row &r : catalogue(sql)) {
            const QString name = textOf(r, "fk_name");
            const QPair<QString, QString> pair{textOf(r, "column_name"), textOf(r, "ref_column")};
            const auto at = std::find_if(out.begin(), out.end(), [&](const Row &x) { return x.text(F::fk_name) == name; });
            if (at == out.end()) {
                out.append(Row{{F::fk_name, name},
                               {F::column_name, pair.first},
                               {F::ref_table, textOf(r, "ref_table")},
                               {F::ref_column, pair.second},
                               {F::on_delete, textOf(r, "on_delete", QString(F::defaultMySqlAction))},
                               {F::on_update, textOf(r, "on_update", QString(F::defaultMySqlAction))}});
                pairs.append({pair});
                continue;
            }
            auto &seen = pairs[at - out.begin()];
            if (seen.contains(pair)) continue;
            seen.append(pair);
            at->set(F::column_name, at->text(F::column_name) + QLatin1String(", ") + pair.first);
            at->set(F::ref_column, at->text(F::ref_column) + QLatin1String(", ") + pair.second);
        }
        return out;
    });
}

QFuture<QString> DatabaseSession::getTableComment(const QString &database, const QString &table) {
    return runBlocking([this, database, table] {
        if (!connection()) return QString();
        const Rows rows = catalogue(QStringLiteral("SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE "
                                                   "TABLE_SCHEMA = ") +
                                    lit(database) + QStringLiteral(" AND TABLE_NAME = ") + lit(table));
        return rows.isEmpty() ? QString() : textOf(rows.first(), "TABLE_COMMENT");
    });
}

// --- data ---

QFuture<Rows> DatabaseSession::getTableData(const QString &database, const QString &table, int limit,
                                            const TableDataOptions &options) {
    QString sql = QStringLiteral("SELECT * FROM ") + q(database) + QLatin1Char('.') + q(table);
    if (!options.whereClause.isEmpty()) sql += QStringLiteral(" WHERE ") + options.whereClause;
    if (!options.orderByColumn.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + q(options.orderByColumn) +
               (options.orderAsc ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(limit).arg(options.offset);
    return queryData(sql);
}

QFuture<Rows> DatabaseSession::queryData(const QString &sql) {
    return runBlocking([this, sql] {
        if (!hasConnection()) return Rows{};
        return run(sql, ValueMode::rows).rows;
    });
}

QFuture<BaseSession::CappedRows> DatabaseSession::queryDataCapped(const QString &sql, int keep) {
    return runBlocking([this, sql, keep] {
        CappedRows out;
        if (!hasConnection()) return out;
        Result result = run(sql, ValueMode::rows, qMax(0, keep));
        out.rows = std::move(result.rows);
        out.total = result.total;
        return out;
    });
}

QFuture<Rows> DatabaseSession::queryDataTyped(const QString &sql, const std::optional<QString> &,
                                              std::shared_ptr<ColumnTypes> types) {
    return runBlocking([this, sql, types] {
        if (!hasConnection()) return Rows{};
        Result result = run(sql, ValueMode::rows);
        *types = std::move(result.types);
        return std::move(result.rows);
    });
}

QFuture<void> DatabaseSession::executeRawSql(const QString &sql, const std::optional<QString> &database) {
    return runBlocking([this, sql, database] { executeScriptStatement(sql, database); });
}

void DatabaseSession::executeScriptStatement(const QString &sql, const std::optional<QString> &) {
    if (!hasConnection()) throw AppException(QString(session_messages::notConnectedToDatabase));
    run(sql, ValueMode::rows);
}

SessionCapabilities DatabaseSession::capabilities() const {
    SessionCapabilities c;
    c.queryEditor = true;
    c.events = true;
    return c;
}

QFuture<qint64> DatabaseSession::insertRow(const QString &database, const QString &table, const Row &values) {
    return runBlocking([this, database, table, values]() -> qint64 {
        if (values.isEmpty() || !connection()) return 0;
        QStringList columns, literals;
        for (const auto &[column, value] : values.entries()) {
            columns << q(column);
            literals << lit(value);
        }
        const QString sql = QStringLiteral("INSERT INTO ") + q(database) + QLatin1Char('.') + q(table) + QStringLiteral(" (") +
                            columns.join(QLatin1String(", ")) + QStringLiteral(") VALUES (") +
                            literals.join(QLatin1String(", ")) + QLatin1Char(')');
        return run(sql, ValueMode::rows).insertId;
    });
}

QFuture<qint64> DatabaseSession::updateRow(const QString &database, const QString &table, const Row &where, const Row &changes) {
    return runBlocking([this, database, table, where, changes]() -> qint64 {
        // Without a key there is no row to aim at; never update the whole table.
        if (changes.isEmpty() || where.isEmpty() || !connection()) return 0;
        QStringList sets;
        for (const auto &[column, value] : changes.entries()) sets << q(column) + QLatin1String(" = ") + lit(value);
        const QString sql = QStringLiteral("UPDATE ") + q(database) + QLatin1Char('.') + q(table) + QStringLiteral(" SET ") +
                            sets.join(QLatin1String(", ")) + QStringLiteral(" WHERE ") + conditions(where);
        return run(sql, ValueMode::rows).affected;
    });
}

QFuture<qint64> DatabaseSession::deleteRow(const QString &database, const QString &table, const Row &where) {
    return runBlocking([this, database, table, where]() -> qint64 {
        if (where.isEmpty() || !connection()) return 0;
        const QString sql = QStringLiteral("DELETE FROM ") + q(database) + QLatin1Char('.') + q(table) +
                            QStringLiteral(" WHERE ") + conditions(where) + QStringLiteral(" LIMIT 1");
        return run(sql, ValueMode::rows).affected;
    });
}

QFuture<void> DatabaseSession::createDatabase(const QString &name, const QString &charset, const QString &collation) {
    return runBlocking([this, name, charset, collation] {
        if (!hasConnection()) throw AppException(QString(session_messages::notConnected));
        // Character set and collation are written as bare words; only names may go there.
        if (!charset.isEmpty() && !isPlainName(charset))
            throw AppException(QStringLiteral("Nama character set tidak valid: ") + charset);
        if (!collation.isEmpty() && !isPlainName(collation))
            throw AppException(QStringLiteral("Nama collation tidak valid: ") + collation);
        QString sql = QStringLiteral("CREATE DATABASE ") + q(name);
        if (!charset.isEmpty()) sql += QStringLiteral(" CHARACTER SET ") + charset;
        if (!collation.isEmpty()) sql += QStringLiteral(" COLLATE ") + collation;
        run(sql, ValueMode::rows);
    });
}

QFuture<void> DatabaseSession::dropDatabase(const QString &name) {
    return runBlocking([this, name] {
        if (!hasConnection()) throw AppException(QString(session_messages::notConnected));
        run(QStringLiteral("DROP DATABASE ") + q(name), ValueMode::rows);
    });
}
