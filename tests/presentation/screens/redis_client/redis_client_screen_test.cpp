#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

#include "core/theme/app_theme.h"
#include "presentation/screens/redis_client/redis_client_screen.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "support/await.h"
#include "support/loopback_peers.h"
#include "support/redis_peers.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"

namespace redis_client_screen_test {

using testawait::await;
using testawait::spinUntil;

namespace {

QStringList commandsOf(const RedisClientScreen &s) {
    QStringList out;
    for (const _RedisEntry &e : s.history()) out << e.command;
    return out;
}

class RedisScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!openPeer.server() || !lockedPeer.server()) {
            if (testenv::onCi()) FAIL() << "redis-server could not be started";
            GTEST_SKIP() << "redis-server is not running";
        }
        openServer = *openPeer.server();
        lockedServer = *lockedPeer.server();
    }

    std::unique_ptr<RedisClientScreen> screen(const testenv::Server &s, const QString &password = {}, const QString &db = "0") {
        auto screen = std::make_unique<RedisClientScreen>(options);
        screen->hostField()->setText(" " + s.host + " ");
        screen->portField()->setText(QString::number(s.port));
        screen->passwordField()->setText(password);
        screen->dbField()->setText(db);
        return screen;
    }
    std::unique_ptr<RedisClientScreen> connected(const QString &db = "0") {
        auto s = screen(openServer, {}, db);
        await(s->_connect());
        EXPECT_TRUE(s->connected()) << s->error().value_or("").toStdString();
        EXPECT_TRUE(spinUntil([&] { return !s->history().isEmpty(); }));
        return s;
    }
    // Runs a line as the console's input does and waits for it and any key listing after it.
    static void submit(RedisClientScreen &s, const QString &line) {
        s.commandField()->setText(line);
        await(s._submitCmd());
    }

    RedisClientScreen::Options options;
    redispeers::PrivateServer openPeer, lockedPeer{QStringLiteral("wf-redis-secret")};
    testenv::Server openServer, lockedServer;
};

} // namespace

