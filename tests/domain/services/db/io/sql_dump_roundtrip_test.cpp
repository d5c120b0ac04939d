// Native dump -> native import into an empty database, per engine, with awkward values; the
// import's splitting, refusals and failures.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include "domain/services/db/io/db_io_scratch.h"
#include "domain/services/db/io/sql_dump_export.h"
#include "domain/services/db/io/sql_dump_import.h"
#include "domain/services/db/row_stream.h"
#include "platform/process_runner.h"
#include "support/qt_printers.h"

namespace sql_dump_roundtrip_test {

namespace {

using iotest::Scratch;
using iotest::wait;

struct Fixture {
    QStringList setup;   // run on the source
    QStringList compare; // queries whose rows must be equal in source and copy
};

// Tables with the values that dumps get wrong: quotes, backslashes, line breaks, NULL,
// "007", unicode, bytes, long numerics, date-times with fractions and zones; a generated
// column, a table without a key (read in pages by its row address or scan order), a
// composite key, a view, foreign keys and indexes.
Fixture fixtureFor(const QString &engine) {
    const QString awkward = "O'Reilly \\ C:\\path\\ \"dq\" `bt` ; -- not a comment\nline2\r\ttab";
    const QString unicode = QString::fromUtf8("Grüße 🚀 日本語 ' ;");
    auto lit = [](const QString &t) {
        return "'" +
               QString(t)
                   .replace("\\", "\\\\")
                   .replace("'", "\\'")
                   .replace("\n", "\\n")
                   .replace("\r", "\\r")
                   .replace("\t", "\\t") +
               "'";
    };
    auto pgLit = [](const QString &t) { return "'" + QString(t).replace("'", "''") + "'"; };
    if (engine == "MariaDB") {
        return {{
                    "CREATE TABLE awkward (id INT PRIMARY KEY AUTO_INCREMENT, txt TEXT, code VARCHAR(10), "
                    "big DECIMAL(40,10), dt DATETIME(6), ts TIMESTAMP(3) NULL DEFAULT NULL, d DATE, tm TIME(3), "
                    "bin BLOB, bits BIT(8), js LONGTEXT, f DOUBLE, gen INT AS (id * 2) VIRTUAL, "
                    "KEY code_idx (code)) CHARSET utf8mb4",
                    "INSERT INTO awkward (txt, code, big, dt, ts, d, tm, bin, bits, js, f) VALUES (" + lit(awkward) +
                        ", '007', 123456789012345678901234567890.0123456789, '2024-05-01 10:20:30.123456', "
                        "'2024-05-01 10:20:30.120', '2024-02-29', '-12:34:56.789', X'00FF0A275C', b'10100101', "
                        "'{\"a\": [1, \"x\"]}', 0.1)",
                    "INSERT INTO awkward (id) VALUES (5)",
                    "INSERT INTO awkward (txt, code, bin, f, d) VALUES (" + lit(unicode) + ", '', X'', 1e300, '0001-01-01')",
                    "CREATE TABLE pair (a VARCHAR(5), b INT, v TEXT, PRIMARY KEY (a, b), "
                    "CONSTRAINT pair_fk FOREIGN KEY (b) REFERENCES awkward (id))",
                    "INSERT INTO pair VALUES ('x', 1, 'one'), ('x', 5, 'five'), ('y', 1, NULL), ('a', 6, 'six'), ('z', 1, '')",
                    "CREATE TABLE nokey (a TEXT, b INT)",
                    "INSERT INTO nokey VALUES ('r1', 1), ('r2', NULL), ('r1', 1), (NULL, 3), ('r5', 5), ('r6', 6), ('r7', 7)",
                    "CREATE VIEW codes AS SELECT id, code FROM awkward",
                },
                {"SELECT * FROM awkward ORDER BY id", "SELECT * FROM pair ORDER BY a, b",
                 "SELECT a, b, COUNT(*) AS n FROM nokey GROUP BY a, b ORDER BY a, b", "SELECT * FROM codes ORDER BY id",
                 "SELECT COUNT(*) AS n FROM nokey",
                 "SELECT INDEX_NAME, COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
                 "ORDER BY TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX",
                 "SELECT CONSTRAINT_NAME, REFERENCED_TABLE_NAME FROM information_schema.REFERENTIAL_CONSTRAINTS "
                 "WHERE CONSTRAINT_SCHEMA = DATABASE()"}};
    }
    if (engine == "PostgreSQL") {
        return {{
                    "CREATE TYPE mood AS ENUM ('ok', 'meh''s')",
                    "CREATE TABLE awkward (id serial PRIMARY KEY, txt text, code varchar(10), big numeric, "
                    "tstz timestamptz, ts timestamp(6), d date, bin bytea, flag boolean, js jsonb, arr int[], m mood, "
                    "f double precision, gen int GENERATED ALWAYS AS (id * 2) STORED, "
                    "\"Mixed Case\" text COLLATE \"C\" DEFAULT 'dflt''s', CONSTRAINT code_check CHECK (code <> 'bad'))",
                    "INSERT INTO awkward (txt, code, big, tstz, ts, d, bin, flag, js, arr, m, f) VALUES (" + pgLit(awkward) +
                        ", '007', 123456789012345678901234567890.01234567890123, '2024-05-01 10:20:30.123456+07', "
                        "'2024-05-01 10:20:30.654321', '2024-02-29', '\\x00ff0a275c', true, '{\"a\": [1, \"x\"]}', "
                        "'{1,NULL,3}', 'meh''s', 0.1)",
                    "INSERT INTO awkward (id) VALUES (5)",
                    "INSERT INTO awkward (txt, code, bin, f, d, tstz) VALUES (" + pgLit(unicode) +
                        ", '', '', 1e300, '0001-01-01', '1999-12-31 23:59:59.999999-11:30')",
                    "CREATE TABLE child (id int GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                    "parent int REFERENCES awkward (id), note text UNIQUE)",
                    "INSERT INTO child (parent, note) VALUES (1, 'one'), (5, NULL), (1, 'x''y')",
                    "CREATE INDEX child_lower ON child (lower(note))",
                    "CREATE TABLE nokey (a text, b int)",
                    "INSERT INTO nokey VALUES ('r1', 1), ('r2', NULL), ('r1', 1), (NULL, 3), ('r5', 5), ('r6', 6), ('r7', 7)",
                },
                {"SELECT * FROM awkward ORDER BY id", "SELECT * FROM child ORDER BY id",
                 "SELECT a, b, COUNT(*) AS n FROM nokey GROUP BY a, b ORDER BY a, b",
                 "SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = 'public' ORDER BY indexname",
                 "SELECT conname, pg_get_constraintdef(oid) AS def FROM pg_constraint WHERE connamespace = "
                 "'public'::regnamespace ORDER BY conname",
                 "SELECT column_name, column_default, is_identity, identity_generation, is_generated "
                 "FROM information_schema.columns WHERE table_schema = 'public' ORDER BY table_name, ordinal_position"}};
    }
    return {{
                "CREATE TABLE awkward (id INTEGER PRIMARY KEY AUTOINCREMENT, txt TEXT, code TEXT, big TEXT, r REAL, "
                "bin BLOB, dt TEXT, anything)",
                "INSERT INTO awkward (txt, code, big, r, bin, dt, anything) VALUES (" + pgLit(awkward) +
                    ", '007', '123456789012345678901234567890.0123456789', 0.1, x'00ff0a275c', "
                    "'2024-05-01T10:20:30.123456+07:00', '007')",
                "INSERT INTO awkward (id) VALUES (5)",
                "INSERT INTO awkward (txt, code, r, bin, anything) VALUES (" + pgLit(unicode) + ", '', 1e300, x'', 7.5)",
                "CREATE INDEX awk_code ON awkward (code)",
                "CREATE TABLE nokey (a, b)",
                "INSERT INTO nokey VALUES ('r1', 1), ('r2', NULL), ('r1', 1), (NULL, 3), ('r5', 5), ('r6', 6), ('r7', x'01')",
                "CREATE TRIGGER nokey_t AFTER INSERT ON nokey BEGIN UPDATE awkward SET code = code WHERE id = 0; END",
            },
            {"SELECT id, typeof(txt), quote(txt), quote(code), quote(big), quote(r), quote(bin), quote(dt), "
             "typeof(anything), quote(anything) FROM awkward ORDER BY id",
             "SELECT quote(a), quote(b), typeof(b), COUNT(*) AS n FROM nokey GROUP BY 1, 2 ORDER BY 1, 2",
             "SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name",
             "SELECT seq FROM sqlite_sequence WHERE name = 'awkward'"}};
}

QString showRows(const Rows &rows) {
    QStringList out;
    for (const Row &r : rows) {
        QStringList parts;
        for (const auto &[k, v] : r.entries())
            parts << k + "=" +
                         (v.isNull()                            ? QString("NULL")
                          : v.typeId() == QMetaType::QByteArray ? "0x" + v.toByteArray().toHex()
                                                                : v.toString());
        out << parts.join(", ");
    }
    return out.join("\n");
}

class NativeDumpRoundTrip : public ::testing::TestWithParam<const char *> {};

TEST_P(NativeDumpRoundTrip, RestoresEveryRowIntoAnEmptyDatabase) {
    const QString engine = GetParam();
    IO_SCRATCH(source, engine);
    IO_SCRATCH(copy, engine);
    const Fixture fx = fixtureFor(engine);
    for (const QString &sql : fx.setup) source->exec(sql);

    QTemporaryDir dir;
    const QString file = dir.filePath("dump.sql");
    QStringList log;
    sql_dump::ExportRequest request{engine, "h", 1, source->database, file};
    request.pageSize = 2; // several pages per table
    const auto exported = sql_dump::runExport(*source->session, request, [&](const QString &l) { log << l; });
    ASSERT_FALSE(exported.error) << log.join('\n');
    EXPECT_EQ(exported.warnings, 0) << log.join('\n');
    EXPECT_TRUE(log.contains("✅ Selesai! " + QString::number(exported.tables) + " tabel di-export")) << log.join('\n');

    QStringList importLog;
    const auto imported =
        sql_dump::runImport(*copy->session, {engine, copy->database, file}, [&](const QString &l) { importLog << l; });
    QFile dump(file);
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QString dumpText = QString::fromUtf8(dump.readAll());
    ASSERT_FALSE(imported.error) << importLog.join('\n').toStdString() << "\n--- dump:\n" << dumpText.toStdString();
    EXPECT_EQ(imported.failed, 0);
    EXPECT_EQ(imported.succeeded, imported.statements);

    for (const QString &sql : fx.compare) {
        const Rows want = source->query(sql);
        EXPECT_EQ(showRows(copy->query(sql)), showRows(want)) << sql.toStdString() << "\n--- dump:\n" << dumpText.toStdString();
    }
    // Auto-numbering goes on where the source stopped.
    for (const Scratch *db : {source.get(), copy.get()})
        db->exec("INSERT INTO " + db->table("awkward") + " (txt) VALUES ('next')");
    auto last = [](const Scratch &db) {
        return db.query("SELECT id FROM " + db.table("awkward") + " WHERE txt = 'next'").first().text("id");
    };
    EXPECT_EQ(last(*copy), last(*source));
    if (engine == "PostgreSQL") {
        EXPECT_ANY_THROW(copy->exec("INSERT INTO child (id, note) VALUES (99, 'explicit')")) << "identity stays ALWAYS";
    }
}

// Enough rows that the import sends them in several groups and packets, with texts that end
// where a packet joins two statements (a line comment, a backslash, a quote) and NULLs.
TEST_P(NativeDumpRoundTrip, ManyHostileRowsCrossTheImportsGroups) {
    const QString engine = GetParam();
    IO_SCRATCH(source, engine);
    IO_SCRATCH(copy, engine);
    const QStringList texts = {"ends in a comment -- x", "back\\slash at the end\\", "quote at the end'", "semi;\n;colon",
                               "/* open comment", "# hash", QString::fromUtf8("日本 ' \" ;"), "tab\there\r\nCRLF", ""};
    const QString type = engine == "MariaDB" ? "TEXT" : "text";
    source->exec("CREATE TABLE hostile (id INT PRIMARY KEY, txt " + type + ")");
    const int rows = 4500;
    for (int from = 1; from <= rows; from += 500) {
        QStringList values;
        for (int id = from; id < from + 500; ++id) {
            QString lit = "NULL";
            if (id % 7) {
                QString t = texts[id % texts.size()] + QString::number(id);
                if (engine == "MariaDB") t.replace("\\", "\\\\");
                lit = "'" + t.replace("'", "''") + "'";
            }
            values << "(" + QString::number(id) + ", " + lit + ")";
        }
        source->exec("INSERT INTO " + source->table("hostile") + " VALUES " + values.join(", "));
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("dump.sql");
    QStringList log;
    const auto exported = sql_dump::runExport(*source->session, {engine, "h", 1, source->database, file},
                                              [&](const QString &l) { log << l; });
    ASSERT_FALSE(exported.error) << log.join('\n');
    ASSERT_EQ(exported.rows, rows);
    log.clear();
    const auto imported = sql_dump::runImport(*copy->session, {engine, copy->database, file}, [&](const QString &l) { log << l; });
    ASSERT_FALSE(imported.error) << log.join('\n');
    EXPECT_EQ(imported.succeeded, imported.statements);
    const QString sql = "SELECT id, txt FROM " + source->table("hostile") + " ORDER BY id";
    const QString copySql = "SELECT id, txt FROM " + copy->table("hostile") + " ORDER BY id";
    EXPECT_EQ(showRows(copy->query(copySql)), showRows(source->query(sql)));
}

// A table is read as one stream where the session has them, else in pages: the file is the same,
// byte for byte, for the fixture's awkward values (NULLs, quotes, backslashes, binary, dates,
// numerics, texts outside ASCII; a key, a composite key, none) and for more hostile rows than
// a stream hands over at once.
TEST_P(NativeDumpRoundTrip, StreamedAndPagedReadsWriteTheSameFile) {
    const QString engine = GetParam();
    IO_SCRATCH(source, engine);
    for (const QString &sql : fixtureFor(engine).setup) source->exec(sql);
    const QStringList texts = {"back\\slash\\", "quote'", "semi;\n;", QString::fromUtf8("Grüße 🚀 ' \\"), "tab\t\r\n", "",
                               QString(QChar(0xFEFF)) + "bom", "-- c", "E'x'"};
    const QString type = engine == "MariaDB" ? "TEXT" : "text";
    source->exec("CREATE TABLE hostile (id INT PRIMARY KEY, txt " + type + ", n " + (engine == "SQLite" ? "REAL" : "DECIMAL(12,3)") +
                 ")");
    const int rows = 12000;
    for (int from = 1; from <= rows; from += 1000) {
        QStringList values;
        for (int id = from; id < from + 1000; ++id) {
            QString lit = "NULL";
            if (id % 5) {
                QString t = texts[id % texts.size()] + QString::number(id);
                if (engine == "MariaDB") t.replace("\\", "\\\\");
                lit = "'" + t.replace("'", "''") + "'";
            }
            values << "(" + QString::number(id) + ", " + lit + ", " + (id % 3 ? QString::number(id) + ".125" : "NULL") + ")";
        }
        source->exec("INSERT INTO " + source->table("hostile") + " VALUES " + values.join(", "));
    }
    if (engine != "SQLite") {
        auto probe = source->session->openRowStream("SELECT 1 AS x");
        ASSERT_NE(probe, nullptr) << "the session reads streams";
    }
    QTemporaryDir dir;
    auto dump = [&](bool pages) {
        const QString file = dir.filePath(pages ? "pages.sql" : "stream.sql");
        sql_dump::ExportRequest request{engine, "h", 1, source->database, file};
        request.pageSize = 7;
        request.pagedReads = pages;
        QStringList log;
        const auto result = sql_dump::runExport(*source->session, request, [&](const QString &l) { log << l; });
        EXPECT_FALSE(result.error) << log.join('\n');
        EXPECT_EQ(result.warnings, 0) << log.join('\n');
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = f.readAll().split('\n');
        lines.removeIf([](const QByteArray &line) { return line.startsWith("-- Generated: "); });
        return lines;
    };
    const QList<QByteArray> paged = dump(true), streamed = dump(false);
    // Every row once, in key order (a page ends where the next one begins).
    const QByteArray insert = "INSERT INTO " + BaseSession::quoteIdentifier("hostile", source->dialect()).toUtf8() + " (";
    qint64 last = 0, inserts = 0;
    for (const QByteArray &line : paged) {
        if (!line.startsWith(insert)) continue;
        const qsizetype at = line.indexOf("VALUES (") + 8;
        const qint64 id = line.mid(at, line.indexOf(',', at) - at).replace("'", "").toLongLong();
        EXPECT_GT(id, last) << line.toStdString();
        last = id;
        ++inserts;
    }
    EXPECT_EQ(inserts, rows);
    ASSERT_EQ(streamed.size(), paged.size());
    for (qsizetype i = 0; i < paged.size(); ++i) ASSERT_EQ(streamed[i], paged[i]) << "line " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Engines, NativeDumpRoundTrip, ::testing::Values("MariaDB", "PostgreSQL", "SQLite"));

// A session without a current database (the explorer's, browsing every database) gets view
// texts that name the source database; the dump must still restore under another name, on
// the same server.
TEST(NativeDumpExport, ViewsRestoreIntoADatabaseOfAnotherName) {
    IO_SCRATCH(source, "MariaDB");
    IO_SCRATCH(copy, "MariaDB");
    source->exec("CREATE TABLE items (id INT PRIMARY KEY, name TEXT)");
    source->exec("INSERT INTO items VALUES (1, 'source row')");
    source->exec("CREATE VIEW named AS SELECT items.id, items.name FROM items WHERE name <> '`x`.'");
    const auto browsing = iotest::connect(source->profile); // no USE: every name comes qualified

    QTemporaryDir dir;
    const QString file = dir.filePath("dump.sql");
    QStringList log;
    const auto exported =
        sql_dump::runExport(*browsing, {"MariaDB", "h", 1, source->database, file}, [&](const QString &l) { log << l; });
    wait(browsing->dispose());
    ASSERT_FALSE(exported.error) << log.join('\n');
    QFile dump(file);
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(dump.readAll());
    EXPECT_FALSE(text.contains(source->q(source->database) + ".")) << text;

    QStringList importLog;
    const auto imported =
        sql_dump::runImport(*copy->session, {"MariaDB", copy->database, file}, [&](const QString &l) { importLog << l; });
    ASSERT_FALSE(imported.error) << importLog.join('\n') << "\n--- dump:\n" << text;
    EXPECT_EQ(imported.failed, 0) << importLog.join('\n');
    // The copy's view reads the copy's table, not the source's.
    copy->exec("UPDATE items SET name = 'copy row'");
    EXPECT_EQ(copy->query("SELECT name FROM named").value(0).text("name"), "copy row");
    EXPECT_EQ(source->query("SELECT name FROM named").value(0).text("name"), "source row");
}

TEST(NativeDumpExport, FiltersTablesAndOptionsAndNeverLeavesAPartialFile) {
    IO_SCRATCH(db, "MariaDB");
    db->exec("CREATE TABLE " + db->table("a") + " (id INT PRIMARY KEY, v TEXT)");
    db->exec("CREATE TABLE " + db->table("b") + " (id INT PRIMARY KEY)");
    db->exec("CREATE TABLE " + db->table("empty") + " (id INT PRIMARY KEY)");
    db->exec("INSERT INTO " + db->table("a") + " VALUES (1, 'x')");
    db->exec("INSERT INTO " + db->table("b") + " VALUES (1)");
    QTemporaryDir dir;
    auto dump = [&](sql_dump::ExportRequest r, QStringList *log = nullptr) {
        QStringList lines;
        r.engine = "MariaDB";
        r.database = db->database;
        const auto result = sql_dump::runExport(*db->session, r, [&](const QString &l) { lines << l; });
        if (log) *log = lines;
        QFile f(r.filePath);
        return std::make_pair(result, f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<none>"));
    };
    QStringList log;
    sql_dump::ExportRequest onlyA{"", "h", 1, "", dir.filePath("a.sql")};
    onlyA.tables = QStringList{"a", "empty", "gone"};
    auto [r1, text1] = dump(onlyA, &log);
    EXPECT_FALSE(r1.error);
    EXPECT_EQ(log.first(), "📋 Ditemukan 2 tabel (dari 3 total)");
    EXPECT_TRUE(text1.contains("INSERT INTO `a` (`id`, `v`) VALUES ('1', 'x');"));
    EXPECT_TRUE(text1.contains("CREATE TABLE `empty`"));
    EXPECT_FALSE(text1.contains("-- Data: empty")) << "a table without rows has no data block";
    EXPECT_FALSE(text1.contains("`b`"));
    EXPECT_TRUE(text1.endsWith("SET FOREIGN_KEY_CHECKS=1;\n"));

    sql_dump::ExportRequest nothing{"", "h", 1, "", dir.filePath("none.sql")};
    nothing.noData = nothing.noCreateInfo = true;
    auto [r2, text2] = dump(nothing);
    EXPECT_EQ(text2.section('\n', 6), "SET NAMES utf8mb4;\nSET FOREIGN_KEY_CHECKS=0;\n\nSET FOREIGN_KEY_CHECKS=1;\n");

    // A file that cannot be written fails the run and leaves nothing under the name.
    sql_dump::ExportRequest bad{"", "h", 1, "", dir.filePath("missing/folder/x.sql")};
    auto [r3, text3] = dump(bad, &log);
    EXPECT_TRUE(r3.error);
    EXPECT_TRUE(log.last().startsWith("❌ Error: ")) << log.join('\n');
    EXPECT_FALSE(QFile::exists(bad.filePath));
}

// A real session whose queries fail when their text holds a given piece.
class FailingSession : public BaseSession {
public:
    FailingSession(std::shared_ptr<BaseSession> inner, QStringList failing)
        : m(std::move(inner)), m_failing(std::move(failing)) {}
    SqlDialect dialect() const override { return m->dialect(); }
    SessionCapabilities capabilities() const override { return m->capabilities(); }
    QFuture<void> connect(const ConnectionProfile &p) override { return m->connect(p); }
    QFuture<void> dispose() override { return m->dispose(); }
    QFuture<QStringList> getDatabases() override { return m->getDatabases(); }
    QFuture<Rows> getTables(const QString &d) override { return m->getTables(d); }
    QFuture<Rows> getTableSchema(const QString &d, const QString &t) override { return m->getTableSchema(d, t); }
    QFuture<Rows> getTableIndexes(const QString &d, const QString &t) override { return m->getTableIndexes(d, t); }
    QFuture<Rows> getForeignKeys(const QString &d, const QString &t) override { return m->getForeignKeys(d, t); }
    QFuture<Rows> getTableData(const QString &d, const QString &t, int l, const TableDataOptions &o) override {
        return m->getTableData(d, t, l, o);
    }
    QFuture<Rows> queryData(const QString &sql) override {
        for (const QString &f : m_failing)
            if (sql.contains(f)) return async::failed<Rows>(QStringLiteral("refused: ") + f + "\nsecond line");
        return m->queryData(sql);
    }
    QFuture<void> executeRawSql(const QString &s, const std::optional<QString> &d) override { return m->executeRawSql(s, d); }
    QFuture<qint64> insertRow(const QString &d, const QString &t, const Row &v) override { return m->insertRow(d, t, v); }
    QFuture<qint64> updateRow(const QString &d, const QString &t, const Row &w, const Row &c) override {
        return m->updateRow(d, t, w, c);
    }
    QFuture<qint64> deleteRow(const QString &d, const QString &t, const Row &w) override { return m->deleteRow(d, t, w); }
    QFuture<void> createDatabase(const QString &n, const QString &c, const QString &o) override {
        return m->createDatabase(n, c, o);
    }
    QFuture<void> dropDatabase(const QString &n) override { return m->dropDatabase(n); }

private:
    std::shared_ptr<BaseSession> m;
    QStringList m_failing;
};

TEST(NativeDumpExport, TablesThatCannotBeReadAreReportedAndTheRestIsWritten) {
    IO_SCRATCH(db, "MariaDB");
    for (const char *t : {"a", "b"}) {
        db->exec("CREATE TABLE " + db->table(t) + " (id INT PRIMARY KEY)");
        db->exec("INSERT INTO " + db->table(t) + " VALUES (1)");
    }
    FailingSession failing(db->session,
                           {"SHOW CREATE TABLE " + db->q(db->database) + ".`b`", "FROM " + db->q(db->database) + ".`a`"});
    QTemporaryDir dir;
    QStringList log;
    const auto r = sql_dump::runExport(failing, {"MariaDB", "h", 1, db->database, dir.filePath("x.sql")},
                                       [&](const QString &l) { log << l; });
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.warnings, 2);
    EXPECT_TRUE(log.contains("  ⚠ Data skip (a): refused: FROM " + db->q(db->database) + ".`a`")) << log.join('\n');
    EXPECT_TRUE(log.contains("  ⚠ DDL skip (b): refused: SHOW CREATE TABLE " + db->q(db->database) + ".`b`"));
    EXPECT_TRUE(log.contains("⚠ 2 tabel tidak lengkap (lihat ⚠ di atas)"));
    QFile f(dir.filePath("x.sql"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("CREATE TABLE `a`"));
    EXPECT_TRUE(text.contains("INSERT INTO `b` (`id`) VALUES ('1');"));
}

TEST(NativeImportCopy, DataLinesBecomeInserts) {
    const auto t = sql_dump::parseCopyStatement("-- Data for Name: t\n--\n\nCOPY public.\"We(ird\" (a, \"b c\") FROM stdin");
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.table, "public.\"We(ird\"");
    EXPECT_EQ(t.columns, "(a, \"b c\")");
    EXPECT_EQ(sql_dump::copyRowInsert(t, "1\t\\N\tO'R\\\\x\\tz\\n\\101\\x41"),
              "INSERT INTO public.\"We(ird\" (a, \"b c\") VALUES ('1', NULL, E'O''R\\\\x\tz\nAA')");
    // The escapes name bytes: an escaped UTF-8 sequence is its character.
    // A backslash before a tab makes the tab data, not a field's end.
    EXPECT_EQ(sql_dump::copyRowInsert(t, "a\\\tb\t\\\\\tc"),
              "INSERT INTO public.\"We(ird\" (a, \"b c\") VALUES ('a\tb', E'\\\\', 'c')");
    EXPECT_EQ(sql_dump::copyRowInsert(t, "caf\\303\\251\t\\xc3\\xa9t\\xc3"),
              QString::fromUtf8("INSERT INTO public.\"We(ird\" (a, \"b c\") VALUES ('café', 'ét\xEF\xBF\xBD')"));
    EXPECT_FALSE(sql_dump::parseCopyStatement("COPY t FROM stdin WITH (FORMAT csv)").ok);
    EXPECT_TRUE(sql_dump::parseCopyStatement("copy t from STDIN").ok);
}

class NativeImport : public ::testing::Test {
protected:
    QString write(const QString &name, const QByteArray &content) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    sql_dump::ImportResult import(const Scratch &db, const QString &path, QStringList &log, bool schemaTarget = false) {
        sql_dump::ImportRequest r{db.engine, db.database, path};
        r.pgSchemaTarget = schemaTarget;
        return sql_dump::runImport(*db.session, r, [&](const QString &l) { log << l; });
    }
    QTemporaryDir dir;
};

TEST_F(NativeImport, RunsDelimiterBlocksAndConditionalComments) {
    IO_SCRATCH(db, "MariaDB");
    const QString path =
        write("routines.sql",
              "/*!40101 SET NAMES utf8mb4 */;\n"
              "CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(20)) COLLATE utf8mb4_uca1400_ai_ci;\n"
              "DELIMITER ;;\n"
              "CREATE PROCEDURE fill() BEGIN INSERT INTO t VALUES (1, 'a;b'); INSERT INTO t VALUES (2, 'O\\'R'); END ;;\n"
              "DELIMITER ;\n"
              "CALL fill();\n"
              "-- trailing comment, not a statement");
    QStringList log;
    const auto r = import(*db, path, log);
    EXPECT_FALSE(r.error) << log.join('\n');
    EXPECT_EQ(r.statements, 4);
    EXPECT_EQ(db->query("SELECT v FROM " + db->table("t") + " ORDER BY id").size(), 2);
    EXPECT_EQ(db->query("SELECT v FROM " + db->table("t") + " WHERE id = 2").first().text("v"), "O'R");
    EXPECT_TRUE(log.contains("🔧 Collation uca1400 → unicode_ci (kompat lintas versi)")) << log.join('\n');
    EXPECT_EQ(log.last(), "✅ Selesai! 4 berhasil, 0 error, 0 skip");
}

TEST_F(NativeImport, RunsDollarQuotedBodiesIntoTheChosenSchema) {
    IO_SCRATCH(db, "PostgreSQL");
    db->exec("CREATE SCHEMA sales");
    const QString path = write("fn.sql", "CREATE TABLE t (id int PRIMARY KEY, v text);\n"
                                         "CREATE FUNCTION add_row(i int) RETURNS void AS $fn$ BEGIN INSERT INTO t VALUES (i, "
                                         "'C:\\;'); END $fn$ LANGUAGE plpgsql;\n"
                                         "SELECT add_row(1);\nSELECT add_row(2);\n");
    QStringList log;
    Scratch sales = *db;
    sales.database = "sales";
    const auto r = import(sales, path, log, true);
    EXPECT_FALSE(r.error) << log.join('\n');
    EXPECT_EQ(db->query("SELECT string_agg(v, ',' ORDER BY id) AS v FROM sales.t").first().text("v"), "C:\\;,C:\\;");
    EXPECT_EQ(db->query("SHOW search_path").first().entries().first().second.toString(), "\"$user\", public")
        << "the session's search path is back";
}

TEST_F(NativeImport, RefusedStatementsFailTheRunButTheRestIsApplied) {
    IO_SCRATCH(db, "SQLite");
    QByteArray sql = "CREATE TABLE t (id INTEGER PRIMARY KEY);\n";
    for (int i = 1; i <= 120; ++i) sql += "INSERT INTO t VALUES (" + QByteArray::number(i == 60 ? 59 : i) + ");\n";
    sql += "SET x = 1;\nCREATE TABLE long_named_table_for_the_progress_line (a_column_with_a_long_name TEXT, b TEXT);\n";
    QStringList log;
    const auto r = import(*db, write("many.sql", sql), log);
    EXPECT_TRUE(r.error);
    EXPECT_EQ(r.statements, 123);
    EXPECT_EQ(r.failed, 2) << log.join('\n');
    EXPECT_EQ(db->query("SELECT COUNT(*) AS n FROM t").first().text("n"), "119");
    EXPECT_TRUE(log.contains("📋 123 statements akan dieksekusi"));
    for (const char *line :
         {"  [1/123] CREATE TABLE t (id INTEGER PRIMARY KEY)", "  [51/123] INSERT INTO t VALUES (50)",
          "  [101/123] INSERT INTO t VALUES (100)", "  [123/123] CREATE TABLE long_named_table_for_the_progress_line (a_colum…"})
        EXPECT_TRUE(log.contains(line)) << line << "\n" << log.join('\n');
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString &l) { return l.startsWith("  ⚠ Skip (61): "); }))
        << log.join('\n');
    EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const QString &l) { return l.startsWith("  ⚠ Skip (122)"); }))
        << "a refused SET statement gets no line of its own";
    EXPECT_EQ(log.last(), "❌ Selesai dengan error: 121 berhasil, 2 error, 0 skip");
}

