#pragma once
// The text and icon labels of every screen. A text label shows plain text (a table or profile
// name that looks like markup is shown as written) in one colour, a size and a weight on a
// transparent background; badges and key caps add a rounded box; an icon label is a Material
// icon drawn for the label's screen into a fixed square.
#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace Kit {

// A text size: logical pixels (a plain int), or points (Kit::pt) on the pages that size all their
// text in points — the home shell, the explorer and the table tools paint text and take the
// theme's fonts in points, which follow the screen's dpi; a label in pixels next to them would not.
class TextSize {
public:
    constexpr TextSize(int pixels) : m_value(pixels) {}
    // A fractional size is a point size: write Kit::pt(…) so it is not cut to whole pixels.
    TextSize(double) = delete;
    static constexpr TextSize points(qreal value) {
        TextSize size(0);
        size.m_value = value;
        size.m_points = true;
        return size;
    }
    void applyTo(QFont &font) const;

private:
    qreal m_value;
    bool m_points = false;
};

constexpr TextSize pt(qreal points) { return TextSize::points(points); }

// `base` at the size and weight, with letter spacing in pixels unless 0.
QFont font(QFont base, TextSize size, int weight = QFont::Normal, qreal letterSpacing = 0);
// The theme's two faces: the label face (titles, badges, buttons) and the body face.
QFont labelFont(TextSize size, int weight = QFont::Normal, qreal letterSpacing = 0);
QFont bodyFont(TextSize size, int weight = QFont::Normal, qreal letterSpacing = 0);

QLabel *label(const QString &text, const QColor &color, TextSize size, int weight = QFont::Normal, QWidget *parent = nullptr);
// The same in a font of its own (Kit::labelFont, say).
QLabel *label(const QString &text, const QColor &color, const QFont &font, QWidget *parent = nullptr);
// The label look on text that wraps at word boundaries.
QLabel *paragraph(const QString &text, const QColor &color, TextSize size, int weight = QFont::Normal, QWidget *parent = nullptr);
// A label with letter spacing (pixels): the small spaced headings of cards and sections.
QLabel *caption(const QString &text, const QColor &color, TextSize size, int weight, qreal letterSpacing,
                QWidget *parent = nullptr);
// The label look on a label made elsewhere (an ElidedLabel, say).
void applyStyle(QLabel *label, const QColor &color, TextSize size, int weight = QFont::Normal);
template <typename Label> Label *styled(Label *label, const QColor &color, TextSize size, int weight = QFont::Normal) {
    applyStyle(label, color, size, weight);
    return label;
}
// Changes the colour only; the background stays transparent.
void setTextColor(QLabel *label, const QColor &color);

// The rounded box of a badge. The fill is a tint of the text colour unless `background` is given.
struct BadgeLook {
    qreal tint = 0.14;
    QColor background;
    QColor border; // none unless given
    int radius = 6;
    int padY = 1;
    int padX = 6;
};
QLabel *badge(const QString &text, const QColor &color, TextSize size, int weight, const BadgeLook &look = {},
              QWidget *parent = nullptr);
// A keyboard key as the finders' hints show it: its text in a small bordered box.
QLabel *keyCap(const QString &text, int weight, QWidget *parent = nullptr);

// A Material icon in a size × size label, drawn at the device pixel ratio of the label's screen.
// Icons are decoration: a press goes through to what holds them.
QLabel *iconLabel(const QString &icon, const QColor &color, int size, QWidget *parent = nullptr);
// The icon centred in a `box` × `box` rounded square filled with `fill` (a 14 % tint of the
// icon's colour unless given).
QLabel *iconTile(const QString &icon, const QColor &color, int size, int box, int radius, QWidget *parent = nullptr,
                 const QColor &fill = QColor());
// Draws another icon into a label made by iconLabel or iconTile.
void setIcon(QLabel *label, const QString &icon, const QColor &color, int size);

} // namespace Kit
