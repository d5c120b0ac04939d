// The mock server page offscreen: routes from a collection, the port check, the running looks,
// the layout break and closing while running.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <memory>

#include "core/theme/app_theme.h"
#include "support/curl_client.h"
#include "presentation/screens/api_mock_server/api_mock_server_screen.h"

namespace {

ApiRequest mockRequest(const QString &id, const QString &method, const QString &url, const QString &name = {}) {
    ApiRequest r;
    r.id = id;
    r.method = method;
    r.url = url;
    r.name = name;
    return r;
}

SavedResponse mockExample(const QString &requestId, int status, const QString &body) {
    SavedResponse s;
    s.id = requestId + QString::number(status);
    s.requestId = requestId;
    s.statusCode = status;
    s.responseBody = body;
    s.savedAt = ApiTime::now();
    return s;
}

int freeMockPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class ApiMockServerScreenTest : public ::testing::Test {
protected:
    std::unique_ptr<ApiMockServerScreen> open(const QList<ApiRequest> &requests, const QList<SavedResponse> &saved, int width = 1000) {
        auto s = std::make_unique<ApiMockServerScreen>(requests, saved, QStringLiteral("Shop"));
        s->resize(width, 700);
        s->show();
        QTest::qWait(10);
        return s;
    }
    static QPushButton *button(QWidget *w, const char *name) { return w->findChild<QPushButton *>(name); }
};

} // namespace

TEST_F(ApiMockServerScreenTest, BuildsRoutesFromTheNewestExamplesInCodeUnitOrder) {
    const QList<ApiRequest> requests{mockRequest("a", "get", "{{base}}/users/{id}"), mockRequest("b", "GET", "{{base}}/users/me", "Me"),
                                     mockRequest("c", "GET", "{{base}}/users/:id"), mockRequest("d", "post", "http://h:1/users")};
    const QList<SavedResponse> saved{mockExample("b", 201, R"({"id": 1})"), mockExample("b", 500, "old"), mockExample("x", 404, "")};
    const QList<MockRoute> routes = ApiMockServerScreen::_buildRoutes(requests, saved);
    ASSERT_EQ(routes.size(), 4);
    QStringList paths;
    for (const MockRoute &r : routes) paths << r.method + u' ' + r.path;
    EXPECT_EQ(paths, (QStringList{"POST /users", "GET /users/:id", "GET /users/me", "GET /users/{id}"}));
    EXPECT_EQ(routes[2].status, 201);
    EXPECT_TRUE(routes[2].hasExample);
    EXPECT_EQ(routes[2].name, "Me");
    EXPECT_EQ(routes[0].status, 200);
    EXPECT_FALSE(routes[0].hasExample);
    EXPECT_EQ(ApiMockServerScreen::_two(7), "07");
    EXPECT_EQ(ApiMockServerScreen::_two(23), "23");

    auto screen = open({mockRequest("b", "GET", "/users/me"), mockRequest("n", "GET", "/none")}, saved);
    EXPECT_EQ(screen->routeTexts(), (QStringList{"GET /none 200 No example — returns {\"mock\": true}",
                                                 "GET /users/me 201 Has saved example response"}));
    screen->portField()->setText(QString::number(freeMockPort()));
    screen->_start();
    ASSERT_TRUE(screen->server()->running());
    const auto a = curlclient::curl({screen->_baseUrl() + "/users/me"});
    EXPECT_EQ(a.status, 201);
    EXPECT_EQ(a.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(a.body, R"({"id": 1})");
    curlclient::curl({screen->_baseUrl() + "/elsewhere"});
    QTRY_COMPARE_WITH_TIMEOUT(screen->logTexts().size(), 2, 3000);
    EXPECT_TRUE(screen->logTexts()[0].endsWith("GET /elsewhere ? 404")) << screen->logTexts()[0].toStdString();
    EXPECT_TRUE(screen->logTexts()[1].endsWith("GET /users/me 201")) << screen->logTexts()[1].toStdString();
    button(screen.get(), "mockClearLog")->click();
    QTRY_VERIFY_WITH_TIMEOUT(screen->logTexts().isEmpty(), 3000);
    EXPECT_TRUE(screen->findChild<QLabel *>("mockWaiting")->isVisible());
}

TEST_F(ApiMockServerScreenTest, PortCheckAndRunningLooks) {
    auto screen = open({}, {});
    EXPECT_EQ(screen->portField()->text(), "8081");
    EXPECT_EQ(screen->portField()->maxLength(), 5);
    EXPECT_TRUE(screen->findChild<QLabel *>("mockNoRoutes")->isVisible());
    EXPECT_EQ(screen->findChild<QLabel *>("mockRouteCount")->text(), "0 routes");
    for (const char *bad : {"0", "70000", "", "abc"}) {
        screen->portField()->setText(bad);
        screen->_start();
        EXPECT_EQ(screen->error(), "Port tidak valid (1–65535)") << bad;
        EXPECT_FALSE(screen->server()->running()) << bad;
    }
    EXPECT_TRUE(screen->findChild<QLabel *>("mockError")->isVisible());

    const int port = freeMockPort();
    screen->portField()->setText(QString::number(port));
    screen->_start();
    ASSERT_TRUE(screen->server()->running());
    EXPECT_FALSE(screen->error().has_value());
    EXPECT_FALSE(screen->findChild<QLabel *>("mockError")->isVisible());
    EXPECT_FALSE(screen->portField()->isEnabled());
    EXPECT_TRUE(button(screen.get(), "mockStop")->isVisible());
    EXPECT_FALSE(button(screen.get(), "mockStart")->isVisible());
    EXPECT_EQ(screen->_baseUrl(), "http://localhost:" + QString::number(port));
    EXPECT_EQ(screen->findChild<QLabel *>("mockBaseUrl")->text(), screen->_baseUrl());
    EXPECT_EQ(screen->findChild<QLabel *>("mockState")->text(), "Running");
    button(screen.get(), "mockCopyUrl")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), screen->_baseUrl());
    EXPECT_EQ(curlclient::curl({"-X", "OPTIONS", screen->_baseUrl() + "/x"}).status, 204);
    EXPECT_EQ(curlclient::curl({screen->_baseUrl() + "/x"}).status, 404);

    // A second page on the same port fails with the server's text on the error line.
    auto other = open({}, {});
    other->portField()->setText(QString::number(port));
    other->_start();
    ASSERT_TRUE(other->error().has_value());
    EXPECT_TRUE(other->error()->startsWith("Gagal bind port " + QString::number(port) + ": "));
    EXPECT_TRUE(other->server()->log().isEmpty());

    button(screen.get(), "mockStop")->click();
    EXPECT_FALSE(screen->server()->running());
    EXPECT_TRUE(screen->portField()->isEnabled());
    EXPECT_EQ(screen->findChild<QLabel *>("mockState")->text(), "Stopped");
}