// Row statements travel in groups (one transaction, many to a packet or pipeline); a refused
// one among them must cost only itself, on every engine, wherever it falls in its group.
class NativeImportGroups : public NativeImport, public ::testing::WithParamInterface<const char *> {};

TEST_P(NativeImportGroups, OneRefusedRowAmongManyCostsOnlyItself) {
    IO_SCRATCH(db, GetParam());
    const int rows = 4500;
    for (const int bad : {2, 1999, 2000, 2001, 4500}) {
        SCOPED_TRACE(bad);
        QByteArray sql = "DROP TABLE IF EXISTS t;\nCREATE TABLE t (id INT PRIMARY KEY, v TEXT);\n";
        for (int i = 1; i <= rows; ++i) {
            const int id = i == bad ? 1 : i; // a second row with key 1
            sql += "INSERT INTO t VALUES (" + QByteArray::number(id) + ", 'row " + QByteArray::number(i) + "');\n";
        }
        QStringList log;
        const auto r = import(*db, write("rows.sql", sql), log);
        EXPECT_EQ(r.failed, 1) << log.join('\n');
        EXPECT_EQ(r.succeeded, rows + 1);
        EXPECT_EQ(db->query("SELECT COUNT(*) AS n FROM t").first().text("n"), QString::number(rows - 1));
        EXPECT_TRUE(db->query("SELECT v FROM t WHERE v = 'row " + QString::number(bad) + "'").isEmpty());
        EXPECT_EQ(db->query("SELECT v FROM t WHERE id = 1").first().text("v"), "row 1");
        const QString skip = "  ⚠ Skip (" + QString::number(bad + 2) + "): ";
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const QString &l) { return l.startsWith("  ⚠ Skip ("); }), 1);
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString &l) { return l.startsWith(skip); })) << log.join('\n');
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, NativeImportGroups, ::testing::Values("MariaDB", "PostgreSQL", "SQLite"));

