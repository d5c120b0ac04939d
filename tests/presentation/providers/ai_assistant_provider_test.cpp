#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/ai/ai_service.h"
#include "domain/services/security/secure_store.h"
#include "platform/app_paths.h"
#include "platform/durable_file.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "support/ai_loopback.h"
#include "support/await.h"
#include "support/failing_file_system.h"
#include "support/loopback_http_server.h"
#include "support/slow_keychain.h"
#include "support/test_env.h"

namespace ai_assistant_provider_test {

namespace {

class AiAssistantProviderTest : public testenv::PreferencesTest {
protected:
    Preferences &prefs() { return Preferences::instance(); }
    Json storedConfigs() { return *json::parse(*prefs().getString("ai_provider_configs")); }
};

TEST(AiProviderConfigTest, DefaultsModelsAndJson) {
    AiProviderConfig groq(AiProviderType::groq);
    EXPECT_EQ(groq.model, "meta-llama/llama-4-scout-17b-16e-instruct");
    EXPECT_DOUBLE_EQ(groq.temperature, 0.7);
    groq.customModels = {"my/custom", "llama-3.3-70b-versatile"};
    groq.model = "my/custom";
    const QStringList models = groq.availableModels();
    EXPECT_EQ(models.size(), 7); // six built-in, the custom one once
    EXPECT_EQ(models.last(), "my/custom");

    const auto read = [](const char *text) { return AiProviderConfig::fromJson(*json::parse(text)); };
    const AiProviderConfig a = read(R"({"type":"claude","temperature":1,"customModels":[" ","x",3]})");
    EXPECT_EQ(a.type, AiProviderType::claude);
    EXPECT_DOUBLE_EQ(a.temperature, 1.0);
    EXPECT_EQ(a.customModels, QStringList({"x", "3"}));
    EXPECT_EQ(a.model, "claude-3-5-sonnet-20241022"); // missing model: the kind's default
    EXPECT_EQ(read(R"({"type":"nobody","model":""})").type, AiProviderType::gemini);
    EXPECT_EQ(read(R"({"type":"openai","model":""})").model, ""); // an empty model stays empty
    EXPECT_EQ(AiProviderConfig::fromJson(a.toJson()), a);

    const AiProviderConfig b = a.copyWith(QString("k"), std::nullopt, QStringList{});
    EXPECT_EQ(b.apiKey, "k");
    EXPECT_EQ(b.model, a.model);
    EXPECT_TRUE(b.customModels.isEmpty());
    EXPECT_DOUBLE_EQ(b.temperature, 1.0);
}

TEST_F(AiAssistantProviderTest, FirstStartHasFourEmptyConfigsAndWritesNothing) {
    AiAssistantProvider store;
    ASSERT_TRUE(async::waitFor(store.init(), 10000));
    EXPECT_EQ(store.activeType(), AiProviderType::groq);
    EXPECT_FALSE(store.hasApiKey());
    EXPECT_EQ(store.allConfigs().size(), 4);
    EXPECT_FALSE(prefs().getString("ai_provider_configs").has_value());
    EXPECT_FALSE(prefs().getString("ai_active_provider").has_value());
    ASSERT_EQ(store.sessions().size(), 1);
    const AiChatSession first = store.sessions().first();
    EXPECT_TRUE(QRegularExpression("^sess_\\d{13}$").match(first.id).hasMatch()) << first.id.toStdString();
    EXPECT_EQ(store.activeSessionId(), first.id);
    EXPECT_EQ(store.activeSession()->displayTitle(), "Chat Baru");
    EXPECT_TRUE(store.messages().isEmpty());
    EXPECT_FALSE(store.isLoading());
    ASSERT_TRUE(async::waitFor(store.whenSessionsSaved(), 10000));
    EXPECT_FALSE(prefs().contains("ai_chat_sessions_v2"));

    prefs().setString("ai_active_provider", "nobody");
    AiAssistantProvider other;
    ASSERT_TRUE(async::waitFor(other.init(), 10000));
    EXPECT_EQ(other.activeType(), AiProviderType::gemini);
}

TEST_F(AiAssistantProviderTest, KeysAreStoredProtectedAndReadBack) {
    AiAssistantProvider store;
    ASSERT_TRUE(async::waitFor(store.init(), 10000));
    ASSERT_TRUE(async::waitFor(store.updateConfig(store.activeConfig().copyWith(QString("gsk-secret"))), 10000));
    ASSERT_TRUE(async::waitFor(store.setActiveType(AiProviderType::claude), 10000));
    const Json saved = storedConfigs();
    const QString savedKey = QString::fromStdString(saved["groq"]["apiKey"].get<std::string>());
    EXPECT_TRUE(SecureStore::isProtected(savedKey));
    EXPECT_FALSE(savedKey.contains("gsk-secret"));
    EXPECT_EQ(saved["claude"]["apiKey"], "");
    EXPECT_EQ(*prefs().getString("ai_active_provider"), "claude");
    std::vector<std::string> order;
    for (auto it = saved.begin(); it != saved.end(); ++it) order.push_back(it.key());
    EXPECT_EQ(order, (std::vector<std::string>{"gemini", "claude", "openai", "groq"}));

    AiAssistantProvider again;
    ASSERT_TRUE(async::waitFor(again.init(), 10000));
    EXPECT_EQ(again.activeType(), AiProviderType::claude);
    EXPECT_EQ(again.allConfigs()[AiProviderType::groq].apiKey, "gsk-secret");
}

TEST_F(AiAssistantProviderTest, PlainKeysAreAcceptedAndProtectedAtOnce) {
    prefs().setString(
        "ai_provider_configs",
        R"({"openai":{"type":"openai","apiKey":"sk-plain","model":"gpt-4o"},"gemini":{"type":"gemini","apiKey":"encv1:AAAA.BBBB"},"groq":5,"claude":{"apiKey":"never read"}})");
    AiAssistantProvider store;
    ASSERT_TRUE(async::waitFor(store.init(), 10000));
    const auto configs = store.allConfigs();
    EXPECT_EQ(configs[AiProviderType::openai].apiKey, "sk-plain");
    EXPECT_EQ(configs[AiProviderType::gemini].apiKey, ""); // cannot be revealed: empty
    EXPECT_EQ(configs[AiProviderType::claude].apiKey, ""); // after the entry that cannot be read
    const auto openaiKeyProtected = [this] {
        const auto text = prefs().getString("ai_provider_configs");
        const auto saved = text ? json::parse(*text) : std::nullopt;
        return saved && SecureStore::isProtected(json::str((*saved)["openai"], "apiKey"));
    };
    EXPECT_TRUE(QTest::qWaitFor(openaiKeyProtected, 10000));
}

// A keychain and key file that hold nothing and accept nothing: no key can be made.
class NoKeychain : public KeychainBackend {
public:
    QString name() const override { return QStringLiteral("none"); }
    QFuture<std::optional<QByteArray>> read(const QString &) override { return async::ready(std::optional<QByteArray>()); }
    QFuture<void> write(const QString &, const QByteArray &) override { return async::failed(KeychainUnavailable("read-only")); }
    QFuture<void> remove(const QString &) override { return async::ready(); }
};

TEST_F(AiAssistantProviderTest, ASaveWithoutAnyKeyFailsAndKeepsTheStoredConfigs) {
    prefs().setString("ai_provider_configs", R"({"groq":{"model":"m","apiKey":""}})");
    SecureStore::resetForTesting();
    Keychain::setInstance(std::make_unique<NoKeychain>());
    Keychain::setKeyFile(std::make_unique<NoKeychain>());
    const auto restore = qScopeGuard([] {
        SecureStore::resetForTesting();
        Keychain::setInstance(nullptr);
        Keychain::setKeyFile(nullptr);
    });
    AiAssistantProvider store;
    ASSERT_TRUE(async::waitFor(store.init(), 10000));
    const QString before = *prefs().getString("ai_provider_configs");

    // Refused with a reason (it used to never finish), nothing written, never stored in clear.
    const QString why = testawait::failureOf(store.updateConfig(store.activeConfig().copyWith(QString("sk-secret"))), 5000);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_NE(why, "<did not finish>");
    EXPECT_EQ(*prefs().getString("ai_provider_configs"), before);
    // A failed save does not block the ones after it.
    EXPECT_EQ(testawait::failureOf(store.updateConfig(store.activeConfig().copyWith(QString(""))), 5000), "");
    EXPECT_NE(*prefs().getString("ai_provider_configs"), before);
    EXPECT_FALSE(prefs().getString("ai_provider_configs")->contains("sk-secret"));
}

TEST_F(AiAssistantProviderTest, ASaveThatWaitsForItsKeyDoesNotHoldUpTheNextOnes) {
    QTemporaryDir keys;
    const auto restore = qScopeGuard([] {
        SecureStore::resetForTesting();
        Keychain::setInstance(nullptr);
    });
    SecureStore::resetForTesting();
    Keychain::setInstance(std::make_unique<testkeys::SlowKeychain>(keys.path()));
    AiAssistantProvider store;
    ASSERT_TRUE(async::waitFor(store.init(), 10000));
    QFuture<void> first = store.updateConfig(store.activeConfig().copyWith(QString("gsk-first")));
    EXPECT_FALSE(first.isFinished()); // waits for the key
    QFuture<void> second = store.updateConfig(store.activeConfig().copyWith(QString("gsk-second")));
    ASSERT_TRUE(async::waitFor(second, 5000));
    EXPECT_TRUE(first.isFinished());
    ASSERT_TRUE(async::waitFor(store.setActiveType(AiProviderType::openai), 5000));
    AiAssistantProvider again;
    ASSERT_TRUE(async::waitFor(again.init(), 10000));
    EXPECT_EQ(again.allConfigs()[AiProviderType::groq].apiKey, "gsk-second");
    EXPECT_EQ(again.activeType(), AiProviderType::openai);
}

// --- chat sessions ---

const char *kSessions = "ai_chat_sessions_v2";

Json sessionJson(const QString &id, const QString &title, int messageCount) {
    Json messages = Json::array();
    for (int i = 0; i < messageCount; ++i)
        messages.push_back(Json{{"role", i % 2 ? "assistant" : "user"},
                                {"content", QStringLiteral("m%1").arg(i).toStdString()},
                                {"timestamp", "2025-01-31T14:05:09.000"}});
    return Json{{"id", id.toStdString()},
                {"title", title.toStdString()},
                {"createdAt", "2025-01-31T14:05:09.000"},
                {"updatedAt", "2025-01-31T14:06:00.000"},
                {"messages", messages}};
}

std::vector<std::string> keysOf(const Json &object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

QStringList idsOf(const QList<AiChatSession> &sessions) {
    QStringList out;
    for (const AiChatSession &s : sessions) out << s.id;
    return out;
}

QStringList contentsOf(const QList<AiMessage> &messages) {
    QStringList out;
    for (const AiMessage &m : messages) out << (m.isLoading ? QStringLiteral("<loading>") : m.content);
    return out;
}

class AiChatStoreTest : public testenv::PreferencesTest {
protected:
    Preferences &prefs() { return Preferences::instance(); }
    std::unique_ptr<AiAssistantProvider> loaded() {
        auto store = std::make_unique<AiAssistantProvider>();
        EXPECT_TRUE(async::waitFor(store->init(), 10000));
        return store;
    }
    std::unique_ptr<AiAssistantProvider> loadedWithKey() {
        auto store = loaded();
        EXPECT_TRUE(async::waitFor(store->updateConfig(store->activeConfig().copyWith(QString("gsk-chat-key"))), 10000));
        return store;
    }
    void saved(AiAssistantProvider &store) { ASSERT_TRUE(async::waitFor(store.whenSessionsSaved(), 10000)); }
    void send(AiAssistantProvider &store, const QString &text, const QString &context = {}) {
        ASSERT_TRUE(async::waitFor(store.sendMessage(text, context), 10000));
    }
    // The stored session array, revealed; it must be protected.
    Json stored() {
        const auto text = prefs().getString(kSessions);
        if (!text) return Json();
        EXPECT_TRUE(SecureStore::isProtected(*text)) << text->left(40).toStdString();
        return json::parse(testawait::await(SecureStore::reveal(*text))).value_or(Json());
    }
    // Every request is answered `reply` in its kind's format, after `delayMs`, unless `next`
    // holds answers.
    QString reply = QStringLiteral("Jawaban");
    int delayMs = 0;
    QList<HttpAnswer> next;
    LoopbackHttpServer server{[this](const HttpExchange &r) {
        if (!next.isEmpty()) return next.takeFirst();
        HttpAnswer a = aitest::answer(aitest::kindOf(r).value_or(AiProviderType::groq), reply);
        a.delayMs = delayMs;
        return a;
    }};
    aitest::AiRoute route{server};
};

TEST_F(AiChatStoreTest, SessionsAreStoredProtectedAndReadBack) {
    auto store = loadedWithKey();
    send(*store, "Pertanyaan rahasia");
    saved(*store);
    EXPECT_FALSE(prefs().getString(kSessions)->contains("rahasia"));
    const Json array = stored();
    ASSERT_EQ(array.size(), 1u);
    EXPECT_EQ(array[0]["title"], "Pertanyaan rahasia");
    EXPECT_EQ(array[0]["messages"].size(), 2u);

    const AiChatSession before = store->sessions().first();
    auto again = loaded();
    ASSERT_EQ(again->sessions().size(), 1);
    const AiChatSession after = again->sessions().first();
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.title, "Pertanyaan rahasia");
    EXPECT_EQ(contentsOf(after.messages), QStringList({"Pertanyaan rahasia", "Jawaban"}));
    EXPECT_EQ(after.messages[1].role, AiRole::assistant);
    EXPECT_EQ(after.messages[0].timestamp.toMSecsSinceEpoch(), before.messages[0].timestamp.toMSecsSinceEpoch());
    EXPECT_EQ(after.createdAt.toMSecsSinceEpoch(), before.createdAt.toMSecsSinceEpoch());
    EXPECT_EQ(again->activeSessionId(), after.id);
}

// What a stored value that is not (all) readable leaves: the readable sessions, and the whole
// value kept under the backup key before anything is written over it.
TEST_F(AiChatStoreTest, StoredValuesThatDoNotAllRead) {
    const Json good = Json::array({sessionJson("sess_1", "satu", 2), Json{{"title", "no id"}},
                                   Json{{"id", "sess_bad"}, {"messages", "not a list"}}, sessionJson("sess_2", "dua", 1)});
    struct Case {
        const char *what;
        QString stored;
        QStringList loadedIds; // empty: a fresh session
        bool backedUp;
        bool rewrittenProtected;
    };
    const std::vector<Case> cases = {
        {"plain array", json::dump(Json::array({sessionJson("sess_9", "x", 1)})), {"sess_9"}, false, true},
        {"broken elements", json::dump(good), {"sess_1", "sess_2"}, true, true},
        {"not an array", R"({"id":"sess_1"})", {}, true, false},
        {"not JSON", "[{", {}, true, false},
        {"another machine's key", "encv1:AAAAAAAAAAAAAAAA.BBBBBBBBBBBBBBBBBBBBBBBB", {}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        prefs().remove(QStringLiteral("ai_chat_sessions_v2_unreadable_backup"));
        prefs().setString(kSessions, c.stored);
        auto store = loaded();
        saved(*store);
        if (c.loadedIds.isEmpty()) {
            ASSERT_EQ(store->sessions().size(), 1);
            EXPECT_TRUE(store->sessions().first().messages.isEmpty());
            EXPECT_TRUE(store->sessions().first().id.startsWith("sess_"));
        } else {
            EXPECT_EQ(idsOf(store->sessions()), c.loadedIds);
        }
        const auto backup = prefs().getString("ai_chat_sessions_v2_unreadable_backup");
        EXPECT_EQ(backup.has_value(), c.backedUp);
        if (backup) {
            const QString kept = SecureStore::isProtected(c.stored) ? *backup : testawait::await(SecureStore::reveal(*backup));
            EXPECT_EQ(kept, c.stored);
        }
        const QString now = *prefs().getString(kSessions);
        if (c.rewrittenProtected) {
            QStringList ids;
            for (const Json &s : stored()) ids << QString::fromStdString(s["id"].get<std::string>());
            EXPECT_EQ(ids, c.loadedIds);
        } else {
            EXPECT_EQ(now, c.stored); // nothing written until the sessions change
        }
    }
}

TEST_F(AiChatStoreTest, TheNewestTwentySessionsWithTheirNewestTwoHundredMessagesAreKept) {
    Json array = Json::array();
    for (int i = 0; i < 25; ++i) array.push_back(sessionJson(QStringLiteral("sess_%1").arg(100 - i), "t", i == 2 ? 250 : 1));
    prefs().setString(kSessions, json::dump(array)); // plain: saved back protected while loading
    auto store = loaded();
    saved(*store);
    EXPECT_EQ(store->sessions().size(), 25);
    EXPECT_EQ(store->sessions()[2].messages.size(), 250);
    const Json kept = stored();
    ASSERT_EQ(kept.size(), 20u);
    EXPECT_EQ(kept[0]["id"], "sess_100");
    EXPECT_EQ(kept[19]["id"], "sess_81");
    ASSERT_EQ(kept[2]["messages"].size(), 200u);
    EXPECT_EQ(kept[2]["messages"][0]["content"], "m50");
    EXPECT_EQ(kept[2]["messages"][199]["content"], "m249");

    auto again = loaded();
    EXPECT_EQ(again->sessions().size(), 20);
    EXPECT_EQ(again->sessions()[2].messages.last().content, "m249");
}

TEST_F(AiChatStoreTest, CreatingSwitchingRenamingDeletingAndClearing) {
    auto store = loaded();
    const QString first = store->activeSessionId();
    store->createNewSession();
    store->createNewSession(); // within the same millisecond, often: still its own id
    const QStringList ids = idsOf(store->sessions());
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(ids.last(), first);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 3);
    EXPECT_EQ(store->activeSessionId(), ids.first());

    store->switchSession(ids[1]);
    EXPECT_EQ(store->activeSession()->id, ids[1]);
    store->renameSession(ids[1], "Judul");
    saved(*store);
    EXPECT_EQ(store->sessions()[1].title, "Judul");
    EXPECT_EQ(stored()[1]["title"], "Judul");

    // An unknown id: nothing changes, nothing is told, nothing is written.
    const QString before = *prefs().getString(kSessions);
    QSignalSpy changed(store.get(), &Store::changed);
    store->renameSession("sess_nobody", "Lain");
    saved(*store);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(*prefs().getString(kSessions), before);
    EXPECT_EQ(store->sessions()[0].title, "");

    store->switchSession("sess_gone"); // names no session: the first one stands in
    EXPECT_EQ(store->activeSession()->id, ids[0]);
    store->switchSession(ids[1]);
    store->deleteSession(ids[1]); // the active one: the first becomes active
    EXPECT_EQ(idsOf(store->sessions()), QStringList({ids[0], first}));
    EXPECT_EQ(store->activeSessionId(), ids[0]);
    store->switchSession(first);
    store->deleteSession(ids[0]); // another one: the active one stays
    EXPECT_EQ(store->activeSessionId(), first);
    store->deleteSession(first); // the only one: a new empty one takes its place
    ASSERT_EQ(store->sessions().size(), 1);
    EXPECT_NE(store->activeSessionId(), first);
    EXPECT_EQ(store->activeSessionId(), store->sessions().first().id);
    saved(*store);
    EXPECT_EQ(stored().size(), 1u);

    // After a restart the first session is active, whichever was before.
    store->createNewSession();
    store->switchSession(store->sessions().last().id);
    saved(*store);
    auto again = loaded();
    EXPECT_EQ(again->activeSessionId(), store->sessions().first().id);
}

TEST_F(AiChatStoreTest, SendingTitlesTheSessionAndKeepsTheExchange) {
    auto store = loadedWithKey();
    const QString forty(40, QLatin1Char('a'));
    struct Case {
        QString text, context, sent, title;
    };
    const std::vector<Case> cases = {
        {forty, {}, forty, forty},
        {forty + "b", {}, forty + "b", forty + "..."},
        {"Kenapa gagal?", "ERROR 1045 access denied", "Kenapa gagal?\n\nERROR 1045 access denied",
         "Kenapa gagal?\n\nERROR 1045 access denied"},
        {"  spasi  ", {}, "  spasi  ", "  spasi  "},
        {QString(39, QLatin1Char('c')) + QString::fromUtf8("😀x"),
         {},
         QString(39, QLatin1Char('c')) + QString::fromUtf8("😀x"),
         QString(39, QLatin1Char('c')) + "..."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sent.toStdString());
        store->createNewSession();
        send(*store, c.text, c.context);
        EXPECT_EQ(store->activeSession()->title, c.title);
        EXPECT_EQ(contentsOf(store->messages()), QStringList({c.sent, "Jawaban"}));
        const Json body = aitest::bodyOf(server.requests().last());
        ASSERT_EQ(body["messages"].size(), 2u); // the default system prompt and the question, no placeholder
        EXPECT_EQ(body["messages"][0]["content"], AiService::defaultSystemPrompt().toStdString());
        EXPECT_EQ(body["messages"][1]["content"], c.sent.toStdString());
    }

    // A later question keeps the title and sends the whole history.
    send(*store, "Lagi");
    EXPECT_EQ(aitest::bodyOf(server.requests().last())["messages"].size(), 4u);
    EXPECT_EQ(store->activeSession()->title, cases.back().title);

    const qsizetype asked = server.requests().size();
    QSignalSpy changed(store.get(), &Store::changed);
    send(*store, " \n\t ");
    EXPECT_EQ(server.requests().size(), asked);
    EXPECT_TRUE(changed.isEmpty());
}

TEST_F(AiChatStoreTest, WhileAnAnswerIsAwaited) {
    auto store = loadedWithKey();
    delayMs = 300;
    QFuture<void> first = store->sendMessage("Satu");
    EXPECT_TRUE(store->isLoading());
    EXPECT_EQ(contentsOf(store->messages()), QStringList({"Satu", "<loading>"}));
    // A second question is refused while the first one waits.
    QFuture<void> second = store->sendMessage("Dua");
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(contentsOf(store->messages()), QStringList({"Satu", "<loading>"}));
    // The answer goes to the session it was asked in.
    const QString asked = store->activeSessionId();
    store->createNewSession();
    ASSERT_TRUE(async::waitFor(first, 10000));
    EXPECT_FALSE(store->isLoading());
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(store->messages().isEmpty());
    store->switchSession(asked);
    EXPECT_EQ(contentsOf(store->messages()), QStringList({"Satu", "Jawaban"}));

    // A session cleared while its answer is awaited stays empty.
    QFuture<void> third = store->sendMessage("Tiga");
    store->clearCurrentSession();
    EXPECT_TRUE(store->activeSession()->title.isEmpty());
    ASSERT_TRUE(async::waitFor(third, 10000));
    EXPECT_TRUE(store->messages().isEmpty());
    saved(*store);
    EXPECT_EQ(stored()[1]["messages"].size(), 0u);
}

TEST_F(AiChatStoreTest, AFailedAnswerEndsInTheChat) {
    auto store = loaded(); // no key
    send(*store, "Halo");
    EXPECT_EQ(contentsOf(store->messages()),
              QStringList({"Halo", "❌ API Key belum diset. Silakan atur di Settings → AI Assistant."}));
    EXPECT_EQ(store->lastError(), "API Key belum diset. Silakan atur di Settings → AI Assistant.");
    EXPECT_TRUE(server.requests().isEmpty());

    ASSERT_TRUE(async::waitFor(store->updateConfig(store->activeConfig().copyWith(QString("gsk-chat-key"))), 10000));
    next << HttpAnswer{500, R"({"error":{"message":"overloaded"}})"};
    send(*store, "Lagi");
    EXPECT_EQ(store->messages().last().content, "❌ [Groq 500] overloaded");
    EXPECT_EQ(store->lastError(), "[Groq 500] overloaded");
    store->createNewSession();
    EXPECT_TRUE(store->lastError().isEmpty());
}

TEST_F(AiChatStoreTest, ExportWritesEveryChatForTheUserOnly) {
    auto store = loadedWithKey();
    send(*store, "Apa itu JOIN?");
    store->createNewSession(); // empty: not exported
    const QString path = testawait::await(store->exportAllSessionsToJson());
    const QFileInfo file(path);
    EXPECT_EQ(file.absolutePath(), QDir(AppPaths::documents()).absolutePath());
    EXPECT_TRUE(QRegularExpression("^wrenfold_ai_chat_\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.json$")
                    .match(file.fileName())
                    .hasMatch())
        << file.fileName().toStdString();
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(file.permissions() & others, QFile::Permissions()) << int(file.permissions());
    EXPECT_TRUE(file.permissions().testFlags(QFile::ReadOwner | QFile::WriteOwner));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("{\n  \"exportedAt\": \"")) << text.left(40).toStdString();
    const Json j = *json::parse(QString::fromUtf8(text));
    EXPECT_EQ(keysOf(j), (std::vector<std::string>{"exportedAt", "provider", "sessions"}));
    EXPECT_EQ(j["provider"], "groq");
    ASSERT_EQ(j["sessions"].size(), 1u);
    EXPECT_EQ(j["sessions"][0]["messages"].size(), 2u);
    EXPECT_EQ(QString::fromStdString(j["exportedAt"].get<std::string>()).left(19).replace(':', '-'),
              file.completeBaseName().mid(QString("wrenfold_ai_chat_").size()));
}

TEST_F(AiChatStoreTest, AnExportThatCannotBeWrittenSaysWhy) {
    auto store = loaded();
    {
        testfs::FailingFileSystem disk;
        disk.failCreate = true;
        const QString why = testawait::failureOf(store->exportAllSessionsToJson());
        EXPECT_TRUE(why.startsWith("Export gagal: ")) << why.toStdString();
        EXPECT_GT(why.size(), QString("Export gagal: ").size());
    }
    // The documents folder is a file: it can be neither used nor made.
    const QString documents = AppPaths::documents();
    const QString aside = documents + ".aside";
    ASSERT_TRUE(QDir().rename(documents, aside));
    const auto restore = qScopeGuard([&] {
        QFile::remove(documents);
        QDir().rename(aside, documents);
    });
    QFile blocker(documents);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString why = testawait::failureOf(store->exportAllSessionsToJson());
    EXPECT_TRUE(why.startsWith("Export gagal: ")) << why.toStdString();
}

} // namespace

} // namespace ai_assistant_provider_test
