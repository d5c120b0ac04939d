// A panel's connection and its operations against the harness's sshd and vsftpd, and the
// limits against loopback peers that never answer.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/utils/async.h"
#include "domain/models/engine_names.h"
#include "domain/services/sftp/sftp_panel_data.h"
#include "domain/services/ssh/sftp_session.h"
#include "domain/services/ssh/ssh_client.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "domain/services/sftp/remote_entries.h"
#include "presentation/screens/sftp_manager/remote_panel_model.h"
#include "support/loopback_peers.h"
#include "support/qt_printers.h"

namespace sftp_panel_data_test {

namespace {

using sshtest::SshServerTest;

// The failure text of a future, or "<ok>"; "<pending>" when it did not end in time.
template <typename T> QString outcome(QFuture<T> f, int timeoutMs = 30000) {
    if (!async::waitFor(f, timeoutMs)) return QStringLiteral("<pending>");
    try {
        f.waitForFinished();
        if constexpr (!std::is_void_v<T>) (void)f.result();
        return QStringLiteral("<ok>");
    } catch (const AppException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

template <typename T> T valueOf(QFuture<T> f) {
    EXPECT_TRUE(async::waitFor(f, 30000));
    return f.result();
}

void own(const QString &path, bool link = false) {
    if (geteuid() != 0) return; // the servers act as the launching user then
    const passwd *pw = getpwnam("wftest");
    if (!pw) return;
    const QByteArray p = QFile::encodeName(path);
    if (link) (void)::lchown(p.constData(), pw->pw_uid, pw->pw_gid);
    else (void)::chown(p.constData(), pw->pw_uid, pw->pw_gid);
}

// A folder of its own in the servers' home with the fixture tree, owned by the test user.
class Tree {
public:
    explicit Tree(const QString &home) : m_local(home + "/wf-panel-" + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        QDir().mkpath(m_local);
        own(m_local);
        auto file = [&](const QString &name, qsizetype size) {
            QFile f(m_local + "/" + name);
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray(size, 'x'));
            f.close();
            own(f.fileName());
        };
        auto folder = [&](const QString &name) {
            QDir().mkpath(m_local + "/" + name);
            own(m_local + "/" + name);
        };
        file("b.txt", 5);
        folder("A");
        folder("a");
        file("a/inner.txt", 3);
        folder("a/sub");
        file("a/sub/deep.txt", 2);
        file(".env", 4);
        file("zero", 0);
        file("k1023", 1023);
        file("k1024", 1024);
        file("big", 1572864);
        QFile::link(m_local + "/A", m_local + "/tolink");
        own(m_local + "/tolink", true);
        folder("locked");
        ::chmod(QFile::encodeName(m_local + "/locked").constData(), 0555);
    }
    ~Tree() {
        ::chmod(QFile::encodeName(m_local + "/locked").constData(), 0755);
        QDir(m_local).removeRecursively();
    }
    const QString &local() const { return m_local; }
    QString name() const { return QFileInfo(m_local).fileName(); }

private:
    QString m_local;
};

ConnectionProfile sftpProfile(const testenv::Server &s) {
    ConnectionProfile p("sftp-test", "Harness", EngineNames::sftp, s.host, s.port, s.user, s.password);
    p.useSshKey = s.password.isEmpty();
    if (p.useSshKey) p.sshPrivateKey = s.extra;
    return p;
}

ConnectionProfile ftpProfile(const testenv::Server &s) {
    return ConnectionProfile("ftp-test", "", EngineNames::ftp, s.host, s.port, s.user, s.password);
}

// Answers the greeting, the login and PWD, then keeps silent.
class LoginThenSilentPeer : public QTcpServer {
public:
    LoginThenSilentPeer() {
        QObject::connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                s->setParent(this);
                s->write("220 hello\r\n");
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                    while (s->canReadLine()) {
                        const QByteArray line = s->readLine().trimmed().toUpper();
                        if (line.startsWith("USER")) s->write("331 password please\r\n");
                        else if (line.startsWith("PASS")) s->write("230 logged in\r\n");
                        else if (line.startsWith("PWD")) s->write("257 \"/\" is current\r\n");
                    }
                });
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }
};

class PanelSftpTest : public SshServerTest {
protected:
    void SetUp() override {
        SshServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        useAsApplicationDefaults();
    }
};

TEST_F(PanelSftpTest, ConnectsByPasswordByKeyAndBehindACapitalScheme) {
    auto byKey = sftpProfile(server);
    byKey.password.clear();
    byKey.useSshKey = true;
    byKey.sshPrivateKey = server.extra;
    auto capitals = sftpProfile(server);
    capitals.host = "SFTP://" + server.host;
    auto wrong = sftpProfile(server);
    wrong.useSshKey = false;
    wrong.password = "not-the-password";
    struct Case {
        const char *name;
        ConnectionProfile profile;
        bool ok;
    } cases[] = {{"key", byKey, true}, {"scheme in capitals", capitals, true}, {"wrong password", wrong, false}};
    std::vector<Case> all(std::begin(cases), std::end(cases));
    if (!server.password.isEmpty()) {
        auto byPassword = sftpProfile(server);
        byPassword.useSshKey = false;
        all.insert(all.begin(), {"password", byPassword, true});
    }
    for (const Case &c : all) {
        SCOPED_TRACE(c.name);
        auto f = SftpPanelData::connect(c.profile);
        const QString result = outcome(f);
        if (!c.ok) {
            EXPECT_NE(result, "<ok>");
            continue;
        }
        ASSERT_EQ(result, "<ok>");
        auto data = f.result();
        EXPECT_TRUE(data->ssh && data->sftp);
        EXPECT_FALSE(data->isFtp());
        EXPECT_EQ(data->currentPath, "/");
        EXPECT_EQ(data->alias(), "Harness");
        data->dispose();
    }
}

TEST_F(PanelSftpTest, AsksAboutAnUnknownHostKeyOnce) {
    auto first = SftpPanelData::connect(sftpProfile(server));
    ASSERT_EQ(outcome(first), "<ok>");
    first.result()->dispose();
    auto second = SftpPanelData::connect(sftpProfile(server));
    ASSERT_EQ(outcome(second), "<ok>");
    second.result()->dispose();
    EXPECT_EQ(prompt->questions().size(), 1);

    // A refused key on first contact ends the attempt before login.
    knownHosts = std::make_shared<KnownHostsStore>(dir.filePath("other_known_hosts.json"));
    KnownHostsStore::setInstanceFile(knownHosts->filePath());
    prompt->setAnswer(false);
    const auto refused = sshtest::sshError(SftpPanelData::connect(sftpProfile(server)));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->stage(), SshException::Stage::HostKey);
}

