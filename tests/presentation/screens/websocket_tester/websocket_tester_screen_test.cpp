#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/store_registry.h"
#include "platform/preferences.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/screens/websocket_tester/websocket_tester_screen.h"
#include "presentation/screens/websocket_tester/ws_message_list.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/qt_printers.h"

namespace websocket_tester_screen_test {

namespace {

using testawait::await;

// The harness's python3-websockets peer: ws on `port`, wss on `tlsPort` (certificate for
// 127.0.0.1 from `ca`), close codes the client sent under `records`.
struct Peer {
    int port = 0, tlsPort = 0;
    QString ca, records;
    QString ws(const QString &path) const { return QString("ws://127.0.0.1:%1%2").arg(port).arg(path); }
    QString wss(const QString &path, const QString &host = "127.0.0.1") const {
        return QString("wss://%1:%2%3").arg(host).arg(tlsPort).arg(path);
    }
};

class WsTester : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        AppStrings::setLanguage("en");
        if (const auto s = testenv::server("WEBSOCKET")) {
            const QStringList extra = s->extra.split(':');
            peer = Peer{s->port, extra.value(0).toInt(), extra.value(1), extra.value(2)};
        }
        await(stores<ApiWorkspaceProvider>().load());
    }
    bool havePeer() const { return peer.port != 0; }
    std::unique_ptr<WebSocketTesterScreen> open(WebSocketTesterScreen::Options options = {}) {
        if (options.handshakeTimeoutMs < 0) options.handshakeTimeoutMs = 5000;
        if (!peer.ca.isEmpty()) options.extraCaCertificates = QSslCertificate::fromPath(peer.ca);
        auto screen = std::make_unique<WebSocketTesterScreen>(stores<ApiWorkspaceProvider>(), options);
        screen->resize(1280, 860);
        screen->show();
        QCoreApplication::processEvents();
        return screen;
    }
    static bool connectTo(WebSocketTesterScreen &s, const QString &url) {
        s.urlField()->setText(url);
        s.connectNow();
        return QTest::qWaitFor([&] { return !s.isConnecting(); }, 10000);
    }
    static bool waitLine(WebSocketTesterScreen &s, const QString &text, int ms = 10000) {
        return QTest::qWaitFor([&] { return s.lineTexts().contains(text); }, ms);
    }
    Peer peer;
};

#define WF_NEED_PEER()                                                                                                           \
    WF_REQUIRE_SERVER(wsServer, "WEBSOCKET");                                                                                    \
    (void)wsServer

TEST_F(WsTester, ConnectsResolvingVariablesAndSavesTheTypedForm) {
    WF_NEED_PEER();
    auto s = open();
    QTest::qWait(10); // the saved list loads on the next turn
    EXPECT_EQ(s->savedUrls(), WebSocketTesterScreen::defaultSavedUrls());
    EXPECT_FALSE(Preferences::instance().contains(WebSocketTesterScreen::kSavedUrlsKey)) << "nothing written at start";
    EXPECT_EQ(s->status(), "Disconnected");

    // Blanks: nothing at all.
    s->urlField()->setText("   ");
    s->connectNow();
    EXPECT_FALSE(s->isConnecting());
    EXPECT_TRUE(s->lineTexts().isEmpty());

    auto &ws = stores<ApiWorkspaceProvider>();
    ApiEnvironment env = await(ws.createEnvironment("Local"));
    env.variables = {{"host", peer.ws(""), true}, {"unused", "x", false}};
    await(ws.updateEnvironment(env));
    await(ws.setActiveEnvironment(env.id));
    ASSERT_TRUE(connectTo(*s, "{{host}}/echo"));
    ASSERT_TRUE(s->isConnected());
    EXPECT_EQ(s->status(), "Connected");
    EXPECT_EQ(s->lineTexts().last(), "🔗 Connected to " + peer.ws("/echo"));
    EXPECT_EQ(s->savedUrls().first(), "{{host}}/echo");
    EXPECT_EQ(Preferences::instance().getStringList(WebSocketTesterScreen::kSavedUrlsKey),
              (QStringList{"{{host}}/echo"} + WebSocketTesterScreen::defaultSavedUrls()));
    EXPECT_FALSE(s->urlField()->isEnabled());

    // Messages: sent as typed (blanks too), echoed, counted; Ping counts alone; Clear keeps both.
    s->editor()->setPlainText("  ");
    s->sendMessage();
    EXPECT_TRUE(s->editor()->toPlainText().isEmpty());
    s->editor()->setPlainText("[1,2]");
    s->sendMessage();
    s->sendPing();
    // Two sent, two echoed and the ping's echo (a received message); the ping itself only in Ping.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->messageCount() == 5; }, 5000));
    EXPECT_EQ(s->pingCount(), 1);
    s->sendMessage(); // an empty editor is refused
    EXPECT_EQ(s->messageCount(), 5);
    s->clearMessages();
    EXPECT_TRUE(s->lineTexts().isEmpty());
    EXPECT_EQ(s->messageCount(), 5);
    EXPECT_EQ(s->pingCount(), 1);
    // A reconnect resets the counters but keeps the lines.
    s->editor()->setPlainText("keep");
    s->sendMessage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->messageCount() == 7; }, 5000));
    s->disconnectNow(true);
    ASSERT_TRUE(connectTo(*s, "{{host}}/echo"));
    EXPECT_EQ(s->messageCount(), 0);
    EXPECT_EQ(s->pingCount(), 0);
    EXPECT_TRUE(s->lineTexts().contains("keep"));
    EXPECT_EQ(s->savedUrls().first(), "{{host}}/echo") << "a second connect keeps the order";
}

