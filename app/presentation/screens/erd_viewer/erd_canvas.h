#pragma once
// The diagram: a scene holding one background item (the dot grid and every relation curve,
// repainted on every change) and one card per table above it, in a view that zooms and pans.
// Cards paint themselves to the fixed geometry of erd_model.h. Dragging on empty canvas pans;
// dragging a card moves it by the pointer's travel divided by the view's scale; a double
// click opens the table's actions.
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QImage>
#include <QWidget>
#include <functional>

#include "presentation/screens/erd_viewer/erd_model.h"

class QGraphicsScene;
class QLabel;
class QPushButton;

namespace erd {
inline constexpr qreal kMinZoom = 0.1;
inline constexpr qreal kMaxZoom = 4.0;
inline constexpr qreal kPanReach = 3000;
// The canvas distance a card moves for a pointer travel on screen at the view's scale.
QPointF dragDelta(QPointF screenDelta, qreal scale);
// The largest scale on an axis of the transformation.
qreal scaleOf(const QTransform &transform);
} // namespace erd

// The background: the dot grid, then the relation curves with their end marks.
class _ErdPainter : public QGraphicsItem {
public:
    _ErdPainter(QList<_ErdTable> tables, QList<_ErdRelation> relations, bool isDark);
    void setModel(QList<_ErdTable> tables, QList<_ErdRelation> relations, bool isDark);
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // The same drawing on any painter, at canvas coordinates.
    static void paintCanvas(QPainter &painter, const QSizeF &size, const QList<_ErdTable> &tables,
                            const QList<_ErdRelation> &relations, bool isDark);

private:
    QList<_ErdTable> m_tables;
    QList<_ErdRelation> m_relations;
    bool m_dark;
    QSizeF m_size;
};

class ErdCardItem : public QGraphicsItem {
public:
    ErdCardItem(_ErdTable table, bool isDark);
    void setTable(const _ErdTable &table, bool isDark);
    const _ErdTable &table() const { return m_table; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    std::function<void(QPointF canvasDelta)> onDrag;
    std::function<void(QPoint globalPoint)> onDoubleTap;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    _ErdTable m_table;
    bool m_dark;
    QPointF m_lastScreen;
};

class ErdCanvasView : public QGraphicsView {
    Q_OBJECT
public:
    explicit ErdCanvasView(QWidget *parent = nullptr);
    void setModel(const QList<_ErdTable> &tables, const QList<_ErdRelation> &relations, bool isDark);
    QSizeF canvasSize() const { return m_size; }
    // The whole canvas at `ratio` times its size, at the identity transform whatever the zoom.
    QImage renderCanvas(qreal ratio) const;
    ErdCardItem *card(const QString &tableName) const;
    _ErdPainter *background() const { return m_background; }

    void zoomIn();
    void zoomOut();
    void resetZoom();
    // A card's drag, as the pointer travelled on screen.
    void dragCard(int index, QPointF screenDelta);

    std::function<void(int index, QPointF position)> onMove;
    std::function<void(const QString &table, QPoint globalPoint)> onTableActions;

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    QGraphicsScene *m_scene;
    _ErdPainter *m_background;
    QList<ErdCardItem *> m_cards;
    QList<_ErdTable> m_tables;
    QSizeF m_size;
};

// The view with its zoom buttons (bottom right) and legend (bottom left).
class ErdCanvasArea : public QWidget {
    Q_OBJECT
public:
    explicit ErdCanvasArea(QWidget *parent = nullptr);
    ErdCanvasView *view() const { return m_view; }
    QPushButton *zoomButton(int which) const { return m_zoom[which]; } // 0 in, 1 out, 2 reset

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    ErdCanvasView *m_view;
    QWidget *m_zoomColumn;
    QWidget *m_legend;
    QPushButton *m_zoom[3] = {};
};
