#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/utils/async.h"
#include "domain/services/db/session_pool.h"
#include "presentation/providers/active_session_provider.h"
#include "support/stub_session.h"

namespace active_session_provider_test {

namespace {

ConnectionProfile profile(const QString &id) { return ConnectionProfile(id, id, "MySQL", "localhost", 3306, "root", ""); }

struct Tab : SshTerminalSession {
    ConnectionProfile profile() const override { return ConnectionProfile("t", "t", "SSH Only", "h", 22, "u", ""); }
    bool isConnected() const override { return false; }
    QFuture<void> dispose() override {
        ++disposes;
        return async::ready();
    }
    int disposes = 0;
};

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

    registry.addSftpSession("f");
    registry.addSftpSession("f");
    EXPECT_EQ(registry.sftpSessionCount(), 1);
    registry.removeSftpSession("f");
    EXPECT_EQ(registry.sftpSessionCount(), 0);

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
    registry.addSftpSession("f");
    QSignalSpy changes(&registry, &Store::changed);
    ASSERT_TRUE(async::waitFor(registry.disposeAll(), 3000));
    EXPECT_EQ(db->disposes, 1);
    EXPECT_EQ(tab->disposes, 1);
    EXPECT_EQ(registry.databaseSessionCount() + registry.sshSessionCount() + registry.sftpSessionCount(), 0);
    EXPECT_EQ(changes.count(), 1);
}

} // namespace

} // namespace active_session_provider_test
