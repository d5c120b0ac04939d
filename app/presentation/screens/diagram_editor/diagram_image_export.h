#pragma once
// The PNG and PDF export's picture: the whole diagram drawn by DiagramPainter without any
// editing mark, on its background, at 2.5 pixels per canvas unit, and the one-page A4
// landscape PDF that holds it.
//
// Contract:
// - The page is the content bounds (or 0, 0, 200, 200) grown by 40; the image is
//   ceil(2.5 × page) pixels, except that a page too large for 16,384 pixels a side or 64
//   million pixels lowers the scale until it fits.
// - None for a diagram without nodes and connectors; an image that cannot be allocated or
//   encoded throws AppException (never counted as an empty diagram).
// - The PDF page is A4 landscape with 20-point margins; the image is scaled uniformly to the
//   largest size that fits the 801.89 × 555.28-point content area and centred in it.
#include <QByteArray>
#include <QImage>
#include <optional>

#include "presentation/screens/diagram_editor/diagram_editor_screen_state.h"

namespace diagram {

inline constexpr double kExportScale = 2.5;
inline constexpr int kExportMaxSide = 16384;
inline constexpr double kExportMaxPixels = 64e6;

// The scale for a page: 2.5, or lower so the image fits the caps.
double exportScale(QSizeF page);
std::optional<QImage> renderFullImage(const DiagramEditorScreenState &state);
// PNG bytes of `_renderFullImage`; none when there is nothing to draw.
std::optional<QByteArray> _renderFullImage(const DiagramEditorScreenState &state);
QByteArray pdfWithImage(const QImage &image);

} // namespace diagram
