#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "presentation/screens/streaming_hub/broker_cli.h"
#include "presentation/screens/streaming_hub/mqtt_panel.h"
#include "presentation/screens/streaming_hub/panel_checks.h"
#include "support/await.h"
#include "support/loopback_peers.h"
#include "support/test_env.h"

namespace mqtt_panel_test {

namespace {

using namespace StreamingHub;
using panelchecks::lastLine;
using testawait::await;
using testawait::spinUntil;

std::unique_ptr<MqttPanel> attachedPanel(MqttPanelOptions options = {}) {
    return panelchecks::attached<MqttPanel>(std::move(options));
}

int countOf(const QStringList &lines, const QString &line) { return int(lines.count(line)); }

QString uniqueTopic(const char *what) { return QStringLiteral("wf/test/") + QLatin1String(what) + QLatin1Char('/') + QString::number(qint64(QDateTime::currentMSecsSinceEpoch())); }

} // namespace

TEST(MqttPanelForm, DefaultsAndAFixedClientId) {
    auto p = attachedPanel();
    EXPECT_EQ(p->portCtrl()->text(), QStringLiteral("1883"));
    EXPECT_FALSE(p->hostCtrl()->text().isEmpty());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^wrenfold-(0|[1-9][0-9]{0,4})$")).match(p->clientIdCtrl()->text()).hasMatch())
        << p->clientIdCtrl()->text().toStdString();
    EXPECT_EQ(p->subTopicCtrl()->text(), QStringLiteral("wrenfold/demo"));
    EXPECT_EQ(p->messageCtrl()->text(), QStringLiteral("hello from Wrenfold"));
    EXPECT_EQ(p->passCtrl()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(p->section()->isVisibleTo(p.get()));
}

TEST(MqttPanelForm, PayloadKeepsLatin1AsOneByteAndWiderUnitsLowByteFirst) {
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("hello"), QByteArray("hello")},
        {QStringLiteral("é"), QByteArray("\xE9")},
        {QStringLiteral("ÿ"), QByteArray("\xFF")},
        {QStringLiteral("€"), QByteArray("\xAC\x20")},
        {QString(), QByteArray()},
    };
    for (const auto &c : cases) EXPECT_EQ(MqttClient::payloadOf(c.text), c.bytes) << c.text.toStdString();
}

// A port text that does not parse connects to 1883, with the TLS flag on or off.
TEST(MqttPanelForm, BadPortTextsFallBackTo1883WhateverTheTlsFlag) {
    for (const QString &text : {QStringLiteral("18 83"), QString(), QStringLiteral("x")}) {
        for (bool tls : {false, true}) {
            MqttPanelOptions o;
            o.attempts = 1;
            o.attemptMs = 300;
            auto p = attachedPanel(o);
            p->hostCtrl()->setText(QStringLiteral("127.0.0.1"));
            p->portCtrl()->setText(text);
            p->setTls(tls);
            await(p->connectNow(), 10000);
            EXPECT_EQ(p->lastEndpoint(), qMakePair(QStringLiteral("127.0.0.1"), 1883)) << text.toStdString();
            EXPECT_FALSE(p->isConnecting());
        }
    }
}

// Three attempts against a listener that never accepts, each cut short through the seam; the
// connect fails with our text and the panel is usable again.
TEST(MqttPanelForm, ThreeAttemptsAgainstAFullAcceptQueueEndInOneFailure) {
    testpeers::FullBacklogPort full;
    MqttPanelOptions o;
    o.attemptMs = 400;
    auto p = attachedPanel(o);
    p->hostCtrl()->setText(QStringLiteral("127.0.0.1"));
    p->portCtrl()->setText(QString::number(full.port()));
    QElapsedTimer clock;
    clock.start();
    await(p->connectNow(), 10000);
    EXPECT_GE(clock.elapsed(), 3 * 400 - 50);
    EXPECT_FALSE(p->isConnected());
    EXPECT_EQ(lastLine(*p), QStringLiteral("✖ ") + tr_("stream_mqtt_no_connack"));
    EXPECT_TRUE(p->connectButton()->isEnabled());
}

