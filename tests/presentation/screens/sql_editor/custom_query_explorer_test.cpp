// The SQL console inside the explorer, on MariaDB: its query tabs are real editors, and each
// road that closes one (its tab, a bulk close, Disconnect) asks first while a transaction is
// open; no keeps the tab and the transaction.
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "domain/services/db/database_session.h"
#include "presentation/screens/explorer/database_explorer_screen.h"
#include "presentation/screens/explorer/explorer_test_support.h"
#include "presentation/screens/sql_editor/custom_query_screen.h"
#include "support/app_stores_test.h"
#include "support/dialogs.h"
#include "support/qt_printers.h"

namespace custom_query_explorer_test {

using namespace explorertest;

namespace {

class QueryTabInExplorerTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        testenv::AppStoresTest::SetUp();
        WF_REQUIRE_SERVER(db, "mariadb");
        profile = std::make_unique<ConnectionProfile>(uniqueName("maria"), "Local MariaDB", "MariaDB", db.host, db.port, db.user,
                                                      db.password);
        admin = std::make_unique<DatabaseSession>();
        ASSERT_TRUE(finish(admin->connect(*profile)));
        shop = uniqueName("wf_cq");
        ASSERT_TRUE(finish(admin->executeRawSql("CREATE DATABASE " + shop)));
        ASSERT_TRUE(finish(admin->executeRawSql("CREATE TABLE " + shop + ".t (id INT)")));
    }
    void TearDown() override {
        if (profile) {
            evict(profile->id);
            async::waitFor(admin->executeRawSql("DROP DATABASE IF EXISTS `" + shop + "`"), 10000);
            async::waitFor(admin->dispose(), 10000);
        }
        testenv::AppStoresTest::TearDown();
    }
    int count() { return async::take(admin->queryData("SELECT COUNT(*) AS n FROM " + shop + ".t")).value(0).text("n").toInt(); }

    std::unique_ptr<ConnectionProfile> profile;
    std::unique_ptr<DatabaseSession> admin;
    QString shop;
};

TEST_F(QueryTabInExplorerTest, EveryCloseRoadAsksWhileATransactionIsOpen) {
    DatabaseExplorerScreen s(*profile);
    s.resize(1200, 800);
    s.show();
    ASSERT_TRUE(loaded(s));
    s.openQueryTab(QString("INSERT INTO " + shop + ".t VALUES (1)"), shop);
    const quint64 key = s.tabs().last().key;
    auto *editor = qobject_cast<CustomQueryScreen *>(s.tabContent(key));
    ASSERT_NE(editor, nullptr) << "the query tab holds the real editor";
    EXPECT_TRUE(editor->isEmbedded());
    editor->core()->toggleTransaction();
    ASSERT_TRUE(async::waitFor(editor->execute(), 30000));
    ASSERT_TRUE(editor->core()->transactionOpen()) << editor->tabs()[0].error.value_or("").toStdString();

    auto position = [&] {
        for (int i = 0; i < s.tabs().size(); ++i)
            if (s.tabs()[i].key == key) return i;
        return -1;
    };
    const struct {
        const char *road;
        std::function<void()> close;
    } roads[] = {
        {"its tab", [&] { s.closeTab(position()); }},
        {"close all", [&] { s.applyTabMenu(position(), "close_all"); }},
        {"disconnect", [&] { s.disconnectSession(); }},
    };
    for (const auto &r : roads) {
        r.close();
        ASSERT_TRUE(testdialogs::answerCard("sqlTxDialog", "dialogCancel")) << r.road;
        QTest::qWait(50);
        EXPECT_GE(position(), 0) << r.road << ": the tab stays";
        EXPECT_TRUE(editor->core()->transactionOpen()) << r.road;
    }
    EXPECT_EQ(count(), 0) << "not committed";
    s.closeTab(position());
    ASSERT_TRUE(testdialogs::answerCard("sqlTxDialog", "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return position() < 0; }, 20000));
    EXPECT_EQ(count(), 0) << "rolled back";
}

} // namespace

} // namespace custom_query_explorer_test
