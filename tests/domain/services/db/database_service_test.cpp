#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "domain/models/connection_profile.h"
#include "domain/services/db/database_service.h"
#include "domain/services/db/session_roads.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "domain/services/ssh/ssh_client.h"
#include "platform/preferences.h"
#include "support/await.h"
#include "support/loopback_http_server.h"
#include "support/loopback_peers.h"
#include "support/test_env.h"

namespace database_service_test {

using testawait::await;
using testawait::failureOf;

namespace {

ConnectionProfile profile(const QString &engine, const QString &host, int port, const QString &user = QString(),
                          const QString &password = QString()) {
    return ConnectionProfile("t1", "test", engine, host, port, user, password);
}

using testpeers::closedPort;
using testpeers::SilentServer;

class ConnectionTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        previousKnownHosts = KnownHostsStore::instance()->filePath();
        KnownHostsStore::setInstanceFile(dir.filePath("known_hosts.json"));
        previousPrompt = HostKeyPrompt::defaultInstance();
        prompt = std::make_shared<ProgrammableHostKeyPrompt>(true);
        HostKeyPrompt::setDefaultInstance(prompt);
        previousLimit = DatabaseService::stepLimitMs();
    }
    void TearDown() override {
        DatabaseService::setStepLimitMs(previousLimit);
        KnownHostsStore::setInstanceFile(previousKnownHosts);
        HostKeyPrompt::setDefaultInstance(previousPrompt);
    }

    static ConnectionTestReport run(const ConnectionProfile &p) { return await(DatabaseService::testConnectionReport(p), 90000); }
    static std::optional<QString> answer(const ConnectionProfile &p) { return await(DatabaseService::testConnection(p), 90000); }

    // The harness server, or nothing (a failure on CI, where every server must run).
    static std::optional<testenv::Server> need(const char *name) {
        auto s = testenv::server(name);
        if (!s && testenv::onCi()) ADD_FAILURE() << "test server " << name << " is not running";
        return s;
    }

    QTemporaryDir dir;
    QString previousKnownHosts;
    std::shared_ptr<HostKeyPrompt> previousPrompt;
    std::shared_ptr<ProgrammableHostKeyPrompt> prompt;
    int previousLimit = 10000;
};

enum class Expect { success, exact, startsWith };

struct Case {
    const char *what;
    const char *server; // harness server the case needs, or nullptr
    std::function<ConnectionProfile(const testenv::Server &)> make;
    Expect expect;
    std::function<QString(const testenv::Server &, const ConnectionProfile &)> text = {};
    bool loginVerified = true;
};

void checkCase(const Case &c, const testenv::Server &s, const ConnectionProfile &p, const ConnectionTestReport &r) {
    SCOPED_TRACE(c.what);
    switch (c.expect) {
    case Expect::success:
        EXPECT_FALSE(r.failure.has_value()) << r.failure.value_or(QString()).toStdString();
        EXPECT_EQ(r.loginVerified, c.loginVerified);
        EXPECT_FALSE(r.checked.isEmpty());
        break;
    case Expect::exact:
        ASSERT_TRUE(r.failure.has_value());
        EXPECT_EQ(*r.failure, c.text(s, p));
        break;
    case Expect::startsWith:
        ASSERT_TRUE(r.failure.has_value());
        EXPECT_TRUE(r.failure->startsWith(c.text(s, p))) << r.failure->toStdString() << "\n--- expected start:\n"
                                                         << c.text(s, p).toStdString();
        break;
    }
    // Whatever the outcome, the password never shows.
    if (r.failure && p.password.size() >= 3) {
        EXPECT_FALSE(r.failure->contains(p.password)) << c.what;
    }
}

QString engineFailure(const QString &engine, const QString &host, int port, const QString &user, bool tunnel = false) {
    return QStringLiteral("🔴 Database: Koneksi ke ") + engine + (tunnel ? " (via SSH Tunnel)" : "") + " gagal\nHost: " + host +
           ':' + QString::number(port) + "  |  User: " + user + "\n\nDetail: ";
}

