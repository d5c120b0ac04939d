#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "core/theme/app_theme.h"
#include "presentation/screens/quick_utils/cron_builder_screen.h"
#include "presentation/screens/quick_utils/cron_builder_view.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
#include "support/dialogs.h"
#include "support/qt_printers.h"
#include "support/screenshot_folder.h"

namespace cron_builder_view_test {

using namespace QuickUtils;

namespace {

QWidget *cronRow(CronBuilderView *v, int index) { return v->findChild<QWidget *>(QStringLiteral("cronField%1").arg(index)); }

void clickIn(QWidget *row, const char *name, int nth = 0) {
    const QList<QPushButton *> buttons = row->findChildren<QPushButton *>(QString::fromLatin1(name));
    ASSERT_GT(buttons.size(), nth) << name;
    buttons[nth]->click();
    QCoreApplication::processEvents();
}

QString exprOf(CronBuilderView *v) { return v->findChild<QLabel *>("cronExpression")->text(); }

QStringList cellsOf(CronBuilderView *v) {
    QStringList out;
    for (QLabel *l : v->findChildren<QLabel *>("cronCell"))
        if (l->isVisibleTo(v)) out << l->text();
    return out;
}

// The whole text at once, as a paste gives it.
void typeInto(QLineEdit *field, const QString &text) {
    field->setText(text);
    Q_EMIT field->textEdited(text);
    QCoreApplication::processEvents();
}

struct CronViewTest : ::testing::Test {
    CronBuilderScreen screen;
    CronBuilderView *v = screen.view();
    void SetUp() override {
        v->setClock([] { return QDateTime::fromSecsSinceEpoch(1767601815); });
        screen.resize(1280, 860);
        screen.show();
    }
};

} // namespace

TEST_F(CronViewTest, StepButtonsAndTypedNumbers) {
    EXPECT_EQ(exprOf(v), "* * * * *");
    EXPECT_EQ(cellsOf(v), QStringList(5, "*"));
    clickIn(cronRow(v, 0), "cronType_step");
    for (int i = 0; i < 3; ++i) clickIn(cronRow(v, 0), "cronPlus");
    EXPECT_EQ(exprOf(v), "*/4 * * * *");
    EXPECT_EQ(cronRow(v, 0)->findChild<QLabel *>("cronFieldPill")->text(), "*/4");
    v->state().fields[0].stepValue = 1;
    v->rebuild();
    EXPECT_FALSE(cronRow(v, 0)->findChild<QPushButton *>("cronMinus")->isEnabled());
    v->state().fields[0].stepValue = 59;
    v->rebuild();
    EXPECT_FALSE(cronRow(v, 0)->findChild<QPushButton *>("cronPlus")->isEnabled());

    clickIn(cronRow(v, 0), "cronType_specific");
    QLineEdit *number = cronRow(v, 0)->findChild<QLineEdit *>("cronNumber");
    for (const char *ignored : {"75", "x"}) {
        typeInto(number, ignored);
        EXPECT_EQ(v->state().fields[0].specific, 0) << ignored;
    }
    typeInto(number, "30");
    EXPECT_EQ(exprOf(v), "30 * * * *");
    // Switching type keeps what was entered.
    clickIn(cronRow(v, 0), "cronType_step");
    EXPECT_EQ(exprOf(v), "*/59 * * * *");
    clickIn(cronRow(v, 0), "cronType_specific");
    EXPECT_EQ(exprOf(v), "30 * * * *");
}

TEST_F(CronViewTest, ListInputsRangesAndTheEmptyRunMessage) {
    struct Case {
        int field;
        const char *typed, *text;
    } cases[] = {{0, "5, 10, x", "5,10,0"}, {2, "5, 10, x", "5,10"}, {0, "", "0"}, {2, "", "*"}};
    for (const Case &c : cases) {
        clickIn(cronRow(v, c.field), "cronType_multiple");
        QLineEdit *list = cronRow(v, c.field)->findChild<QLineEdit *>("cronListInput");
        EXPECT_TRUE(list->text().isEmpty());
        typeInto(list, c.typed);
        EXPECT_EQ(v->state().fields[size_t(c.field)].toExpr(), c.text) << c.typed;
    }
    clickIn(cronRow(v, 0), "cronType_range");
    typeInto(cronRow(v, 0)->findChildren<QLineEdit *>("cronNumber")[0], "20");
    typeInto(cronRow(v, 0)->findChildren<QLineEdit *>("cronNumber")[1], "10");
    EXPECT_EQ(v->state().fields[0].toExpr(), "20-10");
    EXPECT_NE(v->findChild<QLabel *>("cronNoRuns"), nullptr);
    EXPECT_EQ(v->findChildren<QWidget *>("cronRun").size(), 0);
}

TEST_F(CronViewTest, PresetsModesTypingAndCopy) {
    for (QPushButton *p : v->findChildren<QPushButton *>("cronPreset"))
        if (p->text() == "@harian") p->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(v->findChild<QLineEdit *>("cronCustomText")->text(), "0 0 * * *");
    v->findChild<QPushButton *>("cronModeVisual")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(exprOf(v), "* * * * *");
    v->findChild<QPushButton *>("cronModeCustom")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(v->findChild<QLineEdit *>("cronCustomText")->text(), "* * * * *");

    typeInto(v->findChild<QLineEdit *>("cronCustomText"), "0 9");
    EXPECT_EQ(cellsOf(v), (QStringList{"0", "9", "*", "*", "*"}));
    EXPECT_EQ(v->findChild<QLabel *>("cronDescription")->text(), "Ekspresi tidak valid");
    EXPECT_NE(v->findChild<QLabel *>("cronNoRuns"), nullptr);

    typeInto(v->findChild<QLineEdit *>("cronCustomText"), "*/5 * * * *");
    EXPECT_EQ(v->findChildren<QWidget *>("cronRun").size(), 5);
    EXPECT_EQ(v->findChild<QLabel *>("cronRunUntil")->text(), "4m lagi");
    EXPECT_EQ(v->findChild<QPushButton *>("cronCopy")->toolTip(), "Copy expression");
    v->findChild<QPushButton *>("cronCopy")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "*/5 * * * *");
    EXPECT_EQ(FloatingMessage::current(v), "Copied: */5 * * * *");
}

