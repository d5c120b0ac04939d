#pragma once
// A widget that springs into view: for the length of the entrance a cover over it paints a
// rendering of the widget scaled about its centre (from nothing, on the curve given), then goes
// away and the live widget shows. Qt widgets have no scale transform; the games' result cards
// enter this way.
#include <QEasingCurve>
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

namespace Kit {
class ScaleEntrance : public QWidget {
public:
    // A child of `target`; 500 ms on an elastic-out curve unless told otherwise.
    explicit ScaleEntrance(QWidget *target, int milliseconds = 500,
                           QEasingCurve curve = QEasingCurve::OutElastic);
    // Runs the entrance from its start (the target is rendered as it is now). The start scale is
    // the animation's start value: 0 unless set there.
    void start();
    // Shows the target held at `scale` (rendered as it is now) until the next start or reset; a
    // scale of 1 or more shows the live widget.
    void showAt(qreal scale);
    // Back to nothing shown, no animation running.
    void reset();
    bool running() const { return m_animation.state() == QAbstractAnimation::Running; }
    qreal scale() const { return m_scale; }
    QVariantAnimation &animation() { return m_animation; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_target;
    QVariantAnimation m_animation;
    QPixmap m_rendering;
    qreal m_scale = 0;
};
} // namespace Kit
