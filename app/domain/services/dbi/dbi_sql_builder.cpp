#include "domain/services/dbi/dbi_sql_builder.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "domain/services/db/engine_dialect.h"

DbiSqlDialect DbiSqlDialect::forEngine(const QString &engine) { return DbiSqlDialect(dialectForEngine(engine)); }

QString DbiSqlDialect::q(const QString &identifier) const {
    const QString mark = isPg() ? QStringLiteral("\"") : QStringLiteral("`");
    return mark + QString(identifier).replace(mark, mark + mark) + mark;
}

QString DbiSqlDialect::lit(const QString &text) const {
    QString body = text;
    body.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (m_dialect == SqlDialect::mySql) body.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('\'') + body + QLatin1Char('\'');
}

QString DbiSqlDialect::qualifiedTable(const QString &database, const QString &table) const {
    if (isPg()) {
        const qsizetype dot = table.indexOf(QLatin1Char('.'));
        if (dot >= 0) return q(table.left(dot)) + QLatin1Char('.') + q(table.mid(dot + 1));
        return q(database.isEmpty() ? QStringLiteral("public") : database) + QLatin1Char('.') + q(table);
    }
    if (m_dialect == SqlDialect::sqlite) return q(table);
    return q(database) + QLatin1Char('.') + q(table);
}

QString DbiSqlDialect::aggExpr(const QString &expression, DbiAgg agg) const {
    switch (agg) {
    case DbiAgg::none: return expression;
    case DbiAgg::sum: return QStringLiteral("SUM(") + expression + QLatin1Char(')');
    case DbiAgg::avg: return QStringLiteral("AVG(") + expression + QLatin1Char(')');
    case DbiAgg::count: return QStringLiteral("COUNT(") + expression + QLatin1Char(')');
    case DbiAgg::countDistinct: return QStringLiteral("COUNT(DISTINCT ") + expression + QLatin1Char(')');
    case DbiAgg::min: return QStringLiteral("MIN(") + expression + QLatin1Char(')');
    case DbiAgg::max: return QStringLiteral("MAX(") + expression + QLatin1Char(')');
    }
    return expression;
}

QString DbiSqlDialect::datePartExpr(const QString &expression, DbiDatePart part) const {
    if (part == DbiDatePart::none) return expression;
    const int at = int(part) - 1; // year, month, day
    if (isPg()) {
        static const char *const forms[] = {"YYYY", "YYYY-MM", "YYYY-MM-DD"};
        return QStringLiteral("to_char(") + expression + QStringLiteral(", '") + QLatin1String(forms[at]) + QStringLiteral("')");
    }
    if (m_dialect == SqlDialect::sqlite) {
        static const char *const forms[] = {"%Y", "%Y-%m", "%Y-%m-%d"};
        return QStringLiteral("strftime('") + QLatin1String(forms[at]) + QStringLiteral("', ") + expression + QLatin1Char(')');
    }
    if (part == DbiDatePart::year) return QStringLiteral("YEAR(") + expression + QLatin1Char(')');
    static const char *const forms[] = {"", "%Y-%m", "%Y-%m-%d"};
    return QStringLiteral("DATE_FORMAT(") + expression + QStringLiteral(", '") + QLatin1String(forms[at]) + QStringLiteral("')");
}

std::optional<QString> DbiSqlBuilder::build(const QString &database, const DbiShelf &shelf, const QString &table) const {
    const QList<DbiPlanEntry> plan = DbiResolver::plan(shelf);
    if (plan.isEmpty()) return std::nullopt;
    QStringList select, groupBy, measures;
    for (const auto &e : plan) {
        const QString column = m_dialect.q(e.pill.field.name);
        if (e.isMeasure()) {
            measures << m_dialect.aggExpr(column, e.pill.agg) + QStringLiteral(" AS ") + e.alias;
            continue;
        }
        const QString expr = m_dialect.datePartExpr(column, e.pill.datePart);
        select << expr + QStringLiteral(" AS ") + e.alias;
        groupBy << expr;
    }
    select << measures;
    QString sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                  m_dialect.qualifiedTable(database, table);
    if (const QString where = _whereClause(shelf); !where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    if (!groupBy.isEmpty()) sql += QStringLiteral(" GROUP BY ") + groupBy.join(QStringLiteral(", "));
    const auto topN = std::find_if(shelf.filters.begin(), shelf.filters.end(),
                                   [](const DbiFilterDef &f) { return f.kind == DbiFilterKind::topN; });
    if (topN != shelf.filters.end() && topN->topNMeasure) {
        return sql + QStringLiteral(" ORDER BY ") + m_dialect.aggExpr(m_dialect.q(*topN->topNMeasure), topN->topNAgg) +
               QStringLiteral(" DESC LIMIT ") + QString::number(std::min(topN->topN, maxRows));
    }
    if (const QString order = _orderClause(plan); !order.isEmpty()) sql += QStringLiteral(" ORDER BY ") + order;
    return sql + QStringLiteral(" LIMIT ") + QString::number(maxRows);
}

QString DbiSqlBuilder::_whereClause(const DbiShelf &shelf) const {
    QStringList conditions;
    for (const auto &f : shelf.filters) {
        const QString column = m_dialect.q(f.field.name);
        switch (f.kind) {
        case DbiFilterKind::inList:
            if (!f.values.isEmpty()) {
                QStringList literals;
                for (const auto &v : f.values) literals << m_dialect.lit(v);
                conditions << column + QStringLiteral(" IN (") + literals.join(QStringLiteral(", ")) + QLatin1Char(')');
            }
            break;
        case DbiFilterKind::range:
            // A bound that is not finite is no bound ("col >= nan" is an error on every engine).
            if (f.rangeMin && std::isfinite(*f.rangeMin)) conditions << column + QStringLiteral(" >= ") + dbi::realText(*f.rangeMin);
            if (f.rangeMax && std::isfinite(*f.rangeMax)) conditions << column + QStringLiteral(" <= ") + dbi::realText(*f.rangeMax);
            break;
        case DbiFilterKind::dateRange:
            if (f.dateStart && !f.dateStart->isEmpty()) conditions << column + QStringLiteral(" >= ") + m_dialect.lit(*f.dateStart);
            if (f.dateEnd && !f.dateEnd->isEmpty()) conditions << column + QStringLiteral(" <= ") + m_dialect.lit(*f.dateEnd);
            break;
        case DbiFilterKind::topN: break;
        }
    }
    return conditions.join(QStringLiteral(" AND "));
}

QString DbiSqlBuilder::_orderClause(const QList<DbiPlanEntry> &plan) const {
    QStringList parts;
    for (const auto &e : plan) {
        if (e.pill.sort == DbiSort::asc) parts << e.alias + QStringLiteral(" ASC");
        if (e.pill.sort == DbiSort::desc) parts << e.alias + QStringLiteral(" DESC");
    }
    return parts.join(QStringLiteral(", "));
}
