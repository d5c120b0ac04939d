#pragma once
// The SSH terminal's tab strip. A click selects a tab; holding a tab for 200 ms turns the next
// move into a drag whose chip reads "Tab N", and dropping it on another tab reorders them. The
// dragged tab is drawn faint while the drag lasts.
#include <QPoint>
#include <QTabBar>
#include <QTimer>
#include <functional>

class SshTabStrip : public QTabBar {
public:
    explicit SshTabStrip(QWidget *parent = nullptr);

    // Told with the tab positions once a dragged tab is dropped on another one.
    std::function<void(int from, int to)> onDropped;

    int dragIndex() const { return m_dragIndex; }
    bool isArmed() const { return m_armed; }
    static constexpr int kHoldMs = 200;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void startDrag();
    int draggedFrom(const class QMimeData *mime) const;

    QTimer m_hold;
    int m_pressIndex = -1;
    QPoint m_pressAt;
    bool m_armed = false;
    int m_dragIndex = -1;
    int m_dropHover = -1;
};