TEST_F(ConnectionTest, AnswersWithoutServersForFilesFormsAndClosedPorts) {
    const QString good = dir.filePath("good.db"), text = dir.filePath("notes.txt");
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(good.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE t(a)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2048, 'x'));
    }
    const int closed = closedPort();
    QTcpServer open;
    ASSERT_TRUE(open.listen(QHostAddress::LocalHost, 0));
    const int openPort = open.serverPort();
    const testenv::Server none;
    const QString missing = dir.filePath("missing.db");

    const Case cases[] = {
        {"REST API is not reported as a login",
         nullptr,
         [](auto &) { return profile("REST API", "https://api.invalid", 443); },
         Expect::success,
         {},
         false},
        {"SSH Only without the SSH stage", nullptr, [](auto &) { return profile("SSH Only", "10.255.255.1", 22); }, Expect::exact,
         [](auto &, auto &) { return QStringLiteral("🔴 SSH Only memerlukan SSH Host yang valid."); }},
        {"SSH Only with useSsh but no SSH host", nullptr,
         [](auto &) {
             auto p = profile("SSH Only", "10.255.255.1", 22);
             p.useSsh = true;
             return p;
         },
         Expect::exact, [](auto &, auto &) { return QStringLiteral("🔴 SSH Only memerlukan SSH Host yang valid."); }},
        {"SQLite file that holds a database", nullptr, [&](auto &) { return profile("SQLite", good, 0); }, Expect::success},
        {"SQLite file that is missing", nullptr, [&](auto &) { return profile("SQLite", missing, 0); }, Expect::exact,
         [&](auto &, auto &) {
             return "🔴 SQLite: File tidak ditemukan\nPath: " + missing + "\nPastikan path file database benar.";
         }},
        {"SQLite path that is a folder", nullptr, [&](auto &) { return profile("SQLite", dir.path(), 0); }, Expect::startsWith,
         [&](auto &, auto &) { return QStringLiteral("🔴 SQLite: File tidak ditemukan\nPath: "); }},
        {"SQLite file that is not a database", nullptr, [&](auto &) { return profile("SQLite", text, 0); }, Expect::startsWith,
         [&](auto &, auto &) { return engineFailure("SQLite", text, 0, "") + "file is not a database"; }},
        {"Firestore without project id nor key", nullptr, [](auto &) { return profile("Firestore", "", 443); }, Expect::exact,
         [](auto &, auto &) { return QStringLiteral("🔴 Firestore: Project ID belum diisi."); }},
        {"Firestore without key", nullptr, [](auto &) { return profile("Firestore", "my-project", 443); }, Expect::exact,
         [](auto &, auto &) { return QStringLiteral("🔴 Firestore: API Key belum diisi."); }},
        {"MSSQL on an open port is not reported as a login",
         nullptr,
         [&](auto &) { return profile("MSSQL", "127.0.0.1", openPort, "sa", "secret-1"); },
         Expect::success,
         {},
         false},
        {"MSSQL on a closed port", nullptr, [&](auto &) { return profile("MSSQL", "127.0.0.1", closed, "sa", "secret-1"); },
         Expect::startsWith, [&](auto &, auto &) { return engineFailure("MSSQL", "127.0.0.1", closed, "sa"); }},
        {"MySQL host with a scheme prefix is probed without it", nullptr,
         [&](auto &) { return profile("MySQL", "HTTPS://127.0.0.1", closed, "root", "secret-1"); }, Expect::startsWith,
         [&](auto &, auto &) { return engineFailure("MySQL", "127.0.0.1", closed, "root"); }},
        {"Redis on a closed port", nullptr, [&](auto &) { return profile("Redis", "127.0.0.1", closed, "", "secret-1"); },
         Expect::startsWith, [&](auto &, auto &) { return engineFailure("Redis", "127.0.0.1", closed, ""); }},
        {"PostgreSQL on a closed port", nullptr,
         [&](auto &) { return profile("PostgreSQL", "127.0.0.1", closed, "u", "secret-1"); }, Expect::startsWith,
         [&](auto &, auto &) { return engineFailure("PostgreSQL", "127.0.0.1", closed, "u"); }},
        {"FTP on a closed port", nullptr, [&](auto &) { return profile("FTP", "ftp://127.0.0.1", closed, "u", "pw1"); },
         Expect::startsWith, [](auto &, auto &) { return QStringLiteral("🔴 FTP: Koneksi gagal atau timeout.\n"); }},
        {"SSH host where nothing listens", nullptr,
         [&](auto &) {
             auto p = profile("MySQL", "db.internal", 3306, "root", "pw");
             p.useSsh = true;
             p.sshHost = "sftp://127.0.0.1";
             p.sshPort = closed;
             p.sshUsername = "me";
             return p;
         },
         Expect::startsWith,
         [&](auto &, auto &) {
             return "🔴 SSH: Tidak dapat terhubung ke 127.0.0.1:" + QString::number(closed) +
                    "\nPastikan host dan port SSH benar dan server dapat dijangkau.\n\nDetail: ";
         }},
    };
    for (const Case &c : cases) {
        const ConnectionProfile p = c.make(none);
        checkCase(c, none, p, run(p));
    }

    // The form-facing answer: nothing only after a login; an open port alone says so.
    EXPECT_EQ(answer(profile("SQLite", good, 0)), std::nullopt);
    EXPECT_EQ(answer(profile("REST API", "https://api.invalid", 443)), DatabaseService::restNotTestedNotice());
    const auto mssql = answer(profile("MSSQL", "127.0.0.1", openPort, "sa", "secret-1"));
    ASSERT_TRUE(mssql.has_value());
    EXPECT_EQ(*mssql, DatabaseService::portOnlyNotice("MSSQL", "127.0.0.1", openPort));
    EXPECT_TRUE(mssql->startsWith(QStringLiteral("🟡 MSSQL: Port 127.0.0.1:%1 menerima koneksi").arg(openPort)));
}

