#pragma once
// Icons of the Material Icons font (Debian fonts-material-design-icons-iconfont), drawn at
// any size in one colour. Names are the font's icon names ("settings", "terminal", "bolt");
// the font has the filled style only, so a "_rounded" or "_outlined" name it lacks draws as
// the plain one.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

class MaterialIcons {
public:
    // A null icon when the font is not installed; an unknown name draws nothing.
    static QIcon icon(const QString &name, const QColor &color, int size = 24);
    static QPixmap pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio = 1.0);
    // The icon as text for a label that uses font(); empty when the name is unknown.
    static QString glyph(const QString &name);
    static QFont font(int pixelSize);
    // Draws the icon centred in `rect`, sized to its smaller side; an unknown name or a missing
    // font draws a small dot, which keeps a painted row readable.
    static void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color);

    static bool available();
    static std::optional<char32_t> codePoint(const QString &name);
    // Reads "name": e8b8 lines (the package's scss map) or "name e8b8" lines (a codepoints file).
    static QHash<QString, char32_t> parseCodepoints(const QByteArray &text);
};
