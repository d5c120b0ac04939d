#pragma once
// The SVG export's own writer: every shape as a few SVG elements, connectors along the canvas
// route (curves written straight), caps and labels at fixed sizes, on a page of the content
// bounds grown by 40.
//
// Contract:
// - The text is fixed to the byte: element and attribute order, numbers through `_n` (two
//   decimals, whole numbers as integers), colours through `hex` (lower case) except the fixed
//   upper-case literals, the translate offsets in the shortest form with a decimal point.
// - Label text is escaped and loses what XML 1.0 cannot carry, so every file reads.
// - `_toSvg` needs at least one node.
#include <QPointF>
#include <QString>
#include <functional>

#include "presentation/screens/diagram_editor/diagram_records.h"

namespace diagram {

QString _n(double v);
QString svgHex(qint64 color);
// The shortest decimal that reads back as the same double, always with a decimal point.
QString svgOffset(double v);
QString _svgText(const QString &text, const QString &fill, const QString &anchor, double x, double y, double size, bool bold = true,
                 bool italic = false);
QString _svgCap(QPointF p, int kind, const QString &color, double angle);
QString _svgNode(const Node &node, const std::function<QString(qint64)> &hex, bool dark);
QString _toSvg(const Document &doc);
// Dark below a relative luminance of 0.45; white when the diagram has no background.
bool exportIsDark(const Document &doc);

} // namespace diagram
