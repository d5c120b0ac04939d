#include "presentation/screens/erd_viewer/erd_model.h"

#include <QRegularExpression>
#include <algorithm>

#include "domain/services/db/base_session.h"

namespace erd {

qreal _estimateCardHeight(const _ErdTable &table) {
    const auto n = table.columns.size();
    const qreal rows = qreal(std::min<qsizetype>(n, kMaxRows)) * kRowHeight;
    return rows + kHeaderHeight + 8 + (n > kMaxRows ? 24 : 0);
}

QString _truncateType(const QString &type) {
    if (type.toLower().startsWith(QLatin1String("enum"))) {
        static const QRegularExpression quoted(QStringLiteral("'([^']+)'"));
        QStringList values;
        for (auto it = quoted.globalMatch(type); it.hasNext();) values.append(it.next().captured(1));
        if (values.size() < 3) return QStringLiteral("enum(") + values.join(QLatin1Char(',')) + QLatin1Char(')');
        return QStringLiteral("enum(") + values.mid(0, 2).join(QLatin1Char(',')) + QStringLiteral(",..)");
    }
    if (type.size() <= 22) return type;
    return type.left(20) + QStringLiteral("..");
}

QList<_ErdTable> placeOnGrid(QList<_ErdTable> tables) {
    qreal x = kGridOrigin, y = kGridOrigin, rowHeight = 0;
    int count = 0;
    for (auto &table : tables) {
        const qreal h = _estimateCardHeight(table);
        table = table.copyWith({x, y});
        rowHeight = std::max(rowHeight, h);
        if (++count < kCardsPerRow) {
            x += kGridStep;
        } else {
            count = 0;
            x = kGridOrigin;
            y += rowHeight + kRowGap;
            rowHeight = 0;
        }
    }
    return tables;
}

namespace {
// The first of the keys whose value is present and not null, as text.
QString erdFirstText(const Row &row, std::initializer_list<QLatin1String> keys) {
    for (const auto &key : keys)
        if (!row.isNull(key)) return row.text(key);
    return {};
}
} // namespace

QList<_ErdColumn> columnsFromSchema(const Rows &schema) {
    using C = catalog::ColumnRow;
    QList<_ErdColumn> out;
    out.reserve(schema.size());
    for (const Row &row : schema) {
        _ErdColumn column;
        column.name = erdFirstText(row, {C::Field, C::column_name});
        column.type = erdFirstText(row, {C::Type, C::data_type});
        column.isPk = erdFirstText(row, {C::Key, C::column_key}) == C::primaryKey;
        out.append(column);
    }
    return out;
}

QList<_ErdRelation> relationsFromForeignKeys(const QString &tableName, const Rows &foreignKeys, bool qualify) {
    using F = catalog::ForeignKeyRow;
    QList<_ErdRelation> out;
    const qsizetype dot = tableName.indexOf(QLatin1Char('.'));
    const QString schema = dot >= 0 ? tableName.left(dot) : QString();
    for (const Row &row : foreignKeys) {
        const QString column = row.text(F::column_name);
        QString refTable = row.text(F::ref_table);
        const QString refColumn = row.text(F::ref_column);
        if (column.isEmpty() || refTable.isEmpty()) continue;
        // A name without a schema part (a profile that names its database) leaves the
        // reference bare too, so a relation within the chosen schema still finds its card.
        if (qualify && !refTable.contains(QLatin1Char('.')) && !schema.isEmpty())
            refTable = schema + QLatin1Char('.') + refTable;
        // MySQL lists a composite key as one row with its columns joined by ", ".
        const QStringList from = column.split(QStringLiteral(", "));
        const QStringList to = refColumn.split(QStringLiteral(", "));
        if (from.size() > 1 && from.size() == to.size()) {
            for (qsizetype i = 0; i < from.size(); ++i) out.append({tableName, from[i], refTable, to[i]});
        } else {
            out.append({tableName, column, refTable, refColumn});
        }
    }
    return out;
}

void markForeignKeys(_ErdTable &table, const QList<_ErdRelation> &relations) {
    for (const auto &relation : relations)
        for (auto &column : table.columns)
            if (column.name == relation.fromColumn) column.isFk = true;
}

int accentHue(const QString &tableName) {
    quint32 hash = 2166136261u;
    for (const char byte : tableName.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return int(hash % 360u);
}

QColor accentColor(const QString &tableName) { return QColor::fromHslF(accentHue(tableName) / 360.0, 0.65, 0.45); }

QColor headerColor(const QString &tableName, bool dark) {
    return QColor::fromHslF(accentHue(tableName) / 360.0, 0.5, dark ? 0.2 : 0.93);
}

QSizeF canvasSize(const QList<_ErdTable> &tables) {
    qreal width = kMinCanvasWidth, height = kMinCanvasHeight;
    for (const auto &table : tables) {
        width = std::max(width, table.position.x() + kCardWidth + 100);
        height = std::max(height, table.position.y() + _estimateCardHeight(table) + 100);
    }
    return {width, height};
}

qreal anchorY(const _ErdTable &table, const QString &column) {
    const auto at = std::find_if(table.columns.begin(), table.columns.end(), [&](const _ErdColumn &c) { return c.name == column; });
    const qreal inCard = at == table.columns.end() ? 18 : qreal(at - table.columns.begin()) * kRowHeight + kRowHeight / 2;
    return table.position.y() + kHeaderHeight + inCard;
}

std::optional<Curve> relationCurve(const QList<_ErdTable> &tables, const _ErdRelation &relation) {
    const auto byName = [&](const QString &name) {
        return std::find_if(tables.begin(), tables.end(), [&](const _ErdTable &t) { return t.name == name; });
    };
    const auto source = byName(relation.fromTable);
    const auto target = byName(relation.toTable);
    if (source == tables.end() || target == tables.end()) return std::nullopt;
    const qreal y1 = anchorY(*source, relation.fromColumn);
    const qreal y2 = anchorY(*target, relation.toColumn);
    const qreal sx = source->position.x(), tx = target->position.x();
    // Level centres (a self relation, one grid column) count as the source on the right.
    const bool sourceRight = sx + kCardWidth / 2 >= tx + kCardWidth / 2;
    const qreal x1 = sourceRight ? sx : sx + kCardWidth;
    const qreal x2 = sourceRight ? tx + kCardWidth : tx;
    const qreal c = 0.4 * std::abs(x2 - x1);
    if (sourceRight) return Curve{{x1, y1}, {x1 - c, y1}, {x2 + c, y2}, {x2, y2}};
    return Curve{{x1, y1}, {x1 + c, y1}, {x2 - c, y2}, {x2, y2}};
}

QString countBadge(int tables, int relations) {
    QString text = QString::number(tables) + QLatin1Char('T');
    if (relations > 0) text += QStringLiteral(" · ") + QString::number(relations) + QLatin1Char('R');
    return text;
}

QString exportName(const QString &database) {
    if (database == QLatin1String(".") || database == QLatin1String("..")) return QStringLiteral("export");
    QString out = database;
    for (QChar &ch : out) {
        const char16_t u = ch.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '_' ||
                          u == '-';
        if (!keep) ch = QLatin1Char('_');
    }
    return out;
}

int activeAfterClose(int active, int index, int count) {
    if (active >= count) return count - 1;
    if (active == index) return -1;
    if (index < active) return active - 1;
    return active;
}

} // namespace erd
