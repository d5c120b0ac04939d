#include "presentation/screens/dbi/dbi_dashboard_layout.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace dbidash {

namespace {

// Rounds to the nearest integer, halves away from zero (std::lround), within int range.
int dashRound(double v) {
    if (!std::isfinite(v)) return 0;
    return int(std::clamp(std::round(v), -1e9, 1e9));
}

} // namespace

DbiDashboardTile insideGrid(DbiDashboardTile tile) {
    tile.w = std::clamp(tile.w, 1, kColumns);
    tile.x = std::clamp(tile.x, 0, kColumns - tile.w);
    return tile;
}

QRectF tileRect(const DbiDashboardTile &tile, double cellWidth, QPointF moveOffset, QPointF resizeOffset) {
    double left = tile.x * cellWidth + moveOffset.x();
    double top = double(tile.y) * kRowHeight + moveOffset.y();
    double width = tile.w * cellWidth + resizeOffset.x();
    double height = double(tile.h) * kRowHeight + resizeOffset.y();
    width = std::clamp(width, cellWidth, kColumns * cellWidth);
    height = std::clamp(height, double(kRowHeight), double(kMaxRows * kRowHeight));
    return QRectF(std::max(0.0, left), std::max(0.0, top), width, height);
}

DbiDashboardTile committedMove(const DbiDashboardTile &stored, double cellWidth, QPointF offset) {
    DbiDashboardTile tile = insideGrid(stored);
    if (cellWidth <= 0) return tile;
    tile.x = std::clamp(dashRound((tile.x * cellWidth + offset.x()) / cellWidth), 0, kColumns - tile.w);
    tile.y = std::clamp(dashRound((double(tile.y) * kRowHeight + offset.y()) / kRowHeight), 0, kMaxY);
    return tile;
}

DbiDashboardTile committedResize(const DbiDashboardTile &stored, double cellWidth, QPointF offset) {
    DbiDashboardTile tile = insideGrid(stored);
    if (cellWidth <= 0) return tile;
    tile.w = std::clamp(dashRound((tile.w * cellWidth + offset.x()) / cellWidth), 1, kColumns - tile.x);
    tile.h = std::clamp(dashRound((double(tile.h) * kRowHeight + offset.y()) / kRowHeight), 1, kMaxRows);
    return tile;
}

int nextTileY(const QList<DbiDashboardTile> &tiles) {
    int lowest = 0;
    for (const DbiDashboardTile &t : tiles) lowest = std::max(lowest, t.y + t.h);
    return lowest;
}

int gridRows(const QList<DbiDashboardTile> &tiles, bool editMode) {
    return std::max(4, nextTileY(tiles)) + (editMode ? 2 : 0);
}

std::optional<DbiWorksheet> worksheetFor(const DbiDashboardTile &tile, const QList<DbiWorksheet> &worksheets) {
    for (const DbiWorksheet &ws : worksheets)
        if (ws.name == tile.worksheetName && (tile.worksheetTable.isEmpty() || ws.table == tile.worksheetTable)) return ws;
    return std::nullopt;
}

QStringList candidateFields(const QList<DbiDashboardTile> &tiles, const QList<DbiWorksheet> &worksheets) {
    QList<DbiWorksheet> chosen;
    for (const DbiDashboardTile &t : tiles)
        if (const std::optional<DbiWorksheet> ws = worksheetFor(t, worksheets)) chosen << *ws;
    if (chosen.isEmpty()) chosen = worksheets;
    QSet<QString> seen;
    QStringList out;
    for (const DbiWorksheet &ws : std::as_const(chosen))
        for (const QString &name : ws.referencedFieldNames())
            if (!seen.contains(name)) {
                seen.insert(name);
                out << name;
            }
    std::sort(out.begin(), out.end()); // QString's operator< compares code units
    return out;
}

std::optional<DbiGlobalFilter> filterFromDialog(const std::optional<QString> &field, DbiFilterKind kind, const QString &values,
                                                const QString &from, const QString &to) {
    if (!field || field->isEmpty()) return std::nullopt;
    DbiGlobalFilter f;
    f.field = *field;
    f.enabled = true;
    if (kind == DbiFilterKind::dateRange) {
        f.kind = DbiFilterKind::dateRange;
        f.dateStart = from.trimmed();
        f.dateEnd = to.trimmed();
        return f;
    }
    f.kind = DbiFilterKind::inList;
    for (const QString &piece : values.split(QLatin1Char(','))) {
        const QString v = piece.trimmed();
        if (!v.isEmpty()) f.values << v;
    }
    return f;
}

QString tileIdentity(const DbiDashboardTile &tile, int refreshCounter) {
    return tile.worksheetName + QLatin1Char('|') + tile.worksheetTable + QLatin1Char('|') + QString::number(refreshCounter);
}

} // namespace dbidash
