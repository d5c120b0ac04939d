#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/quick_utils/cidr_panel.h"
#include "presentation/screens/quick_utils/json_to_model_panel.h"
#include "presentation/screens/quick_utils/sql_formatter_panel.h"
#include "presentation/screens/quick_utils/text_diff_panel.h"
#include "presentation/screens/quick_utils/uuid_panel.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "support/qt_printers.h"
#include "support/screenshot_folder.h"

namespace text_panels_test {

namespace {

using namespace QuickUtils;

// A small host window, as the hub will hold a panel.
template <typename Panel> struct PanelHost {
    QWidget window;
    Panel *panel;
    PanelHost() : panel(new Panel(&window)) {
        AppStrings::setLanguage(QStringLiteral("en"));
        window.resize(900, 760);
        panel->resize(900, 760);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
};

} // namespace

TEST(UuidPanel, SliderSwitchesAndCopyAll) {
    PanelHost<UuidPanel> host;
    UuidPanel *p = host.panel;
    ASSERT_EQ(p->uuids().size(), 1);
    const QString first = p->uuids().first();
    EXPECT_EQ(first.size(), 36);
    EXPECT_EQ(first, first.toLower());
    EXPECT_EQ(first.at(14), QLatin1Char('4'));
    EXPECT_TRUE(QStringLiteral("89ab").contains(first.at(19)));

    p->findChild<QSlider *>("uuidCount")->setValue(10);
    EXPECT_EQ(p->uuids(), QStringList({first})) << "the slider does not regenerate";
    EXPECT_EQ(p->findChild<QLabel *>("uuidCountValue")->text(), "10");
    p->findChild<ToggleSwitch *>("uuidHyphens")->click();
    p->findChild<ToggleSwitch *>("uuidUpper")->click();
    ASSERT_EQ(p->uuids().size(), 10);
    static const QRegularExpression upper32(QStringLiteral("^[0-9A-F]{32}$"));
    for (const QString &u : p->uuids()) EXPECT_TRUE(upper32.match(u).hasMatch()) << u.toStdString();

    p->findChild<QSlider *>("uuidCount")->setValue(5);
    p->findChild<QPushButton *>("uuidGenerate")->click();
    p->findChild<QPushButton *>("uuidCopyAll")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().split('\n'), p->uuids());
    EXPECT_EQ(FloatingMessage::current(p), "5 UUIDs copied");
    p->findChildren<QPushButton *>("uuidCopy").first()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), p->uuids().first());
    EXPECT_EQ(FloatingMessage::current(p), "Copied to clipboard");
    EXPECT_TRUE(QTest::qWaitFor([&] { return FloatingMessage::current(p).isEmpty(); }, 3000)) << "gone after 1.2 s";
}

TEST(CidrPanel, CalculatesOnceAndOnEnter) {
    PanelHost<CidrPanel> host;
    CidrPanel *p = host.panel;
    ASSERT_EQ(p->findChildren<QLabel *>("cidrValue").size(), 9);
    EXPECT_EQ(p->findChildren<QLabel *>("cidrValue").first()->text(), "192.168.1.0");
    p->input()->setText("10.1.1.1 / 24");
    QTest::keyClick(p->input(), Qt::Key_Return);
    EXPECT_TRUE(p->findChild<QLabel *>("cidrError")->isVisible());
    EXPECT_EQ(p->findChild<QLabel *>("cidrError")->text(), "Invalid format. Example: 192.168.1.0/24");
    EXPECT_TRUE(p->findChildren<QLabel *>("cidrValue").isEmpty());
    p->input()->setText("10.0.0.0/31");
    p->findChild<QPushButton *>("cidrCalculate")->click();
    EXPECT_FALSE(p->findChild<QLabel *>("cidrError")->isVisible());
    p->findChildren<QPushButton *>("cidrCopy").at(4)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "—");
}

