// The webhook inspector offscreen: captures arriving, the detail, cURL texts run through bash,
// replay, clearing and the layout break.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "core/theme/app_theme.h"
#include "support/curl_client.h"
#include "presentation/screens/webhook_inspector/webhook_inspector_screen.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "support/test_env.h"

namespace {

WebhookCapture viewCapture(int id, const QString &method, const QString &query, const QList<QPair<QString, QString>> &headers,
                           const QString &body) {
    WebhookCapture c;
    c.id = id;
    c.method = method;
    c.path = "/p" + QString::number(id);
    c.query = query;
    c.headers = headers;
    c.body = body;
    c.remote = "127.0.0.1";
    c.time = QDateTime(QDate(2024, 5, 1), QTime(13, 45, 12, 123));
    return c;
}

class WebhookInspectorScreenTest : public ::testing::Test {
protected:
    std::unique_ptr<WebhookInspectorScreen> open(int width = 1100) {
        auto s = std::make_unique<WebhookInspectorScreen>(WebhookServerOptions{1 << 20, 3000, 8000});
        s->resize(width, 760);
        s->show();
        QTest::qWait(10);
        return s;
    }
    static void start(WebhookInspectorScreen &s) {
        s.portField()->setText("0");
        s._toggle();
        ASSERT_TRUE(s.server()->running());
    }
    static QString url(WebhookInspectorScreen &s, const QString &path) {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(s.server()->port()).arg(path);
    }
};

} // namespace

TEST_F(WebhookInspectorScreenTest, CapturesListSelectAndClear) {
    auto s = open();
    EXPECT_TRUE(s->findChild<QWidget *>("hookEmpty"));
    EXPECT_FALSE(s->findChild<QPushButton *>("hookClear")->isVisible());
    start(*s);
    EXPECT_TRUE(s->findChild<QPushButton *>("hookAddress")->isVisible());
    EXPECT_EQ(curlclient::curl({"-X", "POST", "-d", R"({"a":1})", url(*s, "/hook?x=1")}).status, 200);
    EXPECT_EQ(s->selected(), 0);
    curlclient::curl({"-X", "get", url(*s, "/second")});
    EXPECT_EQ(s->selected(), 0); // the position stays, so the newer capture shows
    QTRY_COMPARE_WITH_TIMEOUT(s->listTexts().size(), 2, 3000);
    EXPECT_TRUE(s->listTexts()[1].startsWith("POST /hook #1 · ")) << s->listTexts()[1].toStdString();
    EXPECT_TRUE(s->listTexts()[1].endsWith(" · 127.0.0.1"));
    EXPECT_TRUE(s->listTexts()[0].startsWith("get /second #2"));
    EXPECT_EQ(s->captures()[0].method, "get");

    for (int i = 0; i < 300; ++i) emit s->server()->captured(viewCapture(100 + i, "PUT", {}, {}, {}));
    EXPECT_EQ(s->captures().size(), 300);
    EXPECT_EQ(s->captures().last().id, 100);

    s->findChild<QPushButton *>("hookClear")->click();
    EXPECT_TRUE(s->captures().isEmpty());
    EXPECT_EQ(s->selected(), -1);
    curlclient::curl({url(*s, "/after")});
    ASSERT_EQ(s->captures().size(), 1);
    EXPECT_EQ(s->captures()[0].id, 3);
    s->_toggle();
    EXPECT_FALSE(s->server()->running());
    EXPECT_EQ(s->captures().size(), 1);
}

