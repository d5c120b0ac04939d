#pragma once
// A small turning arc that shows work under way.
#include <QColor>
#include <QWidget>

class QTimer;

class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(int size, QColor color, QWidget *parent = nullptr);
    void setColor(const QColor &color);
    // 0: an eighth of the size, at least 1.5.
    void setStrokeWidth(qreal width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    QTimer *m_timer;
    int m_angle = 0;
    qreal m_stroke = 0;
};
