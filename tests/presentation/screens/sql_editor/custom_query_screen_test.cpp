// The SQL console offscreen, on real engines: tabs and their keys, runs landing in their own
// tab, the toolbar's badges and chips, the leave guard, undo of whole-text edits, odd results,
// and the grid of a large result. With WF_SCREENSHOT_DIR set, both variants are saved there.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "presentation/screens/sql_editor/custom_query_screen.h"
#include "presentation/screens/sql_editor/query_result_grid.h"
#include "presentation/screens/sql_editor/query_editor_services.h"
#include "presentation/screens/sql_editor/safety_chip.h"
#include "support/app_stores_test.h"
#include "support/dialogs.h"
#include "support/qt_printers.h"
#include "support/sql_engines.h"

namespace custom_query_screen_test {

namespace {

class CustomQueryScreenTest : public testenv::AppStoresTest {
protected:
    std::unique_ptr<CustomQueryScreen> open(const testenv::SqlEngine &e, bool embedded = true,
                                            std::optional<QString> sql = std::nullopt) {
        auto s = std::make_unique<CustomQueryScreen>(e.session, e.database, embedded, sql, nullptr, std::nullopt, e.profile);
        s->resize(1000, 720);
        s->show();
        return s;
    }
    static QStringList titles(const CustomQueryScreen &s) {
        QStringList out;
        for (const auto &t : s.tabs()) out << t.title;
        return out;
    }
    static void setText(CustomQueryScreen &s, const QString &text) { s.editor()->setPlainText(text); }
    static bool run(CustomQueryScreen &s) { return async::waitFor(s.execute(), 30000); }
    static QWidget *shown(CustomQueryScreen &s) { return s.findChild<QStackedWidget *>("cqResults")->currentWidget(); }
    static bool visibleChild(CustomQueryScreen &s, const char *name) {
        auto *w = s.findChild<QWidget *>(name);
        return w && w->isVisible();
    }
    static void key(CustomQueryScreen &s, int k) { QTest::keyClick(s.editor(), Qt::Key(k), Qt::ControlModifier); }
    void shoot(QWidget &w, const QString &name) {
        const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        QCoreApplication::processEvents(); // a rebuilt tab bar shows its tabs on the next turn
        w.grab().save(dir + "/" + name + (AppTheme::isDark() ? "-dark" : "-light") + ".png");
    }
};

TEST_F(CustomQueryScreenTest, TabsAddAndCloseAsTheirRulesSay) {
    WF_OPEN_ENGINE(e, "sqlite");
    // Each step from a fresh screen: operations, then the titles and the active index.
    const struct {
        const char *what;
        std::function<void(CustomQueryScreen &)> ops;
        QStringList titles;
        int active;
    } cases[] = {
        {"one tab", [](CustomQueryScreen &) {}, {"Tab 1"}, 0},
        {"add two", [](CustomQueryScreen &s) { s.addTab(), s.addTab(); }, {"Tab 1", "Tab 2", "Tab 3"}, 2},
        {"close the first while the third is active", [](CustomQueryScreen &s) { s.addTab(), s.addTab(), s.closeTab(0); },
         {"Tab 2", "Tab 3"}, 0},
        {"close the active middle one", [](CustomQueryScreen &s) { s.addTab(), s.addTab(), s.setActiveTab(1), s.closeTab(1); },
         {"Tab 1", "Tab 3"}, 0},
        {"close a later tab while the first is active",
         [](CustomQueryScreen &s) { s.addTab(), s.addTab(), s.setActiveTab(0), s.closeTab(2); }, {"Tab 1", "Tab 2"}, 1},
        {"two tabs titled Tab 2", [](CustomQueryScreen &s) { s.addTab(), s.closeTab(0), s.addTab(); }, {"Tab 2", "Tab 2"}, 1},
        {"the single tab stays", [](CustomQueryScreen &s) { s.closeTab(0); }, {"Tab 1"}, 0},
    };
    for (const auto &c : cases) {
        auto s = open(*e);
        c.ops(*s);
        EXPECT_EQ(titles(*s), c.titles) << c.what;
        EXPECT_EQ(s->activeIndex(), c.active) << c.what;
        QSet<QString> ids;
        for (const auto &t : s->tabs()) ids.insert(t.id);
        EXPECT_EQ(ids.size(), s->tabs().size()) << c.what << ": tab ids are distinct";
        EXPECT_EQ(s->findChildren<QPushButton *>("cqTabClose").size(), s->tabs().size() > 1 ? s->tabs().size() : 0) << c.what;
    }
}

TEST_F(CustomQueryScreenTest, EachTabKeepsItsTextAndTheFirstGetsTheTemplateOrTheInitialSql) {
    WF_OPEN_ENGINE(e, "sqlite");
    auto s = open(*e);
    EXPECT_EQ(s->editor()->toPlainText(),
              "-- Schema: " + e->database + "\nSELECT * FROM `" + e->database + "`.`table_name` LIMIT 10;");
    EXPECT_EQ(open(*e, true, QString("SELECT 2"))->editor()->toPlainText(), "SELECT 2");
    setText(*s, "SELECT 1");
    s->addTab();
    EXPECT_EQ(s->editor()->toPlainText(), "");
    setText(*s, "SELECT 'b'");
    s->setActiveTab(0);
    EXPECT_EQ(s->editor()->toPlainText(), "SELECT 1");
    EXPECT_EQ(s->findChild<QLabel *>("cqTarget")->text(), "</>  CONTEXT: " + e->database.toUpper());
}

TEST_F(CustomQueryScreenTest, KeysWhileTheEditorHasTheFocus) {
    WF_OPEN_ENGINE(e, "sqlite");
    auto s = open(*e);
    s->editor()->setFocus();
    key(*s, Qt::Key_W);
    EXPECT_EQ(s->tabs().size(), 1) << "closing the single tab does nothing";
    EXPECT_EQ(s->editor()->toPlainText().count('W'), 0) << "the chord is consumed, not typed";
    key(*s, Qt::Key_T);
    EXPECT_EQ(s->tabs().size(), 2);
    key(*s, Qt::Key_W);
    EXPECT_EQ(s->tabs().size(), 1);
    setText(*s, "SELECT 7 AS n");
    key(*s, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s->tabs()[0].running && !s->tabs()[0].rows.isEmpty(); }, 30000));
    EXPECT_EQ(s->tabs()[0].rows[0].text("n"), "7");
    s->editor()->moveCursor(QTextCursor::End);
    QTest::keyClick(s->editor(), Qt::Key_Return);
    EXPECT_EQ(s->editor()->toPlainText(), "SELECT 7 AS n\n") << "Return alone is a line break";
}

