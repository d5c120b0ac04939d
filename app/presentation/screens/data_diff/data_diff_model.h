#pragma once
// What the data compare screen decides without a widget: the row filter, the columns the list
// shows, the cell texts, the CSV summary and the partial-comparison warning. The screen, its
// tiles and the sync dialog only draw what these give.
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include "domain/services/db/compare/database_diff_service.h"

namespace DataDiffModel {

inline const QColor kGreen{0x10, 0xB9, 0x81};     // source side, onlyInSource, success
inline const QColor kAmber{0xF5, 0x9E, 0x0B};     // target side, different, changed values
inline const QColor kIndigo{0x63, 0x66, 0xF1};    // onlyInTarget
inline const QColor kGrey{0x6B, 0x72, 0x80};      // same
inline const QColor kAccent{0x0E, 0xA5, 0xE9};    // sky blue: the Compare button, the sync dialog
inline const QColor kDarkAmber{0xB4, 0x53, 0x09}; // the partial strip's symbol
inline const QColor kRed{0xEF, 0x44, 0x44};       // failures, the DELETE pill

constexpr int kShownColumns = 6;
inline const QList<int> kRowLimits{100, 500, 1000, 5000, 20000, 50000};

// The filter values: "different", "source", "target", "same", "all" (anything else: all).
QList<int> filteredRows(const TableDataDiffResult &result, const QString &filter);

// The names the list header shows: the source row's keys of the first listed row with a side
// (else the first row), then its target keys the source lacks.
QStringList shownColumns(const TableDataDiffResult &result, const QList<int> &listed);
// "+3 cols" for nine names; empty for six or fewer.
QString moreColumnsLabel(const QStringList &columns);

struct StatusInfo {
    QColor color;
    QString label;
    QString icon;
};
// _statusInfo: colour, label and symbol of a status.
StatusInfo statusInfo(DiffStatus status);

// A list cell: the source value as text, "—" without a source row or for a null.
QString cellText(const RowDiff &row, const QString &column);
// A detail value: the side's value as text, "NULL" when the side lacks it or holds null.
QString detailText(const std::optional<Row> &side, const QString &column);

// _copyAsCsv's text: every row whatever the filter, nothing quoted, a line feed after each line.
QString csvText(const TableDataDiffResult &result);
// The partial strip's text, with the result's limit.
QString partialWarning(int limit);

} // namespace DataDiffModel
