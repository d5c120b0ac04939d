// The example sync servers the cloud sync screen hands out (PHP, Node.js, Go), each started as
// a real process on loopback with a temporary data folder: the protocol conformance suite,
// then the safety rules users rely on when they run an example as it is.
#include <QCryptographicHash>
#include <QDir>
#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <map>

#include "core/utils/json.h"
#include "support/curl_client.h"
#include "support/loopback_peers.h"
#include "support/python_oracle.h"
#include "support/sync_conformance.h"

namespace example_sync_servers_test {

namespace {

enum class Lang { php, node, go };

QString exampleDir() { return QDir::cleanPath(QStringLiteral(WF_TEST_SOURCE_DIR "/../sync-server-example")); }

struct ExampleOptions {
    QString localNetworks;     // empty: the server's default
    bool behindProxy = false;  // the TLS-proxy switch
    QString dataDir;           // empty: a fresh temporary folder
};

// One example server process, in a session of its own so that `go run`'s child goes with it.
class ExampleSyncRunning : public sync_conformance::RunningSyncServer {
public:
    ~ExampleSyncRunning() override {
        if (m_process.processId() > 0) ::kill(-pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(5000);
    }
    QString baseUrl() const override { return QStringLiteral("http://127.0.0.1:%1/api/v1").arg(m_port); }
    QString dataDir() const { return m_dataDir; }
    QByteArray log() { return m_process.readAllStandardOutput() + m_process.readAllStandardError(); }

    static std::unique_ptr<ExampleSyncRunning> start(Lang lang, const ExampleOptions &options, QString *reason) {
        const char *tool = lang == Lang::php ? "php" : lang == Lang::node ? "node" : "go";
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool));
        if (program.isEmpty()) {
            *reason = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
            return nullptr;
        }
        auto s = std::unique_ptr<ExampleSyncRunning>(new ExampleSyncRunning);
        s->m_port = testpeers::closedPort();
        s->m_dataDir = options.dataDir.isEmpty() ? s->m_folder.filePath(QStringLiteral("data")) : options.dataDir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SYNC_HOST"), QStringLiteral("127.0.0.1"));
        env.insert(QStringLiteral("SYNC_PORT"), QString::number(s->m_port));
        env.insert(QStringLiteral("SYNC_DATA_DIR"), s->m_dataDir);
        if (!options.localNetworks.isEmpty()) env.insert(QStringLiteral("SYNC_LOCAL_NETWORKS"), options.localNetworks);
        if (options.behindProxy) env.insert(QStringLiteral("SYNC_BEHIND_TLS_PROXY"), QStringLiteral("1"));
        QStringList args;
        if (lang == Lang::php) {
            args = {QStringLiteral("-S"), QStringLiteral("127.0.0.1:%1").arg(s->m_port), QStringLiteral("-t"), exampleDir() + QStringLiteral("/php")};
        } else if (lang == Lang::node) {
            args = {exampleDir() + QStringLiteral("/node/server.js")};
        } else {
            // Nothing is fetched, and the build cache stays out of the user's home.
            env.insert(QStringLiteral("GOFLAGS"), QStringLiteral("-mod=mod"));
            env.insert(QStringLiteral("GOPROXY"), QStringLiteral("off"));
            env.insert(QStringLiteral("GOCACHE"), goHome().filePath(QStringLiteral("cache")));
            env.insert(QStringLiteral("GOPATH"), goHome().filePath(QStringLiteral("path")));
            // `go run` builds in a folder it removes only when it ends by itself; this one goes
            // with the server's folder after the kill.
            const QString goTmp = s->m_folder.filePath(QStringLiteral("gotmp"));
            QDir().mkpath(goTmp);
            env.insert(QStringLiteral("GOTMPDIR"), goTmp);
            args = {QStringLiteral("run"), QStringLiteral(".")};
            s->m_process.setWorkingDirectory(exampleDir() + QStringLiteral("/go"));
        }
        s->m_process.setProcessEnvironment(env);
        s->m_process.setChildProcessModifier([] { ::setsid(); });
        s->m_process.start(program, args);
        // The first `go run` compiles; the others start at once.
        const int limitMs = lang == Lang::go ? 120000 : 20000;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < limitMs) {
            if (s->m_process.state() == QProcess::NotRunning) {
                *reason = QStringLiteral("%1 ended: %2").arg(QString::fromLatin1(tool), QString::fromUtf8(s->log()));
                return nullptr;
            }
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(s->m_port));
            if (probe.waitForConnected(200)) return s;
            QThread::msleep(50);
        }
        *reason = QStringLiteral("%1 did not listen within %2 ms").arg(QString::fromLatin1(tool)).arg(limitMs);
        return nullptr;
    }