TEST_F(CustomQueryScreenTest, ARunLandsInItsOwnTabAndDisablesOnlyThatTabsRunActions) {
    WF_OPEN_ENGINE(e, "sqlite");
    for (const bool embedded : {true, false}) {
        auto s = open(*e, embedded);
        setText(*s, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300000) "
                    "SELECT count(*) AS n FROM c");
        QFuture<void> done = s->execute();
        ASSERT_TRUE(s->tabs()[0].running);
        for (const char *name : {"cqRun", "cqExplain", "cqPlan"}) EXPECT_FALSE(s->findChild<QPushButton *>(name)->isEnabled()) << name;
        for (const char *name : {"cqFormat", "cqBuilder", "cqAi"}) EXPECT_TRUE(s->findChild<QPushButton *>(name)->isEnabled()) << name;
        EXPECT_EQ(shown(*s)->objectName(), "cqProgress");
        s->addTab();
        EXPECT_TRUE(s->findChild<QPushButton *>("cqRun")->isEnabled()) << "the shown tab is not running";
        EXPECT_EQ(shown(*s)->objectName(), "cqIdle");
        ASSERT_TRUE(async::waitFor(done, 30000));
        EXPECT_EQ(shown(*s)->objectName(), "cqIdle") << "the other tab stays as it was";
        EXPECT_EQ(s->tabs()[0].rows.value(0).text("n"), "300000");
        s->setActiveTab(0);
        EXPECT_EQ(shown(*s)->objectName(), "queryResultGrid");
    }
}