TEST(SqlFormatterPanel, FormatSwitchAndCopy) {
    PanelHost<SqlFormatterPanel> host;
    SqlFormatterPanel *p = host.panel;
    EXPECT_FALSE(p->findChild<QWidget *>("sqlResultBox")->isVisible());
    p->input()->setPlainText("delete from t where id = 1");
    p->findChild<QPushButton *>("sqlFormat")->click();
    EXPECT_EQ(p->result(), "DELETE FROM t\nWHERE id = 1");
    EXPECT_TRUE(p->findChild<QWidget *>("sqlResultBox")->isVisible());
    p->findChild<ToggleSwitch *>("sqlUpper")->click();
    EXPECT_EQ(p->findChild<QLabel *>("sqlResult")->text(), "DELETE FROM t\nWHERE id = 1") << "the switch does not reformat";
    p->findChild<QPushButton *>("sqlFormat")->click();
    EXPECT_EQ(p->result(), "delete from t\nwhere id = 1");
    p->findChild<QPushButton *>("sqlCopy")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "delete from t\nwhere id = 1");
    p->input()->setPlainText("  ");
    p->findChild<QPushButton *>("sqlFormat")->click();
    EXPECT_FALSE(p->findChild<QWidget *>("sqlResultBox")->isVisible());
}

// A small diff can end before the continuation is attached, which then runs inside the click:
// the signal may already be in the spy when the wait would start.
bool clickCompareAndWait(TextDiffPanel *p, QSignalSpy &done) {
    const qsizetype before = done.size();
    p->findChild<QPushButton *>("diffCompare")->click();
    return done.size() > before || done.wait(10000);
}

TEST(TextDiffPanel, SummaryRowsAndTheNote) {
    PanelHost<TextDiffPanel> host;
    TextDiffPanel *p = host.panel;
    QSignalSpy done(p, &TextDiffPanel::compared);
    EXPECT_FALSE(p->findChild<QWidget *>("diffRows")->isVisible());
    EXPECT_FALSE(p->findChild<QLabel *>("diffPlus")->isVisible());

    ASSERT_TRUE(clickCompareAndWait(p, done));
    EXPECT_EQ(p->findChild<QLabel *>("diffPlus")->text(), "+0");
    EXPECT_EQ(p->findChild<QLabel *>("diffMinus")->text(), "-0");
    EXPECT_EQ(p->findChild<QLabel *>("diffIdentical")->text(), "✓ Identical");
    EXPECT_TRUE(p->findChild<QLabel *>("diffIdentical")->isVisible());

    p->textA()->setPlainText("a\nb\nc");
    p->textB()->setPlainText("a\nx\nc");
    ASSERT_TRUE(clickCompareAndWait(p, done));
    auto *list = p->findChild<QListView *>("diffRows");
    QStringList shown;
    for (int i = 0; i < list->model()->rowCount(); ++i) shown << list->model()->index(i, 0).data().toString();
    EXPECT_EQ(shown, QStringList({"  a", "- b", "+ x", "  c"}));
    EXPECT_EQ(list->model()->index(2, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(kDiffAdded));
    EXPECT_FALSE(p->findChild<QLabel *>("diffIdentical")->isVisible());
    p->textA()->setPlainText("changed");
    EXPECT_EQ(list->model()->rowCount(), 4) << "rows change only on Compare";

    p->setLimits({16, 3});
    p->textA()->setPlainText("1\n2\n3\n4");
    p->textB()->setPlainText("5\n6\n7\n8");
    ASSERT_TRUE(clickCompareAndWait(p, done));
    EXPECT_TRUE(p->findChild<QLabel *>("diffTooDifferent")->isVisible());
    EXPECT_EQ(p->findChild<QLabel *>("diffTooDifferent")->text(), "The texts differ too much to compare line by line");
    EXPECT_FALSE(list->isVisible());
}

// Texts large enough that a run is still going when the test acts on it.
TEST(TextDiffPanel, ASecondCompareAndLeavingMidRun) {
    QStringList a, b;
    for (int i = 0; i < 60000; ++i) {
        a << QStringLiteral("a%1").arg(i);
        b << QStringLiteral("b%1").arg(i);
    }
    {
        PanelHost<TextDiffPanel> host;
        TextDiffPanel *p = host.panel;
        QSignalSpy done(p, &TextDiffPanel::compared);
        p->textA()->setPlainText(a.join('\n'));
        p->textB()->setPlainText(b.join('\n'));
        p->findChild<QPushButton *>("diffCompare")->click();
        EXPECT_TRUE(p->busy());
        EXPECT_TRUE(p->findChild<QWidget *>("diffBusy")->isVisible());
        p->textA()->setPlainText("x\ny");
        p->textB()->setPlainText("x\nz");
        p->findChild<QPushButton *>("diffCompare")->click();
        ASSERT_TRUE(done.size() == 1 || done.wait(30000));
        EXPECT_EQ(p->result().added, 1);
        EXPECT_EQ(p->result().removed, 1);
        QTest::qWait(300);
        EXPECT_EQ(done.count(), 1) << "the first run never lands";
        EXPECT_FALSE(p->busy());
    }
    {
        PanelHost<TextDiffPanel> host;
        TextDiffPanel *p = host.panel;
        QSignalSpy done(p, &TextDiffPanel::compared);
        p->textA()->setPlainText(a.join('\n'));
        p->textB()->setPlainText(b.join('\n'));
        p->findChild<QPushButton *>("diffCompare")->click();
        host.window.hide();
        EXPECT_FALSE(p->busy());
        QTest::qWait(500);
        EXPECT_EQ(done.count(), 0);
        EXPECT_FALSE(p->shown());
    }
}

TEST(JsonToModelPanel, GenerateLanguageChangesAndErrors) {
    PanelHost<JsonToModelPanel> host;
    JsonToModelPanel *p = host.panel;
    p->language()->setCurrentText("Go");
    EXPECT_TRUE(p->generated().output.isEmpty()) << "a blank input does not generate";
    p->input()->setPlainText(R"({"id": 1, "profile": {"age": 2.5}})");
    p->findChild<QPushButton *>("jsonModelGenerate")->click();
    EXPECT_EQ(p->header(), "2 class · Go");
    EXPECT_TRUE(p->findChild<QWidget *>("jsonModelOutputBox")->isVisible());
    p->language()->setCurrentText("Swift");
    EXPECT_EQ(p->header(), "2 class · Swift");
    EXPECT_TRUE(p->generated().output.startsWith("struct RootModel: Codable {"));
    p->findChild<QPushButton *>("jsonModelCopy")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), p->generated().output);

    p->rootName()->setText("my root");
    p->input()->setPlainText("[1]");
    p->findChild<QPushButton *>("jsonModelGenerate")->click();
    EXPECT_EQ(p->findChild<QLabel *>("jsonModelError")->text(), "No object to turn into a model");
    EXPECT_FALSE(p->findChild<QWidget *>("jsonModelOutputBox")->isVisible());
    p->input()->setPlainText("{}");
    p->findChild<QPushButton *>("jsonModelGenerate")->click();
    EXPECT_TRUE(p->generated().output.startsWith("struct MyRoot: Codable {"));
    EXPECT_FALSE(p->findChild<QLabel *>("jsonModelError")->isVisible());
}

