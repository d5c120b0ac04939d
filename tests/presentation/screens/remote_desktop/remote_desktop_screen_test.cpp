#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/security/secure_store.h"
#include "core/utils/store_registry.h"
#include "platform/keychain.h"
#include "presentation/providers/app_stores.h"
#include "presentation/screens/remote_desktop/rd_profile_list_body.h"
#include "presentation/screens/remote_desktop/rd_viewer_support.h"
#include "presentation/screens/remote_desktop/remote_desktop_profile_dialog.h"
#include "presentation/screens/remote_desktop/remote_desktop_screen.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/route_stack.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/dialogs.h"
#include "support/locked_keychain.h"
#include "support/test_env.h"

namespace remote_desktop_screen_test {

namespace {

using testawait::await;
using testawait::spinUntil;

class RemoteDesktopScreenTest : public testenv::KeyFilesTest {
protected:
    void SetUp() override {
        KeyFilesTest::SetUp();
        store = std::make_unique<RemoteDesktopProvider>();
        await(store->init(), 5000);
    }
    void TearDown() override {
        screen.reset();
        store->dispose();
        store.reset();
        KeyFilesTest::TearDown();
    }
    RemoteDesktopScreen *open(int width) {
        screen = std::make_unique<RemoteDesktopScreen>(*store);
        screen->resize(width, 860);
        screen->show();
        spinUntil([] { return false; }, 50); // the init after the first frame
        return screen.get();
    }
    RemoteDesktopProfile add(const QString &alias, const QString &host = "127.0.0.1", int port = 5900,
                             std::function<void(RemoteDesktopProfile &)> edit = {}) {
        RemoteDesktopProfile p = RemoteDesktopProfile::create({.alias = alias, .host = host, .port = port});
        if (edit) edit(p);
        await(store->addProfile(p), 5000);
        return p;
    }
    template <typename T = QWidget> T *shown(const char *name) const {
        for (T *w : screen->findChildren<T *>(name))
            if (w->isVisibleTo(screen.get()) && w->isVisible()) return w;
        return nullptr;
    }
    QWidget *detail() const { return shown("rdDetailPanel"); }
    QStringList tiles(QWidget *in) const {
        QStringList out;
        for (QWidget *t : in->findChildren<QWidget *>("rdInfoTile"))
            out << t->property("label").toString() + "=" + t->property("value").toString();
        return out;
    }
    void tapCard(const QString &id) {
        RdProfileListBody *list = screen->list();
        const QPoint at = list->cardRect(list->rowOfRecord(id)).center();
        QTest::mouseClick(list, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    void swipe(const QString &id) {
        RdProfileListBody *list = screen->list();
        const QRect card = list->cardRect(list->rowOfRecord(id));
        const QPoint start = card.center();
        QTest::mousePress(list, Qt::LeftButton, {}, start);
        for (int dx = 10; dx <= card.width() / 2; dx += 20) QTest::mouseMove(list, start - QPoint(dx, 0));
        QTest::mouseRelease(list, Qt::LeftButton, {}, start - QPoint(card.width() / 2, 0));
    }
    QWidget *top() const { return screen->pages()->top(); }

    std::unique_ptr<RemoteDesktopProvider> store;
    std::unique_ptr<RemoteDesktopScreen> screen;
};

TEST_F(RemoteDesktopScreenTest, TheScreenIsTheToolsOwn) {
    EXPECT_TRUE(ToolScreens::hasScreen("remote_desktop"));
    const std::unique_ptr<StoreRegistry> registry = buildStoreRegistry();
    std::unique_ptr<QWidget> tool(ToolScreens::create("remote_desktop", {}));
    EXPECT_TRUE(qobject_cast<RemoteDesktopScreen *>(tool.get()));
}

TEST_F(RemoteDesktopScreenTest, TheLayoutFollowsTheWindowAt720AndKeepsTheSelection) {
    add("First");
    const RemoteDesktopProfile second = add("Second");
    open(720);
    EXPECT_TRUE(screen->isWide());
    EXPECT_EQ(screen->list()->width(), RemoteDesktopScreen::kListWidth);
    ASSERT_TRUE(shown("rdEmptyDetail")) << "nothing chosen yet";
    tapCard(second.id);
    EXPECT_EQ(screen->selectedId(), second.id);
    ASSERT_TRUE(detail());
    EXPECT_EQ(detail()->findChild<QLabel *>("rdDetailAlias")->text(), "Second");
    EXPECT_EQ(screen->list()->highlighted(), second.id);
    screen->resize(719, 860);
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->isWide());
    EXPECT_FALSE(screen->findChild<QWidget *>("rdDetailArea")->isVisible());
    EXPECT_EQ(screen->selectedId(), second.id);
    // A tap in the narrow layout opens the profile's page.
    tapCard(second.id);
    EXPECT_EQ(top()->objectName(), "rdMobileDetailPage");
    top()->findChild<QPushButton *>("rdBack")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->pages()->depth(), 1);
    screen->resize(720, 860);
    QCoreApplication::processEvents();
    ASSERT_TRUE(detail());
    EXPECT_EQ(detail()->findChild<QLabel *>("rdDetailAlias")->text(), "Second");
}

TEST_F(RemoteDesktopScreenTest, EmptyStatesOfBothLayouts) {
    for (int width : {1280, 600}) {
        SCOPED_TRACE(width);
        open(width);
        EXPECT_TRUE(shown("rdEmptyList"));
        EXPECT_EQ(shown("rdEmptyDetail") != nullptr, width >= 720);
        shown<QPushButton>("rdEmptyAdd")->click();
        ASSERT_TRUE(screen->dialog());
        screen->dialog()->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(RemoteDesktopScreenTest, SwipeDeletesAfterTheQuestionAndADismissKeepsTheCard) {
    const RemoteDesktopProfile a = add("Alpha"), b = add("Beta"), c = add("Gamma");
    open(1280);
    tapCard(a.id);
    // Dismissed: the card and the profile stay.
    QString title;
    testdialogs::answerConfirm(false, &title);
    swipe(b.id);
    ASSERT_TRUE(spinUntil([&] { return !activeConfirm(); }, 3000));
    EXPECT_EQ(title, tr_("rdp_delete") + " \"Beta\"?");
    EXPECT_EQ(screen->list()->cards().size(), 3);
    // Another profile goes; the selection stays.
    testdialogs::answerConfirm(true);
    swipe(b.id);
    ASSERT_TRUE(spinUntil([&] { return screen->list()->cards().size() == 2; }, 3000)) << "the card goes at once";
    EXPECT_EQ(screen->selectedId(), a.id);
    EXPECT_TRUE(spinUntil([&] { return store->profiles().size() == 2; }, 3000));
    // The selected one goes: the empty detail is back.
    testdialogs::answerConfirm(true);
    swipe(a.id);
    ASSERT_TRUE(spinUntil([&] { return screen->list()->cards().size() == 1; }, 3000));
    EXPECT_EQ(screen->selectedId(), std::nullopt);
    EXPECT_TRUE(shown("rdEmptyDetail"));
    EXPECT_EQ(screen->list()->cards()[0].profile.id, c.id);
}

TEST_F(RemoteDesktopScreenTest, ATunnelWithoutAnSshHostShowsADashAndTheVncHost) {
    const RemoteDesktopProfile p = add("Tunnel", "vnc.lan", 5901, [](RemoteDesktopProfile &p) {
        p.useSshTunnel = true;
        p.viewOnly = true;
    });
    open(1280);
    tapCard(p.id);
    ASSERT_TRUE(detail());
    EXPECT_EQ(tiles(detail()), (QStringList{"Host=vnc.lan", "Port=5901", "Protocol=VNC / RFB", "SSH Tunnel=-",
                                            "View Only=" + tr_("rdp_yes")}));
    EXPECT_EQ(detail()->findChildren<QWidget *>("rdInfoTile")[0]->width(), RemoteDesktopScreen::kTileWidth);
    screen->resize(600, 860);
    QCoreApplication::processEvents();
    tapCard(p.id);
    QWidget *page = top();
    ASSERT_EQ(page->objectName(), "rdMobileDetailPage");
    EXPECT_EQ(page->findChild<QPushButton *>("rdTunnelPill")->text(), tr_("rdp_ssh_tunnel_active_via") + " vnc.lan");
    EXPECT_EQ(tiles(page), (QStringList{"Host=vnc.lan", "Port=5901", "Protocol=VNC / RFB", "View Only=" + tr_("rdp_yes"), "SSH Host=-"}));
    QCoreApplication::processEvents();
    const QList<QWidget *> grid = page->findChildren<QWidget *>("rdInfoTile");
    ASSERT_EQ(grid.size(), 5);
    EXPECT_EQ(grid[1]->y(), grid[0]->y()) << "two columns";
    EXPECT_EQ(grid[2]->y(), grid[0]->y() + grid[0]->height() + 10);
    EXPECT_NEAR(grid[0]->width() / double(grid[0]->height()), 2.5, 0.05);
    EXPECT_TRUE(grid[4]->isVisible() && grid[4]->height() > 0);
    rdviewer::shot(screen.get(), "narrow-tunnel");
}

TEST_F(RemoteDesktopScreenTest, RelativeTimesCutToWholeUnits) {
    const QDateTime now(QDate(2026, 3, 9), QTime(12, 0, 0));
    const struct {
        const char *name;
        QDateTime time;
        QString text;
    } cases[] = {
        {"59 s", now.addSecs(-59), tr_("rdp_just_now")},
        {"60 s", now.addSecs(-60), "1m " + tr_("rdp_ago")},
        {"59 min", now.addSecs(-59 * 60 - 59), "59m " + tr_("rdp_ago")},
        {"60 min", now.addSecs(-3600), "1j " + tr_("rdp_ago")},
        {"23 h 59", now.addSecs(-86399), "23j " + tr_("rdp_ago")},
        {"24 h", now.addSecs(-86400), "8/3/2026"},
        {"the future", now.addSecs(3600), tr_("rdp_just_now")},
        {"a date without leading zeros", QDateTime(QDate(2026, 3, 7), QTime(9, 0)), "7/3/2026"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RemoteDesktopScreen::_formatDate(c.time, now), c.text);
    }
    // The tile shows only with a last connection.
    const RemoteDesktopProfile never = add("Never");
    const RemoteDesktopProfile once = add("Once", "127.0.0.1", 5900, [](RemoteDesktopProfile &p) {
        p.lastConnectedAt = QDateTime::currentDateTime().addSecs(-120);
    });
    open(1280);
    tapCard(never.id);
    EXPECT_EQ(tiles(detail()).size(), 5);
    tapCard(once.id);
    EXPECT_EQ(tiles(detail()).last(), tr_("rdp_last") + "=2m " + tr_("rdp_ago"));
}

TEST_F(RemoteDesktopScreenTest, OnePortStatusServesEveryProfileOfThatAddress) {
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
    const int port = listening.serverPort();
    const RemoteDesktopProfile a = add("A", "127.0.0.1", port), b = add("B", "127.0.0.1", port);
    open(1280);
    tapCard(a.id);
    EXPECT_EQ(detail()->findChild<QPushButton *>("rdPortPill")->text(), tr_("rdp_not_checked"));
    detail()->findChild<QPushButton *>("rdCheckPort")->click();
    ASSERT_TRUE(spinUntil([&] { return screen->list()->cards()[1].portOpen == std::optional<bool>(true); }, 5000));
    EXPECT_EQ(screen->list()->cards()[0].portOpen, std::optional<bool>(true));
    EXPECT_EQ(detail()->findChild<QPushButton *>("rdPortPill")->text(), tr_("rdp_port_open"));
    tapCard(b.id);
    EXPECT_EQ(detail()->findChild<QPushButton *>("rdPortPill")->text(), tr_("rdp_port_open"));
}

TEST_F(RemoteDesktopScreenTest, AFailureShowsItsBoxUntilTheNextAttemptWhichDisablesTheButton) {
    // A port nobody listens on: the attempt fails at once.
    int closed = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closed = probe.serverPort();
    }
    const RemoteDesktopProfile p = add("Down", "127.0.0.1", closed);
    for (int width : {1280, 600}) {
        SCOPED_TRACE(width);
        open(width);
        tapCard(p.id);
        QWidget *in = width < 720 ? top() : screen.get();
        const auto action = [&] {
            for (auto *b : in->findChildren<QPushButton *>("rdAction"))
                if (b->isVisible()) return b;
            return static_cast<QPushButton *>(nullptr);
        };
        const auto failure = [&] {
            for (auto *w : in->findChildren<QWidget *>("rdFailureBox"))
                if (w->isVisible()) return w;
            return static_cast<QWidget *>(nullptr);
        };
        ASSERT_TRUE(action());
        action()->click();
        ASSERT_TRUE(spinUntil([&] { return failure() != nullptr; }, 15000));
        EXPECT_FALSE(failure()->findChild<QLabel *>("rdFailureText")->text().isEmpty());
        for (bool dark : {false, true}) {
            AppTheme::apply(dark);
            screen->resize(width, 861);
            screen->resize(width, 860);
            rdviewer::shot(screen.get(), QStringLiteral("failure-%1").arg(width));
        }
        AppTheme::apply(false);
        EXPECT_EQ(action()->text(), "Connect");
        EXPECT_TRUE(action()->isEnabled());
        action()->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(failure(), nullptr) << "hidden as soon as the new attempt starts";
        if (store->sessions().value(p.id)->status == RdConnectionStatus::connecting) {
            EXPECT_FALSE(action()->isEnabled());
            EXPECT_EQ(action()->text(), tr_("rdp_connecting"));
        }
        ASSERT_TRUE(spinUntil([&] { return failure() != nullptr; }, 15000));
        screen.reset();
    }
}

TEST_F(RemoteDesktopScreenTest, ConnectingDisablesTheButtonInBothLayoutsAndOpensTheViewer) {
    // A server that accepts and says nothing holds the attempt in connecting.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    store->setLimits({.handshakeMs = 600});
    const RemoteDesktopProfile p = add("Slow", "127.0.0.1", silent.serverPort());
    open(1280);
    tapCard(p.id);
    detail()->findChild<QPushButton *>("rdAction")->click();
    ASSERT_EQ(store->sessions().value(p.id)->status, RdConnectionStatus::connecting);
    auto *wideAction = detail()->findChild<QPushButton *>("rdAction");
    EXPECT_FALSE(wideAction->isEnabled());
    EXPECT_EQ(wideAction->text(), tr_("rdp_connecting"));
    screen->resize(600, 860);
    QCoreApplication::processEvents();
    tapCard(p.id);
    auto *narrowAction = top()->findChild<QPushButton *>("rdAction");
    EXPECT_FALSE(narrowAction->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return store->sessions().value(p.id)->status == RdConnectionStatus::failed; }, 10000));
    top()->findChild<QPushButton *>("rdBack")->click();
    QCoreApplication::processEvents();

