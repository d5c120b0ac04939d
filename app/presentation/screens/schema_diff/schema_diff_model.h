#pragma once
// What the schema compare screen decides without a widget: the table filter, the status styles and the texts of the card cells. The
// screen and its cards only draw what these give.
#include <QColor>
#include <QList>
#include <QString>

#include "domain/models/connection_profile.h"
#include "domain/services/db/compare/database_diff_service.h"

namespace SchemaDiffModel {

inline const QColor kSource{0x10, 0xB9, 0x81};    // green: source side, onlyInSource, success
inline const QColor kTarget{0xF5, 0x9E, 0x0B};    // amber: target side, different
inline const QColor kTargetOnly{0x63, 0x66, 0xF1}; // indigo: onlyInTarget, the Compare button
inline const QColor kIndex{0x8B, 0x5C, 0xF6};     // violet
inline const QColor kForeignKey{0x06, 0xB6, 0xD4}; // cyan
inline const QColor kFailure{0xEF, 0x44, 0x44};    // red

// The table filter's values.
enum class Filter { all, different, source, target };
// The positions in `result.tables` listed under the filter, in order: `same` tables only
// under "all" with showSame.
QList<int> listedTables(const SchemaDiffResult &result, Filter filter, bool showSame);

struct StatusStyle {
    QColor color;
    QString icon;
    QString label;
};
// _statusStyle: the colour, icon and label of a status.
StatusStyle statusStyle(DiffStatus status);

// The type cells of a column row: "—" for the side the column is missing on, "-" when that
// side's row has no "Type".
QString sourceType(const ColumnDiff &column);
QString targetType(const ColumnDiff &column);
// "UNIQUE (fields)" or "(fields)": fields and uniqueness from the source row, else the target's.
QString indexDetail(const IndexDiff &index);
// "(cols) → table(cols)" from the source row, else the target's.
QString foreignKeyDetail(const ForeignKeyDiff &fk);
// How many entries are not `same`.
template <typename D> int changedCount(const QList<D> &items) {
    int n = 0;
    for (const D &d : items) n += d.status != DiffStatus::same;
    return n;
}

} // namespace SchemaDiffModel
