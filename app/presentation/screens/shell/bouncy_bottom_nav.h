#pragma once
// The bottom bar of the narrow layout: one button per item, the current one in the active
// colour inside a tinted pill; a tapped button's glyph bounces (1.0 → 1.3 → 1.0 over 420 ms).
// The bar never changes the current item itself: it reports taps.
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QVariantAnimation;

struct BouncyNavItem {
    QString icon;
    QString activeIcon;
    QString label;
};

class BouncyBottomNav : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 64;
    static constexpr int kBounceMs = 420;

    BouncyBottomNav(QList<BouncyNavItem> items, int currentIndex, std::function<void(int)> onTap, QColor activeColor,
                    QWidget *parent = nullptr);

    // A new item list keeps the bounce controllers when the count is the same.
    void setItems(QList<BouncyNavItem> items, int currentIndex, QColor activeColor);
    const QList<BouncyNavItem> &items() const { return m_items; }
    int currentIndex() const { return m_current; }
    int controllerCount() const { return int(m_controllers.size()); }
    // The glyph scale of an item now (1.0 at rest).
    qreal scaleOf(int index) const;
    // Scale of the bounce at a fraction 0..1 of its run.
    static qreal bounceScale(qreal t);
    // A tap on an item: bounce and report it (also for the current item).
    void tap(int index);
    QRect itemRect(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildControllers();

    QList<BouncyNavItem> m_items;
    int m_current;
    std::function<void(int)> m_onTap;
    QColor m_active;
    QList<QVariantAnimation *> m_controllers;
};
