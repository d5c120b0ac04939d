#include <gtest/gtest.h>

#include <functional>

#include "domain/services/db/sql/sql_formatter_service.h"
#include "domain/services/db/sql/table_ddl.h"

namespace table_ddl_test {

namespace {

Row col(const char *field, const char *type, const char *null, const char *key = "", QVariant dflt = {}, const char *extra = "") {
    return Row{{"Field", field}, {"Type", type}, {"Null", null}, {"Key", key}, {"Default", dflt}, {"Extra", extra}};
}

// A MariaDB table as the designer loads it: describe rows plus the catalogue's extras.
DesignerChanges mysqlOrders() {
    DesignerChanges c;
    c.database = "shop";
    c.table = "orders";
    auto add = [&](const Row &r, FieldInfo info = {}) {
        c.fields << std::make_shared<FieldRow>(FieldRow::fromMap(r, SqlDialect::mySql, info));
    };
    add(col("id", "int(10) unsigned", "NO", "PRI", {}, "auto_increment"), FieldInfo{"", QString(), "", false, ""});
    add(col("status", "varchar(20)", "NO", "", "new"), FieldInfo{"", QString("'new'"), "", false, ""});
    add(col("note", "text", "YES"), FieldInfo{"", QString(), "", false, ""});
    add(col("e", "enum('a','b')", "NO", "", "a"), FieldInfo{"the e", QString("'a'"), "", false, ""});
    add(col("ts", "timestamp", "NO", "", "CURRENT_TIMESTAMP", "DEFAULT_GENERATED on update CURRENT_TIMESTAMP"),
        FieldInfo{"", QString("CURRENT_TIMESTAMP"), "", false, ""});
    add(col("g", "int(11)", "YES", "", {}, "VIRTUAL GENERATED"), FieldInfo{"", QString(), "`n` * 2", false, ""});
    // MariaDB: a nullable column without a default reports the default NULL.
    add(col("memo", "varchar(50)", "YES"), FieldInfo{"", QString("NULL"), "", false, "", "utf8mb4_bin", "utf8mb4"});
    c.existingIndexes = {Row{{"Key_name", "PRIMARY"}, {"Fields", "`id` ASC"}, {"Non_unique", "0"}, {"Index_type", "BTREE"}},
                         Row{{"Key_name", "idx_st"},
                             {"Fields", "`status` ASC, `e` DESC"},
                             {"Non_unique", "1"},
                             {"Index_type", "BTREE"},
                             {"Comment", "by state's order"}}};
    c.primaryIndexNames = {"PRIMARY"};
    c.existingForeignKeys = {Row{{"fk_name", "fk_old"},
                                 {"column_name", "id"},
                                 {"ref_table", "parent"},
                                 {"ref_column", "pid"},
                                 {"on_delete", "CASCADE"},
                                 {"on_update", "RESTRICT"}}};
    c.existingTriggers = {Row{{"Trigger", "trg_old"}, {"Timing", "AFTER"}, {"Event", "INSERT"}, {"Statement", "SET @x = 1"}}};
    return c;
}

// The same table as PostgreSQL describes it.
DesignerChanges postgresOrders() {
    DesignerChanges c;
    c.database = "shop";
    c.table = "orders";
    auto add = [&](const char *name, const char *dataType, const char *formatted, const char *null, const char *key,
                   QVariant dflt, const char *comment = "") {
        Row r{{"Field", name},       {"Type", dataType},      {"Null", null},        {"Key", key},       {"Default", dflt},
              {"column_name", name}, {"data_type", dataType}, {"is_nullable", null}, {"column_key", key}};
        c.fields << std::make_shared<FieldRow>(
            FieldRow::fromMap(r, SqlDialect::postgreSql, FieldInfo{comment, std::nullopt, "", false, formatted}));
    };
    add("id", "integer", "integer", "NO", "PRI", "nextval('orders_id_seq'::regclass)");
    add("status", "character varying", "character varying(20)", "NO", "", "'new'::character varying");
    add("note", "text", "text", "YES", "", {}, "a note");
    add("at", "timestamp with time zone", "timestamp(3) with time zone", "YES", "", {});
    c.existingIndexes = {Row{{"Key_name", "orders_pkey"}, {"Fields", "id"}, {"Non_unique", "0"}},
                         Row{{"Key_name", "idx_st"}, {"Fields", "status"}, {"Non_unique", "1"}}};
    c.primaryIndexNames = {"orders_pkey"};
    c.constraintIndexNames = {"orders_pkey"};
    return c;
}

FieldRowPtr field(DesignerChanges &c, const QString &name) {
    for (const FieldRowPtr &f : c.fields)
        if (f->originalName == name) return f;
    return nullptr;
}

void edit(DesignerChanges &c, const QString &name, const std::function<void(FieldRow &)> &change) {
    FieldRowPtr f = field(c, name);
    change(*f);
    if (!c.modified.contains(f)) c.modified << f;
}

void drop(DesignerChanges &c, const QString &name) {
    FieldRowPtr f = field(c, name);
    c.dropped << f;
    c.fields.removeAll(f);
    c.modified.removeAll(f);
}

FieldRowPtr newField(const char *name, const char *type, const char *length = "", bool notNull = false, const char *dflt = "",
                     const char *comment = "") {
    auto f = std::make_shared<FieldRow>(FieldRow::empty());
    f->name = name;
    f->type = type;
    f->length = length;
    f->notNull = notNull;
    f->defaultValue = dflt;
    f->comment = comment;
    return f;
}

QStringList sqlOf(const DdlScript &script) {
    QStringList out;
    for (const DdlStatement &s : script.statements) out << s.sql;
    return out;
}

struct Case {
    const char *name;
    std::function<void(DesignerChanges &)> change;
    QStringList expected;
};

} // namespace

TEST(TableDdl, FieldRowsFromSchemaRows) {
    const FieldRow u = FieldRow::fromMap(col("id", "int(11) unsigned", "no", "PRI"));
    EXPECT_EQ(u.type, "INT");
    EXPECT_EQ(u.length, "11");
    EXPECT_EQ(u.typeSuffix, " unsigned");
    EXPECT_TRUE(u.notNull) << "compared in capitals";
    EXPECT_TRUE(u.isPrimaryKey);
    const FieldRow d = FieldRow::fromMap(col("p", "decimal(10,2)", "YES"));
    EXPECT_EQ(d.length + "," + d.decimals, "10,2");
    const FieldRow e = FieldRow::fromMap(col("e", "enum('x','y')", "YES"));
    EXPECT_EQ(e.type, "ENUM");
    EXPECT_TRUE(e.length.isEmpty());
    EXPECT_EQ(e.typeSuffix, "('x','y')");
    const QList<QPair<QString, QString>> pg = {{"character varying(20)", "VARCHAR"},
                                               {"timestamp(3) without time zone", "TIMESTAMP"},
                                               {"timestamp with time zone", "TIMESTAMPTZ"},
                                               {"double precision", "DOUBLE PRECISION"},
                                               {"integer", "INT"},
                                               {"numeric(12,4)", "NUMERIC"},
                                               {"USER-DEFINED", "USER-DEFINED"}};
    for (const auto &[formatted, type] : pg)
        EXPECT_EQ(FieldRow::fromMap(Row{{"Field", "c"}, {"Type", "x"}}, SqlDialect::postgreSql,
                                    FieldInfo{"", std::nullopt, "", false, formatted})
                      .type,
                  type)
            << formatted.toStdString();
}

TEST(TableDdl, MySqlStatementsPerEdit) {
    const QString T = "ALTER TABLE `shop`.`orders`";
    const QList<Case> cases = {
        {"nothing pending", [](DesignerChanges &) {}, {}},
        {"type change keeps NOT NULL and the quoted default",
         [](DesignerChanges &c) { edit(c, "status", [](FieldRow &f) { f.length = "30"; }); },
         {T + " MODIFY COLUMN `status` VARCHAR(30) NOT NULL DEFAULT 'new'"}},
        {"a rename names the old column",
         [](DesignerChanges &c) { edit(c, "status", [](FieldRow &f) { f.name = "state"; }); },
         {T + " CHANGE COLUMN `status` `state` VARCHAR(20) NOT NULL DEFAULT 'new'"}},
        {"unsigned and auto_increment survive; the key column gets no second PRIMARY KEY",
         [](DesignerChanges &c) { edit(c, "id", [](FieldRow &f) { f.comment = "the key's"; }); },
         {T + " MODIFY COLUMN `id` INT(10) unsigned NOT NULL AUTO_INCREMENT COMMENT 'the key''s'"}},
        {"widening an unsigned key keeps it unsigned",
         [](DesignerChanges &c) {
             edit(c, "id", [](FieldRow &f) {
                 f.type = "BIGINT";
                 f.length = "";
             });
         },
         {T + " MODIFY COLUMN `id` BIGINT unsigned NOT NULL AUTO_INCREMENT"}},
        {"enum values and the column comment survive",
         [](DesignerChanges &c) { edit(c, "e", [](FieldRow &f) { f.notNull = false; }); },
         {T + " MODIFY COLUMN `e` ENUM('a','b') DEFAULT 'a' COMMENT 'the e'"}},
        {"DEFAULT_GENERATED is not written back",
         [](DesignerChanges &c) { edit(c, "ts", [](FieldRow &f) { f.comment = "x"; }); },
         {T + " MODIFY COLUMN `ts` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP COMMENT 'x'"}},
        {"a generated column is written from its expression",
         [](DesignerChanges &c) { edit(c, "g", [](FieldRow &f) { f.comment = "twice"; }); },
         {T + " MODIFY COLUMN `g` INT(11) GENERATED ALWAYS AS (`n` * 2) VIRTUAL COMMENT 'twice'"}},
        {"NOT NULL on a column whose default is NULL leaves that default out; the collation stays",
         [](DesignerChanges &c) { edit(c, "memo", [](FieldRow &f) { f.notNull = true; }); },
         {T + " MODIFY COLUMN `memo` VARCHAR(50) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL"}},
        {"a number type takes no collation",
         [](DesignerChanges &c) {
             edit(c, "memo", [](FieldRow &f) {
                 f.type = "INT";
                 f.length = "";
             });
         },
         {T + " MODIFY COLUMN `memo` INT DEFAULT NULL"}},
        {"a renamed column is dropped by its own name",
         [](DesignerChanges &c) {
             edit(c, "note", [](FieldRow &f) { f.name = "status"; });
             drop(c, "note");
         },
         {T + " DROP COLUMN `note`"}},
        {"defaults: keywords stay, texts are escaped, a quoted literal is kept",
         [](DesignerChanges &c) {
             c.added << newField("who", "VARCHAR", "10", false, "O'Brien\\")
                     << newField("at", "DATETIME", "", true, "current_timestamp") << newField("q", "VARCHAR", "5", false, "'x'")
                     << newField("", "INT") << newField("bare", "VARCHAR");
         },
         {T + " ADD COLUMN `who` VARCHAR(10) DEFAULT 'O''Brien\\\\'",
          T + " ADD COLUMN `at` DATETIME NOT NULL DEFAULT current_timestamp", T + " ADD COLUMN `q` VARCHAR(5) DEFAULT 'x'",
          T + " ADD COLUMN `bare` VARCHAR(255)"}},
        {"indexes: drop first, primary key form, composite unique",
         [](DesignerChanges &c) {
             c.droppedIndexes << "PRIMARY"
                              << "idx_st";
             c.addedIndexes << Row{{"Key_name", "u_se"},
                                   {"Fields", table_ddl::indexFields({"status", "e"}, SqlDialect::mySql)},
                                   {"Non_unique", "0"}}
                            << Row{{"Key_name", "ft"}, {"Fields", "`note` ASC"}, {"Non_unique", "1"}, {"Index_type", "FULLTEXT"}};
         },
         {T + " DROP PRIMARY KEY", T + " DROP INDEX `idx_st`", T + " ADD UNIQUE INDEX `u_se` (`status` ASC, `e` ASC)",
          T + " ADD FULLTEXT INDEX `ft` (`note` ASC)"}},
        {"the primary key applied again is replaced in one statement",
         [](DesignerChanges &c) {
             c.droppedIndexes << "PRIMARY";
             c.addedIndexes << Row{{"Key_name", "PRIMARY"},
                                   {"Fields", table_ddl::indexFields({"id", "status"}, SqlDialect::mySql)},
                                   {"Non_unique", "0"}};
         },
         {T + " DROP PRIMARY KEY, ADD PRIMARY KEY (`id` ASC, `status` ASC)"}},
        {"a foreign key over two columns, referenced table qualified, unknown action refused",
         [](DesignerChanges &c) {
             c.droppedForeignKeys << "fk_old";
             c.addedForeignKeys << Row{{"fk_name", "fk_ab"},   {"column_name", "a, b"},  {"ref_table", "parent"},
                                       {"ref_column", "x, y"}, {"on_delete", "cascade"}, {"on_update", "DROP TABLE x"}};
         },
         {T + " DROP FOREIGN KEY `fk_old`", T + " ADD CONSTRAINT `fk_ab` FOREIGN KEY (`a`, `b`) REFERENCES `shop`.`parent` (`x`, "
                                                "`y`) ON DELETE CASCADE ON UPDATE RESTRICT"}},
        {"triggers are qualified with the database",
         [](DesignerChanges &c) {
             c.droppedTriggers << "trg_old";
             c.addedTriggers << Row{{"Trigger", "trg"},
                                    {"Timing", "BEFORE"},
                                    {"Event", "UPDATE"},
                                    {"Statement", "BEGIN\n  SET NEW.a = 1;\n  SET NEW.b = 'x;y';\nEND"}};
         },
         {"DROP TRIGGER IF EXISTS `shop`.`trg_old`", "CREATE TRIGGER `shop`.`trg` BEFORE UPDATE ON `shop`.`orders` FOR EACH "
                                                     "ROW\nBEGIN\n  SET NEW.a = 1;\n  SET NEW.b = 'x;y';\nEND"}},
        {"a body of several statements gets its BEGIN ... END; one statement stays bare",
         [](DesignerChanges &c) {
             c.addedTriggers << Row{{"Trigger", "t2"},
                                    {"Timing", "BEFORE"},
                                    {"Event", "INSERT"},
                                    {"Statement", "SET NEW.a = 1; SET NEW.b = 'x;y';"}}
                             << Row{{"Trigger", "t3"},
                                    {"Timing", "BEFORE"},
                                    {"Event", "INSERT"},
                                    {"Statement", "SET NEW.a = 2;"}};
         },
         {"CREATE TRIGGER `shop`.`t2` BEFORE INSERT ON `shop`.`orders` FOR EACH ROW\nBEGIN\n  SET NEW.a = 1;\n  SET NEW.b = "
          "'x;y';\nEND",
          "CREATE TRIGGER `shop`.`t3` BEFORE INSERT ON `shop`.`orders` FOR EACH ROW\nSET NEW.a = 2"}},
        {"a trigger body holding the preview's delimiter",
         [](DesignerChanges &c) {
             c.addedTriggers << Row{
                 {"Trigger", "t$"}, {"Timing", "AFTER"}, {"Event", "DELETE"}, {"Statement", "BEGIN\n  SET @a = '$$;';\nEND"}};
         },
         {"CREATE TRIGGER `shop`.`t$` AFTER DELETE ON `shop`.`orders` FOR EACH ROW\nBEGIN\n  SET @a = '$$;';\nEND"}},
        {"table comment escaped",
         [](DesignerChanges &c) {
             c.tableComment = "it's \\ ok";
             c.commentChanged = true;
         },
         {T + " COMMENT = 'it''s \\\\ ok'"}},
        {"identifiers with quote characters",
         [](DesignerChanges &c) {
             c.table = "we`ird";
             c.added << newField("na`me", "INT");
         },
         {"ALTER TABLE `shop`.`we``ird` ADD COLUMN `na``me` INT"}},
    };
    for (const Case &k : cases) {
        DesignerChanges c = mysqlOrders();
        k.change(c);
        const DdlScript script = table_ddl::generate(c, SqlDialect::mySql);
        EXPECT_EQ(sqlOf(script), k.expected) << k.name;
        EXPECT_TRUE(script.unsupported.isEmpty()) << k.name;
        // The preview text splits into exactly these statements with the shared splitter.
        EXPECT_EQ(SqlFormatterService::splitScript(script.text(SqlDialect::mySql), SqlDialect::mySql), k.expected) << k.name;
    }
}

TEST(TableDdl, MySqlEnumWithoutValuesIsNotWritten) {
    DesignerChanges c = mysqlOrders();
    c.added << newField("kind", "ENUM");
    edit(c, "status", [](FieldRow &f) {
        f.type = "SET";
        f.length = "";
    });
    edit(c, "e", [](FieldRow &f) { f.comment = "kept"; }); // an existing ENUM keeps its values
    const DdlScript script = table_ddl::generate(c, SqlDialect::mySql);
    EXPECT_EQ(script.unsupported.size(), 2) << script.unsupported.join(" | ").toStdString();
    EXPECT_TRUE(script.unsupported.join(" ").contains("kind: an ENUM column needs its list of values"));
}

TEST(TableDdl, MySqlDropsCarryTheStatementThatPutsThemBack) {
    DesignerChanges c = mysqlOrders();
    c.droppedIndexes << "idx_st"
                     << "PRIMARY";
    c.droppedForeignKeys << "fk_old";
    c.droppedTriggers << "trg_old";
    QStringList restores;
    for (const DdlStatement &s : table_ddl::generate(c, SqlDialect::mySql).statements) restores << s.restore;
    EXPECT_EQ(restores,
              (QStringList{"ALTER TABLE `shop`.`orders` ADD INDEX `idx_st` (`status` ASC, `e` DESC) COMMENT 'by state''s order'",
                           "ALTER TABLE `shop`.`orders` ADD PRIMARY KEY (`id` ASC)",
                           "ALTER TABLE `shop`.`orders` ADD CONSTRAINT `fk_old` FOREIGN KEY (`id`) REFERENCES `shop`.`parent` "
                           "(`pid`) ON DELETE CASCADE ON UPDATE RESTRICT",
                           "CREATE TRIGGER `shop`.`trg_old` AFTER INSERT ON `shop`.`orders` FOR EACH ROW\nSET @x = 1"}));

    // A primary key replaced in one statement is put back in one.
    DesignerChanges replaced = mysqlOrders();
    replaced.droppedIndexes << "PRIMARY";
    replaced.addedIndexes << Row{{"Key_name", "PRIMARY"}, {"Fields", "`id` ASC, `status` ASC"}, {"Non_unique", "0"}};
    const auto statements = table_ddl::generate(replaced, SqlDialect::mySql).statements;
    ASSERT_EQ(statements.size(), 1);
    EXPECT_EQ(statements[0].restore, "ALTER TABLE `shop`.`orders` DROP PRIMARY KEY, ADD PRIMARY KEY (`id` ASC)");
}

TEST(TableDdl, PostgresStatementsPerEdit) {
    const QString T = "ALTER TABLE \"shop\".\"orders\"";
    const QList<Case> cases = {
        {"rename, type, NOT NULL, default and comment, each its own statement",
         [](DesignerChanges &c) {
             edit(c, "status", [](FieldRow &f) {
                 f.name = "state";
                 f.length = "40";
                 f.notNull = false;
                 f.defaultValue = "draft";
                 f.comment = "it's";
             });
         },
         {T + " RENAME COLUMN \"status\" TO \"state\"",
          T + " ALTER COLUMN \"state\" TYPE VARCHAR(40) USING \"state\"::VARCHAR(40)",
          T + " ALTER COLUMN \"state\" DROP NOT NULL", T + " ALTER COLUMN \"state\" SET DEFAULT 'draft'",
          "COMMENT ON COLUMN \"shop\".\"orders\".\"state\" IS 'it''s'"}},
        {"an unchanged type keeps its precision; clearing a default and a comment",
         [](DesignerChanges &c) {
             edit(c, "note", [](FieldRow &f) { f.comment = ""; });
             edit(c, "status", [](FieldRow &f) { f.defaultValue = ""; });
             edit(c, "at", [](FieldRow &f) { f.notNull = true; });
         },
         {"COMMENT ON COLUMN \"shop\".\"orders\".\"note\" IS NULL", T + " ALTER COLUMN \"status\" DROP DEFAULT",
          T + " ALTER COLUMN \"at\" SET NOT NULL"}},
        {"added column with its comment; dropped column",
         [](DesignerChanges &c) {
             c.added << newField("qty", "INT", "", true, "0", "how many");
             drop(c, "note");
         },
         {T + " DROP COLUMN \"note\"", T + " ADD COLUMN \"qty\" INT NOT NULL DEFAULT '0'",
          "COMMENT ON COLUMN \"shop\".\"orders\".\"qty\" IS 'how many'"}},
        {"indexes and the primary-key constraint",
         [](DesignerChanges &c) {
             c.droppedIndexes << "orders_pkey"
                              << "idx_st";
             c.addedIndexes << Row{{"Key_name", "u_st"},
                                   {"Fields", table_ddl::indexFields({"status", "at"}, SqlDialect::postgreSql)},
                                   {"Non_unique", "0"}};
         },
         {T + " DROP CONSTRAINT \"orders_pkey\"", "DROP INDEX \"shop\".\"idx_st\"",
          "CREATE UNIQUE INDEX \"u_st\" ON \"shop\".\"orders\" (\"status\" ASC, \"at\" ASC)"}},
        {"the primary key applied again stays the primary key",
         [](DesignerChanges &c) {
             c.droppedIndexes << "orders_pkey";
             c.addedIndexes << Row{{"Key_name", "orders_pkey"},
                                   {"Fields", table_ddl::indexFields({"id", "status"}, SqlDialect::postgreSql)},
                                   {"Non_unique", "0"}};
         },
         {T + " DROP CONSTRAINT \"orders_pkey\"", T + " ADD CONSTRAINT \"orders_pkey\" PRIMARY KEY (\"id\", \"status\")"}},
        {"foreign keys",
         [](DesignerChanges &c) {
             c.droppedForeignKeys << "fk_old";
             c.addedForeignKeys << Row{{"fk_name", "fk_ab"},   {"column_name", "a, b"},   {"ref_table", "parent"},
                                       {"ref_column", "x, y"}, {"on_delete", "SET NULL"}, {"on_update", "NO ACTION"}};
         },
         {T + " DROP CONSTRAINT \"fk_old\"", T + " ADD CONSTRAINT \"fk_ab\" FOREIGN KEY (\"a\", \"b\") REFERENCES "
                                                 "\"shop\".\"parent\" (\"x\", \"y\") ON DELETE SET NULL ON UPDATE NO "
                                                 "ACTION"}},
        {"a trigger body becomes a function that returns the row",
         [](DesignerChanges &c) {
             c.droppedTriggers << "trg_old";
             c.addedTriggers << Row{{"Trigger", "trg"},
                                    {"Timing", "BEFORE"},
                                    {"Event", "INSERT"},
                                    {"Statement", "BEGIN\n  NEW.status := 'a;b';\nEND"}};
         },
         {"DROP TRIGGER IF EXISTS \"trg_old\" ON \"shop\".\"orders\"",
          "CREATE OR REPLACE FUNCTION \"shop\".\"trg_fn\"() RETURNS trigger LANGUAGE plpgsql AS $wf_trigger$\nBEGIN\n  "
          "NEW.status := 'a;b';\n  "
          "RETURN NEW;\nEND;\n$wf_trigger$",
          "CREATE TRIGGER \"trg\" BEFORE INSERT ON \"shop\".\"orders\" FOR EACH ROW EXECUTE FUNCTION \"shop\".\"trg_fn\"()"}},
        {"a loaded trigger that calls a function keeps calling it",
         [](DesignerChanges &c) {
             c.addedTriggers << Row{
                 {"Trigger", "t2"}, {"Timing", "AFTER"}, {"Event", "DELETE"}, {"Statement", "EXECUTE FUNCTION audit()"}};
         },
         {"CREATE TRIGGER \"t2\" AFTER DELETE ON \"shop\".\"orders\" FOR EACH ROW EXECUTE FUNCTION audit()"}},
        {"table comment",
         [](DesignerChanges &c) {
             c.tableComment = "a\\b";
             c.commentChanged = true;
         },
         {"COMMENT ON TABLE \"shop\".\"orders\" IS E'a\\\\b'"}},
    };
    for (const Case &k : cases) {
        DesignerChanges c = postgresOrders();
        k.change(c);
        const DdlScript script = table_ddl::generate(c, SqlDialect::postgreSql);
        EXPECT_EQ(sqlOf(script), k.expected) << k.name;
        EXPECT_TRUE(script.transactional);
        EXPECT_EQ(SqlFormatterService::splitScript(script.text(SqlDialect::postgreSql), SqlDialect::postgreSql), k.expected)
            << k.name;
    }
    DesignerChanges serial = postgresOrders();
    edit(serial, "id", [](FieldRow &f) { f.type = "BIGSERIAL"; });
    const DdlScript refused = table_ddl::generate(serial, SqlDialect::postgreSql);
    EXPECT_TRUE(refused.statements.isEmpty());
    ASSERT_EQ(refused.unsupported.size(), 1);
    EXPECT_TRUE(refused.unsupported[0].startsWith("id: BIGSERIAL exists only for new columns"));

    DesignerChanges browseAll = postgresOrders();
    browseAll.database = "appdb";
    browseAll.table = "sales.orders";
    browseAll.commentChanged = true;
    EXPECT_EQ(sqlOf(table_ddl::generate(browseAll, SqlDialect::postgreSql)),
              QStringList{"COMMENT ON TABLE \"sales\".\"orders\" IS NULL"});
}

TEST(TableDdl, SqliteDoesWhatItCanAndSaysWhatItCannot) {
    DesignerChanges c;
    c.table = "items";
    c.fields << std::make_shared<FieldRow>(FieldRow::fromMap(
        Row{{"Field", "id"}, {"Type", "INTEGER"}, {"Null", "NO"}, {"Key", "PRI"}, {"Default", QVariant()}}, SqlDialect::sqlite));
    c.fields << std::make_shared<FieldRow>(FieldRow::fromMap(
        Row{{"Field", "name"}, {"Type", "TEXT"}, {"Null", "YES"}, {"Key", ""}, {"Default", "'x'"}}, SqlDialect::sqlite));
    edit(c, "name", [](FieldRow &f) { f.name = "title"; });
    edit(c, "id", [](FieldRow &f) { f.type = "TEXT"; });
    c.added << newField("qty", "INTEGER", "", false, "0");
    c.addedIndexes << Row{
        {"Key_name", "ix"}, {"Fields", table_ddl::indexFields({"title"}, SqlDialect::sqlite)}, {"Non_unique", "1"}};
    c.addedForeignKeys << Row{{"fk_name", "fk"}, {"column_name", "qty"}, {"ref_table", "p"}, {"ref_column", "id"}};
    c.addedTriggers << Row{{"Trigger", "tr"}, {"Timing", "AFTER"}, {"Event", "INSERT"}, {"Statement", "BEGIN SELECT 1; END"}}
                    << Row{{"Trigger", "bare"},
                           {"Timing", "AFTER"},
                           {"Event", "DELETE"},
                           {"Statement", "DELETE FROM log WHERE id = OLD.id"}};
    c.commentChanged = true;
    const DdlScript script = table_ddl::generate(c, SqlDialect::sqlite);
    EXPECT_EQ(
        sqlOf(script),
        (QStringList{
            "ALTER TABLE \"items\" RENAME COLUMN \"name\" TO \"title\"",
            "ALTER TABLE \"items\" ADD COLUMN \"qty\" INTEGER DEFAULT '0'", "CREATE INDEX \"ix\" ON \"items\" (\"title\" ASC)",
            "CREATE TRIGGER \"tr\" AFTER INSERT ON \"items\" FOR EACH ROW\nBEGIN SELECT 1; END",
            "CREATE TRIGGER \"bare\" AFTER DELETE ON \"items\" FOR EACH ROW\nBEGIN\n  DELETE FROM log WHERE id = OLD.id;\nEND"}));
    EXPECT_EQ(script.unsupported.size(), 3) << script.unsupported.join(" | ").toStdString();
    EXPECT_TRUE(script.unsupported.join(" ").contains("id: SQLite cannot change the type"));

    DesignerChanges keyIndex;
    keyIndex.table = "items";
    keyIndex.primaryIndexNames = {"sqlite_autoindex_items_1"};
    keyIndex.droppedIndexes = {"sqlite_autoindex_items_1", "ix"};
    const DdlScript k = table_ddl::generate(keyIndex, SqlDialect::sqlite);
    EXPECT_EQ(sqlOf(k), QStringList{"DROP INDEX \"ix\""});
    EXPECT_EQ(k.unsupported.size(), 1) << "the index of a key constraint cannot be dropped";
}

TEST(TableDdl, DefaultsAndForeignKeyRows) {
    const QList<QPair<QString, QString>> cases = {
        {"NULL", "NULL"},
        {"current_timestamp()", "current_timestamp()"},
        {"CURRENT_TIMESTAMP(3)", "CURRENT_TIMESTAMP(3)"},
        {"now()", "now()"},
        {"TRUE", "TRUE"},
        {"0", "'0'"},
        {"'it''s'", "'it''s'"},
        {"'bad' , x", "'''bad'' , x'"},
        {"x') ; DROP TABLE t; --", "'x'') ; DROP TABLE t; --'"},
        {"'a\\'", "'''a\\\\'''"},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(table_ddl::defaultSql(in, SqlDialect::mySql), out) << in.toStdString();
    const QList<Row> merged = table_ddl::mergeForeignKeys({Row{{"fk_name", "f"}, {"column_name", "a"}, {"ref_column", "x"}},
                                                           Row{{"fk_name", "f"}, {"column_name", "b"}, {"ref_column", "y"}},
                                                           Row{{"fk_name", "g"}, {"column_name", "c"}, {"ref_column", "z"}}});
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0].text("column_name"), "a, b");
    EXPECT_EQ(merged[0].text("ref_column"), "x, y");
    EXPECT_EQ(table_ddl::indexColumnNames("`a` ASC, `b` DESC"), (QStringList{"a", "b"}));
    EXPECT_EQ(table_ddl::indexColumnNames("\"a\", \"b c\""), (QStringList{"a", "b c"}));
    EXPECT_EQ(table_ddl::indexColumnNames("a, b DESC"), (QStringList{"a", "b"}));

    const Row plain = table_ddl::sqliteTriggerRow(
        Row{{"Trigger", "t"},
            {"Timing", ""},
            {"Event", ""},
            {"Statement", "CREATE TRIGGER \"t\" after update ON \"x y\" FOR EACH ROW\nBEGIN SELECT 1; END"}});
    EXPECT_EQ(plain.text("Timing") + " " + plain.text("Event") + " | " + plain.text("Statement"),
              "AFTER UPDATE | BEGIN SELECT 1; END");
    const QString withWhen = "CREATE TRIGGER t AFTER INSERT ON x WHEN NEW.a > 1 BEGIN SELECT 1; END";
    EXPECT_EQ(table_ddl::sqliteTriggerRow(Row{{"Statement", withWhen}}).text("Statement"), withWhen)
        << "a WHEN clause keeps the whole text";
}

} // namespace table_ddl_test