TEST_F(WsTester, FailuresSayWhyAndDoNotRetry) {
    WF_NEED_PEER();
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int closedPort = closed.serverPort();
    closed.close();
    // A listener that accepts and never answers the upgrade.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });
    const struct {
        QString url;
        QString contains;
    } cases[] = {
        {"ws://exa mple.com:/x", ""},
        {"http://127.0.0.1/x", "ws://"},
        {QString("ws://127.0.0.1:%1/").arg(closedPort), ""},
        {peer.wss("/echo", "localhost"), ""}, // a certificate for another name
        {QString("ws://127.0.0.1:%1/").arg(silent.serverPort()), "handshake"},
    };
    WebSocketTesterScreen::Options o;
    o.handshakeTimeoutMs = 1000;
    o.reconnectDelayMs = 50;
    auto s = open(o);
    s->setAutoReconnect(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        ASSERT_TRUE(connectTo(*s, c.url));
        EXPECT_EQ(s->status(), "Failed");
        ASSERT_FALSE(s->lineTexts().isEmpty());
        const QString line = s->lineTexts().last();
        EXPECT_TRUE(line.startsWith("❌ Failed to connect: ")) << line.toStdString();
        EXPECT_GT(line.size(), QString("❌ Failed to connect: ").size());
        EXPECT_TRUE(line.contains(c.contains)) << line.toStdString();
        QTest::qWait(150);
        EXPECT_FALSE(s->isConnecting()) << "no retry";
        EXPECT_TRUE(s->urlField()->isEnabled());
    }
    EXPECT_EQ(s->savedUrls(), WebSocketTesterScreen::defaultSavedUrls());
    qDeleteAll(held);
}

TEST_F(WsTester, SecureAddressesConnectThroughTheGivenCa) {
    WF_NEED_PEER();
    auto s = open();
    ASSERT_TRUE(connectTo(*s, peer.wss("/binary")));
    ASSERT_TRUE(s->isConnected()) << s->lineTexts().join('\n').toStdString();
    ASSERT_TRUE(waitLine(*s, "[1, 2, 3]"));
    EXPECT_EQ(s->messageCount(), 1);
}

