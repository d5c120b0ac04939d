#pragma once
// The diagram's model and the geometry every drawing of it shares: the three records, the grid
// placement, the card-height estimate, the shortened type text, the relation curves and the
// canvas size. Plain functions without widgets, so the cards, the painter, the PNG and the
// PDF exports and the tests all compute from one place.
//
// The fixed card geometry (280 wide, header 36, rows 22, at most 12 rows) stands in for
// measuring: the painter finds a column's line end from these numbers and never asks a
// drawn card for its size.
#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>

#include "core/utils/row.h"

struct _ErdColumn {
    QString name;
    QString type; // the engine's full type text; shortened only for display
    bool isPk = false;
    bool isFk = false;
    bool operator==(const _ErdColumn &) const = default;
};

struct _ErdTable {
    QString name; // as getTables lists it ("schema.table" in PostgreSQL's browse-all mode)
    QList<_ErdColumn> columns;
    QPointF position; // top-left corner of the card on the canvas
    // The only way a position changes: same name, same column list, the given position.
    _ErdTable copyWith(QPointF at) const { return _ErdTable{name, columns, at}; }
};

struct _ErdRelation {
    QString fromTable;
    QString fromColumn;
    QString toTable;
    QString toColumn; // "" when the session gave none
    bool operator==(const _ErdRelation &) const = default;
};

namespace erd {

inline constexpr qreal kCardWidth = 280;
inline constexpr qreal kHeaderHeight = 36;
inline constexpr qreal kRowHeight = 22;
inline constexpr int kMaxRows = 12;
inline constexpr qreal kGridOrigin = 60;
inline constexpr qreal kGridStep = 340;
inline constexpr int kCardsPerRow = 4;
inline constexpr qreal kRowGap = 40;
inline constexpr qreal kMinCanvasWidth = 1200;
inline constexpr qreal kMinCanvasHeight = 800;

inline const QColor kPkColor{0xF5, 0x9E, 0x0B};
inline const QColor kFkColor{0x3B, 0x82, 0xF6};

// min(n, 12) × 22 + 36 + 8, plus 24 for the "+ N" line when n > 12.
qreal _estimateCardHeight(const _ErdTable &table);
// Enum forms shortened to their first two values; other types over 22 characters cut to 20 + "..".
QString _truncateType(const QString &type);
// Cards in rows of four from (60, 60), 340 apart; each row 40 below the tallest estimate above.
QList<_ErdTable> placeOnGrid(QList<_ErdTable> tables);

// One column per schema row: Field/column_name, Type/data_type, Key/column_key equal to "PRI".
QList<_ErdColumn> columnsFromSchema(const Rows &schema);
// The relations of one table's foreign-key rows, one per column pair (a row that joins its
// columns by ", " gives one per pair). Rows without a column or a referenced table are
// skipped. With `qualify`, a bare reference takes the schema of the table's own name, when
// that name has one; otherwise it stays bare.
QList<_ErdRelation> relationsFromForeignKeys(const QString &tableName, const Rows &foreignKeys, bool qualify);
// Marks every column named like a referencing column of `relations` as a foreign key.
void markForeignKeys(_ErdTable &table, const QList<_ErdRelation> &relations);

// The card's accent hue, 0 to 359: FNV-1a over the UTF-8 name, stable from run to run.
int accentHue(const QString &tableName);
QColor accentColor(const QString &tableName);
QColor headerColor(const QString &tableName, bool dark);

// Width: max(1200, largest x + 380); height: max(800, largest y + estimate + 100).
QSizeF canvasSize(const QList<_ErdTable> &tables);

// One relation's curve on the canvas: a cubic from `from` to `to`.
struct Curve {
    QPointF from, control1, control2, to;
};
// The line end of a column on a card: its row's middle, or 18 below the header when absent.
qreal anchorY(const _ErdTable &table, const QString &column);
// None when either table is missing (first table of each name wins).
std::optional<Curve> relationCurve(const QList<_ErdTable> &tables, const _ErdRelation &relation);

// "12T · 9R", or "4T" without relations.
QString countBadge(int tables, int relations);
// The export file's name part: every character outside A–Z, a–z, 0–9, ".", "_" and "-"
// becomes "_", and a name of "." or ".." is replaced whole, so the file stays in its folder.
QString exportName(const QString &database);

// The active sub-tab after the one at `index` closed, `count` sub-tabs being left.
int activeAfterClose(int active, int index, int count);

} // namespace erd
