// The capture server on loopback with curl as the caller and httpbin as the forward target.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryFile>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/json.h"
#include "support/curl_client.h"
#include "domain/services/webhook_inspector/webhook_capture_server.h"
#include "support/loopback_peers.h"
#include "support/test_env.h"

namespace {

struct HookRig {
    explicit HookRig(WebhookServerOptions options = {1024, 300, 600}) : server(options) {
        server.start(0, false);
        QObject::connect(&server, &WebhookCaptureServer::captured, [this](const WebhookCapture &c) { captures << c; });
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(server.port()).arg(path); }
    WebhookCaptureServer server;
    QList<WebhookCapture> captures;
};

void expectHookCors(const curlclient::Answer &a) {
    EXPECT_EQ(a.header("access-control-allow-origin"), "*");
    EXPECT_EQ(a.header("access-control-allow-methods"), "*");
    EXPECT_EQ(a.header("access-control-allow-headers"), "*");
}

} // namespace

TEST(WebhookCaptureServer, CapturesAnyMethodAndAnswersWithTheFixedReply) {
    HookRig rig;
    EXPECT_EQ(rig.server.boundAddress(), QHostAddress(QHostAddress::LocalHost));
    const auto first = curlclient::curl({"-X", "POST", "-H", "Content-Type: application/json", "-d", R"({"a":1})", rig.url("/hook?x=1")});
    ASSERT_EQ(first.exitCode, 0) << first.errors.constData();
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.header("content-type"), "application/json");
    EXPECT_EQ(first.body, R"({"ok":true})");
    expectHookCors(first);
    ASSERT_EQ(rig.captures.size(), 1);
    const WebhookCapture &c = rig.captures[0];
    EXPECT_EQ(c.id, 1);
    EXPECT_EQ(c.method, "POST");
    EXPECT_EQ(c.path, "/hook");
    EXPECT_EQ(c.query, "x=1");
    EXPECT_EQ(c.body, R"({"a":1})");
    EXPECT_EQ(c.remote, "127.0.0.1");
    EXPECT_EQ(c.headers.first().first, "host");

    QTemporaryFile binary;
    ASSERT_TRUE(binary.open());
    binary.write(QByteArray("\xFF\xFE\x80\x81\xC3\x28\xA0\xA1\xE2\x28\xA1\xF0", 12));
    binary.close();
    EXPECT_EQ(curlclient::curl({"-X", "get", "--data-binary", "@" + binary.fileName(), rig.url("/bin")}).status, 200);
    ASSERT_EQ(rig.captures.size(), 2);
    EXPECT_EQ(rig.captures[1].method, "get");
    EXPECT_EQ(rig.captures[1].body, "<12 byte biner>");

    // Chunked upload, then a second request on the same connection.
    const auto chunked = curlclient::curl({"-v", "-H", "Transfer-Encoding: chunked", "--data-binary", "abc'def", rig.url("/c"), rig.url("/d")});
    EXPECT_TRUE(chunked.errors.contains("Re-using existing connection") || chunked.errors.contains("Reusing existing connection"))
        << chunked.errors.constData();
    ASSERT_EQ(rig.captures.size(), 4);
    EXPECT_EQ(rig.captures[2].body, "abc'def");
    EXPECT_EQ(rig.captures[3].path, "/d");
    EXPECT_EQ(rig.server.counter(), 4);

    rig.server.setReplyFields({"abc", "text/plain; charset=iso-8859-1", QString::fromUtf8("é")});
    const auto latin = curlclient::curl({rig.url("/l")});
    EXPECT_EQ(latin.status, 200);
    EXPECT_EQ(latin.header("content-type"), "text/plain; charset=iso-8859-1");
    EXPECT_EQ(latin.body, "\xE9");
}

TEST(WebhookCaptureServer, BodyOverTheLimitGets413AndANote) {
    HookRig rig;
    const auto a = curlclient::curl({"--data-binary", QString(2000, u'x'), rig.url("/big")});
    EXPECT_EQ(a.status, 413);
    expectHookCors(a);
    ASSERT_EQ(rig.captures.size(), 1);
    EXPECT_EQ(rig.captures[0].body, AppStrings::of("webhook_body_too_large").arg(1024 / (1024.0 * 1024.0), 0, 'g', 4));
    EXPECT_EQ(a.body, rig.captures[0].body.toUtf8());
}

TEST(WebhookCaptureServer, ForwardsToTheTarget) {
    WF_REQUIRE_SERVER(httpbin, "HTTPBIN");
    HookRig rig({1024, 5000, 10000});
    rig.server.setForward(true, QStringLiteral("http://%1:%2").arg(httpbin.host).arg(httpbin.port));
    const auto a = curlclient::curl({"-X", "PATCH", "-H", "X-Probe: 1", "-H", "Content-Type: application/octet-stream", "--data-binary", "raw bytes", rig.url("/anything/a/b?c=d")});
    ASSERT_EQ(a.status, 200) << a.raw.constData();
    expectHookCors(a);
    EXPECT_FALSE(a.hasHeader("transfer-encoding"));
    const Json echoed = Json::parse(a.body.toStdString());
    EXPECT_EQ(echoed["method"], "PATCH");
    EXPECT_EQ(echoed["args"]["c"], "d");
    EXPECT_EQ(echoed["data"], "raw bytes");
    EXPECT_EQ(echoed["headers"]["X-Probe"], "1");
    // The target's own Host, not the capture server's.
    EXPECT_EQ(echoed["headers"]["Host"], QStringLiteral("%1:%2").arg(httpbin.host).arg(httpbin.port).toStdString());
    ASSERT_EQ(rig.captures.size(), 1);
    EXPECT_EQ(rig.captures[0].method, "PATCH");
}

TEST(WebhookCaptureServer, ForwardFailuresAnswer502) {
    testpeers::FullBacklogPort backlog;
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    HookRig rig;
    const struct {
        const char *name;
        QString target;
        QString errorPart;
    } cases[] = {
        {"target down", QStringLiteral("http://127.0.0.1:%1").arg(testpeers::closedPort()), QString()},
        {"full accept queue", QStringLiteral("http://127.0.0.1:%1").arg(backlog.port()), QString()},
        {"silent target", QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()), QString()},
        {"itself", QStringLiteral("http://localhost:%1").arg(rig.server.port()), AppStrings::of("webhook_forward_self")},
    };
    for (const auto &c : cases) {
        rig.server.setForward(true, c.target);
        const auto a = curlclient::curl({rig.url("/x")});
        EXPECT_EQ(a.status, 502) << c.name;
        EXPECT_TRUE(a.body.startsWith("forward error: ")) << c.name << a.body.constData();
        if (!c.errorPart.isEmpty()) {
            EXPECT_EQ(a.body, "forward error: " + c.errorPart.toUtf8()) << c.name;
        }
    }
    EXPECT_EQ(rig.captures.size(), 4);
}

TEST(WebhookCaptureServer, LocalNetworkSwitchBindsAllAddresses) {
    WebhookCaptureServer server({1024, 300, 600});
    server.start(0, true);
    EXPECT_EQ(server.boundAddress(), QHostAddress(QHostAddress::AnyIPv4));
    server.stop();
    EXPECT_FALSE(server.running());
    QTcpServer held;
    ASSERT_TRUE(held.listen(QHostAddress::LocalHost, 0));
    EXPECT_THROW(server.start(held.serverPort(), false), AppException);
    EXPECT_FALSE(server.running());
}
