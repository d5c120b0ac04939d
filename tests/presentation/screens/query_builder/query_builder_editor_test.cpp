// The builder opened from the SQL query editor on the harness's MariaDB, PostgreSQL and SQLite:
// the editor's query read back, changed and inserted after a blank line as one undoable edit
// that runs; closing without inserting leaves the editor as it was, and with tables placed the
// question comes first. With WF_SCREENSHOT set, the canvas with four joined tables, the filled
// clause panel, the join dialog and the empty state are saved in the light and the dark theme.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "presentation/screens/query_builder/query_builder_screen.h"
#include "presentation/screens/query_builder/query_builder_screen_fixture.h"
#include "presentation/screens/sql_editor/custom_query_screen.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/app_stores_test.h"
#include "support/dialogs.h"
#include "support/screenshot_folder.h"
#include "support/sql_engines.h"

namespace query_builder_editor_test {

namespace {

constexpr int kWaitMs = 20000;

QString engineName(const testenv::SqlEngine &e) {
    if (e.dialect == SqlDialect::postgreSql) return "PostgreSQL";
    if (e.dialect == SqlDialect::sqlite) return "SQLite";
    return "MariaDB";
}

class QueryBuilderFromEditor : public testenv::AppStoresTest, public ::testing::WithParamInterface<const char *> {
protected:
    void makeTables(const testenv::SqlEngine &e) {
        e.exec("CREATE TABLE " + e.table("users") + " (id INT PRIMARY KEY, name VARCHAR(40))");
        e.exec("CREATE TABLE " + e.table("orders") + " (id INT PRIMARY KEY, user_id INT, total INT)");
        e.exec("INSERT INTO " + e.table("users") + " VALUES (1, 'Ann'), (2, 'Bo')");
        e.exec("INSERT INTO " + e.table("orders") + " VALUES (10, 1, 30), (11, 1, 45), (12, 2, 5)");
        if (e.dialect == SqlDialect::mySql) e.exec("USE " + e.q(e.database));
    }
    // A statement the builder itself writes: users joined to orders, two columns.
    QString generated(const testenv::SqlEngine &e) {
        QueryBuilderSource src{e.session, engineName(e), e.database, {}, {}};
        _QueryBuilderScreenState s(src, {[] {}, [](const QString &) {}});
        const QString u = s._addTable("users");
        const QString o = s._addTable("orders");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !s._node(u)->loading && !s._node(o)->loading; }, kWaitMs));
        qbfixture::tick(s, u, "name");
        qbfixture::tick(s, o, "total");
        s._joins << _JoinDef{u, "id", o, "user_id", "INNER"};
        s._orders << _OrderDef{o, "total", true};
        return s._generateSql();
    }
    std::unique_ptr<CustomQueryScreen> editor(const testenv::SqlEngine &e) {
        auto s = std::make_unique<CustomQueryScreen>(e.session, e.database, true, std::nullopt, nullptr, std::nullopt, e.profile);
        s->resize(1280, 860);
        s->show();
        return s;
    }
    static QueryBuilderScreen *builder() {
        QWidget *page = testdialogs::cardNamed("queryBuilderPage", kWaitMs);
        return page ? page->findChild<QueryBuilderScreen *>() : nullptr;
    }
};

} // namespace

