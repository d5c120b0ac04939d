// The SQL console's plans, chart and AI help offscreen, on real engines and the loopback AI
// server: EXPLAIN runs nothing unexplained, Visual Explain draws the explorer's PostgreSQL
// session as a tree and explains only the first statement, the chart chip, and the three AI
// requests. With WF_SCREENSHOT_DIR set, the dialogs are saved there (in the dark theme when
// WF_SCREENSHOT_DARK is set too).
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/sql_editor/ai_sql_help.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/screens/sql_editor/custom_query_screen.h"
#include "presentation/screens/sql_editor/result_chart.h"
#include "presentation/screens/sql_editor/visual_explain_dialog.h"
#include "presentation/widgets/floating_message.h"
#include "support/ai_loopback.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/qt_printers.h"
#include "support/sql_engines.h"

namespace custom_query_plans_test {

namespace {

class CustomQueryPlansTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        AppStrings::setLanguage("en");
        if (qEnvironmentVariableIsSet("WF_SCREENSHOT_DARK")) AppTheme::apply(true);
    }
    void TearDown() override {
        if (AppTheme::isDark()) AppTheme::apply(false);
        AppStoresTest::TearDown();
    }
    std::unique_ptr<CustomQueryScreen> open(const testenv::SqlEngine &e, const QString &sql) {
        auto s = std::make_unique<CustomQueryScreen>(e.session, e.database, true, sql, nullptr, std::nullopt, e.profile);
        s->resize(1000, 720);
        s->show();
        return s;
    }
    static void makeOrders(const testenv::SqlEngine &e) {
        e.exec("CREATE TABLE " + e.table("orders") + " (id INTEGER PRIMARY KEY, total INTEGER, region VARCHAR(10))");
        e.exec("INSERT INTO " + e.table("orders") + " (id, total, region) VALUES (1, 10, 'north'), (2, 20, 'south'), (3, 30, '')");
    }
    static QString snack(QWidget &w) { return FloatingMessage::current(&w); }
    static bool loaded(VisualExplainDialog *d) {
        return QTest::qWaitFor([d] { return !d->loading(); }, 30000);
    }
    void shoot(QWidget &w, const QString &name) {
        const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        QTest::qWait(50);
        w.window()->grab().save(dir + "/" + name + (AppTheme::isDark() ? "-dark" : "-light") + ".png");
    }
};

} // namespace

TEST_F(CustomQueryPlansTest, ExplainPrefixesEveryStatementAndChangesNoRow) {
    for (const QString name : {"postgres", "mariadb", "sqlite"}) {
        WF_OPEN_ENGINE(e, name);
        makeOrders(*e);
        const QString update = "UPDATE " + e->table("orders") + " SET total = 0 WHERE id > 0";
        auto s = open(*e, "SELECT * FROM " + e->table("orders") + ";\n" + update + ";  \n");
        EXPECT_EQ(s->explainStatementText(), "SELECT * FROM " + e->table("orders") + ";\n" + update);
        ASSERT_TRUE(async::waitFor(s->explain(), 30000)) << name.toStdString();
        const auto &tab = s->tabs().first();
        EXPECT_FALSE(tab.error) << name.toStdString() << ": " << tab.error.value_or("").toStdString();
        EXPECT_FALSE(tab.rows.isEmpty()) << name.toStdString() << ": the last plan shows";
        EXPECT_EQ(tab.statementCount, 2);
        EXPECT_EQ(e->value("SELECT SUM(total) FROM " + e->table("orders")), "60") << name.toStdString();
        if (name == "postgres") {
            const QString plan = tab.rows.first().entries().first().second.toString();
            EXPECT_TRUE(plan.contains("Update on")) << plan.toStdString();
        }
    }
}

