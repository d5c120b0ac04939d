// DatabaseDiffService on rows made here: the comparisons, the two scripts and their literals,
// and the reading order on stub sessions (the engines' own runs are in the engines test).
#include <QDateTime>
#include <gtest/gtest.h>

#include "domain/models/connection_profile.h"
#include "domain/services/db/compare/database_diff_service.h"
#include "domain/services/db/session_pool.h"
#include "support/await.h"
#include "support/manual_pool_timers.h"
#include "support/stub_session.h"

namespace database_diff_service_test {

namespace {

using S = DiffStatus;
using testawait::await;

Row col(const QString &name, const QString &type, const QString &null = "YES", const QString &key = "",
        const QString &def = "", const QString &extra = "") {
    return Row{{"Field", name}, {"Type", type}, {"Null", null}, {"Key", key}, {"Default", def}, {"Extra", extra}};
}
Row idx(const QString &name, const QString &fields, const QString &nonUnique = "1") {
    return Row{{"Key_name", name}, {"Fields", fields}, {"Non_unique", nonUnique}};
}
Row fk(const QString &name, const QString &cols, const QString &ref, const QString &refCols, const QString &del = "RESTRICT",
       const QString &upd = "RESTRICT") {
    return Row{{"fk_name", name}, {"column_name", cols}, {"ref_table", ref}, {"ref_column", refCols}, {"on_delete", del}, {"on_update", upd}};
}

const char *statusName(S s) {
    switch (s) {
    case S::same: return "same";
    case S::onlyInSource: return "src";
    case S::onlyInTarget: return "tgt";
    case S::different: return "diff";
    }
    return "?";
}
// "name:status[:change,change]" per diff, joined by " | ".
template <typename D> QString show(const QList<D> &diffs) {
    QStringList out;
    for (const D &d : diffs)
        out << d.name + ":" + statusName(d.status) + (d.changes.isEmpty() ? QString() : ":" + d.changes.join(","));
    return out.join(" | ");
}

DatabaseDiffService::Clock fixedClock(int micros) {
    const QDateTime at(QDate(2024, 3, 5), QTime(14, 7, 9, 123));
    return [=] { return std::chrono::system_clock::time_point(std::chrono::microseconds(at.toMSecsSinceEpoch() * 1000 + micros)); };
}

// The script without its five header lines and the empty line after them.
QString bodyOf(const QString &script) { return script.section('\n', 6); }

// Two sides' rows and the diffs expected from them.
struct RowsCase {
    const char *what;
    Rows source, target;
    QString expected;
};

TEST(DatabaseDiffColumns, AttributesAndOrderAsATable) {
    const RowsCase cases[] = {
        {"types compare lower-cased and trimmed", {col("a", "INT(11)")}, {col("a", "int(11) ")}, "a:same"},
        {"int(11) and int differ", {col("a", "int(11)")}, {col("a", "int")}, "a:diff:Type"},
        {"a missing default equals an empty one", {col("a", "int")}, {Row{{"Field", "a"}, {"Type", "int"}, {"Null", "YES"}, {"Key", ""}}}, "a:same"},
        {"lower-case keys are read where the others are absent",
         {Row{{"column_name", "a"}, {"type", "text"}, {"null", "NO"}}},
         {Row{{"Field", "a"}, {"Type", "TEXT"}, {"Null", "no"}}},
         "a:same"},
        {"null, key and default", {col("a", "int", "NO", "PRI", "0")}, {col("a", "int", "YES", "", "1")}, "a:diff:Null,Key,Default"},
        {"auto_increment against none", {col("id", "int", "NO", "PRI", "", "auto_increment")}, {col("id", "int", "NO", "PRI")}, "id:diff:AutoIncrement"},
        {"nextval counts as auto-increment",
         {Row{{"Field", "id"}, {"Type", "integer"}, {"Default", "nextval('t_id_seq'::regclass)"}}},
         {Row{{"Field", "id"}, {"Type", "integer"}, {"Default", ""}}},
         "id:diff:Default,AutoIncrement"},
        {"collation over the keys either row has",
         {Row{{"Field", "a"}, {"Collation", "utf8mb4_bin"}, {"Charset", "utf8mb4"}}},
         {Row{{"Field", "a"}, {"Collation", "UTF8MB4_BIN "}, {"CHARACTER_SET_NAME", "latin1"}}},
         "a:diff:Collation"},
        {"moved shared columns get Order", {col("a", "int"), col("b", "int")}, {col("b", "int"), col("a", "int")}, "a:diff:Order | b:diff:Order"},
        {"an added column moves nothing else",
         {col("x", "int"), col("a", "int"), col("b", "int")},
         {col("a", "int"), col("b", "int"), col("y", "int")},
         "a:same | b:same | x:src | y:tgt"},
        {"names sort by code units", {col("b", "int"), col("B", "int")}, {col("a", "int")}, "B:src | a:tgt | b:src"},
    };
    for (const RowsCase &c : cases)
        EXPECT_EQ(show(DatabaseDiffService::_compareColumns(c.source, c.target)), c.expected) << c.what;
}

TEST(DatabaseDiffIndexesAndKeys, NormalisedComparisonsAsATable) {
    const RowsCase indexCases[] = {
        {"quoted and bare fields with directions are equal", {idx("i", "`a` ASC, `b` DESC")}, {idx("i", "\"a\",b")}, "i:same"},
        {"column lists and uniqueness", {idx("i", "a", "0"), idx("j", "a,b")}, {idx("i", "a"), idx("j", "b,a")}, "i:diff:unique | j:diff:columns"},
        {"an empty name is left out", {idx("", "a"), idx("k", "a")}, {}, "k:src"},
        {"a failed read on one side leaves every index on the other", {}, {idx("PRIMARY", "`id` ASC", "0"), idx("u", "`e` ASC", "0")}, "PRIMARY:tgt | u:tgt"},
    };
    for (const RowsCase &c : indexCases) EXPECT_EQ(show(DatabaseDiffService::_compareIndexes(c.source, c.target)), c.expected) << c.what;

    const RowsCase fkCases[] = {
        {"rules compare without case and blanks", {fk("f", "a", "p", "id", "SET NULL")}, {fk("f", "`a`", "p", "id", "set  null")}, "f:same"},
        {"another referenced table", {fk("f", "a", "p", "id")}, {fk("f", "a", "q", "id")}, "f:diff:ref_table"},
        {"a composite key in pairs equals the joined form",
         {fk("f", "a", "p", "x"), fk("f", "b", "p", "y")},
         {fk("f", "a, b", "p", "x, y")},
         "f:same"},
        {"a composite key differing in its first pair is seen",
         {fk("f", "a", "p", "x"), fk("f", "b", "p", "y")},
         {fk("f", "c", "p", "x"), fk("f", "b", "p", "y")},
         "f:diff:columns"},
    };
    for (const RowsCase &c : fkCases) EXPECT_EQ(show(DatabaseDiffService::_compareForeignKeys(c.source, c.target)), c.expected) << c.what;
}

TEST(DatabaseDiffPgTypes, ComposedFromTheTypeQuery) {
    auto type = [](const char *dt, QVariant len, QVariant prec, QVariant scale) {
        return DatabaseDiffService::_composePgType(Row{{"data_type", dt}, {"character_maximum_length", len},
                                                       {"numeric_precision", prec}, {"numeric_scale", scale}, {"udt_name", "x"}});
    };
    EXPECT_EQ(type("character varying", "255", QVariant(), QVariant()), "character varying(255)");
    EXPECT_EQ(type("numeric", QVariant(), "10", "2"), "numeric(10,2)");
    EXPECT_EQ(type("integer", QVariant(), "32", "0"), "integer");
    EXPECT_EQ(DatabaseDiffService::_composePgType(Row{{"udt_name", "int4"}}), "int4");
    EXPECT_EQ(DatabaseDiffService::pgTypeQuery("sales_tgt", "o'rders").section(" WHERE ", 1),
              "table_name = 'o''rders' AND table_schema = 'sales_tgt' ORDER BY ordinal_position");
    EXPECT_EQ(DatabaseDiffService::pgTypeQuery("db", "sales.orders").section(" WHERE ", 1),
              "table_name = 'orders' AND table_schema = 'sales' ORDER BY ordinal_position")
        << "a browse-all name is split at its first dot";
}

TEST(DatabaseDiffLiterals, DefaultsAndValuesByForm) {
    struct Default {
        const char *value;
        const char *clause;
    } defaults[] = {{"", ""},
                    {"NULL", " DEFAULT NULL"},
                    {"current_timestamp() ON UPDATE", " DEFAULT current_timestamp() ON UPDATE"},
                    {"CURRENT_DATE", " DEFAULT CURRENT_DATE"},
                    {"now()", " DEFAULT now()"},
                    {"-1.5", " DEFAULT -1.5"},
                    {"1.", " DEFAULT '1.'"},
                    {"O'Brien", " DEFAULT 'O''Brien'"},
                    {"a\\b;\n--", " DEFAULT 'a\\\\b;\n--'"}};
    for (const Default &d : defaults)
        EXPECT_EQ(DatabaseDiffService::_mysqlDefaultClause(Row{{"Default", QString::fromUtf8(d.value)}}), d.clause) << d.value;

    const QDateTime utc(QDate(2024, 1, 2), QTime(3, 4, 5, 60), Qt::UTC);
    struct Value {
        QVariant value;
        const char *mysql, *pg, *sqlite;
    } values[] = {
        {QVariant(), "NULL", "NULL", "NULL"},
        {QVariant(42), "42", "42", "42"},
        {QVariant(2.0), "2.0", "2.0", "2.0"},
        {QVariant(true), "1", "true", "1"},
        {QVariant(utc), "'2024-01-02T03:04:05.060Z'", "'2024-01-02T03:04:05.060Z'", "'2024-01-02T03:04:05.060Z'"},
        {QVariant(QByteArray("\x01\xff", 2)), "0x01ff", "'\\x01ff'", "X'01ff'"},
        {QVariant(QVariantList{1, 255, 256}), "0x01ff00", "'\\x01ff00'", "X'01ff00'"},
        {QVariant(QString("it's a\\b")), "'it''s a\\\\b'", "'it''s a\\b'", "'it''s a\\b'"},
    };
    for (const Value &v : values) {
        EXPECT_EQ(DatabaseDiffService::_escVal(v.value, SqlDialect::mySql), v.mysql) << v.mysql;
        EXPECT_EQ(DatabaseDiffService::_escVal(v.value, SqlDialect::postgreSql), v.pg) << v.pg;
        EXPECT_EQ(DatabaseDiffService::_escVal(v.value, SqlDialect::sqlite), v.sqlite) << v.sqlite;
    }
}

TEST(DatabaseDiffScript, HeaderWithAFixedClock) {
    const SchemaDiffResult empty = DatabaseDiffService::assemble({}, SqlDialect::mySql);
    EXPECT_EQ(DatabaseDiffService::generateAlterScript(empty, "MariaDB", "shop", fixedClock(0)),
              "-- Auto-generated schema sync script\n"
              "-- Engine: MariaDB | Target DB: shop\n"
              "-- Generated at: 2024-03-05 14:07:09.123\n"
              "-- Apply order: tables → columns → indexes → foreign keys\n"
              "-- NOTE: destructive DROP statements are commented out (skipped on Apply)\n"
              "\n"
              "-- Tidak ada perbedaan struktur yang perlu di-sync.\n");
    EXPECT_TRUE(DatabaseDiffService::generateAlterScript(empty, "MariaDB", "shop", fixedClock(456))
                    .contains("-- Generated at: 2024-03-05 14:07:09.123456\n"));
}

TableSchemaDiff sourceOnly(const QString &name, Rows cols, Rows idxs = {}, Rows fks = {}, QString create = {}) {
    TableSchemaDiff t;
    t.tableName = name;
    t.status = S::onlyInSource;
    t.sourceColumns = std::move(cols);
    t.sourceIndexes = std::move(idxs);
    t.sourceForeignKeys = std::move(fks);
    t.createSql = std::move(create);
    return t;
}
TableSchemaDiff targetOnly(const QString &name) {
    TableSchemaDiff t;
    t.tableName = name;
    t.status = S::onlyInTarget;
    return t;
}
TableSchemaDiff both(const QString &name, const Rows &sc, const Rows &tc, const Rows &si = {}, const Rows &ti = {},
                     const Rows &sf = {}, const Rows &tf = {}) {
    TableSchemaDiff t;
    t.tableName = name;
    t.columns = DatabaseDiffService::_compareColumns(sc, tc);
    t.indexes = DatabaseDiffService::_compareIndexes(si, ti);
    t.foreignKeys = DatabaseDiffService::_compareForeignKeys(sf, tf);
    t.sourceColumns = sc;
    t.status = S::different;
    return t;
}

TEST(DatabaseDiffScript, GoldenScriptsAsATable) {
    const QString create = "CREATE TABLE `orders` (\n"
                           "  `id` int(11) NOT NULL AUTO_INCREMENT,\n"
                           "  `user_id` int(11) DEFAULT NULL,\n"
                           "  PRIMARY KEY (`id`),\n"
                           "  KEY `ix_user` (`user_id`),\n"
                           "  CONSTRAINT `fk_user` FOREIGN KEY (`user_id`) REFERENCES `users` (`id`) ON DELETE CASCADE\n"
                           ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";
    struct Case {
        const char *what;
        QList<TableSchemaDiff> tables;
        SqlDialect form;
        QString body;
    } cases[] = {
        {"only same tables", {[] { TableSchemaDiff t; t.tableName = "a"; return t; }()}, SqlDialect::mySql,
         "-- Tidak ada perbedaan struktur yang perlu di-sync.\n"},
        {"target-only drop is commented", {targetOnly("old`t")}, SqlDialect::mySql,
         "-- ═══ TABLES ═══\n-- ── Table old`t exists only in Target [DESTRUCTIVE] ──\n-- DROP TABLE `shop`.`old``t`;\n\n"},
        {"the server's CREATE rewritten, its foreign key moved",
         {sourceOnly("orders", {col("id", "int(11)", "NO", "PRI", "", "auto_increment")}, {idx("ix_user", "`user_id` ASC")},
                     {fk("fk_user", "user_id", "users", "id", "CASCADE", "RESTRICT")}, create)},
         SqlDialect::mySql,
         "-- ═══ TABLES ═══\n-- ── CREATE TABLE orders (source-only) ──\n"
         "CREATE TABLE IF NOT EXISTS `shop`.`orders` (\n"
         "  `id` int(11) NOT NULL AUTO_INCREMENT,\n"
         "  `user_id` int(11) DEFAULT NULL,\n"
         "  PRIMARY KEY (`id`),\n"
         "  KEY `ix_user` (`user_id`)\n"
         ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;\n\n"
         "-- ═══ FOREIGN KEYS ═══\n"
         "ALTER TABLE `shop`.`orders` ADD CONSTRAINT `fk_user` FOREIGN KEY (`user_id`) REFERENCES `shop`.`users` (`id`) ON DELETE CASCADE ON UPDATE RESTRICT;\n\n"},
        {"built from columns with the primary key and defaults",
         {sourceOnly("t", {col("id", "int", "NO", "PRI", "", "auto_increment"), col("n", "varchar(20)", "YES", "", "O'Brien"),
                           col("at", "datetime", "NO", "", "CURRENT_TIMESTAMP")})},
         SqlDialect::mySql,
         "-- ═══ TABLES ═══\n-- ── CREATE TABLE t (source-only) ──\n"
         "CREATE TABLE IF NOT EXISTS `shop`.`t` (\n"
         "  `id` int NOT NULL AUTO_INCREMENT,\n"
         "  `n` varchar(20) NULL DEFAULT 'O''Brien',\n"
         "  `at` datetime NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
         "  PRIMARY KEY (`id`)\n);\n\n"},
        {"order only: MODIFY with the unchanged definition", {both("t", {col("a", "int"), col("b", "int")}, {col("b", "int"), col("a", "int")})},
         SqlDialect::mySql,
         "-- ═══ COLUMNS ═══\n-- ── Columns: t ──\n"
         "ALTER TABLE `shop`.`t` MODIFY COLUMN `a` int NULL;\n"
         "ALTER TABLE `shop`.`t` MODIFY COLUMN `b` int NULL;\n\n"},
        {"order only in the PostgreSQL form gives the heading alone",
         {both("t", {col("a", "int"), col("b", "int")}, {col("b", "int"), col("a", "int")})}, SqlDialect::postgreSql,
         "-- ═══ COLUMNS ═══\n-- ── Columns: t ──\n\n"},
        {"columns added, dropped and changed in the PostgreSQL form, schema-qualified",
         {both("t", {col("id", "integer", "NO", "PRI"), col("n", "text", "NO", "", "'x'::text"),
                     col("s", "integer", "NO", "", "nextval('t_s_seq'::regclass)")},
               {col("id", "integer", "NO", "PRI"), col("n", "varchar", "YES"), col("gone", "int")})},
         SqlDialect::postgreSql,
         "-- ═══ COLUMNS ═══\n-- ── Columns: t ──\n"
         "-- [DESTRUCTIVE] column exists only in Target\n-- ALTER TABLE \"shop\".\"t\" DROP COLUMN \"gone\";\n"
         "ALTER TABLE \"shop\".\"t\" ALTER COLUMN \"n\" TYPE text;\n"
         "ALTER TABLE \"shop\".\"t\" ALTER COLUMN \"n\" SET NOT NULL;\n"
         "ALTER TABLE \"shop\".\"t\" ALTER COLUMN \"n\" SET DEFAULT 'x'::text;\n"
         "ALTER TABLE \"shop\".\"t\" ADD COLUMN \"s\" serial NOT NULL;\n\n"},
        {"indexes: recreate note, PRIMARY note, target-only drop",
         {both("t", {col("a", "int")}, {col("a", "int")}, {idx("PRIMARY", "`a`", "0"), idx("i", "`a`")},
               {idx("PRIMARY", "`b`", "0"), idx("i", "`a`", "0"), idx("old", "`a`")})},
         SqlDialect::mySql,
         "-- ═══ INDEXES ═══\n-- ── Indexes: t ──\n"
         "-- [MANUAL] PRIMARY KEY differs on t — review manually\n"
         "-- [DESTRUCTIVE] recreate index (drop old, then create):\n-- DROP INDEX `i` ON `shop`.`t`;\n"
         "CREATE INDEX `i` ON `shop`.`t` (`a`);\n"
         "-- [DESTRUCTIVE] index exists only in Target\n-- DROP INDEX `old` ON `shop`.`t`;\n\n"},
        {"a composite foreign key recreated as one constraint, PostgreSQL",
         {both("t", {col("a", "int")}, {col("a", "int")}, {}, {}, {fk("f", "a", "p", "x", "CASCADE", "NO ACTION"), fk("f", "b", "p", "y", "CASCADE", "NO ACTION")},
               {fk("f", "a", "p", "x", "NO ACTION", "NO ACTION"), fk("f", "b", "p", "y", "NO ACTION", "NO ACTION")})},
         SqlDialect::postgreSql,
         "-- ═══ FOREIGN KEYS ═══\n-- ── Foreign Keys: t ──\n"
         "-- [DESTRUCTIVE] recreate FK (drop old, then add):\n-- ALTER TABLE \"shop\".\"t\" DROP CONSTRAINT \"f\";\n"
         "ALTER TABLE \"shop\".\"t\" ADD CONSTRAINT \"f\" FOREIGN KEY (\"a\", \"b\") REFERENCES \"shop\".\"p\" (\"x\", \"y\") ON DELETE CASCADE ON UPDATE NO ACTION;\n\n"},
        {"a new PostgreSQL table with a serial key and its indexes, browse-all name",
         {sourceOnly("sales.o\"rd", {col("id", "integer", "NO", "PRI", "nextval('o_id_seq'::regclass)"), col("e", "text", "YES")},
                     {idx("o_pkey", "id", "0"), idx("o_e", "e", "0")})},
         SqlDialect::postgreSql,
         "-- ═══ TABLES ═══\n-- ── CREATE TABLE sales.o\"rd (source-only) ──\n"
         "CREATE TABLE IF NOT EXISTS \"sales\".\"o\"\"rd\" (\n  \"id\" serial NOT NULL,\n  \"e\" text,\n  PRIMARY KEY (\"id\")\n);\n\n"
         "-- ═══ INDEXES ═══\n"
         "CREATE UNIQUE INDEX \"o_pkey\" ON \"sales\".\"o\"\"rd\" (id);\nCREATE UNIQUE INDEX \"o_e\" ON \"sales\".\"o\"\"rd\" (e);\n\n"},
        {"SQLite: unqualified, manual notes for what it cannot alter",
         {both("t", {col("a", "INTEGER", "NO")}, {col("a", "TEXT")}, {}, {}, {fk("fk_0", "a", "p", "id")}, {}),
          sourceOnly("n", {col("id", "INTEGER", "NO", "PRI"), col("p", "INTEGER", "YES", "", "'O''Brien'")}, {}, {fk("fk_0", "p", "t", "a", "CASCADE", "NO ACTION")})},
         SqlDialect::sqlite,
         "-- ═══ TABLES ═══\n-- ── CREATE TABLE n (source-only) ──\n"
         "CREATE TABLE IF NOT EXISTS `n` (\n  `id` INTEGER NOT NULL,\n  `p` INTEGER NULL DEFAULT 'O''Brien',\n  PRIMARY KEY (`id`),\n"
         "  FOREIGN KEY (`p`) REFERENCES `t` (`a`) ON DELETE CASCADE ON UPDATE NO ACTION\n);\n\n"
         "-- ═══ COLUMNS ═══\n-- ── Columns: t ──\n-- [MANUAL] change column a of t by hand (SQLite)\n\n"
         "-- ═══ FOREIGN KEYS ═══\n-- ── Foreign Keys: t ──\n-- [MANUAL] foreign key fk_0 on t: rebuild the table by hand (SQLite)\n\n"},
    };
    for (Case &c : cases) {
        const SchemaDiffResult r = DatabaseDiffService::assemble(c.tables, c.form);
        EXPECT_EQ(bodyOf(DatabaseDiffService::generateAlterScript(r, "X", "shop", fixedClock(0))).toStdString(), c.body.toStdString()) << c.what;
    }
}

TEST(DatabaseDiffScript, TransformedCreateKeepsItsClosingAndQualifies) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"CREATE TABLE `t` (\n  `a` int,\n  CONSTRAINT `f` FOREIGN KEY (`a`) REFERENCES `p` (`id`)\n)",
         "CREATE TABLE IF NOT EXISTS `db`.`t` (\n  `a` int\n);"},
        {"CREATE TABLE `src`.`t` (\n  `a` int,\n  constraint `f` foreign key (`a`) references `p` (`id`)\n) ;  ",
         "CREATE TABLE IF NOT EXISTS `db`.`t` (\n  `a` int\n) ;"},
        {"CREATE TABLE `t` (\n  `a` int\n) ENGINE=InnoDB;", "CREATE TABLE IF NOT EXISTS `db`.`t` (\n  `a` int\n) ENGINE=InnoDB;"},
    };
    for (const Case &c : cases) EXPECT_EQ(DatabaseDiffService::_transformMysqlCreate(c.in, "db", "t"), c.out) << c.in;
}

