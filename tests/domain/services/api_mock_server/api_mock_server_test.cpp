// The mock server on loopback, with curl as its client.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include "support/curl_client.h"
#include "domain/services/api_mock_server/api_mock_server.h"

namespace {

MockRoute mockServerRoute(const QString &method, const QString &path, int status, const QString &body, bool example) {
    MockRoute r;
    r.method = method;
    r.path = path;
    r.status = status;
    r.body = body;
    r.hasExample = example;
    return r;
}

QString at(int port, const QString &path) { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path); }

} // namespace

TEST(ApiMockServer, AnswersWithCrossOriginHeadersAndLogsEachAnswer) {
    ApiMockServer server;
    server.start(0, {mockServerRoute("GET", "/users/:id", 201, R"({"id": 1})", true), mockServerRoute("GET", "/hello", 200, "hello", true)});
    ASSERT_TRUE(server.running());
    const int port = *server.port();
    const struct {
        QStringList args;
        int status;
        QByteArray type, body;
    } cases[] = {
        {{at(port, "/users/7")}, 201, "application/json; charset=utf-8", R"({"id": 1})"},
        {{"-X", "POST", "-d", "x", at(port, "/hello")}, 200, "text/plain; charset=utf-8", "hello"},
        {{at(port, "/missing?q=1")}, 404, "application/json; charset=utf-8",
         R"({"mock":true,"matched":false,"endpoint":"/missing","message":"No mock route for GET /missing"})"},
        {{"-X", "OPTIONS", at(port, "/hello")}, 204, {}, {}},
        {{"-X", "OPTIONS", at(port, "/unknown")}, 204, {}, {}},
    };
    for (const auto &c : cases) {
        const auto a = curlclient::curl(c.args);
        ASSERT_EQ(a.exitCode, 0) << a.errors.constData();
        EXPECT_EQ(a.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_EQ(a.header("content-type"), c.type) << c.args.join(' ').toStdString();
        EXPECT_EQ(a.body, c.body) << c.args.join(' ').toStdString();
        EXPECT_EQ(a.header("access-control-allow-origin"), "*");
        EXPECT_EQ(a.header("access-control-allow-methods"), "GET, POST, PUT, PATCH, DELETE, HEAD, OPTIONS");
        EXPECT_EQ(a.header("access-control-allow-headers"), "*, Content-Type, Authorization");
        EXPECT_EQ(a.header("access-control-max-age"), "86400");
    }
    ASSERT_EQ(server.log().size(), 5);
    const MockLogEntry &newest = server.log().first();
    EXPECT_EQ(newest.method, "OPTIONS");
    EXPECT_EQ(newest.path, "/unknown");
    EXPECT_EQ(newest.status, 204);
    EXPECT_TRUE(newest.matched);
    EXPECT_EQ(server.log()[2].status, 404);
    EXPECT_FALSE(server.log()[2].matched);
    EXPECT_EQ(server.log()[3].method, "POST");
    EXPECT_TRUE(server.log()[3].matched);
    EXPECT_EQ(server.log().last().path, "/users/7");
}

TEST(ApiMockServer, LogKeepsTheNewest300AndClears) {
    ApiMockServer server;
    QSignalSpy changes(&server, &ApiMockServer::logChanged);
    for (int i = 0; i < 301; ++i) server._log("GET", "/n" + QString::number(i), 200, true);
    ASSERT_EQ(server.log().size(), 300);
    EXPECT_EQ(server.log().first().path, "/n300");
    EXPECT_EQ(server.log().last().path, "/n1");
    EXPECT_EQ(changes.size(), 301);
    server.clearLog();
    EXPECT_TRUE(server.log().isEmpty());
    EXPECT_EQ(changes.size(), 302);
}

TEST(ApiMockServer, StartFailuresAndLoopbackOnly) {
    ApiMockServer server;
    server.start(0, {});
    const int port = *server.port();
    try {
        server.start(port + 1, {mockServerRoute("GET", "/x", 200, "", false)});
        ADD_FAILURE() << "second start passed";
    } catch (const MockServerException &e) {
        EXPECT_EQ(e.message(), "Server sudah berjalan di port " + QString::number(port));
    }
    EXPECT_TRUE(server.running());
    EXPECT_TRUE(server.routes().isEmpty());
    EXPECT_EQ(curlclient::curl({at(port, "/")}).status, 404);

    EXPECT_EQ(server.boundAddress(), QHostAddress(QHostAddress::LocalHost));

    ApiMockServer other;
    try {
        other.start(port, {mockServerRoute("GET", "/kept", 200, "", false)});
        ADD_FAILURE() << "bind on a held port passed";
    } catch (const MockServerException &e) {
        EXPECT_TRUE(e.message().startsWith("Gagal bind port " + QString::number(port) + ": ")) << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith(". Kemungkinan port sedang dipakai — coba port lain.")) << e.message().toStdString();
    }
    EXPECT_FALSE(other.running());
    EXPECT_FALSE(other.port().has_value());
    ASSERT_EQ(other.routes().size(), 1);
}

TEST(ApiMockServer, StopDropsOpenConnectionsAndFreesThePort) {
    ApiMockServer server;
    QSignalSpy running(&server, &ApiMockServer::runningChanged);
    server.start(0, {mockServerRoute("GET", "/x", 200, "x", true)});
    const int port = *server.port();
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, quint16(port));
    ASSERT_TRUE(client.waitForConnected(3000));
    client.write("GET /x HTTP/1.1\r\nHost: a\r\n\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(client.bytesAvailable() > 0, 5000);
    server.stop();
    EXPECT_FALSE(server.running());
    EXPECT_FALSE(server.port().has_value());
    EXPECT_EQ(running.size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, 5000);
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, quint16(port)));
    again.close();
    EXPECT_EQ(server.log().size(), 1);

    // After dispose the values still change but tell no one.
    server.dispose();
    server._log("GET", "/late", 200, true);
    EXPECT_EQ(server.log().first().path, "/late");
    server.start(0, {});
    server.stop();
    EXPECT_EQ(running.size(), 2);
}