private:
    ExampleSyncRunning() = default;
    static QTemporaryDir &goHome() {
        static QTemporaryDir dir;
        return dir;
    }
    QTemporaryDir m_folder;
    QString m_dataDir;
    int m_port = 0;
    QProcess m_process;
};

template <Lang L> std::unique_ptr<sync_conformance::RunningSyncServer> startExample(QString *reason) {
    return ExampleSyncRunning::start(L, {}, reason);
}

const char *nameOfLang(Lang lang) { return lang == Lang::php ? "php" : lang == Lang::node ? "node" : "go"; }

Json bodyOf(const curlclient::Answer &a) {
    try {
        return Json::parse(a.body.toStdString());
    } catch (const Json::exception &) {
        return Json();
    }
}

curlclient::Answer postJson(const ExampleSyncRunning &server, const QString &path, const QByteArray &json, const QStringList &extra = {}) {
    return curlclient::curl(QStringList{"-X", "POST", "-H", "Content-Type: application/json", "--data-binary", QString::fromUtf8(json)} + extra +
                            QStringList{server.baseUrl() + path});
}

class ExampleSyncServer : public ::testing::TestWithParam<Lang> {
protected:
    std::unique_ptr<ExampleSyncRunning> start(const ExampleOptions &options = {}) {
        QString reason;
        auto s = ExampleSyncRunning::start(GetParam(), options, &reason);
        if (!s) ADD_FAILURE() << reason.toStdString();
        return s;
    }
    void SetUp() override {
        const char *tool = nameOfLang(GetParam());
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " is not installed";
        if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty()) GTEST_SKIP() << "curl is not installed";
    }
};

} // namespace

using SyncConformance = sync_conformance::SyncConformance;
INSTANTIATE_TEST_SUITE_P(ExampleSyncServers, SyncConformance,
                         ::testing::Values(sync_conformance::SyncServerTarget{"php", &startExample<Lang::php>},
                                           sync_conformance::SyncServerTarget{"node", &startExample<Lang::node>},
                                           sync_conformance::SyncServerTarget{"go", &startExample<Lang::go>}),
                         sync_conformance::nameOf);

// Plain HTTP from outside the local-only networks is refused unless a TLS proxy is said to sit
// in front; 127.0.0.2 stands for an outside address once only 127.0.0.1 is local.
TEST_P(ExampleSyncServer, PlainHttpFromOutsideNeedsTheProxySwitch) {
    struct Case {
        bool behindProxy;
        const char *from;
        int status;
        const char *error;
    };
    const Case cases[] = {
        {false, "127.0.0.1", 200, ""},
        {false, "127.0.0.2", 403, "https_required"},
        {true, "127.0.0.2", 200, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.behindProxy ? " behind the proxy" : " direct"));
        auto server = start({QStringLiteral("127.0.0.1/32"), c.behindProxy, {}});
        ASSERT_TRUE(server);
        const auto health = curlclient::curl({"--interface", QString::fromLatin1(c.from), server->baseUrl() + "/health"});
        EXPECT_EQ(health.status, c.status) << health.raw.toStdString();
        const auto reg = postJson(*server, "/auth/register", R"({"username":"ana","password":"kuda-benar-9"})",
                                  {"--interface", QString::fromLatin1(c.from)});
        EXPECT_EQ(reg.status, c.status) << reg.raw.toStdString();
        if (c.status != 200) {
            EXPECT_EQ(bodyOf(reg).value("error", ""), c.error);
            EXPECT_FALSE(bodyOf(reg).value("message", "").empty());
        }
    }
}

