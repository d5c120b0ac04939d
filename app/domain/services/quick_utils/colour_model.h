#pragma once
// The colour picker's model, shared by the standalone screen and the hub panel: one working
// colour kept as hue, saturation, value and alpha (the source of truth; the 8-bit colour is
// derived on demand), the HSV and HSL conversions, the reading of typed hexadecimal, the five
// text forms, relative luminance and the single 4.5 contrast threshold, the five tones, the
// history of copied colours and the constant palettes. Nothing is saved and nothing fails:
// unreadable hexadecimal changes nothing. Widget-free; the views call it on the UI thread.
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Colour {

// HSV (hue in degrees, the rest 0..1) to an 8-bit colour, halves rounded away from zero, clamped.
QColor fromHsv(double hue, double saturation, double value, double alpha = 1.0);

struct Hsva {
    double hue = 0, saturation = 0, value = 0, alpha = 1;
};
// Black and greys give hue 0; the alpha is the channel / 255.
Hsva toHsv(const QColor &c);

struct Hsl {
    double hue = 0, saturation = 0, lightness = 0;
};
Hsl toHsl(const QColor &c);
QColor fromHsl(double hue, double saturation, double lightness, int alpha = 255);

// "#RRGGBB" (no alpha), "rgb(r, g, b)", "rgba(r, g, b, a.aa)" with the given alpha,
// "hsl(h, s%, l%)", "--color: #rrggbb;".
QString hexText(const QColor &c);
QString rgbText(const QColor &c);
QString rgbaText(const QColor &c, double alpha);
QString hslText(const QColor &c);
QString cssVarText(const QColor &c);

// Relative luminance, alpha ignored; the contrast ratio of two colours; a pass from 4.5 on.
double relativeLuminance(const QColor &c);
double contrastRatio(const QColor &a, const QColor &b);
inline constexpr double kContrastPass = 4.5;
// "2.7:1 Low", "7.9:1 WCAG ✓" (screen) or "7.9:1 ✓" (panel).
QString verdictLine(double ratio, bool panel);

// A palette entry: blanks trimmed, the first "#" dropped, six digits opaque, eight AARRGGBB;
// none for anything else.
std::optional<QColor> hexToColor(const QString &text);

// The opaque colour's HSL with lightness 0.9, 0.7, 0.5, 0.3 and 0.1, lightest first.
QList<QColor> tones(const QColor &c);

// Where a colour comes from, and which of hue, saturation, value and alpha it sets.
enum class Source { square, hueSlider, channelSlider, alphaSlider, hexInput, palette, material, tone, history };
struct SetsFields {
    bool hue, saturation, value, alpha;
};
SetsFields setsFields(Source source);

struct PickerState {
    double hue = 200, saturation = 0.8, value = 0.9, alpha = 1;
    QList<QColor> history; // newest first, at most kHistoryLimit
    QString hexField;      // the HEX field's text
    bool hexEditing = false;
    static constexpr int kHistoryLimit = 20;

    QColor currentColor() const;
    // Writes the HEX field from the working colour unless an entry is being typed.
    void syncHex();
    // The HEX field's change handler: three, six or eight (AARRGGBB) digits, "#" anywhere
    // removed; an incomplete entry keeps the flag set, an unreadable one clears it. True when
    // the colour changed.
    bool updateFromHex(const QString &text);
    // Applies a colour from a source, following setsFields; the palette sets alpha 1.
    void apply(const QColor &c, Source source);
    // A pointer at (x, y) in a square of w × h: saturation and value clamped to 0..1.
    void setFromSquare(double x, double y, double w, double h);
    // A moved R, G or B slider (channel 0, 1, 2): the colour with that channel replaced.
    void setChannel(int channel, double v);
    // Records the working colour unless it equals the newest entry.
    void addToHistory();
};

// "✅ Copied: HEX" (screen) or "✅ HEX" (panel); `copiedText` is the screen's string-table text.
QString copyNotice(const QString &label, bool panel, const QString &copiedText);

struct Palette {
    QString name, description;
    QStringList colours; // RRGGBB without "#"
};
const QList<Palette> &popularPalettes();
struct NamedColour {
    QString name;
    QColor colour;
};
// The twelve material 500 shades, named.
const QList<NamedColour> &materialSwatches();
// Width of each tile of a palette row: the row split evenly with 4 between tiles, 20..60.
double paletteTileWidth(double available, int count);

} // namespace Colour
