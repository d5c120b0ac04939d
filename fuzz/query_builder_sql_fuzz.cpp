// The query builder's reader of the editor's text, which can come from anywhere: the bytes are
// read into a builder whose column loads a fixed three-table schema answers at once. Every text
// ends at once (the run's time-out bounds the patterns over long lines), and whatever was read
// generates a statement. The selector picks the engine (its quotes and literal escapes) and
// whether the screen's schema is "sales" rather than none.
#include <QElapsedTimer>
#include <QFuture>

#include "core/utils/async.h"
#include "core/utils/row.h"
#include "fuzz_input.h"
#include "presentation/screens/query_builder/query_builder_screen_state.h"

namespace {

Rows fixedSchema(const QString &table) {
    const auto col = [](const char *name, const char *type, const char *key) {
        return Row{{QStringLiteral("Field"), QString::fromLatin1(name)},
                   {QStringLiteral("Type"), QString::fromLatin1(type)},
                   {QStringLiteral("Key"), QString::fromLatin1(key)}};
    };
    const QString name = table.section(QLatin1Char('.'), -1);
    if (name == QLatin1String("users"))
        return {col("id", "int", "PRI"), col("name", "varchar(40)", ""), col("score", "numeric(10,2)", "")};
    if (name == QLatin1String("orders"))
        return {col("id", "int", "PRI"), col("user_id", "int", "MUL"), col("total", "numeric(10,2)", ""),
                col("note", "varchar(40)", "")};
    if (name == QLatin1String("items"))
        return {col("id", "int", "PRI"), col("order_id", "int", "MUL"), col("qty", "int", ""), col("label", "text", "")};
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    static const char *const engines[] = {"MySQL", "PostgreSQL", "SQLite", "MariaDB"};
    QueryBuilderSource source;
    source.engine = QString::fromLatin1(engines[selector % 4]);
    source.database = (selector & 4) ? QStringLiteral("sales") : QString();
    source.getTableSchema = [](const QString &, const QString &table) { return async::ready(fixedSchema(table)); };
    _QueryBuilderScreenState state(source, {[] {}, [](const QString &) {}});

    QElapsedTimer timer;
    timer.start();
    const QFuture<void> done = state._hydrateFromSql(fuzz::textOf(data, size));
    fuzz::require(done.isFinished());
    const QString sql = state._generateSql();
    fuzz::require(timer.elapsed() < 5000);

    if (state._nodes.isEmpty())
        fuzz::require(sql == _QueryBuilderScreenState::kEmptyCanvas);
    else
        fuzz::require(sql.startsWith(QLatin1String("SELECT ")) && sql.contains(QLatin1String("\nFROM ")) &&
                      sql.endsWith(QLatin1Char(';')));
    return 0;
}
