#pragma once
// The rounded cards of the tool pages and the centred column that holds them on a scroll page.
#include <QMargins>
#include <QString>

class QFrame;
class QVBoxLayout;
class QWidget;

namespace Kit {
// A frame named `name` on the theme's low container colour with an outline-variant border and
// a 14-pixel radius (the style names the frame, so children keep their own look).
QFrame *cardFrame(QWidget *parent, const QString &name);
// Fills `page` with one column at most `maxWidth` wide in its middle and returns the column's
// layout (no margins of its own, `spacing` between items).
QVBoxLayout *centredColumn(QWidget *page, int maxWidth, const QMargins &margins, int spacing);
} // namespace Kit
