#pragma once
// In-window dialogs and bottom sheets over a dimmed window: a rounded panel that the caller
// fills, closed by a tap outside it, Escape or the caller; a bottom sheet may carry a handle
// that drags its height. askConfirm() builds the usual yes-or-no question on it.
#include <QColor>
#include <QFuture>
#include <QSize>
#include <QString>

#include "presentation/widgets/modal_overlay.h"

class QVBoxLayout;

class OverlayPanel : public ModalOverlay {
    Q_OBJECT
public:
    enum class Placement { centred, bottomSheet };

    // centred: at most maxSize, 24 px from the window's edges. bottomSheet: the full width (at
    // most maxSize.width()), heightFraction of the window's height, top corners rounded.
    OverlayPanel(QWidget *host, Placement placement, QSize maxSize = QSize(560, 640), qreal heightFraction = 0.5,
                 int radius = 24);

    QWidget *body() const { return m_body; }
    QVBoxLayout *bodyLayout() const { return m_layout; }
    void setHeightFraction(qreal fraction);
    qreal heightFraction() const { return m_fraction; }
    // Size to the content's height instead of the full maxSize (centred) or the full
    // heightFraction (bottom sheets), which stay the upper bound.
    void setFitContent(bool fit);

protected:
    QRect panelGeometry(const QRect &area) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    // No other overlay of the window is shown above this one.
    bool isTopmost() const;
    void restyle();
    int contentHeight(int width) const;

    Placement m_placement;
    QSize m_max;
    qreal m_fraction;
    int m_radius;
    bool m_fit = false;
    bool m_dark = false;
    QWidget *m_body;
    QVBoxLayout *m_layout;
};

// The grab handle at the top of a bottom sheet: dragging it changes the sheet's height between
// a lower and an upper share of the window.
class SheetHandle : public QWidget {
    Q_OBJECT
public:
    SheetHandle(OverlayPanel *sheet, qreal minFraction, qreal maxFraction, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {60, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    OverlayPanel *m_sheet;
    qreal m_min, m_max;
    qreal m_startFraction = 0;
    qreal m_startY = 0;
};

struct ConfirmSpec {
    QString icon; // Material icon before the title, empty for none
    QColor iconColor;
    QString title;
    QString text; // body text, or bodyWidget below
    QWidget *bodyWidget = nullptr;
    QString cancelText;
    QString confirmText;
    QString confirmIcon; // Material icon on the confirming button, empty for none
    bool destructive = true; // confirm filled in the error colour
    QColor confirmColor;     // when valid, the confirm button's fill instead
    int radius = 20;
};

// Yes when the confirming button is pressed; no for Cancel and for any other way of closing.
QFuture<bool> askConfirm(QWidget *host, ConfirmSpec spec);
// Test hook: the overlay askConfirm() shows now, or null.
OverlayPanel *activeConfirm();
