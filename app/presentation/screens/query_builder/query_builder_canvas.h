#pragma once
// The builder's canvas: a drop target for table names from the palette, the painter's grid and
// join curves, and one node view per table on it at the node's position. A node moves with a
// drag on its header or its column rows (clamped to 0…4000); its list's scroll bar and the
// wheel scroll the list instead. A press on a row that does not move toggles the column.
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "presentation/screens/query_builder/query_builder_screen_state.h"


// What the canvas asks of the screen that holds it.
class QueryBuilderCanvasHost {
public:
    virtual ~QueryBuilderCanvasHost() = default;
    virtual _QueryBuilderScreenState &state() = 0;
    virtual void setColumnSelected(const QString &nodeId, const QString &column, bool selected) = 0;
    virtual void toggleColumn(const QString &nodeId, const QString &column) = 0;
    virtual void chooseAggregate(const QString &nodeId, const QString &column, _Agg agg) = 0;
    virtual void editAlias(const QString &nodeId, const QString &column) = 0;
    // A table name dropped at a point of the window.
    virtual void dropTable(const QString &table, const QPointF &windowPoint) = 0;
};

class QueryBuilderCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kMaxPos = 4000;
    static constexpr int kListMaxHeight = 240;
    // The palette's drag payload.
    static constexpr const char *kTableMime = "application/x-wrenfold-table";

    QueryBuilderCanvas(QueryBuilderCanvasHost *host, QWidget *parent = nullptr);
    // Makes the node views again from the state.
    void rebuildNodes();
    bool hovered() const { return m_hover; }

    // A node drag from its header or a row: `delta` in pixels; the curves follow at once.
    void moveNode(const QString &nodeId, const QPointF &delta);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QWidget *buildNode(const QString &nodeId);
    QWidget *buildColumnRow(const QString &nodeId, int columnIndex);
    void setHover(bool on);

    QueryBuilderCanvasHost *m_screen;
    QWidget *m_empty = nullptr;
    bool m_hover = false;
};
