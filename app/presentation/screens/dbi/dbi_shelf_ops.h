#pragma once
// The rules of the worksheet screen's shelf, without widgets: where a drop puts a pill, what a
// pill menu entry does, the swap of rows and columns, and what a drag carries. The screen
// calls these on its one shelf and schedules a run after each change.
//
// - A place on the shelf is a `_PillRef`: columns or rows with the list position, or a mark
//   slot with -1. A place outside a list changes nothing.
// - A drag carries either a field (a tile of the data pane) or a pill with the place it came
//   from; its MIME form is a JSON object under kDbiDragMime, and anything that does not read
//   as one (another program's payload) is no drag of ours.
// - The filter editor's readers live here too: a range bound that is not a finite number is
//   no bound (a NaN or infinite bound would be invalid SQL and cannot be stored as JSON).
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "domain/models/dbi_models.h"

inline constexpr const char *kDbiDragMime = "application/x-wrenfold-dbi-drag";

struct _PillRef {
    DbiShelfSlot slot = DbiShelfSlot::columns;
    int index = -1;
    bool operator==(const _PillRef &) const = default;
};

struct _DragData {
    std::optional<DbiField> field;
    std::optional<DbiPill> pill;
    std::optional<_PillRef> from;

    // The field a filter drop takes: the tile's, else the pill's.
    std::optional<DbiField> droppedField() const;
    QByteArray encode() const;
    // None for a payload that is not one of ours.
    static std::optional<_DragData> decode(const QByteArray &payload);
};

// One entry of a pill's menu; a divider has no value.
struct DbiPillMenuItem {
    QString label;
    QString value;
    bool ticked = false;
    bool divider = false;
    bool danger = false;
    bool operator==(const DbiPillMenuItem &) const = default;
};

namespace dbishelf {

bool isListSlot(DbiShelfSlot slot);
std::optional<DbiPill> pillAt(const DbiShelf &shelf, const _PillRef &at);
// Into a list at the index clamped to it (appended without one); a mark slot is replaced.
void insertPill(DbiShelf &shelf, DbiShelfSlot slot, std::optional<int> index, const DbiPill &pill);
void removeFrom(DbiShelf &shelf, const _PillRef &at);
// A drop: a dragged pill leaves its place first (a later target in the same list moves one
// down); a field becomes DbiPill::forField.
void placeDrop(DbiShelf &shelf, DbiShelfSlot slot, std::optional<int> index, const _DragData &drag);
// The pill put at a place; false (nothing changed) past the end of a list.
bool putPill(DbiShelf &shelf, const _PillRef &at, const DbiPill &pill);
// The pill a menu value makes ("agg:sum", "date:month", "sort:asc"; a ticked sort clears
// itself); none for "remove" and any other value.
std::optional<DbiPill> menuChoice(const DbiPill &pill, const QString &value);
QList<DbiPillMenuItem> menuItems(const DbiPill &pill);
void swapRowsCols(DbiShelf &shelf);

// The filter editor's readers of its text fields.
// A real number (sign, fraction, exponent), blanks around ignored; none when empty, not a
// number, NaN or infinite.
std::optional<double> readBound(const QString &text);
// A whole number (sign; 0x reads hexadecimal), blanks around ignored; 10 otherwise.
int readTopN(const QString &text);
// A bound in the editor's field: its realText, empty when absent or not finite.
QString boundText(const std::optional<double> &bound);

} // namespace dbishelf
