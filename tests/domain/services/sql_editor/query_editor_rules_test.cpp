// What differs between engines in a query-editor run.
#include <gtest/gtest.h>

#include "domain/models/engine_names.h"
#include "domain/services/sql_editor/query_editor_rules.h"
#include "support/qt_printers.h"

namespace query_editor_rules_test {

namespace {

using namespace QueryEditorRules;

TEST(QueryEditorRules, TransactionsByEngine) {
    const struct {
        QString engine;
        bool manual;
        const char *begin;
    } cases[] = {
        {EngineNames::mysql, true, "START TRANSACTION"},
        {EngineNames::mariadb, true, "START TRANSACTION"},
        {EngineNames::sshOnly, true, "START TRANSACTION"},
        {EngineNames::postgresql, true, "BEGIN"},
        {EngineNames::cockroachdb, true, "BEGIN"},
        {EngineNames::supabase, true, "BEGIN"},
        {EngineNames::mssql, true, "BEGIN TRANSACTION"},
        {EngineNames::sqlite, false, "START TRANSACTION"},
        {EngineNames::mongodb, false, "START TRANSACTION"},
        {EngineNames::restApi, false, "START TRANSACTION"},
        {EngineNames::firestore, false, "START TRANSACTION"},
        {"NoSQL", false, "START TRANSACTION"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(hasManualTransactions(c.engine), c.manual) << c.engine.toStdString();
        EXPECT_EQ(beginStatement(c.engine), c.begin) << c.engine.toStdString();
    }
    // The explorer's session is named by its dialect.
    EXPECT_EQ(engineOfDialect(SqlDialect::mySql), EngineNames::mysql);
    EXPECT_EQ(engineOfDialect(SqlDialect::postgreSql), EngineNames::postgresql);
    EXPECT_EQ(engineOfDialect(SqlDialect::sqlite), EngineNames::sqlite);
    EXPECT_FALSE(hasManualTransactions(engineOfDialect(SqlDialect::noSql)));
}

TEST(QueryEditorRules, DefaultSchemaStep) {
    EXPECT_EQ(schemaStepForEngine(EngineNames::mysql), SchemaStep::use);
    EXPECT_EQ(schemaStepForEngine(EngineNames::mssql), SchemaStep::use);
    EXPECT_EQ(schemaStepForEngine(EngineNames::postgresql), SchemaStep::searchPath);
    EXPECT_EQ(schemaStepForEngine(EngineNames::cockroachdb), SchemaStep::searchPath);
    for (const QString &e : {EngineNames::mariadb, EngineNames::supabase, EngineNames::sqlite, EngineNames::sshOnly})
        EXPECT_EQ(schemaStepForEngine(e), SchemaStep::none) << e.toStdString();
    EXPECT_EQ(schemaStepForDialect(SqlDialect::mySql), SchemaStep::use);
    EXPECT_EQ(schemaStepForDialect(SqlDialect::postgreSql), SchemaStep::searchPath);
    EXPECT_EQ(schemaStepForDialect(SqlDialect::sqlite), SchemaStep::none);

    EXPECT_EQ(schemaStatement(SchemaStep::use, "a`b"), "USE `a``b`");
    EXPECT_EQ(schemaStatement(SchemaStep::searchPath, "a\"b"), "SET search_path TO \"a\"\"b\"");
    for (const char *text : {"USE db", "  use db", "\nUsE x"}) EXPECT_TRUE(choosesItsOwnDatabase(text)) << text;
    for (const char *text : {"USEdb", "use\tdb", "SELECT 1; USE db", "use"}) EXPECT_FALSE(choosesItsOwnDatabase(text)) << text;
}

TEST(QueryEditorRules, ReadOnlyModes) {
    EXPECT_EQ(readOnlyModeStatement(SqlDialect::mySql, true), "SET SESSION TRANSACTION READ ONLY");
    EXPECT_EQ(readOnlyModeStatement(SqlDialect::mySql, false), "SET SESSION TRANSACTION READ WRITE");
    EXPECT_EQ(readOnlyModeStatement(SqlDialect::postgreSql, true), "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
    EXPECT_EQ(readOnlyModeStatement(SqlDialect::sqlite, false), "PRAGMA query_only = OFF");
    EXPECT_FALSE(readOnlyModeStatement(SqlDialect::noSql, true));
    EXPECT_FALSE(readOnlyModeStatement(SqlDialect::generic, true));
}

} // namespace

} // namespace query_editor_rules_test