TEST_F(CustomQueryScreenTest, OutcomesBadgesAndCopies) {
    WF_OPEN_ENGINE(e, "mariadb");
    const QString t = e->table("t");
    e->exec("CREATE TABLE " + t + " (id INT, name VARCHAR(10))");
    auto s = open(*e);
    const struct {
        QString sql;
        QString page;
        bool rowsBadge, stmtBadge;
        QString text; // the message, or the rows badge
    } cases[] = {
        {"SELECT 1 AS a", "queryResultGrid", true, false, "1 " + tr_("cq_rows_one")},
        {"INSERT INTO " + t + " VALUES (1, 'a,b'); SELECT id, name FROM " + t + "; SELECT id, name FROM " + t,
         "queryResultGrid", true, true, "1 " + tr_("cq_rows_one")},
        {"UPDATE " + t + " SET id = 2 WHERE id = 1", "cqMessage", false, false, tr_("cq_query_success_no_rows")},
        {"UPDATE " + t + " SET id = 3 WHERE id = 2; UPDATE " + t + " SET id = 4 WHERE id = 3", "cqMessage", false, false,
         "2 statement berhasil dijalankan"},
        {"SELEC nonsense", "cqError", false, false, ""},
    };
    for (const auto &c : cases) {
        setText(*s, c.sql);
        ASSERT_TRUE(run(*s)) << c.sql.toStdString();
        EXPECT_EQ(shown(*s)->objectName(), c.page) << c.sql.toStdString();
        EXPECT_EQ(visibleChild(*s, "cqRowsBadge"), c.rowsBadge) << c.sql.toStdString();
        EXPECT_EQ(visibleChild(*s, "cqStmtBadge"), c.stmtBadge) << c.sql.toStdString();
        EXPECT_EQ(visibleChild(*s, "cqCsv"), c.rowsBadge) << c.sql.toStdString();
        EXPECT_EQ(visibleChild(*s, "cqJson"), c.rowsBadge) << c.sql.toStdString();
        if (c.page == "cqMessage") { EXPECT_EQ(s->findChild<QLabel *>("cqMessageText")->text(), c.text); }
        if (c.page == "cqError") { EXPECT_FALSE(s->findChild<QLabel *>("cqErrorText")->text().isEmpty()); }
        if (c.rowsBadge) { EXPECT_EQ(s->findChild<QLabel *>("cqRowsBadge")->text(), c.text); }
        if (c.stmtBadge) { EXPECT_EQ(s->findChild<QLabel *>("cqStmtBadge")->text(), "3 stmt"); }
    }
    setText(*s, "SELECT id, name FROM " + t);
    ASSERT_TRUE(run(*s));
    s->exportResult("csv");
    EXPECT_EQ(QApplication::clipboard()->text(), "id,name\n4,\"a,b\"\n");
    const bool textId = s->tabs()[0].rows[0].value("id").typeId() == QMetaType::QString;
    s->exportResult("json");
    EXPECT_EQ(QApplication::clipboard()->text(),
              QString("[\n  {\n    \"id\": %1,\n    \"name\": \"a,b\"\n  }\n]").arg(textId ? "\"4\"" : "4"));
    s->clearQuery();
    EXPECT_EQ(s->editor()->toPlainText(), "");
    EXPECT_EQ(shown(*s)->objectName(), "cqIdle");
}