TEST_F(CustomQueryPlansTest, VisualExplainOnTheExplorersPostgresSessionDrawsTheTreeAndOffersAnalyze) {
    WF_OPEN_ENGINE(e, "postgres");
    makeOrders(*e);
    auto s = open(*e, "SELECT * FROM " + e->table("orders") + " o ORDER BY o.total;");
    EXPECT_EQ(s->core()->engine(), "MySQL") << "the core's label stays";
    EXPECT_EQ(s->explainEngine(), "PostgreSQL") << "the plan judges by the session's dialect";
    VisualExplainDialog *d = s->visualExplain();
    ASSERT_TRUE(d);
    // A quick server may already have answered; while it has not, no second request can start.
    if (d->loading()) {
        EXPECT_FALSE(d->findChild<QCheckBox *>("cqExplainAnalyze")->isEnabled()) << "no second request while loading";
    }
    ASSERT_TRUE(loaded(d));
    ASSERT_TRUE(d->result() && d->result()->root) << d->result()->error.value_or("").toStdString();
    EXPECT_EQ(d->findChild<QLabel *>("cqExplainEngine")->text(), "PostgreSQL");
    EXPECT_TRUE(d->findChild<QWidget *>("explainPlanView"));
    EXPECT_FALSE(d->result()->root->actualRows);
    shoot(*d, "visual-explain-tree");
    d->findChild<QCheckBox *>("cqExplainAnalyze")->click();
    EXPECT_TRUE(d->analyze());
    ASSERT_TRUE(loaded(d));
    EXPECT_EQ(d->result()->note, ExplainPlan::analyzeNote);
    EXPECT_TRUE(d->result()->root->actualRows);
    d->close();

    // Read-only with a writing statement: ANALYZE is refused and nothing is sent.
    s->core()->toggleReadOnly();
    ASSERT_TRUE(s->core()->isReadOnly());
    s->editor()->setPlainText("UPDATE " + e->table("orders") + " SET total = 0 WHERE id > 0");
    d = s->visualExplain();
    ASSERT_TRUE(loaded(d));
    EXPECT_TRUE(d->result()->root) << "a plain plan is only planned";
    d->setAnalyze(true);
    ASSERT_TRUE(loaded(d));
    EXPECT_EQ(d->result()->error, QueryEditorCore::Texts::readOnlyRefusal);
    auto *error = d->findChild<QLabel *>("cqExplainErrorText");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), "EXPLAIN gagal: " + QueryEditorCore::Texts::readOnlyRefusal);
    EXPECT_EQ(e->value("SELECT SUM(total) FROM " + e->table("orders")), "60");
    d->close();

    s->editor()->setPlainText("  ;  ");
    EXPECT_EQ(s->visualExplain(), nullptr);
    EXPECT_EQ(snack(*s), tr_("cq_query_empty"));
}

TEST_F(CustomQueryPlansTest, VisualExplainExplainsTheFirstStatementOnly) {
    for (const QString name : {"sqlite", "mariadb", "postgres"}) {
        WF_OPEN_ENGINE(e, name);
        makeOrders(*e);
        auto s = open(*e, "SELECT * FROM " + e->table("orders") + "; DELETE FROM " + e->table("orders") + ";");
        VisualExplainDialog *d = s->visualExplain();
        ASSERT_TRUE(d && loaded(d)) << name.toStdString();
        EXPECT_FALSE(d->result()->error) << name.toStdString() << ": " << d->result()->error.value_or("").toStdString();
        EXPECT_EQ(e->value("SELECT COUNT(*) FROM " + e->table("orders")), "3") << name.toStdString();
        if (name == "sqlite") {
            EXPECT_TRUE(d->findChild<QWidget *>("cqExplainTable"));
            EXPECT_EQ(d->findChild<QLabel *>("cqExplainNote")->text(),
                      "Engine \"SQLite\" tidak mendukung JSON EXPLAIN. Menampilkan EXPLAIN tabular.");
            EXPECT_FALSE(d->findChild<QWidget *>("cqExplainAnalyzeRow"));
            shoot(*d, "visual-explain-table");
        }
        d->close();
    }
}

TEST_F(CustomQueryPlansTest, TheChartChipOpensTheChartOfTheActiveResult) {
    WF_OPEN_ENGINE(e, "sqlite");
    makeOrders(*e);
    auto s = open(*e, "SELECT region, total FROM orders ORDER BY id");
    auto *chip = s->findChild<QWidget *>("cqChart");
    EXPECT_FALSE(chip->isVisible()) << "no rows yet";
    EXPECT_EQ(s->showResultChart(), nullptr);
    ASSERT_TRUE(async::waitFor(s->execute(), 30000));
    EXPECT_TRUE(chip->isVisible());
    ResultChartDialog *d = s->showResultChart();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->valueColumn(), "total");
    EXPECT_EQ(d->currentPoints(), (ChartPoints{{"north", 10}, {"south", 20}, {"", 30}}));
    for (const QString kind : {"bar", "line", "pie"}) {
        d->setKind(kind);
        shoot(*d, "chart-" + kind);
    }
    d->close();
}

namespace {

class CustomQueryAiTest : public CustomQueryPlansTest {
protected:
    void SetUp() override {
        CustomQueryPlansTest::SetUp();
        ai = &registry->get<AiAssistantProvider>();
        testawait::await(ai->init(), 10000);
        testawait::await(ai->setActiveType(AiProviderType::groq), 10000);
        testawait::await(ai->updateConfig(ai->activeConfig().copyWith(QStringLiteral("gsk-test"))), 10000);
    }
    void clearKey() { testawait::await(ai->updateConfig(ai->activeConfig().copyWith(QString())), 10000); }