TEST_F(ConnectionTest, ProbesEveryEngineAgainstItsServer) {
    auto sshProfile = [](const testenv::Server &ssh, const QString &engine, const QString &host, int port) {
        auto p = profile(engine, host, port);
        sessiontest::routeThroughSsh(p, ssh);
        return p;
    };
    auto withLogin = [](ConnectionProfile p, const QString &user, const QString &password) {
        p.username = user;
        p.password = password;
        return p;
    };
    const Case cases[] = {
        {"MariaDB login", "mariadb", [](auto &s) { return profile("MariaDB", s.host, s.port, s.user, s.password); },
         Expect::success},
        {"MySQL name, same protocol", "mariadb", [](auto &s) { return profile("MySQL", s.host, s.port, s.user, s.password); },
         Expect::success},
        {"MariaDB wrong password", "mariadb",
         [](auto &s) { return profile("MariaDB", s.host, s.port, s.user, s.password + "-no"); }, Expect::startsWith,
         [](auto &s, auto &) { return engineFailure("MariaDB", s.host, s.port, s.user) + "Error 1045 (28000)"; }},
        {"PostgreSQL login, default database postgres", "postgres",
         [](auto &s) { return profile("PostgreSQL", s.host, s.port, s.user, s.password); }, Expect::success},
        {"Supabase speaks PostgreSQL", "postgres",
         [](auto &s) { return profile("Supabase", s.host, s.port, s.user, s.password); }, Expect::success},
        {"CockroachDB defaults to the database defaultdb", "postgres",
         [](auto &s) { return profile("CockroachDB", s.host, s.port, s.user, s.password); }, Expect::startsWith,
         [](auto &s, auto &) {
             return engineFailure("CockroachDB", s.host, s.port, s.user) + "connection to server at \"127.0.0.1\", port " +
                    QString::number(s.port) + " failed: FATAL:  database \"defaultdb\" does not exist";
         }},
        {"PostgreSQL wrong password", "postgres",
         [](auto &s) { return profile("PostgreSQL", s.host, s.port, s.user, s.password + "-no"); }, Expect::startsWith,
         [](auto &s, auto &) { return engineFailure("PostgreSQL", s.host, s.port, s.user); }},
        {"Redis ACL user", "redis", [](auto &s) { return profile("Redis", s.host, s.port, s.user, s.password); },
         Expect::success},
        {"Redis password only", "redis", [](auto &s) { return profile("Redis", s.host, s.port, "", s.password); },
         Expect::success},
        {"Redis wrong password", "redis", [](auto &s) { return profile("Redis", s.host, s.port, s.user, s.password + "-no"); },
         Expect::startsWith, [](auto &s, auto &) { return engineFailure("Redis", s.host, s.port, s.user) + "WRONGPASS"; }},
        {"Redis without password is refused by the server", "redis", [](auto &s) { return profile("Redis", s.host, s.port); },
         Expect::startsWith, [](auto &s, auto &) { return engineFailure("Redis", s.host, s.port, "") + "NOAUTH"; }},
        {"FTP login", "ftp", [](auto &s) { return profile("FTP", "ftp://" + s.host, s.port, s.user, s.password); },
         Expect::success},
        {"FTP refused login", "ftp", [](auto &s) { return profile("FTP", s.host, s.port, s.user, s.password + "-no"); },
         Expect::exact,
         [](auto &, auto &) { return QStringLiteral("🔴 FTP: Gagal terkoneksi ke server (credential salah atau ditolak)"); }},
        {"SFTP login and subsystem", "sshd",
         [](auto &s) {
             auto p = profile("SFTP", "sftp://" + s.host, s.port, s.user, s.password);
             p.useSshKey = s.password.isEmpty(); // a harness without root: keys only
             p.sshPrivateKey = s.extra;
             return p;
         },
         Expect::success},
        {"SFTP wrong password", "sshd",
         [](auto &s) {
             auto p = profile("SFTP", s.host, s.port, s.user, s.password + "-no");
             p.useSshKey = false;
             return p;
         },
         Expect::startsWith, [](auto &s, auto &) { return engineFailure("SFTP", s.host, s.port, s.user); }},
        {"SSH Only stops after the SSH login", "sshd", [&](auto &s) { return sshProfile(s, "SSH Only", "unused.invalid", 1); },
         Expect::success},
        {"SSH Only with a key file", "sshd",
         [&](auto &s) {
             auto p = sshProfile(s, "SSH Only", "unused.invalid", 1);
             p.sshPassword.reset();
             p.useSshKey = true;
             p.sshPrivateKey = s.extra;
             return p;
         },
         Expect::success},
        {"SSH wrong password", "sshd",
         [&](auto &s) {
             auto p = sshProfile(s, "SSH Only", "unused.invalid", 1);
             p.useSshKey = false;
             p.sshPassword = s.password + "-no";
             return p;
         },
         Expect::startsWith,
         [](auto &s, auto &) {
             return "🔴 SSH: Autentikasi gagal ke " + s.user + '@' + s.host +
                    "\nPeriksa username, password, atau private key.\n\nDetail: ";
         }},
        {"SSH key file that does not exist", "sshd",
         [&](auto &s) {
             auto p = sshProfile(s, "SSH Only", "unused.invalid", 1);
             p.sshPassword.reset();
             p.useSshKey = true;
             p.sshPrivateKey = "/nonexistent/id_ed25519";
             return p;
         },
         Expect::startsWith,
         [](auto &s, auto &) {
             return "🔴 SSH: Autentikasi gagal ke " + s.user + '@' + s.host +
                    "\nPeriksa username, password, atau private key.\n\nDetail: File key tidak ditemukan: "
                    "/nonexistent/id_ed25519";
         }},
    };
    for (const Case &c : cases) {
        const auto s = need(c.server);
        if (!s) continue;
        const ConnectionProfile p = c.make(*s);
        checkCase(c, *s, p, run(p));
    }

    // Through the SSH host to the database; a failed login names the tunnel's address.
    const auto ssh = need("sshd");
    const auto db = need("mariadb");
    if (!ssh || !db) return;
    const ConnectionProfile tunnelled = withLogin(sshProfile(*ssh, "MariaDB", db->host, db->port), db->user, db->password);
    const ConnectionTestReport ok = run(tunnelled);
    EXPECT_FALSE(ok.failure) << ok.failure.value_or(QString()).toStdString();
    EXPECT_EQ(ok.checked.size(), 3) << ok.checked.join(" / ").toStdString();

    const ConnectionTestReport wrong = run(withLogin(tunnelled, db->user, db->password + "-no"));
    ASSERT_TRUE(wrong.failure);
    const QString head = "🔴 Database: Koneksi ke MariaDB (via SSH Tunnel) gagal\nHost: 127.0.0.1:";
    EXPECT_TRUE(wrong.failure->startsWith(head)) << wrong.failure->toStdString();
    const int shownPort = wrong.failure->mid(head.size()).section(' ', 0, 0).toInt();
    EXPECT_GT(shownPort, 0);
    EXPECT_NE(shownPort, db->port);
    EXPECT_TRUE(wrong.failure->contains("  |  User: " + db->user + "\n\nDetail: Error 1045")) << wrong.failure->toStdString();
    EXPECT_EQ(prompt->questions().size(), 1) << "the host key is asked for once, then known";
}

