// The table designer rebuilds its SQL preview on every keystroke: the pending changes become
// statements, the statements the preview text, and the text is coloured. Measured on a wide
// table (Arg = columns, every one of them edited, plus indexes, foreign keys and a trigger),
// for the statements alone and for the whole preview refresh with the colouring.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QStandardPaths>

#include "domain/services/db/sql/table_ddl.h"
#include "presentation/screens/table_designer/table_designer_screen.h"

namespace {

DesignerChanges wideTable(int columns, SqlDialect dialect) {
    DesignerChanges c;
    c.database = QStringLiteral("shop");
    c.table = QStringLiteral("wide");
    for (int i = 0; i < columns; ++i) {
        const QString name = QStringLiteral("col_%1").arg(i);
        const char *type = i % 3 == 0 ? "int(10) unsigned" : i % 3 == 1 ? "varchar(120)" : "decimal(12,2)";
        Row r{{"Field", name},
              {"Type", type},
              {"Null", i % 2 ? "YES" : "NO"},
              {"Key", i == 0 ? "PRI" : ""},
              {"Default", QVariant()},
              {"Extra", i == 0 ? "auto_increment" : ""}};
        FieldInfo info;
        info.comment = QStringLiteral("column %1 isn't short").arg(i);
        if (i % 3 == 1) {
            info.characterSet = QStringLiteral("utf8mb4");
            info.collation = QStringLiteral("utf8mb4_unicode_ci");
        }
        auto f = std::make_shared<FieldRow>(FieldRow::fromMap(r, dialect, info));
        c.fields << f;
        if (i % 4 == 0) f->name = name + QStringLiteral("_renamed");
        f->defaultValue = QStringLiteral("d'%1").arg(i);
        c.modified << f;
    }
    for (int i = 0; i < columns / 10; ++i) {
        c.addedIndexes << Row{
            {"Key_name", QStringLiteral("ix_%1").arg(i)},
            {"Fields", table_ddl::indexFields({QStringLiteral("col_%1").arg(i), QStringLiteral("col_%1").arg(i + 1)}, dialect)},
            {"Non_unique", "1"}};
        c.addedForeignKeys << Row{{"fk_name", QStringLiteral("fk_%1").arg(i)},
                                  {"column_name", QStringLiteral("col_%1").arg(i)},
                                  {"ref_table", "parent"},
                                  {"ref_column", "id"},
                                  {"on_delete", "CASCADE"},
                                  {"on_update", "RESTRICT"}};
    }
    c.addedTriggers << Row{{"Trigger", "trg"},
                           {"Timing", "BEFORE"},
                           {"Event", "UPDATE"},
                           {"Statement", "BEGIN\n  SET NEW.col_1 = 'x;y';\n  SET NEW.col_2 = 0;\nEND"}};
    c.tableComment = QStringLiteral("the wide one");
    c.commentChanged = true;
    return c;
}

void BM_DesignerStatements(benchmark::State &state, SqlDialect dialect) {
    const DesignerChanges c = wideTable(int(state.range(0)), dialect);
    size_t bytes = 0;
    for (auto _ : state) {
        const QString text = table_ddl::generate(c, dialect).text(dialect);
        bytes = size_t(text.size());
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["preview_chars"] = double(bytes);
}

void BM_DesignerPreviewRefresh(benchmark::State &state) {
    const DesignerChanges c = wideTable(int(state.range(0)), SqlDialect::mySql);
    QPlainTextEdit edit;
    edit.resize(900, 600);
    for (auto _ : state) {
        const QString text = table_ddl::generate(c, SqlDialect::mySql).text(SqlDialect::mySql);
        sql_highlight::apply(&edit, text);
        benchmark::DoNotOptimize(edit.document());
    }
}

BENCHMARK_CAPTURE(BM_DesignerStatements, MySql, SqlDialect::mySql)->Arg(20)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DesignerStatements, PostgreSql, SqlDialect::postgreSql)->Arg(20)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DesignerPreviewRefresh)->Arg(20)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
