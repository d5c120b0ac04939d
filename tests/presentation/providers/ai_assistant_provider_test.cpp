#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/security/secure_store.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "support/await.h"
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
    async::take(store.init());
    EXPECT_EQ(store.activeType(), AiProviderType::groq);
    EXPECT_FALSE(store.hasApiKey());
    EXPECT_EQ(store.allConfigs().size(), 4);
    EXPECT_FALSE(prefs().getString("ai_provider_configs").has_value());
    EXPECT_FALSE(prefs().getString("ai_active_provider").has_value());

    prefs().setString("ai_active_provider", "nobody");
    AiAssistantProvider other;
    async::take(other.init());
    EXPECT_EQ(other.activeType(), AiProviderType::gemini);
}

TEST_F(AiAssistantProviderTest, KeysAreStoredProtectedAndReadBack) {
    AiAssistantProvider store;
    async::take(store.init());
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
    async::take(store.init());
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

} // namespace

} // namespace ai_assistant_provider_test