TEST_F(WsTester, LostConnectionsReconnectOnlyWhileTheSwitchIsOn) {
    WF_NEED_PEER();
    WebSocketTesterScreen::Options o;
    o.reconnectDelayMs = 300;
    const QStringList closedLines{"🔌 Connection closed by server", "🔌 Disconnected"};
    {
        SCOPED_TRACE("off: two lines");
        auto s = open(o);
        ASSERT_TRUE(connectTo(*s, peer.ws("/close")));
        ASSERT_TRUE(waitLine(*s, "🔌 Disconnected"));
        QTest::qWait(500);
        EXPECT_EQ(s->lineTexts().mid(1), closedLines);
    }
    {
        SCOPED_TRACE("on: reconnects, then a failure ends it");
        auto s = open(o);
        s->setAutoReconnect(true);
        ASSERT_TRUE(connectTo(*s, peer.ws("/drop")));
        ASSERT_TRUE(waitLine(*s, "🔄 Auto-reconnecting in 3s..."));
        EXPECT_TRUE(s->lineTexts()[1].startsWith("⚠️ Error: ")) << s->lineTexts()[1].toStdString();
        // The next attempt goes to a port that no longer answers.
        s->urlField()->setEnabled(true);
        s->urlField()->setText("ws://127.0.0.1:1/");
        ASSERT_TRUE(QTest::qWaitFor([&] { return s->status() == "Failed"; }, 5000));
        const int lines = int(s->lineTexts().size());
        QTest::qWait(500);
        EXPECT_EQ(s->lineTexts().size(), lines) << "a failed reconnect schedules nothing";
    }
    {
        SCOPED_TRACE("switched off during the wait");
        auto s = open(o);
        s->setAutoReconnect(true);
        ASSERT_TRUE(connectTo(*s, peer.ws("/close")));
        ASSERT_TRUE(waitLine(*s, "🔄 Auto-reconnecting in 3s..."));
        s->setAutoReconnect(false);
        QTest::qWait(600);
        EXPECT_FALSE(s->isConnected());
        EXPECT_FALSE(s->isConnecting());
    }
    {
        SCOPED_TRACE("the user's Disconnect reconnects too");
        auto s = open(o);
        s->setAutoReconnect(true);
        ASSERT_TRUE(connectTo(*s, peer.ws("/echo")));
        s->connectButton()->click();
        EXPECT_EQ(s->status(), "Disconnected");
        EXPECT_EQ(s->lineTexts().mid(s->lineTexts().size() - 2), (QStringList{"🔌 Disconnected", "🔄 Auto-reconnecting in 3s..."}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return s->isConnected(); }, 5000));
    }
}

TEST_F(WsTester, LeavingTheScreenClosesWith1000AndWritesNothing) {
    WF_NEED_PEER();
    const QString record = peer.records + "/leave-" + QString::number(QCoreApplication::applicationPid());
    QFile::remove(record);
    {
        auto s = open();
        ASSERT_TRUE(connectTo(*s, peer.ws("/record?id=leave-" + QString::number(QCoreApplication::applicationPid()))));
        ASSERT_TRUE(s->isConnected());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 5000));
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().trimmed(), "1000");
    // During the handshake: the attempt is dropped, nothing is left behind.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    {
        auto s = open();
        s->urlField()->setText(QString("ws://127.0.0.1:%1/").arg(silent.serverPort()));
        s->connectNow();
        EXPECT_TRUE(s->isConnecting());
    }
    QTest::qWait(50);
}

TEST_F(WsTester, SendAfterThePeerVanishedKeepsTheEditor) {
    WF_NEED_PEER();
    auto s = open();
    ASSERT_TRUE(connectTo(*s, peer.ws("/echo")));
    s->editor()->setPlainText("not json {");
    s->formatEditor();
    EXPECT_EQ(s->editor()->toPlainText(), "not json {");
    s->editor()->setPlainText("[1,2]");
    s->formatEditor();
    EXPECT_EQ(s->editor()->toPlainText(), "[\n  1,\n  2\n]");
    // The peer's end is gone once a connection that closed is held (the state says connected).
    s->disconnectNow(true);
    EXPECT_FALSE(s->isConnected());
    s->sendMessage();
    EXPECT_EQ(s->editor()->toPlainText(), "[\n  1,\n  2\n]") << "nothing sent while disconnected";
}

