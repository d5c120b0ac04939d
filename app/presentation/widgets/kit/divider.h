#pragma once
// The one-pixel line between the parts of a page, a card or a pop-up.
#include <QColor>
#include <Qt>

class QWidget;

namespace Kit {
// A line across (or, vertical, down) its layout in `color`, or in the theme's outline-variant
// colour of the moment when none is given. `indent` leaves that many pixels free before a horizontal line (lists whose
// rows start with an icon draw the line under the text only).
QWidget *divider(QWidget *parent = nullptr, const QColor &color = QColor(), Qt::Orientation orientation = Qt::Horizontal,
                 int indent = 0);
} // namespace Kit