    QString reply = "SELECT 1";
    bool fail = false;
    LoopbackHttpServer server{[this](const HttpExchange &r) {
        if (fail) return HttpAnswer{500, R"({"error":{"message":"kuota habis"}})"};
        return aitest::answer(aitest::kindOf(r).value_or(AiProviderType::groq), reply);
    }};
    aitest::AiRoute route{server, 5000, 2000};
    AiAssistantProvider *ai = nullptr;

    struct Sent {
        QString system, user;
    };
    QList<Sent> sent() const {
        QList<Sent> out;
        for (const HttpExchange &r : server.requests()) {
            const Json body = aitest::bodyOf(r);
            Sent s;
            for (const auto &m : body["messages"]) {
                const QString text = QString::fromStdString(m["content"].get<std::string>());
                (m["role"] == "system" ? s.system : s.user) = text;
            }
            EXPECT_EQ(body["messages"].size(), 2u) << "one system text and one user message";
            out << s;
        }
        return out;
    }
    static bool waitCard(const char *name) { return testdialogs::cardNamed(name, 10000) != nullptr; }
};

} // namespace

TEST_F(CustomQueryAiTest, EachActionSendsItsPromptsAndShowsItsAnswer) {
    WF_OPEN_ENGINE(e, "sqlite");
    makeOrders(*e);
    auto s = open(*e, "SELECT * FROM orders");
    const auto sessionsBefore = ai->sessions().size();

    OverlayPanel *menu = s->showAiMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->findChild<QLabel *>("cqAiPrivacy")) << "the schema names going out are said once";
    shoot(*menu, "ai-menu");
    reply = "Penjelasan singkat.";
    menu->findChild<QPushButton *>("cqAiExplain")->click();
    ASSERT_TRUE(waitCard("cqAiResultDialog"));
    QWidget *result = testdialogs::cardNamed("cqAiResultDialog");
    EXPECT_EQ(result->findChild<QLabel *>("dialogTitle")->text(), "Penjelasan Query");
    EXPECT_EQ(result->findChild<QLabel *>("cqAiResultText")->text(), "Penjelasan singkat.");
    result->findChild<QPushButton *>("cqAiCopy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "Penjelasan singkat.");
    EXPECT_EQ(snack(*s), tr_("cq_copied"));
    EXPECT_TRUE(result->isVisible()) << "copying keeps the dialog";
    shoot(*result, "ai-result");
    result->findChild<QPushButton *>("cqAiClose")->click();

    reply = "Tambahkan index:\nCREATE INDEX i ON orders(total);";
    ASSERT_TRUE(async::waitFor(s->aiOptimizeQuery(), 20000));
    result = testdialogs::cardNamed("cqAiResultDialog", 5000);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->findChild<QLabel *>("dialogTitle")->text(), "Saran Optimasi & Index");
    result->close();

    const QList<Sent> got = sent();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].system, AiSqlHelp::explainSystemPrompt("MySQL")) << "the explorer connection counts as MySQL";
    EXPECT_EQ(got[0].user, "Jelaskan query MySQL berikut:\n\nSELECT * FROM orders");
    EXPECT_EQ(got[1].system, AiSqlHelp::optimizeSystemPrompt("MySQL"));
    EXPECT_EQ(got[1].user, AiSqlHelp::optimizeMessage("MySQL", "orders(id INTEGER, total INTEGER, region VARCHAR(10))\n",
                                                      "SELECT * FROM orders"));
    EXPECT_EQ(ai->sessions().size(), sessionsBefore) << "no chat session written";
    EXPECT_EQ(s->editor()->toPlainText(), "SELECT * FROM orders") << "the editor's text is untouched";
}

