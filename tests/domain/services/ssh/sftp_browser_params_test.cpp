// The simple SFTP browser's own login: endpoint by engine, the password always answered, and the
// key as for every other SSH user.
#include <gtest/gtest.h>

#include "domain/models/connection_profile.h"
#include "domain/models/engine_names.h"
#include "domain/services/ssh/sftp_browser_params.h"
#include "support/qt_printers.h"

namespace sftp_browser_params_test {

namespace {

TEST(SftpBrowserParams, EndpointAndLoginFollowTheEngine) {
    ConnectionProfile sshOnly("a", "A", EngineNames::sshOnly, "box", 2222, "me", "");
    sshOnly.sshHost = "ignored";
    sshOnly.sshPort = 9;
    ConnectionProfile viaSsh("b", "B", EngineNames::postgresql, "db", 5432, "dbuser", "dbpw");
    viaSsh.sshPort = 2200;
    ConnectionProfile viaSshFull = viaSsh;
    viaSshFull.sshHost = "bastion";
    viaSshFull.sshUsername = "jump";
    viaSshFull.sshPassword = "jumppw";
    const struct {
        const char *label;
        ConnectionProfile profile;
        QString host;
        int port;
        QString user, password;
    } cases[] = {
        {"SSH Only: host and port", sshOnly, "box", 2222, "me", ""},
        {"another engine without sshHost: host on sshPort", viaSsh, "db", 2200, "dbuser", "dbpw"},
        {"another engine with the SSH fields", viaSshFull, "bastion", 2200, "jump", "jumppw"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const SshConnectParams p = SftpBrowserParams::fromProfile(c.profile);
        EXPECT_EQ(p.host, c.host);
        EXPECT_EQ(p.port, c.port);
        EXPECT_EQ(p.username, c.user);
        EXPECT_EQ(p.password, c.password);
        EXPECT_EQ(p.passwordUse, SshPasswordUse::always) << "also an empty password is answered";
        EXPECT_EQ(p.connectTimeoutSeconds, 15);
    }
}

TEST(SftpBrowserParams, TakesTheKeyAsEverySshUserDoes) {
    ConnectionProfile p("a", "A", EngineNames::sshOnly, "box", 22, "me", "pw");
    p.sshKeyPassphrase = "secret";
    const struct {
        const char *label;
        bool useKey;
        std::optional<QString> key;
        QString expected;
    } cases[] = {
        {"pasted text as it was saved", true, QString("-----BEGIN K-----\r\nabc\r\n-----END K-----"), "-----BEGIN K-----\r\nabc\r\n-----END K-----"},
        {"a key file's path", true, QString("~/.ssh/id_rsa"), "~/.ssh/id_rsa"},
        {"keys off", false, QString("-----BEGIN K-----"), ""},
        {"no key", true, std::nullopt, ""},
        {"an empty key", true, QString(""), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        p.useSshKey = c.useKey;
        p.sshPrivateKey = c.key;
        const SshConnectParams params = SftpBrowserParams::fromProfile(p);
        EXPECT_EQ(params.privateKey, c.expected);
        EXPECT_EQ(params.keyPassphrase, c.expected.isEmpty() ? "" : "secret") << "an encrypted key opens with its passphrase";
        EXPECT_EQ(params.keyLoading, SshKeyLoading::afterConnect);
        EXPECT_EQ(params.keyDecoding, SshKeyDecoding::resolve);
    }
}

} // namespace

} // namespace sftp_browser_params_test
