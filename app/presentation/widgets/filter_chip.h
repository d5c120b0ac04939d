#pragma once
// The filter pill of the compare tools.
#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

// The colour t of the way from a to b, alpha included: the pills' fading looks.
QColor mixColors(const QColor &a, const QColor &b, qreal t);

// One chip of the filter bar: its label in the accent colour, filled and outlined while
// selected; a change of selection fades over 120 ms.
class _FilterChip : public QAbstractButton {
    Q_OBJECT
public:
    _FilterChip(QString label, QColor color, QWidget *parent = nullptr);
    void setLabel(const QString &label);
    void setSelected(bool on);
    // How long a change of selection fades (120 ms unless set).
    void setFadeMs(int ms);
    bool selected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    bool m_selected = false;
    qreal m_mix = 0; // 0 unselected .. 1 selected
    QVariantAnimation *m_anim;
};
