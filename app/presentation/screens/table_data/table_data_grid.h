#pragma once
// The view of the table data grid: fixed 36-unit lines, a header that sorts, resizes within
// 60..640 and holds the select-all box, a delegate that draws NULL, pending, key and
// foreign-key cells, and the in-place cell editor (text, confirm, NULL, calendar).
// The view only reports gestures; the screen decides what they do. The keyboard works as in
// Qt's own views: arrows, Tab, Home/End and Page Up/Down move the current cell among the data
// cells (Tab never leaves the grid), Enter or F2 asks to edit it.
#include <QHeaderView>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <optional>
#include <utility>

class TableDataModel;
class QToolButton;

// The in-place editor of one cell.
class TableCellEditor : public QWidget {
    Q_OBJECT
public:
    TableCellEditor(bool withCalendar, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;
    // True once the user changed the text (typing or a picked date).
    bool isModified() const { return m_modified; }
    void markModified() { m_modified = true; }
    QLineEdit *lineEdit() const { return m_edit; }

Q_SIGNALS:
    void confirmed();
    void cancelled();
    void nullRequested();
    void calendarRequested();
    // Tab (forward) or Shift+Tab in the editor: keep the text and go to the next cell.
    void tabbed(bool forward);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLineEdit *m_edit;
    bool m_modified = false;
};

class TableDataDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *, const QModelIndex &) const override {}
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *, QEvent *) override { return false; }
};

class TableDataHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TableDataHeader(QWidget *parent = nullptr);
    void setSortState(const QString &column, bool ascending);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    QString m_sortColumn;
    bool m_sortAsc = true;
};

class TableDataView : public QTableView {
    Q_OBJECT
public:
    explicit TableDataView(QWidget *parent = nullptr);

    void setDataModel(TableDataModel *model);
    TableDataModel *dataModel() const { return m_model; }
    TableDataHeader *header() const { return m_header; }

    // Sets a data column's width without reporting it as the user's.
    void applyColumnWidth(const QString &column, double width);
    void applyFixedWidths();

    // Opens the cell editor over (row, column); answers it, or null when the cell is unknown.
    TableCellEditor *openEditor(int row, const QString &column, const QString &text, bool withCalendar);
    void closeEditor();
    TableCellEditor *editor() const { return m_editor; }
    // The data cell the keyboard is on; none before one was chosen.
    std::optional<std::pair<int, QString>> currentCell() const;
    void setCurrentCell(int row, const QString &column);
    // Moves the current cell by Tab order (to the next row after the last column); false at
    // either end.
    bool stepCurrentCell(bool forward);

Q_SIGNALS:
    void cellTapped(int row, const QString &column);
    void cellDoubleTapped(int row, const QString &column);
    void cellMenuRequested(const QPoint &globalPos, int row, const QString &column);
    void rowMenuRequested(const QPoint &globalPos, int row);
    void selectToggled(int row, bool shift);
    void duplicateClicked(int row);
    void deleteClicked(int row);
    void emptyAreaClicked();
    void deleteKeyPressed();
    void sortRequested(const QString &column);
    void selectAllClicked();
    void userWidthChanged(const QString &column, double width);
    void userWidthReset(const QString &column);
    void editRequested(int row, const QString &column);
    void editorConfirmed();
    void editorCancelled();
    void editorTabbed(bool forward);
    void editorNullRequested();
    void editorCalendarRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onClicked(const QModelIndex &index);
    void onDoubleClicked(const QModelIndex &index);
    void onSectionResized(int logical, int oldSize, int newSize);
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // The data section nearest to `section` in `step` direction (itself when it is one); -1.
    int dataSection(int section, int step) const;

    TableDataModel *m_model = nullptr;
    TableDataHeader *m_header;
    TableDataDelegate *m_delegate;
    QPointer<TableCellEditor> m_editor;
    QPersistentModelIndex m_editorIndex;
    QTimer m_tapTimer;
    QPersistentModelIndex m_tapIndex;
    bool m_programmaticResize = false;
};