// By hand: WF_SCREENSHOT=/tmp/x.png gives the five panels in both themes.
TEST(TextPanels, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString tone = dark ? "dark" : "light";
        auto shoot = [&](QWidget &w, const QString &name) {
            w.resize(1280, 860);
            w.show();
            QTest::qWait(150);
            shotfolder::save(w, name + "-" + tone);
        };
        {
            UuidPanel p;
            p.findChild<QSlider *>("uuidCount")->setValue(6);
            p.generate();
            shoot(p, "uuid");
        }
        {
            CidrPanel p;
            shoot(p, "cidr");
        }
        {
            SqlFormatterPanel p;
            p.input()->setPlainText("select id, name from users u left join orders o on o.user_id = u.id where u.active = 1 and o.total > 10 order by name");
            p.format();
            shoot(p, "sql");
        }
        {
            TextDiffPanel p;
            QSignalSpy done(&p, &TextDiffPanel::compared);
            p.textA()->setPlainText("{\n  \"name\": \"wrenfold\",\n  \"version\": 1,\n  \"tags\": [\"a\"]\n}");
            p.textB()->setPlainText("{\n  \"name\": \"wrenfold\",\n  \"version\": 2,\n  \"tags\": [\"a\"],\n  \"new\": true\n}");
            p.resize(1280, 860);
            p.show();
            p.compare();
            done.wait(5000);
            shoot(p, "diff");
        }
        {
            JsonToModelPanel p;
            p.input()->setPlainText(R"({"id": 1, "user_name": "a", "tags": ["x"], "profile": {"age": 2.5}})");
            p.generate();
            shoot(p, "jsonmodel");
        }
    }
    AppTheme::apply(false);
}

} // namespace text_panels_test
