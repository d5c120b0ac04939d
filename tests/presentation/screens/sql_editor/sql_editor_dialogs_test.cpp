// The query editor's questions before a run, offscreen: the parameter prompt, the danger and
// the production confirmation, and how a run on a production connection asks them. With
// WF_SCREENSHOT_DIR set, each card is saved there in the light and the dark theme.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/sql_editor/query_editor_core.h"
#include "presentation/screens/sql_editor/sql_editor_dialogs.h"
#include "presentation/widgets/card_dialog.h"
#include "support/await.h"
#include "support/manual_pool_timers.h"
#include "support/qt_printers.h"
#include "support/sql_engines.h"
#include "support/test_env.h"

namespace sql_editor_dialogs_test {

namespace {

using testawait::await;

class DialogsTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        AppTheme::apply(GetParam());
        window.resize(900, 700);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));
    }
    void TearDown() override {
        for (auto *card : window.findChildren<CardDialog *>()) delete card;
        AppTheme::apply(false);
    }
    CardDialog *card(const char *name) {
        CardDialog *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                found = window.findChild<CardDialog *>(name);
                return found && found->isVisible();
            },
            3000);
        return found;
    }
    void click(CardDialog *card, const char *button) {
        auto *b = card->findChild<QPushButton *>(button);
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    void shoot(const QString &name) {
        const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        QTest::qWait(50);
        EXPECT_TRUE(window.grab().save(dir + "/" + name + (GetParam() ? "-dark.png" : "-light.png")));
    }
    QStringList labels(CardDialog *card, const char *name) {
        QStringList out;
        for (auto *l : card->findChildren<QLabel *>(name)) out << l->text();
        return out;
    }
    QWidget window;
};

TEST_P(DialogsTest, ParameterPromptAsksEachNameInOrder) {
    auto answer = SqlEditorDialogs::promptParams(&window, {"status", "id", "from_date"});
    CardDialog *c = card("sqlParamsDialog");
    ASSERT_NE(c, nullptr);
    const auto fields = c->findChildren<QLineEdit *>();
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0]->objectName(), "param_status");
    EXPECT_EQ(fields[1]->objectName(), "param_id");
    EXPECT_EQ(fields[2]->objectName(), "param_from_date");
    for (auto *f : fields) EXPECT_TRUE(f->text().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == fields[0]; }, 2000))
        << "the first field has the focus";
    QTest::keyClicks(fields[0], "'paid'");
    QTest::keyClick(fields[0], Qt::Key_Return);
    EXPECT_FALSE(answer.isFinished()) << "Enter does not close the prompt";
    EXPECT_TRUE(c->isVisible());
    fields[1]->setText(" 7 ");
    shoot("sql-params");
    click(c, "dialogConfirm");
    ASSERT_TRUE(async::waitFor(answer, 3000));
    const auto answers = answer.result();
    ASSERT_TRUE(answers);
    EXPECT_EQ(*answers, (ParamAnswers{{"status", "'paid'"}, {"id", " 7 "}, {"from_date", ""}}))
        << "texts as typed, empty allowed";
}

TEST_P(DialogsTest, ParameterPromptCancelledOrDismissedGivesNoAnswers) {
    for (const bool dismiss : {false, true}) {
        auto answer = SqlEditorDialogs::promptParams(&window, {"id"});
        QPointer<CardDialog> c = card("sqlParamsDialog");
        ASSERT_NE(c, nullptr);
        if (dismiss)
            QTest::keyClick(c->findChild<QLineEdit *>(), Qt::Key_Escape);
        else
            click(c, "dialogCancel");
        ASSERT_TRUE(async::waitFor(answer, 3000));
        EXPECT_FALSE(answer.result().has_value());
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.isNull(); }, 2000)) << "the card and its fields are gone";
    }
}

TEST_P(DialogsTest, DangerCardListsEveryItemAndAnswersYesOnlyForRun) {
    EXPECT_EQ(SqlEditorDialogs::dangerHeading(1), "Statement ini berpotensi merusak data:");
    EXPECT_EQ(SqlEditorDialogs::dangerHeading(5), "5 statement berpotensi merusak data:");
    QList<DangerItem> items;
    const QString longUpdate = "UPDATE orders SET note = '" + QString(300, QLatin1Char('x')) + "'";
    items << DangerItem{"DELETE FROM orders", SqlSafety::noWhereReason("DELETE")}
          << DangerItem{longUpdate, SqlSafety::noWhereReason("UPDATE")} << DangerItem{"TRUNCATE logs", SqlSafety::truncateReason}
          << DangerItem{"DROP TABLE old_orders", SqlSafety::dropReason}
          << DangerItem{"ALTER TABLE orders DROP COLUMN note", SqlSafety::alterDropReason};
    const struct {
        const char *how;
        bool yes;
    } endings[] = {{"dialogConfirm", true}, {"dialogCancel", false}, {"outside", false}};
    for (const auto &ending : endings) {
        auto answer = SqlEditorDialogs::confirmDanger(&window, items);
        CardDialog *c = card("sqlDangerDialog");
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(labels(c, "dangerHeading"), QStringList{"5 statement berpotensi merusak data:"});
        EXPECT_EQ(labels(c, "dangerReason").size(), 5);
        const QStringList statements = labels(c, "dangerStatement");
        ASSERT_EQ(statements.size(), 5);
        EXPECT_EQ(statements[1], longUpdate.left(200) + "…");
        EXPECT_EQ(statements[4], "ALTER TABLE orders DROP COLUMN note");
        if (QString(ending.how) == "outside") {
            if (GetParam()) shoot("sql-danger");
            QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            if (!GetParam() && ending.yes) shoot("sql-danger");
            click(c, ending.how);
        }
        ASSERT_TRUE(async::waitFor(answer, 3000));
        EXPECT_EQ(answer.result(), ending.yes) << ending.how;
    }
}

