#include "core/theme/app_theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace app_theme_test {

namespace {

using AppTheme::ColorScheme;
using AppTheme::TextRole;

TEST(AppThemeColors, RolesOfBothLooks) {
    struct Case {
        const char *role;
        QColor ColorScheme::*member;
        quint32 dark, light;
    };
    const Case cases[] = {
        {"primary", &ColorScheme::primary, 0xFFA1C9FF, 0xFF1565C0},
        {"onPrimary", &ColorScheme::onPrimary, 0xFF004275, 0xFFFFFFFF},
        {"secondary", &ColorScheme::secondary, 0xFF14F167, 0xFF00875A},
        {"error", &ColorScheme::error, 0xFFEE7D77, 0xFFBA1A1A},
        {"surface", &ColorScheme::surface, 0xFF090E16, 0xFFFAFBFF},
        {"surfaceContainerLowest", &ColorScheme::surfaceContainerLowest, 0xFF000000, 0xFFFFFFFF},
        {"surfaceContainerHighest", &ColorScheme::surfaceContainerHighest, 0xFF16263C, 0xFFE2E3EB},
        {"outlineVariant", &ColorScheme::outlineVariant, 0xFF394960, 0xFFC3C7CF},
        {"background", &ColorScheme::background, 0xFF121212, 0xFFFFFFFF},
        {"secondaryText", &ColorScheme::secondaryText, 0xFF9CACC8, 0xFF43474E},
        {"inputFill", &ColorScheme::inputFill, 0xFF132032, 0xFFF3F4FB},
        {"inputBorderEnabled", &ColorScheme::inputBorderEnabled, 0x80394960, 0x99C3C7CF},
    };
    const ColorScheme dark = AppTheme::darkColors(), light = AppTheme::lightColors();
    EXPECT_TRUE(dark.dark);
    EXPECT_FALSE(light.dark);
    for (const Case &c : cases) {
        EXPECT_EQ((dark.*c.member).rgba(), c.dark) << c.role;
        EXPECT_EQ((light.*c.member).rgba(), c.light) << c.role;
    }
}

TEST(AppThemeText, InterForTextAndSpaceGroteskForLabels) {
    AppTheme::loadFonts();
    EXPECT_EQ(AppTheme::labelFamily(), "Space Grotesk") << "built-in font failed to load";
    const QColor main(0x11, 0x22, 0x33), secondary(0x44, 0x55, 0x66);
    const AppTheme::TextTheme t = AppTheme::buildTextTheme(main, secondary);
    struct Case {
        TextRole role;
        bool label;
        int weight;
        qreal spacing;
    };
    const Case cases[] = {
        {TextRole::displayLarge, false, 900, -0.8},  {TextRole::displayMedium, false, 900, -0.6},
        {TextRole::headlineLarge, false, 800, -0.5}, {TextRole::headlineMedium, false, 700, 0},
        {TextRole::titleLarge, false, 700, 0},       {TextRole::titleSmall, false, 600, 0.1},
        {TextRole::bodyMedium, false, 400, 0.25},    {TextRole::labelLarge, true, 700, 2.0},
        {TextRole::labelMedium, true, 500, 1.5},     {TextRole::labelSmall, true, 400, 1.0},
    };
    for (const Case &c : cases) {
        const AppTheme::TextStyle &s = t[c.role];
        const int i = int(c.role);
        EXPECT_EQ(s.font.family(), c.label ? AppTheme::labelFamily() : AppTheme::bodyFamily()) << i;
        EXPECT_EQ(s.font.weight(), c.weight) << i;
        EXPECT_NEAR(s.font.letterSpacing(), c.spacing, 0.02) << i; // kept in 1/64 px
        EXPECT_EQ(s.color, c.label ? secondary : main) << i;
    }
    EXPECT_GT(t[TextRole::displayLarge].font.pointSizeF(), t[TextRole::bodyLarge].font.pointSizeF());
}

class AppThemeApply : public ::testing::Test {
protected:
    void SetUp() override {
        m_palette = QApplication::palette();
        m_sheet = qApp->styleSheet();
        m_font = QApplication::font();
        m_previous = qInstallMessageHandler(&AppThemeApply::collect);
        warnings().clear();
    }
    void TearDown() override {
        qInstallMessageHandler(m_previous);
        qApp->setStyleSheet(m_sheet);
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
    }
    static QStringList &warnings() {
        static QStringList w;
        return w;
    }
    static void collect(QtMsgType type, const QMessageLogContext &, const QString &msg) {
        if (type != QtDebugMsg) warnings() << msg;
    }
    QPalette m_palette;
    QString m_sheet;
    QFont m_font;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(AppThemeApply, BothLooksReachTheWholeApplication) {
    for (bool dark : {true, false}) {
        AppTheme::apply(dark);
        const ColorScheme &c = AppTheme::colors();
        EXPECT_EQ(AppTheme::isDark(), dark);
        EXPECT_EQ(c.primary, dark ? AppTheme::darkColors().primary : AppTheme::lightColors().primary);
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), c.pageBackground);
        EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), c.primary);
        EXPECT_EQ(QApplication::font().family(), AppTheme::bodyFamily());

        const QString sheet = qApp->styleSheet();
        EXPECT_FALSE(sheet.contains('@')) << "a colour role was left unfilled";
        EXPECT_TRUE(sheet.contains(AppTheme::css(c.primary)));

        // The sheet parses and styles real widgets.
        QPushButton button("Save");
        QLineEdit field;
        button.ensurePolished();
        field.ensurePolished();
        button.grab();
        field.grab();
    }
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join("\n").toStdString();
}

TEST(AppThemeCss, TranslucentColoursBecomeRgba) {
    EXPECT_EQ(AppTheme::css(QColor(0x12, 0x34, 0x56)), "#123456");
    EXPECT_EQ(AppTheme::css(AppTheme::withOpacity(QColor(10, 20, 30), 0.5)), "rgba(10, 20, 30, 128)");
}

} // namespace

} // namespace app_theme_test
