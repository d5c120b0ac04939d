#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "domain/services/redis/redis_client.h"
#include "support/await.h"
#include "support/loopback_peers.h"
#include "support/redis_peers.h"
#include "support/test_env.h"

namespace redis_client_test {

using testawait::await;
using testawait::failureOf;
using testawait::spinUntil;

namespace {

constexpr RedisClient::Limits kShort{800, 800};

// Replies to the first command with `answer`, then keeps the connection open.
class ScriptedServer : public QTcpServer {
public:
    explicit ScriptedServer(QByteArray answer) {
        QObject::connect(this, &QTcpServer::newConnection, this, [this, answer] {
            while (QTcpSocket *s = nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, s, [s, answer] {
                    s->readAll();
                    s->write(answer);
                });
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }
};

} // namespace

TEST(RedisClientLimits, SilentServerFailsTheConnectAtItsLimit) {
    testpeers::SilentServer silent;
    RedisClient client(kShort);
    QElapsedTimer t;
    t.start();
    const QString failure = failureOf(client.open("127.0.0.1", silent.serverPort(), {}, 0), 10000);
    EXPECT_EQ(failure, RedisClient::timeoutText());
    EXPECT_GE(t.elapsed(), 700);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_FALSE(client.isOpen());
    EXPECT_TRUE(spinUntil([&] { return silent.closed == 1; }, 3000)) << "the attempt's socket stays open";
}

TEST(RedisClientLimits, RefusedPortFailsWithTheClientsText) {
    RedisClient client(kShort);
    const QString failure = failureOf(client.open("127.0.0.1", testpeers::closedPort(), {}, 0), 10000);
    EXPECT_TRUE(failure.contains("refused", Qt::CaseInsensitive)) << failure.toStdString();
}

// An array header claiming two billion elements: nothing is allocated for it, the connection
// waits for the elements, and the reply limit ends it.
TEST(RedisClientLimits, HugeArrayHeaderCostsNothing) {
    ScriptedServer server("*2147483647\r\n:1\r\n");
    RedisClient client(kShort);
    EXPECT_EQ(failureOf(client.open("127.0.0.1", server.serverPort(), {}, 0), 10000), RedisClient::timeoutText());
}

TEST(RedisClientLimits, ErrorReplyToPingFailsTheOpen) {
    ScriptedServer server("-ERR not today\r\n");
    RedisClient client(kShort);
    EXPECT_EQ(failureOf(client.open("127.0.0.1", server.serverPort(), {}, 0), 10000), "ERR not today");
}

class RedisClientServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!peer.server()) {
            if (testenv::onCi()) FAIL() << "redis-server could not be started";
            GTEST_SKIP() << "redis-server is not running";
        }
        server = *peer.server();
    }
    redispeers::PrivateServer peer;
    testenv::Server server;
};

TEST_F(RedisClientServer, RepliesComeInCommandOrderAndMapToValues) {
    RedisClient client;
    await(client.open(server.host, server.port, {}, 0));
    QList<QFuture<RedisValue>> replies;
    replies << client.command({"SET", "k", "v"}) << client.command({"GET", "k"}) << client.command({"GET", "missing"})
            << client.command({"INCR", "n"}) << client.command({"RPUSH", "l", "a", "b"}) << client.command({"LRANGE", "l", "0", "-1"})
            << client.command({"GET", "k"});
    const QList<RedisValue> expected{RedisValue::ofText("OK"), RedisValue::ofText("v"), RedisValue::nil(), RedisValue::ofInteger(1),
                                     RedisValue::ofInteger(2), RedisValue::ofList({RedisValue::ofText("a"), RedisValue::ofText("b")}),
                                     RedisValue::ofText("v")};
    for (int i = 0; i < replies.size(); ++i) EXPECT_EQ(await(replies[i]), expected[i]) << i;
    EXPECT_EQ(failureOf(client.command({"LPUSH", "k", "x"})).left(9), "WRONGTYPE");
    EXPECT_TRUE(client.isOpen()) << "an error reply leaves the connection usable";
    EXPECT_EQ(await(client.command({"ECHO", "h\xC3\xA9 \"q\""})), RedisValue::ofText(QString::fromUtf8("h\xC3\xA9 \"q\"")));
}