TEST(PanelLimits, ConnectAndCommandsEndAgainstSilentPeers) {
    testpeers::SilentServer silent;
    const SftpPanelLimits shortLimits{.connectTimeoutMs = 1000, .commandTimeoutMs = 1000};
    for (const QString &engine : {EngineNames::sftp, EngineNames::ftp}) {
        SCOPED_TRACE(engine.toStdString());
        ConnectionProfile p("silent", "", engine, "127.0.0.1", silent.serverPort(), "u", "pw");
        p.useSshKey = false;
        QElapsedTimer timer;
        timer.start();
        const QString result = outcome(SftpPanelData::connect(p, shortLimits), 15000);
        EXPECT_NE(result, "<ok>");
        EXPECT_NE(result, "<pending>");
        EXPECT_LT(timer.elapsed(), 8000);
        if (engine == EngineNames::ftp) {
            EXPECT_TRUE(result.contains("Waktu habis")) << result.toStdString();
        }
    }

    // Logged in, then nothing: the listing ends with the time-out error.
    LoginThenSilentPeer peer;
    ConnectionProfile p("quiet", "", EngineNames::ftp, "127.0.0.1", peer.serverPort(), "u", "pw");
    auto connected = SftpPanelData::connect(p, shortLimits);
    ASSERT_EQ(outcome(connected, 15000), "<ok>");
    QElapsedTimer timer;
    timer.start();
    const QString listed = outcome(SftpPanelDataOps::listdir(*connected.result(), "/srv"), 15000);
    EXPECT_TRUE(listed.contains("waktu habis")) << listed.toStdString();
    EXPECT_LT(timer.elapsed(), 8000);
    connected.result()->dispose();
}

