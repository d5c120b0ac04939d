// The statements the script dialogs offer: the quote-aware cut of a generated script, with its
// line comments dropped, on the script forms and on texts a source database may hand over.
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "domain/services/db/compare/database_diff_service.h"
#include "domain/services/db/sql/script_cutter.h"

namespace script_cutter_test {

namespace {

using D = SqlDialect;

struct CutCase {
    const char *what;
    QString script;
    D form;
    QStringList expected;
};

TEST(ScriptCutter, StatementsAsATable) {
    const CutCase cases[] = {
        // The script's own shapes.
        {"header and section comment lines", "-- Schema sync\n-- Target: shop\n\n-- ═══ TABLES ═══\nCREATE TABLE a (x int);\n", D::mySql,
         {"CREATE TABLE a (x int)"}},
        {"a comment line inside a statement goes, the other lines stay",
         "CREATE TABLE t (\n  id int,\n  -- note\n  n text\n);\n", D::postgreSql, {"CREATE TABLE t (\n  id int,\n  n text\n)"}},
        {"a commented drop gives nothing, the re-creation stays",
         "-- [DESTRUCTIVE] recreate index (drop old, then create):\n-- DROP INDEX `i` ON `shop`.`t`;\nCREATE INDEX `i` ON `shop`.`t` (`a`);\n",
         D::mySql, {"CREATE INDEX `i` ON `shop`.`t` (`a`)"}},
        {"a comments-only script", "-- one\n-- two;\n\n-- three\n", D::mySql, {}},
        {"a trailing comment after the last statement", "SELECT 1; -- done\n", D::mySql, {"SELECT 1"}},
        // What a source database may hand over inside the script.
        {"a default holding a quote, a terminator, a drop and a comment",
         "ALTER TABLE `t` ADD COLUMN `c` text DEFAULT ''';\n DROP TABLE x;\n--';\nSELECT 2;\n", D::mySql,
         {"ALTER TABLE `t` ADD COLUMN `c` text DEFAULT ''';\n DROP TABLE x;\n--'", "SELECT 2"}},
        {"the same default in the PostgreSQL form",
         "ALTER TABLE \"t\" ADD COLUMN \"c\" text DEFAULT ''';\n DROP TABLE x;\n--';\nSELECT 2;\n", D::postgreSql,
         {"ALTER TABLE \"t\" ADD COLUMN \"c\" text DEFAULT ''';\n DROP TABLE x;\n--'", "SELECT 2"}},
        {"a COMMENT with a terminator and a line break",
         "CREATE TABLE `t` (\n  `a` int COMMENT 'one;\ntwo'\n) COMMENT='x;\n-- y';\n", D::mySql,
         {"CREATE TABLE `t` (\n  `a` int COMMENT 'one;\ntwo'\n) COMMENT='x;\n-- y'"}},
        {"a backtick name holding a quote and a terminator", "CREATE TABLE `a'b;\nc` (x int);\nSELECT 1;\n", D::mySql,
         {"CREATE TABLE `a'b;\nc` (x int)", "SELECT 1"}},
        {"a doubled quote", "INSERT INTO t VALUES ('it''s;\n-- kept');\n", D::sqlite, {"INSERT INTO t VALUES ('it''s;\n-- kept')"}},
        {"a backslash before a quote in the MySQL form", "SELECT 'a\\';\n-- b';\nSELECT 3;\n", D::mySql,
         {"SELECT 'a\\';\n-- b'", "SELECT 3"}},
        {"the PostgreSQL form reads no backslash escape in a plain text", "SELECT 'a\\';\n-- c\nSELECT 3;\n", D::postgreSql,
         {"SELECT 'a\\'", "SELECT 3"}},
        {"a dollar-quoted body keeps its comments", "CREATE FUNCTION f() RETURNS int AS $$ -- one;\nSELECT 1 $$ LANGUAGE sql;\n",
         D::postgreSql, {"CREATE FUNCTION f() RETURNS int AS $$ -- one;\nSELECT 1 $$ LANGUAGE sql"}},
        {"an escape string whose quote begins a 64-character window of the splitter",
         QString(61, 'x') + ";\nE'a\\';\nK;\n", D::postgreSql, {QString(61, 'x'), "E'a\\';\nK;"}},
        {"a comment between CREATE and TRIGGER keeps the SQLite trigger body whole",
         "CREATE -- c\nTRIGGER t AFTER INSERT ON a BEGIN SELECT 1; END;\nSELECT 2;\n", D::sqlite,
         {"CREATE \nTRIGGER t AFTER INSERT ON a BEGIN SELECT 1; END", "SELECT 2"}},
        {"a hash comment in the MySQL form", "SELECT 1 # tail ;\n;\n", D::mySql, {"SELECT 1"}},
    };
    for (const CutCase &c : cases) EXPECT_EQ(cutScriptStatements(c.script, c.form), c.expected) << c.what;
}

// The line splitter the script dialog once had, as a reference on scripts that hold no quoted
// line break: cut at ";" before a line end, then drop blank and "--" lines.
QStringList lineCut(const QString &script) {
    QStringList out;
    static const QRegularExpression end(QStringLiteral(";[ \\t]*\\r?\\n"));
    for (const QString &piece : script.split(end)) {
        QStringList kept;
        for (const QString &line : piece.split('\n')) {
            const QString t = line.trimmed();
            if (!t.isEmpty() && !t.startsWith(QLatin1String("--"))) kept << line;
        }
        const QString s = kept.join('\n').trimmed();
        if (!s.isEmpty()) out << s;
    }
    return out;
}

Row col(const QString &name, const QString &type, const QString &null = "YES", const QString &key = "", const QString &def = "") {
    return Row{{"Field", name}, {"Type", type}, {"Null", null}, {"Key", key}, {"Default", def}, {"Extra", ""}};
}

TEST(ScriptCutter, GeneratedScriptsGiveTheLineSplittersStatements) {
    TableSchemaDiff created;
    created.tableName = "t";
    created.status = DiffStatus::onlyInSource;
    created.sourceColumns = {col("id", "int", "NO", "PRI"), col("n", "varchar(20)", "YES", "", "0")};
    created.sourceIndexes = {Row{{"Key_name", "ix_n"}, {"Fields", "`n`"}, {"Non_unique", "1"}}};
    TableSchemaDiff changed;
    changed.tableName = "u";
    changed.status = DiffStatus::different;
    changed.sourceColumns = {col("a", "int"), col("b", "text", "NO")};
    changed.columns = DatabaseDiffService::_compareColumns(changed.sourceColumns, {col("a", "bigint"), col("gone", "int")});
    TableSchemaDiff dropped;
    dropped.tableName = "old";
    dropped.status = DiffStatus::onlyInTarget;
    for (D form : {D::mySql, D::postgreSql, D::sqlite}) {
        const SchemaDiffResult r = DatabaseDiffService::assemble({created, changed, dropped}, form);
        const QString script = DatabaseDiffService::generateAlterScript(r, "X", "shop");
        const QStringList statements = cutScriptStatements(script, form);
        EXPECT_FALSE(statements.isEmpty());
        EXPECT_EQ(statements, lineCut(script)) << script.toStdString();
    }
}

} // namespace

} // namespace script_cutter_test
