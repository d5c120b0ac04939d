#pragma once
// What the BI benchmarks share: the 1,000,000-row table on the harness's MariaDB and
// PostgreSQL (region × product give 5,000 groups, amount is the measure), kept between runs
// in the database (MariaDB) or schema (PostgreSQL) wf_bench_data; a wait that sleeps in the
// event loop; and the engine's own command-line client kept running and connected, to which
// statements are written and whose output is read, discarded, up to a sentinel.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>

#include "bench_support.h"
#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/database_session.h"
#include "domain/services/db/postgresql_session.h"
#include "domain/services/dbi/dbi_sql_builder.h"

namespace dbibench {

constexpr int kRows = 1000000;
constexpr int kGroups = 5000; // 100 regions × 50 products
constexpr int kWaitMs = 120000;
inline const QString kSchema = QStringLiteral("wf_bench_data");
inline const QString kTable = QStringLiteral("dbi_sheet_1m");

template <typename T> T await(QFuture<T> f) {
    if (!async::waitFor(f, 900000)) throw std::runtime_error("timed out");
    return async::take(f);
}

// Sleeps in the event loop between events, as the application does: a spinning wait would
// take one of the two cores from the session's threads it waits for.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = kWaitMs) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake; // bounds each sleep, so the time-out is seen
    wake.start(20);
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

struct Engine {
    std::string name;
    bool pg = false;
    bench_support::Server server;
    ConnectionProfile profile{{}, {}, {}, {}, 0, {}, {}};
    std::shared_ptr<BaseSession> session;
    QString error;
};

// Makes the table unless it is there with its rows.
inline void makeTable(Engine &e) {
    const DbiSqlDialect d(e.session->dialect());
    const QString t = d.qualifiedTable(kSchema, kTable);
    await(e.session->executeRawSql((e.pg ? QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") : QStringLiteral("CREATE DATABASE IF NOT EXISTS ")) +
                                   d.q(kSchema)));
    const Rows have = await(e.session->queryData(
        QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.tables WHERE table_schema = '%1' AND table_name = '%2'").arg(kSchema, kTable)));
    if (!have.isEmpty() && have.first().text(QStringLiteral("n")) == QLatin1String("1")) {
        const Rows n = await(e.session->queryData(QStringLiteral("SELECT COUNT(*) AS n FROM ") + t));
        if (!n.isEmpty() && n.first().text(QStringLiteral("n")).toInt() == kRows) return;
    }
    await(e.session->executeRawSql(QStringLiteral("DROP TABLE IF EXISTS ") + t));
    await(e.session->executeRawSql(QStringLiteral("CREATE TABLE ") + t +
                                   QStringLiteral(" (id INTEGER PRIMARY KEY, region VARCHAR(20), product VARCHAR(20), amount DECIMAL(10,2))")));
    if (e.pg) {
        await(e.session->executeRawSql(QStringLiteral("INSERT INTO ") + t +
                                       QStringLiteral(" SELECT seq, 'region-' || lpad((seq % 100)::text, 3, '0'),"
                                                      " 'product-' || lpad(((seq / 100) % 50)::text, 2, '0'),"
                                                      " ((seq::bigint * 7919) % 100000) / 100.0 FROM generate_series(1, %1) AS seq")
                                           .arg(kRows)));
        await(e.session->executeRawSql(QStringLiteral("ANALYZE ") + t));
    } else {
        await(e.session->executeRawSql(QStringLiteral("INSERT INTO ") + t +
                                       QStringLiteral(" SELECT seq, CONCAT('region-', LPAD(seq % 100, 3, '0')),"
                                                      " CONCAT('product-', LPAD((seq DIV 100) % 50, 2, '0')),"
                                                      " ((seq * 7919) % 100000) / 100 FROM %1.seq_1_to_%2")
                                           .arg(d.q(kSchema))
                                           .arg(kRows)));
    }
}

// The engine's connection and table, made at first use; `error` says why when it could not.
inline Engine &engine(bool pg) {
    static Engine engines[2];
    static bool made[2] = {false, false};
    Engine &e = engines[pg ? 1 : 0];
    if (made[pg ? 1 : 0]) return e;
    made[pg ? 1 : 0] = true;
    e.name = pg ? "PostgreSQL" : "MariaDB";
    e.pg = pg;
    const auto server = bench_support::server(pg ? "POSTGRES" : "MARIADB");
    if (!server) {
        e.error = QStringLiteral("WF_TEST_* not set: source the harness env.sh");
        return e;
    }
    e.server = *server;
    e.profile = ConnectionProfile("bench", "bench", pg ? "PostgreSQL" : "MariaDB", e.server.host, e.server.port, e.server.user,
                                  e.server.password);
    if (pg) e.profile.dbName = QStringLiteral("postgres");
    try {
        if (pg) {
            auto s = std::make_shared<PostgreSQLSession>();
            s->setStatementTimeout(900); // filling a million rows takes longer than a query
            e.session = s;
        } else {
            auto s = std::make_shared<DatabaseSession>();
            s->setStatementTimeout(900);
            e.session = s;
        }
        await(e.session->connect(e.profile));
        makeTable(e);
    } catch (const std::exception &ex) {
        e.error = QString::fromUtf8(ex.what());
    }
    return e;
}

// The engine's client, started once and connected (a first SELECT 1 has answered). `send`
// writes statements and a sentinel; the output is read from the event loop, so two clients
// can answer at once, and discarded up to the sentinel.
class ClientPeer {
public:
    bool start(const Engine &e) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QStringList args;
        if (e.pg) {
            env.insert(QStringLiteral("PGPASSWORD"), e.server.password);
            args = {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-h"), e.server.host,
                    QStringLiteral("-p"), QString::number(e.server.port), QStringLiteral("-U"), e.server.user, QStringLiteral("-d"),
                    QStringLiteral("postgres")};
        } else {
            env.insert(QStringLiteral("MYSQL_PWD"), e.server.password);
            // --unbuffered: each answer is flushed as it is complete, not when the pipe buffer fills.
            args = bench_support::mariaClientArgs(e.server) + QStringList{QStringLiteral("-B"), QStringLiteral("--unbuffered")};
        }
        m_pg = e.pg;
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { read(); });
        m_process.start(e.pg ? QStringLiteral("psql") : QStringLiteral("mariadb"), args);
        if (!m_process.waitForStarted(15000)) return false;
        send({QStringLiteral("SELECT 1")});
        return waitUntil([this] { return done() || m_process.state() != QProcess::Running; }, 15000) && done();
    }
    ~ClientPeer() { bench_support::stopPeer(m_process); }

    void send(const QStringList &statements) {
        const QByteArray tag = "done-" + QByteArray::number(++m_round);
        // mariadb -B prints the column name before the value.
        m_sentinel = m_pg ? tag + '\n' : tag + '\n' + tag + '\n';
        m_lines = 0;
        m_tail.clear();
        m_done = false;
        QByteArray input;
        for (const QString &sql : statements) input += sql.toUtf8() + ";\n";
        input += "SELECT '" + tag + "';\n";
        m_process.write(input);
    }
    bool done() const { return m_done; }
    bool running() const { return m_process.state() == QProcess::Running; }
    qsizetype lines() const { return m_lines; }

    // Milliseconds from writing the statement to reading its sentinel; negative when the
    // client did not answer, or answered fewer lines than `minLines`.
    double queryMs(const QString &sql, qsizetype minLines) {
        QElapsedTimer clock;
        clock.start();
        send({sql});
        if (!waitUntil([this] { return done() || !running(); }) || !done()) return -1;
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        return m_lines >= minLines ? ms : -1;
    }

private:
    void read() {
        const QByteArray chunk = m_process.readAllStandardOutput();
        if (m_done) return;
        m_lines += chunk.count('\n');
        m_tail = (m_tail + chunk).right(64);
        if (m_tail.endsWith(m_sentinel)) m_done = true;
    }

    QProcess m_process;
    bool m_pg = false;
    int m_round = 0;
    QByteArray m_sentinel;
    QByteArray m_tail;
    qsizetype m_lines = 0;
    bool m_done = false;
};

} // namespace dbibench