// Commands whose answer is a stream of messages are refused; the connection stays usable.
TEST_F(RedisClientServer, StreamingCommandsAreRefused) {
    RedisClient client;
    await(client.open(server.host, server.port, {}, 0));
    for (const QList<QByteArray> &args : {QList<QByteArray>{"SUBSCRIBE", "news"}, {"psubscribe", "n*"}, {"SSUBSCRIBE", "s"},
                                          {"UNSUBSCRIBE"}, {"MONITOR"}})
        EXPECT_EQ(failureOf(client.command(args)), AppStrings::of("redis_command_not_supported")) << args.first().toStdString();
    EXPECT_EQ(await(client.command({"PING"})), RedisValue::ofText("PONG"));
}

TEST_F(RedisClientServer, ABlockingCommandGetsItsOwnWaitOnTop) {
    RedisClient client({800, 1000});
    await(client.open(server.host, server.port, {}, 0));
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(await(client.command({"BLPOP", "empty", "2"}), 10000), RedisValue::nil());
    EXPECT_GE(t.elapsed(), 1900);
    EXPECT_TRUE(client.isOpen());
}

TEST_F(RedisClientServer, AWithheldReplyClosesTheConnectionAtTheLimit) {
    redispeers::RedisRelay relay(server.host, server.port);
    RedisClient client({800, 800});
    await(client.open("127.0.0.1", relay.serverPort(), {}, 0));
    QString ended;
    QObject::connect(&client, &RedisClient::ended, [&](const QString &reason) { ended = reason; });
    relay.hold = true;
    QFuture<RedisValue> first = client.command({"PING"});
    QFuture<RedisValue> second = client.command({"PING"});
    EXPECT_EQ(failureOf(first, 5000), RedisClient::timeoutText());
    EXPECT_EQ(failureOf(second, 5000), RedisClient::timeoutText());
    EXPECT_EQ(ended, RedisClient::timeoutText());
    EXPECT_FALSE(client.isOpen());
    EXPECT_TRUE(spinUntil([&] { return relay.closed == 1; }, 3000));
}

TEST_F(RedisClientServer, AKilledConnectionEndsWithTheReason) {
    RedisClient client;
    await(client.open(server.host, server.port, {}, 0));
    await(client.command({"CLIENT", "SETNAME", "victim"}));
    QString ended;
    QObject::connect(&client, &RedisClient::ended, [&](const QString &reason) { ended = reason; });
    redispeers::admin(server)->command({"CLIENT", "KILL", "SKIPME", "yes", "TYPE", "normal"});
    ASSERT_TRUE(spinUntil([&] { return !ended.isEmpty(); }, 5000));
    EXPECT_FALSE(client.isOpen());
    EXPECT_FALSE(failureOf(client.command({"PING"})).isEmpty());
}

TEST_F(RedisClientServer, CloseWaitsForPendingRepliesAndDisposalDoesNot) {
    {
        RedisClient client;
        await(client.open(server.host, server.port, {}, 0));
        QFuture<RedisValue> reply = client.command({"SET", "a", "1"});
        await(client.close());
        EXPECT_EQ(await(reply), RedisValue::ofText("OK"));
        EXPECT_FALSE(client.isOpen());
    }
    ASSERT_TRUE(spinUntil([&] { return redispeers::otherClients(server) == 0; }, 3000));
    {
        RedisClient client;
        await(client.open(server.host, server.port, {}, 0));
        (void)client.command({"BLPOP", "never", "0"});
        EXPECT_TRUE(spinUntil([&] { return redispeers::otherClients(server) == 1; }, 3000));
    }
    EXPECT_TRUE(spinUntil([&] { return redispeers::otherClients(server) == 0; }, 3000)) << "disposal closes without waiting";
}

} // namespace redis_client_test