    // A live fake: the viewer covers the tool and its close button comes back.
    rfbfake::FakeRfbServer fake(rfbwire::connected(4, 3));
    const RemoteDesktopProfile live = add("Live", "127.0.0.1", fake.serverPort());
    screen->resize(1280, 860);
    QCoreApplication::processEvents();
    tapCard(live.id);
    detail()->findChild<QPushButton *>("rdAction")->click();
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<VncViewerScreen *>(top()) != nullptr; }, 10000));
    EXPECT_TRUE(screen->list()->cards().last().live) << "the LIVE badge";
    top()->findChild<QPushButton *>("vncClose")->click();
    ASSERT_TRUE(spinUntil([&] { return screen->pages()->depth() == 1; }, 3000));
    EXPECT_FALSE(store->sessions().contains(live.id));
}

TEST_F(RemoteDesktopScreenTest, ASaveSelectsTheProfileAndAFailedSaveIsTold) {
    open(600);
    shown<QPushButton>("rdEmptyAdd")->click();
    RemoteDesktopProfileDialog *d = screen->dialog();
    ASSERT_TRUE(d);
    d->findChild<QLineEdit *>("rdpAlias")->setText("New one");
    d->findChild<QLineEdit *>("rdpHost")->setText("10.1.1.1");
    d->findChild<QPushButton *>("rdpSave")->click();
    ASSERT_TRUE(spinUntil([&] { return store->profiles().size() == 1 && screen->selectedId(); }, 5000));
    EXPECT_EQ(screen->selectedId(), store->profiles()[0].id);
    EXPECT_EQ(screen->list()->highlighted(), store->profiles()[0].id) << "its card is the highlighted one";

    // No key for the secrets: the store refuses, the dialog has closed, a toast says why.
    SecureStore::resetForTesting();
    Keychain::setInstance(std::make_unique<LockedKeychain>());
    Keychain::setKeyFile(std::make_unique<LockedKeychain>());
    screen->_showProfileDialog(std::nullopt);
    d = screen->dialog();
    d->findChild<QLineEdit *>("rdpAlias")->setText("Secret");
    d->findChild<QLineEdit *>("rdpHost")->setText("h");
    d->findChild<QLineEdit *>("rdpPassword")->setText("pw");
    d->findChild<QPushButton *>("rdpSave")->click();
    EXPECT_TRUE(spinUntil([&] { return FloatingMessage::current(screen.get()) == tr_("rdp_secrets_not_protected"); }, 5000))
        << FloatingMessage::current(screen.get()).toStdString();
    EXPECT_FALSE(screen->dialog());
}

