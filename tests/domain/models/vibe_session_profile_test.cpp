// The saved vibe session: its derived preview address, the AI tool table, and the stored layout
// the backup file relies on (keys, order, nulls, times, strict types).
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/models/vibe_session_profile.h"
#include "support/qt_printers.h"

namespace vibe_session_profile_test {

namespace {

TEST(VibeSessionProfile, PreviewAddressFromPortsAndCustomAddress) {
    struct Case {
        const char *name;
        QList<int> ports;
        std::optional<int> previewPort;
        std::optional<QString> custom;
        int port;
        QString url;
        bool hasCustom;
    };
    const std::vector<Case> cases{
        {"first forward port", {3000, 5173}, std::nullopt, std::nullopt, 3000, "http://localhost:3000", false},
        {"preview port wins", {3000, 5173}, 5173, std::nullopt, 5173, "http://localhost:5173", false},
        {"no ports", {}, std::nullopt, std::nullopt, 3000, "http://localhost:3000", false},
        {"custom trimmed", {3000}, std::nullopt, QString("  https://dev.example/app \t"), 3000, "https://dev.example/app", true},
        {"blank custom is none", {4000}, std::nullopt, QString("   "), 4000, "http://localhost:4000", false},
    };
    for (const auto &c : cases) {
        VibeSessionProfile p;
        p.forwardPorts = c.ports;
        p.previewPort = c.previewPort;
        p.customPreviewUrl = c.custom;
        EXPECT_EQ(p.effectivePreviewPort(), c.port) << c.name;
        EXPECT_EQ(p.previewUrl(), c.url) << c.name;
        EXPECT_EQ(p.hasCustomPreviewUrl(), c.hasCustom) << c.name;
    }
}

TEST(VibeSessionProfile, ProvidersByExactIdElseClaude) {
    EXPECT_EQ(VibeAi::fromId(QString("codex")), VibeAiProvider::codex);
    EXPECT_EQ(VibeAi::fromId(QString("gemini")), VibeAiProvider::gemini);
    EXPECT_EQ(VibeAi::fromId(QString("custom")), VibeAiProvider::custom);
    for (const auto &other : {std::optional<QString>("Claude"), std::optional<QString>("aider"), std::optional<QString>()})
        EXPECT_EQ(VibeAi::fromId(other), VibeAiProvider::claude);
    EXPECT_EQ(VibeAi::label(VibeAiProvider::claude), "Claude Code");
    EXPECT_EQ(VibeAi::command(VibeAiProvider::custom), "");
    EXPECT_EQ(VibeAi::command(VibeAiProvider::gemini), "gemini");
}

TEST(VibeSessionProfile, CreateGivesAFreshIdAndTheDefaults) {
    const auto a = VibeSessionProfile::create("ssh-1");
    const auto b = VibeSessionProfile::create("ssh-1");
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.id.size(), 36);
    EXPECT_EQ(a.sshProfileId, "ssh-1");
    EXPECT_EQ(a.forwardPorts, QList<int>({3000}));
    EXPECT_TRUE(a.autoOpenPreview);
    EXPECT_FALSE(a.useEmbeddedPreview);
    EXPECT_FALSE(a.lastUsedAt.has_value());
}

TEST(VibeSessionProfile, WritesFourteenKeysInOrderWithNulls) {
    VibeSessionProfile p = VibeSessionProfile::create("s");
    const Json j = p.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "alias", "sshProfileId", "projectPath", "aiProvider", "customCommand",
                                              "forwardPorts", "previewPort", "customPreviewUrl", "autoOpenPreview",
                                              "useEmbeddedPreview", "sortOrder", "usageCount", "lastUsedAt"}));
    EXPECT_TRUE(j["previewPort"].is_null());
    EXPECT_TRUE(j["customPreviewUrl"].is_null());
    EXPECT_TRUE(j["lastUsedAt"].is_null());
    EXPECT_EQ(j["aiProvider"], "claude");
}

TEST(VibeSessionProfile, OnlyAnIdLoadsWithTheDefaultsAndUnknownProvidersSaveAsClaude) {
    const auto p = VibeSessionProfile::fromJson(Json::parse(R"({"id":"x","extra":1})"));
    EXPECT_EQ(p.alias, "");
    EXPECT_EQ(p.aiProvider, VibeAiProvider::claude);
    EXPECT_EQ(p.forwardPorts, QList<int>({3000}));
    EXPECT_TRUE(p.autoOpenPreview);
    EXPECT_FALSE(p.useEmbeddedPreview);
    for (const char *stored : {"Claude", "aider"}) {
        const auto q = VibeSessionProfile::fromJson(Json{{"id", "y"}, {"aiProvider", stored}});
        EXPECT_EQ(q.toJson()["aiProvider"], "claude") << stored;
    }
}

TEST(VibeSessionProfile, RoundTripKeepsEveryFieldAndMicroseconds) {
    VibeSessionProfile p;
    p.id = "id-1";
    p.alias = "shop";
    p.sshProfileId = "s1";
    p.projectPath = "~/proj";
    p.aiProvider = VibeAiProvider::custom;
    p.customCommand = "aider --yes";
    p.forwardPorts = {3000, 5173};
    p.previewPort = 5173;
    p.customPreviewUrl = "http://dev.local";
    p.autoOpenPreview = false;
    p.useEmbeddedPreview = true;
    p.sortOrder = 4;
    p.usageCount = 9;
    p.lastUsedAt = QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30, 123), Qt::LocalTime);
    p.lastUsedMicros = 456;
    const Json j = p.toJson();
    EXPECT_EQ(j["lastUsedAt"], "2026-03-01T10:20:30.123456") << "local form, no zone";
    const auto back = VibeSessionProfile::fromJson(j);
    EXPECT_EQ(back.toJson(), j);
    EXPECT_EQ(back.lastUsedAt, p.lastUsedAt);
    EXPECT_EQ(back.lastUsedMicros, 456);

    p.lastUsedMicros = 0;
    EXPECT_EQ(p.toJson()["lastUsedAt"], "2026-03-01T10:20:30.123") << "no zero microseconds";
}

TEST(VibeSessionProfile, LastUseTextsThatDoNotParseGiveNoneAndZonesAreHonoured) {
    const auto bad = VibeSessionProfile::fromJson(Json{{"id", "a"}, {"lastUsedAt", "yesterday"}});
    EXPECT_FALSE(bad.lastUsedAt.has_value());
    const auto zoned = VibeSessionProfile::fromJson(Json{{"id", "a"}, {"lastUsedAt", "2026-01-01T12:00:00.000+02:00"}});
    ASSERT_TRUE(zoned.lastUsedAt.has_value());
    EXPECT_EQ(zoned.lastUsedAt->toUTC(), QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC));
}

TEST(VibeSessionProfile, AWrongTypeOrAMissingIdFailsTheRecord) {
    const char *const broken[] = {
        R"({})",
        R"({"id":5})",
        R"({"id":"a","alias":5})",
        R"({"id":"a","previewPort":"3000"})",
        R"({"id":"a","forwardPorts":"3000"})",
        R"({"id":"a","forwardPorts":[3000,"x"]})",
        R"({"id":"a","forwardPorts":[1.5]})",
        R"({"id":"a","forwardPorts":[99999999999]})",
        R"({"id":"a","autoOpenPreview":"yes"})",
        R"({"id":"a","lastUsedAt":5})",
        R"({"id":"a","aiProvider":1})",
        R"([1])",
    };
    for (const char *text : broken) EXPECT_THROW(VibeSessionProfile::fromJson(Json::parse(text)), AppException) << text;
}

} // namespace

} // namespace vibe_session_profile_test
