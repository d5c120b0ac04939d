#include "presentation/screens/data_diff/data_diff_model.h"

#include "core/l10n/app_strings.h"

namespace DataDiffModel {

QList<int> filteredRows(const TableDataDiffResult &result, const QString &filter) {
    std::optional<DiffStatus> only;
    if (filter == QLatin1String("different")) only = DiffStatus::different;
    else if (filter == QLatin1String("source")) only = DiffStatus::onlyInSource;
    else if (filter == QLatin1String("target")) only = DiffStatus::onlyInTarget;
    else if (filter == QLatin1String("same")) only = DiffStatus::same;
    QList<int> out;
    for (int i = 0; i < result.rows.size(); ++i)
        if (!only || result.rows[i].status == *only) out << i;
    return out;
}

QStringList shownColumns(const TableDataDiffResult &result, const QList<int> &listed) {
    if (listed.isEmpty()) return {};
    const RowDiff *pick = &result.rows[listed.first()];
    for (int i : listed)
        if (result.rows[i].source || result.rows[i].target) {
            pick = &result.rows[i];
            break;
        }
    QStringList names = pick->source ? pick->source->columns() : QStringList();
    if (pick->target)
        for (const QString &n : pick->target->columns())
            if (!pick->source || !pick->source->contains(n)) names << n;
    return names;
}

QString moreColumnsLabel(const QStringList &columns) {
    if (columns.size() <= kShownColumns) return {};
    return QLatin1Char('+') + QString::number(columns.size() - kShownColumns) + QStringLiteral(" cols");
}

StatusInfo statusInfo(DiffStatus status) {
    switch (status) {
    case DiffStatus::same: return {kGrey, tr_("datadiff_same"), QStringLiteral("check")};
    case DiffStatus::onlyInSource: return {kGreen, QStringLiteral("Source Only"), QStringLiteral("add")};
    case DiffStatus::onlyInTarget: return {kIndigo, QStringLiteral("Target Only"), QStringLiteral("remove")};
    case DiffStatus::different: break;
    }
    return {kAmber, tr_("datadiff_different"), QStringLiteral("edit")};
}

QString cellText(const RowDiff &row, const QString &column) {
    if (!row.source || !row.source->contains(column) || row.source->isNull(column)) return QStringLiteral("—");
    return row.source->text(column);
}

QString detailText(const std::optional<Row> &side, const QString &column) {
    if (!side || !side->contains(column) || side->isNull(column)) return QStringLiteral("NULL");
    return side->text(column);
}

QString csvText(const TableDataDiffResult &result) {
    static const char *const names[] = {"same", "onlyInSource", "onlyInTarget", "different"};
    QString out = QStringLiteral("pk,status,changed_columns\n");
    for (const RowDiff &r : result.rows)
        out += r.pk + QLatin1Char(',') + QLatin1String(names[int(r.status)]) + QLatin1Char(',') + r.changedColumns.join(QLatin1Char('|')) +
               QLatin1Char('\n');
    return out;
}

QString partialWarning(int limit) {
    return QStringLiteral("Perbandingan PARSIAL — hanya ") + QString::number(limit) +
           QStringLiteral(" baris pertama (urut PK) per sisi yang dibandingkan. Baris di luar sampel tidak dicek, jadi \"Source/Target "
                          "Only\" bisa keliru. Sync memakai UPSERT (aman dijalankan), tapi untuk hasil akurat naikkan limit atau "
                          "bandingkan tabel yang lebih kecil.");
}

} // namespace DataDiffModel