// A SQLite conflict answered with FAIL keeps what a many-row INSERT wrote before the refused
// row, so such rows must not be joined: the duplicate still costs only itself.
TEST_F(NativeImport, SqliteTablesThatFailOnConflictLoseOnlyTheRefusedRow) {
    IO_SCRATCH(db, "SQLite");
    QByteArray sql = "CREATE TABLE t (id INTEGER PRIMARY KEY ON CONFLICT FAIL, v TEXT);\n";
    const int rows = 3000;
    for (int i = 1; i <= rows; ++i)
        sql += "INSERT INTO t VALUES (" + QByteArray::number(i == 1500 ? 1 : i) + ", 'row " + QByteArray::number(i) + "');\n";
    QStringList log;
    const auto r = import(*db, write("fail.sql", sql), log);
    EXPECT_EQ(r.failed, 1) << log.join('\n').left(2000).toStdString();
    EXPECT_EQ(db->query("SELECT COUNT(*) AS n FROM t").first().text("n"), QString::number(rows - 1));
}

// pg_dump's COPY blocks go through the COPY protocol; a block the server refuses is replayed
// line by line, so one bad line costs only itself and the counts stay per line.
TEST_F(NativeImport, CopyBlocksLoadWholeAndABadLineCostsOnlyItself) {
    IO_SCRATCH(db, "PostgreSQL");
    QByteArray sql = "CREATE TABLE t (id int PRIMARY KEY, v text);\nCOPY public.t (id, v) FROM stdin;\n";
    const int lines = 25000; // more than one COPY's worth
    for (int i = 1; i <= lines; ++i) sql += QByteArray::number(i) + "\tline\\t" + QByteArray::number(i) + (i % 9 ? "" : "\\\\") + "\n";
    sql += "\\.\nCOPY public.t (id, v) FROM stdin;\n";
    sql += QByteArray::number(lines + 1) + "\t\\N\n" + QByteArray::number(lines) + "\tduplicate\n" +
           QByteArray::number(lines + 2) + "\tlast\n\\.\n";
    QStringList log;
    const auto r = import(*db, write("copy.sql", sql), log);
    EXPECT_EQ(r.statements, 3 + lines + 3);
    EXPECT_EQ(r.failed, 1) << log.join('\n');
    EXPECT_EQ(r.succeeded, 1 + lines + 2);
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(db->query("SELECT COUNT(*) AS n FROM t").first().text("n"), QString::number(lines + 2));
    EXPECT_EQ(db->query("SELECT v FROM t WHERE id = 9").first().text("v"), "line\t9\\");
    EXPECT_TRUE(db->query("SELECT v FROM t WHERE id = " + QString::number(lines + 1)).first().isNull("v"));
    EXPECT_TRUE(log.contains("  [51/" + QString::number(r.statements) + "] INSERT INTO public.t (id, v) VALUES ('49', 'line\t49')"))
        << log.join('\n');
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString &l) {
        return l.startsWith("  ⚠ Skip (" + QString::number(3 + lines + 2) + "): ");
    })) << log.join('\n');
}

