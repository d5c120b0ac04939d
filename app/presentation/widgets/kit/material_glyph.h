#pragma once
// Material icon glyphs drawn from the Material Icons font, by icon name. Only the filled
// style exists in the font, so "rounded" and "outlined" names fall back to it.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace MaterialGlyph {
// The glyph's character, or a null QChar for a name this table does not know.
QChar codepoint(const QString &name);
// The icon font at a pixel size; loads the font file on first use when the system lacks it.
QFont font(qreal pixelSize);
// True when the icon font could be found.
bool available();
// Draws the glyph centred in `rect`, sized to the smaller side.
void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color);
QPixmap pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio = 2.0);
QIcon icon(const QString &name, const QColor &color, int size);
} // namespace MaterialGlyph
