#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cmath>

#include "domain/services/quick_utils/colour_model.h"
#include "support/qt_printers.h"

namespace colour_model_test {

namespace {

using namespace Colour;

QString fiveTexts(const PickerState &s) {
    const QColor c = s.currentColor();
    return QStringList{hexText(c), rgbText(c), rgbaText(c, s.alpha), hslText(c), cssVarText(c)}.join(QLatin1Char('|'));
}

} // namespace

TEST(ColourModel, StartingStateTextsAndContrast) {
    PickerState s;
    s.syncHex();
    EXPECT_EQ(s.hexField, "#2EA8E6");
    EXPECT_EQ(fiveTexts(s), "#2EA8E6|rgb(46, 168, 230)|rgba(46, 168, 230, 1.00)|hsl(200, 79%, 54%)|--color: #2ea8e6;");
    const QColor c = s.currentColor();
    EXPECT_EQ(verdictLine(contrastRatio(c, Qt::white), false), "2.7:1 Low");
    EXPECT_EQ(verdictLine(contrastRatio(c, Qt::black), false), "7.9:1 WCAG ✓");
    EXPECT_EQ(verdictLine(contrastRatio(c, Qt::black), true), "7.9:1 ✓");
    // One threshold only, taken unrounded.
    EXPECT_EQ(verdictLine(4.46, true), "4.5:1 Low");
    EXPECT_EQ(verdictLine(4.5, true), "4.5:1 ✓");

    s.value = 0;
    s.alpha = 0;
    EXPECT_EQ(fiveTexts(s), "#000000|rgb(0, 0, 0)|rgba(0, 0, 0, 0.00)|hsl(0, 0%, 0%)|--color: #000000;");
    s.value = 1;
    s.saturation = 0;
    EXPECT_EQ(hslText(s.currentColor()), "hsl(0, 0%, 100%)");
}

TEST(ColourModel, TypedHexadecimal) {
    struct Case {
        const char *typed;
        bool applies;
        bool flagAfter;
        QRgb argb; // the working colour afterwards
    } cases[] = {
        {"abc", true, false, 0xFFAABBCC},     {"#80FF0000", true, false, 0x80FF0000},
        {" 8#0FF#0000 ", true, false, 0x80FF0000}, {"ff00", false, true, 0xFF2EA8E6},
        {"12345", false, true, 0xFF2EA8E6},   {"zzzzzz", false, false, 0xFF2EA8E6},
        {"GGGGGGGG", false, false, 0xFF2EA8E6}, {"+FFFFFFF", false, false, 0xFF2EA8E6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        PickerState s;
        EXPECT_EQ(s.updateFromHex(QString::fromLatin1(c.typed)), c.applies);
        EXPECT_EQ(s.hexEditing, c.flagAfter);
        EXPECT_EQ(s.currentColor().rgba(), c.argb);
        s.syncHex();
        EXPECT_EQ(s.hexField, c.flagAfter ? QString::fromLatin1(c.typed) : hexText(s.currentColor()));
    }
    // An incomplete entry survives a drag in the square and a hue change.
    PickerState s;
    s.updateFromHex("12");
    s.setFromSquare(10, 20, 100, 100);
    s.hue = 90;
    s.syncHex();
    EXPECT_EQ(s.hexField, "12");
    EXPECT_DOUBLE_EQ(s.saturation, 0.1);
    EXPECT_DOUBLE_EQ(s.value, 0.8);

    EXPECT_EQ(hexToColor(" #1ABC9C")->rgba(), 0xFF1ABC9Cu);
    EXPECT_EQ(hexToColor("801ABC9C")->rgba(), 0x801ABC9Cu);
    EXPECT_FALSE(hexToColor("abc").has_value());
    EXPECT_FALSE(hexToColor("##1ABC9C").has_value());
    EXPECT_FALSE(hexToColor("XYZXYZ").has_value());
}

TEST(ColourModel, SquareSlidersAndTapsFollowTheSourceTable) {
    PickerState s;
    s.setFromSquare(0, 0, 300, 180);
    EXPECT_EQ(s.currentColor().rgba(), 0xFFFFFFFFu);
    s.setFromSquare(120, 180, 300, 180);
    EXPECT_EQ(s.value, 0);
    s.setFromSquare(-40, 900, 300, 180); // a drag leaving the square stays on its edge
    EXPECT_EQ(s.saturation, 0);
    EXPECT_EQ(s.value, 0);
    EXPECT_EQ(s.hue, 200);

    PickerState g;
    g.alpha = 0.5;
    g.setChannel(0, 100);
    g.setChannel(1, 100);
    g.setChannel(2, 100.4);
    EXPECT_EQ(g.hue, 0);
    EXPECT_EQ(g.saturation, 0);
    EXPECT_EQ(g.alpha, 0.5);
    EXPECT_EQ(g.currentColor().rgba(), qRgba(100, 100, 100, 128));

    const QColor halfRed = QColor::fromRgba(0x80FF0000);
    struct Case {
        Source source;
        double alphaAfter;
    } taps[] = {{Source::palette, 1.0}, {Source::material, 0.25}, {Source::tone, 0.25}, {Source::history, 128 / 255.0}};
    for (const Case &c : taps) {
        PickerState t;
        t.alpha = 0.25;
        t.apply(halfRed, c.source);
        EXPECT_EQ(t.hue, 0);
        EXPECT_EQ(t.saturation, 1);
        EXPECT_DOUBLE_EQ(t.alpha, c.alphaAfter) << int(c.source);
    }
}

TEST(ColourModel, HistoryTonesAndNotices) {
    PickerState s;
    s.addToHistory();
    s.addToHistory();
    EXPECT_EQ(s.history.size(), 1);
    s.history.clear();
    for (int i = 0; i < 21; ++i) {
        s.hue = i * 10;
        s.addToHistory();
    }
    ASSERT_EQ(s.history.size(), 20);
    EXPECT_EQ(s.history.first().rgba(), fromHsv(200, 0.8, 0.9).rgba());
    EXPECT_EQ(s.history.last().rgba(), fromHsv(10, 0.8, 0.9).rgba());
    // Only the newest entry is compared: an older equal colour goes in again.
    s.hue = 30;
    s.addToHistory();
    EXPECT_EQ(s.history.first().rgba(), s.history.at(18).rgba());

    const QList<QColor> t = tones(QColor::fromRgba(0x40FF0000));
    ASSERT_EQ(t.size(), 5);
    EXPECT_EQ(hexText(t[0]), "#FFCCCC");
    EXPECT_EQ(hexText(t[2]), "#FF0000");
    EXPECT_EQ(hexText(t[4]), "#330000");
    EXPECT_EQ(t[0].alpha(), 255);

    EXPECT_EQ(copyNotice("HEX", false, "Copied"), "✅ Copied: HEX");
    EXPECT_EQ(copyNotice("#2EA8E6", true, "Copied"), "✅ #2EA8E6");
}

TEST(ColourModel, ConstantsAndTileWidths) {
    const QList<Palette> &p = popularPalettes();
    ASSERT_EQ(p.size(), 16);
    EXPECT_EQ(p[7].name, "Sunset");
    EXPECT_EQ(p[7].colours.size(), 8);
    EXPECT_EQ(p[15].colours.last(), "134E4A");
    for (const Palette &palette : p)
        for (const QString &c : palette.colours) EXPECT_TRUE(hexToColor(c).has_value()) << c.toStdString();
    EXPECT_EQ(materialSwatches()[7].name, "Green");
    EXPECT_EQ(materialSwatches()[7].colour.rgb(), 0xFF4CAF50u);
    EXPECT_EQ(paletteTileWidth(1000, 8), 60);
    EXPECT_EQ(paletteTileWidth(100, 8), 20);
    EXPECT_EQ(paletteTileWidth(8 * 30 + 7 * 4, 8), 30);
}

// Python's colorsys as the oracle: for random colours our HSV and HSL agree with it, and both
// round trips give the colour back after the rounding of the conversions.
TEST(ColourModel, ConversionsAgreeWithColorsys) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
    QRandomGenerator rng(111);
    QList<QColor> colours{Qt::black, Qt::white, QColor(128, 128, 128), QColor(255, 0, 1)};
    for (int i = 0; i < 3000; ++i) colours << QColor(rng.bounded(256), rng.bounded(256), rng.bounded(256));
    QByteArray input;
    for (const QColor &c : colours) input += QByteArray::number(c.red()) + ' ' + QByteArray::number(c.green()) + ' ' + QByteArray::number(c.blue()) + '\n';
    QProcess py;
    py.start(python, {QStringLiteral("-c"),
                      QStringLiteral("import sys, colorsys\n"
                                     "for line in sys.stdin.read().split('\\n'):\n"
                                     "    if not line: continue\n"
                                     "    r, g, b = (int(x) / 255 for x in line.split())\n"
                                     "    print(*colorsys.rgb_to_hsv(r, g, b), *colorsys.rgb_to_hls(r, g, b))\n")});
    ASSERT_TRUE(py.waitForStarted(15000));
    py.write(input);
    py.closeWriteChannel();
    ASSERT_TRUE(py.waitForFinished(60000));
    const QList<QByteArray> lines = py.readAllStandardOutput().split('\n');
    ASSERT_GE(lines.size(), colours.size());
    auto hueClose = [](double a, double b) { return std::abs(std::fmod(a - b + 540.0, 360.0) - 180.0) < 1e-6; };
    for (int i = 0; i < colours.size(); ++i) {
        const QList<QByteArray> f = lines[i].split(' ');
        ASSERT_EQ(f.size(), 6);
        const QColor &c = colours[i];
        const Hsva hsv = toHsv(c);
        const Hsl hsl = toHsl(c);
        EXPECT_TRUE(hueClose(hsv.hue, f[0].toDouble() * 360)) << i;
        EXPECT_NEAR(hsv.saturation, f[1].toDouble(), 1e-9);
        EXPECT_NEAR(hsv.value, f[2].toDouble(), 1e-9);
        EXPECT_TRUE(hueClose(hsl.hue, f[3].toDouble() * 360)) << i;
        EXPECT_NEAR(hsl.lightness, f[4].toDouble(), 1e-9);
        EXPECT_NEAR(hsl.saturation, f[5].toDouble(), 1e-9);
        EXPECT_EQ(fromHsv(hsv.hue, hsv.saturation, hsv.value).rgba(), c.rgba()) << i;
        EXPECT_EQ(fromHsl(hsl.hue, hsl.saturation, hsl.lightness).rgba(), c.rgba()) << i;
    }
}

} // namespace colour_model_test
