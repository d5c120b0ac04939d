#include <QImage>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"

namespace label_test {

namespace {

// Labels show table, profile and file names: one that looks like markup is shown as written.
TEST(KitLabel, ShowsTextThatLooksLikeMarkupAsWritten) {
    QLabel *plain = Kit::label(QStringLiteral("x"), Qt::black, 13);
    QLabel *markup = Kit::label(QStringLiteral("<b>x</b>"), Qt::black, 13);
    EXPECT_GT(markup->sizeHint().width(), plain->sizeHint().width() * 3) << "the tags are drawn, not applied";
    delete plain;
    delete markup;
}

QColor paintedColor(QWidget *w) {
    w->resize(20, w->height());
    QImage image(w->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    w->render(&image);
    return image.pixelColor(10, 0);
}

// A divider in the theme's colour is drawn in the colour of the theme in use, so dividers that
// outlive a change of theme need no restyling.
TEST(KitDivider, FollowsTheThemeUnlessGivenAColour) {
    const bool wasDark = AppTheme::isDark();
    QWidget *themed = Kit::divider();
    QWidget *red = Kit::divider(nullptr, Qt::red);
    AppTheme::apply(false);
    const QColor light = paintedColor(themed);
    EXPECT_EQ(light, AppTheme::colors().outlineVariant);
    AppTheme::apply(true);
    EXPECT_EQ(paintedColor(themed), AppTheme::colors().outlineVariant);
    EXPECT_NE(paintedColor(themed), light);
    EXPECT_EQ(paintedColor(red), QColor(Qt::red));
    AppTheme::apply(wasDark);
    delete themed;
    delete red;
}

} // namespace

} // namespace label_test
