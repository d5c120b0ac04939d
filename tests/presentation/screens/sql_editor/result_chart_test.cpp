// The result chart: number format, the default value column, points, the scale and labels,
// pixels of each kind painted into an image, and the dialog's note, legend and empty state.
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

#include "presentation/screens/sql_editor/result_chart.h"
#include "support/qt_printers.h"

namespace result_chart_test {

namespace {

Rows rowsOf(const QList<QPair<QVariant, QVariant>> &pairs) {
    Rows out;
    for (const auto &[label, value] : pairs) out << Row{{"name", label}, {"v", value}};
    return out;
}

QImage paint(const QString &kind, const ChartPoints &pts, QSize size = {400, 260}) {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    ResultChartPainter(kind, std::make_shared<const ChartPoints>(pts), Qt::black, Qt::black).paint(p, size);
    return img;
}

bool near(QColor a, QColor b) {
    return qAbs(a.red() - b.red()) < 8 && qAbs(a.green() - b.green()) < 8 && qAbs(a.blue() - b.blue()) < 8;
}

} // namespace

TEST(ResultChart, ChartFmtIsCompact) {
    const struct {
        double v;
        const char *text;
    } cases[] = {{999, "999"},   {1000, "1.0K"},      {1234, "1.2K"}, {1500000, "1.5M"}, {2500000000.0, "2.5B"}, {0.5, "0.5"},
                 {-12, "-12"},   {-2500, "-2.5K"},    {3.14159, "3.1"}, {42, "42"},      {0, "0"}};
    for (const auto &c : cases) EXPECT_EQ(ResultChart::chartFmt(c.v), c.text) << c.v;
}

TEST(ResultChart, DefaultValueColumnAndPoints) {
    const QStringList cols = {"name", "v"};
    EXPECT_EQ(ResultChart::defaultValueColumn(rowsOf({{"a", "x"}, {"b", "12"}}), cols), "v");
    EXPECT_EQ(ResultChart::defaultValueColumn(rowsOf({{"7", "x"}}), cols), "name") << "the first column with a number";
    EXPECT_EQ(ResultChart::defaultValueColumn(rowsOf({{"a", "x"}}), cols), "v") << "none: the second";
    EXPECT_EQ(ResultChart::defaultValueColumn(rowsOf({{"a", "x"}}), {"name"}), "name") << "none and one column: the first";
    Rows lateFirst;
    for (int i = 0; i < 50; ++i) lateFirst << Row{{"v", "x"}, {"name", "a"}};
    lateFirst << Row{{"v", "9"}, {"name", "a"}};
    EXPECT_EQ(ResultChart::defaultValueColumn(lateFirst, {"v", "name"}), "name") << "a number in row 51 is not seen";

    const ChartPoints pts =
        ResultChart::points(rowsOf({{"a", "1.5"}, {"b", "x"}, {QVariant(), "2"}, {"", "-3"}, {"c", QVariant()}}), "name", "v");
    EXPECT_EQ(pts, (ChartPoints{{"a", 1.5}, {"", 2}, {"", -3}})) << "non-numbers skipped, null labels empty";
    Rows many;
    for (int i = 0; i < 120; ++i) many << Row{{"name", QString::number(i)}, {"v", QString::number(i)}};
    EXPECT_EQ(ResultChart::points(many, "name", "v").size(), 50);
    EXPECT_EQ(ResultChart::points(many, "name", "name").first(), (ChartPoint{"0", 0})) << "one column on both axes";
}

TEST(ResultChart, ScaleAndLabelStep) {
    const struct {
        ChartPoints pts;
        double bottom, top;
    } scales[] = {
        {{{"a", 0}, {"b", 0}}, 0, 1}, {{{"a", 5}, {"b", 5}}, 0, 5}, {{{"a", -3}, {"b", 7}}, -3, 7}, {{{"a", -4}}, -4, 0}};
    for (const auto &s : scales) {
        const ResultChart::Scale got = ResultChart::scale(s.pts);
        EXPECT_EQ(got.bottom, s.bottom);
        EXPECT_EQ(got.top, s.top);
    }
    const struct {
        int n, step;
    } steps[] = {{1, 1}, {8, 1}, {9, 2}, {16, 2}, {17, 3}, {50, 7}};
    for (const auto &s : steps) EXPECT_EQ(ResultChart::labelStep(s.n), s.step) << s.n;
}

TEST(ResultChart, PaintsBarsLinesAndPies) {
    using ResultChart::kLeft;
    using ResultChart::kTop;
    const QSize size(400, 260);
    const qreal W = size.width() - kLeft - 12, H = size.height() - kTop - 34;
    // Values -3 and 7: zero lies at 30 % from the bottom; the first bar hangs down from it.
    const QImage bars = paint("bar", {{"neg", -3}, {"pos", 7}}, size);
    const qreal y0 = kTop + 0.7 * H;
    const int x0 = int(kLeft + W / 4), x1 = int(kLeft + 3 * W / 4);
    EXPECT_TRUE(near(bars.pixelColor(x0, int(y0 + 0.15 * H)), ResultChart::paletteColor(0))) << "below zero";
    EXPECT_TRUE(near(bars.pixelColor(x0, int(y0 - 0.1 * H)), Qt::white)) << "nothing above zero for the negative bar";
    EXPECT_TRUE(near(bars.pixelColor(x1, int(kTop + 0.2 * H)), ResultChart::paletteColor(1)));
    EXPECT_TRUE(near(bars.pixelColor(x1, int(y0 + 0.15 * H)), Qt::white));

    // One point on a line sits in the middle of the plot, at the top of the scale.
    const QImage line = paint("line", {{"only", 4}}, size);
    EXPECT_TRUE(near(line.pixelColor(int(kLeft + W / 2), int(kTop)), ResultChart::paletteColor(0)));

    // The pie starts at the top and runs clockwise: a quarter slice fills the top-right.
    const QImage pie = paint("pie", {{"a", 1}, {"b", -3}}, size);
    const QPoint c(size.width() / 2, size.height() / 2);
    EXPECT_TRUE(near(pie.pixelColor(c + QPoint(30, -30)), ResultChart::paletteColor(0)));
    EXPECT_TRUE(near(pie.pixelColor(c + QPoint(-30, -30)), ResultChart::paletteColor(1))) << "negative counts by size";
    EXPECT_TRUE(near(pie.pixelColor(c + QPoint(30, 30)), ResultChart::paletteColor(1)));

    const QImage blank = paint("pie", {{"a", 0}, {"b", 0}}, size);
    QImage white(size, QImage::Format_ARGB32);
    white.fill(Qt::white);
    EXPECT_EQ(blank, white) << "a pie of zeros draws nothing";
    EXPECT_EQ(paint("bar", {}, size), white);
    QImage small(QSize(50, 40), QImage::Format_ARGB32);
    small.fill(Qt::white);
    EXPECT_EQ(paint("bar", {{"a", 1}}, {50, 40}), small) << "no room for a plot";

    const auto pts = std::make_shared<const ChartPoints>(ChartPoints{{"a", 1}});
    const ResultChartPainter one("bar", pts, Qt::black, Qt::black);
    EXPECT_FALSE(ResultChartPainter("bar", pts, Qt::black, Qt::black).shouldRepaint(one));
    EXPECT_TRUE(ResultChartPainter("line", pts, Qt::black, Qt::black).shouldRepaint(one));
    EXPECT_TRUE(ResultChartPainter("bar", std::make_shared<const ChartPoints>(*pts), Qt::black, Qt::black).shouldRepaint(one))
        << "an equal but new list repaints";
    EXPECT_TRUE(ResultChartPainter("bar", pts, Qt::red, Qt::black).shouldRepaint(one));
}

TEST(ResultChart, DialogShowsTheNotesTheLegendAndTheEmptyState) {
    QWidget host;
    host.resize(900, 700);
    host.show();
    Rows rows;
    for (int i = 0; i < 120; ++i) rows << Row{{"name", i < 3 ? QString() : QString("n%1").arg(i)}, {"v", i < 10 ? QVariant(i) : QVariant("-")}, {"t", "x"}};
    auto *d = new ResultChartDialog(&host, rows, {"name", "v", "t"});
    d->open();
    EXPECT_EQ(d->kind(), "bar");
    EXPECT_EQ(d->categoryColumn(), "name");
    EXPECT_EQ(d->valueColumn(), "v");
    EXPECT_EQ(d->currentPoints().size(), 10);
    auto visible = [&](const char *name) {
        QCoreApplication::processEvents(); // a widget added to a shown layout shows on the next turn
        auto *w = d->findChild<QWidget *>(name);
        return w && !w->isHidden();
    };
    EXPECT_TRUE(visible("cqChartArea"));
    EXPECT_TRUE(visible("cqChartNote")) << "120 rows";
    EXPECT_FALSE(visible("cqChartLegend"));
    d->findChild<QPushButton *>("cqChartPie")->click();
    EXPECT_EQ(d->kind(), "pie");
    QStringList legend;
    for (auto *l : d->findChildren<QLabel *>("cqChartLegendText"))
        if (!l->isHidden()) legend << l->text();
    ASSERT_EQ(legend.size(), 10);
    EXPECT_EQ(legend.first(), "— (0)");
    EXPECT_EQ(legend.last(), "n9 (9)");
    d->findChild<QComboBox *>("cqChartValue")->setCurrentText("t");
    EXPECT_EQ(d->valueColumn(), "t");
    EXPECT_TRUE(visible("cqChartEmpty"));
    EXPECT_FALSE(visible("cqChartArea"));
    EXPECT_FALSE(visible("cqChartLegend"));
    EXPECT_FALSE(visible("cqChartNote"));
    auto *text = d->findChild<QWidget *>("cqChartEmpty")->findChildren<QLabel *>().last();
    EXPECT_EQ(text->text(), "Kolom nilai harus numerik");
    d->close();
}

} // namespace result_chart_test