// The line-by-line replay of a refused block reads a field's escaped tab as data, as COPY does.
TEST_F(NativeImport, ARefusedCopyBlocksEscapedTabsStayInTheirFields) {
    IO_SCRATCH(db, "PostgreSQL");
    const QByteArray sql = "CREATE TABLE t (id int PRIMARY KEY, v text, w text);\nCOPY public.t (id, v, w) FROM stdin;\n"
                           "1\tone\tx\n2\ttab\\\there\ty\n1\tduplicate\tz\n3\t\\\\\t\\N\n\\.\n";
    QStringList log;
    const auto r = import(*db, write("tabs.sql", sql), log);
    EXPECT_EQ(r.failed, 1) << log.join('\n');
    EXPECT_EQ(db->query("SELECT COUNT(*) AS n FROM t").first().text("n"), "3") << log.join('\n');
    const Row two = db->query("SELECT v, w FROM t WHERE id = 2").value(0);
    EXPECT_EQ(two.text("v"), "tab\there");
    EXPECT_EQ(two.text("w"), "y");
    const Row three = db->query("SELECT v, w FROM t WHERE id = 3").value(0);
    EXPECT_EQ(three.text("v"), "\\");
    EXPECT_TRUE(three.isNull("w"));
}

// Rows in the native dump's form (a column list, quoted values) may load on PostgreSQL by
// COPY; whatever the table, they must end up as their INSERTs would have left them.
TEST_F(NativeImport, PostgresRowsLandAsTheirInsertsWouldWhateverTheTable) {
    IO_SCRATCH(db, "PostgreSQL");
    const int rows = 3000;
    struct Case {
        const char *name;
        QByteArray ddl;
        int duplicateAt; // a row that repeats id 1, or 0
        int failed;
        const char *lands; // where the rows are read back
        int landed;
        const char *fired = nullptr; // a statement trigger's count, as the client's INSERTs leave it
    };
    const Case cases[] = {
        {"plain table, one duplicate key", "CREATE TABLE t (id int PRIMARY KEY, v text);\n", 1500, 1, "t", rows - 1},
        {"identity that refuses given ids", "CREATE TABLE t (id int GENERATED ALWAYS AS IDENTITY PRIMARY KEY, v text);\n", 0,
         rows, "t", 0},
        {"rule that sends rows elsewhere",
         "CREATE TABLE t (id int PRIMARY KEY, v text);\nCREATE TABLE other (id int, v text);\n"
         "CREATE RULE elsewhere AS ON INSERT TO t DO INSTEAD INSERT INTO other VALUES (NEW.id, NEW.v);\n",
         0, 0, "other", rows},
        {"statement trigger fires once per INSERT",
         "CREATE TABLE t (id int PRIMARY KEY, v text);\nCREATE TABLE fired (n int);\nINSERT INTO fired VALUES (0);\n"
         "CREATE OR REPLACE FUNCTION bump() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN UPDATE fired SET n = n + 1; "
         "RETURN NULL; END$$;\nCREATE TRIGGER per_statement AFTER INSERT ON t FOR EACH STATEMENT EXECUTE FUNCTION bump();\n",
         0, 0, "t", rows, "3000"},
    };
    auto text = [](int i) {
        QString v = "row " + QString::number(i);
        if (i % 3 == 0) v += " back\\slash";
        if (i % 5 == 0) v += "\ttab\nline\r";
        if (i % 7 == 0) v += " O'R";
        return v;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray sql = "DROP TABLE IF EXISTS t, other, fired;\n" + c.ddl;
        for (int i = 1; i <= rows; ++i) {
            QString lit = "NULL";
            if (i % 11) {
                QString v = text(i);
                lit = (v.contains('\\') ? "E'" : "'") + v.replace("\\", "\\\\").replace("'", "''") + "'";
            }
            const int id = i == c.duplicateAt ? 1 : i;
            sql += "INSERT INTO \"t\" (\"id\", \"v\") VALUES ('" + QByteArray::number(id) + "', " + lit.toUtf8() + ");\n";
        }
        QStringList log;
        const auto r = import(*db, write("rows.sql", sql), log);
        EXPECT_EQ(r.failed, c.failed) << log.join('\n').left(2000).toStdString();
        const QString table = c.lands;
        EXPECT_EQ(db->query("SELECT COUNT(*) AS n FROM " + table).first().text("n"), QString::number(c.landed));
        if (c.fired) {
            EXPECT_EQ(db->query("SELECT n FROM fired").first().text("n"), c.fired);
        }
        if (c.landed == 0) continue;
        EXPECT_EQ(db->query("SELECT v FROM " + table + " WHERE id = 105").first().text("v"), text(105));
        EXPECT_TRUE(db->query("SELECT v FROM " + table + " WHERE id = 22").first().isNull("v"));
        EXPECT_EQ(db->query("SELECT v FROM " + table + " WHERE id = 1").first().text("v"), text(1));
    }
}