TEST_F(ConnectionTest, HostKeyRuleAppliesAndAnOpenQuestionDoesNotUseUpTheLimit) {
    WF_REQUIRE_SERVER(ssh, "sshd");
    auto p = profile("SSH Only", "unused.invalid", 1);
    sessiontest::routeThroughSsh(p, ssh);

    prompt->setAnswer(false);
    const auto refused = answer(p);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->startsWith("🔴 SSH: Autentikasi gagal ke " + ssh.user + '@' + ssh.host)) << refused->toStdString();
    EXPECT_TRUE(refused->contains("ditolak")) << refused->toStdString();
    EXPECT_TRUE(KnownHostsStore::instance()->lookup(ssh.host, ssh.port).isEmpty());

    // The user takes longer to decide than the step may last; the decision still counts.
    DatabaseService::setStepLimitMs(1000);
    prompt->setHandler([](const HostKeyQuestion &) {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        QTimer::singleShot(3000, qApp, [promise] {
            promise->addResult(true);
            promise->finish();
        });
        return promise->future();
    });
    const auto accepted = answer(p);
    EXPECT_EQ(accepted, std::nullopt) << accepted.value_or(QString()).toStdString();
    EXPECT_FALSE(KnownHostsStore::instance()->lookup(ssh.host, ssh.port).isEmpty());
}