TEST_P(DialogsTest, ProductionCardShowsTheNoteAndTheClippedText) {
    const QString text = "UPDATE orders SET status = 'paid' WHERE id IN (" + QString(300, QLatin1Char('1')) + ")";
    const QString note = "UPDATE " + AppStrings::of("cq_danger_prod");
    for (const bool yes : {true, false}) {
        auto answer = SqlEditorDialogs::confirmProd(&window, note, text);
        CardDialog *c = card("sqlProdDialog");
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(labels(c, "prodNote"), QStringList{note});
        EXPECT_EQ(labels(c, "prodStatement"), QStringList{text.left(240) + "…"});
        EXPECT_EQ(c->findChild<QPushButton *>("dialogConfirm")->text(), AppStrings::of("cq_run_anyway"));
        if (yes) shoot("sql-production");
        click(c, yes ? "dialogConfirm" : "dialogCancel");
        ASSERT_TRUE(async::waitFor(answer, 3000));
        EXPECT_EQ(answer.result(), yes);
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, DialogsTest, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "dark" : "light"); });

// The core over the real cards, as the screen wires them.
class CardsView : public QueryEditorView {
public:
    explicit CardsView(QWidget *host) : m_host(host) {}
    QString text;
    std::optional<QueryOutcome> outcome;
    ActiveTab activeTab() const override { return {"tab", text}; }
    void runStarted(const QString &) override { outcome.reset(); }
    void runFinished(const QString &, const QueryOutcome &o) override { outcome = o; }
    QFuture<std::optional<ParamAnswers>> promptParams(const QStringList &names) override {
        return SqlEditorDialogs::promptParams(m_host, names);
    }
    QFuture<bool> confirmDanger(const QList<DangerItem> &items) override {
        return SqlEditorDialogs::confirmDanger(m_host, items);
    }
    QFuture<bool> confirmProd(const QString &note, const QString &t) override {
        return SqlEditorDialogs::confirmProd(m_host, note, t);
    }
    void showSnackBar(const QString &, bool) override {}
    void editorStateChanged() override {}

private:
    QWidget *m_host;
};

TEST(SqlEditorCards, AProductionRunOfADangerousStatementShowsOnlyTheDangerCard) {
    WF_OPEN_ENGINE(engine, "sqlite");
    engine->exec("CREATE TABLE t (id INTEGER PRIMARY KEY)");
    engine->exec("INSERT INTO t VALUES (1), (2)");
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto timers = std::make_shared<testenv::ManualPoolTimers>();
    SessionPool pool({}, timers);
    CardsView view(&window);
    QueryEditorCore::Services services;
    services.pool = &pool;
    QueryEditorCore core({engine->session, engine->profile, engine->database, QStringLiteral("Production")}, &view, services);

    view.text = "DELETE FROM t";
    QFuture<void> done = core.execute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChild<CardDialog *>("sqlDangerDialog") != nullptr; }, 3000));
    EXPECT_EQ(window.findChild<CardDialog *>("sqlProdDialog"), nullptr);
    window.findChild<CardDialog *>("sqlDangerDialog")->findChild<QPushButton *>("dialogConfirm")->click();
    ASSERT_TRUE(async::waitFor(done, 10000));
    EXPECT_EQ(window.findChild<CardDialog *>("sqlProdDialog"), nullptr) << "no production question after the danger one";
    EXPECT_EQ(engine->value("SELECT COUNT(*) FROM t"), "0");

    // A statement with a real WHERE asks the production question; a dismissed card is a no.
    engine->exec("INSERT INTO t VALUES (1), (2)");
    view.text = "DELETE FROM t WHERE id = 1";
    view.outcome.reset();
    done = core.execute();
    CardDialog *prod = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (prod = window.findChild<CardDialog *>("sqlProdDialog")) != nullptr; }, 3000));
    prod->close();
    ASSERT_TRUE(async::waitFor(done, 10000));
    EXPECT_FALSE(view.outcome.has_value()) << "nothing ran";
    EXPECT_EQ(engine->value("SELECT COUNT(*) FROM t"), "2");
    core.dispose();
    testenv::closeEngine(*engine);
}

} // namespace

} // namespace sql_editor_dialogs_test