class MqttBroker : public ::testing::Test {
protected:
    void SetUp() override {
        WF_REQUIRE_SERVER(open, "MOSQUITTO");
        WF_REQUIRE_SERVER(auth, "MOSQUITTO_AUTH");
        WF_REQUIRE_SERVER(tls, "MOSQUITTO_TLS");
        openBroker = open;
        authBroker = auth;
        tlsBroker = tls;
    }
    std::unique_ptr<MqttPanel> connected(const testenv::Server &s) {
        auto p = attachedPanel();
        panelchecks::pointAt(*p, s);
        await(p->connectNow(), 20000);
        EXPECT_TRUE(p->isConnected()) << lastLine(*p).toStdString();
        return p;
    }
    testenv::Server openBroker, authBroker, tlsBroker;
};

TEST_F(MqttBroker, ConnectSpeaks31WithCleanSessionAndKeepAlive30) {
    const QString log = openBroker.extra;
    const qsizetype from = brokercli::fileSize(log);
    auto p = attachedPanel();
    panelchecks::pointAt(*p, openBroker);
    p->hostCtrl()->setText(QStringLiteral("  ") + openBroker.host + QStringLiteral(" "));
    await(p->connectNow(), 20000);
    ASSERT_TRUE(p->isConnected()) << lastLine(*p).toStdString();
    EXPECT_EQ(lastLine(*p), QStringLiteral("← connected ke   ") + openBroker.host + QStringLiteral(" :") + QString::number(openBroker.port));
    const QByteArray expected = " as " + p->clientIdCtrl()->text().toUtf8() + " (p1, c1, k30)";
    EXPECT_TRUE(brokercli::fileShows(log, expected, from)) << brokercli::readFile(log).mid(from).toStdString();
    EXPECT_FALSE(p->tlsChip()->isEnabled());
    EXPECT_FALSE(p->tunnelChoice().enabled());
}

TEST_F(MqttBroker, CredentialsAsTheClientSendsThem) {
    const struct {
        const char *name;
        QString user;
        QString pass;
        bool connects;
        QString line; // the last line when it does not
    } cases[] = {
        {"padded password is trimmed", authBroker.user, QStringLiteral("  ") + authBroker.password + QStringLiteral("\t"), true, {}},
        {"wrong password", authBroker.user, QStringLiteral("nope"), false, QStringLiteral("✖ gagal: ") + MqttClient::connackName(5)},
        {"password alone is refused by the client", QString(), authBroker.password, false,
         QStringLiteral("✖ Invalid function arguments provided.")},
    };
    for (const auto &c : cases) {
        auto p = attachedPanel();
        panelchecks::pointAt(*p, authBroker);
        p->userCtrl()->setText(c.user);
        p->passCtrl()->setText(c.pass);
        await(p->connectNow(), 20000);
        EXPECT_EQ(p->isConnected(), c.connects) << c.name << ": " << lastLine(*p).toStdString();
        if (!c.connects) EXPECT_EQ(lastLine(*p), c.line) << c.name;
        else p->disconnectNow();
    }
}

