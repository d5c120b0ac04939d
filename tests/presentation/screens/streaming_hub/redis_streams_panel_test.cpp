#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "domain/services/streaming/redis_streams/redis_stream_replies.h"
#include "presentation/screens/streaming_hub/broker_cli.h"
#include "presentation/screens/streaming_hub/panel_checks.h"
#include "presentation/screens/streaming_hub/redis_streams_panel.h"
#include "support/await.h"
#include "support/test_env.h"

namespace redis_streams_panel_test {

namespace {

using namespace StreamingHub;
using panelchecks::lastLine;
using testawait::await;
using testawait::spinUntil;

QString uniqueKey(const char *what) { return QStringLiteral("wf:test:") + QLatin1String(what) + QLatin1Char(':') + QString::number(QDateTime::currentMSecsSinceEpoch()); }

} // namespace

TEST(RedisStreamReplies, ExclusiveStartAndPairs) {
    const struct {
        QString id, start;
    } starts[] = {{QStringLiteral("0"), QStringLiteral("-")}, {QStringLiteral("-"), QStringLiteral("-")}, {QStringLiteral("5-1"), QStringLiteral("(5-1")}};
    for (const auto &c : starts) EXPECT_EQ(RedisStreams::exclusive(c.id), c.start);
    const struct {
        QStringList list;
        QString text;
    } pairs[] = {{{}, {}}, {{QStringLiteral("a")}, {}}, {{QStringLiteral("a"), QStringLiteral("1")}, QStringLiteral("a=1")},
                 {{QStringLiteral("data"), QStringLiteral("hello"), QStringLiteral("n"), QStringLiteral("1"), QStringLiteral("odd")}, QStringLiteral("data=hello n=1")}};
    for (const auto &c : pairs) EXPECT_EQ(RedisStreams::pairs(c.list), c.text);
}

TEST(RedisStreamReplies, RangeRepliesOfEveryShape) {
    using V = RedisValue;
    const V entry = V::ofList({V::ofText(QStringLiteral("1-1")), V::ofList({V::ofText(QStringLiteral("data")), V::ofText(QStringLiteral("hello"))})});
    const V shortEntry = V::ofList({V::ofText(QStringLiteral("2-0"))});
    const struct {
        const char *name;
        V reply;
        QStringList lines;
        QString lastId;
    } cases[] = {
        {"entries", V::ofList({entry, shortEntry, V::ofInteger(3)}), {QStringLiteral("← 1-1  data=hello")}, QStringLiteral("1-1")},
        {"empty list", V::ofList({}), {QStringLiteral("← (tidak ada entri baru)")}, QStringLiteral("9-9")},
        {"not a list", V::ofInteger(4), {QStringLiteral("← (tidak ada entri baru)")}, QStringLiteral("9-9")},
        {"only skipped elements", V::ofList({shortEntry}), {}, QStringLiteral("9-9")},
    };
    for (const auto &c : cases) {
        const RedisStreams::ReadResult r = RedisStreams::readRange(c.reply, QStringLiteral("9-9"));
        EXPECT_EQ(r.lines, c.lines) << c.name;
        EXPECT_EQ(r.lastId, c.lastId) << c.name;
    }
    EXPECT_THROW(RedisStreams::readRange(V{V::Kind::Error, QStringLiteral("WRONGTYPE x"), 0, {}}, QStringLiteral("0")), RedisStreams::RedisStreamError);
}

class RedisStreamsServer : public ::testing::Test {
protected:
    void SetUp() override {
        WF_REQUIRE_SERVER(redis, "REDIS_STREAMS");
        server = redis;
    }
    std::unique_ptr<RedisStreamsPanel> panel(const QString &user, const QString &pass) {
        auto p = panelchecks::attached<RedisStreamsPanel>();
        panelchecks::pointAt(*p, server);
        p->userCtrl()->setText(user);
        p->passCtrl()->setText(pass);
        return p;
    }
    std::unique_ptr<RedisStreamsPanel> connected() {
        auto p = panel(server.user, server.password);
        await(p->connectNow(), 20000);
        EXPECT_TRUE(p->isConnected()) << lastLine(*p).toStdString();
        return p;
    }
    brokercli::Result cli(QStringList args) const {
        QStringList all{QStringLiteral("-h"), server.host, QStringLiteral("-p"), QString::number(server.port), QStringLiteral("--user"), server.user,
                        QStringLiteral("--pass"), server.password, QStringLiteral("--no-auth-warning")};
        return brokercli::run(QStringLiteral("redis-cli"), all + args);
    }
    testenv::Server server;
};

TEST_F(RedisStreamsServer, AuthAsTheFieldsSayAndTheConnectLine) {
    const struct {
        const char *name;
        QString user, pass;
        bool connects;
    } cases[] = {
        {"ACL user with an empty password", QStringLiteral("nopass"), QString(), true},
        {"ACL user and password", server.user, server.password, true},
        {"password alone", QString(), server.password, true},
        {"wrong password", QString(), QStringLiteral("wrong"), false},
        {"no AUTH against requirepass", QString(), QString(), false},
    };
    for (const auto &c : cases) {
        auto p = panel(c.user, c.pass);
        await(p->connectNow(), 20000);
        EXPECT_EQ(p->isConnected(), c.connects) << c.name << ": " << lastLine(*p).toStdString();
        EXPECT_FALSE(p->isBusy()) << c.name;
        if (c.connects) EXPECT_EQ(lastLine(*p), QStringLiteral("← connected ke ") + server.host + QLatin1Char(':') + QString::number(server.port)) << c.name;
        else EXPECT_TRUE(lastLine(*p).startsWith(QStringLiteral("✖ "))) << c.name;
    }
}

TEST_F(RedisStreamsServer, ReadsContinueAfterTheLastIdAcrossKeysAndDisconnects) {
    const QString a = uniqueKey("a"), b = uniqueKey("b");
    ASSERT_EQ(cli({QStringLiteral("XADD"), a, QStringLiteral("1-1"), QStringLiteral("data"), QStringLiteral("hello"), QStringLiteral("n"), QStringLiteral("1")}).exitCode, 0);
    ASSERT_EQ(cli({QStringLiteral("XADD"), b, QStringLiteral("1-0"), QStringLiteral("x"), QStringLiteral("old")}).exitCode, 0);
    ASSERT_EQ(cli({QStringLiteral("XADD"), b, QStringLiteral("2-0"), QStringLiteral("x"), QStringLiteral("new")}).exitCode, 0);
    auto p = connected();
    ASSERT_TRUE(p->isConnected());
    p->keyCtrl()->setText(a);
    await(p->xread(), 10000);
    EXPECT_EQ(lastLine(*p), QStringLiteral("← 1-1  data=hello n=1"));
    EXPECT_EQ(p->lastId(), QStringLiteral("1-1"));
    await(p->xread(), 10000);
    EXPECT_EQ(lastLine(*p), QStringLiteral("← (tidak ada entri baru)"));
    EXPECT_EQ(p->lastId(), QStringLiteral("1-1"));
    p->disconnectNow();
    await(p->connectNow(), 20000);
    // The other stream continues after 1-1: its 1-0 stays unread.
    p->keyCtrl()->setText(b);
    await(p->xread(), 10000);
    EXPECT_FALSE(p->log().logs().contains(QStringLiteral("← 1-0  x=old")));
    EXPECT_EQ(lastLine(*p), QStringLiteral("← 2-0  x=new"));
    EXPECT_EQ(p->lastId(), QStringLiteral("2-0"));
    // XADD then XLEN.
    p->valueCtrl()->setText(QStringLiteral("v"));
    await(p->xadd(), 10000);
    EXPECT_TRUE(lastLine(*p).startsWith(QStringLiteral("→ XADD ") + b + QStringLiteral(" → "))) << lastLine(*p).toStdString();
    EXPECT_FALSE(p->hasUnsavedChanges());
    await(p->info(), 10000);
    EXPECT_EQ(lastLine(*p), QStringLiteral("← XLEN ") + b + QStringLiteral(" = 3"));
}

TEST_F(RedisStreamsServer, XlenOnAKeyOfAnotherTypeFailsAndBusyClears) {
    const QString key = uniqueKey("str");
    ASSERT_EQ(cli({QStringLiteral("SET"), key, QStringLiteral("x")}).exitCode, 0);
    auto p = connected();
    ASSERT_TRUE(p->isConnected());
    p->keyCtrl()->setText(key);
    await(p->info(), 10000);
    EXPECT_TRUE(lastLine(*p).startsWith(QStringLiteral("✖ WRONGTYPE"))) << lastLine(*p).toStdString();
    EXPECT_FALSE(p->isBusy());
    EXPECT_TRUE(p->xlenButton()->isEnabled());
}

TEST_F(RedisStreamsServer, DisconnectWhileAReplyIsHeldBackClearsBusy) {
    auto p = connected();
    ASSERT_TRUE(p->isConnected());
    p->keyCtrl()->setText(uniqueKey("paused"));
    ASSERT_EQ(cli({QStringLiteral("CLIENT"), QStringLiteral("PAUSE"), QStringLiteral("3000"), QStringLiteral("ALL")}).exitCode, 0);
    QFuture<void> reading = p->info();
    QTest::qWait(200);
    EXPECT_TRUE(p->isBusy());
    EXPECT_FALSE(p->xaddButton()->isEnabled());
    EXPECT_TRUE(p->disconnectButton()->isEnabled());
    p->disconnectNow();
    await(reading, 2000);
    EXPECT_FALSE(p->isBusy());
    EXPECT_FALSE(p->isConnected());
    EXPECT_TRUE(p->log().logs().contains(QStringLiteral("✖ disconnected")));
    (void)cli({QStringLiteral("CLIENT"), QStringLiteral("UNPAUSE")});
    await(p->connectNow(), 20000);
    EXPECT_TRUE(p->isConnected()) << lastLine(*p).toStdString();
}

TEST_F(RedisStreamsServer, TheServerEndingTheConnectionIsLoggedAndThePanelCanConnectAgain) {
    // A user of this test's own, so the kill ends no other test's connection on the shared server.
    const QString user = QStringLiteral("wf_kill_") + QString::number(QCoreApplication::applicationPid());
    ASSERT_EQ(cli({QStringLiteral("ACL"), QStringLiteral("SETUSER"), user, QStringLiteral("on"), QStringLiteral(">pw-kill"), QStringLiteral("~*"),
                   QStringLiteral("&*"), QStringLiteral("+@all")})
                  .exitCode,
              0);
    auto p = panel(user, QStringLiteral("pw-kill"));
    await(p->connectNow(), 20000);
    ASSERT_TRUE(p->isConnected()) << lastLine(*p).toStdString();
    const auto killed = cli({QStringLiteral("CLIENT"), QStringLiteral("KILL"), QStringLiteral("USER"), user});
    ASSERT_EQ(killed.exitCode, 0) << killed.err.toStdString();
    EXPECT_TRUE(spinUntil([&] { return !p->isConnected(); }, 5000));
    EXPECT_TRUE(lastLine(*p).startsWith(QStringLiteral("✖ "))) << lastLine(*p).toStdString();
    EXPECT_TRUE(p->connectButton()->isVisibleTo(p.get()));
    await(p->connectNow(), 20000);
    EXPECT_TRUE(p->isConnected()) << lastLine(*p).toStdString();
}

TEST(RedisStreamsPanelLifecycle, ACommandWithoutAConnectionFailsAndDisposeDropsLines) {
    RedisStreamsPanel p;
    p.attach();
    EXPECT_EQ(p.portCtrl()->text(), QStringLiteral("6379"));
    EXPECT_EQ(p.keyCtrl()->text(), QStringLiteral("mystream"));
    EXPECT_EQ(p.lastId(), QStringLiteral("0"));
    await(p.info(), 5000);
    EXPECT_EQ(lastLine(p), QStringLiteral("✖ ") + tr_("stream_not_connected"));
    EXPECT_FALSE(p.isBusy());
    p.dispose();
    p.add(QStringLiteral("late"));
    EXPECT_NE(lastLine(p), QStringLiteral("late"));
}

} // namespace redis_streams_panel_test
