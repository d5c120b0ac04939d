#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/db/session_pool.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/screens/explorer/floating_window_manager.h"
#include "support/stub_session.h"

namespace floating_window_manager_test {

namespace {
class FloatingWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(1200, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        fw().closeAll();
        window.reset();
        QTest::qWait(5);
    }
    static FloatingWindowManager &fw() { return FloatingWindowManager::instance(); }
    void open(const QString &id, const QString &owner = {}) {
        fw().open(
            [this, id] {
                ++builds[id];
                return new QLabel(id);
            },
            window.get(), "swap_horiz", id, "Title " + id, owner);
    }
    std::unique_ptr<QWidget> window;
    QHash<QString, int> builds;
};

TEST(FloatingWindowRules, SizeFollowsTheApplicationWindow) {
    const std::pair<int, int> widths[] = {{300, 300}, {340, 320}, {500, 460}, {820, 780}, {2000, 780}};
    for (auto [W, w] : widths) EXPECT_EQ(FloatingWindowManager::windowWidth(W), w) << "W=" << W;
    const std::pair<int, int> heights[] = {{300, 360}, {400, 360}, {500, 410}, {1000, 820}};
    for (auto [H, h] : heights) EXPECT_EQ(FloatingWindowManager::windowHeight(H), h) << "H=" << H;
}

TEST_F(FloatingWindowTest, OpeningTheSameIdAgainKeepsOneWindowAndRaisesIt) {
    open("transfer:db.t");
    open("codegen:db.t");
    QWidget *content = fw().content("transfer:db.t");
    fw().minimize("transfer:db.t");
    open("transfer:db.t");
    EXPECT_EQ(fw().windowIds(), (QStringList{"transfer:db.t", "codegen:db.t"}));
    EXPECT_EQ(builds["transfer:db.t"], 1);
    EXPECT_EQ(fw().content("transfer:db.t"), content);
    EXPECT_FALSE(fw().isMinimized("transfer:db.t"));
    EXPECT_TRUE(fw().isTop("transfer:db.t"));
    EXPECT_EQ(fw().title("transfer:db.t"), "Title transfer:db.t");
}

TEST_F(FloatingWindowTest, APressRaisesAWindowAndRestoringPutsTheMinimisedOneOnTop) {
    open("a");
    open("b");
    open("c");
    fw().minimize("c"); // the top one
    EXPECT_FALSE(fw().windowView("c")->isVisible());
    EXPECT_TRUE(fw().content("c")) << "content stays alive while minimised";
    QTest::mousePress(fw().content("a"), Qt::LeftButton);
    QTest::mouseRelease(fw().content("a"), Qt::LeftButton);
    EXPECT_EQ(fw().sortedIds().last(), "a");
    EXPECT_TRUE(fw().isTop("a"));
    const int changes = fw().changeCount();
    QTest::mousePress(fw().content("a"), Qt::LeftButton); // already on top: no change
    QTest::mouseRelease(fw().content("a"), Qt::LeftButton);
    EXPECT_EQ(fw().changeCount(), changes);

    QWidget *pill = fw().pill("c");
    ASSERT_TRUE(pill);
    QTest::mouseClick(pill, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(fw().isMinimized("c"));
    EXPECT_TRUE(fw().windowView("c")->isVisible());
    EXPECT_EQ(fw().sortedIds(), (QStringList{"b", "a", "c"}));
}

TEST_F(FloatingWindowTest, ClosingTheLastWindowRemovesTheLayerAndTheNextOpenMakesANewOne) {
    open("a");
    QPointer<QWidget> host = fw().host();
    ASSERT_TRUE(host);
    QPointer<QWidget> content = fw().content("a");
    fw().windowView("a")->findChild<QToolButton *>("floatingClose")->click();
    EXPECT_FALSE(fw().contains("a"));
    EXPECT_EQ(fw().host(), nullptr);
    open("b"); // before the old layer is gone
    QTest::qWait(10);
    EXPECT_FALSE(host);
    EXPECT_FALSE(content);
    ASSERT_TRUE(fw().host());
    EXPECT_EQ(fw().windowIds(), QStringList{"b"});
}

TEST_F(FloatingWindowTest, PlacementCascadesByTwentyEightAndRepeatsAfterSix) {
    for (int i = 0; i < 7; ++i) open(QString::number(i));
    const QSize s = fw().windowSize("0");
    EXPECT_EQ(s, QSize(780, qRound(0.82 * 800)));
    const QPoint centred((1200 - s.width()) / 2, qRound((800 - s.height()) / 2.0 * 0.75));
    // The count of opened windows runs over the whole process, so the cascade may start anywhere.
    for (int i = 0; i < 7; ++i) {
        const int ordinal = fw().openOrdinal(QString::number(i));
        EXPECT_EQ(ordinal, fw().openOrdinal("0") + i);
        const int b = (ordinal % 6) * 28;
        const QPoint expected(qMin(centred.x() + b, 1200 - s.width()), qMin(centred.y() + b, 800 - s.height()));
        EXPECT_EQ(fw().position(QString::number(i)), expected) << "window " << i;
    }
    EXPECT_EQ(fw().position("6"), fw().position("0"));
}

TEST_F(FloatingWindowTest, SmallApplicationWindowsKeepFloatingWindowsOnScreen) {
    struct Case {
        QSize app;
        QSize floating;
        QPoint centred; // before the cascade offset and the clamp
    };
    const Case cases[] = {
        {{300, 800}, {300, qRound(0.82 * 800)}, {0, qRound((800 - qRound(0.82 * 800)) / 2.0 * 0.75)}},
        {{900, 340}, {780, 360}, {60, -8}},
    };
    for (const Case &c : cases) {
        window->resize(c.app);
        QTest::qWait(10);
        open("x");
        const int b = (fw().openOrdinal("x") % 6) * 28;
        const QPoint expected(qBound(0, c.centred.x() + b, qMax(0, c.app.width() - c.floating.width())),
                              qBound(0, c.centred.y() + b, qMax(0, c.app.height() - c.floating.height())));
        EXPECT_EQ(fw().windowSize("x"), c.floating) << c.app.width() << "x" << c.app.height();
        EXPECT_EQ(fw().position("x"), expected) << c.app.width() << "x" << c.app.height();
        fw().close("x");
    }
    // A 300-wide application window holds a 300-wide floating window at x = 0, whatever the cascade.
    window->resize(300, 800);
    QTest::qWait(10);
    open("z");
    EXPECT_EQ(fw().position("z")->x(), 0);
    fw().close("z");
    // A window moved to the far corner comes back when the application window shrinks.
    window->resize(1200, 800);
    QTest::qWait(10);
    open("y");
    QWidget *bar = fw().windowView("y")->findChild<QWidget *>("floatingTitleBar");
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(100, 20));
    QTest::mouseMove(bar, QPoint(5000, 5000));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(5000, 5000));
    const QSize s = fw().windowSize("y");
    EXPECT_EQ(fw().position("y"), QPoint(1200 - s.width(), 800 - s.height()));
    window->resize(1000, 700);
    QTest::qWait(10);
    const QSize smaller = fw().windowSize("y");
    EXPECT_EQ(fw().position("y"), QPoint(1000 - smaller.width(), 700 - smaller.height()));
}

