// Row streams on a connection of their own: the rows queryData gives, in the session's output
// settings; a stream closed early stops the server's work; a refused query fails.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "domain/services/db/io/db_io_scratch.h"
#include "domain/services/db/row_stream.h"

namespace row_stream_test {

namespace {

Rows drain(RowStream &stream) {
    Rows all;
    for (Rows batch = stream.next(); !batch.isEmpty(); batch = stream.next()) all += batch;
    return all;
}

struct EngineCase {
    const char *engine;
    QStringList setup;     // on the session, before the stream opens
    QString query;         // hostile values of every kind the engine reads
    QString many;          // a result far longer than one batch
};

EngineCase caseFor(const QString &engine) {
    if (engine == "MariaDB")
        return {"MariaDB",
                {"CREATE TABLE v (id INT PRIMARY KEY, t TEXT, c VARCHAR(20), b BLOB, d DECIMAL(30,10), dt DATETIME(6), "
                 "ts TIMESTAMP(3) NULL, tm TIME, f DOUBLE, bits BIT(8), j JSON)",
                 "INSERT INTO v VALUES (1, 'O\\'Reilly \\\\ ;\\n', 'Grüße 🚀', X'00FF275C', 12345678901234567890.0123456789, "
                 "'2024-05-01 10:20:30.123456', '2024-05-01 10:20:30.120', '-12:34:56', 0.1, b'101', '{\"a\": [1]}'), "
                 "(2, NULL, '', X'', NULL, NULL, NULL, NULL, 1e300, NULL, NULL)",
                 "SET time_zone = '+07:00'"},
                "SELECT * FROM v ORDER BY id",
                "SELECT seq, REPEAT('x', seq % 50) AS pad FROM seq_1_to_300000"};
    return {"PostgreSQL",
            {"CREATE TABLE v (id int PRIMARY KEY, t text, b bytea, n numeric, tz timestamptz, ts timestamp, d date, "
             "f float8, r real, flag boolean, a int[], j jsonb, iv interval)",
             "INSERT INTO v VALUES (1, E'tab\\there\\nback\\\\slash ''q'' \\\\N', '\\x00ff5c', 123456789012345678.000, "
             "'2024-05-01 10:20:30.123456+07', '2024-05-01 10:20:30.654321', '2024-02-29', 5, 0.1, true, '{1,NULL}', "
             "'{\"k\": \"v\\\\\"}', '1 day 02:03:04'), (2, NULL, NULL, NULL, '1999-12-31 23:59:59-11:30', 'infinity', "
             "'0001-01-01 BC', 'NaN', '-Infinity', false, NULL, NULL, NULL)",
             "SET TimeZone = 'Asia/Jakarta'", "SET IntervalStyle = 'sql_standard'", "SET extra_float_digits = 0"},
            "SELECT * FROM v ORDER BY id",
            "SELECT g, repeat('x', g % 50) AS pad FROM generate_series(1, 300000) AS g"};
}

class RowStreams : public ::testing::TestWithParam<const char *> {};

TEST_P(RowStreams, GiveTheRowsOfQueryDataInTheSessionsSettings) {
    IO_SCRATCH(db, GetParam());
    const EngineCase c = caseFor(GetParam());
    for (const QString &sql : c.setup) db->exec(sql);
    auto stream = db->session->openRowStream(c.query);
    ASSERT_NE(stream, nullptr);
    const Rows streamed = drain(*stream);
    const Rows queried = db->query(c.query);
    ASSERT_EQ(streamed.size(), queried.size());
    for (qsizetype i = 0; i < queried.size(); ++i) {
        EXPECT_EQ(streamed[i].columns(), queried[i].columns());
        for (int k = 0; k < queried[i].size(); ++k) {
            const QVariant a = streamed[i].valueAt(k), b = queried[i].valueAt(k);
            EXPECT_EQ(a.typeId(), b.typeId()) << queried[i].columns()[k];
            EXPECT_EQ(a, b) << queried[i].columns()[k];
        }
    }

    stream = db->session->openRowStream(c.many);
    ASSERT_NE(stream, nullptr);
    qsizetype count = 0;
    for (Rows batch = stream->next(); !batch.isEmpty(); batch = stream->next()) {
        ASSERT_EQ(batch.first().text(batch.first().columns().first()), QString::number(count + 1));
        count += batch.size();
    }
    EXPECT_EQ(count, 300000);
}

TEST_P(RowStreams, ClosedEarlyTheyStopAndTheSessionGoesOn) {
    IO_SCRATCH(db, GetParam());
    const EngineCase c = caseFor(GetParam());
    for (int round = 0; round < 3; ++round) {
        auto stream = db->session->openRowStream(c.many + " CROSS JOIN (SELECT 1 AS k UNION ALL SELECT 2) AS two");
        ASSERT_NE(stream, nullptr);
        EXPECT_FALSE(stream->next().isEmpty());
        QElapsedTimer clock;
        clock.start();
        stream.reset();
        EXPECT_LT(clock.elapsed(), 10000) << "closing waits for no more rows";
    }
    EXPECT_EQ(db->query("SELECT 7 AS x").first().text("x"), "7");
}

TEST_P(RowStreams, ARefusedQueryFailsOrOpensNone) {
    IO_SCRATCH(db, GetParam());
    auto stream = db->session->openRowStream("SELECT * FROM no_such_table");
    if (stream) {
        EXPECT_ANY_THROW(stream->next());
    }
    EXPECT_EQ(db->query("SELECT 7 AS x").first().text("x"), "7");
}

// A server that sends nothing for longer than the session's statement time-out ends the
// stream with a failure instead of holding its reader (and the caller) forever.
TEST_P(RowStreams, AServerThatGoesSilentTimesOut) {
    IO_SCRATCH(db, GetParam());
    db->session->setStatementTimeout(1);
    const QString sleepy = QString(GetParam()) == "MariaDB" ? "SELECT SLEEP(5) AS s" : "SELECT pg_sleep(5) AS s";
    auto stream = db->session->openRowStream(sleepy);
    ASSERT_NE(stream, nullptr);
    QElapsedTimer clock;
    clock.start();
    EXPECT_ANY_THROW(stream->next());
    EXPECT_LT(clock.elapsed(), 4500);
    stream.reset();
    db->session->setStatementTimeout(300);
    EXPECT_EQ(db->query("SELECT 7 AS x").first().text("x"), "7");
}

INSTANTIATE_TEST_SUITE_P(Engines, RowStreams, ::testing::Values("MariaDB", "PostgreSQL"));

TEST(RowStreams, SessionsWithoutThemOpenNone) {
    IO_SCRATCH(db, "SQLite");
    EXPECT_EQ(db->session->openRowStream("SELECT 1"), nullptr);
}

} // namespace

} // namespace row_stream_test
