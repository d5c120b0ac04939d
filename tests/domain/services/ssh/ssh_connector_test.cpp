// The entries to SSH side by side: the connector, the terminal session's login and the hub's
// getSshClient. Each has its own rules for endpoint, login, password and key order; all share
// the client's limits and its one host-key rule.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <functional>

#include "domain/models/connection_profile.h"
#include "domain/models/ssh_profile.h"
#include "domain/services/db/database_service.h"
#include "domain/services/ssh/ssh_connector.h"
#include "domain/services/ssh/ssh_terminal_params.h"
#include "domain/services/ssh/session_tunnel.h"
#include "domain/services/ssh/sftp_browser_params.h"
#include "domain/services/sftp/sftp_panel_data.h"
#include "presentation/screens/sftp_manager/sftp_picker_model.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "support/await.h"

namespace ssh_connector_test {

namespace {

using namespace sshtest;
using Stage = SshException::Stage;

struct Entry {
    const char *name;
    std::function<SshConnectParams(const ConnectionProfile &)> params;
};

const Entry kEntries[] = {
    {"connector", &SshConnector::paramsFor},
    {"terminal", &SshTerminalParams::fromProfile},
    {"getSshClient", [](const ConnectionProfile &p) { return DatabaseService::sshClientParams(p).value(); }},
};

ConnectionProfile dbProfile() {
    ConnectionProfile p("db-1", "Orders", "MySQL", "db.internal", 3306, "dbuser", "dbpw");
    p.useSsh = true;
    p.sshHost = "jump.example";
    p.sshPort = 2222;
    return p;
}

SshProfile sshHost(const QString &host, int port) {
    SshProfile h = SshProfile::create();
    h.host = host;
    h.port = port;
    h.username = "me";
    return h;
}

TEST(SshEntries, EachEntryReadsTheProfileByItsOwnRules) {
    struct Expected {
        QString host;
        int port;
        QString user;
        QString password;
    };
    auto onlyHost = sshHost("box.example", 2200).toConnectionProfile();
    onlyHost.sshUsername = "other-user"; // an SSH Only host logs in with username for the connector
    auto noJump = dbProfile();
    noJump.sshHost.reset();
    auto direct = dbProfile();
    direct.useSsh = false;
    auto withSshLogin = dbProfile();
    withSshLogin.sshUsername = "jumper";
    withSshLogin.sshPassword = "jump-pw";

    struct Case {
        const char *name;
        ConnectionProfile profile;
        Expected connector, terminal, hub;
    } cases[] = {
        {"ssh only",
         onlyHost,
         {"box.example", 2200, "me", ""},
         {"box.example", 2200, "other-user", ""},
         {"box.example", 2200, "other-user", ""}},
        {"database over a jump host",
         dbProfile(),
         {"jump.example", 2222, "dbuser", "dbpw"},
         {"jump.example", 2222, "dbuser", "dbpw"},
         {"jump.example", 2222, "dbuser", "dbpw"}},
        {"ssh login of its own",
         withSshLogin,
         {"jump.example", 2222, "jumper", "jump-pw"},
         {"jump.example", 2222, "jumper", "jump-pw"},
         {"jump.example", 2222, "jumper", "jump-pw"}},
        // The connector goes to host at sshPort; the others go by useSsh.
        {"useSsh off",
         direct,
         {"jump.example", 2222, "dbuser", "dbpw"},
         {"db.internal", 3306, "dbuser", "dbpw"},
         {"db.internal", 3306, "dbuser", "dbpw"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Expected *expected[] = {&c.connector, &c.terminal, &c.hub};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(kEntries[i].name);
            const SshConnectParams p = kEntries[i].params(c.profile);
            EXPECT_EQ(p.host, expected[i]->host);
            EXPECT_EQ(p.port, expected[i]->port);
            EXPECT_EQ(p.username, expected[i]->user);
            EXPECT_EQ(p.password, expected[i]->password);
            EXPECT_EQ(p.connectTimeoutSeconds, 15);
        }
    }

    // Without an SSH host the connector falls back to host at sshPort; the terminal refuses
    // and the hub has no address.
    const SshConnectParams fallback = SshConnector::paramsFor(noJump);
    EXPECT_EQ(fallback.host, "db.internal");
    EXPECT_EQ(fallback.port, 2222);
    try {
        SshTerminalParams::fromProfile(noJump);
        ADD_FAILURE() << "the terminal accepted a profile without an SSH host";
    } catch (const AppException &e) {
        EXPECT_EQ(e.toString(), "Exception: SSH host tidak terkonfigurasi.");
    }
    EXPECT_FALSE(DatabaseService::sshClientParams(noJump).has_value());
}

TEST(SshEntries, PasswordAndKeyRulesDiffer) {
    auto keyHost = sshHost("h", 22);
    keyHost.useKey = true;
    keyHost.privateKey = "/keys/id_ed25519";
    keyHost.passphrase = "pp";
    auto emptyKey = dbProfile();
    emptyKey.useSshKey = true;
    emptyKey.sshPrivateKey = "";
    auto keyOff = dbProfile();
    keyOff.useSshKey = false;
    keyOff.sshPrivateKey = "/keys/id_rsa";

    const SshPasswordUse use[] = {SshPasswordUse::whenNotEmpty, SshPasswordUse::always, SshPasswordUse::always};
    const SshKeyLoading loading[] = {SshKeyLoading::beforeConnect, SshKeyLoading::afterConnect, SshKeyLoading::afterConnect};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kEntries[i].name);
        const SshConnectParams key = kEntries[i].params(keyHost.toConnectionProfile());
        EXPECT_EQ(key.passwordUse, use[i]);
        EXPECT_EQ(key.keyLoading, loading[i]);
        EXPECT_EQ(key.privateKey, "/keys/id_ed25519");
        EXPECT_EQ(key.keyPassphrase, "pp");
        EXPECT_TRUE(kEntries[i].params(emptyKey).privateKey.isEmpty());
        EXPECT_TRUE(kEntries[i].params(keyOff).privateKey.isEmpty());
    }
}

class SshEntriesTest : public SshServerTest {
protected:
    void SetUp() override {
        SshServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // An authorized key of no use here: the server does not know it.
        QProcess keygen;
        keygen.start("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", dir.filePath("stranger_ed25519")});
        keygen.waitForFinished(30000);
    }