TEST_F(WebhookInspectorScreenTest, DetailSections) {
    auto s = open();
    const QString pretty = "{\n  \"a\": 1\n}";
    const struct {
        const char *name;
        WebhookCapture capture;
        QStringList texts; // after the meta line
    } cases[] = {
        {"no query, no headers, blank body", viewCapture(1, "GET", {}, {}, "  "), {"HEADERS", "", "BODY", "(empty)"}},
        {"query and vnd json", viewCapture(2, "POST", "a=%20", {{"content-type", "application/vnd.api+json"}}, R"({"a":1})"),
         {"QUERY", "a=%20", "HEADERS", "content-type: application/vnd.api+json", "BODY", pretty}},
        {"text starting with a brace", viewCapture(3, "POST", {}, {{"content-type", "text/plain"}}, R"({"a":1})"),
         {"HEADERS", "content-type: text/plain", "BODY", pretty}},
        {"brace that does not parse", viewCapture(4, "POST", {}, {{"content-type", "text/plain"}}, "{nope"),
         {"HEADERS", "content-type: text/plain", "BODY", "{nope"}},
        {"capital content type", viewCapture(5, "POST", {}, {{"content-type", "APPLICATION/JSON"}}, " \"a\" "),
         {"HEADERS", "content-type: APPLICATION/JSON", "BODY", " \"a\" "}},
    };
    for (const auto &c : cases) {
        s->clearCaptures();
        emit s->server()->captured(c.capture);
        s->select(0);
        const QStringList got = s->detailTexts();
        ASSERT_FALSE(got.isEmpty()) << c.name;
        EXPECT_EQ(got.mid(1), c.texts) << c.name;
        EXPECT_EQ(got[0], QStringLiteral("#%1 · 2024-05-01 13:45:12.123 · from 127.0.0.1").arg(c.capture.id)) << c.name;
    }
    WebhookCapture micro = viewCapture(9, "GET", {}, {}, {});
    micro.microseconds = 456;
    emit s->server()->captured(micro);
    s->select(0);
    EXPECT_TRUE(s->detailTexts()[0].contains("13:45:12.123456"));
}

TEST_F(WebhookInspectorScreenTest, CurlTextsRunAgainstTheServerItself) {
    auto s = open();
    start(*s);
    s->portField()->setText(QString::number(s->server()->port()));
    const struct {
        QStringList args;
    } cases[] = {
        {{"-X", "POST", "-H", "X-Quote: it's", "--data-binary", "line one\nit's two", "/q?x='1'&y=2"}},
        {{"-X", "DELETE", "-H", "Content-Type: application/json", "/only/headers"}},
    };
    for (const auto &c : cases) {
        QStringList args = c.args;
        const QString path = args.takeLast();
        const int before = s->captures().size();
        curlclient::curl(args << url(*s, path));
        ASSERT_EQ(s->captures().size(), before + 1);
        const WebhookCapture first = s->captures()[0];
        const QString text = s->_asCurl(first);
        EXPECT_FALSE(text.endsWith('\n'));
        const auto ran = curlclient::run("bash", {"-c", text + " -s -o /dev/null"});
        ASSERT_EQ(ran.exitCode, 0) << ran.errors.constData();
        ASSERT_EQ(s->captures().size(), before + 2);
        const WebhookCapture again = s->captures()[0];
        EXPECT_EQ(again.method, first.method);
        EXPECT_EQ(again.path, first.path);
        EXPECT_EQ(again.query, first.query);
        EXPECT_EQ(again.body, first.body);
        const auto without = [](QList<QPair<QString, QString>> h) {
            h.removeIf([](const auto &e) { return e.first == "host" || e.first == "content-length"; });
            return h;
        };
        EXPECT_EQ(without(again.headers), without(first.headers)) << text.toStdString();
    }
    // Redraws are coalesced: wait until the detail shows the newest capture, not the one before.
    const QString newest = u'#' + QString::number(s->captures()[0].id) + QStringLiteral(" · ");
    QTRY_VERIFY_WITH_TIMEOUT(s->findChild<QPushButton *>("hookCurl") != nullptr && s->findChild<QLabel *>("hookMeta") &&
                                 s->findChild<QLabel *>("hookMeta")->text().startsWith(newest),
                             3000);
    s->findChild<QPushButton *>("hookCurl")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), s->_asCurl(s->captures()[0]));
}