// Closing with a typed message: saving sends it while connected; without a connection the
// text stays and the close is held back; discarding drops it.
TEST_F(WsTester, ClosingWithATypedMessageSendsHoldsOrDropsIt) {
    WF_NEED_PEER();
    auto s = open();
    EXPECT_FALSE(s->hasUnsavedChanges());
    s->editor()->setPlainText("   ");
    EXPECT_FALSE(s->hasUnsavedChanges()) << "blank text is no work";
    s->editor()->setPlainText("held\nsecond line");
    EXPECT_TRUE(s->hasUnsavedChanges());
    EXPECT_EQ(s->unsavedSummary(), "WebSocket Tester: held");
    EXPECT_FALSE(await(s->saveUnsavedChanges())) << "nothing to send it on";
    EXPECT_EQ(s->editor()->toPlainText(), "held\nsecond line");
    EXPECT_TRUE(s->lineTexts().contains("⚠️ Not connected: the message stays in the editor"));

    ASSERT_TRUE(connectTo(*s, peer.ws("/echo")));
    EXPECT_TRUE(await(s->saveUnsavedChanges()));
    EXPECT_FALSE(s->hasUnsavedChanges());
    EXPECT_TRUE(waitLine(*s, "held\nsecond line"));
    EXPECT_EQ(s->messageCount(), 1);

    s->editor()->setPlainText("dropped");
    s->discardUnsavedChanges();
    EXPECT_FALSE(s->hasUnsavedChanges());
    // The window's road: the screen is found as a holder while work is typed.
    s->editor()->setPlainText("pending");
    EXPECT_EQ(Unsaved::holders(s.get()).size(), 1);
    s.reset();
}

TEST_F(WsTester, SavedAddressesFollowTheStore) {
    Preferences::instance().setStringList(WebSocketTesterScreen::kSavedUrlsKey, {});
    auto s = open();
    QTest::qWait(10);
    EXPECT_TRUE(s->savedUrls().isEmpty()) << "a stored empty list stays empty";
}

TEST_F(WsTester, EnvironmentChipAndPicker) {
    auto &ws = stores<ApiWorkspaceProvider>();
    await(ws.setActiveEnvironment(std::nullopt));
    auto s = open();
    auto *chip = s->findChild<QWidget *>("wsEnvChip");
    EXPECT_FALSE(chip->isVisible());
    ApiEnvironment env = ws.environments().first();
    env.variables = {{"a", "1", true}, {"b", "2", false}, {"c", "3", true}};
    await(ws.updateEnvironment(env));
    await(ws.setActiveEnvironment(env.id)); // a change made elsewhere shows at once
    EXPECT_TRUE(chip->isVisible());
    s->showEnvPicker();
    QWidget *picker = s->window()->findChild<QWidget *>("wsEnvPicker");
    ASSERT_TRUE(picker);
    QStringList labels;
    for (auto *l : picker->findChildren<QLabel *>()) labels << l->text();
    EXPECT_TRUE(labels.contains("2 " + tr_("wstest_active_variables"))) << labels.join('|').toStdString();
    QPushButton *none = nullptr;
    for (auto *b : picker->findChildren<QPushButton *>("wsEnvEntry"))
        if (b->property("envId").toString().isEmpty()) none = b;
    ASSERT_TRUE(none);
    none->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ws.activeEnv(); }, 5000));
    EXPECT_FALSE(chip->isVisible());
}

// A live exchange, light and dark at the two widths (by hand: WF_SCREENSHOT=/tmp/x.png).
TEST_F(WsTester, ALiveExchangeAsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    WF_NEED_PEER();
    for (const bool dark : {false, true})
        for (const int width : {1280, 860}) {
            AppTheme::apply(dark);
            auto s = open();
            s->resize(width, 640);
            s->setAutoReconnect(true);
            ASSERT_TRUE(connectTo(*s, peer.ws("/push?n=2")));
            ASSERT_TRUE(waitLine(*s, "message 1"));
            s->editor()->setPlainText("{\"type\":\"hello\",\"items\":[1,2]}");
            s->sendMessage();
            s->sendPing();
            s->editor()->setPlainText("{\"type\": \"ping\"}");
            ASSERT_TRUE(QTest::qWaitFor([&] { return s->messageCount() == 5; }, 5000));
            QTest::qWait(400);
            const QString path = qEnvironmentVariable("WF_SCREENSHOT");
            QDir().mkpath(QFileInfo(path).absolutePath());
            s->grab().save(QString(path).replace(".png", QString("-%1-%2.png").arg(width).arg(dark ? "dark" : "light")));
        }
    AppTheme::apply(false);
}

} // namespace

} // namespace websocket_tester_screen_test
