#pragma once
// The one aggregate SELECT of a BI shelf, written for the session's dialect.
//
// - DbiSqlDialect is made from a dialect (BaseSession::dialect()); where only an engine name
//   is at hand, forEngine() takes it through dialectForEngine.
// - PostgreSQL family: double-quoted names, to_char date parts, a bare table name qualified
//   with the database argument (the schema the explorer shows), "public" when that is empty.
// - SQLite: backticks, strftime date parts, the table unqualified (the file's name is no schema).
// - Every other dialect: backticks, YEAR / DATE_FORMAT, database.table; backslashes in
//   literals are doubled for the MySQL family only.
// - The builder never fails and never checks the shelf against the table: the database
//   rejects what does not fit, and the caller shows its message.
#include <QList>
#include <QString>
#include <optional>

#include "domain/models/dbi_models.h"
#include "domain/services/db/sql_dialect.h"

class DbiSqlDialect {
public:
    explicit DbiSqlDialect(SqlDialect dialect) : m_dialect(dialect) {}
    static DbiSqlDialect forEngine(const QString &engine);

    SqlDialect dialect() const { return m_dialect; }
    bool isPg() const { return m_dialect == SqlDialect::postgreSql; }
    QString q(const QString &identifier) const;
    QString lit(const QString &text) const;
    QString qualifiedTable(const QString &database, const QString &table) const;
    QString aggExpr(const QString &expression, DbiAgg agg) const;
    QString datePartExpr(const QString &expression, DbiDatePart part) const;

private:
    SqlDialect m_dialect;
};

class DbiSqlBuilder {
public:
    static constexpr int maxRows = 5000;

    explicit DbiSqlBuilder(DbiSqlDialect dialect) : m_dialect(dialect) {}

    // None when the shelf yields no column.
    std::optional<QString> build(const QString &database, const DbiShelf &shelf, const QString &table) const;
    QString _whereClause(const DbiShelf &shelf) const;
    // A statement every SQL engine answers at once: a failure says the connection has ended.
    static QString livenessProbe() { return QStringLiteral("SELECT 1"); }
    QString _orderClause(const QList<DbiPlanEntry> &plan) const;

private:
    DbiSqlDialect m_dialect;
};
