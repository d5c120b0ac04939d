#pragma once
// The bar between the request pane and the response pane: 6 pixels high, a row-resize cursor,
// and every vertical drag movement (positive downwards) handed to its action. It keeps no
// size of its own. Idle: a 1-pixel line (dark 0xFF30363D, light 0xFFCBD5E1); while hovered or
// dragged: a 2-pixel indigo line with a grip of three dots, the line changing over 120 ms and
// the grip fading over 150 ms. A drag stays active when the pointer leaves the bar.
#include <QWidget>
#include <functional>

class QVariantAnimation;

class DraggableDivider : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 6;
    DraggableDivider(bool dark, std::function<void(double dy)> onDrag, QWidget *parent = nullptr);

    void setDark(bool dark);
    bool isHovered() const { return m_hovered; }
    bool isDragging() const { return m_dragging; }
    bool isActive() const { return m_hovered || m_dragging; }
    // 0 idle … 1 active, as drawn now.
    qreal lineProgress() const { return m_line; }
    qreal gripOpacity() const { return m_grip; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateLook();

    bool m_dark;
    std::function<void(double)> m_onDrag;
    bool m_hovered = false;
    bool m_dragging = false;
    qreal m_lastY = 0;
    qreal m_line = 0;
    qreal m_grip = 0;
    QVariantAnimation *m_lineAnim;
    QVariantAnimation *m_gripAnim;
};
