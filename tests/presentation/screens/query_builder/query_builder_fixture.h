#pragma once
// A query builder state over a fixed three-table schema answered at once, without a session:
// users, orders and items, each with a primary key, orders and items with a foreign key, and
// int, varchar and numeric columns. The hooks count rebuilds and keep the messages shown.
#include <QFuture>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/utils/async.h"
#include "core/utils/row.h"
#include "presentation/screens/query_builder/query_builder_screen_state.h"

namespace qbfixture {

struct Seen {
    int rebuilds = 0;
    QStringList snacks;
};

inline Rows fixedColumns(const QString &table) {
    const auto col = [](const char *name, const char *type, const char *key) {
        return Row{{QStringLiteral("Field"), QString::fromLatin1(name)},
                   {QStringLiteral("Type"), QString::fromLatin1(type)},
                   {QStringLiteral("Key"), QString::fromLatin1(key)}};
    };
    if (table == QLatin1String("users"))
        return {col("id", "int(11)", "PRI"), col("name", "varchar(40)", ""), col("score", "decimal(10,2)", "")};
    if (table == QLatin1String("orders"))
        return {col("id", "int(11)", "PRI"), col("user_id", "int(11)", "MUL"), col("total", "decimal(10,2)", ""),
                col("note", "varchar(40)", "")};
    if (table == QLatin1String("items"))
        return {col("id", "int(11)", "PRI"), col("order_id", "int(11)", "MUL"), col("qty", "int(11)", ""),
                col("label", "varchar(40)", "")};
    return {};
}

inline _QueryBuilderScreenState::Hooks countingHooks(const std::shared_ptr<Seen> &seen) {
    return {[seen] { ++seen->rebuilds; }, [seen](const QString &m) { seen->snacks << m; }};
}

struct Builder {
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();
    std::unique_ptr<_QueryBuilderScreenState> state;
    _QueryBuilderScreenState *operator->() const { return state.get(); }
    _QueryBuilderScreenState &operator*() const { return *state; }
};

inline Builder make(const QString &engine, const QString &database = QString()) {
    Builder b;
    QueryBuilderSource source;
    source.engine = engine;
    source.database = database;
    source.getTables = [](const QString &) {
        return async::ready(Rows{Row{{QStringLiteral("name"), QStringLiteral("users")}},
                                 Row{{QStringLiteral("name"), QStringLiteral("orders")}},
                                 Row{{QStringLiteral("name"), QStringLiteral("items")}}});
    };
    source.getTableSchema = [](const QString &, const QString &table) { return async::ready(fixedColumns(table)); };
    b.state = std::make_unique<_QueryBuilderScreenState>(source, countingHooks(b.seen));
    return b;
}

inline _ColumnDef &column(_QueryBuilderScreenState &s, const QString &nodeId, const QString &name) {
    _ColumnDef *c = s._findCol(nodeId, name);
    if (!c) throw std::runtime_error(("no column " + name).toStdString());
    return *c;
}

inline void tick(_QueryBuilderScreenState &s, const QString &nodeId, const QString &name, _Agg agg = _Agg::none,
                 std::optional<QString> alias = std::nullopt) {
    _ColumnDef &c = column(s, nodeId, name);
    c.selected = true;
    c.agg = agg;
    c.alias = alias;
}

inline _Cond cond(const QString &nodeId, const QString &column, const QString &op, const QString &value,
                  const QString &connector = QStringLiteral("AND"), _Agg agg = _Agg::none, const QString &value2 = QString()) {
    _Cond c;
    c.nodeId = nodeId;
    c.column = column;
    c.op = op;
    c.value = value;
    c.value2 = value2;
    c.connector = connector;
    c.agg = agg;
    return c;
}

} // namespace qbfixture