TEST_F(CronViewTest, TheEitherDayNoteNeedsBothDayFieldsRestricted) {
    v->applyPreset("0 0 * * *");
    const struct {
        const char *expr;
        bool note;
    } cases[] = {{"0 0 13 * 5", true}, {"0 0 13 * *", false}, {"0 0 * * 5", false}, {"0 0 13", false}};
    for (const auto &c : cases) {
        typeInto(v->findChild<QLineEdit *>("cronCustomText"), c.expr);
        QLabel *note = v->findChild<QLabel *>("cronEitherDayNote");
        EXPECT_EQ(note != nullptr, c.note) << c.expr;
    }
}

// A typed expression not copied is work: leaving asks, discard lets go.
TEST_F(CronViewTest, BackWithATypedExpressionAsks) {
    v->applyPreset("0 0 * * *");
    EXPECT_TRUE(v->hasUnsavedChanges());
    QSignalSpy back(&screen, &CronBuilderScreen::backRequested);
    screen.findChild<QToolButton *>("cronBack")->click();
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedDiscard", 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return back.count() == 1; }, 5000));
    v->copyExpression();
    EXPECT_FALSE(v->hasUnsavedChanges());
}

TEST(CronPanel, LayoutTextsAndRegistration) {
    CronBuilderPanel panel;
    panel.view()->setClock([] { return QDateTime::fromSecsSinceEpoch(1767601815); });
    panel.resize(499, 900);
    panel.show();
    QTest::qWait(20);
    EXPECT_FALSE(panel.view()->beside());
    panel.resize(500, 900);
    QTest::qWait(20);
    EXPECT_TRUE(panel.view()->beside());
    EXPECT_EQ(panel.view()->findChild<QWidget *>("cronFieldScroll")->height(), 300);
    EXPECT_EQ(panel.view()->findChild<QWidget *>("cronRunsScroll")->height(), 300);
    panel.view()->applyPreset("0 9 * * 1-5");
    EXPECT_EQ(panel.view()->findChild<QLabel *>("cronRunDate")->text().left(5), "Sen, ");
    EXPECT_TRUE(panel.view()->findChild<QPushButton *>("cronCopy")->toolTip().isEmpty());

    std::unique_ptr<QWidget> w(ToolScreens::create("cron", {}));
    EXPECT_NE(qobject_cast<CronBuilderScreen *>(w.get()), nullptr);
}

// By hand: WF_SCREENSHOT=/tmp/x.png gives both views in both themes.
TEST(CronPanel, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString tone = dark ? "dark" : "light";
        CronBuilderScreen screen;
        screen.resize(1280, 860);
        screen.show();
        screen.view()->state().fields[1].type = Cron::FieldType::step;
        screen.view()->state().fields[1].stepValue = 6;
        screen.view()->state().fields[0].type = Cron::FieldType::specific;
        screen.view()->rebuild();
        QTest::qWait(100);
        shotfolder::save(screen, "cron-screen-" + tone);
        CronBuilderPanel panel;
        panel.resize(1280, 860);
        panel.show();
        panel.view()->applyPreset("0 0 13 * 5");
        QTest::qWait(100);
        shotfolder::save(panel, "cron-panel-" + tone);
        panel.resize(480, 860);
        QTest::qWait(100);
        shotfolder::save(panel, "cron-panel-narrow-" + tone);
    }
    AppTheme::apply(false);
}

} // namespace cron_builder_view_test
