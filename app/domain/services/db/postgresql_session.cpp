#include "domain/services/db/postgresql_session.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QTimeZone>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <vector>

#include "core/utils/log.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/copy_text.h"
#include "domain/services/db/libpq_api.h"
#include "domain/services/db/row_stream.h"
#include "domain/services/db/session_factory.h"

namespace {
const SessionFactory::Registrar postgreSqlRegistrar(SessionKind::postgreSql,
                                                    [] { return std::make_unique<PostgreSQLSession>(); });

// Type oids of the values that get a text form of their own.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700,
              kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184;
constexpr int kCancelGraceMs = 5000;
constexpr int kPollSliceMs = 100;

QString ident(const QString &name) { return BaseSession::quoteIdentifier(name, SqlDialect::postgreSql); }

QString connectionError(PGconn *c) { return QString::fromUtf8(pq().PQerrorMessage(c)).trimmed(); }

// The server's error as severity, SQL state and message (and its detail when it sent one).
QString resultError(const PGresult *r, PGconn *c) {
    const char *severity = pq().PQresultErrorField(r, PG_DIAG_SEVERITY);
    const char *state = pq().PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const char *message = pq().PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    if (!message) {
        const QString text = QString::fromUtf8(pq().PQresultErrorMessage(r)).trimmed();
        return text.isEmpty() ? connectionError(c) : text;
    }
    QString out = QString::fromUtf8(severity ? severity : "ERROR");
    if (state) out += QLatin1Char(' ') + QString::fromLatin1(state);
    out += QLatin1String(": ") + QString::fromUtf8(message);
    if (const char *detail = pq().PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL)) out += QLatin1Char('\n') + QString::fromUtf8(detail);
    return out;
}

void ignoreNotice(void *, const PGresult *) {}

bool isPlainInteger(const char *data, int length) {
    int i = (length > 0 && data[0] == '-') ? 1 : 0;
    if (i == length) return false;
    for (; i < length; ++i)
        if (data[i] < '0' || data[i] > '9') return false;
    return true;
}

// The seconds east of UTC of a zone "+HH", "+HH:MM" or "+HH:MM:SS" (or with "-"); none for any
// other text.
std::optional<int> zoneSeconds(const char *s, int n) {
    if (n > 0 && s[n - 1] == '\n') --n; // as "$" reads it
    auto two = [&](int at) { return at + 2 <= n && std::isdigit(uchar(s[at])) && std::isdigit(uchar(s[at + 1])); };
    if (n < 3 || (s[0] != '+' && s[0] != '-') || !two(1)) return std::nullopt;
    int seconds = ((s[1] - '0') * 10 + (s[2] - '0')) * 3600;
    int at = 3;
    for (const int unit : {60, 1}) {
        if (at == n) break;
        if (s[at] != ':' || !two(at + 1)) return std::nullopt;
        seconds += ((s[at + 1] - '0') * 10 + (s[at + 2] - '0')) * unit;
        at += 3;
    }
    if (at != n) return std::nullopt;
    return s[0] == '-' ? -seconds : seconds;
}

QVariant valueOf(const char *data, int length, Oid type) {
    switch (type) {
    case kBool: return length == 1 && data[0] == 't' ? QStringLiteral("true") : QStringLiteral("false");
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
    case kNumeric: return QString::fromLatin1(data, length); // exact, as the server writes it
    case kFloat4:
    case kFloat8: {
        // The server already writes the shortest form that reads back; integral values get ".0".
        QString text = QString::fromLatin1(data, length);
        if (isPlainInteger(data, length)) text += QLatin1String(".0");
        return text;
    }
    case kDate:
    case kTimestamp: return PostgreSQLSession::dateTimeText(QByteArray::fromRawData(data, length), false);
    case kTimestampTz: return PostgreSQLSession::dateTimeText(QByteArray::fromRawData(data, length), true);
    default: return QString::fromUtf8(data, length);
    }
}

// valueOf into a row, without a QString for the texts that need no conversion.
void addValue(Row::Builder &b, const char *data, int length, Oid type) {
    switch (type) {
    case kBool: return b.addAscii(length == 1 && data[0] == 't' ? "true" : "false", length == 1 && data[0] == 't' ? 4 : 5);
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
    case kNumeric: return b.addAscii(data, length);
    case kFloat4:
    case kFloat8: {
        // valueOf's text, kept as bytes: the server writes floats in ASCII.
        char buf[64];
        if (length > 60 || !std::all_of(data, data + length, [](char c) { return uchar(c) < 0x80; }))
            return b.addValue(valueOf(data, length, type));
        std::memcpy(buf, data, size_t(length));
        int n = length;
        if (isPlainInteger(data, length)) buf[n++] = '.', buf[n++] = '0';
        return b.addAscii(buf, n);
    }
    case kDate:
    case kTimestamp:
    case kTimestampTz: {
        // dateTimeText's common forms, without a QString: the wall clock alone, or a timestamptz
        // already in UTC.
        char buf[BaseSession::kWallClockChars + 1];
        int n = 0;
        const int read = BaseSession::wallClockChars(data, length, buf, n);
        if (read > 0 && (read == length || (type == kTimestampTz && zoneSeconds(data + read, length - read) == 0))) {
            buf[n++] = 'Z';
            return b.addAscii(buf, n);
        }
        return b.addValue(valueOf(data, length, type));
    }
    default: return b.addUtf8(data, length);
    }
}

QString timeoutMessage(int seconds, bool reopened) {
    if (!reopened) return QStringLiteral("Query melebihi batas waktu %1 detik dan dibatalkan di server.").arg(seconds);
    return QStringLiteral("Query melebihi batas waktu %1 detik; koneksi ditutup dan dibuka ulang pada perintah "
                          "berikutnya (transaksi yang belum di-commit dibatalkan).")
        .arg(seconds);
}

const QString kClosedMessage = QStringLiteral("Sesi PostgreSQL ditutup");
} // namespace

// The cancel key of the connection whose statement is in flight, read by
// stopRunningStatement beside the worker.
struct PgStopSlot {
    std::mutex mutex;
    PGcancel *active = nullptr;
};

// One libpq connection, used from one thread at a time (the session's worker).
class PgConnection {
public:
    struct Params {
        QString host;
        int port = 5432;
        QString database;
        QString user;
        QString password;
        std::shared_ptr<PgStopSlot> stop; // the session's; shared by all its connections
    };
    struct Result {
        Rows rows;
        qint64 affected = 0;
        ColumnTypes types; // the date and time columns
        qint64 total = 0;  // rows read, kept or not
    };

    PgConnection(PGconn *c, Params p) : m_conn(c), m_params(std::move(p)), m_cancelKey(pq().PQgetCancel(c)) {}
    ~PgConnection() {
        pq().PQfreeCancel(m_cancelKey);
        pq().PQfinish(m_conn);
    }
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    const Params &params() const { return m_params; }
    // A statement timed out and could not be cancelled cleanly: the stream may be mid-answer.
    bool isBroken() const { return m_broken; }

