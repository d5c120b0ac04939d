#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/services/quick_utils/saved_json.h"
#include "support/time_zone_for_test.h"

namespace saved_json_test {

using namespace QuickUtils;

namespace {

// 2025-03-04 09:05:07 in Jakarta (UTC+7, no daylight saving), in microseconds.
constexpr qint64 kMorningUs = 1741053907LL * 1000000;

} // namespace

TEST(SavedJson, TimesWriteLocalWithMicrosecondsOnlyWhenThereAreAny) {
    TimeZoneForTest zone("Asia/Jakarta");
    EXPECT_EQ(savedJsonTimeText(kMorningUs), QStringLiteral("2025-03-04T09:05:07.000"));
    EXPECT_EQ(savedJsonTimeText(kMorningUs + 123000), QStringLiteral("2025-03-04T09:05:07.123"));
    EXPECT_EQ(savedJsonTimeText(kMorningUs + 123456), QStringLiteral("2025-03-04T09:05:07.123456"));
    EXPECT_EQ(savedJsonTimeText(kMorningUs + 7), QStringLiteral("2025-03-04T09:05:07.000007"));
}

TEST(SavedJson, ReadsTheAcceptedTimeForms) {
    TimeZoneForTest zone("Asia/Jakarta");
    const struct {
        const char *text;
        std::optional<qint64> micros;
    } rows[] = {
        {"2025-03-04T09:05:07.123456", kMorningUs + 123456},
        {"2025-03-04T09:05:07.123", kMorningUs + 123000},
        {"2025-03-04 09:05:07.1", kMorningUs + 100000},
        {"2025-03-04T09:05:07", kMorningUs},
        {"2025-03-04T02:05:07Z", kMorningUs},
        {"2025-03-04T04:05:07.5+02:00", kMorningUs + 500000},
        {"2025-03-04T03:05:07-0100", kMorningUs + 2 * 3600LL * 1000000}, // 04:05 UTC
        {"2025-03-04", std::nullopt},
        {"04/03/2025 09:05", std::nullopt},
        {"2025-02-30T09:05:07", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &row : rows) {
        const auto got = parseSavedJsonTime(QString::fromLatin1(row.text));
        EXPECT_EQ(got, row.micros) << row.text;
    }
}

TEST(SavedJson, TwoRecordsWriteTheGoldenTextAndReadBack) {
    TimeZoneForTest zone("Asia/Jakarta");
    const QList<SavedJson> records = {
        {QString::number(kMorningUs + 123456), QStringLiteral("Orders"), QStringLiteral("{\"a\":1}"), kMorningUs + 123456, kMorningUs + 60'000'000},
        {QString::number(kMorningUs), QStringLiteral("Ünïcode \"q\""), QStringLiteral("[1,\n2]"), kMorningUs, kMorningUs},
    };
    Json array = Json::array();
    for (const SavedJson &r : records) array.push_back(r.toJson());
    const std::string golden =
        R"([{"id":"1741053907123456","name":"Orders","content":"{\"a\":1}","createdAt":"2025-03-04T09:05:07.123456","updatedAt":"2025-03-04T09:06:07.000"},)"
        R"({"id":"1741053907000000","name":"Ünïcode \"q\"","content":"[1,\n2]","createdAt":"2025-03-04T09:05:07.000","updatedAt":"2025-03-04T09:05:07.000"}])";
    EXPECT_EQ(array.dump(), golden);
    QList<SavedJson> back;
    for (const Json &j : Json::parse(golden)) back << SavedJson::fromJson(j);
    EXPECT_EQ(back, records);
}

TEST(SavedJson, ARecordMissingAMemberOrWithAWrongTypeDoesNotRead) {
    const Json good = Json::parse(R"({"id":"1","name":"n","content":"c","createdAt":"2025-03-04T09:05:07","updatedAt":"2025-03-04T09:05:07"})");
    for (const char *member : {"id", "name", "content", "createdAt", "updatedAt"}) {
        Json missing = good;
        missing.erase(member);
        EXPECT_THROW(SavedJson::fromJson(missing), AppException) << member;
        Json wrong = good;
        wrong[member] = 5;
        EXPECT_THROW(SavedJson::fromJson(wrong), AppException) << member;
    }
    Json badTime = good;
    badTime["updatedAt"] = "yesterday";
    EXPECT_THROW(SavedJson::fromJson(badTime), AppException);
    EXPECT_NO_THROW(SavedJson::fromJson(good));
}

TEST(SavedJson, RenameKeepsIdentityAndSortingIsNewestFirstAndStable) {
    const SavedJson a{QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("x"), 10, 10};
    const SavedJson renamed = a.copyWith(QStringLiteral("b"), 99);
    EXPECT_EQ(renamed.id, a.id);
    EXPECT_EQ(renamed.content, a.content);
    EXPECT_EQ(renamed.createdAtUs, a.createdAtUs);
    EXPECT_EQ(renamed.name, QStringLiteral("b"));
    EXPECT_EQ(renamed.updatedAtUs, 99);

    QList<SavedJson> list = {{"1", "old", "", 0, 5}, {"2", "tie first", "", 0, 7}, {"3", "new", "", 0, 9}, {"4", "tie second", "", 0, 7}};
    sortNewestFirst(list);
    QStringList names;
    for (const auto &s : list) names << s.name;
    EXPECT_EQ(names, (QStringList{"new", "tie first", "tie second", "old"}));
}

TEST(SavedJson, PreviewCutsAfterEightyCharacters) {
    EXPECT_EQ(snippetPreview(QString(80, QLatin1Char('x'))), QString(80, QLatin1Char('x')));
    EXPECT_EQ(snippetPreview(QString(81, QLatin1Char('x'))), QString(80, QLatin1Char('x')) + QStringLiteral("…"));
}

TEST(SavedJson, RelativeTimeTruncatesToWholeUnits) {
    TimeZoneForTest zone("Asia/Jakarta");
    constexpr qint64 s = 1'000'000;
    const qint64 now = kMorningUs;
    using K = RelativeTime::Kind;
    const struct {
        qint64 ago;
        RelativeTime want;
    } rows[] = {
        {59 * s, {K::JustNow, 0, {}}},
        {60 * s, {K::Minutes, 1, {}}},
        {(23 * 3600 + 59 * 60) * s, {K::Hours, 23, {}}},
        {(6 * 86400 + 23 * 3600) * s, {K::Days, 6, {}}},
        {7 * 86400 * s, {K::Date, 0, QStringLiteral("25/2/2025")}},
        {-3600 * s, {K::JustNow, 0, {}}},
    };
    for (const auto &row : rows) EXPECT_EQ(relativeTime(now - row.ago, now), row.want) << row.ago;
    EXPECT_EQ(proposedSnippetName(now), QStringLiteral("Snippet 2025-03-04 09:05"));
}

} // namespace saved_json_test
