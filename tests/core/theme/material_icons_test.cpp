#include "core/theme/material_icons.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace material_icons_test {

namespace {

TEST(MaterialIconsNames, ParsesScssMapsAndCodepointFiles) {
    const QByteArray scss = "$material-icons-codepoints: map-merge((\n"
                            "\t\"10k\": e951,\n"
                            "\t\"settings\": e8b8,\n"
                            "\t\"terminal\": eb8e\n"
                            "), $material-icons-codepoints);\n";
    const auto fromScss = MaterialIcons::parseCodepoints(scss);
    EXPECT_EQ(fromScss.size(), 3);
    EXPECT_EQ(fromScss.value("10k"), 0xe951u);
    EXPECT_EQ(fromScss.value("terminal"), 0xeb8eu);

    const auto plain = MaterialIcons::parseCodepoints("bolt ea0b\nsave e161\n# comment\n\nbroken zz\n");
    EXPECT_EQ(plain.size(), 2);
    EXPECT_EQ(plain.value("bolt"), 0xea0bu);
}

TEST(MaterialIconsNames, KnowsTheCommonIcons) {
    const std::pair<const char *, char32_t> cases[] = {
        {"settings", 0xe8b8}, {"terminal", 0xeb8e}, {"bolt", 0xea0b}, {"save", 0xe161}, {"check_circle", 0xe86c}};
    for (const auto &[name, cp] : cases) EXPECT_EQ(MaterialIcons::codePoint(name), std::optional<char32_t>(cp)) << name;
    EXPECT_EQ(MaterialIcons::codePoint("no_such_icon_here"), std::nullopt);
    EXPECT_TRUE(MaterialIcons::glyph("no_such_icon_here").isEmpty());
}

TEST(MaterialIconsNames, StyledNamesTheFontLacksDrawAsThePlainIcon) {
    EXPECT_EQ(MaterialIcons::codePoint("terminal_rounded"), MaterialIcons::codePoint("terminal"));
    EXPECT_EQ(MaterialIcons::codePoint("file_upload_outlined"), MaterialIcons::codePoint("file_upload"));
    // A name of its own is not shortened: "lock_outline" is an icon, not "lock" outlined.
    EXPECT_NE(MaterialIcons::codePoint("lock_outline"), MaterialIcons::codePoint("lock"));
    EXPECT_EQ(MaterialIcons::codePoint("no_such_icon_rounded"), std::nullopt);
}

int inkedPixels(const QPixmap &pm, QColor *sample = nullptr) {
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 200) {
                ++n;
                if (sample) *sample = QColor::fromRgb(img.pixel(x, y));
            }
    return n;
}

TEST(MaterialIconsDrawing, DrawsTheGlyphInTheGivenColourAtAnySize) {
    if (!MaterialIcons::available()) GTEST_SKIP() << "icon font not installed";
    QColor sample;
    const QPixmap small = MaterialIcons::pixmap("settings", QColor(200, 10, 10), 24);
    EXPECT_EQ(small.size(), QSize(24, 24));
    EXPECT_GT(inkedPixels(small, &sample), 40);
    EXPECT_GT(sample.red(), 150);
    EXPECT_LT(sample.green(), 60);

    const QIcon icon = MaterialIcons::icon("terminal", Qt::black);
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(48, 48).size(), QSize(48, 48));
    EXPECT_GT(inkedPixels(icon.pixmap(48, 48)), inkedPixels(icon.pixmap(16, 16)));
    EXPECT_EQ(inkedPixels(MaterialIcons::pixmap("no_such_icon_here", Qt::black, 24)), 0);
}

TEST(MaterialIconsDrawing, PaintsAKnownIconWholeAndAnUnknownOneAsADot) {
    if (!MaterialIcons::available()) GTEST_SKIP() << "icon font not installed";
    auto painted = [](const QString &name) {
        QPixmap pm(24, 24);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        MaterialIcons::paint(p, QRectF(0, 0, 24, 24), name, Qt::black);
        p.end();
        return inkedPixels(pm);
    };
    const int icon = painted("settings"), dot = painted("no_such_icon_here");
    EXPECT_GT(dot, 0) << "a painted row keeps a mark where its icon is missing";
    EXPECT_GT(icon, 2 * dot);
}

} // namespace

} // namespace material_icons_test