// A data folder that cannot be made (a plain file holds its place) is reported by /health,
// and every other request fails as the server's own error, not as success.
TEST_P(ExampleSyncServer, HealthReportsAnUnusableDataFolder) {
    QTemporaryDir dir;
    const QString blocked = dir.filePath(QStringLiteral("data"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a folder");
    file.close();
    auto server = start({{}, false, blocked});
    ASSERT_TRUE(server);
    const auto health = curlclient::curl({server->baseUrl() + "/health"});
    const Json h = bodyOf(health);
    EXPECT_EQ(h.value("ok", true), false) << health.raw.toStdString();
    ASSERT_TRUE(h.contains("db_error") && h["db_error"].is_string());
    EXPECT_FALSE(h["db_error"].get<std::string>().empty());
    const auto reg = postJson(*server, "/auth/register", R"({"username":"ana","password":"kuda-benar-9"})");
    EXPECT_EQ(reg.status, 500);
    EXPECT_EQ(bodyOf(reg).value("error", ""), "server_error");
}

// The 16 MiB limit: a body over it is refused before it is read, one well under it (above
// PHP's own default post limit of 8 MiB) is stored.
TEST_P(ExampleSyncServer, BodyLimit) {
    auto server = start();
    ASSERT_TRUE(server);
    ASSERT_EQ(postJson(*server, "/auth/register", R"({"username":"ana","password":"kuda-benar-9"})").status, 200);
    const Json login = bodyOf(postJson(*server, "/auth/login", R"({"username":"ana","password":"kuda-benar-9"})"));
    ASSERT_TRUE(login.contains("token"));
    const QString auth = QStringLiteral("Authorization: Bearer ") + QString::fromStdString(login["token"].get<std::string>());

    QTemporaryDir dir;
    auto pushOf = [&](qsizetype dataBytes, const char *name, bool waitsForContinue = true) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"records":[{"id":"r1","type":"note","nonce":"bm9uY2U=","updated_at":1700000000000,"data":")");
        f.write(QByteArray(dataBytes, 'A'));
        f.write(R"("}]})");
        f.close();
        QStringList args{"-X", "POST", "-H", "Content-Type: application/json", "-H", auth, "--data-binary", "@" + path};
        if (!waitsForContinue) args << "-H" << "Expect:";
        return curlclient::curl(args << server->baseUrl() + "/sync/push", 60000);
    };
    // A client waiting for "100 Continue" and one sending the body at once both get the answer,
    // not a reset connection.
    for (const bool waits : {true, false}) {
        SCOPED_TRACE(waits ? "waits for 100 Continue" : "sends at once");
        const auto over = pushOf(16 * 1024 * 1024, "over.json", waits);
        EXPECT_EQ(over.status, 413) << over.errors.toStdString();
        EXPECT_EQ(bodyOf(over).value("error", ""), "payload_too_large");
    }
    const auto under = pushOf(9 * 1024 * 1024, "under.json");
    EXPECT_EQ(under.status, 200) << under.body.left(300).toStdString();
    EXPECT_EQ(bodyOf(under).value("server_rev", 0), 1);
}

// What the data file keeps of an account: neither the password nor a token in any form a
// reader of the file could replay.
TEST_P(ExampleSyncServer, DataFileHoldsNoPasswordOrToken) {
    auto server = start();
    ASSERT_TRUE(server);
    const QByteArray password = "kuda-benar-rahasia-9";
    ASSERT_EQ(postJson(*server, "/auth/register", R"({"username":"ana","password":")" + password + R"("})").status, 200);
    const Json login = bodyOf(postJson(*server, "/auth/login", R"({"username":"ana","password":")" + password + R"("})"));
    ASSERT_TRUE(login.contains("token"));
    const QByteArray token = QByteArray::fromStdString(login["token"].get<std::string>());
    const auto pushed = postJson(*server, "/sync/push",
                                 R"({"records":[{"id":"n1","type":"note","data":"ZGF0YQ==","nonce":"bm9uY2U=","updated_at":1}]})",
                                 {"-H", QStringLiteral("Authorization: Bearer ") + QString::fromLatin1(token)});
    ASSERT_EQ(pushed.status, 200) << pushed.raw.toStdString();

    QFile data(QDir(server->dataDir()).filePath(QStringLiteral("sync-data.json")));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    const QByteArray held = data.readAll();
    EXPECT_TRUE(held.contains("ZGF0YQ==")) << "the record is kept as sent";
    for (const QByteArray &secret : {password, password.toBase64(), token, QByteArray::fromHex(token).toBase64()})
        EXPECT_FALSE(held.contains(secret)) << secret.toStdString();
    const QString log = QString::fromUtf8(server->log());
    EXPECT_FALSE(log.contains(QString::fromLatin1(password)) || log.contains(QString::fromLatin1(token)));
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleSyncServer, ::testing::Values(Lang::php, Lang::node, Lang::go),
                         [](const ::testing::TestParamInfo<Lang> &info) { return std::string(nameOfLang(info.param)); });

