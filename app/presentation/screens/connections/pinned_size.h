#pragma once
// Keeps a widget at a fixed width and/or height although the application's style sheet sets
// minimum sizes when it polishes the widget (as it does for every push button).
#include <QWidget>

namespace PinnedSize {
// width or height below 0: that side is left free.
void pin(QWidget *widget, int width, int height);
inline void pinHeight(QWidget *widget, int height) { pin(widget, -1, height); }
} // namespace PinnedSize