Row data(std::initializer_list<QPair<QString, QVariant>> cells) { return Row(cells); }

TEST(DatabaseDiffData, PairingByKeyText) {
    Rows source, target;
    for (int i = 1; i <= 10; ++i) source << data({{"id", QString::number(i)}, {"v", "x"}});
    target << data({{"id", "2"}, {"v", QVariant()}}) << data({{"id", "3"}, {"v", "y"}}) << data({{"id", "11"}, {"v", "z"}})
           << data({{"id", "1"}, {"v", "x"}, {"extra", "e"}}) << data({{"id", "4"}, {"v", "x"}, {"extra", ""}});
    source[1].set("v", "");
    const TableDataDiffResult r = DatabaseDiffService::pairRows(source, target, "id", 500);
    QStringList keys, statuses;
    for (const RowDiff &d : r.rows) {
        keys << d.pk;
        statuses << d.pk + ":" + statusName(d.status) + (d.changedColumns.isEmpty() ? "" : ":" + d.changedColumns.join(","));
    }
    EXPECT_EQ(keys.join(","), "1,10,11,2,3,4,5,6,7,8,9") << "key texts sort by code units";
    EXPECT_EQ(statuses.join(" "), "1:diff:extra 10:src 11:tgt 2:same 3:diff:v 4:same 5:src 6:src 7:src 8:src 9:src");
    EXPECT_EQ(r.sameCount + r.differentCount + r.onlyInSourceCount + r.onlyInTargetCount, r.rows.size());
    EXPECT_FALSE(r.truncated);
    EXPECT_TRUE(DatabaseDiffService::pairRows(source, {}, "id", 10).truncated) << "a side that fills the limit";

    const Rows nullKeys{data({{"id", QVariant()}, {"v", "a"}}), data({{"v", "b"}})};
    const TableDataDiffResult n = DatabaseDiffService::pairRows(nullKeys, {}, "id", 500);
    ASSERT_EQ(n.rows.size(), 1);
    EXPECT_EQ(n.rows[0].pk, "__null__");
    EXPECT_TRUE(n.rows[0].keyIsNull);
    EXPECT_EQ(n.rows[0].source->text("v"), "b") << "the later row wins";
}