TEST_F(NativeImport, ReadsCompressedFilesAndStopsOnDamagedOnes) {
    IO_SCRATCH(db, "SQLite");
    const QString plain = write("x.sql", "CREATE TABLE t (v TEXT);\nINSERT INTO t VALUES ('gz');\n");
    ASSERT_EQ(ProcessRunner::runSync("gzip", {"-k", plain}).exitCode, 0);
    QStringList log;
    EXPECT_FALSE(import(*db, plain + ".gz", log).error) << log.join('\n');
    EXPECT_EQ(db->query("SELECT v FROM t").first().text("v"), "gz");

    log.clear();
    const auto damaged = import(*db, write("bad.sql.gz", "not gzip at all"), log);
    EXPECT_TRUE(damaged.error);
    EXPECT_TRUE(log.last().startsWith("❌ Error: Gagal decompress: ")) << log.join('\n');
    EXPECT_EQ(damaged.succeeded + damaged.failed, 0) << "nothing ran";

    // Upper-case .GZ is not a compressed name: read as text, its bytes are no SQL.
    log.clear();
    QFile::copy(plain + ".gz", dir.filePath("y.sql.GZ"));
    EXPECT_TRUE(import(*db, dir.filePath("y.sql.GZ"), log).error);
}

// The reader's pieces, however small its reads, are the UTF-8 of what a decoder of the whole
// file reads: the first byte-order mark only left out, bytes that are not UTF-8 as U+FFFD, a
// character cut off at the end dropped; each piece ends after a line feed or at the end.
TEST_F(NativeImport, ReaderPiecesAreTheFilesText) {
    const QByteArray files[] = {
        "\xEF\xBB\xBFSELECT 1;\n\xEF\xBB\xBFSELECT 'x';\n",
        "SELECT 'caf\xC3\xA9 \xE2\x98\x95 \xF0\x9F\x9A\x80';\nSELECT 2;",
        "SELECT '\xC3\x28 \xE2\x82\n\xED\xA0\x80 \xC0\xAF \xFF\x80';\n",
        "SELECT 'no line feed at the end \xE2\x98",
        "\n\n\xEF\xBB\xBF\n",
        "\xEF\xBB",
        "",
    };
    for (const QByteArray &file : files) {
        const QString path = write("pieces.sql", file);
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QByteArray expected = QString(decoder(file)).toUtf8();
        for (const qint64 chunk : {1, 2, 3, 7, 1 << 20}) {
            sql_dump::SqlFileReader reader(path, chunk);
            reader.open();
            QByteArray all, piece;
            while (reader.nextUtf8(piece)) {
                EXPECT_FALSE(piece.isEmpty());
                EXPECT_TRUE(piece.endsWith('\n') || all.size() + piece.size() == expected.size());
                all += piece;
            }
            EXPECT_EQ(all, expected) << file.toHex(' ').toStdString() << " in reads of " << chunk;
        }
    }
}

} // namespace

} // namespace sql_dump_roundtrip_test
