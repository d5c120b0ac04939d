#pragma once
// The dashboards' grid and filter rules as plain data, without a widget: where a tile sits
// while it is dragged, what a finished move or resize commits, how tall the grid is, which
// worksheet a tile names, the fields the dashboard filters may offer, and what the filter
// dialog answers.
//
// - Twelve columns over the whole width, rows of 92 pixels, tiles at most 40 rows high and
//   inset by 5 pixels inside their rectangles.
// - Commits round halves away from zero and never look at other tiles: tiles may overlap.
// - A stored tile wider than the grid or placed too far right is first brought inside it
//   (w into 1…12, then x into 0…12 − w), so the commit bounds never cross.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/dbi_dashboard.h"
#include "domain/models/dbi_models.h"

namespace dbidash {

constexpr int kColumns = 12;
constexpr int kRowHeight = 92;
constexpr int kMaxRows = 40;
constexpr int kInset = 5;
constexpr int kHandle = 22;
constexpr int kMaxY = 999;

// The tile with w into 1…12 and then x into 0…12 − w.
DbiDashboardTile insideGrid(DbiDashboardTile tile);

// The tile's rectangle with the live drag offsets: width within one and twelve cells, height
// within one and forty rows, a negative left or top at 0.
QRectF tileRect(const DbiDashboardTile &tile, double cellWidth, QPointF moveOffset = {}, QPointF resizeOffset = {});

// What a move dragged by `offset` commits: x into 0…12 − w, y into 0…999.
DbiDashboardTile committedMove(const DbiDashboardTile &tile, double cellWidth, QPointF offset);
// What a resize dragged by `offset` commits: w into 1…12 − x, h into 1…40.
DbiDashboardTile committedResize(const DbiDashboardTile &tile, double cellWidth, QPointF offset);

// max(4, the lowest y + h), plus 2 in edit mode.
int gridRows(const QList<DbiDashboardTile> &tiles, bool editMode);
// Where a new tile goes: below the lowest one (0 without tiles).
int nextTileY(const QList<DbiDashboardTile> &tiles);

// The first worksheet of the tile's name and, when the tile names one, table.
std::optional<DbiWorksheet> worksheetFor(const DbiDashboardTile &tile, const QList<DbiWorksheet> &worksheets);
// The fields the dashboard's worksheets reference (every saved worksheet's when no tile has
// one), sorted by code units.
QStringList candidateFields(const QList<DbiDashboardTile> &tiles, const QList<DbiWorksheet> &worksheets);

// The filter dialog's texts as its answer; none without a field.
std::optional<DbiGlobalFilter> filterFromDialog(const std::optional<QString> &field, DbiFilterKind kind, const QString &values,
                                                const QString &from, const QString &to);

// A tile view's identity: worksheet name, table and refresh counter joined by "|".
QString tileIdentity(const DbiDashboardTile &tile, int refreshCounter);

} // namespace dbidash