TEST_F(WebhookInspectorScreenTest, ReplayGoesToTheForwardUrlWithForwardingOff) {
    WF_REQUIRE_SERVER(httpbin, "HTTPBIN");
    auto s = open();
    s->forwardUrlField()->setText(QStringLiteral("http://%1:%2/anything").arg(httpbin.host).arg(httpbin.port));
    EXPECT_FALSE(s->forwarding());
    s->_replay(viewCapture(1, "PUT", "a=1", {{"host", "elsewhere"}, {"x-a", "1"}}, "body"));
    QTRY_COMPARE_WITH_TIMEOUT(s->lastSnack(), QString("Replay → 200"), 10000);
    s->forwardUrlField()->setText(QStringLiteral("http://127.0.0.1:%1").arg(1));
    s->_replay(viewCapture(1, "GET", {}, {}, {}));
    QTRY_VERIFY_WITH_TIMEOUT(s->lastSnack().startsWith("Replay failed: "), 10000);
}

TEST_F(WebhookInspectorScreenTest, SplitsAt820AndNarrowHasABackArrow) {
    auto s = open(820);
    emit s->server()->captured(viewCapture(1, "GET", {}, {}, {}));
    QTRY_VERIFY_WITH_TIMEOUT(s->findChild<QWidget *>("hookDetail") != nullptr, 2000);
    EXPECT_TRUE(s->wide());
    EXPECT_TRUE(s->findChild<QWidget *>("hookList"));
    EXPECT_FALSE(s->findChild<QPushButton *>("hookBack"));
    s->resize(819, 760);
    QTest::qWait(5);
    EXPECT_FALSE(s->wide());
    EXPECT_FALSE(s->findChild<QWidget *>("hookList"));
    auto *back = s->findChild<QPushButton *>("hookBack");
    ASSERT_TRUE(back);
    back->click();
    EXPECT_EQ(s->selected(), -1);
    EXPECT_TRUE(s->findChild<QWidget *>("hookList"));
}

TEST_F(WebhookInspectorScreenTest, LocalNetworkSwitch) {
    auto s = open();
    EXPECT_FALSE(s->lanSwitch()->isChecked());
    EXPECT_FALSE(s->findChild<QLabel *>("hookLanWarning")->isVisible());
    s->setLanAddress(QStringLiteral("192.0.2.7"));
    start(*s);
    EXPECT_EQ(s->server()->boundAddress(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_FALSE(s->findChild<QLabel *>("hookAddressText")->text().contains("LAN"));
    s->_toggle();
    QTest::mouseClick(s->lanSwitch(), Qt::LeftButton);
    EXPECT_TRUE(s->lanSwitch()->isChecked());
    EXPECT_TRUE(s->findChild<QLabel *>("hookLanWarning")->isVisible());
    start(*s);
    EXPECT_EQ(s->server()->boundAddress(), QHostAddress(QHostAddress::AnyIPv4));
    EXPECT_TRUE(s->findChild<QLabel *>("hookAddressText")->text().contains("  ·  LAN: http://192.0.2.7:0"));
    s.reset(); // closing with the server running drops it at once
}

TEST_F(WebhookInspectorScreenTest, Screenshots) {
    const QString out = qEnvironmentVariable("WF_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT_DIR not set";
    QDir().mkpath(out);
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        for (const int width : {1280, 600}) {
            auto s = open(width);
            s->resize(width, 860);
            start(*s);
            curlclient::curl({"-X", "POST", "-H", "Content-Type: application/json", "-d", R"({"event":"payment.paid","id":42,"items":[1,2]})",
                              url(*s, "/hooks/stripe?attempt=1")});
            curlclient::curl({"-X", "get", url(*s, "/health")});
            curlclient::curl({"-X", "DELETE", url(*s, "/orders/7")});
            s->select(2);
            QTest::qWait(300);
            s->grab().save(QStringLiteral("%1/webhook-inspector-%2-%3.png").arg(out).arg(width).arg(dark ? "dark" : "light"));
        }
    }
    AppTheme::apply(false);
}
