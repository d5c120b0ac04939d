#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <csignal>
#include <memory>

#include "presentation/screens/streaming_hub/broker_cli.h"
#include "presentation/screens/streaming_hub/panel_checks.h"
#include "presentation/screens/streaming_hub/rabbit_panel.h"
#include "support/await.h"
#include "support/test_env.h"

namespace rabbit_panel_test {

namespace {

using namespace StreamingHub;
using panelchecks::lastLine;
using testawait::await;
using testawait::spinUntil;

QString uniqueQueue(const char *what) { return QStringLiteral("wf.test.") + QLatin1String(what) + QLatin1Char('.') + QString::number(QDateTime::currentMSecsSinceEpoch()); }

// Lets a stopped broker run again however the test ends.
struct Resume {
    pid_t pid;
    ~Resume() { ::kill(pid, SIGCONT); }
};

} // namespace

class RabbitBroker : public ::testing::Test {
protected:
    void SetUp() override {
        WF_REQUIRE_SERVER(rabbit, "RABBITMQ");
        broker = rabbit;
    }
    std::unique_ptr<RabbitPanel> panel(RabbitPanelOptions options = {}) {
        auto p = panelchecks::attached<RabbitPanel>(std::move(options));
        panelchecks::pointAt(*p, broker);
        p->passCtrl()->setText(broker.password);
        return p;
    }
    std::unique_ptr<RabbitPanel> connected(RabbitPanelOptions options = {}) {
        auto p = panel(std::move(options));
        await(p->connectNow(), 30000);
        EXPECT_TRUE(p->isConnected()) << lastLine(*p).toStdString();
        return p;
    }
    QString url() const { return QStringLiteral("amqp://guest:guest@%1:%2").arg(broker.host).arg(broker.port); }
    brokercli::Result get(const QString &queue) const {
        return brokercli::run(QStringLiteral("amqp-get"), {QStringLiteral("--url"), url(), QStringLiteral("-q"), queue});
    }
    testenv::Server broker;
};

TEST(RabbitPanelForm, DefaultsComeFromTheFormAndTheSetting) {
    RabbitPanel p;
    EXPECT_EQ(p.portCtrl()->text(), QStringLiteral("5672"));
    EXPECT_EQ(p.vhostCtrl()->text(), QStringLiteral("/"));
    EXPECT_EQ(p.userCtrl()->text(), QStringLiteral("guest"));
    EXPECT_EQ(p.passCtrl()->text(), QStringLiteral("plumb"));
    EXPECT_EQ(p.passCtrl()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(p.queueCtrl()->text(), QStringLiteral("wrenfold.queue"));
}

TEST_F(RabbitBroker, AnEmptyVhostConnectsToTheDefaultAndTheLineShowsItAsTyped) {
    auto p = panel();
    p->vhostCtrl()->setText(QString());
    await(p->connectNow(), 30000);
    ASSERT_TRUE(p->isConnected()) << lastLine(*p).toStdString();
    EXPECT_EQ(lastLine(*p), QStringLiteral("← connected ke ") + broker.host + QLatin1Char(':') + QString::number(broker.port) + QStringLiteral(" (vhost )"));
    EXPECT_FALSE(p->tunnelChoice().enabled());
    await(p->disconnectNow(), 20000);
    EXPECT_EQ(lastLine(*p), QStringLiteral("✖ disconnected"));
    EXPECT_FALSE(p->isConnected());
}

TEST_F(RabbitBroker, PublishCreatesTheQueueAndTheMessageIsThere) {
    const QString queue = uniqueQueue("publish");
    auto p = connected();
    ASSERT_TRUE(p->isConnected());
    p->queueCtrl()->setText(QStringLiteral(" ") + queue + QStringLiteral(" "));
    p->messageCtrl()->setText(QStringLiteral("héllo"));
    await(p->publish(), 20000);
    EXPECT_EQ(lastLine(*p), QStringLiteral("→ [") + queue + QStringLiteral("] héllo"));
    const auto got = get(queue);
    EXPECT_EQ(got.exitCode, 0) << got.err.toStdString();
    EXPECT_EQ(got.out, QStringLiteral("héllo").toUtf8());
}

TEST_F(RabbitBroker, TwoConsumersLogEachMessageOnceAndNothingComesBackAfterAReconnect) {
    const QString queue = uniqueQueue("consume");
    auto p = connected();
    ASSERT_TRUE(p->isConnected());
    p->queueCtrl()->setText(queue);
    await(p->consume(), 20000);
    await(p->consume(), 20000);
    EXPECT_EQ(p->log().logs().count(QStringLiteral("→ consume antrian ") + queue), 2);
    for (const char *body : {"m1", "m2", "m3"}) {
        const auto pub = brokercli::run(QStringLiteral("amqp-publish"), {QStringLiteral("--url"), url(), QStringLiteral("-r"), queue,
                                                                        QStringLiteral("-b"), QString::fromLatin1(body)});
        ASSERT_EQ(pub.exitCode, 0) << pub.err.toStdString();
    }
    auto received = [&](const char *body) { return p->log().logs().count(QStringLiteral("← [") + queue + QStringLiteral("] ") + QLatin1String(body)); };
    EXPECT_TRUE(spinUntil([&] { return received("m1") + received("m2") + received("m3") == 3; }, 8000)) << p->log().logs().join('\n').toStdString();
    // A publish while consumers run still goes through.
    p->messageCtrl()->setText(QStringLiteral("m4"));
    await(p->publish(), 20000);
    EXPECT_TRUE(spinUntil([&] { return received("m4") == 1; }, 8000));
    await(p->disconnectNow(), 20000);
    await(p->connectNow(), 30000);
    ASSERT_TRUE(p->isConnected());
    await(p->consume(), 20000);
    QTest::qWait(500);
    for (const char *body : {"m1", "m2", "m3", "m4"}) EXPECT_EQ(received(body), 1) << body;
}

TEST_F(RabbitBroker, ADeclareWithOtherFlagsIsRefusedAndTheChannelStaysClosed) {
    const QString queue = uniqueQueue("durable");
    const auto declared = brokercli::run(QStringLiteral("amqp-declare-queue"), {QStringLiteral("--url"), url(), QStringLiteral("-d"), QStringLiteral("-q"), queue});
    ASSERT_EQ(declared.exitCode, 0) << declared.err.toStdString();
    auto p = connected();
    ASSERT_TRUE(p->isConnected());
    p->queueCtrl()->setText(queue);
    await(p->publish(), 20000);
    EXPECT_TRUE(lastLine(*p).startsWith(QStringLiteral("✖ 406 PRECONDITION_FAILED"))) << lastLine(*p).toStdString();
    p->queueCtrl()->setText(uniqueQueue("after"));
    await(p->consume(), 20000);
    EXPECT_EQ(lastLine(*p), QStringLiteral("✖ ") + tr_("stream_amqp_channel_closed"));
    await(p->disconnectNow(), 20000);
    await(p->connectNow(), 30000);
    await(p->publish(), 20000);
    EXPECT_TRUE(lastLine(*p).startsWith(QStringLiteral("→ ["))) << lastLine(*p).toStdString();
    (void)brokercli::run(QStringLiteral("amqp-delete-queue"), {QStringLiteral("--url"), url(), QStringLiteral("-q"), queue});
}

TEST_F(RabbitBroker, AWrongPasswordIsLogged) {
    auto p = panel();
    p->passCtrl()->setText(QStringLiteral("wrong"));
    await(p->connectNow(), 30000);
    EXPECT_FALSE(p->isConnected());
    EXPECT_TRUE(lastLine(*p).startsWith(QStringLiteral("✖ "))) << lastLine(*p).toStdString();
    EXPECT_TRUE(p->connectButton()->isEnabled());
}

// The broker's process stopped: a declare ends after the (shortened) call limit instead of
// holding the panel, and the connection is given up.
TEST_F(RabbitBroker, ADeclareTheBrokerNeverAnswersFailsAfterTheCallLimit) {
    bool ok = false;
    const pid_t pid = pid_t(QString::fromLatin1(brokercli::readFile(broker.extra)).trimmed().toInt(&ok));
    if (!ok) GTEST_SKIP() << "no broker pid";
    RabbitPanelOptions o;
    o.rpcMs = 1500;
    auto p = connected(o);
    ASSERT_TRUE(p->isConnected());
    p->queueCtrl()->setText(uniqueQueue("stopped"));
    {
        Resume resume{pid};
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        QElapsedTimer clock;
        clock.start();
        await(p->publish(), 10000);
        EXPECT_LT(clock.elapsed(), 6000);
    }
    EXPECT_TRUE(p->log().logs().join('\n').contains(QStringLiteral("✖ "))) << p->log().logs().join('\n').toStdString();
    EXPECT_TRUE(spinUntil([&] { return !p->isConnected(); }, 5000));
}

TEST(RabbitPanelLifecycle, AnOperationWithoutAConnectionIsLoggedAndDisposeDropsLines) {
    RabbitPanel p;
    p.attach();
    await(p.publish(), 5000);
    EXPECT_EQ(lastLine(p), QStringLiteral("✖ ") + tr_("stream_amqp_not_connected"));
    p.dispose();
    p.add(QStringLiteral("late"));
    EXPECT_NE(lastLine(p), QStringLiteral("late"));
}

} // namespace rabbit_panel_test