    // Opens within timeoutMs (socket, start-up, authentication); throws the client's error.
    static std::unique_ptr<PgConnection> open(const Params &p, int timeoutMs, const std::atomic<bool> &closing) {
        const QByteArray host = p.host.toUtf8(), port = QByteArray::number(p.port), db = p.database.toUtf8(),
                         user = p.user.toUtf8(), password = p.password.toUtf8();
        std::vector<const char *> keys{"host", "port", "dbname", "client_encoding", "application_name"};
        std::vector<const char *> values{host.constData(), port.constData(), db.constData(), "UTF8", "Wrenfold"};
        // Empty credentials are left out, for servers that admit the client without them.
        if (!user.isEmpty()) keys.push_back("user"), values.push_back(user.constData());
        if (!password.isEmpty()) keys.push_back("password"), values.push_back(password.constData());
        // TLS: libpq's own default (prefer) stays.
        keys.push_back(nullptr);
        values.push_back(nullptr);

        PGconn *c = pq().PQconnectStartParams(keys.data(), values.data(), 0);
        if (!c) throw AppException(QStringLiteral("Klien PostgreSQL tidak bisa dibuat"));
        if (pq().PQstatus(c) == CONNECTION_BAD) {
            const QString error = connectionError(c);
            pq().PQfinish(c);
            throw AppException(error);
        }
        QDeadlineTimer deadline(timeoutMs);
        PostgresPollingStatusType status = PGRES_POLLING_WRITING;
        while (status != PGRES_POLLING_OK) {
            if (status == PGRES_POLLING_FAILED) {
                const QString error = connectionError(c);
                pq().PQfinish(c);
                throw AppException(error);
            }
            const short events = status == PGRES_POLLING_READING ? POLLIN : POLLOUT;
            bool ready = false;
            while (!ready) {
                if (closing.load()) {
                    pq().PQfinish(c);
                    throw AppException(kClosedMessage);
                }
                if (deadline.hasExpired()) {
                    pq().PQfinish(c);
                    throw AppException(QStringLiteral("Koneksi ke PostgreSQL %1:%2 melebihi batas waktu %3 detik")
                                           .arg(p.host)
                                           .arg(p.port)
                                           .arg(qMax(1, timeoutMs / 1000)));
                }
                ready = waitSocket(c, events, int(qMin<qint64>(kPollSliceMs, deadline.remainingTime())));
            }
            status = pq().PQconnectPoll(c);
        }
        pq().PQsetNoticeReceiver(c, ignoreNotice, nullptr);
        return std::make_unique<PgConnection>(c, p);
    }

    // Runs one statement with text parameters (raw bytes go as binary); throws the server's
    // error. Past timeoutSeconds the statement is cancelled on the server.
    // keep >= 0: rows after the keep-th are counted in Result::total, not built.
    Result exec(const QString &sql, const QList<QVariant> &params, int timeoutSeconds, const std::atomic<bool> &closing,
                qint64 keep = -1) {
        if (pq().PQstatus(m_conn) != CONNECTION_OK) throw AppException(connectionError(m_conn));
        std::vector<QByteArray> storage;
        std::vector<const char *> values;
        std::vector<int> lengths, formats;
        storage.reserve(size_t(params.size()));
        for (const QVariant &v : params) {
            if (!v.isValid() || v.isNull()) {
                values.push_back(nullptr);
                lengths.push_back(0);
                formats.push_back(0);
                continue;
            }
            const bool bytes = v.typeId() == QMetaType::QByteArray;
            storage.push_back(bytes ? v.toByteArray() : BaseSession::valueText(v).toUtf8());
            values.push_back(storage.back().constData());
            lengths.push_back(int(storage.back().size()));
            formats.push_back(bytes ? 1 : 0);
        }
        const QByteArray text = sql.toUtf8();
        if (!pq().PQsendQueryParams(m_conn, text.constData(), int(params.size()), nullptr, values.data(), lengths.data(),
                               formats.data(), 0))
            throw AppException(connectionError(m_conn));
        // Row by row: each row is built and its result freed at once, so the whole answer is
        // never held twice (libpq's result beside the rows).
        pq().PQsetSingleRowMode(m_conn);

        const InFlight inFlight(m_params.stop.get(), m_cancelKey);
        QDeadlineTimer deadline(qint64(qMax(1, timeoutSeconds)) * 1000);
        Result result;
        QString error;
        RowsReader rows(keep);
        for (;;) {
            const Wait w = waitForResult(deadline, closing);
            if (w != Wait::ready) {
                const bool clean = cancel();
                if (w == Wait::closing) throw AppException(kClosedMessage);
                wfLog("PostgreSQLSession") << "statement time-out after" << timeoutSeconds << "s";
                throw AppException(timeoutMessage(timeoutSeconds, !clean));
            }
            PGresult *r = pq().PQgetResult(m_conn);
            if (!r) break;
            switch (pq().PQresultStatus(r)) {
            case PGRES_TUPLES_OK:
            case PGRES_SINGLE_TUPLE:
                if (error.isEmpty()) rows.add(r);
                break;
            case PGRES_COMMAND_OK: result.affected = QByteArray(pq().PQcmdTuples(r)).toLongLong(); break;
            case PGRES_COPY_IN: pq().PQputCopyEnd(m_conn, "COPY FROM STDIN is not supported here"); break;
            case PGRES_COPY_OUT: drainCopy(deadline, closing); break;
            case PGRES_EMPTY_QUERY: break;
            default:
                if (error.isEmpty()) error = resultError(r, m_conn);
                break;
            }
            pq().PQclear(r);
        }
        if (!error.isEmpty()) throw AppException(error);
        if (pq().PQstatus(m_conn) != CONNECTION_OK) throw AppException(connectionError(m_conn));
        result.types = rows.types();
        result.total = rows.total();
        result.rows = rows.take();
        return result;
    }