TEST(DatabaseDiffData, SyncScriptsAsATable) {
    Rows source{data({{"id", "1"}, {"name", "O'Brien\\x"}}), data({{"id", "2"}, {"name", "b"}}), data({{"id", QVariant()}, {"name", "n\nl"}}),
                data({{"id", "5"}})};
    Rows target{data({{"id", "2"}, {"name", "c"}}), data({{"id", "3"}, {"name", "t"}}), data({{"id", QVariant()}, {"name", "m"}})};
    TableDataDiffResult r = DatabaseDiffService::pairRows(source, target, "id", 500);
    r.tableName = "users";
    r.targetTable = "users_copy";
    const QString header = "-- Data Sync Script: users\n-- Engine: E | Target: shop\n-- Generated: 2024-03-05 14:07:09.123\n-- Source → Target\n\n";
    struct Case {
        const char *what;
        SqlDialect form;
        bool deletes, inserts, updates, truncated;
        QString body;
    } cases[] = {
        {"MySQL form into the compared target table", SqlDialect::mySql, true, true, true, false,
         "-- ── UPSERT (Source Only: 2 rows) ──────────\n"
         "INSERT INTO `shop`.`users_copy` (`id`, `name`) VALUES ('1', 'O''Brien\\\\x') ON DUPLICATE KEY UPDATE `name` = VALUES(`name`);\n"
         "INSERT INTO `shop`.`users_copy` (`id`) VALUES ('5');\n"
         "\n-- ── UPDATE (Different: 2 rows) ──────────\n"
         "UPDATE `shop`.`users_copy` SET `name` = 'b' WHERE `id` = '2';\n"
         "-- Row with a NULL key skipped (no UPDATE or DELETE): id=NULL, name='n\\nl'\n"
         "\n-- ── DELETE (Target Only: 1 rows) ──────────\n"
         "DELETE FROM `shop`.`users_copy` WHERE `id` = '3';\n"},
        {"PostgreSQL form, schema-qualified", SqlDialect::postgreSql, false, true, false, false,
         "-- ── UPSERT (Source Only: 2 rows) ──────────\n"
         "INSERT INTO \"shop\".\"users_copy\" (\"id\", \"name\") VALUES ('1', 'O''Brien\\x') ON CONFLICT (\"id\") DO UPDATE SET \"name\" = EXCLUDED.\"name\";\n"
         "INSERT INTO \"shop\".\"users_copy\" (\"id\") VALUES ('5') ON CONFLICT (\"id\") DO NOTHING;\n"},
        {"SQLite upserts, unqualified", SqlDialect::sqlite, false, true, false, false,
         "-- ── UPSERT (Source Only: 2 rows) ──────────\n"
         "INSERT INTO `users_copy` (`id`, `name`) VALUES ('1', 'O''Brien\\x') ON CONFLICT (`id`) DO UPDATE SET `name` = excluded.`name`;\n"
         "INSERT INTO `users_copy` (`id`) VALUES ('5') ON CONFLICT (`id`) DO NOTHING;\n"},
        {"a partial comparison writes no deletes", SqlDialect::mySql, true, false, false, true,
         "\n-- ── DELETE (Target Only: 1 rows) ──────────\n"
         "-- Comparison hit its row limit: no DELETE written, rows beyond it may still exist in the source\n"},
        {"every switch off", SqlDialect::mySql, false, false, false, false, "-- Tidak ada perbedaan yang perlu di-sync.\n"},
    };
    for (const Case &c : cases) {
        TableDataDiffResult in = r;
        in.targetDialect = c.form;
        in.truncated = c.truncated;
        const QString script = DatabaseDiffService::generateDataSyncScript(in, "E", "id", c.deletes, c.inserts, c.updates, "shop", fixedClock(0));
        EXPECT_EQ(script.toStdString(), (header + c.body).toStdString()) << c.what;
    }

    TableDataDiffResult keyOnly = DatabaseDiffService::pairRows({data({{"id", "1"}})}, {data({{"id", "1"}, {"x", "v"}})}, "id", 500);
    keyOnly.tableName = "t";
    keyOnly.rows[0].changedColumns = {"id"};
    EXPECT_TRUE(DatabaseDiffService::generateDataSyncScript(keyOnly, "E", "id", false, false, true, "shop", fixedClock(0))
                    .endsWith("rows) ──────────\n"))
        << "only the key column changed: no UPDATE";
}

