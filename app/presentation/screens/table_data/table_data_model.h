#pragma once
// The page of the table data grid as an item model: the loaded rows, the cell edits that wait
// for a save, the cell in edit and the row selection. The view shows one selection column,
// one row-number column, the table's columns, and two row-action columns.
//
// Edit rules: a cell edit becomes pending only when the user changed the editor's text (or
// picked a date); opening an editor and leaving it again writes nothing, so a NULL stays NULL.
// A pending NULL is a null QVariant.
#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/utils/row.h"

struct ForeignKeyRef {
    QString refTable;
    QString refColumn;
};

class TableDataModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class ColumnKind { select, number, data, duplicate, remove };
    enum Role {
        KindRole = Qt::UserRole + 1, // int(ColumnKind)
        IsNullRole,                  // displayed value is NULL
        IsPendingRole,               // the cell has a pending value (a pending NULL too)
        IsKeyRole,                   // the column is a key column
        IsForeignKeyRole,            // the column has a single-column foreign key
        RowSelectedRole,
        RowPendingRole, // the row has pending changes
        ColumnNameRole,
        EditingRole, // this cell is in edit
    };
    static constexpr int kLeadingColumns = 2;
    static constexpr int kTrailingColumns = 2;

    explicit TableDataModel(QObject *parent = nullptr);

    // A new page: pending changes, selection, anchor and edit cleared.
    void setPage(Rows rows, QStringList columns, QStringList keyColumns, QHash<QString, QString> columnTypes);
    // Empties the page (a fetch under way) and clears everything that points into it.
    void clearPage();
    void setForeignKeys(QHash<QString, ForeignKeyRef> foreignKeys);

    const Rows &rows() const { return m_rows; }
    const QStringList &columns() const { return m_columns; }
    const QStringList &keyColumns() const { return m_keyColumns; }
    const QHash<QString, QString> &columnTypes() const { return m_columnTypes; }
    const QHash<QString, ForeignKeyRef> &foreignKeys() const { return m_foreignKeys; }
    QString columnType(const QString &column) const { return m_columnTypes.value(column); }
    bool isKeyColumn(const QString &column) const { return m_keyColumns.contains(column); }
    bool isDatetimeColumn(const QString &column) const;

    ColumnKind kindOf(int section) const;
    // The table column of a view section; empty for the other sections.
    QString columnAt(int section) const;
    int sectionOf(const QString &column) const;

    // --- values ---
    bool hasPending(int row, const QString &column) const;
    // The pending value when there is one (even NULL), else the loaded value; null = NULL.
    QVariant displayedValue(int row, const QString &column) const;
    static QString textOf(const QVariant &value);

    // --- editing ---
    std::optional<int> editingRow() const { return m_editingRow; }
    QString editingColumn() const { return m_editingColumn; }
    bool isEditing() const { return m_editingRow.has_value(); }
    // The text the editor opens with: the pending value, else the loaded value, else empty.
    QString editorText(int row, const QString &column) const;
    void beginEdit(int row, const QString &column);
    // Writes the editor's text for the cell in edit when `modified` says the user changed it
    // and it differs from what the cell showed (typing into a NULL cell and clearing it again
    // writes an empty text). Returns whether a pending value was written. The edit stays open.
    bool commitEdit(const QString &text, bool modified);
    void endEdit();
    // Ends the edit of this very cell, then records NULL for it.
    void setCellNull(int row, const QString &column);
    void setPendingValue(int row, const QString &column, const QVariant &value);

    // --- pending changes ---
    bool hasPendingChanges() const { return !m_pendingOrder.isEmpty(); }
    int changedCellCount() const;
    // Rows with pending changes, in the order they were first edited.
    const QList<int> &pendingRowOrder() const { return m_pendingOrder; }
    Row pendingRow(int row) const { return m_pending.value(row); }
    void clearPendingChanges();
    // After a successful write: the written values become the row's loaded values, and the
    // pending entries that still hold what the save took (`taken`) are dropped; an edit made
    // while the save ran stays pending.
    void markRowSaved(int row, const Row &taken, const Row &written);

    // Key map of a row: every key column with its loaded value.
    Row keyMap(int row) const;

    // --- selection ---
    const QSet<int> &selectedRows() const { return m_selected; }
    std::optional<int> lastSelectedIndex() const { return m_anchor; }
    // Shift with an anchor elsewhere adds the range between them; else toggles and moves the anchor.
    void toggleRowSelection(int row, bool shift);
    void toggleSelectAll();
    void selectAllRows();
    void selectRow(int row);
    void clearSelection();
    Qt::CheckState selectAllState() const;
    // Selected rows in ascending order.
    QList<int> selectedRowsSorted() const;

    // --- QAbstractTableModel ---
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void pendingChanged();
    void selectionChanged();
    void editChanged();

private:
    void rowChanged(int row);

    Rows m_rows;
    QStringList m_columns;
    QStringList m_keyColumns;
    QHash<QString, QString> m_columnTypes;
    QHash<QString, ForeignKeyRef> m_foreignKeys;
    QHash<int, Row> m_pending;
    QList<int> m_pendingOrder;
    QSet<int> m_selected;
    std::optional<int> m_anchor;
    std::optional<int> m_editingRow;
    QString m_editingColumn;
    QString m_editInitialText;
    bool m_editInitialNull = false;
};

// Paging of a table whose pages hold 100 rows.
namespace table_paging {
inline constexpr int kPageSize = 100;
inline constexpr int kMaxPages = 9999;
// Pages for a known count (clamped to 1..9999); none when the count is unknown (-1).
std::optional<int> pageCount(qint64 totalCount);
bool hasPrevious(int page);
bool hasNext(int page, qint64 totalCount, int rowsOnPage);
// "1–100 of 250 rows", or "1–40 rows" without a count.
QString rangeText(int page, int rowsOnPage, qint64 totalCount);
QString pageLabel(int page, qint64 totalCount);
} // namespace table_paging

namespace table_widths {
// Widths from the first 50 rows: 7.4 per character of the longest first line (4..48
// characters) + 26, at least 6.8 per character of the name + 44, within 70..380.
QHash<QString, double> computeAutoWidths(const Rows &rows, const QStringList &columns);
inline constexpr double kMinUserWidth = 60;
inline constexpr double kMaxUserWidth = 640;
} // namespace table_widths
