#include "presentation/screens/schema_diff/schema_diff_model.h"

#include "core/l10n/app_strings.h"

namespace SchemaDiffModel {

QList<int> listedTables(const SchemaDiffResult &result, Filter filter, bool showSame) {
    QList<int> out;
    for (int i = 0; i < result.tables.size(); ++i) {
        const DiffStatus s = result.tables[i].status;
        if (s == DiffStatus::same && !showSame) continue;
        switch (filter) {
        case Filter::all: out << i; break;
        case Filter::different:
            if (s == DiffStatus::different) out << i;
            break;
        case Filter::source:
            if (s == DiffStatus::onlyInSource) out << i;
            break;
        case Filter::target:
            if (s == DiffStatus::onlyInTarget) out << i;
            break;
        }
    }
    return out;
}

StatusStyle statusStyle(DiffStatus status) {
    switch (status) {
    case DiffStatus::same: return {kSource, QStringLiteral("check_circle"), tr_("schemadiff_status_same")};
    case DiffStatus::onlyInSource: return {kSource, QStringLiteral("add_circle"), QStringLiteral("Source Only")};
    case DiffStatus::onlyInTarget: return {kTargetOnly, QStringLiteral("remove_circle"), QStringLiteral("Target Only")};
    case DiffStatus::different: return {kTarget, QStringLiteral("change_circle"), tr_("schemadiff_status_different")};
    }
    return {};
}

namespace {
QString typeOf(const std::optional<Row> &row) {
    if (!row) return QStringLiteral("-");
    return row->contains(QStringLiteral("Type")) ? row->text(QStringLiteral("Type")) : QStringLiteral("-");
}
// A value of the source row when there is one, else of the target row; missing is empty.
template <typename D> QString sideValue(const D &d, const QString &key) {
    const std::optional<Row> &row = d.source ? d.source : d.target;
    return row ? row->value(key).toString() : QString();
}
} // namespace

QString sourceType(const ColumnDiff &column) {
    return column.status == DiffStatus::onlyInTarget ? QStringLiteral("—") : typeOf(column.source);
}

QString targetType(const ColumnDiff &column) {
    return column.status == DiffStatus::onlyInSource ? QStringLiteral("—") : typeOf(column.target);
}

QString indexDetail(const IndexDiff &index) {
    const std::optional<Row> &row = index.source ? index.source : index.target;
    const QVariant nonUnique = row ? row->value(QStringLiteral("Non_unique")) : QVariant();
    const bool unique = (nonUnique.isValid() ? nonUnique.toString() : QStringLiteral("1")) == QLatin1String("0");
    QString fields = index.source ? index.source->value(QStringLiteral("Fields")).toString() : QString();
    if (!index.source || !index.source->contains(QStringLiteral("Fields")))
        fields = index.target ? index.target->value(QStringLiteral("Fields")).toString() : QString();
    return (unique ? QStringLiteral("UNIQUE ") : QString()) + QLatin1Char('(') + fields + QLatin1Char(')');
}

QString foreignKeyDetail(const ForeignKeyDiff &fk) {
    return QLatin1Char('(') + sideValue(fk, QStringLiteral("column_name")) + QStringLiteral(") → ") +
           sideValue(fk, QStringLiteral("ref_table")) + QLatin1Char('(') + sideValue(fk, QStringLiteral("ref_column")) + QLatin1Char(')');
}

} // namespace SchemaDiffModel