    SshConnectParams forServer(const Entry &e, const ConnectionProfile &profile) const {
        SshConnectParams p = e.params(profile);
        p.knownHosts = knownHosts;
        p.hostKeyPrompt = prompt;
        return p;
    }

    // The server's account with the given login method.
    ConnectionProfile account(const QString &password, const QString &key = {}, int port = 0) const {
        SshProfile h = sshHost(server.host, port ? port : server.port);
        h.username = server.user;
        h.password = password;
        h.useKey = !key.isEmpty();
        h.privateKey = key;
        return h.toConnectionProfile();
    }
};

TEST_F(SshEntriesTest, EveryEntryLogsInWithEachCredential) {
    const auto kbd = testenv::server("sshd_kbd");
    struct Case {
        const char *name;
        ConnectionProfile profile;
        bool loggedIn;
        QString tried[3]; // what the refusal lists as tried, per entry
    } cases[] = {
        {"password", account(server.password), true, {}},
        {"ed25519 key", account("", clientKey("ed25519")), true, {}},
        {"rsa key", account("", clientKey("rsa")), true, {}},
        {"ecdsa key", account("", clientKey("ecdsa")), true, {}},
        {"unknown key plus password", account(server.password, dir.filePath("stranger_ed25519")), true, {}},
        // An empty password is no password for the connector; the others answer with it.
        {"nothing", account(""), false, {"tried: none;", "tried: password;", "tried: password;"}},
        {"wrong password", account("wrong-password"), false, {"tried: password;", "tried: password;", "tried: password;"}},
    };
    for (const Entry &e : kEntries) {
        SCOPED_TRACE(e.name);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            const int i = int(&e - kEntries);
            auto f = SshClient::connectTo(forServer(e, c.profile));
            if (c.loggedIn) {
                const auto client = testawait::await(f);
                EXPECT_EQ(testawait::await(client->exec("id -un")).stdOut.trimmed(), server.user.toUtf8());
                continue;
            }
            const auto error = sshError(f);
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->stage(), Stage::Authentication);
            EXPECT_TRUE(error->message().contains(c.tried[i])) << error->message().toStdString();
        }
        if (!kbd) continue;
        SCOPED_TRACE("keyboard-interactive only");
        auto client = testawait::await(SshClient::connectTo(forServer(e, account(kbd->password, {}, kbd->port))));
        EXPECT_EQ(testawait::await(client->exec("id -un")).stdOut.trimmed(), server.user.toUtf8());
    }
    if (!kbd && testenv::onCi()) ADD_FAILURE() << "the keyboard-interactive sshd is not running";
}