// Catalogue answers by table, a log of the calls in their order, and failures on demand.
class CatalogSession : public StubSession {
public:
    using StubSession::StubSession;
    QHash<QString, Rows> columns, indexes, fks;
    Rows tables;
    QStringList calls;
    bool failIndexes = false, failTables = false;
    QFuture<Rows> getTables(const QString &db) override {
        calls << "tables " + db;
        return failTables ? async::failed<Rows>(QStringLiteral("no tables here")) : async::ready(tables);
    }
    QFuture<Rows> getTableSchema(const QString &, const QString &t) override {
        calls << "columns " + t;
        return async::ready(columns.value(t));
    }
    QFuture<Rows> getTableIndexes(const QString &, const QString &t) override {
        calls << "indexes " + t;
        return failIndexes ? async::failed<Rows>(QStringLiteral("index read failed")) : async::ready(indexes.value(t));
    }
    QFuture<Rows> getForeignKeys(const QString &, const QString &t) override {
        calls << "fks " + t;
        return async::ready(fks.value(t));
    }
    QFuture<Rows> queryData(const QString &sql) override {
        calls << sql.section(' ', 0, 2);
        return async::failed<Rows>(QStringLiteral("not MySQL"));
    }
};

class DatabaseDiffReading : public ::testing::Test {
protected:
    std::shared_ptr<CatalogSession> src = std::make_shared<CatalogSession>(), tgt = std::make_shared<CatalogSession>(SqlDialect::postgreSql);
    std::shared_ptr<testenv::ManualPoolTimers> timers = std::make_shared<testenv::ManualPoolTimers>();
    SessionPool pool{[this](const QString &engine) -> std::shared_ptr<BaseSession> { return engine == "S" ? src : tgt; }, timers};
    ConnectionProfile sp{"s", "", "S", "h", 1, "", ""}, tp{"t", "", "T", "h", 2, "", ""};
};