TEST(PanelFtp, LogsInAndRefusesAWrongPassword) {
    WF_REQUIRE_SERVER(ftp, "ftp");
    auto good = ftpProfile(ftp);
    good.host = "FTP://" + ftp.host;
    auto f = SftpPanelData::connect(good);
    ASSERT_EQ(outcome(f), "<ok>");
    EXPECT_TRUE(f.result()->isFtp());
    EXPECT_FALSE(f.result()->ssh);
    EXPECT_EQ(f.result()->alias(), "FTP://" + ftp.host); // no alias: the host as saved
    f.result()->dispose();

    auto bad = ftpProfile(ftp);
    bad.password += "-wrong";
    const QString refused = outcome(SftpPanelData::connect(bad));
    EXPECT_TRUE(refused.startsWith("Exception: Gagal terhubung ke FTP server.")) << refused.toStdString();
    EXPECT_FALSE(refused.contains(bad.password));
}

// Both protocols through the same operations.
struct Protocol {
    QString name;
    std::shared_ptr<SftpPanelData> data;
    QString root; // the fixture folder as this server names it
};

class PanelOpsTest : public SshServerTest {
protected:
    void SetUp() override {
        SshServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        useAsApplicationDefaults();
        WF_REQUIRE_SERVER(ftp, "ftp");
        const passwd *pw = getpwnam(server.user.toUtf8().constData());
        ASSERT_TRUE(pw) << "no account for " << server.user.toStdString();
        sftpTree = std::make_unique<Tree>(QFile::decodeName(pw->pw_dir));
        ftpTree = std::make_unique<Tree>(ftp.extra);
        auto s = SftpPanelData::connect(sftpProfile(server));
        ASSERT_EQ(outcome(s), "<ok>");
        auto f = SftpPanelData::connect(ftpProfile(ftp));
        ASSERT_EQ(outcome(f), "<ok>");
        // Without root vsftpd keeps anonymous users inside its folder.
        const QString ftpRoot = geteuid() == 0 ? ftpTree->local() : "/" + ftpTree->name();
        protocols = {{"sftp", s.result(), sftpTree->local()}, {"ftp", f.result(), ftpRoot}};
    }
    void TearDown() override {
        for (auto &p : protocols) p.data->dispose();
        protocols.clear();
        SshServerTest::TearDown();
    }
    QStringList names(const Protocol &p, const QString &path) {
        QStringList out;
        for (const auto &e : RemoteEntries::sorted(valueOf(SftpPanelDataOps::listdir(*p.data, path)))) out << e.name;
        return out;
    }
    std::unique_ptr<Tree> sftpTree, ftpTree;
    std::vector<Protocol> protocols;
};

TEST_F(PanelOpsTest, ListsSortedWithSizesAndTimes) {
    for (const Protocol &p : protocols) {
        SCOPED_TRACE(p.name.toStdString());
        const auto entries = RemoteEntries::sorted(valueOf(SftpPanelDataOps::listdir(*p.data, p.root)));
        QStringList got;
        for (const auto &e : entries) got << e.name;
        // vsftpd leaves names that begin with "." out of LIST.
        QStringList expected = {"A", "a", "locked", ".env", "b.txt", "big", "k1023", "k1024", "tolink", "zero"};
        if (p.name == "ftp") expected.removeAll(".env");
        EXPECT_EQ(got, expected);
        for (const auto &e : entries) {
            SCOPED_TRACE(e.name.toStdString());
            EXPECT_TRUE(e.attrs.mtime && *e.attrs.mtime > 1600000000);
            if (e.name == "tolink") {
                EXPECT_FALSE(e.isDirectory());
            } // a link is shown as a file
            if (e.name == "big") {
                EXPECT_EQ(RemotePanel::sizeColumn(e), "1.5 MB");
            }
            if (e.name == "k1024") {
                EXPECT_EQ(RemotePanel::sizeColumn(e), "1.0 KB");
            }
            if (e.name == "k1023") {
                EXPECT_EQ(RemotePanel::sizeColumn(e), "1023 B");
            }
            if (e.name == "zero") {
                EXPECT_EQ(RemotePanel::sizeColumn(e), "");
            }
        }
        EXPECT_NE(outcome(SftpPanelDataOps::listdir(*p.data, p.root + "/missing")), "<ok>");
    }
}

