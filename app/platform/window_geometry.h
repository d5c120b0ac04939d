#pragma once
// Where the main window opens. The first start asks for the window's designed size, clamped to
// the screen's available area (what panels and docks leave) and centred in it, so a laptop's
// 768- or 800-pixel-high screen shows the whole window. Later starts take the size and place
// remembered at the last close ("window_geometry_v1": x, y, width, height, maximised), as long
// as that still fits a screen; the window manager may still move it.
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace WindowGeometry {

// `wanted` no larger than `available` (and no smaller than `minimum` unless the screen is),
// centred in it.
QRect initial(QSize wanted, const QRect &available, QSize minimum);

// A remembered frame moved and shrunk into `available`; none when too little of it overlaps
// (its screen is gone).
std::optional<QRect> fitted(const QRect &saved, const QRect &available, QSize minimum);

// The remembered frame as stored, and back.
QString encode(const QRect &frame, bool maximised);
std::optional<std::pair<QRect, bool>> decode(const QString &text);

// Places a top-level window before it is shown: the remembered frame, else `wanted` on the
// screen under the pointer's screen (the primary one).
void restore(QWidget *window, QSize wanted);
// Once shown: a frame the decorations made taller or wider than the screen is shrunk to fit.
void fitFrame(QWidget *window);
// Keeps the window's normal frame and whether it is maximised for the next start.
void remember(const QWidget *window);

} // namespace WindowGeometry