TEST_F(FloatingWindowTest, ClosingAnOwnerClosesOnlyItsWindows) {
    open("transfer:shop.orders", "db:profile-1");
    open("dbchat:shop", "db:profile-1");
    open("dbchat:crm", "db:profile-2");
    QPointer<QWidget> chat = fw().content("dbchat:shop");
    EXPECT_EQ(fw().closeWindowsOwnedBy("db:profile-1"), 2);
    EXPECT_EQ(fw().windowIds(), QStringList{"dbchat:crm"});
    QTest::qWait(10);
    EXPECT_FALSE(chat) << "the content is discarded with its window";
    EXPECT_EQ(fw().closeWindowsOwnedBy(""), 0);
    // Content that goes away by itself takes its window along.
    delete fw().content("dbchat:crm");
    EXPECT_FALSE(fw().contains("dbchat:crm"));
    EXPECT_EQ(fw().host(), nullptr);
}

TEST_F(FloatingWindowTest, InputOutsideTheWindowsReachesTheScreenUnderneath) {
    auto *under = new QPushButton("under", window.get());
    under->setGeometry(10, 10, 80, 40);
    under->show();
    int clicks = 0;
    QObject::connect(under, &QPushButton::clicked, [&] { ++clicks; });
    open("a");
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(clicks, 1);
    // Under the floating window the screen gets nothing.
    under->setGeometry(QRect(*fw().position("a") + QPoint(100, 100), QSize(80, 40)));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, under->geometry().center());
    EXPECT_EQ(clicks, 1);
}

