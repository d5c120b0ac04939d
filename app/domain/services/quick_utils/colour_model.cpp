#include "domain/services/quick_utils/colour_model.h"

#include <algorithm>
#include <cmath>

#include "core/theme/app_theme.h"

namespace Colour {

namespace {

int colourChannel8(double fraction) { return std::clamp(int(std::round(fraction * 255.0)), 0, 255); }

// The remainder with the divisor's sign, as the conversions want for negative hue steps.
double colourFloorMod(double a, double b) {
    const double r = std::fmod(a, b);
    return r < 0 ? r + b : r;
}

// Red, green and blue components of chroma c at the hue, before the offset m.
void colourSector(double hue, double c, double &r, double &g, double &b) {
    const double x = c * (1 - std::abs(colourFloorMod(hue / 60.0, 2.0) - 1));
    if (hue < 60) r = c, g = x, b = 0;
    else if (hue < 120) r = x, g = c, b = 0;
    else if (hue < 180) r = 0, g = c, b = x;
    else if (hue < 240) r = 0, g = x, b = c;
    else if (hue < 300) r = x, g = 0, b = c;
    else r = c, g = 0, b = x;
}

double colourHueOf(double r, double g, double b, double largest, double delta) {
    if (delta == 0) return 0;
    if (largest == r) return 60 * colourFloorMod((g - b) / delta, 6);
    if (largest == g) return 60 * ((b - r) / delta + 2);
    return 60 * ((r - g) / delta + 4);
}

QColor colourOpaque(QColor c) {
    c.setAlpha(255);
    return c;
}

} // namespace

QColor fromHsv(double hue, double saturation, double value, double alpha) {
    const double c = saturation * value;
    double r, g, b;
    colourSector(hue, c, r, g, b);
    const double m = value - c;
    return QColor(colourChannel8(r + m), colourChannel8(g + m), colourChannel8(b + m), colourChannel8(alpha));
}

Hsva toHsv(const QColor &c) {
    const double r = c.red() / 255.0, g = c.green() / 255.0, b = c.blue() / 255.0;
    const double largest = std::max({r, g, b}), smallest = std::min({r, g, b});
    const double delta = largest - smallest;
    return {colourHueOf(r, g, b, largest, delta), largest == 0 ? 0 : delta / largest, largest, c.alpha() / 255.0};
}

Hsl toHsl(const QColor &c) {
    const double r = c.red() / 255.0, g = c.green() / 255.0, b = c.blue() / 255.0;
    const double largest = std::max({r, g, b}), smallest = std::min({r, g, b});
    const double delta = largest - smallest;
    const double l = (largest + smallest) / 2;
    const double s = delta == 0 ? 0 : std::clamp(delta / (1 - std::abs(2 * l - 1)), 0.0, 1.0);
    return {colourHueOf(r, g, b, largest, delta), s, l};
}

QColor fromHsl(double hue, double saturation, double lightness, int alpha) {
    const double c = (1 - std::abs(2 * lightness - 1)) * saturation;
    double r, g, b;
    colourSector(hue, c, r, g, b);
    const double m = lightness - c / 2;
    return QColor(colourChannel8(r + m), colourChannel8(g + m), colourChannel8(b + m), alpha);
}

QString hexText(const QColor &c) {
    return QStringLiteral("#%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString rgbText(const QColor &c) { return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

QString rgbaText(const QColor &c, double alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(alpha, 'f', 2));
}

QString hslText(const QColor &c) {
    const Hsl h = toHsl(c);
    return QStringLiteral("hsl(%1, %2%, %3%)")
        .arg(qint64(std::round(h.hue)))
        .arg(qint64(std::round(h.saturation * 100)))
        .arg(qint64(std::round(h.lightness * 100)));
}

QString cssVarText(const QColor &c) { return QStringLiteral("--color: ") + hexText(c).toLower() + QLatin1Char(';'); }

double relativeLuminance(const QColor &c) { return AppTheme::relativeLuminance(c); }

double contrastRatio(const QColor &a, const QColor &b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString verdictLine(double ratio, bool panel) {
    const QString verdict = ratio >= kContrastPass ? (panel ? QStringLiteral("✓") : QStringLiteral("WCAG ✓"))
                                                   : QStringLiteral("Low");
    return QString::number(ratio, 'f', 1) + QStringLiteral(":1 ") + verdict;
}

std::optional<QColor> hexToColor(const QString &text) {
    QString t = text.trimmed();
    const qsizetype hash = t.indexOf(QLatin1Char('#'));
    if (hash >= 0) t.remove(hash, 1);
    if (t.size() == 6) t.prepend(QStringLiteral("FF"));
    if (t.size() != 8) return std::nullopt;
    bool ok = false;
    const uint argb = t.toUInt(&ok, 16);
    if (!ok || t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) return std::nullopt;
    return QColor::fromRgba(argb);
}

QList<QColor> tones(const QColor &c) {
    const Hsl h = toHsl(colourOpaque(c));
    QList<QColor> out;
    for (double l : {0.9, 0.7, 0.5, 0.3, 0.1}) out << fromHsl(h.hue, h.saturation, l);
    return out;
}

SetsFields setsFields(Source source) {
    switch (source) {
    case Source::square: return {false, true, true, false};
    case Source::hueSlider: return {true, false, false, false};
    case Source::channelSlider: return {true, true, true, false};
    case Source::alphaSlider: return {false, false, false, true};
    case Source::hexInput: return {true, true, true, true};
    case Source::palette: return {true, true, true, true}; // alpha set to 1, not from the colour
    case Source::material: return {true, true, true, false};
    case Source::tone: return {true, true, true, false};
    case Source::history: return {true, true, true, true};
    }
    return {false, false, false, false};
}

QColor PickerState::currentColor() const { return fromHsv(hue, saturation, value, alpha); }

void PickerState::syncHex() {
    if (!hexEditing) hexField = hexText(currentColor());
}

bool PickerState::updateFromHex(const QString &text) {
    hexField = text;
    hexEditing = true;
    QString t = text;
    t.remove(QLatin1Char('#'));
    t = t.trimmed();
    if (t.size() == 3) t = QString(2, t[0]) + QString(2, t[1]) + QString(2, t[2]);
    if (t.size() == 6) t.prepend(QStringLiteral("FF"));
    if (t.size() != 8) return false;
    const bool allHex = std::all_of(t.cbegin(), t.cend(), [](QChar ch) {
        const char16_t u = ch.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    });
    if (!allHex) {
        hexEditing = false;
        return false;
    }
    apply(QColor::fromRgba(t.toUInt(nullptr, 16)), Source::hexInput);
    hexEditing = false;
    return true;
}

void PickerState::apply(const QColor &c, Source source) {
    const SetsFields sets = setsFields(source);
    const Hsva h = toHsv(c);
    if (sets.hue) hue = h.hue;
    if (sets.saturation) saturation = h.saturation;
    if (sets.value) value = h.value;
    if (sets.alpha) alpha = source == Source::palette ? 1.0 : h.alpha;
}

void PickerState::setFromSquare(double x, double y, double w, double h) {
    if (w <= 0 || h <= 0) return;
    saturation = std::clamp(x / w, 0.0, 1.0);
    value = std::clamp(1 - y / h, 0.0, 1.0);
}

void PickerState::setChannel(int channel, double v) {
    QColor c = currentColor();
    const int n = std::clamp(int(std::round(v)), 0, 255);
    if (channel == 0) c.setRed(n);
    else if (channel == 1) c.setGreen(n);
    else c.setBlue(n);
    apply(c, Source::channelSlider);
}

void PickerState::addToHistory() {
    const QColor c = currentColor();
    if (!history.isEmpty() && history.first().rgba() == c.rgba()) return;
    history.prepend(c);
    if (history.size() > kHistoryLimit) history.removeLast();
}

QString copyNotice(const QString &label, bool panel, const QString &copiedText) {
    return panel ? QStringLiteral("✅ ") + label : QStringLiteral("✅ ") + copiedText + QStringLiteral(": ") + label;
}

const QList<Palette> &popularPalettes() {
    static const QList<Palette> palettes = [] {
        auto p = [](const char *name, const char *desc, const char *colours) {
            return Palette{QString::fromUtf8(name), QString::fromUtf8(desc),
                           QString::fromLatin1(colours).split(QLatin1Char(' '))};
        };
        const char *fifty = "50 → 900";
        return QList<Palette>{
            p("Tailwind · Slate", fifty, "F8FAFC F1F5F9 E2E8F0 CBD5E1 94A3B8 64748B 475569 334155 1E293B 0F172A"),
            p("Tailwind · Blue", fifty, "EFF6FF DBEAFE BFDBFE 93C5FD 60A5FA 3B82F6 2563EB 1D4ED8 1E40AF 1E3A8A"),
            p("Tailwind · Emerald", fifty, "ECFDF5 D1FAE5 A7F3D0 6EE7B7 34D399 10B981 059669 047857 065F46 064E3B"),
            p("Tailwind · Rose", fifty, "FFF1F2 FFE4E6 FECDD3 FDA4AF FB7185 F43F5E E11D48 BE123C 9F1239 881337"),
            p("Tailwind · Amber", fifty, "FFFBEB FEF3C7 FDE68A FCD34D FBBF24 F59E0B D97706 B45309 92400E 78350F"),
            p("Tailwind · Violet", fifty, "F5F3FF EDE9FE DDD6FE C4B5FD A78BFA 8B5CF6 7C3AED 6D28D9 5B21B6 4C1D95"),
            p("Flat UI", "classic flat palette", "1ABC9C 2ECC71 3498DB 9B59B6 34495E F1C40F E67E22 E74C3C ECF0F1 95A5A6"),
            p("Sunset", "warm gradient", "FFD89B FFB088 FF8E72 F76A6A D63A6A A83275 6B2C73 3D1E5B"),
            p("Ocean", "cool blues", "E0FBFC C2DFE3 9DB4C0 5C6B73 253237 0077B6 00B4D8 90E0EF CAF0F8"),
            p("Pastel", "soft & airy", "FFD6E8 FFE5D9 FFF1B6 D4F1C5 C4E1F5 D5C9F3 F9C6D3 F8D6B2"),
            p("Vintage", "retro tones", "8B4513 A0522D C19A6B DEB887 F4E4BC 6B4423 8B5A2B A0826D BDB76B"),
            p("Monochrome", "pure grayscale", "FFFFFF F5F5F5 E0E0E0 BDBDBD 9E9E9E 757575 616161 424242 212121 000000"),
            p("Notion-inspired", "soft neutrals", "EB5757 F2994A F2C94C 6FCF97 56CCF2 2D9CDB 2F80ED 9B51E0 37352F"),
            p("Material You", "modern accents", "6750A4 625B71 7D5260 0F4C81 B3261E 386A20 BA1A1A FF8A65 FFB74D"),
            p("Tailwind · Pink", fifty, "FDF2F8 FCE7F3 FBCFE8 F9A8D4 F472B6 EC4899 DB2777 BE185D 9D174D 831843"),
            p("Tailwind · Teal", fifty, "F0FDFA CCFBF1 99F6E4 5EEAD4 2DD4BF 14B8A6 0D9488 0F766E 115E59 134E4A"),
        };
    }();
    return palettes;
}

const QList<NamedColour> &materialSwatches() {
    static const QList<NamedColour> swatches{
        {QStringLiteral("Red"), QColor(0xF44336)},    {QStringLiteral("Pink"), QColor(0xE91E63)},
        {QStringLiteral("Purple"), QColor(0x9C27B0)}, {QStringLiteral("Indigo"), QColor(0x3F51B5)},
        {QStringLiteral("Blue"), QColor(0x2196F3)},   {QStringLiteral("Cyan"), QColor(0x00BCD4)},
        {QStringLiteral("Teal"), QColor(0x009688)},   {QStringLiteral("Green"), QColor(0x4CAF50)},
        {QStringLiteral("Lime"), QColor(0xCDDC39)},   {QStringLiteral("Yellow"), QColor(0xFFEB3B)},
        {QStringLiteral("Orange"), QColor(0xFF9800)}, {QStringLiteral("Brown"), QColor(0x795548)},
    };
    return swatches;
}

double paletteTileWidth(double available, int count) {
    if (count <= 0) return 20;
    return std::clamp((available - (count - 1) * 4.0) / count, 20.0, 60.0);
}

} // namespace Colour
