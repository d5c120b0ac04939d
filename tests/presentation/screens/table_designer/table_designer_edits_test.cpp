// Designer edits applied to real tables of the harness's MariaDB and PostgreSQL, one fresh
// table per edit: the designer loads it, the edit is made as the tabs make it, Save runs the
// statements and the server's catalogue is read back.
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "presentation/screens/table_designer/table_designer_screen.h"
#include "presentation/screens/table_designer/table_designer_tabs.h"
#include "presentation/widgets/floating_message.h"
#include "support/sql_engines.h"
#include "support/test_env.h"

namespace table_designer_edits_test {

namespace {

constexpr int kWaitMs = 20000;

struct Edit {
    const char *name;
    std::function<void(TableDesignerScreen &)> change;
    QString check;    // a query over the catalogue (%1 the database or schema, %2 the table)
    QString expected; // its one value
};

FieldRowPtr field(TableDesignerScreen &d, const QString &name) {
    for (const FieldRowPtr &f : d.changes().fields)
        if (f->name == name) return f;
    return nullptr;
}

std::function<void(TableDesignerScreen &)> editField(const char *name, std::function<void(FieldRow &)> change) {
    return [name, change](TableDesignerScreen &d) {
        FieldRowPtr f = field(d, QString::fromLatin1(name));
        ASSERT_NE(f, nullptr) << name;
        change(*f);
        d.fieldsTab()->markEdited(f);
    };
}

std::function<void(TableDesignerScreen &)> addIndex(const char *name, QStringList columns, const char *type) {
    return [name, columns, type](TableDesignerScreen &d) {
        auto *tab = d.indexesTab();
        tab->addNew();
        tab->nameField()->setText(QString::fromLatin1(name));
        for (const QString &c : columns) tab->toggleColumn(c);
        tab->setIndexType(QString::fromLatin1(type));
        tab->apply();
    };
}

std::function<void(TableDesignerScreen &)> addField(const char *name, const char *type, const char *dflt) {
    return [name, type, dflt](TableDesignerScreen &d) {
        d.fieldsTab()->addField();
        FieldRowPtr f = d.changes().added.last();
        f->name = QString::fromLatin1(name);
        f->type = QString::fromLatin1(type);
        f->length = QStringLiteral("40");
        f->defaultValue = QString::fromUtf8(dflt);
        d.notifyChanged();
    };
}

class DesignerEditsTest : public ::testing::TestWithParam<const char *> {};

TEST_P(DesignerEditsTest, EachEditRunsAndReadsBack) {
    WF_OPEN_ENGINE(engine, GetParam());
    const bool my = engine->dialect == SqlDialect::mySql;
    const QString create =
        my ? "(id INT AUTO_INCREMENT PRIMARY KEY, e ENUM('a','b') NOT NULL DEFAULT 'a' COMMENT 'the e', ts TIMESTAMP NOT NULL "
             "DEFAULT "
             "CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP, n INT, g INT AS (n * 2) VIRTUAL, s VARCHAR(10), total "
             "DECIMAL(10,2), u INT UNSIGNED)"
           : "(id serial PRIMARY KEY, s varchar(10) NOT NULL DEFAULT 'x', n numeric(10,2), note text, total numeric(10,2))";
    const QString column =
        my ? "SELECT %3 FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = '%2' AND COLUMN_NAME = '%4'"
           : "SELECT %3 FROM information_schema.columns WHERE table_schema = '%1' AND table_name = '%2' AND column_name = '%4'";
    auto col = [&](const char *what, const char *name) {
        return column.arg("%1", "%2", QString::fromLatin1(what), QString::fromLatin1(name));
    };
    QList<Edit> edits;
    if (my) {
        edits = {
            {"ENUM values, default and a new comment", editField("e", [](FieldRow &f) { f.comment = "changed"; }),
             col("CONCAT(COLUMN_TYPE, ' ', COLUMN_DEFAULT, ' ', COLUMN_COMMENT)", "e"), "enum('a','b') 'a' changed"},
            {"ON UPDATE and the expression default stay", editField("ts", [](FieldRow &f) { f.comment = "x"; }),
             col("CONCAT(COLUMN_DEFAULT, ' ', EXTRA)", "ts"), "current_timestamp() on update current_timestamp()"},
            {"a generated column stays generated", editField("g", [](FieldRow &f) { f.comment = "twice"; }),
             col("CONCAT(EXTRA, ' ', GENERATION_EXPRESSION)", "g"), "VIRTUAL GENERATED `n` * 2"},
            {"AUTO_INCREMENT and the key stay on the key column", editField("id", [](FieldRow &f) { f.comment = "key"; }),
             col("CONCAT(EXTRA, ' ', COLUMN_KEY)", "id"), "auto_increment PRI"},
            {"a DECIMAL keeps its precision and takes a default",
             editField("total",
                       [](FieldRow &f) {
                           f.defaultValue = "0.00";
                           f.notNull = true;
                       }),
             col("CONCAT(COLUMN_TYPE, ' ', IS_NULLABLE, ' ', COLUMN_DEFAULT)", "total"), "decimal(10,2) NO 0.00"},
            {"widening an unsigned INT to BIGINT keeps it unsigned",
             editField("u",
                       [](FieldRow &f) {
                           f.type = "BIGINT";
                           f.length.clear();
                       }),
             col("COLUMN_TYPE", "u"), "bigint(20) unsigned"},
            {"a composite unique index", addIndex("u_sn", {"s", "n"}, "UNIQUE"),
             "SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = "
             "'%1' AND "
             "TABLE_NAME = '%2' AND INDEX_NAME = 'u_sn' AND NON_UNIQUE = 0",
             "s,n"},
            {"a FULLTEXT index", addIndex("ft_s", {"s"}, "FULLTEXT"),
             "SELECT INDEX_TYPE FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = '%2' AND "
             "INDEX_NAME = 'ft_s'",
             "FULLTEXT"},
            {"a default with a quote and a backslash", addField("who", "VARCHAR", "O'Brien\\"), col("COLUMN_DEFAULT", "who"),
             "'O''Brien\\\\'"},
        };
    } else {
        edits = {
            {"a longer VARCHAR keeps NOT NULL and the default", editField("s", [](FieldRow &f) { f.length = "40"; }),
             col("character_maximum_length || ' ' || is_nullable || ' ' || column_default", "s"), "40 NO 'x'::character varying"},
            {"numeric to INT through USING",
             editField("n",
                       [](FieldRow &f) {
                           f.type = "INT";
                           f.length.clear();
                           f.decimals.clear();
                       }),
             col("data_type", "n"), "integer"},
            {"NOT NULL dropped", editField("s", [](FieldRow &f) { f.notNull = false; }), col("is_nullable", "s"), "YES"},
            {"a comment with a quote", editField("note", [](FieldRow &f) { f.comment = "it's"; }),
             "SELECT col_description('%1.%2'::regclass, 4)", "it's"},
            {"numeric keeps its precision and takes a default", editField("total", [](FieldRow &f) { f.defaultValue = "0.00"; }),
             col("numeric_precision || ',' || numeric_scale || ' ' || column_default", "total"), "10,2 0.00"},
            {"a composite unique index", addIndex("u_sn", {"s", "n"}, "UNIQUE"),
             "SELECT indexdef FROM pg_indexes WHERE schemaname = '%1' AND tablename = '%2' AND indexname = 'u_sn'",
             "CREATE UNIQUE INDEX u_sn ON %1.%2 USING btree (s, n)"},
            {"a default with a quote and a backslash", addField("who", "VARCHAR", "O'Brien\\"), col("column_default", "who"),
             "'O''Brien\\'::character varying"},
        };
    }
    int i = 0;
    for (const Edit &e : edits) {
        const QString table = QStringLiteral("t%1").arg(i++);
        engine->exec("CREATE TABLE " + engine->table(table) + " " + create);
        TableDesignerScreen designer(engine->session, engine->database, table);
        designer.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !designer.isLoading(); }, kWaitMs)) << e.name;
        ASSERT_FALSE(designer.error()) << e.name << ": " << designer.error()->toStdString();
        e.change(designer);
        const QString sql = designer.previewText();
        ASSERT_TRUE(async::waitFor(designer.saveAll(), kWaitMs)) << e.name;
        (void)QTest::qWaitFor([&] { return !designer.isSaving() && !designer.isLoading(); }, kWaitMs);
        EXPECT_EQ(FloatingMessage::current(&designer), "Saved! Table updated.") << e.name << "\n" << sql.toStdString();
        const QString expected = QString(e.expected).replace("%1", engine->database).replace("%2", table);
        EXPECT_EQ(engine->value(QString(e.check).arg(engine->database, table)), expected) << e.name << "\n" << sql.toStdString();
        EXPECT_FALSE(designer.hasPendingChanges()) << e.name;
    }
    testenv::closeEngine(*engine);
}

INSTANTIATE_TEST_SUITE_P(Engines, DesignerEditsTest, ::testing::Values("mariadb", "postgres"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace

} // namespace table_designer_edits_test