TEST_F(SshEntriesTest, OnlyTheConnectorReadsTheKeyBeforeConnecting) {
    const QString missing = dir.filePath("gone/id_ed25519");
    for (const Entry &e : kEntries) {
        SCOPED_TRACE(e.name);
        testpeers::SilentServer silent;
        SshConnectParams p = forServer(e, account("", missing, silent.serverPort()));
        p.connectTimeoutSeconds = 1;
        const auto error = sshError(SshClient::connectTo(p), 10000);
        ASSERT_TRUE(error.has_value());
        if (p.keyLoading == SshKeyLoading::beforeConnect) {
            EXPECT_EQ(error->stage(), Stage::KeyResolution);
            EXPECT_EQ(error->message(), "File key tidak ditemukan: " + missing);
            EXPECT_EQ(silent.accepted, 0);
        } else {
            // The connection came first; the silent peer then let the handshake run out.
            EXPECT_TRUE(spinUntil([&] { return silent.accepted == 1; }, 5000));
            EXPECT_EQ(error->stage(), Stage::Connect);
        }
        // The key error, with the real server: after the TCP connection for the others.
        auto real = forServer(e, account("", missing));
        const auto keyError = sshError(SshClient::connectTo(real));
        ASSERT_TRUE(keyError.has_value());
        EXPECT_EQ(keyError->stage(), Stage::KeyResolution);
    }
}

// Every entry has the 15 s limit; shortened here to one second, against a peer whose accept
// queue drops the SYN (TCP) and one that accepts and never speaks (handshake).
TEST_F(SshEntriesTest, AnUnansweringPeerFailsWithinTheConnectLimit) {
    for (const Entry &e : kEntries) {
        SCOPED_TRACE(e.name);
        FullBacklogListener full;
        testpeers::SilentServer silent;
        const struct Peer {
            const char *what;
            int port;
        } peers[] = {{"SYN dropped", full.port()}, {"silent after accept", int(silent.serverPort())}};
        for (const Peer &peer : peers) {
            SCOPED_TRACE(peer.what);
            auto profile = account(server.password, {}, peer.port);
            SshConnectParams p = forServer(e, profile);
            ASSERT_EQ(p.connectTimeoutSeconds, 15);
            p.connectTimeoutSeconds = 1;
            QElapsedTimer clock;
            clock.start();
            const auto error = sshError(SshClient::connectTo(p), 10000);
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->stage(), Stage::Connect);
            EXPECT_LT(clock.elapsed(), 4000);
            EXPECT_FALSE(error->message().contains(server.password));
        }
        // The failed attempt closed its half-open connection.
        EXPECT_EQ(silent.accepted, 1);
        EXPECT_TRUE(spinUntil([&] { return silent.closed == 1; }, 5000));
    }
}

