#pragma once
// The on/off switch of every screen: a checkable button drawn as a rounded track with a knob.
// A user's tap toggles it and emits clicked(checked); setChecked changes only the look.
#include <QAbstractButton>
#include <QColor>

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(bool checked = false, QWidget *parent = nullptr);
    // The track's colour while on; an invalid colour follows the theme's primary colour.
    void setAccent(const QColor &color);
    // The whole switch's size (40 x 22 unless set).
    void setTrackSize(const QSize &size);
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_accent;
    QSize m_size{40, 22};
};