TEST_F(MqttBroker, PublishSendsLatin1BytesAndABadPayloadIsLoggedEmpty) {
    const QString topic = uniqueTopic("bytes");
    auto p = connected(openBroker);
    ASSERT_TRUE(p->isConnected());
    brokercli::Running sub(QStringLiteral("mosquitto_sub"),
                           {QStringLiteral("-h"), openBroker.host, QStringLiteral("-p"), QString::number(openBroker.port), QStringLiteral("-t"), topic,
                            QStringLiteral("-F"), QStringLiteral("%x"), QStringLiteral("-C"), QStringLiteral("1"), QStringLiteral("-W"), QStringLiteral("10")});
    p->pubTopicCtrl()->setText(topic);
    p->messageCtrl()->setText(QStringLiteral("é"));
    // The subscriber's SUBSCRIBE reaches the broker in its own time: publish until it has one.
    ASSERT_TRUE(spinUntil([&] {
        p->publish();
        return sub.process()->waitForFinished(300);
    }, 10000));
    EXPECT_EQ(lastLine(*p), QStringLiteral("→ [") + topic + QStringLiteral("] é"));
    EXPECT_EQ(sub.finish().trimmed(), QByteArray("e9"));

    p->subTopicCtrl()->setText(topic);
    p->subscribe();
    QTemporaryDir dir;
    QFile bad(dir.filePath(QStringLiteral("bad")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\xFF\xFE");
    bad.close();
    // Published until the panel's subscription has one (it reaches the broker in its own time).
    EXPECT_TRUE(spinUntil([&] {
        const auto pub = brokercli::run(QStringLiteral("mosquitto_pub"), {QStringLiteral("-h"), openBroker.host, QStringLiteral("-p"),
                                                                        QString::number(openBroker.port), QStringLiteral("-t"), topic,
                                                                        QStringLiteral("-f"), bad.fileName()});
        return pub.exitCode == 0 && spinUntil([&] { return lastLine(*p) == QStringLiteral("← [") + topic + QStringLiteral("] "); }, 300);
    }, 10000)) << lastLine(*p).toStdString();
}

TEST_F(MqttBroker, SubscribingTwiceLogsTwiceReceivesOnceAndDisconnectLogsOnce) {
    const QString topic = uniqueTopic("twice");
    auto p = connected(openBroker);
    ASSERT_TRUE(p->isConnected());
    p->subTopicCtrl()->setText(QStringLiteral(" ") + topic);
    p->subscribe();
    p->subscribe();
    EXPECT_EQ(countOf(p->log().logs(), QStringLiteral("→ subscribe ") + topic), 2);
    // The subscriptions reach the broker in their own time: probe until one arrives. Each probe
    // runs beside the event loop (a loaded machine can take seconds to start one).
    const QString probed = QStringLiteral("← [") + topic + QStringLiteral("] probe");
    ASSERT_TRUE(spinUntil([&] {
        brokercli::Running probe(QStringLiteral("mosquitto_pub"), {QStringLiteral("-h"), openBroker.host, QStringLiteral("-p"),
                                                                  QString::number(openBroker.port), QStringLiteral("-t"), topic,
                                                                  QStringLiteral("-m"), QStringLiteral("probe")});
        return spinUntil([&] { return p->log().logs().contains(probed) || probe.process()->state() == QProcess::NotRunning; }, 5000) &&
               spinUntil([&] { return p->log().logs().contains(probed); }, 300);
    }, 20000)) << p->log().logs().join(QLatin1Char('|')).toStdString();
    const auto pub = brokercli::run(QStringLiteral("mosquitto_pub"), {QStringLiteral("-h"), openBroker.host, QStringLiteral("-p"),
                                                                    QString::number(openBroker.port), QStringLiteral("-t"), topic,
                                                                    QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-m"), QStringLiteral("one")});
    ASSERT_EQ(pub.exitCode, 0) << pub.err.toStdString();
    const QString received = QStringLiteral("← [") + topic + QStringLiteral("] one");
    EXPECT_TRUE(spinUntil([&] { return p->log().logs().contains(received); }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(countOf(p->log().logs(), received), 1);
    p->disconnectNow();
    QTest::qWait(100);
    EXPECT_EQ(countOf(p->log().logs(), QStringLiteral("✖ disconnected")), 1);
    EXPECT_FALSE(p->isConnected());
    EXPECT_TRUE(p->connectButton()->isVisibleTo(p.get()));
    p->publish();
    EXPECT_EQ(lastLine(*p), QStringLiteral("✖ ") + tr_("stream_not_connected"));
}

TEST_F(MqttBroker, TlsChecksTheTypedHostAgainstTheCertificate) {
    const struct {
        QString host;
        bool connects;
    } cases[] = {{QStringLiteral("localhost"), true}, {QStringLiteral("127.0.0.1"), false}};
    for (const auto &c : cases) {
        MqttPanelOptions o;
        o.extraCaFile = tlsBroker.extra;
        o.attempts = 1;
        auto p = attachedPanel(o);
        p->hostCtrl()->setText(c.host);
        p->portCtrl()->setText(QString::number(tlsBroker.port));
        p->setTls(true);
        await(p->connectNow(), 20000);
        EXPECT_EQ(p->isConnected(), c.connects) << c.host.toStdString() << ": " << lastLine(*p).toStdString();
        if (c.connects) p->disconnectNow();
    }
    // Without the test CA the certificate is not trusted.
    MqttPanelOptions o;
    o.attempts = 1;
    auto p = attachedPanel(o);
    p->hostCtrl()->setText(QStringLiteral("localhost"));
    p->portCtrl()->setText(QString::number(tlsBroker.port));
    p->setTls(true);
    await(p->connectNow(), 20000);
    EXPECT_FALSE(p->isConnected());
}

// A broker of the test's own, stopped under the panel: the panel logs the end with the
// client's reason, turns disconnected and connects again once the broker is back.
TEST(MqttPanelEnds, ABrokerThatStopsLeavesThePanelReadyToReconnect) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
    if (program.isEmpty()) GTEST_SKIP() << "mosquitto missing";
    const int port = testpeers::closedPort();
    QTemporaryDir dir;
    QFile conf(dir.filePath(QStringLiteral("m.conf")));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\nuser %2\n")
                   .arg(port)
                   .arg(qEnvironmentVariable("USER", QStringLiteral("root")))
                   .toUtf8());
    conf.close();
    auto broker = std::make_unique<brokercli::Running>(program, QStringList{QStringLiteral("-c"), conf.fileName()});
    auto p = attachedPanel();
    p->hostCtrl()->setText(QStringLiteral("127.0.0.1"));
    p->portCtrl()->setText(QString::number(port));
    ASSERT_TRUE(panelchecks::connectsWithin(*p, 8000)) << lastLine(*p).toStdString();
    broker.reset();
    ASSERT_TRUE(spinUntil([&] { return !p->isConnected(); }, 8000));
    const QStringList logs = p->log().logs();
    ASSERT_GE(logs.size(), 2);
    EXPECT_EQ(logs.at(logs.size() - 2), QStringLiteral("✖ disconnected"));
    EXPECT_TRUE(logs.last().startsWith(QStringLiteral("✖ "))) << logs.last().toStdString();
    EXPECT_NE(logs.last(), QStringLiteral("✖ disconnected"));
    EXPECT_TRUE(p->connectButton()->isVisibleTo(p.get()));
    broker = std::make_unique<brokercli::Running>(program, QStringList{QStringLiteral("-c"), conf.fileName()});
    EXPECT_TRUE(panelchecks::connectsWithin(*p, 8000)) << lastLine(*p).toStdString();
}

TEST(MqttPanelLifecycle, DisposeDropsLaterLinesAndHoldsNoClient) {
    auto p = attachedPanel();
    p->dispose();
    p->add(QStringLiteral("late"));
    EXPECT_TRUE(p->log().logs().isEmpty());
    EXPECT_EQ(p->client(), nullptr);
    EXPECT_EQ(p->tunnelChoice().tunnel(), nullptr);
}

TEST_F(MqttBroker, ClosingWithATypedMessageAsksAndSaveSendsIt) {
    auto p = connected(openBroker);
    ASSERT_TRUE(p->isConnected());
    EXPECT_FALSE(p->hasUnsavedChanges());
    p->pubTopicCtrl()->setText(uniqueTopic("unsaved"));
    p->messageCtrl()->setText(QStringLiteral("pending"));
    EXPECT_TRUE(p->hasUnsavedChanges());
    EXPECT_TRUE(await(p->saveUnsavedChanges()));
    EXPECT_TRUE(lastLine(*p).endsWith(QStringLiteral("] pending")));
    p->messageCtrl()->setText(QStringLiteral("dropped"));
    p->discardUnsavedChanges();
    EXPECT_EQ(p->messageCtrl()->text(), QStringLiteral("pending"));
}

} // namespace mqtt_panel_test