// Every user of SSH logins, each with the saved forms of a login it can be given: a password,
// a key file's path, pasted key text, and an encrypted key (as a path and pasted) with its
// passphrase. The SFTP manager's panel takes hosts through the picker's form of them.
TEST_F(SshEntriesTest, EveryUserLogsInWithEveryKindOfSavedLogin) {
    const QString encrypted = dir.filePath("encrypted_ed25519");
    ASSERT_TRUE(QFile::copy(clientKey("ed25519"), encrypted));
    QFile::setPermissions(encrypted, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QProcess keygen;
    keygen.start("ssh-keygen", {"-q", "-p", "-P", "", "-N", "enc-phrase", "-f", encrypted});
    ASSERT_TRUE(keygen.waitForFinished(30000) && keygen.exitCode() == 0) << keygen.readAllStandardError().toStdString();
    auto text = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    struct Login {
        const char *name;
        QString password, key, passphrase;
    };
    const Login logins[] = {
        {"password", server.password, {}, {}},
        {"key path", {}, clientKey("ed25519"), {}},
        {"pasted key", {}, text(clientKey("rsa")), {}},
        {"encrypted key path", {}, encrypted, "enc-phrase"},
        {"encrypted pasted key", {}, text(encrypted), "enc-phrase"},
    };
    struct User {
        const char *name;
        std::function<std::optional<SshConnectParams>(const SshProfile &host, const ConnectionProfile &overSsh)> params;
    };
    const User users[] = {
        {"connector (picker sheet, remote workspace)", [](const SshProfile &h, const ConnectionProfile &) { return SshConnector::paramsFor(h.toConnectionProfile()); }},
        {"terminal (and its forwards)", [](const SshProfile &h, const ConnectionProfile &) { return SshTerminalParams::fromProfile(h.toConnectionProfile()); }},
        {"hub", [](const SshProfile &h, const ConnectionProfile &) { return DatabaseService::sshClientParams(h.toConnectionProfile()); }},
        {"SFTP manager panel", [](const SshProfile &h, const ConnectionProfile &) { return SftpPanelData::sshParamsFor(SftpPicker::fromSshHost(h)); }},
        {"SFTP browser", [](const SshProfile &h, const ConnectionProfile &) { return SftpBrowserParams::fromProfile(h.toConnectionProfile()); }},
        {"database tunnel", [](const SshProfile &, const ConnectionProfile &db) { return SessionTunnel::paramsFor(db); }},
    };
    for (const Login &l : logins) {
        SCOPED_TRACE(l.name);
        SshProfile host = sshHost(server.host, server.port);
        host.username = server.user;
        host.password = l.password;
        host.useKey = !l.key.isEmpty();
        host.privateKey = l.key;
        host.passphrase = l.passphrase;
        ConnectionProfile db = dbProfile();
        db.sshHost = server.host;
        db.sshPort = server.port;
        db.sshUsername = server.user;
        db.sshPassword = l.password;
        db.useSshKey = host.useKey;
        if (host.useKey) db.sshPrivateKey = l.key;
        if (!l.passphrase.isEmpty()) db.sshKeyPassphrase = l.passphrase;
        for (const User &u : users) {
            SCOPED_TRACE(u.name);
            std::optional<SshConnectParams> p;
            try {
                p = u.params(host, db);
            } catch (const AppException &e) {
                ADD_FAILURE() << e.message().toStdString();
                continue;
            }
            ASSERT_TRUE(p.has_value());
            p->knownHosts = knownHosts;
            p->hostKeyPrompt = prompt;
            auto f = SshClient::connectTo(*p);
            ASSERT_TRUE(async::waitFor(f, 30000));
            try {
                auto client = f.result();
                EXPECT_EQ(testawait::await(client->exec("id -un")).stdOut.trimmed(), server.user.toUtf8());
                testawait::await(client->close());
            } catch (const AppException &e) {
                ADD_FAILURE() << e.message().toStdString();
            }
        }
    }
}

TEST_F(SshEntriesTest, TheConnectorOpensAClientFromAProfile) {
    useAsApplicationDefaults();
    auto client = testawait::await(SshConnector::connectFromProfile(account(server.password)));
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(prompt->questions().size(), 1); // the one host-key rule, through the application's store
    EXPECT_EQ(knownHosts->lookup(server.host, server.port).size(), 1);
    testawait::await(client->close());

    auto refused = dbProfile();
    refused.sshHost = server.host;
    refused.sshPort = server.port;
    refused.sshUsername = server.user;
    refused.sshPassword = "wrong-password";
    EXPECT_TRUE(testawait::failureOf(SshConnector::connectFromProfile(refused)).startsWith("SSH authentication failed"));
}

} // namespace

} // namespace ssh_connector_test