// The archive the screen hands out: exactly the example's files, byte for byte, and the same
// bytes from every build whatever the files' own times are.
namespace {

// Name -> SHA-256 (hex) of the example's files, as a user's checkout holds them; folders a
// server run in place leaves behind are not part of it.
std::map<std::string, std::string> exampleFiles(const QString &root) {
    std::map<std::string, std::string> out;
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        if (rel.split(QLatin1Char('/')).constFirst().startsWith(QLatin1Char('.')) ||
            QRegularExpression(QStringLiteral("(^|/)(data|php-data|node_modules)/")).match(rel).hasMatch())
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        out[rel.toStdString()] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
    }
    return out;
}

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ExampleServerArchive, HoldsExactlyTheExampleFiles) {
    const QByteArray zip = readAll(QStringLiteral(":/assets/cloud_sync_server_example.zip"));
    ASSERT_FALSE(zip.isEmpty());
    const char *script = R"(
import hashlib, io, json, sys, zipfile
z = zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read()))
print(json.dumps({i.filename: hashlib.sha256(z.read(i)).hexdigest() for i in z.infolist()}))
)";
    const auto listed = testpy::runPython(QString::fromLatin1(script), zip);
    if (!listed) GTEST_SKIP() << "python3 is not installed";
    const Json names = Json::parse(listed->toStdString());
    std::map<std::string, std::string> inZip;
    for (const auto &[name, hash] : names.items()) inZip[name] = hash.get<std::string>();
    const auto files = exampleFiles(exampleDir());
    EXPECT_EQ(inZip, files);
    for (const char *must : {"README.md", "php/index.php", "node/package.json", "node/server.js", "go/go.mod", "go/main.go"})
        EXPECT_TRUE(files.count(must)) << must;
}

TEST(ExampleServerArchive, PackingIsReproducible) {
    const QString python = testpy::pythonProgram();
    if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
    // A copy of the sources whose files get other times between the two packings.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("src"));
    for (const auto &[name, hash] : exampleFiles(exampleDir())) {
        const QString rel = QString::fromStdString(name);
        QDir().mkpath(QFileInfo(copy + QLatin1Char('/') + rel).path());
        ASSERT_TRUE(QFile::copy(exampleDir() + QLatin1Char('/') + rel, copy + QLatin1Char('/') + rel));
    }
    const QString packer = QStringLiteral(WF_TEST_SOURCE_DIR "/../scripts/pack_sync_example.py");
    auto pack = [&](const char *out) {
        QProcess p;
        p.start(python, {packer, copy, dir.filePath(QString::fromLatin1(out))});
        EXPECT_TRUE(p.waitForFinished(60000)) << out;
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return readAll(dir.filePath(QString::fromLatin1(out)));
    };
    const QByteArray first = pack("first.zip");
    QDirIterator it(copy, QDir::Files, QDirIterator::Subdirectories);
    const QDateTime later = QDateTime::currentDateTime().addDays(3);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(later, QFileDevice::FileModificationTime);
        f.setFileTime(later, QFileDevice::FileAccessTime);
    }
    const QByteArray second = pack("second.zip");
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, readAll(QStringLiteral(":/assets/cloud_sync_server_example.zip"))) << "the build packs the same way";
}

} // namespace example_sync_servers_test