TEST_F(ConnectionTest, SilentServersEndInTheStepLimit) {
    DatabaseService::setStepLimitMs(1500);
    SilentServer silent;
    LoopbackHttpServer http([](const HttpExchange &) { return HttpAnswer{200, "{}", "application/json", true}; });
    Preferences::instance().setString("firestore_endpoint", http.baseUrl());

    struct Silent {
        const char *engine;
        QString host;
        int port;
        QString start;
    } cases[] = {
        {"FTP", "127.0.0.1", silent.serverPort(), "🔴 FTP: Koneksi gagal atau timeout.\n"},
        {"Firestore", "my-project", 443, engineFailure("Firestore", "my-project", 443, "")},
        {"MariaDB", "127.0.0.1", silent.serverPort(), engineFailure("MariaDB", "127.0.0.1", silent.serverPort(), "")},
        {"Redis", "127.0.0.1", silent.serverPort(), engineFailure("Redis", "127.0.0.1", silent.serverPort(), "")},
        {"MongoDB", "127.0.0.1", silent.serverPort(), engineFailure("MongoDB", "127.0.0.1", silent.serverPort(), "")},
        {"PostgreSQL", "127.0.0.1", silent.serverPort(), engineFailure("PostgreSQL", "127.0.0.1", silent.serverPort(), "")},
    };
    for (const Silent &c : cases) {
        QElapsedTimer clock;
        clock.start();
        const auto r = run(profile(c.engine, c.host, c.port, "", "key-123"));
        const qint64 took = clock.elapsed();
        ASSERT_TRUE(r.failure) << c.engine;
        EXPECT_TRUE(r.failure->startsWith(c.start)) << c.engine << ": " << r.failure->toStdString();
        EXPECT_LT(took, 8000) << c.engine;
    }
    EXPECT_GE(silent.accepted, 5);
}

