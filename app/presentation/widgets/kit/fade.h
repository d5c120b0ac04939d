#pragma once
// A level from 0 to 1 that moves toward on or off over a fixed time, repainting its widget at
// every step: the hover borders, divider colours and highlights that change softly. A hidden
// widget jumps straight to the end, so nothing runs for what nobody sees.
#include <QColor>
#include <QObject>
#include <QVariantAnimation>

class QWidget;

namespace Kit {
class Fade : public QObject {
public:
    Fade(QWidget *owner, int milliseconds);

    void setOn(bool on);
    bool isOn() const { return m_on; }
    double level() const { return m_level; }
    // `off` and `on` mixed by the level; an invalid colour counts as `on`'s colour, transparent.
    QColor blend(const QColor &off, const QColor &on) const;

private:
    QWidget *m_owner;
    int m_milliseconds;
    QVariantAnimation m_animation;
    bool m_on = false;
    double m_level = 0;
};
} // namespace Kit