TEST_F(CustomQueryScreenTest, WholeTextEditsUndoInOneStep) {
    WF_OPEN_ENGINE(e, "sqlite");
    auto s = open(*e);
    const QString original = "select a from t where b = 1";
    setText(*s, original);
    for (const auto &edit : std::initializer_list<std::function<void()>>{[&] { s->formatQuery(); }, [&] { s->uppercaseQuery(); },
                                                                         [&] { s->clearQuery(); }}) {
        edit();
        EXPECT_NE(s->editor()->toPlainText(), original);
        s->editor()->setFocus();
        QTest::keyClick(s->editor(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(s->editor()->toPlainText(), original);
    }
    // Upper-casing ignores a selection.
    QTextCursor c = s->editor()->textCursor();
    c.setPosition(0);
    c.setPosition(6, QTextCursor::KeepAnchor);
    s->editor()->setTextCursor(c);
    s->uppercaseQuery();
    EXPECT_EQ(s->editor()->toPlainText(), "SELECT a FROM t WHERE b = 1");
}

TEST_F(CustomQueryScreenTest, TheBuilderAppendsItsSqlAfterABlankLine) {
    WF_OPEN_ENGINE(e, "sqlite");
    const struct {
        QString before;
        std::optional<QString> result;
        QString after;
    } cases[] = {
        {"SELECT 1;  \n", QString("SELECT 2"), "SELECT 1;\n\nSELECT 2"},
        {"   ", QString("SELECT 2"), "SELECT 2"},
        {"SELECT 1", std::nullopt, "SELECT 1"},
        {"SELECT 1", QString("  "), "SELECT 1"},
    };
    for (const auto &c : cases) {
        auto s = open(*e);
        QString engine;
        s->setBuilder([&](const std::shared_ptr<BaseSession> &, const QString &, const QString &eng, const QString &) {
            engine = eng;
            return async::ready(c.result);
        });
        setText(*s, c.before);
        ASSERT_TRUE(async::waitFor(s->openBuilder(), 10000));
        EXPECT_EQ(s->editor()->toPlainText(), c.after);
        EXPECT_EQ(engine, "MySQL");
    }
}

TEST_F(CustomQueryScreenTest, OddResultsShowClearlyAndTheTextIsKept) {
    WF_OPEN_ENGINE(e, "sqlite");
    auto s = open(*e);
    setText(*s, "SELECT x'00ff10' AS b, NULL AS n");
    ASSERT_TRUE(run(*s));
    auto *model = s->grid()->resultModel();
    ASSERT_EQ(model->rowCount(), 1);
    // Bytes show in the text form the session delivered.
    EXPECT_EQ(model->index(0, 0).data().toString(), e->value("SELECT x'00ff10'"));
    EXPECT_FALSE(model->index(0, 0).data(QueryResultModel::NullRole).toBool());
    EXPECT_EQ(model->index(0, 1).data().toString(), "NULL");
    EXPECT_TRUE(model->index(0, 1).data(QueryResultModel::NullRole).toBool());
    // A 10 MB paste: the run shows its outcome and the text stays as pasted.
    const QString big = "SELECT '" + QString(10 * 1024 * 1024, 'x') + "' AS v";
    setText(*s, big);
    ASSERT_TRUE(run(*s));
    EXPECT_EQ(s->tabs()[0].document->toPlainText().size(), big.size());
    EXPECT_TRUE(shown(*s)->objectName() == "queryResultGrid" || shown(*s)->objectName() == "cqError");
    if (shown(*s)->objectName() == "queryResultGrid") {
        EXPECT_EQ(model->index(0, 0).data().toString().size(), 10 * 1024 * 1024);
    }
}

TEST(QueryResultGridTest, ALargeResultPaintsOnlyTheRowsInSightAndDimsNull) {
    Rows rows;
    rows.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        Row r{{"id", i}, {"name", i % 2 ? QVariant() : QVariant(QString("n%1").arg(i))}};
        if (i == 5) r.remove("name"); // a row lacking a column
        rows << r;
    }
    QueryResultGrid grid;
    grid.resize(600, 400);
    grid.setResult(rows, {"id", "name"});
    grid.show();
    (void)grid.grab();
    EXPECT_GT(grid.paintedRows(), 0);
    EXPECT_LT(grid.paintedRows(), 40) << "only the rows in sight are laid out";
    auto *m = grid.resultModel();
    EXPECT_EQ(m->rowCount(), 100000);
    for (int row : {1, 5}) {
        EXPECT_EQ(m->index(row, 1).data().toString(), "NULL") << row;
        EXPECT_TRUE(m->index(row, 1).data(QueryResultModel::NullRole).toBool()) << row;
    }
    EXPECT_FALSE(m->index(0, 1).data(QueryResultModel::NullRole).toBool());
    grid.scrollToBottom();
    (void)grid.grab();
    EXPECT_LT(grid.paintedRows(), 40);
}

class CustomQueryTransactionTest : public CustomQueryScreenTest {};

TEST_F(CustomQueryTransactionTest, LeavingWithATransactionOpenAsksAndNoKeepsIt) {
    WF_OPEN_ENGINE(e, "mariadb");
    e->exec("CREATE TABLE " + e->table("t") + " (id INT)");
    auto s = open(*e, false);
    s->core()->toggleTransaction();
    setText(*s, "INSERT INTO " + e->table("t") + " VALUES (1)");
    ASSERT_TRUE(run(*s));
    ASSERT_TRUE(s->core()->transactionOpen()) << s->tabs()[0].error.value_or("").toStdString();
    for (const char *name : {"cqTxOpen", "cqCommit", "cqRollback"}) EXPECT_TRUE(visibleChild(*s, name)) << name;
    shoot(*s, "cq-page-tx");
    bool left = false;
    QObject::connect(s.get(), &CustomQueryScreen::backRequested, [&] { left = true; });
    ASSERT_TRUE(s->closeNeedsQuestion());
    s->requestLeave();
    ASSERT_TRUE(testdialogs::answerCard("sqlTxDialog", "dialogCancel"));
    QTest::qWait(50);
    EXPECT_FALSE(left);
    EXPECT_TRUE(s->core()->transactionOpen());
    s->requestLeave();
    ASSERT_TRUE(testdialogs::answerCard("sqlTxDialog", "dialogConfirm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return left; }, 20000));
    EXPECT_FALSE(s->core()->transactionOpen());
    EXPECT_EQ(e->value("SELECT COUNT(*) FROM " + e->table("t")), "0") << "rolled back";
}

TEST_F(CustomQueryScreenTest, Screenshots) {
    if (qEnvironmentVariable("WF_SCREENSHOT_DIR").isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT_DIR not set";
    WF_OPEN_ENGINE(e, "sqlite");
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        for (const bool embedded : {true, false}) {
            auto s = open(*e, embedded);
            setText(*s, "SELECT 1 AS id, 'Ann' AS name, NULL AS note UNION ALL SELECT 2, 'Bob', 'x'");
            ASSERT_TRUE(run(*s));
            s->addTab();
            setText(*s, "SELECT * FROM missing_table");
            ASSERT_TRUE(run(*s));
            shoot(*s, embedded ? "cq-embedded-error" : "cq-page-error");
            s->setActiveTab(0);
            shoot(*s, embedded ? "cq-embedded-rows" : "cq-page-rows");
        }
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace custom_query_screen_test