TEST_F(DatabaseDiffReading, TablesOneCallAfterAnotherAndLeasesBack) {
    auto names = [](std::initializer_list<const char *> n) {
        Rows rows;
        for (const char *x : n) rows << Row{{"name", QString(x)}};
        return rows;
    };
    src->tables = names({"users", "Users", "shared"});
    tgt->tables = names({"users", "shared", "old"});
    src->columns["shared"] = {col("a", "int")};
    tgt->columns["shared"] = {col("a", "int")};
    tgt->indexes["shared"] = {idx("i", "a")};
    src->failIndexes = true;
    const SchemaDiffResult r = await(DatabaseDiffService::compareSchema(sp, "a", tp, "b", &pool));
    QStringList got;
    for (const TableSchemaDiff &t : r.tables) got << t.tableName + ":" + statusName(t.status);
    EXPECT_EQ(got.join(" "), "Users:src old:tgt shared:diff users:same");
    EXPECT_EQ(show(r.tables[2].indexes), "i:tgt") << "a failed source index read";
    EXPECT_EQ(r.totalTables, 4);
    EXPECT_EQ(r.onlyInSourceCount + r.onlyInTargetCount + r.differentCount + r.sameCount, 4);
    EXPECT_EQ(r.targetDialect, SqlDialect::postgreSql);
    EXPECT_EQ(src->calls.join(", "), "tables a, columns Users, indexes Users, fks Users, SHOW CREATE TABLE, columns shared, "
                                     "indexes shared, fks shared, columns users, indexes users, fks users");
    EXPECT_EQ(pool.holderCount("s").value_or(-1), 0);
    EXPECT_EQ(pool.holderCount("t").value_or(-1), 0);

    tgt->failTables = true;
    EXPECT_EQ(testawait::failureOf(DatabaseDiffService::compareSchema(sp, "a", tp, "b", &pool)), "no tables here")
        << "the real message reaches the caller";
    EXPECT_EQ(pool.holderCount("s").value_or(-1), 0) << "a failure gives both leases back";
    EXPECT_EQ(pool.holderCount("t").value_or(-1), 0);
}

} // namespace

} // namespace database_diff_service_test