    // The statements [from, to) between BEGIN and COMMIT, sent together through libpq's
    // pipeline with one sync: -1 when all ran and COMMIT went through; the index of the first
    // refused statement (its error in `error`) with the transaction rolled back; -2 when the
    // group did not go through as one (no pipeline, a time-out, COMMIT refused), nothing of it
    // kept, so the caller runs it one statement at a time.
    qsizetype runGroup(const std::vector<QByteArray> &texts, qsizetype from, qsizetype to, int timeoutSeconds,
                       const std::atomic<bool> &closing, QString &error) {
        if (pq().PQstatus(m_conn) != CONNECTION_OK || pq().PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF) return -2;
        if (!pq().PQenterPipelineMode(m_conn)) return -2;
        pq().PQsetnonblocking(m_conn, 1);
        auto send = [&](const char *sql) { return pq().PQsendQueryParams(m_conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1; };
        bool queued = send("BEGIN");
        for (qsizetype i = from; queued && i < to; ++i) queued = send(texts[size_t(i)].constData());
        queued = queued && send("COMMIT") && pq().PQpipelineSync(m_conn) == 1;
        const InFlight inFlight(m_params.stop.get(), m_cancelKey);
        QDeadlineTimer deadline(qint64(qMax(1, timeoutSeconds)) * 1000);
        qsizetype query = 0; // 0 BEGIN, 1.. the statements, then COMMIT
        qsizetype failedAt = -1;
        bool ended = false;
        while (queued && !ended) {
            if (waitForResult(deadline, closing) != Wait::ready) break;
            PGresult *r = pq().PQgetResult(m_conn);
            if (!r) {
                ++query;
                continue;
            }
            const ExecStatusType status = pq().PQresultStatus(r);
            if (status == PGRES_PIPELINE_SYNC) ended = true;
            else if (status == PGRES_FATAL_ERROR && failedAt < 0) {
                failedAt = query;
                error = resultError(r, m_conn);
            }
            pq().PQclear(r);
            if (pq().PQstatus(m_conn) != CONNECTION_OK) break;
        }
        if (!ended) {
            // Stopped halfway: the server is asked to stop, and the connection is not trusted
            // with a pipeline again unless it comes back clean.
            if (PGcancel *k = pq().PQgetCancel(m_conn)) {
                char why[256];
                pq().PQcancel(k, why, sizeof why);
                pq().PQfreeCancel(k);
            }
            QDeadlineTimer grace(kCancelGraceMs);
            const std::atomic<bool> never{false};
            while (!ended && waitForResult(grace, never) == Wait::ready && pq().PQstatus(m_conn) == CONNECTION_OK) {
                PGresult *r = pq().PQgetResult(m_conn);
                if (!r) continue;
                ended = pq().PQresultStatus(r) == PGRES_PIPELINE_SYNC;
                pq().PQclear(r);
            }
            if (!ended) m_broken = true;
        }
        if (!pq().PQexitPipelineMode(m_conn)) m_broken = true;
        pq().PQsetnonblocking(m_conn, 0);
        if (m_broken) return -2;
        if (ended && failedAt < 0) return -1;
        // Whatever ran is undone; outside a transaction ROLLBACK only warns.
        if (pq().PQstatus(m_conn) == CONNECTION_OK && !m_broken) pq().PQclear(pq().PQexec(m_conn, "ROLLBACK"));
        if (!ended || failedAt <= 0 || failedAt > to - from) return -2;
        return from + failedAt - 1;
    }

    // COPY ... FROM stdin with its data (lines ending in line feeds): the null text when the
    // server took all of it, else its error.
    QString copyIn(const QByteArray &statement, const QByteArray &data, int timeoutSeconds, const std::atomic<bool> &closing) {
        if (pq().PQstatus(m_conn) != CONNECTION_OK) return connectionError(m_conn);
        if (!pq().PQsendQueryParams(m_conn, statement.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
            return connectionError(m_conn);
        const InFlight inFlight(m_params.stop.get(), m_cancelKey);
        QDeadlineTimer deadline(qint64(qMax(1, timeoutSeconds)) * 1000);
        QString error;
        bool sentData = false;
        for (;;) {
            if (waitForResult(deadline, closing) != Wait::ready) {
                const bool clean = cancel();
                return closing.load() ? QString(kClosedMessage) : timeoutMessage(timeoutSeconds, !clean);
            }
            PGresult *r = pq().PQgetResult(m_conn);
            if (!r) break;
            switch (pq().PQresultStatus(r)) {
            case PGRES_COPY_IN:
                if (!sentData && pq().PQputCopyData(m_conn, data.constData(), int(data.size())) == 1)
                    pq().PQputCopyEnd(m_conn, nullptr);
                else
                    pq().PQputCopyEnd(m_conn, "data could not be sent");
                sentData = true;
                break;
            case PGRES_COMMAND_OK: break;
            case PGRES_COPY_OUT: drainCopy(deadline, closing); break;
            default:
                if (error.isEmpty()) error = resultError(r, m_conn);
                break;
            }
            pq().PQclear(r);
        }
        if (error.isEmpty() && pq().PQstatus(m_conn) != CONNECTION_OK) error = connectionError(m_conn);
        if (error.isEmpty() && !sentData) error = QStringLiteral("bukan COPY ... FROM stdin");
        return error;
    }

    // The names and types of the columns `sql` would answer, without running it.
    void describe(const QString &sql, QStringList &names, std::vector<Oid> &types, int timeoutSeconds,
                  const std::atomic<bool> &closing) {
        const QByteArray text = sql.toUtf8();
        const QDeadlineTimer deadline(qint64(qMax(1, timeoutSeconds)) * 1000);
        const auto answer = [&](bool sent) {
            if (!sent) throw AppException(connectionError(m_conn));
            awaitResult(deadline, closing, timeoutSeconds);
            PGresult *r = pq().PQgetResult(m_conn);
            drainResults(deadline, closing, timeoutSeconds);
            if (pq().PQresultStatus(r) != PGRES_COMMAND_OK) {
                const QString error = resultError(r, m_conn);
                pq().PQclear(r);
                throw AppException(error);
            }
            return r;
        };
        pq().PQclear(answer(pq().PQsendPrepare(m_conn, "", text.constData(), 0, nullptr)));
        PGresult *r = answer(pq().PQsendDescribePrepared(m_conn, ""));
        for (int i = 0; i < pq().PQnfields(r); ++i) {
            names << QString::fromUtf8(pq().PQfname(r, i));
            types.push_back(pq().PQftype(r, i));
        }
        pq().PQclear(r);
    }

    // COPY (sql) TO STDOUT, each data line handed to `line` (without its line feed) until it
    // answers false; throws the server's error, or a time-out when the server answers nothing
    // for `timeoutSeconds`. Blocking (a stream's own thread).
    void copyOut(const QString &sql, const std::function<bool(const char *, int)> &line, int timeoutSeconds,
                 const std::atomic<bool> &closing) {
        const QByteArray text = "COPY (" + sql.toUtf8() + ") TO STDOUT";
        const qint64 limitMs = qint64(qMax(1, timeoutSeconds)) * 1000;
        QDeadlineTimer deadline(limitMs);
        if (!pq().PQsendQuery(m_conn, text.constData())) throw AppException(connectionError(m_conn));
        awaitResult(deadline, closing, timeoutSeconds);
        PGresult *r = pq().PQgetResult(m_conn);
        if (pq().PQresultStatus(r) != PGRES_COPY_OUT) {
            const QString error = resultError(r, m_conn);
            pq().PQclear(r);
            drainResults(deadline, closing, timeoutSeconds);
            throw AppException(error);
        }
        pq().PQclear(r);
        for (;;) {
            char *buffer = nullptr;
            const int n = pq().PQgetCopyData(m_conn, &buffer, 1);
            if (n > 0) {
                deadline.setRemainingTime(limitMs); // the limit is on silence, not on the whole read
                const bool more = line(buffer, buffer[n - 1] == '\n' ? n - 1 : n);
                pq().PQfreemem(buffer);
                if (!more) return; // the connection goes with the stream; the server stops then
                continue;
            }
            if (n < 0) break;
            if (closing.load()) throw AppException(kClosedMessage);
            if (deadline.hasExpired()) {
                const bool clean = cancel();
                throw AppException(timeoutMessage(timeoutSeconds, !clean));
            }
            if (waitSocket(m_conn, POLLIN, int(qMin<qint64>(kPollSliceMs, deadline.remainingTime()))) && !pq().PQconsumeInput(m_conn))
                throw AppException(connectionError(m_conn));
        }
        const QString error = drainResults(deadline, closing, timeoutSeconds);
        if (!error.isNull()) throw AppException(error);
    }

    PGcancel *cancelKey() const { return m_cancelKey; }

private:
    enum class Wait { ready, timedOut, closing };

    // Publishes the connection's cancel key while its statement is in flight.
    struct InFlight {
        InFlight(PgStopSlot *slot, PGcancel *key) : slot(slot) {
            if (!slot) return;
            const std::lock_guard lock(slot->mutex);
            slot->active = key;
        }
        ~InFlight() {
            if (!slot) return;
            const std::lock_guard lock(slot->mutex);
            slot->active = nullptr;
        }
        InFlight(const InFlight &) = delete;
        InFlight &operator=(const InFlight &) = delete;
        PgStopSlot *slot;
    };

    static bool waitSocket(PGconn *c, short events, int ms) {
        const int fd = pq().PQsocket(c);
        if (fd < 0) return true; // let libpq report the state
        pollfd p{fd, events, 0};
        return ::poll(&p, 1, qMax(0, ms)) != 0;
    }

    // Until PQgetResult will not block: the output is flushed and an answer is in.
    Wait waitForResult(const QDeadlineTimer &deadline, const std::atomic<bool> &closing) {
        for (;;) {
            const int flushed = pq().PQflush(m_conn);
            if (flushed < 0) return Wait::ready; // PQgetResult reports the error
            if (flushed == 0 && !pq().PQisBusy(m_conn)) return Wait::ready;
            if (closing.load()) return Wait::closing;
            if (deadline.hasExpired()) return Wait::timedOut;
            const short events = flushed > 0 ? short(POLLIN | POLLOUT) : short(POLLIN);
            if (waitSocket(m_conn, events, int(qMin<qint64>(kPollSliceMs, deadline.remainingTime()))) && !pq().PQconsumeInput(m_conn))
                return Wait::ready;
        }
    }

    // waitForResult as a statement waits: a time-out or a close stops the statement and throws.
    void awaitResult(const QDeadlineTimer &deadline, const std::atomic<bool> &closing, int timeoutSeconds) {
        const Wait w = waitForResult(deadline, closing);
        if (w == Wait::ready) return;
        const bool clean = cancel();
        if (w == Wait::closing) throw AppException(kClosedMessage);
        throw AppException(timeoutMessage(timeoutSeconds, !clean));
    }

    // Reads the rest of a statement's results off; the first error among them, if any.
    QString drainResults(const QDeadlineTimer &deadline, const std::atomic<bool> &closing, int timeoutSeconds) {
        QString error;
        for (;;) {
            awaitResult(deadline, closing, timeoutSeconds);
            PGresult *r = pq().PQgetResult(m_conn);
            if (!r) return error;
            if (pq().PQresultStatus(r) != PGRES_COMMAND_OK && error.isNull()) error = resultError(r, m_conn);
            pq().PQclear(r);
        }
    }

    void drainCopy(const QDeadlineTimer &deadline, const std::atomic<bool> &closing) {
        for (;;) {
            char *buffer = nullptr;
            const int n = pq().PQgetCopyData(m_conn, &buffer, 1);
            if (buffer) pq().PQfreemem(buffer);
            if (n > 0) continue;
            if (n < 0) return;
            if (closing.load() || deadline.hasExpired()) return;
            if (waitSocket(m_conn, POLLIN, kPollSliceMs) && !pq().PQconsumeInput(m_conn)) return;
        }
    }

    // Asks the server to stop the running statement and reads its answer off, so the next
    // statement starts on a clean stream. False when that did not happen in time: the
    // connection is then marked broken and must not be used again.
    bool cancel() {
        if (PGcancel *k = pq().PQgetCancel(m_conn)) {
            char why[256];
            if (!pq().PQcancel(k, why, sizeof why)) wfLog("PostgreSQLSession") << "cancel failed:" << why;
            pq().PQfreeCancel(k);
        }
        const std::atomic<bool> never{false};
        QDeadlineTimer grace(kCancelGraceMs);
        for (;;) {
            if (waitForResult(grace, never) != Wait::ready) break;
            PGresult *r = pq().PQgetResult(m_conn);
            if (!r) return pq().PQstatus(m_conn) == CONNECTION_OK;
            const ExecStatusType status = pq().PQresultStatus(r);
            pq().PQclear(r);
            if (status == PGRES_COPY_IN) pq().PQputCopyEnd(m_conn, "cancelled");
            if (status == PGRES_COPY_OUT) drainCopy(grace, never);
        }
        m_broken = true;
        return false;
    }

    // The rows of one answer, result after result (single-row mode gives one row each; the
    // last result of the set has none), the columns read from the first.
    class RowsReader {
    public:
        explicit RowsReader(qint64 keep = -1) : m_keep(keep) {}
        void add(const PGresult *r) {
            const int count = pq().PQntuples(r);
            if (!m_columns) {
                QStringList names;
                for (int i = 0; i < pq().PQnfields(r); ++i) {
                    names << QString::fromUtf8(pq().PQfname(r, i));
                    m_types.push_back(pq().PQftype(r, i));
                    const Oid type = m_types.back();
                    const char *name = type == kDate ? "date"
                                       : type == kTimestamp ? "timestamp"
                                       : type == kTimestampTz ? "timestamptz"
                                       : type == kTime ? "time"
                                                       : nullptr;
                    if (name) m_temporal.insert(names.back(), {QString::fromLatin1(name), -1});
                }
                m_columns.emplace(names);
                m_builder.emplace(m_columns->builder());
            }
            const int columns = int(m_types.size());
            for (int n = 0; n < count; ++n) {
                ++m_total;
                if (m_keep >= 0 && m_rows.size() >= m_keep) continue;
                for (int i = 0; i < columns; ++i) {
                    if (pq().PQgetisnull(r, n, i))
                        m_builder->addNull();
                    else
                        addValue(*m_builder, pq().PQgetvalue(r, n, i), pq().PQgetlength(r, n, i), m_types[size_t(i)]);
                }
                m_rows.append(m_columns->take(*m_builder));
            }
        }
        Rows take() { return std::move(m_rows); }
        const ColumnTypes &types() const { return m_temporal; }
        qint64 total() const { return m_total; }

    private:
        qint64 m_keep = -1;
        qint64 m_total = 0;
        ColumnTypes m_temporal;
        std::optional<ResultColumns> m_columns;
        std::optional<Row::Builder> m_builder;
        std::vector<Oid> m_types;
        Rows m_rows;
    };

    PGconn *m_conn;
    Params m_params;
    PGcancel *m_cancelKey;
    bool m_broken = false;
};

struct PostgreSQLSession::Params {
    PgConnection::Params main;
    bool reopenMain = false; // the main connection broke on a time-out; open it again at next use
};

PostgreSQLSession::PostgreSQLSession() : m_stopSlot(std::make_shared<PgStopSlot>()) {}

PostgreSQLSession::~PostgreSQLSession() {
    // Ends a running statement, a host-key question or a connect under way, so the worker
    // finishes soon.
    m_closing = true;
    m_tunnel.abort();
    waitForWorker();
    closeAll();
}

std::pair<QString, QString> PostgreSQLSession::parsePgTable(const QString &name) {
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot <= 0) return {QStringLiteral("public"), name};
    return {name.left(dot), name.mid(dot + 1)};
}

QString PostgreSQLSession::dateTimeText(const QByteArray &serverText, bool withZone) {
    QString out;
    const int n = int(serverText.size());
    const int read = wallClockText(serverText.constData(), n, out);
    if (read == 0) return QString::fromLatin1(serverText); // infinity, other date styles
    if (read == n) return out + QLatin1Char('Z');
    if (!withZone) return QString::fromLatin1(serverText); // BC dates
    // The zone of a timestamptz: +HH, +HH:MM or +HH:MM:SS; the instant is delivered in UTC.
    const std::optional<int> offset = zoneSeconds(serverText.constData() + read, n - read);
    if (!offset) return QString::fromLatin1(serverText);
    if (*offset == 0) return out + QLatin1Char('Z');
    const QDateTime local(QDate::fromString(out.left(10), Qt::ISODate), QTime::fromString(out.mid(11, 8), Qt::ISODate),
                          QTimeZone(*offset));
    const QDateTime utc = local.toUTC();
    if (!local.isValid() || utc.date().year() < 1 || utc.date().year() > 9999) return QString::fromLatin1(serverText);
    return utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + out.mid(19) + QLatin1Char('Z');
}

QString PostgreSQLSession::indexColumns(const QString &definition) {
    const int open = definition.indexOf(QLatin1Char('('));
    if (open < 0) return QString();
    int depth = 0;
    QChar quote;
    for (int i = open; i < definition.size(); ++i) {
        const QChar c = definition[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && --depth == 0) {
            return definition.mid(open + 1, i - open - 1);
        }
    }
    // Unbalanced: up to the last ")".
    const int close = definition.lastIndexOf(QLatin1Char(')'));
    return close > open ? definition.mid(open + 1, close - open - 1) : QString();
}

// --- connections ---

PgConnection *PostgreSQLSession::main() {
    if (!m_params) return nullptr;
    if (m_main && m_main->isBroken()) {
        m_main.reset();
        m_params->reopenMain = true;
    }
    if (!m_main && m_params->reopenMain) {
        m_main = PgConnection::open(m_params->main, m_connectTimeout.load() * 1000, m_closing);
        m_params->reopenMain = false;
    }
    return m_main.get();
}

PgConnection *PostgreSQLSession::forDatabase(const QString &database) {
    if (!main()) return nullptr;
    if (!m_browseAll) return m_main.get();
    if (database.isEmpty()) return m_main.get();
    auto it = m_byDatabase.find(database);
    if (it != m_byDatabase.end()) {
        if (!(*it)->isBroken()) return it->get();
        m_byDatabase.erase(it);
    }
    PgConnection::Params p = m_params->main;
    p.database = database;
    try {
        auto opened = PgConnection::open(p, m_databaseConnectTimeout.load() * 1000, m_closing);
        PgConnection *raw = opened.get();
        m_byDatabase.insert(database, std::shared_ptr<PgConnection>(std::move(opened)));
        m_cachedCount = int(m_byDatabase.size());
        return raw;
    } catch (const AppException &e) {
        // Nothing is cached; the next use tries again.
        wfLog("PostgreSQLSession") << "no connection to database" << database << ":" << e.message();
        m_cachedCount = int(m_byDatabase.size());
        return nullptr;
    }
}

PgConnection *PostgreSQLSession::forDatabaseOrMain(const QString &database) {
    PgConnection *c = forDatabase(database);
    return c ? c : main();
}

std::pair<QString, QString> PostgreSQLSession::schemaAndTable(const QString &database, const QString &table) const {
    if (m_browseAll) return parsePgTable(table);
    return {database, table};
}

void PostgreSQLSession::closeAll() {
    m_byDatabase.clear();
    m_cachedCount = 0;
    m_main.reset();
    m_params.reset();
    m_tunnel.close();
    m_connectedPort = 0;
}

QFuture<void> PostgreSQLSession::connect(const ConnectionProfile &profile) {
    PgConnection::Params p{profile.host, profile.port, profile.dbName.value_or(QString()), profile.username, profile.password};
    const bool browseAll = p.database.isEmpty();
    if (browseAll) p.database = QStringLiteral("postgres");
    p.stop = m_stopSlot;
    const std::optional<SshConnectParams> ssh = SessionTunnel::paramsFor(profile);
    return runBlocking([this, p, browseAll, ssh]() mutable {
        try {
            if (ssh) {
                p.port = m_tunnel.open(*ssh, p.host, p.port);
                p.host = QStringLiteral("127.0.0.1");
            }
            auto connection = PgConnection::open(p, m_connectTimeout.load() * 1000, m_closing);
            m_byDatabase.clear();
            m_main = std::move(connection);
            m_params = std::make_unique<Params>();
            m_params->main = p;
            m_browseAll = browseAll;
            m_connectedPort = p.port;
            setState(SessionState::connected);
        } catch (...) {
            // Nothing of a failed connect stays open.
            m_tunnel.close();
            throw;
        }
    });
}

QFuture<void> PostgreSQLSession::dispose() {
    // A statement still running on the session is cancelled rather than waited for.
    m_closing = true;
    return runBlocking([this] {
        closeAll();
        setState(SessionState::disposed);
    });
}

// --- catalogue ---

namespace {
// Runs a statement and answers its rows (worker thread).
Rows rowsOn(PgConnection *c, const QString &sql, const QList<QVariant> &params, int timeout, const std::atomic<bool> &closing) {
    return c->exec(sql, params, timeout, closing).rows;
}

QString qualified(bool browseAll, const QString &schema, const QString &name) {
    return browseAll ? schema + QLatin1Char('.') + name : name;
}

// Schemas of user objects in browse-all mode.
const QString kUserSchemas = QStringLiteral("NOT IN ('pg_catalog', 'information_schema') AND %1 NOT LIKE 'pg\\_%'");
} // namespace

QFuture<QStringList> PostgreSQLSession::getDatabases() {
    return runBlocking([this] {
        QStringList names;
        PgConnection *c = main();
        if (!c) return names;
        const QString sql = m_browseAll
                                ? QStringLiteral("SELECT datname FROM pg_database WHERE datistemplate = false AND datallowconn = "
                                                 "true ORDER BY datname")
                                : QStringLiteral("SELECT schema_name FROM information_schema.schemata WHERE schema_name NOT IN "
                                                 "('pg_catalog', 'information_schema', 'pg_toast') AND schema_name NOT LIKE "
                                                 "'pg\\_temp\\_%' AND schema_name NOT LIKE 'pg\\_toast\\_temp\\_%' ORDER BY "
                                                 "schema_name");
        for (const Row &r : rowsOn(c, sql, {}, m_statementTimeout, m_closing))
            if (!r.isEmpty()) names << r.entries().first().second.toString();
        return names;
    });
}

QFuture<Rows> PostgreSQLSession::getTables(const QString &database) {
    return runBlocking([this, database] {
        Rows out;
        PgConnection *c = forDatabase(database);
        if (!c) return out;
        using T = catalog::TableRow;
        const QString size =
            QStringLiteral("pg_total_relation_size(quote_ident(s.schemaname) || '.' || quote_ident(s.relname)) AS tbl_size");
        Rows rows;
        if (m_browseAll)
            rows =
                rowsOn(c,
                       QStringLiteral("SELECT s.schemaname AS tbl_schema, s.relname AS tbl_name, "
                                      "COALESCE(s.n_live_tup, 0) AS row_count, ") +
                           size + QStringLiteral(" FROM pg_stat_user_tables s WHERE s.schemaname ") +
                           kUserSchemas.arg(QStringLiteral("s.schemaname")) + QStringLiteral(" ORDER BY s.schemaname, s.relname"),
                       {}, m_statementTimeout, m_closing);
        else
            rows = rowsOn(c,
                          QStringLiteral("SELECT s.relname AS tbl_name, COALESCE(s.n_live_tup, 0) AS row_count, ") + size +
                              QStringLiteral(" FROM pg_stat_user_tables s WHERE s.schemaname = $1 ORDER BY s.relname"),
                          {database}, m_statementTimeout, m_closing);
        for (const Row &r : rows)
            // n_live_tup is the statistics collector's figure, not a count.
            out.append(Row{{T::name, qualified(m_browseAll, r.textOr("tbl_schema"), r.textOr("tbl_name"))},
                           {T::rows, r.textOr("row_count", QStringLiteral("0"))},
                           {T::size, formatBytes(r.text("tbl_size").toLongLong())},
                           {T::estimated, QStringLiteral("1")}});
        return out;
    });
}

// Views, routines and triggers of the chosen database and schema: in browse-all mode those of
// every user schema of that database (names "schema.name"), otherwise those of the schema.
QFuture<Rows> PostgreSQLSession::getViews(const QString &database) {
    return runBlocking([this, database] {
        Rows out;
        try {
            PgConnection *c = forDatabase(database);
            if (!c) return out;
            using V = catalog::ViewRow;
            const QString head = QStringLiteral(
                "SELECT table_schema, table_name as name, view_definition as definition FROM information_schema.views "
                "WHERE table_schema ");
            const Rows rows = m_browseAll ? rowsOn(c,
                                                   head + kUserSchemas.arg(QStringLiteral("table_schema")) +
                                                       QStringLiteral(" ORDER BY table_schema, table_name"),
                                                   {}, m_statementTimeout, m_closing)
                                          : rowsOn(c, head + QStringLiteral("= $1 ORDER BY table_name"), {database},
                                                   m_statementTimeout, m_closing);
            for (const Row &r : rows)
                out.append(Row{{V::name, qualified(m_browseAll, r.textOr("table_schema"), r.textOr("name"))},
                               {V::definition, r.textOr("definition")}});
        } catch (const AppException &) {
            out.clear();
        }
        return out;
    });
}

QFuture<Rows> PostgreSQLSession::getFunctions(const QString &database) {
    return runBlocking([this, database] {
        Rows out;
        try {
            PgConnection *c = forDatabase(database);
            if (!c) return out;
            using F = catalog::RoutineRow;
            const QString head = QStringLiteral("SELECT routine_schema, routine_name as name, routine_type as type FROM "
                                                "information_schema.routines WHERE routine_schema ");
            const Rows rows = m_browseAll ? rowsOn(c,
                                                   head + kUserSchemas.arg(QStringLiteral("routine_schema")) +
                                                       QStringLiteral(" ORDER BY routine_schema, routine_type, routine_name"),
                                                   {}, m_statementTimeout, m_closing)
                                          : rowsOn(c, head + QStringLiteral("= $1 ORDER BY routine_type, routine_name"),
                                                   {database}, m_statementTimeout, m_closing);
            for (const Row &r : rows)
                out.append(Row{{F::name, qualified(m_browseAll, r.textOr("routine_schema"), r.textOr("name"))},
                               {F::type, r.textOr("type", QString(F::defaultType))}});
        } catch (const AppException &) {
            out.clear();
        }
        return out;
    });
}

QFuture<Rows> PostgreSQLSession::getAllTriggers(const QString &database) {
    return runBlocking([this, database] {
        Rows out;
        try {
            PgConnection *c = forDatabase(database);
            if (!c) return out;
            using D = catalog::DatabaseTriggerRow;
            const QString head =
                QStringLiteral("SELECT trigger_name as name, event_manipulation as event, event_object_schema as table_schema, "
                               "event_object_table as table_name, action_timing as timing FROM information_schema.triggers WHERE "
                               "trigger_schema ");
            const Rows rows = m_browseAll ? rowsOn(c,
                                                   head + kUserSchemas.arg(QStringLiteral("trigger_schema")) +
                                                       QStringLiteral(" ORDER BY event_object_schema, event_object_table, "
                                                                      "trigger_name, event_manipulation"),
                                                   {}, m_statementTimeout, m_closing)
                                          : rowsOn(c,
                                                   head + QStringLiteral("= $1 ORDER BY event_object_table, trigger_name, "
                                                                         "event_manipulation"),
                                                   {database}, m_statementTimeout, m_closing);
            for (const Row &r : rows)
                out.append(Row{{D::name, r.textOr("name")},
                               {D::event, r.textOr("event")},
                               {D::table, qualified(m_browseAll, r.textOr("table_schema"), r.textOr("table_name"))},
                               {D::timing, r.textOr("timing")}});
        } catch (const AppException &) {
            out.clear();
        }
        return out;
    });
}

QFuture<Rows> PostgreSQLSession::getTriggers(const QString &database, const QString &table) {
    return runBlocking([this, database, table] {
        Rows out;
        PgConnection *c = forDatabaseOrMain(database);
        if (!c) return out;
        const auto [schema, name] = schemaAndTable(database, table);
        using T = catalog::TableTriggerRow;
        const Rows rows = rowsOn(c,
                                 QStringLiteral("SELECT trigger_name, event_manipulation, action_timing, action_statement "
                                                "FROM information_schema.triggers WHERE event_object_table = $1 AND "
                                                "trigger_schema = $2 ORDER BY trigger_name, event_manipulation"),
                                 {name, schema}, m_statementTimeout, m_closing);
        // One row per trigger and event: merged by trigger name, events joined by ", ".
        for (const Row &r : rows) {
            const QString trigger = r.textOr("trigger_name");
            auto at = std::find_if(out.begin(), out.end(), [&](const Row &x) { return x.text(T::Trigger) == trigger; });
            if (at != out.end()) {
                at->set(T::Event, at->text(T::Event) + QLatin1String(", ") + r.textOr("event_manipulation"));
                continue;
            }
            out.append(Row{{T::Trigger, trigger},
                           {T::Event, r.textOr("event_manipulation")},
                           {T::Statement, r.textOr("action_statement")},
                           {T::Timing, r.textOr("action_timing")}});
        }
        return out;
    });
}

QFuture<Rows> PostgreSQLSession::getTableSchema(const QString &database, const QString &table) {
    return runBlocking([this, database, table] {
        Rows out;
        PgConnection *c = forDatabase(database);
        if (!c) return out;
        const auto [schema, name] = schemaAndTable(database, table);
        using C = catalog::ColumnRow;
        // The primary-key lookup matches the constraint on its own table: constraint names are
        // unique per table only.
        const Rows rows =
            rowsOn(c,
                   QStringLiteral(
                       "SELECT column_name, data_type, is_nullable, column_default, (SELECT kcu.constraint_name FROM "
                       "information_schema.key_column_usage kcu JOIN information_schema.table_constraints tc ON "
                       "kcu.constraint_name = tc.constraint_name AND kcu.table_schema = tc.table_schema AND kcu.table_name = "
                       "tc.table_name WHERE kcu.table_schema = $1 AND kcu.table_name = $2 AND kcu.column_name = c.column_name "
                       "AND tc.constraint_type = 'PRIMARY KEY' LIMIT 1) AS column_key FROM information_schema.columns c WHERE "
                       "table_schema = $1 AND table_name = $2 ORDER BY ordinal_position"),
                   {schema, name}, m_statementTimeout, m_closing);
        for (const Row &r : rows) {
            const QString field = r.textOr("column_name", QString(C::defaultField));
            const QString type = r.textOr("data_type", QString(C::defaultType));
            const QString isNullable = r.textOr("is_nullable", QString(C::defaultNull));
            const QString key = r.isNull("column_key") ? QString() : QString(C::primaryKey);
            out.append(Row{{C::Field, field},
                           {C::Type, type},
                           {C::Null, isNullable == C::yes ? QString(C::yes) : QString(C::no)},
                           {C::Key, key},
                           {C::Default, r.textOr("column_default")},
                           {C::column_name, field},
                           {C::data_type, type},
                           {C::is_nullable, isNullable},
                           {C::column_key, key}});
        }
        return out;
    });
}

QFuture<Rows> PostgreSQLSession::getTableIndexes(const QString &database, const QString &table) {
    return runBlocking([this, database, table] {
        Rows out;
        PgConnection *c = forDatabaseOrMain(database);
        if (!c) return out;
        const auto [schema, name] = schemaAndTable(database, table);
        using I = catalog::IndexRow;
        for (const Row &r : rowsOn(c,
                                   QStringLiteral("SELECT indexname, indexdef FROM pg_indexes WHERE tablename = $1 AND "
                                                  "schemaname = $2 ORDER BY indexname"),
                                   {name, schema}, m_statementTimeout, m_closing)) {
            const QString definition = r.textOr("indexdef");
            out.append(Row{{I::Key_name, r.textOr("indexname")},
                           {I::Fields, indexColumns(definition)},
                           {I::Non_unique,
                            definition.toUpper().contains(QLatin1String("UNIQUE")) ? QString(I::unique) : QString(I::notUnique)},
                           {I::Index_type, QString(I::defaultIndexType)},
                           {I::Comment, QString()}});
        }
        return out;
    });
}

QFuture<Rows> PostgreSQLSession::getForeignKeys(const QString &database, const QString &table) {
    return runBlocking([this, database, table] {
        Rows out;
        PgConnection *c = forDatabaseOrMain(database);
        if (!c) return out;
        const auto [schema, name] = schemaAndTable(database, table);
        using F = catalog::ForeignKeyRow;
        // Column pairs by their position in the key, so a composite key gives one row per
        // pair (joining the referenced columns by constraint name alone would pair every
        // column with every referenced column).
        const QString action = QStringLiteral(
            "CASE %1 WHEN 'a' THEN 'NO ACTION' WHEN 'r' THEN 'RESTRICT' WHEN 'c' THEN 'CASCADE' WHEN 'n' THEN 'SET NULL' "
            "WHEN 'd' THEN 'SET DEFAULT' END");
        const QString sql =
            QStringLiteral("SELECT con.conname AS fk_name, a.attname AS column_name, rt.relname AS ref_table, "
                           "rn.nspname AS ref_schema, ra.attname AS ref_column, ") +
            action.arg(QStringLiteral("con.confdeltype")) + QStringLiteral(" AS on_delete, ") +
            action.arg(QStringLiteral("con.confupdtype")) +
            QStringLiteral(" AS on_update FROM pg_constraint con JOIN pg_class t ON t.oid = con.conrelid JOIN "
                           "pg_namespace n ON n.oid = t.relnamespace JOIN pg_class rt ON rt.oid = con.confrelid JOIN "
                           "pg_namespace rn ON rn.oid = rt.relnamespace CROSS "
                           "JOIN LATERAL unnest(con.conkey, con.confkey) WITH ORDINALITY AS k(col, refcol, pos) JOIN "
                           "pg_attribute a ON a.attrelid = con.conrelid AND a.attnum = k.col JOIN pg_attribute ra ON "
                           "ra.attrelid = con.confrelid AND ra.attnum = k.refcol WHERE con.contype = 'f' AND n.nspname "
                           "= $1 AND t.relname = $2 ORDER BY con.conname, k.pos");
        for (const Row &r : rowsOn(c, sql, {schema, name}, m_statementTimeout, m_closing)) {
            // A table in another schema is named with it: a bare name reads as the key's own
            // schema, which may hold a different table of the same name.
            const QString refSchema = r.textOr("ref_schema");
            const QString refTable = refSchema == schema ? r.textOr("ref_table")
                                                         : refSchema + QLatin1Char('.') + r.textOr("ref_table");
            out.append(Row{{F::fk_name, r.textOr("fk_name")},
                           {F::column_name, r.textOr("column_name")},
                           {F::ref_table, refTable},
                           {F::ref_column, r.textOr("ref_column")},
                           {F::on_delete, r.textOr("on_delete", QString(F::defaultAction))},
                           {F::on_update, r.textOr("on_update", QString(F::defaultAction))}});
        }
        return out;
    });
}

QFuture<QString> PostgreSQLSession::getTableComment(const QString &database, const QString &table) {
    return runBlocking([this, database, table] {
        PgConnection *c = forDatabaseOrMain(database);
        if (!c) return QString();
        const auto [schema, name] = schemaAndTable(database, table);
        const Rows rows = rowsOn(c,
                                 QStringLiteral("SELECT obj_description(c.oid, 'pg_class') FROM pg_class c JOIN "
                                                "pg_namespace n ON c.relnamespace = n.oid WHERE c.relname = $1 AND "
                                                "n.nspname = $2"),
                                 {name, schema}, m_statementTimeout, m_closing);
        if (rows.isEmpty() || rows.first().isEmpty()) return QString();
        const QVariant v = rows.first().entries().first().second;
        return v.isNull() ? QString() : v.toString();
    });
}

// --- data ---

QFuture<Rows> PostgreSQLSession::getTableData(const QString &database, const QString &table, int limit,
                                              const TableDataOptions &options) {
    return runBlocking([this, database, table, limit, options] {
        PgConnection *c = forDatabase(database);
        if (!c) return Rows{};
        const auto [schema, name] = schemaAndTable(database, table);
        QString sql = QStringLiteral("SELECT * FROM ") + ident(schema) + QLatin1Char('.') + ident(name);
        if (!options.whereClause.isEmpty()) sql += QStringLiteral(" WHERE ") + options.whereClause;
        if (!options.orderByColumn.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + ident(options.orderByColumn) +
                   (options.orderAsc ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
        sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(limit).arg(options.offset);
        return rowsOn(c, sql, {}, m_statementTimeout, m_closing);
    });
}

QFuture<Rows> PostgreSQLSession::queryData(const QString &sql) {
    return runBlocking([this, sql] {
        PgConnection *c = main();
        if (!c) return Rows{};
        return rowsOn(c, sql, {}, m_statementTimeout, m_closing);
    });
}

QFuture<BaseSession::CappedRows> PostgreSQLSession::queryDataCapped(const QString &sql, int keep) {
    return runBlocking([this, sql, keep] {
        CappedRows out;
        PgConnection *c = main();
        if (!c) return out;
        PgConnection::Result result = c->exec(sql, {}, m_statementTimeout, m_closing, qMax(0, keep));
        out.rows = std::move(result.rows);
        out.total = result.total;
        return out;
    });
}

namespace {


// The settings of a session that change how values read: a stream's connection takes them over.
const char *const kOutputSettings =
    "SELECT name, setting FROM pg_catalog.pg_settings WHERE source = 'session' AND name IN ('DateStyle', "
    "'IntervalStyle', 'TimeZone', 'extra_float_digits', 'bytea_output', 'search_path', 'lc_monetary', 'lc_numeric')";
} // namespace

std::unique_ptr<RowStream> PostgreSQLSession::openRowStream(const QString &sql) {
    struct Setup {
        std::optional<PgConnection::Params> params;
        QList<QPair<QString, QString>> settings;
    };
    Setup setup;
    try {
        setup = async::take(runBlocking([this] {
            Setup s;
            PgConnection *c = main();
            if (!c || !m_params) return s;
            s.params = m_params->main;
            for (const Row &r : rowsOn(c, QString::fromLatin1(kOutputSettings), {}, m_statementTimeout, m_closing))
                s.settings.append({r.text(QStringLiteral("name")), r.text(QStringLiteral("setting"))});
            return s;
        }));
    } catch (const std::exception &) {
        return nullptr;
    }
    if (!setup.params) return nullptr;
    PgConnection::Params params = *setup.params;
    params.stop.reset(); // the session's cancel stops the session's statements, not the stream
    auto closing = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<PgConnection> c;
    QStringList names;
    std::vector<Oid> types;
    try {
        c = PgConnection::open(params, m_connectTimeout.load() * 1000, *closing);
        for (const auto &[name, value] : setup.settings)
            c->exec(QStringLiteral("SELECT pg_catalog.set_config($1, $2, false)"), {name, value}, m_statementTimeout, *closing);
        c->describe(sql, names, types, m_statementTimeout.load(), *closing);
    } catch (const AppException &e) {
        wfLog("PostgreSQLSession") << "no connection of its own for a stream:" << e.message();
        return nullptr;
    }
    const int timeoutSeconds = m_statementTimeout.load();
    auto read = [c, sql, names, types, closing, timeoutSeconds](ThreadedRowStream &out) {
        const ResultColumns columns(names);
        Row::Builder builder = columns.builder();
        const int width = columns.size();
        QByteArray field;
        c->copyOut(sql, [&](const char *line, int n) {
            int at = 0;
            for (int i = 0; i < width; ++i) {
                const int end = copy_text::fieldEnd(line, at, n);
                if (end - at == 2 && line[at] == '\\' && line[at + 1] == 'N') {
                    builder.addNull();
                } else {
                    const char *text = line + at;
                    int length = end - at;
                    if (std::memchr(text, '\\', size_t(length))) {
                        copy_text::unescapeField(text, length, field);
                        text = field.constData();
                        length = int(field.size());
                    }
                    addValue(builder, text, length, types[size_t(i)]);
                }
                at = end + 1;
            }
            return out.add(columns.take(builder));
        }, timeoutSeconds, *closing);
    };
    // Closed before its end: the server stops the COPY.
    auto interrupt = [c, closing] {
        closing->store(true);
        char why[256];
        if (!pq().PQcancel(c->cancelKey(), why, sizeof why)) wfLog("PostgreSQLSession") << "a stream's cancel failed:" << why;
    };
    return std::make_unique<ThreadedRowStream>(std::move(read), std::move(interrupt));
}

// The connection of a named database in browse-all mode; a failure to open it is an error,
// never a quiet fall back to the main database (a statement meant for one database must not
// run on another that may hold a table of the same name).
PgConnection *PostgreSQLSession::requireDatabase(const QString &database) {
    if (!main()) throw AppException(QString(session_messages::notConnectedToDatabase));
    if (!m_browseAll || database.isEmpty()) return main();
    PgConnection *c = forDatabase(database);
    if (!c) throw AppException(QStringLiteral("Tidak dapat membuka koneksi ke database \"%1\".").arg(database));
    return c;
}

QFuture<Rows> PostgreSQLSession::queryDataIn(const QString &database, const QString &sql) {
    return runBlocking(
        [this, sql, database] { return rowsOn(requireDatabase(database), sql, {}, m_statementTimeout, m_closing); });
}

QFuture<Rows> PostgreSQLSession::queryDataTyped(const QString &sql, const std::optional<QString> &database,
                                                std::shared_ptr<ColumnTypes> types) {
    return runBlocking([this, sql, database, types] {
        PgConnection *c = database ? requireDatabase(*database) : main();
        if (!c) return Rows{};
        PgConnection::Result result = c->exec(sql, {}, m_statementTimeout, m_closing);
        *types = std::move(result.types);
        return std::move(result.rows);
    });
}

QFuture<void> PostgreSQLSession::executeRawSql(const QString &sql, const std::optional<QString> &database) {
    return runBlocking([this, sql, database] { executeScriptStatement(sql, database); });
}

void PostgreSQLSession::executeScriptStatement(const QString &sql, const std::optional<QString> &database) {
    requireDatabase(database.value_or(QString()))->exec(sql, {}, m_statementTimeout, m_closing);
}

class PgBulkStatements : public BulkStatements {
public:
    PgBulkStatements(PgConnection *c, int timeout, const std::atomic<bool> &closing)
        : m_c(c), m_timeout(timeout), m_closing(closing) {}

    QStringList run(const QStringList &statements, bool grouped) override {
        QStringList errors(statements.size());
        if (!m_c) return errors; // queryData answers no rows without a connection
        if (!grouped || statements.size() < 2) {
            each(statements, 0, statements.size(), errors);
            return errors;
        }
        std::vector<QByteArray> texts;
        texts.reserve(size_t(statements.size()));
        for (const QString &sql : statements) texts.push_back(sql.toUtf8());
        group(statements, texts, 0, statements.size(), errors);
        return errors;
    }
    QString copyIn(const QString &statement, const QStringList &lines) override {
        if (!m_c) return QString(session_messages::notConnectedToDatabase);
        QString text = lines.join(u'\n');
        text += u'\n';
        const QByteArray data = std::move(text).toUtf8();
        return m_c->copyIn(statement.toUtf8(), data, m_timeout, m_closing);
    }
    bool canCopy() const override { return true; }
    // A statement trigger on INSERT fires once per statement: a joined INSERT or a COPY would
    // fire it once where the file's INSERTs fire it once each.
    bool atomicInserts(const QString &table) override {
        if (!m_c) return false;
        try {
            const Rows rows = m_c->exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_trigger t WHERE t.tgrelid = to_regclass($1) "
                                                       "AND NOT t.tgisinternal AND t.tgtype & 1 = 0 AND t.tgtype & 4 <> 0)::int"),
                                        {table}, m_timeout, m_closing)
                                  .rows;
            return !rows.isEmpty() && rows.first().valueAt(0).toInt() == 0;
        } catch (const std::exception &) {
            return false; // an unknown name: INSERTs as they are
        }
    }
    bool copiesInserts(const QString &table) override {
        bool copies = false;
        if (m_c) {
            try {
                const Rows rows =
                    m_c->exec(QStringLiteral("SELECT (c.relkind IN ('r', 'p') AND NOT c.relhasrules AND NOT c.relrowsecurity "
                                             "AND NOT EXISTS (SELECT 1 FROM pg_attribute a WHERE a.attrelid = c.oid AND "
                                             "a.attnum > 0 AND NOT a.attisdropped AND (a.attidentity = 'a' OR "
                                             "a.attgenerated <> '')))::int AS copies FROM pg_class c WHERE c.oid = to_regclass($1)"),
                              {table}, m_timeout, m_closing)
                        .rows;
                copies = !rows.isEmpty() && rows.first().valueAt(0).toInt() == 1;
            } catch (const std::exception &) {
                copies = false; // an older server or an unknown name: INSERTs as they are
            }
        }
        return copies;
    }

private:
    void each(const QStringList &statements, qsizetype from, qsizetype to, QStringList &errors) {
        for (qsizetype i = from; i < to; ++i) {
            try {
                m_c->exec(statements[i], {}, m_timeout, m_closing);
            } catch (const std::exception &e) {
                errors[i] = BulkStatements::errorText(e);
            }
        }
    }
    // Optimistic: the whole range in one transaction. A refused statement costs a rollback;
    // the statements before it go again together, those after it one by one.
    void group(const QStringList &statements, const std::vector<QByteArray> &texts, qsizetype from, qsizetype to,
               QStringList &errors) {
        if (from >= to) return;
        if (to - from == 1) return each(statements, from, to, errors);
        QString error;
        const qsizetype k = m_c->runGroup(texts, from, to, m_timeout, m_closing, error);
        if (k == -1) return;
        if (k < 0) return each(statements, from, to, errors);
        errors[k] = error;
        group(statements, texts, from, k, errors);
        each(statements, k + 1, to, errors);
    }

    PgConnection *m_c;
    int m_timeout;
    const std::atomic<bool> &m_closing;
};

std::unique_ptr<BulkStatements> PostgreSQLSession::makeBulkStatements() {
    return std::make_unique<PgBulkStatements>(main(), m_statementTimeout, m_closing);
}

bool PostgreSQLSession::stopRunningStatement() {
    const std::lock_guard lock(m_stopSlot->mutex);
    if (!m_stopSlot->active) return true; // between statements of the job: nothing in flight
    char why[256];
    if (pq().PQcancel(m_stopSlot->active, why, sizeof why)) return true;
    wfLog("PostgreSQLSession") << "cancel failed:" << why;
    return false;
}

SessionCapabilities PostgreSQLSession::capabilities() const {
    SessionCapabilities c;
    c.queryEditor = true;
    c.transactionalDdl = true;
    c.browsesAllDatabases = m_browseAll.load();
    return c;
}

namespace {
// "a = $n" for values, "a IS NULL" for absent ones, so a NULL key still finds its row.
QString conditions(const Row &where, QList<QVariant> &params) {
    QStringList parts;
    for (const auto &[column, value] : where.entries()) {
        if (!value.isValid() || value.isNull()) {
            parts << ident(column) + QStringLiteral(" IS NULL");
        } else {
            params << value;
            parts << ident(column) + QStringLiteral(" = $") + QString::number(params.size());
        }
    }
    return parts.join(QStringLiteral(" AND "));
}
} // namespace

// Row writes bind their values as parameters.
QFuture<qint64> PostgreSQLSession::insertRow(const QString &database, const QString &table, const Row &values) {
    return runBlocking([this, database, table, values]() -> qint64 {
        if (values.isEmpty()) return 0;
        PgConnection *c = forDatabase(database);
        if (!c) return 0;
        const auto [schema, name] = schemaAndTable(database, table);
        QStringList columns, marks;
        QList<QVariant> params;
        for (const auto &[column, value] : values.entries()) {
            columns << ident(column);
            params << value;
            marks << QStringLiteral("$") + QString::number(params.size());
        }
        const QString sql = QStringLiteral("INSERT INTO ") + ident(schema) + QLatin1Char('.') + ident(name) + QStringLiteral(" (") +
                            columns.join(QLatin1String(", ")) + QStringLiteral(") VALUES (") + marks.join(QLatin1String(", ")) +
                            QLatin1Char(')');
        return c->exec(sql, params, m_statementTimeout, m_closing).affected;
    });
}

QFuture<qint64> PostgreSQLSession::updateRow(const QString &database, const QString &table, const Row &where,
                                             const Row &changes) {
    return runBlocking([this, database, table, where, changes]() -> qint64 {
        // Without a key there is no row to aim at; never update the whole table.
        if (changes.isEmpty() || where.isEmpty()) return 0;
        PgConnection *c = forDatabase(database);
        if (!c) return 0;
        const auto [schema, name] = schemaAndTable(database, table);
        QStringList sets;
        QList<QVariant> params;
        for (const auto &[column, value] : changes.entries()) {
            params << value;
            sets << ident(column) + QStringLiteral(" = $") + QString::number(params.size());
        }
        const QString cond = conditions(where, params);
        const QString sql = QStringLiteral("UPDATE ") + ident(schema) + QLatin1Char('.') + ident(name) + QStringLiteral(" SET ") +
                            sets.join(QLatin1String(", ")) + QStringLiteral(" WHERE ") + cond;
        return c->exec(sql, params, m_statementTimeout, m_closing).affected;
    });
}

QFuture<qint64> PostgreSQLSession::deleteRow(const QString &database, const QString &table, const Row &where) {
    return runBlocking([this, database, table, where]() -> qint64 {
        if (where.isEmpty()) return 0;
        PgConnection *c = forDatabase(database);
        if (!c) return 0;
        const auto [schema, name] = schemaAndTable(database, table);
        QList<QVariant> params;
        const QString cond = conditions(where, params);
        const QString sql =
            QStringLiteral("DELETE FROM ") + ident(schema) + QLatin1Char('.') + ident(name) + QStringLiteral(" WHERE ") + cond;
        return c->exec(sql, params, m_statementTimeout, m_closing).affected;
    });
}

QFuture<void> PostgreSQLSession::createDatabase(const QString &name, const QString &, const QString &) {
    return runBlocking([this, name] {
        PgConnection *c = main();
        if (!c) throw AppException(QString(session_messages::notConnected));
        c->exec(QStringLiteral("CREATE DATABASE ") + ident(name), {}, m_statementTimeout, m_closing);
    });
}

QFuture<void> PostgreSQLSession::dropDatabase(const QString &name) {
    return runBlocking([this, name] {
        PgConnection *c = main();
        if (!c) throw AppException(QString(session_messages::notConnected));
        // Our own connection to it closes in order rather than being ended by the server.
        if (m_byDatabase.remove(name)) m_cachedCount = int(m_byDatabase.size());
        c->exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1 AND pid <> "
                               "pg_backend_pid()"),
                {name}, m_statementTimeout, m_closing);
        c->exec(QStringLiteral("DROP DATABASE ") + ident(name), {}, m_statementTimeout, m_closing);
    });
}
