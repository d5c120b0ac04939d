#pragma once
// A label in one colour, pixel size and weight on a transparent background: the text of the
// shell's cards, pop-ups and settings rows.
#include <QColor>
#include <QString>

class QLabel;
class QWidget;

QLabel *styledLabel(const QString &text, const QColor &color, int pixelSize, int weight, QWidget *parent);
void setLabelColor(QLabel *label, const QColor &color);