TEST_F(ApiMockServerScreenTest, PanelsSideBySideFrom720) {
    auto screen = open({mockRequest("a", "GET", "/a")}, {}, 719);
    EXPECT_FALSE(screen->sideBySide());
    screen->resize(720, 700);
    QTest::qWait(5);
    EXPECT_TRUE(screen->sideBySide());
    const QWidget *routes = screen->findChild<QWidget *>("mockRoutesPanel");
    const QWidget *log = screen->findChild<QWidget *>("mockLogPanel");
    EXPECT_NEAR(double(routes->width()) / log->width(), 1.5, 0.1);
}

TEST_F(ApiMockServerScreenTest, ClosingWhileRunningStopsAtOnceAndALateAnswerLogsUnseen) {
    auto screen = open({mockRequest("a", "GET", "/a")}, {});
    const int port = freeMockPort();
    screen->portField()->setText(QString::number(port));
    screen->_start();
    const QSharedPointer<ApiMockServer> server = screen->server();
    ASSERT_TRUE(server->running());
    int seen = 0;
    QObject::connect(server.data(), &ApiMockServer::logChanged, [&] { ++seen; });
    screen.reset();
    EXPECT_FALSE(server->running());
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, quint16(port)));
    server->_log("GET", "/a", 200, true);
    EXPECT_EQ(server->log().size(), 1);
    EXPECT_EQ(seen, 0);
}

TEST_F(ApiMockServerScreenTest, Screenshots) {
    const QString out = qEnvironmentVariable("WF_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT_DIR not set";
    QDir().mkpath(out);
    const QList<ApiRequest> requests{mockRequest("a", "GET", "{{base}}/users", "List users"), mockRequest("b", "GET", "{{base}}/users/:id", "Get user"),
                                     mockRequest("c", "POST", "{{base}}/users", "Create user"), mockRequest("d", "DELETE", "{{base}}/users/:id"),
                                     mockRequest("e", "PATCH", "{{base}}/users/:id/profile", "Update profile")};
    const QList<SavedResponse> saved{mockExample("a", 200, "[]"), mockExample("c", 201, R"({"id": 1})"), mockExample("d", 409, "conflict")};
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        for (const int width : {1280, 600}) {
            auto screen = open(requests, saved, width);
            screen->resize(width, 860);
            screen->portField()->setText(QString::number(freeMockPort()));
            screen->_start();
            for (const char *path : {"/users", "/users/3", "/nope"}) curlclient::curl({screen->_baseUrl() + path});
            curlclient::curl({"-X", "POST", screen->_baseUrl() + "/users"});
            QTest::qWait(300);
            screen->grab().save(QStringLiteral("%1/api-mock-server-%2-%3.png").arg(out).arg(width).arg(dark ? "dark" : "light"));
        }
    }
    AppTheme::apply(false);
}