TEST_F(RedisScreen, StartsWithTheFormsValues) {
    RedisClientScreen s;
    EXPECT_EQ(s.hostField()->text(), "127.0.0.1");
    EXPECT_EQ(s.portField()->text(), "6379");
    EXPECT_EQ(s.passwordField()->text(), "");
    EXPECT_EQ(s.dbField()->text(), "0");
    EXPECT_EQ(s.patternField()->text(), "*");
    EXPECT_EQ(s.passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(s.connected());
    EXPECT_TRUE(ToolScreens::hasScreen("redis"));
}

// What AUTH and SELECT the form's values send, seen through the server's answers.
TEST_F(RedisScreen, PasswordAndIndexDecideAuthAndSelect) {
    const struct {
        const char *what;
        bool locked;
        QString password;
        QString db;
        QString error; // start of the error box; empty: connects
    } cases[] = {
        {"no password on the open server", false, "", "0", ""},
        {"no password on the protected server: NOAUTH at PING", true, "", "0", "NOAUTH"},
        {"the right password", true, lockedServer.password, "0", ""},
        {"blanks are sent unchanged", false, "  ", "0", "ERR AUTH"},
        {"blanks are not the password", true, " " + lockedServer.password + " ", "0", "WRONGPASS"},
        {"an empty index sends no SELECT", false, "", "", ""},
        {"a word sends no SELECT", false, "", "abc", ""},
        {"a negative index fails with the server's error", false, "", "-1", "ERR DB index is out of range"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto s = screen(c.locked ? lockedServer : openServer, c.password, c.db);
        await(s->_connect());
        if (c.error.isEmpty()) {
            EXPECT_TRUE(s->connected()) << s->error().value_or("").toStdString();
            ASSERT_TRUE(spinUntil([&] { return !s->history().isEmpty(); }));
            EXPECT_EQ(s->history().first(), (_RedisEntry{"PING", "PONG", false}));
        } else {
            EXPECT_FALSE(s->connected());
            EXPECT_TRUE(s->error().value_or("").startsWith(c.error)) << s->error().value_or("").toStdString();
            EXPECT_FALSE(s->connecting());
        }
    }
}

TEST_F(RedisScreen, IndexTwoPutsKeysInDatabaseTwo) {
    auto s = connected("2");
    submit(*s, "SET here 1");
    EXPECT_EQ(redispeers::admin(openServer, 2)->command({"GET", "here"}), "1");
    EXPECT_EQ(redispeers::admin(openServer, 0)->command({"GET", "here"}), "");
    EXPECT_EQ(s->keys(), QStringList{"here"});
}

TEST_F(RedisScreen, AFailedAttemptLeavesNothingOpenAndCanBeRetriedAtOnce) {
    auto s = screen(lockedServer, "wrong");
    await(s->_connect());
    EXPECT_TRUE(s->error().value_or("").startsWith("WRONGPASS"));
    EXPECT_TRUE(spinUntil([&] { return redispeers::otherClients(lockedServer) == 0; }, 3000)) << "the attempt's connection is closed";

    s->portField()->setText(QString::number(testpeers::closedPort()));
    await(s->_connect());
    EXPECT_FALSE(s->connected());
    EXPECT_TRUE(s->error().value_or("").contains("refused", Qt::CaseInsensitive)) << s->error().value_or("").toStdString();
    s->portField()->setText(QString::number(lockedServer.port));
    s->passwordField()->setText(lockedServer.password);
    await(s->_connect());
    EXPECT_TRUE(s->connected());
    EXPECT_FALSE(s->error());
}

TEST_F(RedisScreen, ConsoleShowsFormattedRepliesInOrder) {
    auto s = connected();
    redispeers::admin(openServer)->command({"RPUSH", "pair", "a", "b"});
    // Sent together, without waiting: the entries keep the order of the commands.
    QList<QFuture<std::optional<RedisValue>>> runs;
    for (const char *line : {"DBSIZE", "GET missing", "LRANGE nothing 0 -1", "LPUSH pair", "LRANGE pair 0 -1", "INFO server"})
        runs << s->_run(line);
    for (auto &r : runs) (void)await(r);
    ASSERT_EQ(s->history().size(), 7);
    EXPECT_EQ(commandsOf(*s), (QStringList{"PING", "DBSIZE", "GET missing", "LRANGE nothing 0 -1", "LPUSH pair", "LRANGE pair 0 -1", "INFO server"}));
    EXPECT_EQ(s->history()[1], (_RedisEntry{"DBSIZE", "1", false}));
    EXPECT_EQ(s->history()[2].output, "(nil)");
    EXPECT_EQ(s->history()[3].output, "(empty list)");
    EXPECT_TRUE(s->history()[4].isError);
    EXPECT_TRUE(s->history()[4].output.startsWith("ERR wrong number of arguments")) << s->history()[4].output.toStdString();
    EXPECT_EQ(s->history()[5].output, "1) a\n2) b");
    const QString info = s->history()[6].output;
    EXPECT_TRUE(info.startsWith("# Server\r\n")) << "the text reply is shown as it came";
    EXPECT_TRUE(info.contains("redis_version:"));
    // The widgets show the same.
    const auto outputs = s->findChildren<QLabel *>("redisEntryOutput");
    ASSERT_EQ(outputs.size(), 7);
    EXPECT_EQ(outputs[5]->text(), "1) a\n2) b");
    EXPECT_TRUE(s->findChild<QLabel *>("redisHistoryHint") == nullptr);
}

TEST_F(RedisScreen, CopyPutsTheOutputOnTheClipboard) {
    auto s = connected();
    (void)await(s->_run("ECHO \"two words\""));
    QApplication::clipboard()->clear();
    s->findChildren<QPushButton *>("redisEntryCopy").last()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "two words");
}

// Which submitted lines list the keys again, seen by a key added behind the screen's back.
TEST_F(RedisScreen, SomeCommandsRefreshTheKeyList) {
    auto s = connected();
    auto admin = redispeers::admin(openServer);
    const struct {
        QString line;
        bool refreshes;
    } cases[] = {
        {"SET a 1", true},          {"setex b 100 v", true},   {"SETNX c v", true},    {"EXPIREAT a 4102444800", true},
        {"DEL nothing", true},      {"HSET h f v", true},      {"ZADD z 1 m", false},  {"INCR n", false},
        {"UNLINK nothing", false},  {"HDEL h nothing", false}, {"GET a", false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const QString marker = QString("marker%1").arg(++n);
        admin->command({"SET", marker.toUtf8(), "x"});
        submit(*s, c.line);
        EXPECT_EQ(s->keys().contains(marker), c.refreshes);
        EXPECT_TRUE(s->commandField()->text().isEmpty());
    }
    admin->command({"SET", "chipmarker", "x"});
    s->findChildren<QPushButton *>("redisChip").first()->click();
    ASSERT_TRUE(spinUntil([&] { return s->history().last().command == "PING" && s->history().size() > 1; }));
    QTest::qWait(100);
    EXPECT_FALSE(s->keys().contains("chipmarker")) << "a chip never lists the keys";
}

TEST_F(RedisScreen, KeysAreSortedByCodeUnitsAndCounted) {
    auto admin = redispeers::admin(openServer);
    for (const char *k : {"B", "a", "A"}) admin->command({"SET", k, "1"});
    auto s = connected();
    ASSERT_TRUE(spinUntil([&] { return s->keys().size() == 3; }));
    EXPECT_EQ(s->keys(), (QStringList{"A", "B", "a"}));
    EXPECT_EQ(s->findChild<QLabel *>("redisKeyCount")->text(), "3 keys");
    EXPECT_EQ(s->findChild<QListView *>("redisKeyList")->model()->rowCount(), 3);
    s->patternField()->setText("nothing*");
    await(s->_refreshKeys());
    EXPECT_EQ(s->findChild<QLabel *>("redisKeyCount")->text(), "0 keys");
    EXPECT_FALSE(s->findChild<QLabel *>("redisNoKeys")->isHidden());
    s->patternField()->setText("two words");
    await(s->_refreshKeys());
    EXPECT_TRUE(s->keys().isEmpty()) << "a pattern with blanks must be quoted, as in the console";
}

TEST_F(RedisScreen, ScanListsWhatKeysLists) {
    auto admin = redispeers::admin(openServer);
    admin->command({"EVAL", "for i=1,10000 do redis.call('SET', (i % 3 == 0 and 'user:' or 'order:') .. i, i) end", "0"});
    auto s = connected();
    for (const QString &pattern : {QString("*"), QString("user:1*"), QString(" ")}) {
        SCOPED_TRACE(pattern.toStdString());
        s->patternField()->setText(pattern);
        await(s->_refreshKeys(), 60000);
        const RedisValue keys = *await(s->_run("KEYS " + (pattern.trimmed().isEmpty() ? "*" : pattern), false));
        QStringList expected;
        for (const RedisValue &k : keys.items) expected << k.text;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(s->keys(), expected);
        EXPECT_GT(s->keys().size(), 100);
    }
}

TEST_F(RedisScreen, InspectingEachTypeRecordsTypeTtlAndTheValue) {
    auto admin = redispeers::admin(openServer);
    admin->command({"SET", "s", "text"});
    admin->command({"RPUSH", "l", "x", "y"});
    admin->command({"SADD", "set", "only"});
    admin->command({"ZADD", "board", "1", "ann", "2.5", "bob"});
    admin->command({"HSET", "h", "f", "v"});
    admin->command({"XADD", "st", "*", "f", "v"});
    admin->command({"SET", "say \"hi\" there", "quoted"});
    admin->command({"EXPIRE", "s", "500"});
    auto s = connected();
    const struct {
        QString key;
        QStringList commands;
        QStringList outputs; // of the three entries; "*" for any
        bool valueFails = false;
    } cases[] = {
        {"s", {"TYPE \"s\"", "TTL \"s\"", "GET \"s\""}, {"string", "*", "text"}},
        {"l", {"TYPE \"l\"", "TTL \"l\"", "LRANGE \"l\" 0 -1"}, {"list", "-1", "1) x\n2) y"}},
        {"set", {"TYPE \"set\"", "TTL \"set\"", "SMEMBERS \"set\""}, {"set", "-1", "1) only"}},
        {"board", {"TYPE \"board\"", "TTL \"board\"", "ZRANGE \"board\" 0 -1 WITHSCORES"}, {"zset", "-1", "1) ann\n2) 1\n3) bob\n4) 2.5"}},
        {"h", {"TYPE \"h\"", "TTL \"h\"", "HGETALL \"h\""}, {"hash", "-1", "1) f\n2) v"}},
        {"st", {"TYPE \"st\"", "TTL \"st\"", "GET \"st\""}, {"stream", "-1", "*"}, true},
        {"gone", {"TYPE \"gone\"", "TTL \"gone\"", "GET \"gone\""}, {"none", "-2", "(nil)"}},
        {"say \"hi\" there", {"TYPE \"say \"hi\" there\"", "TTL \"say \"hi\" there\"", "GET \"say \"hi\" there\""}, {"string", "-1", "quoted"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        const qsizetype before = s->history().size();
        await(s->_inspectKey(c.key));
        ASSERT_EQ(s->history().size(), before + 3);
        for (int i = 0; i < 3; ++i) {
            const _RedisEntry &e = s->history()[before + i];
            EXPECT_EQ(e.command, c.commands[i]);
            if (c.outputs[i] != "*") {
                EXPECT_EQ(e.output, c.outputs[i]);
            }
            EXPECT_EQ(e.isError, i == 2 && c.valueFails);
        }
        if (c.valueFails) {
            EXPECT_TRUE(s->history().last().output.startsWith("WRONGTYPE"));
        }
    }
    const int ttl = s->history()[2].output.toInt();
    EXPECT_GT(ttl, 400);
}

TEST_F(RedisScreen, TappingAKeyRowInspectsIt) {
    redispeers::admin(openServer)->command({"SET", "tap", "me"});
    auto s = connected();
    s->resize(1280, 860);
    s->show();
    auto *list = s->findChild<QListView *>("redisKeyList");
    ASSERT_TRUE(spinUntil([&] { return list->model()->rowCount() == 1; }));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_TRUE(spinUntil([&] { return s->history().size() == 4; }));
    EXPECT_EQ(s->history().last(), (_RedisEntry{"GET \"tap\"", "me", false}));
}

TEST_F(RedisScreen, DisconnectEmptiesTheConsoleAndKeys) {
    redispeers::admin(openServer)->command({"SET", "k", "v"});
    auto s = connected();
    ASSERT_TRUE(spinUntil([&] { return s->keys().size() == 1; }));
    await(s->_disconnect());
    EXPECT_FALSE(s->connected());
    EXPECT_TRUE(s->history().isEmpty());
    EXPECT_TRUE(s->keys().isEmpty());
    EXPECT_EQ(s->portField()->text(), QString::number(openServer.port)) << "the form keeps its values";
    await(s->_connect());
    ASSERT_TRUE(spinUntil([&] { return s->history().size() == 1; }));
    EXPECT_EQ(commandsOf(*s), QStringList{"PING"});
}

TEST_F(RedisScreen, AKilledConnectionBringsTheFormBackWithTheReason) {
    auto s = connected();
    (void)await(s->_run("CLIENT SETNAME screen"));
    redispeers::admin(openServer)->command({"CLIENT", "KILL", "SKIPME", "yes", "TYPE", "normal"});
    ASSERT_TRUE(spinUntil([&] { return !s->connected(); }, 5000));
    EXPECT_FALSE(s->error().value_or("").isEmpty());
    EXPECT_EQ(s->hostField()->text().trimmed(), openServer.host);
    await(s->_connect());
    EXPECT_TRUE(s->connected());
}

TEST_F(RedisScreen, ASilentServerFailsAtTheConnectLimit) {
    testpeers::SilentServer silent;
    options.limits = {700, 700};
    auto s = screen(openServer);
    s->portField()->setText(QString::number(silent.serverPort()));
    await(s->_connect(), 10000);
    EXPECT_EQ(s->error(), RedisClient::timeoutText());
    EXPECT_FALSE(s->connecting());
}

TEST_F(RedisScreen, ClosingWithWorkPendingRunsOrDropsIt) {
    auto s = connected();
    EXPECT_FALSE(s->hasUnsavedChanges());
    s->commandField()->setText("SET typed 1");
    EXPECT_TRUE(s->hasUnsavedChanges());
    EXPECT_EQ(s->unsavedSummary(), "Redis Client: SET typed 1");
    EXPECT_TRUE(await(s->saveUnsavedChanges()));
    EXPECT_EQ(redispeers::admin(openServer)->command({"GET", "typed"}), "1");
    EXPECT_FALSE(s->hasUnsavedChanges());
    s->commandField()->setText("SET dropped 1");
    s->discardUnsavedChanges();
    EXPECT_FALSE(s->hasUnsavedChanges());

    // Closed with a command typed and one in flight: the connection goes at once.
    s->commandField()->setText("GET typed");
    (void)s->_run("BLPOP never 0");
    ASSERT_TRUE(spinUntil([&] { return redispeers::otherClients(openServer) == 1; }, 3000));
    s.reset();
    EXPECT_TRUE(spinUntil([&] { return redispeers::otherClients(openServer) == 0; }, 3000));
}

TEST_F(RedisScreen, PanelsBesideOrAboveByWidth) {
    auto s = connected();
    s->resize(1280, 860);
    s->show();
    QTest::qWait(20);
    EXPECT_TRUE(s->keysBesideConsole());
    EXPECT_EQ(s->findChild<QWidget *>("redisKeysPanel")->width(), 260);
    s->resize(700, 860);
    QTest::qWait(20);
    EXPECT_FALSE(s->keysBesideConsole());
    EXPECT_EQ(s->findChild<QWidget *>("redisKeysPanel")->height(), 200);
}

// The form and both panel layouts, light and dark (by hand: WF_SCREENSHOT=/tmp/x.png).
TEST_F(RedisScreen, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    auto admin = redispeers::admin(openServer);
    for (const char *k : {"user:1", "user:2", "session:abc", "board", "queue"}) admin->command({"SET", k, "1"});
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString tone = dark ? "dark" : "light";
        auto s = screen(openServer, "", "0");
        s->resize(1280, 860);
        s->show();
        s->portField()->setText(QString::number(testpeers::closedPort()));
        await(s->_connect());
        QTest::qWait(50);
        shotfolder::save(*s, "form-" + tone);
        s->portField()->setText(QString::number(openServer.port));
        await(s->_connect());
        ASSERT_TRUE(spinUntil([&] { return s->keys().size() == 5; }));
        (void)await(s->_run("INFO server"));
        (void)await(s->_run("GET nope"));
        (void)await(s->_run("LPUSH"));
        await(s->_inspectKey("user:1"));
        QTest::qWait(300);
        shotfolder::save(*s, "wide-" + tone);
        s->resize(640, 860);
        QTest::qWait(300);
        shotfolder::save(*s, "narrow-" + tone);
    }
    AppTheme::apply(false);
}

} // namespace redis_client_screen_test
