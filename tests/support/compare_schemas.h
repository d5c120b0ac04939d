#pragma once
// The source and target schemas of the compare tests, made on two scratch databases of one
// engine: tables on both sides, on one side only, differing in columns, indexes and foreign
// keys, a quoted name and a default holding ";", a line break and "--".
#include <QStringList>

#include "domain/services/db/compare/database_diff_service.h"
#include "support/sql_engines.h"

namespace testenv {

inline void makeCompareSchemas(const SqlEngine &src, const SqlEngine &tgt) {
    const bool pg = src.dialect == SqlDialect::postgreSql, lite = src.dialect == SqlDialect::sqlite;
    auto qname = [&](const char *base) { return QString::fromLatin1(base).replace('#', pg ? '"' : '`'); };
    const QString memo = QStringLiteral("'a;b\n--c'");
    for (const SqlEngine *e : {&src, &tgt}) {
        e->exec("CREATE TABLE " + e->table("pairs") + " (x INT NOT NULL, y INT NOT NULL, PRIMARY KEY (x, y))");
        e->exec("CREATE TABLE " + e->table("refs") + " (id INT PRIMARY KEY)");
    }
    src.exec("CREATE TABLE " + src.table("orders") + " (id " + src.autoKey() + ", a INT, b INT, code VARCHAR(20), CONSTRAINT " +
             src.q("fk_pair") + " FOREIGN KEY (a, b) REFERENCES " + src.table("pairs") + " (x, y))");
    src.exec("CREATE UNIQUE INDEX ux_code ON " + src.table("orders") + " (code)");
    src.exec("CREATE TABLE " + src.table(qname("q#t")) + " (" + src.q(qname("c#1")) + " INT)");
    tgt.exec("CREATE TABLE " + tgt.table("legacy") + " (id INT)");
    if (!lite) { // SQLite's names ignore case
        src.exec("CREATE TABLE " + src.table("Users") + " (id INT)");
        tgt.exec("CREATE TABLE " + tgt.table("users") + " (id INT)");
    }
    const QString fkRule = " ON DELETE CASCADE";
    src.exec("CREATE TABLE " + src.table("items") +
             " (id INT PRIMARY KEY, price DECIMAL(10,2), qty INT NULL, label VARCHAR(20) DEFAULT 'O''Brien', memo VARCHAR(20) DEFAULT " + memo +
             ", extra INT, owner_id INT, CONSTRAINT " + src.q("fk_owner") + " FOREIGN KEY (owner_id) REFERENCES " + src.table("refs") + " (id)" +
             fkRule + ")");
    tgt.exec("CREATE TABLE " + tgt.table("items") +
             " (id INT PRIMARY KEY, price INT, qty INT NOT NULL, memo VARCHAR(20), label VARCHAR(20), gone INT, owner_id INT, CONSTRAINT " +
             tgt.q("fk_owner") + " FOREIGN KEY (owner_id) REFERENCES " + tgt.table("refs") + " (id) ON DELETE SET NULL)");
    src.exec("CREATE INDEX ix_items ON " + src.table("items") + " (qty)");
    tgt.exec("CREATE INDEX ix_items ON " + tgt.table("items") + " (price)");
    tgt.exec("CREATE INDEX ix_old ON " + tgt.table("items") + " (gone)");
}

// "table:status" per table not the same, and "table[name=changes ...]" per changed entry.
inline QString remainingDifferences(const SchemaDiffResult &r, bool withOrder) {
    QStringList out;
    for (const TableSchemaDiff &t : r.tables) {
        if (t.status == DiffStatus::same) continue;
        QStringList items;
        auto add = [&](const auto &diffs) {
            for (const auto &d : diffs) {
                QStringList changes = d.changes;
                if (!withOrder) changes.removeAll("Order");
                if (d.status == DiffStatus::same || (d.status == DiffStatus::different && changes.isEmpty())) continue;
                items << d.name + "=" +
                             (d.status == DiffStatus::onlyInTarget   ? QString("tgt")
                              : d.status == DiffStatus::onlyInSource ? QString("src")
                                                                     : changes.join(","));
            }
        };
        add(t.columns);
        add(t.indexes);
        add(t.foreignKeys);
        if (t.status != DiffStatus::different)
            out << t.tableName + ":" + (t.status == DiffStatus::onlyInTarget ? "tgt" : "src");
        else if (!items.isEmpty())
            out << t.tableName + "[" + items.join(" ") + "]";
    }
    return out.join("  ");
}

// What a second comparison shows after the script of makeCompareSchemas ran whole, failures
// going on (remainingDifferences without "Order"). Left by design: the commented drops; the
// index and key that cannot be re-created while the old ones exist (on MariaDB the columns'
// MUL keys follow the index); the sequence name in a new PostgreSQL serial column's default,
// which names its own schema; SQLite's manual notes.
inline QString leftByCompareScript(SqlDialect dialect) {
    switch (dialect) {
    case SqlDialect::sqlite:
        return "items[gone=tgt label=Default memo=Default price=Type qty=Null ix_items=columns ix_old=tgt fk_0=on_delete]  legacy:tgt";
    case SqlDialect::postgreSql:
        return "items[gone=tgt ix_items=columns ix_old=tgt fk_owner=on_delete]  legacy:tgt  orders[id=Default]  users:tgt";
    default: return "items[gone=tgt price=Key qty=Key ix_items=columns ix_old=tgt fk_owner=on_delete]  legacy:tgt  users:tgt";
    }
}

} // namespace testenv
