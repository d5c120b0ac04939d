#pragma once
// The workspace's tab strip (34 px, scrolling sideways) and the drag bars between its panels.
// The strip is our own: a tab moves as soon as the pointer moves with the button held, and the
// close area and the active tab follow the workspace's rules rather than QTabBar's.
#include <QColor>
#include <QList>
#include <QPoint>
#include <QScrollArea>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QGraphicsOpacityEffect;
namespace Kit {
class Fade;
}

struct TabStripItem {
    QString name;
    QColor dotColor;
    QColor accent;
    bool active = false;
    bool modified = false;
};

class CodeEditorTabItem : public QWidget {
    Q_OBJECT
public:
    CodeEditorTabItem(int fadeMs, QWidget *parent);
    void setItem(const TabStripItem &item, bool isDark);
    const TabStripItem &item() const { return m_item; }
    QRect closeRect() const;
    QSize sizeHint() const override;
    bool isFadingToActive() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TabStripItem m_item;
    bool m_dark = false;
    Kit::Fade *m_fade;
};

class CodeEditorTabStrip : public QScrollArea {
    Q_OBJECT
public:
    explicit CodeEditorTabStrip(int fadeMs = 150, QWidget *parent = nullptr);
    void setItems(const QList<TabStripItem> &items, bool isDark);
    int count() const { return int(m_items.size()); }
    CodeEditorTabItem *itemAt(int index) const { return m_items.value(index); }
    // The item being dragged, -1 when none.
    int draggingIndex() const { return m_dragging ? m_pressIndex : -1; }

Q_SIGNALS:
    void tabClicked(int index);
    void closeClicked(int index);
    void contextMenuRequested(const QPoint &globalPos, int index);
    void reorderRequested(int from, int dropPosition);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int dropPositionAt(int x) const; // x in the row's coordinates
    void endDrag();

    int m_fadeMs;
    QWidget *m_row;
    QHBoxLayout *m_layout;
    QList<CodeEditorTabItem *> m_items;
    int m_pressIndex = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
    QGraphicsOpacityEffect *m_dragEffect = nullptr;
};

// A bar that reports how far the pointer moved while pressed on it.
class CodeEditorDragBar : public QWidget {
    Q_OBJECT
public:
    CodeEditorDragBar(Qt::Orientation orientation, QColor color, QWidget *parent = nullptr);

Q_SIGNALS:
    void dragged(double delta); // x for a vertical bar, y for a horizontal one

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // A second press soon after the first still starts a drag.
    void mouseDoubleClickEvent(QMouseEvent *event) override { mousePressEvent(event); }
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Qt::Orientation m_orientation;
    QColor m_color;
    bool m_pressed = false;
    QPointF m_last;
};