TEST_F(PanelOpsTest, RenamesMovesAndDeletes) {
    for (const Protocol &p : protocols) {
        SCOPED_TRACE(p.name.toStdString());
        const QString r = p.root;
        EXPECT_EQ(outcome(SftpPanelDataOps::rename(*p.data, r + "/b.txt", r + "/renamed.txt")), "<ok>");
        EXPECT_EQ(outcome(SftpPanelDataOps::rename(*p.data, r + "/renamed.txt", r + "/A/renamed.txt")), "<ok>");
        EXPECT_EQ(names(p, r + "/A"), QStringList({"renamed.txt"}));
        // Up again, as the ".." row does.
        EXPECT_EQ(outcome(SftpPanelDataOps::rename(*p.data, r + "/A/renamed.txt", RemotePanel::parentOf(r + "/A") + "/up.txt")), "<ok>");
        EXPECT_TRUE(names(p, r).contains("up.txt"));
        EXPECT_EQ(outcome(SftpPanelDataOps::remove(*p.data, r + "/up.txt")), "<ok>");
        EXPECT_FALSE(names(p, r).contains("up.txt"));

        // Refusals surface as errors.
        EXPECT_NE(outcome(SftpPanelDataOps::remove(*p.data, r + "/no-such-file")), "<ok>");
        EXPECT_NE(outcome(SftpPanelDataOps::rename(*p.data, r + "/no-such-file", r + "/x")), "<ok>");
        EXPECT_NE(outcome(SftpPanelDataOps::mkdir(*p.data, r + "/locked/new")), "<ok>");
    }
}

TEST_F(PanelOpsTest, FolderDeleteDiffersByProtocol) {
    const Protocol &sftp = protocols[0], &ftp = protocols[1];
    const QString refused = outcome(SftpPanelDataOps::rmdir(*sftp.data, sftp.root + "/a"));
    EXPECT_NE(refused, "<ok>");
    EXPECT_TRUE(names(sftp, sftp.root).contains("a"));
    EXPECT_EQ(outcome(SftpPanelDataOps::rmdir(*sftp.data, sftp.root + "/A")), "<ok>");

    // Over FTP the tree goes, and the connection still lists where it was.
    ASSERT_EQ(names(ftp, ftp.root + "/a"), QStringList({"sub", "inner.txt"}));
    EXPECT_EQ(outcome(SftpPanelDataOps::rmdir(*ftp.data, ftp.root + "/a")), "<ok>");
    EXPECT_FALSE(names(ftp, ftp.root).contains("a"));
    EXPECT_FALSE(QFileInfo::exists(ftpTree->local() + "/a"));
    const QString refusedFtp = outcome(SftpPanelDataOps::rmdir(*ftp.data, ftp.root + "/gone"));
    EXPECT_TRUE(refusedFtp.contains("550")) << refusedFtp.toStdString();
}