TEST_F(FloatingWindowTest, TheManagerForgetsWindowsThatWentWithTheApplicationWindow) {
    open("a");
    open("b");
    window.reset();
    EXPECT_TRUE(fw().windowIds().isEmpty());
    EXPECT_EQ(fw().host(), nullptr);
    fw().close("a"); // harmless
}
// A window that works on a session tab's database session never outlives that session.
TEST_F(FloatingWindowTest, AWindowOnASessionClosesWhenTheRegistryDropsIt) {
    SessionPool pool([](const QString &) { return std::make_shared<StubSession>(); });
    StoreRegistry stores;
    stores.registerLazy<ActiveSessionProvider>("ActiveSessionProvider", [&pool] { return new ActiveSessionProvider(&pool); });
    auto &registry = stores.get<ActiveSessionProvider>();
    const ConnectionProfile shop("p-shop", "Shop", "MySQL", "localhost", 3306, "root", "");
    const ConnectionProfile crm("p-crm", "CRM", "MySQL", "localhost", 3306, "root", "");
    auto shopSession = std::make_shared<StubSession>();
    auto crmSession = std::make_shared<StubSession>();
    registry.addSession(shop, shopSession);
    registry.addSession(crm, crmSession);
    auto openOn = [&](const QString &id, const ConnectionProfile &p, std::shared_ptr<BaseSession> s) {
        fw().openForSession([id] { return new QLabel(id); }, window.get(), "forum", id, id, p.id, s);
    };
    openOn("dbchat:shop", shop, shopSession);
    openOn("transfer:shop.orders", shop, shopSession);
    openOn("dbchat:crm", crm, crmSession);
    EXPECT_EQ(fw().ownerOf("dbchat:shop"), "db:p-shop");

    // Unrelated changes keep every window.
    registry.updateSchema("p-crm", "sales");
    EXPECT_EQ(fw().windowIds().size(), 3);

    // The shop tab closes: its session leaves the registry and both its windows go.
    ASSERT_TRUE(async::waitFor(registry.removeSession("p-shop"), 3000));
    EXPECT_EQ(fw().windowIds(), QStringList{"dbchat:crm"});
    EXPECT_EQ(shopSession->disposes, 1);

    // The explorer reconnects: a new session replaces the one the window works on.
    registry.addSession(crm, std::make_shared<StubSession>());
    EXPECT_TRUE(fw().windowIds().isEmpty());
    EXPECT_EQ(fw().host(), nullptr);

    // A session the registry never listed: the window stays until its maker closes it, or
    // until nobody holds the session any more.
    auto own = std::make_shared<StubSession>();
    openOn("codegen:own.t", ConnectionProfile("p-own", "Own", "MySQL", "h", 3306, "u", ""), own);
    registry.updateSchema("p-crm", "x");
    EXPECT_TRUE(fw().contains("codegen:own.t"));
    own.reset();
    registry.updateSchema("p-crm", "y");
    EXPECT_FALSE(fw().contains("codegen:own.t"));

    // Closing the window with everything in it: the registry disposes all and the windows go.
    auto last = std::make_shared<StubSession>();
    registry.addSession(shop, last);
    openOn("dbchat:shop", shop, last);
    ASSERT_TRUE(async::waitFor(registry.disposeAll(), 3000));
    EXPECT_FALSE(fw().contains("dbchat:shop"));
}
} // namespace

} // namespace floating_window_manager_test
