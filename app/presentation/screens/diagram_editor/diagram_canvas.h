#pragma once
// The diagram editor's drawing area: a plain widget that fills the canvas background, paints
// DiagramPainter under the view's pan and zoom (clipped to what is exposed) and turns Qt's
// pointer events into DiagramEditorInteraction calls. Over it float the connect-mode hint and
// the minimap (DiagramMinimap).
//
// Contract:
// - A left press that moves past the style's drag distance starts the drag gesture at the
//   press position; a left release without a drag is a tap; a double click is a double tap
//   (its second release is no tap); a right press asks for the context menu.
// - Moves with no button down are hover. The middle button pans through its own pointer.
// - The wheel pans by its pixel delta, or by 50 logical pixels per notch where only an angle
//   delta comes; with Ctrl it zooms at the pointer. A trackpad pinch is a QNativeGestureEvent:
//   its scale is the product of (1 + value) since the begin event.
// - The view's size is the widget's size, set on every resize.
// - Palette drags carry kShapeMime (the shape's index) or kIconMime (the icon key).
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "presentation/screens/diagram_editor/diagram_editor_interaction.h"
#include "presentation/screens/diagram_editor/diagram_painter.h"

class QLabel;

class DiagramMinimap : public QWidget {
    Q_OBJECT
public:
    explicit DiagramMinimap(DiagramEditorInteraction &in, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    DiagramEditorInteraction &m_in;
};

class DiagramCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSurface = 6000;
    static constexpr const char *kShapeMime = "application/x-wrenfold-diagram-shape";
    static constexpr const char *kIconMime = "application/x-wrenfold-diagram-icon";

    explicit DiagramCanvas(DiagramEditorInteraction &in, QWidget *parent = nullptr);

    // The painter's inputs for the current state and theme.
    diagram::DiagramPainter::Inputs painterInputs() const;
    // Cursor and floating layers after a state change.
    void refresh();

    // A right press at a view position ("Diagram editor tools" shows the context menu there).
    std::function<void(QPointF)> contextMenuRequested;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void placeLayers();

    DiagramEditorInteraction &m_in;
    QLabel *m_hint = nullptr;
    DiagramMinimap *m_minimap = nullptr;
    std::optional<QPointF> m_pressPos;
    bool m_pressTouch = false;
    bool m_dragging = false;
    bool m_swallowRelease = false;
    QPointF m_middleLast;
    double m_pinchScale = 1;
};
