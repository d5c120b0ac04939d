#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/models/query_bookmark.h"
#include "domain/models/query_history.h"

namespace query_history_test {

namespace {
TEST(QueryHistoryJson, WritesAllEightKeysInOrderAndRoundTripsToTheMicrosecond) {
    const QString text =
        R"({"id":"h1","query":"SELECT 1","schema":"app","success":false,"errorMsg":"cancelled","rowsAffected":3,"durationMs":12,"executedAt":"2024-05-01T10:00:00.123456"})";
    const QueryHistory h = QueryHistory::fromJsonString(text);
    EXPECT_EQ(h.toJsonString(), text);
    EXPECT_EQ(h.executedAt.timeSpec(), Qt::LocalTime);

    QueryHistory fresh("h2", "SELECT 2", "", true, std::nullopt, 0, 5, QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    EXPECT_EQ(
        fresh.toJsonString(),
        R"({"id":"h2","query":"SELECT 2","schema":"","success":true,"errorMsg":null,"rowsAffected":0,"durationMs":5,"executedAt":"2024-05-01T09:00:00.000"})");
}

TEST(QueryHistoryJson, MissingValuesDefaultButIdAndTimeAreRequired) {
    const QueryHistory h = QueryHistory::fromJson(Json{{"id", "h"}, {"executedAt", "2024-05-01T10:00:00"}, {"schema", nullptr}});
    EXPECT_EQ(h.query, "");
    EXPECT_EQ(h.schema, "");
    EXPECT_FALSE(h.success);
    EXPECT_FALSE(h.errorMsg.has_value());
    EXPECT_EQ(h.rowsAffected, 0);
    EXPECT_EQ(h.durationMs, 0);

    const std::vector<std::pair<const char *, Json>> bad = {
        {"no executedAt", Json{{"id", "h"}}},
        {"executedAt not ISO", Json{{"id", "h"}, {"executedAt", "May 1st"}}},
        {"no id", Json{{"executedAt", "2024-05-01T10:00:00"}}},
        {"success as text", Json{{"id", "h"}, {"executedAt", "2024-05-01T10:00:00"}, {"success", "yes"}}},
        {"duration as text", Json{{"id", "h"}, {"executedAt", "2024-05-01T10:00:00"}, {"durationMs", "5"}}},
    };
    for (const auto &[what, j] : bad) EXPECT_THROW(QueryHistory::fromJson(j), AppException) << what;
    EXPECT_THROW(QueryHistory::fromJsonString("{not json"), AppException);
}

TEST(QueryBookmarkJson, AllFourKeysMustBeTexts) {
    const Json j{{"id", "b1"}, {"title", "Users"}, {"sql", "SELECT * FROM users"}, {"createdAt", "2024-05-01T10:00:00.000"}};
    EXPECT_EQ(QueryBookmark::fromJson(j).toJson(), j);
    for (const char *key : {"id", "title", "sql", "createdAt"}) {
        Json missing = j;
        missing.erase(key);
        EXPECT_THROW(QueryBookmark::fromJson(missing), AppException) << key;
        Json wrong = j;
        wrong[key] = 1;
        EXPECT_THROW(QueryBookmark::fromJson(wrong), AppException) << key;
    }
}
} // namespace

} // namespace query_history_test