TEST_F(PanelOpsTest, MakesFoldersAndEmptyFiles) {
    for (const Protocol &p : protocols) {
        SCOPED_TRACE(p.name.toStdString());
        EXPECT_EQ(outcome(SftpPanelDataOps::mkdir(*p.data, p.root + "/fresh")), "<ok>");
        EXPECT_TRUE(names(p, p.root).contains("fresh"));
        EXPECT_NE(outcome(SftpPanelDataOps::mkdir(*p.data, p.root + "/fresh")), "<ok>");
    }
    // OpenSSH answers an existing folder with code 4, and listing it tells it exists.
    const Protocol &sftp = protocols[0];
    try {
        async::take(SftpPanelDataOps::mkdir(*sftp.data, sftp.root + "/A"));
        ADD_FAILURE() << "mkdir of an existing folder succeeded";
    } catch (const SftpError &e) {
        EXPECT_EQ(e.code(), 4u);
    }
    EXPECT_EQ(outcome(SftpPanelDataOps::listdir(*sftp.data, sftp.root + "/A")), "<ok>");

    // Exclusive create: new, existing (code 4 from OpenSSH, content kept), read-only folder (3).
    EXPECT_EQ(outcome(SftpPanelDataOps::createEmptyFile(*sftp.data, sftp.root + "/new.txt")), "<ok>");
    EXPECT_EQ(QFileInfo(sftpTree->local() + "/new.txt").size(), 0);
    const struct {
        const char *path;
        quint32 code;
    } refusals[] = {{"/k1023", 4}, {"/locked/x.txt", 3}};
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.path);
        try {
            async::take(SftpPanelDataOps::createEmptyFile(*sftp.data, sftp.root + c.path));
            ADD_FAILURE() << "the create succeeded";
        } catch (const SftpError &e) {
            EXPECT_EQ(e.code(), c.code);
        }
    }
    EXPECT_EQ(QFileInfo(sftpTree->local() + "/k1023").size(), 1023);
    // FTP has no SFTP channel for it.
    EXPECT_NE(outcome(SftpPanelDataOps::createEmptyFile(*protocols[1].data, protocols[1].root + "/x")), "<ok>");
}

TEST(PanelFtpEntries, ConvertsTypesSizesAndMissingTimes) {
    const struct {
        FtpListEntry in;
        quint32 mode;
        quint64 size;
        quint32 mtime;
    } cases[] = {
        {{"dir", FtpListEntry::Type::folder, 4096, 1700000000}, 0x4000, 4096, 1700000000},
        {{"file", FtpListEntry::Type::file, std::nullopt, std::nullopt}, 0x8000, 0, 0},
        {{"link", FtpListEntry::Type::link, 3, 5}, 0x8000, 3, 5},
        {{"odd", FtpListEntry::Type::other, 1, 1}, 0x8000, 1, 1},
    };
    for (const auto &c : cases) {
        const SftpEntry e = SftpPanelDataOps::entryFromFtp(c.in);
        EXPECT_EQ(e.name, c.in.name);
        EXPECT_EQ(e.longName, c.in.name);
        EXPECT_EQ(e.attrs.permissions, c.mode);
        EXPECT_EQ(e.attrs.size, c.size);
        EXPECT_EQ(e.attrs.mtime, c.mtime);
    }
}

TEST(PanelEndpoint, ChoosesTheAddressByEngine) {
    ConnectionProfile db("db", "", EngineNames::mysql, "db.internal", 3306, "dbuser", "dbpw");
    db.useSsh = true;
    db.sshHost = "https://Jump.example";
    db.sshPort = 2222;
    db.sshUsername = "jumper";
    ConnectionProfile dbNoSshFields("db2", "", EngineNames::postgresql, "pg.host", 5432, "pguser", "pgpw");
    dbNoSshFields.useSsh = true;
    ConnectionProfile ftp("f", "", EngineNames::ftp, "ftp://files", 2121, "me", "x");
    ftp.sshPort = 22;
    ConnectionProfile only("o", "", EngineNames::sshOnly, "HTTP://box", 2200, "me", "");
    only.sshHost = "ignored";
    const struct {
        ConnectionProfile p;
        SftpPanelData::Endpoint e;
    } cases[] = {
        {db, {"Jump.example", 2222, "jumper", "dbpw"}},
        {dbNoSshFields, {"pg.host", 22, "pguser", "pgpw"}},
        {ftp, {"files", 2121, "me", "x"}},
        {only, {"box", 2200, "me", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.p.id.toStdString());
        const auto e = SftpPanelData::endpointOf(c.p);
        EXPECT_EQ(e.host, c.e.host);
        EXPECT_EQ(e.port, c.e.port);
        EXPECT_EQ(e.username, c.e.username);
        EXPECT_EQ(e.password, c.e.password);
    }
    const SshConnectParams sp = SftpPanelData::sshParamsFor(only);
    EXPECT_EQ(sp.passwordUse, SshPasswordUse::always); // also the empty password is offered
    EXPECT_EQ(sp.connectTimeoutSeconds, 15);
    EXPECT_EQ(sp.keyLoading, SshKeyLoading::beforeConnect);
}

} // namespace

} // namespace sftp_panel_data_test
