#include <gtest/gtest.h>

#include "domain/models/connection_profile.h"
#include "domain/services/db/database_session.h"
#include "domain/services/db/postgresql_session.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/db/session_roads.h"
#include "domain/services/db/session_test_util.h"
#include "domain/services/ssh/session_tunnel.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace session_tunnel_test {

namespace {

using namespace sessiontest;

TEST(SessionTunnel, TheProfileDecidesTheSshLogin) {
    ConnectionProfile direct("p", "a", "MySQL", "db.example", 3306, "dbuser", "dbpass");
    EXPECT_FALSE(SessionTunnel::paramsFor(direct).has_value());
    direct.useSsh = true;
    EXPECT_FALSE(SessionTunnel::paramsFor(direct).has_value()) << "useSsh without an SSH host";

    ConnectionProfile p = direct;
    p.sshHost = QString(); // an empty text counts as given
    p.sshPrivateKey = "/keys/id";
    p.sshKeyPassphrase = "phrase";
    auto params = SessionTunnel::paramsFor(p);
    ASSERT_TRUE(params.has_value());
    EXPECT_EQ(params->host, "");
    EXPECT_EQ(params->port, 22);
    EXPECT_EQ(params->username, "") << "no fallback to the database login";
    EXPECT_EQ(params->password, "");
    EXPECT_EQ(params->privateKey, "/keys/id");
    EXPECT_EQ(params->keyPassphrase, "phrase");

    p.sshHost = "jump";
    p.sshPort = 2222;
    p.sshUsername = "hop";
    p.sshPassword = "secret";
    p.useSshKey = false;
    params = SessionTunnel::paramsFor(p);
    EXPECT_EQ(params->host + ":" + QString::number(params->port), "jump:2222");
    EXPECT_EQ(params->username + "/" + params->password, "hop/secret");
    EXPECT_EQ(params->privateKey, "") << "the key is offered only with useSshKey";
    EXPECT_EQ(params->keyPassphrase, "");
}

struct Engine {
    const char *engine;
    const char *server;
};

std::string engineName(const ::testing::TestParamInfo<Engine> &info) {
    return std::string(info.param.engine) == "PostgreSQL" ? "PostgreSQL" : "MariaDB";
}

// The host-key rule on the tunnel road of each SQL engine, against the harness sshd.
class TunnelledSessionTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        WF_REQUIRE_SERVER(ssh, "sshd");
        sshd = ssh;
        auto db = testenv::server(GetParam().server);
        if (!db) {
            if (testenv::onCi()) FAIL() << "test server " << GetParam().server << " is not running";
            GTEST_SKIP() << "test server " << GetParam().server << " is not running";
        }
        server = *db;
    }

    ConnectionProfile profile(bool useKey = false) const {
        ConnectionProfile p("p1", "tunnelled", GetParam().engine, server.host, server.port, server.user, server.password);
        routeThroughSsh(p, sshd, useKey);
        return p;
    }
    static int connectedPort(BaseSession &s) {
        if (auto *m = dynamic_cast<DatabaseSession *>(&s)) return m->connectedPort();
        if (auto *pg = dynamic_cast<PostgreSQLSession *>(&s)) return pg->connectedPort();
        return 0;
    }

    testenv::Server sshd, server;
};

TEST_P(TunnelledSessionTest, FirstSeenHostKeysAreAskedAndChangedOnesRefused) {
    enum class Given { nothing, otherKey };
    struct Case {
        const char *name;
        Given stored;
        bool accept;
        QString failure; // a text the failure contains; empty: connects
        int questions;
        int keysAfter;
    };
    const QString label = KnownHostsStore::hostLabel(sshd.host, sshd.port);
    const Case cases[] = {
        {"accepted", Given::nothing, true, "", 1, 1},
        {"rejected", Given::nothing, false, "ditolak", 1, 0},
        {"changed", Given::otherKey, true, "Host key SSH untuk " + label + " berubah", 0, 1},
    };
    for (const Case &c : cases) {
        HostKeyScope keys(c.accept);
        if (c.stored == Given::otherKey) {
            ASSERT_TRUE(keys.store()->remember(sshd.host, sshd.port, "ssh-ed25519",
                                               "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
        }
        auto session = SessionFactory::create(GetParam().engine);
        const QString failure = failureOf(session->connect(profile()), 60000);
        if (c.failure.isEmpty()) {
            EXPECT_EQ(failure, "") << c.name;
            EXPECT_EQ(session->state(), SessionState::connected) << c.name;
            EXPECT_GT(connectedPort(*session), 0) << c.name;
            EXPECT_NE(connectedPort(*session), server.port) << c.name << ": the engine dials the listener";
            EXPECT_FALSE(await(session->getDatabases()).isEmpty()) << c.name;
        } else {
            EXPECT_TRUE(failure.contains(c.failure)) << c.name << ": " << failure.toStdString();
            EXPECT_EQ(session->state(), SessionState::created) << c.name;
            EXPECT_TRUE(await(session->getDatabases()).isEmpty()) << c.name;
        }
        const auto questions = keys.prompt->questions();
        EXPECT_EQ(questions.size(), c.questions) << c.name;
        if (!questions.isEmpty()) {
            EXPECT_EQ(questions[0].port, sshd.port) << c.name;
            EXPECT_TRUE(questions[0].fingerprint.startsWith("SHA256:")) << c.name;
        }
        EXPECT_EQ(keys.store()->lookup(sshd.host, sshd.port).size(), c.keysAfter) << c.name;
        await(session->dispose());
        EXPECT_EQ(connectedPort(*session), 0) << c.name;
    }
}

TEST_P(TunnelledSessionTest, LogsInWithKeyOrPasswordAndReportsAFailedLogin) {
    HostKeyScope keys(true);
    for (bool useKey : {true, false}) {
        auto session = SessionFactory::create(GetParam().engine);
        await(session->connect(profile(useKey)), 60000);
        EXPECT_EQ(show(await(session->queryData("SELECT 1 AS one")), {"one"}), "one=1") << useKey;
        await(session->dispose());
    }
    EXPECT_EQ(keys.prompt->questions().size(), 1) << "asked once, then known";

    ConnectionProfile wrong = profile(false);
    wrong.useSshKey = false;
    wrong.sshPassword = sshd.password + "-wrong";
    auto session = SessionFactory::create(GetParam().engine);
    EXPECT_FALSE(failureOf(session->connect(wrong), 60000).isEmpty());
    EXPECT_EQ(session->state(), SessionState::created);
    EXPECT_EQ(connectedPort(*session), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, TunnelledSessionTest,
                         ::testing::Values(Engine{"MariaDB", "mariadb"}, Engine{"PostgreSQL", "postgres"}), engineName);

} // namespace

} // namespace session_tunnel_test