TEST_F(CustomQueryAiTest, NaturalLanguageToSqlReplacesTheTabInOneUndoableEdit) {
    WF_OPEN_ENGINE(e, "sqlite");
    makeOrders(*e);
    auto s = open(*e, "SELECT 'old';\nSELECT 'other';");
    reply = "Berikut query-nya:\n```sql\nSELECT total FROM orders ORDER BY total DESC LIMIT 10\n```";
    const QFuture<void> done = s->aiNlToSql();
    ASSERT_TRUE(waitCard("cqAiPromptDialog"));
    QWidget *prompt = testdialogs::cardNamed("cqAiPromptDialog");
    auto *field = prompt->findChild<QLineEdit *>("cqAiPromptField");
    EXPECT_EQ(field->placeholderText(), "mis. 10 order terbesar bulan ini");
    shoot(*prompt, "ai-prompt");
    field->setText("  10 order terbesar  ");
    prompt->findChild<QPushButton *>("dialogConfirm")->click();
    ASSERT_TRUE(async::waitFor(done, 20000));
    EXPECT_EQ(s->editor()->toPlainText(), "SELECT total FROM orders ORDER BY total DESC LIMIT 10");
    EXPECT_EQ(snack(*s), "Query AI dimasukkan ke editor");
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent()[0].system, AiSqlHelp::nlToSqlSystemPrompt("MySQL"));
    EXPECT_EQ(sent()[0].user, AiSqlHelp::nlToSqlMessage("10 order terbesar", "MySQL",
                                                        "orders(id INTEGER, total INTEGER, region VARCHAR(10))\n"));
    s->editor()->setFocus();
    QTest::keyClick(s->editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s->editor()->toPlainText(), "SELECT 'old';\nSELECT 'other';") << "Ctrl+Z brings the old text back";

    reply = "Maaf, saya tidak tahu tabelnya.";
    const QFuture<void> none = s->aiNlToSql();
    ASSERT_TRUE(waitCard("cqAiPromptDialog"));
    prompt = testdialogs::cardNamed("cqAiPromptDialog");
    prompt->findChild<QLineEdit *>("cqAiPromptField")->setText("sesuatu");
    QTest::keyClick(prompt->findChild<QLineEdit *>("cqAiPromptField"), Qt::Key_Return);
    ASSERT_TRUE(async::waitFor(none, 20000));
    QWidget *result = testdialogs::cardNamed("cqAiResultDialog", 5000);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->findChild<QLabel *>("dialogTitle")->text(), "AI tidak mengembalikan SQL");
    EXPECT_EQ(result->findChild<QLabel *>("cqAiResultText")->text(), reply);
    result->close();
    EXPECT_EQ(s->editor()->toPlainText(), "SELECT 'old';\nSELECT 'other';");

    // A blank request sends nothing.
    const QFuture<void> blank = s->aiNlToSql();
    ASSERT_TRUE(waitCard("cqAiPromptDialog"));
    testdialogs::cardNamed("cqAiPromptDialog")->findChild<QPushButton *>("dialogConfirm")->click();
    ASSERT_TRUE(async::waitFor(blank, 5000));
    EXPECT_EQ(sent().size(), 2);
}

TEST_F(CustomQueryAiTest, ChecksComeInOrderAndFailuresShowTheirMessage) {
    WF_OPEN_ENGINE(e, "sqlite");
    auto s = open(*e, "");
    s->editor()->clear();
    clearKey();
    ASSERT_TRUE(async::waitFor(s->aiOptimizeQuery(), 5000));
    EXPECT_EQ(snack(*s), "Editor query masih kosong") << "the empty editor before the key";
    s->editor()->setPlainText("SELECT 1");
    ASSERT_TRUE(async::waitFor(s->aiExplainQuery(), 5000));
    EXPECT_EQ(snack(*s), "Atur API Key AI di Settings dulu");
    EXPECT_EQ(testdialogs::cardNamed("cqAiBusy", 0), nullptr) << "no progress card without a key";
    ASSERT_TRUE(async::waitFor(s->aiNlToSql(), 5000));
    EXPECT_EQ(testdialogs::cardNamed("cqAiPromptDialog", 0), nullptr);
    EXPECT_TRUE(server.requests().isEmpty());

    testawait::await(ai->updateConfig(ai->activeConfig().copyWith(QStringLiteral("   "))), 10000);
    EXPECT_TRUE(s->ensureAiKey()) << "a key of blanks counts as present";
    fail = true;
    const QFuture<std::optional<QString>> answer = s->callAi("AI menganalisis query...", "hi", "sys");
    EXPECT_TRUE(testdialogs::cardNamed("cqAiBusy", 2000)) << "the progress card covers the wait";
    ASSERT_TRUE(async::waitFor(answer, 20000));
    EXPECT_EQ(answer.result(), std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([] { return testdialogs::cardNamed("cqAiBusy", 0) == nullptr; }, 2000));
    const QString shown = snack(*s);
    EXPECT_TRUE(shown.startsWith("AI gagal: ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("kuota habis")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("Exception: ")) << shown.toStdString();
    EXPECT_EQ(s->editor()->toPlainText(), "SELECT 1");
}

} // namespace custom_query_plans_test