TEST_P(QueryBuilderFromEditor, ReadsTheQueryBackAndInsertsTheChangeAsOneUndoableEdit) {
    WF_OPEN_ENGINE(e, GetParam());
    makeTables(*e);
    const QString before = generated(*e);
    auto s = editor(*e);
    s->editor()->setPlainText(before);
    QFuture<void> opened = s->openBuilder();
    QueryBuilderScreen *b = builder();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->engine(), s->core()->engine());
    auto &st = b->state();
    ASSERT_TRUE(QTest::qWaitFor([&] { return st._nodes.size() == 2 && !st._nodes[0].loading && !st._nodes[1].loading; }, kWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(st._generateSql(), before);
    // One more column, through its check box.
    b->findChild<QWidget *>("qbNode:" + st._nodes[1].id)->findChild<QWidget *>("qbColumn:id")->findChild<QCheckBox *>()->click();
    const QString inserted = st._generateSql();
    EXPECT_NE(inserted, before);
    b->findChild<QPushButton *>("qbInsert")->click();
    ASSERT_TRUE(async::waitFor(opened, kWaitMs));
    EXPECT_EQ(s->editor()->toPlainText(), before + "\n\n" + inserted);
    EXPECT_EQ(testdialogs::cardNamed("queryBuilderPage", 100), nullptr);
    s->editor()->undo();
    EXPECT_EQ(s->editor()->toPlainText(), before);
    // The inserted statement runs in the editor: two names with their totals, and the id.
    s->editor()->setPlainText(inserted);
    ASSERT_TRUE(async::waitFor(s->execute(), 30000));
    const Rows rows = e->query(inserted);
    EXPECT_EQ(rows.size(), 3);
    EXPECT_EQ(s->tabs()[0].rows.size(), 3);
}

TEST_P(QueryBuilderFromEditor, ClosingLeavesTheEditorAndAsksFirstWithTablesPlaced) {
    WF_OPEN_ENGINE(e, GetParam());
    makeTables(*e);
    auto s = editor(*e);
    // An empty canvas closes at once.
    s->editor()->setPlainText("");
    QFuture<void> opened = s->openBuilder();
    QueryBuilderScreen *b = builder();
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->hasUnsavedChanges());
    b->findChild<QPushButton *>("qbClose")->click();
    ASSERT_TRUE(async::waitFor(opened, kWaitMs));
    EXPECT_EQ(s->editor()->toPlainText(), "");

    s->editor()->setPlainText("SELECT 1");
    opened = s->openBuilder();
    b = builder();
    ASSERT_NE(b, nullptr);
    QTest::qWait(50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b->state()._loadingTables; }, kWaitMs));
    qbscreen::addByButton(*b, "users");
    ASSERT_TRUE(b->hasUnsavedChanges());
    // Cancel keeps the canvas, discard closes unchanged.
    b->findChild<QPushButton *>("qbClose")->click();
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedCancel", kWaitMs));
    QTest::qWait(50);
    EXPECT_FALSE(opened.isFinished());
    EXPECT_EQ(b->state()._nodes.size(), 1);
    QTest::keyClick(b, Qt::Key_Escape);
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedDiscard", kWaitMs));
    ASSERT_TRUE(async::waitFor(opened, kWaitMs));
    EXPECT_EQ(s->editor()->toPlainText(), "SELECT 1");
    EXPECT_EQ(testdialogs::cardNamed("queryBuilderPage", 100), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryBuilderFromEditor, ::testing::Values("mariadb", "postgres", "sqlite"));

TEST(QueryBuilderLooks, FourJoinedTablesTheFilledPanelTheJoinDialogAndTheEmptyCanvas) {
    if (qEnvironmentVariable("WF_SCREENSHOT").isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT not set";
    shotfolder::eachLook({1280}, [](int width, const QString &suffix) {
        qbscreen::Catalogue cat;
        {
            auto s = qbscreen::show(cat);
            s->resize(width, 860);
            QTest::qWait(50);
            shotfolder::save(*s, "empty-" + suffix);
        }
        auto s = qbscreen::show(cat);
        s->resize(width, 860);
        const QString u = qbscreen::addByButton(*s, "users"), o = qbscreen::addByButton(*s, "orders");
        const QString i = qbscreen::addByButton(*s, "items"), u2 = qbscreen::addByButton(*s, "users");
        auto &st = s->state();
        st._nodes[0].pos = {30, 30};
        st._nodes[1].pos = {330, 60};
        st._nodes[2].pos = {130, 300};
        st._nodes[3].pos = {450, 330};
        qbfixture::tick(st, u, "name");
        qbfixture::tick(st, o, "total", _Agg::sum, QString("spent"));
        qbfixture::tick(st, i, "qty", _Agg::count);
        st._joins << _JoinDef{u, "id", o, "user_id", "INNER"} << _JoinDef{o, "id", i, "order_id", "LEFT"}
                  << _JoinDef{u2, "id", u, "id", "INNER"};
        st._where << qbfixture::cond(u, "name", "LIKE", "A%") << qbfixture::cond(o, "total", "BETWEEN", "10", "OR", _Agg::none, "50");
        st._having << qbfixture::cond(o, "total", ">", "20", "AND", _Agg::sum);
        st._groupBy << _ColRef{u, "name"} << _ColRef{u, "id"};
        st._orders << _OrderDef{o, "total", false};
        st._distinct = true;
        st._limitCtrl.text = "100";
        s->rebuild();
        QTest::qWait(50);
        shotfolder::save(*s, "canvas-" + suffix);
        auto *panel = s->findChild<QScrollArea *>("qbClausePanel");
        panel->verticalScrollBar()->setValue(panel->verticalScrollBar()->maximum());
        QTest::qWait(50);
        shotfolder::save(*s, "panel-end-" + suffix);
        panel->verticalScrollBar()->setValue(0);
        s->findChild<QWidget *>("qbSection:JOINS")->findChild<QPushButton *>("qbAdd:JOINS")->click();
        QTest::qWait(50);
        shotfolder::save(*s, "join-dialog-" + suffix);
        if (QWidget *card = testdialogs::cardNamed("qbJoinDialog", 1000)) card->close();
    });
}

} // namespace query_builder_editor_test
