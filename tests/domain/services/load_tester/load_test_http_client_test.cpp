// The run client against nginx of the test's own (an access log naming each request's
// connection, an HTTPS server with a certificate of a CA made here) and a port whose accept
// queue is full.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "domain/services/load_tester/load_test_engine.h"
#include "domain/services/load_tester/load_test_http_client.h"
#include "support/await.h"
#include "support/loopback_peers.h"

namespace load_test_http_client_test {

using namespace loadtest;

namespace {
bool runTool(const QString &program, const QStringList &args, const QString &dir) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// nginx in a temporary folder: a small static file over HTTP and HTTPS, one log line per
// request with its connection number.
class NginxPeer {
public:
    NginxPeer() {
        if (!QFile::exists("/usr/sbin/nginx") || !m_dir.isValid()) return;
        const QString d = m_dir.path();
        const QStringList caArgs{"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                                 "-days", "2", "-subj", "/CN=Load Test CA"};
        const QStringList csrArgs{"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost"};
        QFile ext(d + "/ext.cnf");
        ext.open(QIODevice::WriteOnly);
        ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
        ext.close();
        const QStringList signArgs{"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                                   "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf"};
        if (!runTool("openssl", caArgs, d) || !runTool("openssl", csrArgs, d) || !runTool("openssl", signArgs, d)) return;
        QDir(d).mkpath("www");
        QDir(d).mkpath("tmp");
        QFile file(d + "/www/small.txt");
        file.open(QIODevice::WriteOnly);
        file.write("small static file\n");
        file.close();
        m_http = testpeers::closedPort();
        m_https = testpeers::closedPort();
        QFile conf(d + "/nginx.conf");
        conf.open(QIODevice::WriteOnly);
        conf.write(QString(R"(daemon off;
master_process off;
pid %1/nginx.pid;
error_log %1/error.log;
events { worker_connections 1024; }
http {
  log_format conns '$connection $connection_requests $status';
  access_log %1/access.log conns;
  client_body_temp_path %1/tmp/body;
  proxy_temp_path %1/tmp/proxy;
  fastcgi_temp_path %1/tmp/fastcgi;
  uwsgi_temp_path %1/tmp/uwsgi;
  scgi_temp_path %1/tmp/scgi;
  keepalive_requests 100000;
  server { listen 127.0.0.1:%2; root %1/www; }
  server { listen 127.0.0.1:%3 ssl; ssl_certificate %1/server.pem; ssl_certificate_key %1/server.key; root %1/www; }
}
)")
                       .arg(d)
                       .arg(m_http)
                       .arg(m_https)
                       .toUtf8());
        conf.close();
        m_process.start("/usr/sbin/nginx", {"-c", d + "/nginx.conf", "-p", d, "-e", d + "/error.log"});
        if (!m_process.waitForStarted(5000)) return;
        m_ready = testawait::spinUntil([this] { return QFile::exists(m_dir.path() + "/nginx.pid"); }, 10000);
    }
    ~NginxPeer() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
        m_process.waitForFinished(2000);
    }
    bool ready() const { return m_ready; }
    QString httpUrl() const { return QString("http://127.0.0.1:%1/small.txt").arg(m_http); }
    QString httpsUrl() const { return QString("https://localhost:%1/small.txt").arg(m_https); }
    QString caFile() const { return m_dir.path() + "/ca.pem"; }
    QStringList logLines() const {
        QFile log(m_dir.path() + "/access.log");
        if (!log.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_http = 0, m_https = 0;
    bool m_ready = false;
};

// One step run to its end; the step keeps the counters.
StepPtr runOne(const QString &url, int iterations, int concurrency) {
    auto p = std::make_shared<Project>("App");
    auto g = std::make_shared<Group>("G");
    auto s = std::make_shared<Step>("S");
    s->url.setText(url);
    g->steps << s;
    p->groups << g;
    auto live = std::make_shared<LiveRun>();
    live->_running = true;
    live->markStart();
    RunSettings settings;
    settings.iterations = iterations;
    settings.concurrency = concurrency;
    auto *run = new Run(live, {RunEntry{p->groups, {}}}, settings, "t", [p] { return QList<ProjectPtr>{p}; });
    bool done = false;
    QObject::connect(run, &Run::finished, [&done](const std::shared_ptr<const RunReport> &) { done = true; });
    run->start();
    EXPECT_TRUE(testawait::spinUntil([&] { return done; }, 60000));
    return s;
}

class LoadTestHttpClientTest : public ::testing::Test {
protected:
    void TearDown() override { HttpClient::runDefaults() = HttpClient::Options{}; }
};
} // namespace

TEST_F(LoadTestHttpClientTest, UsersShareKeptAliveConnections) {
    NginxPeer nginx;
    if (!nginx.ready()) GTEST_SKIP() << "nginx could not be started here";
    const StepPtr s = runOne(nginx.httpUrl(), 200, 5);
    EXPECT_EQ(s->ok, 200);
    ASSERT_TRUE(testawait::spinUntil([&] { return nginx.logLines().size() >= 200; }, 5000));
    QSet<QString> connections;
    for (const QString &line : nginx.logLines()) connections << line.section(' ', 0, 0);
    EXPECT_LE(connections.size(), 5) << "at most one connection per user";
    EXPECT_GE(connections.size(), 1);
}

TEST_F(LoadTestHttpClientTest, HttpsIsVerifiedAgainstTheGivenRoots) {
    NginxPeer nginx;
    if (!nginx.ready()) GTEST_SKIP() << "nginx could not be started here";
    const StepPtr untrusted = runOne(nginx.httpsUrl(), 2, 1);
    EXPECT_EQ(untrusted->networkFail, 2) << "the test CA is not a system root";
    EXPECT_EQ(untrusted->statusCodes, StatusCounts({{0, 2}}));
    HttpClient::runDefaults().caFile = nginx.caFile();
    const StepPtr trusted = runOne(nginx.httpsUrl(), 2, 1);
    EXPECT_EQ(trusted->ok, 2);
    EXPECT_EQ(trusted->statusCodes, StatusCounts({{200, 2}}));
}

TEST_F(LoadTestHttpClientTest, AFullAcceptQueueEndsAtTheRequestLimit) {
    testpeers::FullBacklogPort port;
    ASSERT_NE(port.port(), 0);
    HttpClient::runDefaults().requestLimitMs = 800;
    const StepPtr s = runOne(QString("http://127.0.0.1:%1/").arg(port.port()), 1, 1);
    EXPECT_EQ(s->networkFail, 1);
    ASSERT_EQ(s->latencies.size(), 1);
    EXPECT_GE(s->latencies[0], 700);
    EXPECT_LT(s->latencies[0], 3000);
}

TEST_F(LoadTestHttpClientTest, ClosingAbortsWhatIsPendingWithoutCallingBack) {
    testpeers::SilentServer silent;
    bool called = false;
    {
        HttpClient client(HttpClient::Options{});
        client.send({.url = QString("http://127.0.0.1:%1/").arg(silent.serverPort()).toUtf8()}, [&](HttpResult) { called = true; });
        ASSERT_TRUE(testawait::spinUntil([&] { return silent.accepted == 1; }, 5000));
        EXPECT_EQ(client.pending(), 1);
    }
    EXPECT_TRUE(testawait::spinUntil([&] { return silent.closed == 1; }, 5000)) << "the connection is closed";
    EXPECT_FALSE(called);
}

} // namespace load_test_http_client_test
