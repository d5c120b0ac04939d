#pragma once
// A frame of the cleaner that answers a left click anywhere in it: the category cards and the
// scan picker's rows. It takes the press too, so a press inside a dialog never reaches the
// dialog's layer as a tap outside it.
#include <QFrame>
#include <QMouseEvent>
#include <functional>

class CleanerTapFrame : public QFrame {
public:
    std::function<void()> onTap;

protected:
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap) onTap();
    }
};
