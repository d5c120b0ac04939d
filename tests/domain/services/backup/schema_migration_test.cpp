// The backup screen's schema diff: the column rules on small rows, and comparisons of two
// databases (MariaDB) and two schemas or databases (PostgreSQL) on the harness's servers,
// whose runnable statements then run on the target.
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/backup/schema_migration.h"
#include "domain/services/db/io/db_io_scratch.h"
#include "domain/services/db/session_factory.h"
#include "support/loopback_peers.h"

namespace schema_migration_test {

namespace {

using namespace schema_migration;

TEST(SchemaMigrationColumns, DefinitionsSignaturesAndNames) {
    struct Case {
        const char *what;
        Row column;
        bool pg;
        QString def;
    } cases[] = {
        {"not null with number",
         {{"Field", "n"}, {"Type", "int(11)"}, {"Null", "NO"}, {"Default", "5"}},
         false,
         "`n` int(11) NOT NULL DEFAULT 5"},
        // DESCRIBE gives a text default bare; it becomes a literal.
        {"text default",
         {{"Field", "who"}, {"Type", "varchar(20)"}, {"Null", "YES"}, {"Default", "O'Brien"}},
         false,
         "`who` varchar(20) DEFAULT 'O''Brien'"},
        {"null default in any case", {{"Field", "x"}, {"Type", "int"}, {"Null", "YES"}, {"Default", "NuLL"}}, false, "`x` int"},
        {"only NO is not null", {{"Field", "x"}, {"Type", "int"}, {"Null", "no"}}, false, "`x` int"},
        {"missing type", {{"Field", "x"}}, false, "`x` text"},
        {"quote in the name", {{"Field", "a`b"}, {"Type", "int"}}, false, "`a``b` int"},
        {"timestamp default stays a function",
         {{"Field", "t"}, {"Type", "timestamp"}, {"Default", "current_timestamp()"}},
         false,
         "`t` timestamp DEFAULT current_timestamp()"},
        // PostgreSQL defaults are expressions and stay raw.
        {"pg expression",
         {{"Field", "s\"q"}, {"Type", "text"}, {"Null", "NO"}, {"Default", "'a'::text"}},
         true,
         "\"s\"\"q\" text NOT NULL DEFAULT 'a'::text"},
    };
    for (const Case &c : cases) EXPECT_EQ(_colDef(c.column, c.pg), c.def) << c.what;

    EXPECT_EQ(_colSig({{"Type", "VARCHAR(20)"}, {"Null", "YES"}}),
              _colSig({{"Type", "varchar(20)"}, {"Null", "YES"}, {"Default", QVariant()}}));
    EXPECT_NE(_colSig({{"Type", "int"}, {"Null", "YES"}}), _colSig({{"Type", "int"}, {"Null", "YES"}, {"Default", "0"}}));
    EXPECT_NE(_colSig({{"Type", "int"}, {"Null", "YES"}}), _colSig({{"Type", "int"}, {"Null", "NO"}}));

    EXPECT_EQ(_qTable(true, "sales.Or\"der"), "\"sales\".\"Or\"\"der\"");
    EXPECT_EQ(_qTable(true, ".hidden"), "\".hidden\"");
    EXPECT_EQ(_qTable(false, "a.b`c"), "`a.b``c`");
}

TEST(SchemaMigrationColumns, Guards) {
    const ConnectionProfile my("a", "A", "MariaDB", "h", 1, "u", "p"), pg("b", "B", "PostgreSQL", "h", 2, "u", "p");
    EXPECT_EQ(guard(std::nullopt, "x", my, "y").value_or(""), "Pilih koneksi & database SUMBER dulu di tab Backup.");
    EXPECT_EQ(guard(my, "", my, "y").value_or(""), "Pilih koneksi & database SUMBER dulu di tab Backup.");
    EXPECT_EQ(guard(my, "x", std::nullopt, "y").value_or(""), "Pilih koneksi & database TARGET.");
    EXPECT_EQ(guard(my, "x", my, "").value_or(""), "Pilih koneksi & database TARGET.");
    EXPECT_EQ(guard(my, "x", pg, "y").value_or(""),
              "Engine sumber (MariaDB) & target (PostgreSQL) berbeda — diff tidak didukung.");
    EXPECT_FALSE(guard(my, "x", my, "y"));
}

std::unique_ptr<BaseSession> open(const Side &side) {
    std::unique_ptr<BaseSession> s = SessionFactory::create(side.profile.engine);
    iotest::wait(s->connect(connectProfile(side)));
    return s;
}

Outcome diff(const Side &source, const Side &target) {
    auto a = open(source), b = open(target);
    Outcome o = compare(*a, source, *b, target, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    iotest::wait(a->dispose());
    iotest::wait(b->dispose());
    return o;
}

// The statements a user would run: every line that is not a comment, cut after each ";".
QStringList runnable(const QString &script) {
    QStringList out, current;
    for (const QString &line : script.split('\n')) {
        if (line.startsWith("--") || line.trimmed().isEmpty()) continue;
        current << line;
        if (line.endsWith(';')) {
            out << current.join('\n');
            current.clear();
        }
    }
    return out;
}

QString body(const QString &script) { return script.section('\n', 9); }

const char *kHeaderTail =
    "-- CATATAN: review dulu sebelum dijalankan. Baris DROP & MODIFY\n--         sengaja di-comment demi keamanan.\n";

class SchemaDiffOnServer : public ::testing::TestWithParam<const char *> {};

TEST_P(SchemaDiffOnServer, IdenticalThenDifferentThenMigrated) {
    const QString engine = GetParam();
    const bool pg = engine == "PostgreSQL";
    IO_SCRATCH(src, engine);
    IO_SCRATCH(tgt, engine);
    for (auto *db : {src.get(), tgt.get()})
        db->exec("CREATE TABLE " + db->table("same") + " (id INT PRIMARY KEY, name VARCHAR(20) NOT NULL)");
    const Side source{src->profile, src->database}, target{tgt->profile, tgt->database};

    Outcome o = diff(source, target);
    const QString bars = "-- " + QString(52, QChar(0x2550));
    EXPECT_TRUE(o.script.startsWith(bars + "\n-- Schema Migration — buat TARGET menyamai SUMBER\n-- Sumber : " +
                                    src->profile.host + "/" + src->database + " (1 tabel)\n"));
    EXPECT_TRUE(o.script.contains("-- Generated: 2026-01-02T03:04:05.000\n" + QString(kHeaderTail) + bars + "\n\n"));
    EXPECT_EQ(body(o.script), "-- ✅ Tidak ada perbedaan skema. Sumber & target identik.\n");
    EXPECT_EQ(o.newTables + o.extraTables + o.changedTables, 0);

    // Source: a new table, new columns (a text default with a quote, a null default) and a
    // default from none to a value; target: an extra table and an extra column.
    src->exec("CREATE TABLE " + src->table("fresh") + " (id INT PRIMARY KEY, label VARCHAR(10))");
    src->exec("ALTER TABLE " + src->table("same") + " ADD COLUMN who VARCHAR(20) DEFAULT 'O''Brien'");
    src->exec("ALTER TABLE " + src->table("same") + " ADD COLUMN maybe INT DEFAULT NULL");
    src->exec("ALTER TABLE " + src->table("same") + " ADD COLUMN score INT DEFAULT 5");
    tgt->exec("ALTER TABLE " + tgt->table("same") + " ADD COLUMN score INT");
    tgt->exec("ALTER TABLE " + tgt->table("same") + " ADD COLUMN leftover INT");
    tgt->exec("CREATE TABLE " + tgt->table("old") + " (id INT)");

    o = diff(source, target);
    EXPECT_EQ(o.newTables, 1);
    EXPECT_EQ(o.extraTables, 1);
    EXPECT_EQ(o.changedTables, 1);
    const QString q = pg ? "\"" : "`";
    const auto n = [&](const QString &name) { return q + name + q; };
    const QString b = body(o.script);
    EXPECT_TRUE(b.startsWith("-- ===== Tabel baru (ada di sumber, belum ada di target) =====\n")) << b;
    if (pg) {
        EXPECT_TRUE(b.contains("CREATE TABLE \"fresh\" (\n  \"id\" integer NOT NULL,\n  \"label\" character varying\n);\n\n"))
            << b;
    } else {
        EXPECT_TRUE(b.contains("CREATE TABLE `fresh` (")) << "the server's own CREATE TABLE\n" << b;
    }
    EXPECT_TRUE(b.contains("-- ===== Tabel berlebih di target (di-comment) =====\n-- DROP TABLE " + n("old") + ";\n\n")) << b;
    EXPECT_TRUE(b.contains("-- ===== Perubahan kolom (tabel yang sama di kedua DB) =====\n-- Tabel " + n("same") + "\n")) << b;
    EXPECT_TRUE(b.contains("ALTER TABLE " + n("same") + " ADD COLUMN " + n("maybe") + (pg ? " integer;\n" : " int(11);\n"))) << b;
    EXPECT_TRUE(b.contains("-- beda definisi kolom \"score\": target[")) << b;
    if (!pg) {
        EXPECT_TRUE(b.contains("-- ALTER TABLE `same` MODIFY COLUMN `score` int(11) DEFAULT 5;\n")) << b;
    } else {
        EXPECT_TRUE(b.contains("-- ALTER TABLE \"same\" ALTER COLUMN \"score\" TYPE integer;\n")) << b;
    }
    EXPECT_TRUE(
        b.contains("-- ALTER TABLE " + n("same") + " DROP COLUMN " + n("leftover") + ";  -- ada di target, tidak di sumber\n"))
        << b;
    EXPECT_FALSE(b.contains("\nDROP ")) << "nothing destructive is runnable";

    // The runnable statements run on the target and add what was missing.
    const QStringList statements = runnable(o.script);
    // The new table and the two new columns; the changed default stays a comment.
    EXPECT_EQ(statements.size(), 3) << statements.join("\n---\n");
    for (const QString &s : statements) EXPECT_NO_THROW(tgt->exec(s)) << s;
    tgt->exec("INSERT INTO " + tgt->table("same") + " (id, name) VALUES (1, 'x')");
    EXPECT_EQ(testpeers::cells(tgt->query("SELECT who, maybe FROM " + tgt->table("same")), {"who", "maybe"}), "O'Brien,NULL");
    o = diff(source, target);
    EXPECT_EQ(o.newTables, 0);
    EXPECT_EQ(o.extraTables, 1);
    EXPECT_EQ(o.changedTables, 1) << "only the commented score and leftover remain";
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaDiffOnServer, ::testing::Values("MariaDB", "PostgreSQL"));

// A PostgreSQL profile without a database compares whole databases: "schema.table" names,
// split into two quoted parts; a CockroachDB profile on the same server gets the same form.
TEST(SchemaDiffPg, WholeDatabasesAndThePostgreSqlFamily) {
    IO_SCRATCH(src, "PostgreSQL");
    IO_SCRATCH(tgt, "PostgreSQL");
    src->exec("CREATE SCHEMA other");
    src->exec("CREATE TABLE other.\"Nt\" (id INT)");
    ConnectionProfile a = src->profile, b = tgt->profile;
    a.dbName.reset();
    b.dbName.reset();
    Outcome o = diff({a, src->pgDatabase}, {b, tgt->pgDatabase});
    EXPECT_EQ(o.newTables, 1);
    EXPECT_TRUE(o.script.contains("CREATE TABLE \"other\".\"Nt\" (\n  \"id\" integer\n);\n")) << o.script;

    a.engine = b.engine = "CockroachDB";
    o = diff({a, src->pgDatabase}, {b, tgt->pgDatabase});
    EXPECT_TRUE(o.script.contains("CREATE TABLE \"other\".\"Nt\"")) << o.script;
    EXPECT_FALSE(o.script.contains("`"));
}

} // namespace

} // namespace schema_migration_test
