#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/utils/async.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/ssh/ssh_client.h"
#include "presentation/providers/active_session_provider.h"
#include "support/await.h"
#include "support/stub_session.h"
#include "support/stub_ssh_tab.h"

namespace active_session_provider_test {

namespace {

ConnectionProfile profile(const QString &id) { return ConnectionProfile(id, id, "MySQL", "localhost", 3306, "root", ""); }

struct Tab : StubSshTab {
    explicit Tab(int index = 0) : StubSshTab(ConnectionProfile("t", "t", "SSH Only", "h", 22, "u", ""), false, index) {}
};

// A profile whose terminal attempt ends at once, before any network traffic.
ConnectionProfile offline(const QString &id) {
    ConnectionProfile p(id, id, "SSH Only", "h", 22, "u", "");
    p.useSsh = true;
    return p;
}

QList<int> tabNumbers(const ActiveSessionProvider &registry, const QString &id) {
    QList<int> out;
    for (const auto &t : registry.getSshTabs(id).value_or(QList<std::shared_ptr<SshTerminalSession>>())) out << t->index();
    return out;
}

class ActiveSessionProviderTest : public ::testing::Test {
protected:
    SessionPool pool{[](const QString &) { return std::make_shared<StubSession>(); }};
    ActiveSessionProvider registry{&pool};
};

TEST_F(ActiveSessionProviderTest, DatabaseSessionsReplaceBySameProfileAndRecordTheSchema) {
    QSignalSpy changes(&registry, &Store::changed);
    auto first = std::make_shared<StubSession>(), second = std::make_shared<StubSession>();
    registry.addSession(profile("a"), first);
    registry.addSession(profile("b"), std::make_shared<StubSession>());
    registry.addSession(profile("a"), second);
    ASSERT_EQ(registry.sessions().size(), 2);
    EXPECT_EQ(registry.sessions()[0].profile.id, "b"); // the replaced entry moves to the end
    EXPECT_EQ(registry.getByProfileId("a")->session, second);
    EXPECT_EQ(first->disposes, 0); // replacing does not dispose
    EXPECT_FALSE(registry.getByProfileId("a")->selectedSchema);

    registry.updateSchema("a", "sales");
    registry.updateSchema("missing", "x");
    EXPECT_EQ(registry.getByProfileId("a")->selectedSchema, "sales");
    EXPECT_EQ(changes.count(), 4);
}

TEST_F(ActiveSessionProviderTest, RemoveSessionDisposesEvenWhenDisposeFailsAndIgnoresUnknownIds) {
    auto s = std::make_shared<StubSession>();
    s->failDispose = true;
    registry.addSession(profile("a"), s);
    auto done = registry.removeSession("a");
    ASSERT_TRUE(async::waitFor(done, 3000));
    EXPECT_EQ(s->disposes, 1);
    EXPECT_FALSE(registry.getByProfileId("a"));
    EXPECT_TRUE(async::waitFor(registry.removeSession("nobody"), 1000));
}

TEST_F(ActiveSessionProviderTest, SshTabsSftpAndRecentProfiles) {
    auto t1 = std::make_shared<Tab>(), t2 = std::make_shared<Tab>(), t3 = std::make_shared<Tab>();
    registry.addSshSession("h1", t1);
    registry.addSshSession("h2", t2);
    registry.addSshSession("h1", t3);
    EXPECT_EQ(registry.activeSshProfileIds(), QStringList({"h1", "h2"}));
    EXPECT_EQ(registry.allSshSessions().size(), 3);
    EXPECT_TRUE(registry.hasSshSession("h1"));
    registry.removeSshSession("h1");
    EXPECT_EQ(t1->disposes + t3->disposes, 2);
    EXPECT_FALSE(registry.getSshTabs("h1"));
    EXPECT_EQ(registry.sshSessionCount(), 1);


    for (const char *id : {"1", "2", "3", "4", "5", "6", "3"}) registry.addRecentSsh(profile(id));
    QStringList ids;
    for (const auto &p : registry.recentSsh()) ids << p.id;
    EXPECT_EQ(ids, QStringList({"3", "6", "5", "4", "2"}));
}

TEST_F(ActiveSessionProviderTest, DisposeAllClosesEverythingAndNotifiesOnce) {
    auto db = std::make_shared<StubSession>();
    auto tab = std::make_shared<Tab>();
    registry.addSession(profile("a"), db);
    registry.addSshSession("h", tab);
    registry.addSftpSession(profile("f"), nullptr);
    QSignalSpy changes(&registry, &Store::changed);
    ASSERT_TRUE(async::waitFor(registry.disposeAll(), 3000));
    EXPECT_EQ(db->disposes, 1);
    EXPECT_EQ(tab->disposes, 1);
    EXPECT_EQ(registry.databaseSessionCount() + registry.sshSessionCount() + registry.sftpSessionCount(), 0);
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(ActiveSessionProviderTest, TabNumbersComeFromOneCounterForTheWholeRun) {
    QSignalSpy changes(&registry, &Store::changed);
    QList<std::shared_ptr<SshTerminalSession>> tabs;
    for (const char *id : {"P", "P", "Q"}) {
        int changed = 0;
        auto f = registry.createSshTab(offline(id), [&] { ++changed; });
        tabs << testawait::await(f);
        EXPECT_EQ(changed, 1);
    }
    EXPECT_EQ(changes.count(), 6); // once when added, once when the attempt ended
    EXPECT_EQ(tabs[0]->label(), "Tab 1");
    EXPECT_EQ(tabs[1]->label(), "Tab 2");
    EXPECT_EQ(tabs[2]->label(), "Tab 3");
    EXPECT_EQ(tabs[2]->error(), "Exception: SSH host tidak terkonfigurasi."); // a failed tab stays listed
    EXPECT_EQ(tabNumbers(registry, "P"), QList<int>({0, 1}));

    registry.closeSshTab("P", 0);
    registry.closeSshTab("P", 1);
    registry.closeSshTab("Q", 2);
    EXPECT_FALSE(registry.hasSshSession("P"));
    EXPECT_TRUE(registry.activeSshProfileIds().isEmpty());
    EXPECT_EQ(testawait::await(registry.createSshTab(offline("P")))->label(), "Tab 4");

    const int before = int(changes.count());
    registry.closeSshTab("nobody", 0);
    EXPECT_EQ(changes.count(), before);
}

TEST_F(ActiveSessionProviderTest, ReorderMovesRightAfterAndLeftBeforeTheTarget) {
    struct Case {
        int moved, target;
        QList<int> order;
        bool notifies;
    };
    const std::vector<Case> cases{
        {5, 7, {6, 7, 5}, true}, {7, 5, {7, 5, 6}, true}, {6, 7, {5, 7, 6}, true},
        {5, 5, {5, 6, 7}, false}, {5, 9, {5, 6, 7}, false},
    };
    for (const auto &c : cases) {
        registry.removeSshSession("R");
        for (int n : {5, 6, 7}) registry.addSshSession("R", std::make_shared<Tab>(n));
        QSignalSpy changes(&registry, &Store::changed);
        registry.reorderSshTab("R", c.moved, c.target);
        EXPECT_EQ(tabNumbers(registry, "R"), c.order) << c.moved << " onto " << c.target;
        EXPECT_EQ(changes.count() > 0, c.notifies) << c.moved << " onto " << c.target;
    }
    QSignalSpy none(&registry, &Store::changed);
    registry.reorderSshTab("nobody", 1, 2);
    EXPECT_EQ(none.count(), 0);
}

// Both panels of the file manager may show one profile: each registration is its own entry.
TEST_F(ActiveSessionProviderTest, SftpPanelsOnOneProfileStayApart) {
    auto left = std::make_shared<SshClient>(), right = std::make_shared<SshClient>();
    registry.addSftpSession(profile("f"), left);
    registry.addSftpSession(profile("f"), right);
    registry.addSftpSession(profile("g"), std::make_shared<SshClient>());
    EXPECT_EQ(registry.sftpSessionCount(), 3);
    EXPECT_EQ(registry.activeSftpProfileIds(), QStringList({"f", "g"}));
    registry.removeSftpSession("f", left);
    EXPECT_EQ(registry.sftpSessionCount(), 2);
    EXPECT_EQ(registry.activeSftpProfileIds(), QStringList({"f", "g"})); // the other panel still counts
    registry.removeSftpSession("f", left);
    EXPECT_EQ(registry.sftpSessionCount(), 2);
    registry.removeSftpSession("g");
    EXPECT_EQ(registry.activeSftpProfileIds(), QStringList({"f"}));
}

// A session that never goes on the network: it counts its connects and disposals.
struct CountingVibe : VibeRuntimeSession {
    using VibeRuntimeSession::VibeRuntimeSession;
    QFuture<void> connect() override {
        ++connects;
        return async::ready();
    }
    QFuture<void> disposeSession() override {
        ++disposals;
        return VibeRuntimeSession::disposeSession();
    }
    int connects = 0;
    int disposals = 0;
};

TEST_F(ActiveSessionProviderTest, VibeSessionsAreReusedUntilDisposedAndNotifyOnlyForTheMap) {
    registry.setVibeSessionFactory([](const VibeProfileRef &p, const SshProfile &h) { return std::make_shared<CountingVibe>(p, h); });
    int notified = 0;
    QObject::connect(&registry, &Store::changed, [&] { ++notified; });
    SshProfile host;
    host.id = "h";
    auto profile = std::make_shared<VibeSessionProfile>();
    profile->id = "v";

    auto first = std::static_pointer_cast<CountingVibe>(registry.ensureVibeSession(profile, host));
    EXPECT_EQ(first->connects, 1);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(registry.ensureVibeSession(profile, SshProfile()), first) << "a live session is reused";
    EXPECT_EQ(first->connects, 1);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(registry.getVibeSession("v"), first);
    EXPECT_EQ(first->profile(), profile) << "the store's own object";

    // A session disposed behind the registry's back is replaced in its place.
    ASSERT_TRUE(async::waitFor(first->disposeSession(), 3000));
    EXPECT_EQ(notified, 1) << "a session's own changes do not reach the registry";
    auto second = std::static_pointer_cast<CountingVibe>(registry.ensureVibeSession(profile, host));
    EXPECT_NE(second, first);
    EXPECT_EQ(second->connects, 1);
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(registry.vibeSessionCount(), 1);

    ASSERT_TRUE(async::waitFor(registry.removeVibeSession("v"), 3000));
    EXPECT_EQ(second->disposals, 1);
    EXPECT_TRUE(second->isDisposed());
    EXPECT_FALSE(registry.getVibeSession("v"));
    EXPECT_EQ(notified, 3);
    ASSERT_TRUE(async::waitFor(registry.removeVibeSession("v"), 3000));
    EXPECT_EQ(notified, 4) << "removing an id without a session still notifies";

    auto third = registry.ensureVibeSession(profile, host);
    auto other = std::make_shared<VibeSessionProfile>();
    other->id = "w";
    auto fourth = registry.ensureVibeSession(other, host);
    ASSERT_TRUE(async::waitFor(registry.disposeAll(), 3000));
    EXPECT_TRUE(third->isDisposed());
    EXPECT_TRUE(fourth->isDisposed());
    EXPECT_TRUE(registry.vibeSessions().isEmpty());
}

} // namespace

} // namespace active_session_provider_test
