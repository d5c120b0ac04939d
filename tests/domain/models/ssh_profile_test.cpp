#include <gtest/gtest.h>

#include "domain/models/connection_profile.h"
#include "domain/models/ssh_group.h"
#include "domain/models/ssh_profile.h"
#include "support/qt_printers.h"

namespace ssh_profile_test {

namespace {
SshProfile host(const QString &alias, bool useKey, const QString &password, const QString &key, const QString &passphrase) {
    SshProfile p = SshProfile::create();
    p.alias = alias;
    p.host = "10.0.0.5";
    p.port = 2222;
    p.username = "ops";
    p.useKey = useKey;
    p.password = password;
    p.privateKey = key;
    p.passphrase = passphrase;
    return p;
}
} // namespace

TEST(SshProfileTest, ConvertsToAnSshOnlyConnectionProfileByLoginMethod) {
    const std::optional<QString> none;
    const struct {
        const char *what;
        SshProfile host;
        QString alias;
        std::optional<QString> sshPassword, sshPrivateKey, sshKeyPassphrase;
    } cases[] = {
        {"empty alias shows the host", host("", false, "pw", "", ""), "10.0.0.5", QString("pw"), none, none},
        {"password host ignores a leftover key", host("web", false, "pw", "/k/id_rsa", "phrase"), "web", QString("pw"), none,
         none},
        {"key host keeps the password out of sshPassword", host("web", true, "left-over", "/k/id_rsa", "phrase"), "web", none,
         QString("/k/id_rsa"), QString("phrase")},
        {"key host with an empty passphrase", host("web", true, "", "PEM", ""), "web", none, QString("PEM"), none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ConnectionProfile cp = c.host.toConnectionProfile();
        EXPECT_EQ(cp.id, c.host.id);
        EXPECT_EQ(cp.alias, c.alias);
        EXPECT_EQ(cp.engine, "SSH Only");
        EXPECT_TRUE(cp.isSshOnly());
        EXPECT_EQ(cp.host, "10.0.0.5");
        EXPECT_EQ(cp.port, 2222);
        EXPECT_EQ(cp.password, c.host.password) << "the password is always copied";
        EXPECT_FALSE(cp.useSsh);
        EXPECT_EQ(cp.sshHost, QString("10.0.0.5"));
        EXPECT_EQ(cp.sshPort, 2222);
        EXPECT_EQ(cp.sshUsername, QString("ops"));
        EXPECT_EQ(cp.sshPassword, c.sshPassword);
        EXPECT_EQ(cp.sshPrivateKey, c.sshPrivateKey);
        EXPECT_EQ(cp.sshKeyPassphrase, c.sshKeyPassphrase);
        EXPECT_EQ(cp.useSshKey, c.host.useKey);
        EXPECT_FALSE(cp.dbName.has_value());
        EXPECT_FALSE(cp.groupId.has_value());
    }
}

TEST(SshProfileTest, SharingFieldsTravelIntoTheConnectionProfile) {
    SshProfile p = host("team", false, "pw", "", "");
    p.orgId = "org-1";
    p.orgName = "Acme";
    p.teamResourceId = "res-9";
    p.accessLevel = "connect";
    const ConnectionProfile cp = p.toConnectionProfile();
    EXPECT_EQ(cp.orgId, QString("org-1"));
    EXPECT_EQ(cp.orgName, QString("Acme"));
    EXPECT_EQ(cp.teamResourceId, QString("res-9"));
    EXPECT_EQ(cp.accessLevel, QString("connect"));
}

TEST(SshProfileTest, JsonKeepsAllSixteenKeysInOrderAndReadsBack) {
    SshProfile p = host("db jump", true, "", "/home/u/.ssh/id_ed25519", "x");
    p.groupId = "g1";
    p.sortOrder = 4;
    p.usageCount = 7;
    p.orgName = "Acme";
    const Json j = p.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "alias", "host", "port", "username", "password", "useKey", "privateKey",
                                              "passphrase", "groupId", "sortOrder", "usageCount", "orgId", "orgName",
                                              "teamResourceId", "accessLevel"}));
    EXPECT_TRUE(j["orgId"].is_null());
    EXPECT_TRUE(j["port"].is_number_integer());
    EXPECT_TRUE(j["useKey"].is_boolean());
    EXPECT_EQ(SshProfile::fromJson(j).toJson(), j);
}

TEST(SshProfileTest, ReadingAppliesDefaultsAndRefusesWrongTypes) {
    const SshProfile minimal = SshProfile::fromJson(Json{{"id", "h1"}, {"host", "example.org"}});
    EXPECT_EQ(minimal.port, 22);
    EXPECT_EQ(minimal.username, "");
    EXPECT_FALSE(minimal.useKey);
    EXPECT_EQ(minimal.sortOrder, 0);
    EXPECT_EQ(minimal.usageCount, 0);
    EXPECT_FALSE(minimal.groupId.has_value());
    EXPECT_FALSE(minimal.isGrouped());
    const SshProfile nulls = SshProfile::fromJson(Json{{"id", "h1"}, {"host", "h"}, {"port", nullptr}, {"alias", nullptr}});
    EXPECT_EQ(nulls.port, 22);
    EXPECT_EQ(nulls.alias, "");

    const struct {
        const char *what;
        Json j;
    } unreadable[] = {
        {"port as text", Json{{"id", "h1"}, {"host", "h"}, {"port", "22"}}},
        {"no host", Json{{"id", "h1"}}},
        {"id a number", Json{{"id", 5}, {"host", "h"}}},
        {"useKey as text", Json{{"id", "h1"}, {"host", "h"}, {"useKey", "true"}}},
        {"groupId a number", Json{{"id", "h1"}, {"host", "h"}, {"groupId", 3}}},
        {"not an object", Json::array()},
    };
    for (const auto &c : unreadable) {
        SCOPED_TRACE(c.what);
        EXPECT_ANY_THROW(SshProfile::fromJson(c.j));
    }
}

TEST(SshProfileTest, SortModesRoundTripByNameAndUnknownNamesAreManual) {
    for (auto m : {SshSortMode::manual, SshSortMode::byName, SshSortMode::byUsage})
        EXPECT_EQ(sshSortModeFromName(sshSortModeName(m)), m);
    EXPECT_EQ(sshSortModeName(SshSortMode::byUsage), "byUsage");
    EXPECT_EQ(sshSortModeFromName("ByName"), SshSortMode::manual);
    EXPECT_EQ(sshSortModeFromName(""), SshSortMode::manual);
}

TEST(SshGroupTest, DefaultColourAndNullParentOnTheWire) {
    const SshGroup read = SshGroup::fromJson(Json{{"id", "g"}, {"name", "Prod"}});
    EXPECT_EQ(read.colorValue, qint64(0xFF6366F1));
    EXPECT_FALSE(read.parentId.has_value());
    EXPECT_TRUE(SshGroup::create("Top").toJson()["parentId"].is_null());
}

} // namespace ssh_profile_test
