#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <memory>

#include "presentation/screens/streaming_hub/broker_cli.h"
#include "presentation/screens/streaming_hub/nats_panel.h"
#include "presentation/screens/streaming_hub/panel_checks.h"
#include "support/await.h"
#include "support/loopback_peers.h"
#include "support/test_env.h"

namespace nats_panel_test {

namespace {

using namespace StreamingHub;
using panelchecks::lastLine;
using testawait::await;
using testawait::spinUntil;

std::unique_ptr<NatsPanel> attachedPanel() { return panelchecks::attached<NatsPanel>(); }

// The last CONNECT of a C client in a server's trace after `from` bytes.
QByteArray lastConnect(const QString &trace, qsizetype from) {
    QByteArray found;
    for (const QByteArray &line : brokercli::readFile(trace).mid(from).split('\n'))
        if (line.contains("CONNECT {") && line.contains("\"lang\":\"C\"")) found = line;
    return found;
}

QString uniqueSubject(const char *what) { return QStringLiteral("wf.test.") + QLatin1String(what) + QLatin1Char('.') + QString::number(QDateTime::currentMSecsSinceEpoch()); }

} // namespace

class NatsServer : public ::testing::Test {
protected:
    void SetUp() override {
        WF_REQUIRE_SERVER(open, "NATS");
        WF_REQUIRE_SERVER(user, "NATS_USER");
        WF_REQUIRE_SERVER(token, "NATS_TOKEN");
        openServer = open;
        userServer = user;
        tokenServer = token;
    }
    testenv::Server openServer, userServer, tokenServer;
};

TEST_F(NatsServer, ConnectSendsOnlyTheCredentialsThatAreSet) {
    const struct {
        const char *name;
        const testenv::Server *server;
        QString user, pass, token;
        QList<QByteArray> present, absent;
    } cases[] = {
        {"token alone", &tokenServer, {}, QStringLiteral("ignored"), tokenServer.password, {"\"auth_token\":"}, {"\"user\":", "\"pass\":"}},
        {"all empty", &openServer, {}, QStringLiteral("no user, not sent"), {}, {"\"verbose\":false"}, {"\"user\":", "\"pass\":", "\"auth_token\":"}},
        {"user alone", &openServer, QStringLiteral("someone"), {}, {}, {"\"user\":\"someone\""}, {"\"pass\":", "\"auth_token\":"}},
        {"user and password", &userServer, userServer.user, userServer.password, {}, {"\"user\":", "\"pass\":"}, {"\"auth_token\":"}},
    };
    for (const auto &c : cases) {
        const qsizetype from = brokercli::fileSize(c.server->extra);
        auto p = attachedPanel();
        panelchecks::pointAt(*p, *c.server);
        p->userCtrl()->setText(c.user);
        p->passCtrl()->setText(c.pass);
        p->tokenCtrl()->setText(c.token);
        await(p->connectNow(), 15000);
        EXPECT_TRUE(p->isConnected()) << c.name << ": " << lastLine(*p).toStdString();
        ASSERT_TRUE(spinUntil([&] { return !lastConnect(c.server->extra, from).isEmpty(); }, 5000)) << c.name;
        const QByteArray connect = lastConnect(c.server->extra, from);
        for (const QByteArray &key : c.present) EXPECT_TRUE(connect.contains(key)) << c.name << " lacks " << key.constData() << ": " << connect.constData();
        for (const QByteArray &key : c.absent) EXPECT_FALSE(connect.contains(key)) << c.name << " has " << key.constData() << ": " << connect.constData();
        (void)await(p->disconnectNow(), 10000);
    }
}

TEST_F(NatsServer, ARefusedLoginIsLoggedAndLeavesThePanelDisconnected) {
    auto p = attachedPanel();
    panelchecks::pointAt(*p, userServer);
    p->userCtrl()->setText(userServer.user);
    p->passCtrl()->setText(QStringLiteral("wrong"));
    await(p->connectNow(), 15000);
    EXPECT_FALSE(p->isConnected());
    EXPECT_EQ(p->client(), nullptr);
    EXPECT_TRUE(lastLine(*p).startsWith(QStringLiteral("✖ "))) << lastLine(*p).toStdString();
    EXPECT_TRUE(lastLine(*p).contains(QStringLiteral("uthoriz"))) << lastLine(*p).toStdString();
    EXPECT_TRUE(p->connectButton()->isEnabled());
}

TEST_F(NatsServer, TwoSubscriptionsLogEachMessageTwiceAndDisconnectUnsubscribesBoth) {
    const QString subject = uniqueSubject("twice");
    auto p = attachedPanel();
    p->hostCtrl()->setText(openServer.host);
    // The port as typed, blanks and all, is what the connect line shows.
    p->portCtrl()->setText(QStringLiteral(" ") + QString::number(openServer.port) + QStringLiteral(" "));
    await(p->connectNow(), 15000);
    ASSERT_TRUE(p->isConnected()) << lastLine(*p).toStdString();
    EXPECT_EQ(lastLine(*p), QStringLiteral("← connected ke ") + openServer.host + QStringLiteral(": ") + QString::number(openServer.port) + QLatin1Char(' '));
    p->subSubjectCtrl()->setText(subject);
    p->subscribe();
    p->subscribe();
    EXPECT_EQ(p->subscriptions().size(), 2);
    p->pubSubjectCtrl()->setText(subject);
    p->messageCtrl()->setText(QStringLiteral("héllo"));
    p->publish();
    const QString received = QStringLiteral("← [") + subject + QStringLiteral("] héllo");
    EXPECT_TRUE(spinUntil([&] { return p->log().logs().count(received) == 2; }, 5000)) << p->log().logs().join('\n').toStdString();
    const qsizetype from = brokercli::fileSize(openServer.extra);
    (void)await(p->disconnectNow(), 10000);
    EXPECT_EQ(lastLine(*p), QStringLiteral("✖ disconnected"));
    EXPECT_TRUE(p->subscriptions().isEmpty());
    EXPECT_TRUE(spinUntil([&] { return brokercli::readFile(openServer.extra).mid(from).count("UNSUB ") >= 2; }, 5000))
        << brokercli::readFile(openServer.extra).mid(from).toStdString();
}

TEST_F(NatsServer, AnInvalidUtf8PayloadIsShownWithReplacementCharacters) {
    const QString subject = uniqueSubject("bytes");
    auto p = attachedPanel();
    panelchecks::pointAt(*p, openServer);
    await(p->connectNow(), 15000);
    ASSERT_TRUE(p->isConnected());
    p->subSubjectCtrl()->setText(subject);
    const qsizetype from = brokercli::fileSize(openServer.extra);
    p->subscribe();
    // The subscription travels on the panel's connection; the raw PUB below does not wait for it.
    ASSERT_TRUE(spinUntil([&] { return brokercli::readFile(openServer.extra).mid(from).contains("SUB " + subject.toUtf8()); }, 5000));
    // A raw PUB of two bytes that are not UTF-8, from a plain socket.
    QTcpSocket raw;
    raw.connectToHost(openServer.host, quint16(openServer.port));
    ASSERT_TRUE(raw.waitForConnected(5000));
    raw.write("CONNECT {\"verbose\":false}\r\nPUB " + subject.toUtf8() + " 2\r\n\xFF\xFE\r\nPING\r\n");
    ASSERT_TRUE(raw.waitForBytesWritten(5000));
    EXPECT_TRUE(spinUntil([&] { return lastLine(*p) == QStringLiteral("← [") + subject + QStringLiteral("] \uFFFD\uFFFD"); }, 5000))
        << lastLine(*p).toStdString();
}

TEST(NatsPanelEnds, AServerThatStopsIsLoggedAndThePanelCanConnectAgain) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("nats-server"));
    if (program.isEmpty()) GTEST_SKIP() << "nats-server missing";
    const int port = testpeers::closedPort();
    const QStringList args{QStringLiteral("-a"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port)};
    auto server = std::make_unique<brokercli::Running>(program, args);
    auto p = attachedPanel();
    p->hostCtrl()->setText(QStringLiteral("127.0.0.1"));
    p->portCtrl()->setText(QString::number(port));
    ASSERT_TRUE(panelchecks::connectsWithin(*p, 8000)) << lastLine(*p).toStdString();
    server.reset();
    ASSERT_TRUE(spinUntil([&] { return !p->isConnected(); }, 8000));
    EXPECT_TRUE(lastLine(*p).startsWith(QStringLiteral("✖ "))) << lastLine(*p).toStdString();
    EXPECT_EQ(p->client(), nullptr);
    server = std::make_unique<brokercli::Running>(program, args);
    EXPECT_TRUE(panelchecks::connectsWithin(*p, 8000)) << lastLine(*p).toStdString();
}

TEST(NatsPanelLifecycle, ARefusedTcpConnectIsLoggedAndDisposeDropsLaterLines) {
    auto p = attachedPanel();
    p->hostCtrl()->setText(QStringLiteral("127.0.0.1"));
    p->portCtrl()->setText(QString::number(testpeers::closedPort()));
    await(p->connectNow(), 15000);
    EXPECT_FALSE(p->isConnected());
    EXPECT_TRUE(lastLine(*p).startsWith(QStringLiteral("✖ ")));
    p->subscribe();
    EXPECT_EQ(lastLine(*p), QStringLiteral("✖ ") + tr_("stream_not_connected"));
    p->dispose();
    p->add(QStringLiteral("late"));
    EXPECT_NE(lastLine(*p), QStringLiteral("late"));
}

} // namespace nats_panel_test