TEST_F(RemoteDesktopScreenTest, ClosingWithTypedChangesInTheDialogAsks) {
    open(1280);
    EXPECT_FALSE(screen->hasUnsavedChanges());
    const struct {
        const char *answer;
        bool goes;
        int stored;
    } cases[] = {{"unsavedCancel", false, 0}, {"unsavedDiscard", true, 0}, {"unsavedSave", true, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        if (!screen->dialog()) screen->_showProfileDialog(std::nullopt);
        screen->dialog()->findChild<QLineEdit *>("rdpAlias")->setText("Typed");
        screen->dialog()->findChild<QLineEdit *>("rdpHost")->setText("10.0.0.1");
        const auto holders = Unsaved::holders(screen.get());
        ASSERT_EQ(holders.size(), 1);
        EXPECT_TRUE(Unsaved::summaries(holders)[0].contains("Typed"));
        QFuture<bool> settled = Unsaved::settle(screen.get(), holders, {});
        ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, c.answer, 5000));
        ASSERT_TRUE(async::waitFor(settled, 5000));
        EXPECT_EQ(settled.result(), c.goes);
        QCoreApplication::processEvents();
        EXPECT_EQ(screen->dialog() != nullptr, !c.goes);
        EXPECT_EQ(store->profiles().size(), c.stored);
    }
}

} // namespace

} // namespace remote_desktop_screen_test
