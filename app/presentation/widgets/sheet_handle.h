#pragma once
// The grab handle at the top of a bottom sheet: dragging it changes the sheet's height
// between a lower and an upper share of the window.
#include <QWidget>

class OverlayPanel;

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
