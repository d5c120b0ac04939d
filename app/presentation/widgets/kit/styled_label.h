#pragma once
// A label in one colour, pixel size and weight on a transparent background: the text of the
// shell's cards, pop-ups and settings rows.
#include <QColor>
#include <QString>

class QLabel;
class QWidget;

QLabel *styledLabel(const QString &text, const QColor &color, int pixelSize, int weight, QWidget *parent);
// The same look on a label made elsewhere (a subclass, say); returns it.
template <typename Label> Label *styleLabel(Label *label, const QColor &color, int pixelSize, int weight);
void applyLabelStyle(QLabel *label, const QColor &color, int pixelSize, int weight);
template <typename Label> Label *styleLabel(Label *label, const QColor &color, int pixelSize, int weight) {
    applyLabelStyle(label, color, pixelSize, weight);
    return label;
}
void setLabelColor(QLabel *label, const QColor &color);