TEST_F(ConnectionTest, FirestoreProbeAsksForOneDocumentAndShowsErrorStatuses) {
    int status = 200;
    LoopbackHttpServer http([&](const HttpExchange &) {
        return HttpAnswer{status, status == 200 ? QByteArray("{\"documents\":[]}")
                                                : QByteArray("{\"error\":{\"code\":403,\"message\":\"denied\"}}")};
    });
    Preferences::instance().setString("firestore_endpoint", http.baseUrl() + "/");

    auto p = profile("Firestore", "my-project", 443, "", "AIzaKey_1");
    EXPECT_EQ(answer(p), std::nullopt);
    p.dbName = "orders";
    status = 403;
    EXPECT_EQ(answer(p), QStringLiteral("🔴 Firestore: HTTP 403\n{\"error\":{\"code\":403,\"message\":\"denied\"}}"));

    const auto requests = http.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/v1/projects/my-project/databases/(default)/documents");
    EXPECT_EQ(requests[0].query.queryItemValue("pageSize"), "1");
    EXPECT_EQ(requests[0].query.queryItemValue("key"), "AIzaKey_1");
    EXPECT_EQ(requests[1].path, "/v1/projects/my-project/databases/orders/documents");
}

TEST(DatabaseServiceText, AddressesAndSchemes) {
    EXPECT_EQ(DatabaseService::buildMongoUri("", "ignored", "db.local", 27017, "admin"), "mongodb://db.local:27017/admin");
    EXPECT_EQ(DatabaseService::buildMongoUri("ad@m:n", "p@ss:w/rd é", "h", 1, "my db"),
              "mongodb://ad%40m%3An:p%40ss%3Aw%2Frd%20%C3%A9@h:1/my db");
    EXPECT_EQ(DatabaseService::uriComponent("Az09-_.!~*'()"), "Az09-_.!~*'()");
    EXPECT_EQ(DatabaseService::uriComponent("a+b=c&d?e#f%"), "a%2Bb%3Dc%26d%3Fe%23f%25");

    const struct {
        const char *in, *out;
    } schemes[] = {{"https://db.example", "db.example"}, {"FTP://files", "files"}, {"sftp://h", "h"},
                   {"http://http://h", "http://h"},      {"ssh://h", "ssh://h"},   {"db.example", "db.example"},
                   {" https://h", " https://h"}};
    for (const auto &c : schemes) EXPECT_EQ(DatabaseService::stripScheme(c.in), c.out) << c.in;
}

class SshClientHelperTest : public ConnectionTest {};

TEST_F(SshClientHelperTest, LogsInToTheChosenHostWithTheProfilesFallbacks) {
    EXPECT_EQ(await(DatabaseService::getSshClient(profile("SSH Only", "", 22))), nullptr);
    auto noHost = profile("SSH Only", "somewhere", 22);
    noHost.useSsh = true;
    EXPECT_EQ(await(DatabaseService::getSshClient(noHost)), nullptr) << "useSsh without an SSH host";

    WF_REQUIRE_SERVER(ssh, "sshd");
    // Without SSH: the profile's own host; the SSH user and password fall back to the profile's.
    auto direct = profile("SSH Only", ssh.host, ssh.port, ssh.user, ssh.password);
    direct.useSshKey = ssh.password.isEmpty(); // a harness without root: keys only
    direct.sshPrivateKey = ssh.extra;
    auto viaJump = profile("MySQL", "db.internal", 3306, ssh.user, ssh.password);
    viaJump.useSsh = true;
    viaJump.sshHost = ssh.host;
    viaJump.sshPort = ssh.port;
    viaJump.useSshKey = true;
    viaJump.sshPrivateKey = ssh.extra;
    viaJump.sshPassword = "not-the-password";
    for (const ConnectionProfile &p : {direct, viaJump}) {
        auto client = await(DatabaseService::getSshClient(p), 60000);
        ASSERT_NE(client, nullptr);
        EXPECT_TRUE(client->isConnected());
        EXPECT_EQ(await(client->exec("echo ok")).stdOut, "ok\n");
        await(client->close());
    }

    auto wrong = direct;
    wrong.useSshKey = false;
    wrong.password += "-no";
    EXPECT_TRUE(failureOf(DatabaseService::getSshClient(wrong), 60000).startsWith("SSH authentication failed"));
}

} // namespace

} // namespace database_service_test
