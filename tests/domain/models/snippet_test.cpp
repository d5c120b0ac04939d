#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/models/snippet.h"
#include "support/qt_printers.h"

namespace snippet_test {

namespace {

Json base() {
    return Json::parse(R"({"id":"s1","title":"T","code":"SELECT 1;","description":"d","category":0,"snippetType":0,
                           "tags":["a"],"createdAt":"2024-03-05T10:20:30.123","updatedAt":"2024-03-05T10:20:30.123"})");
}

TEST(SnippetJson, WritesKeysInFieldOrderWithIndexesAndNoEmptyBuiltInKey) {
    const QDateTime t(QDate(2024, 3, 5), QTime(10, 20, 30, 123), Qt::LocalTime);
    Snippet user("u1", "Mine", "ls -la\npwd", "", SnippetCategory::join, t, t.addSecs(60), SnippetType::ssh, {"x", "y"});
    const Json j = user.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "code", "description", "category", "snippetType", "tags",
                                              "createdAt", "updatedAt"}));
    EXPECT_TRUE(j["category"].is_number_integer());
    EXPECT_EQ(j["category"], 6);
    EXPECT_EQ(j["snippetType"], 1);
    EXPECT_EQ(j["createdAt"], "2024-03-05T10:20:30.123");
    EXPECT_EQ(j["updatedAt"], "2024-03-05T10:21:30.123");

    Snippet builtIn = user;
    builtIn.builtInKey = QString("snip_select_all");
    const Snippet back = Snippet::fromJsonString(builtIn.toJsonString());
    EXPECT_EQ(back.toJson(), builtIn.toJson());
    EXPECT_EQ(back.builtInKey, QString("snip_select_all"));
    EXPECT_EQ(back.tags, (QStringList{"x", "y"}));
    EXPECT_EQ(back.code, "ls -la\npwd");
}

TEST(SnippetJson, ReadsEnumerationsClampedAndMissingValuesAsDefaults) {
    struct Case {
        const char *name;
        const char *key;
        Json value; // null: the key is removed
        SnippetCategory category;
        SnippetType type;
    };
    const Case cases[] = {
        {"category above range", "category", 9, SnippetCategory::other, SnippetType::sql},
        {"category below range", "category", -1, SnippetCategory::select, SnippetType::sql},
        {"category huge", "category", Json(std::numeric_limits<quint64>::max()), SnippetCategory::other, SnippetType::sql},
        {"category missing", "category", nullptr, SnippetCategory::other, SnippetType::sql},
        {"category in range", "category", 3, SnippetCategory::delete_, SnippetType::sql},
        {"type above range", "snippetType", 5, SnippetCategory::select, SnippetType::ssh},
        {"type below range", "snippetType", -3, SnippetCategory::select, SnippetType::sql},
        {"type missing", "snippetType", nullptr, SnippetCategory::select, SnippetType::sql},
    };
    for (const Case &c : cases) {
        Json j = base();
        if (c.value.is_null())
            j.erase(c.key);
        else
            j[c.key] = c.value;
        const Snippet s = Snippet::fromJson(j);
        EXPECT_EQ(s.category, c.category) << c.name;
        EXPECT_EQ(s.snippetType, c.type) << c.name;
    }

    Json sparse = Json::parse(R"({"id":"s2","title":null,"createdAt":"2024-01-01T00:00:00.000",
                                  "updatedAt":"2024-01-01T00:00:00.000","tags":[1,"b",true]})");
    const Snippet s = Snippet::fromJson(sparse);
    EXPECT_EQ(s.title, "");
    EXPECT_EQ(s.code, "");
    EXPECT_EQ(s.description, "");
    EXPECT_EQ(s.tags, (QStringList{"1", "b", "true"}));
    EXPECT_FALSE(s.builtInKey.has_value());
    EXPECT_FALSE(s.toJson().contains("builtInKey"));
}

TEST(SnippetJson, TimesKeepMicrosecondsAndAreWrittenAsLocalTimeWithoutAZone) {
    struct Case {
        const char *stored;
        QDateTime instant;
        QString written; // empty: written as stored
    };
    const QDateTime utc(QDate(2024, 3, 5), QTime(10, 20, 30, 123), Qt::UTC);
    const auto local = [](const QDateTime &t) { return t.toLocalTime().toString("yyyy-MM-dd'T'HH:mm:ss.zzz"); };
    const Case cases[] = {
        {"2024-03-05T10:20:30.123", QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 123), Qt::LocalTime), {}},
        {"2024-03-05T10:20:30.123456", QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 123), Qt::LocalTime), {}},
        {"2024-03-05T10:20:30.123Z", utc, local(utc)},
        {"2024-03-05T12:20:30.123+02:00", utc, local(utc)},
        {"2024-03-05T10:20:30.123456Z", utc, local(utc) + "456"},
        {"2024-03-05 10:20:30", QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::LocalTime), "2024-03-05T10:20:30.000"},
    };
    for (const Case &c : cases) {
        Json j = base();
        j["createdAt"] = c.stored;
        j["updatedAt"] = c.stored;
        const Snippet s = Snippet::fromJson(j);
        EXPECT_EQ(s.updatedAt, c.instant) << c.stored;
        const QString expected = c.written.isEmpty() ? QString(c.stored) : c.written;
        EXPECT_EQ(s.toJson()["createdAt"].get<std::string>(), expected.toStdString()) << c.stored;
        EXPECT_EQ(s.toJson()["updatedAt"].get<std::string>(), expected.toStdString()) << c.stored;
    }

    // Microseconds order two changes within one millisecond; a changed time drops them.
    Json a = base(), b = base();
    a["updatedAt"] = "2024-03-05T10:20:30.123001";
    b["updatedAt"] = "2024-03-05T10:20:30.123900";
    Snippet sa = Snippet::fromJson(a);
    const Snippet sb = Snippet::fromJson(b);
    EXPECT_LT(sa.updatedAtMicros(), sb.updatedAtMicros());
    sa.updatedAt = sa.updatedAt.addSecs(1);
    EXPECT_EQ(sa.toJson()["updatedAt"], "2024-03-05T10:20:31.123");
}

TEST(SnippetJson, RecordsThatCannotBeReadAreRefused) {
    struct Case {
        const char *name;
        const char *text;
    };
    const Case cases[] = {
        {"not JSON", "{nope"},
        {"not a map", R"(["id"])"},
        {"no id", R"({"createdAt":"2024-01-01T00:00:00","updatedAt":"2024-01-01T00:00:00"})"},
        {"no createdAt", R"({"id":"x","updatedAt":"2024-01-01T00:00:00"})"},
        {"time that does not parse", R"({"id":"x","createdAt":"yesterday","updatedAt":"2024-01-01T00:00:00"})"},
        {"impossible date", R"({"id":"x","createdAt":"2024-02-30T00:00:00","updatedAt":"2024-01-01T00:00:00"})"},
        {"category as text", R"({"id":"x","category":"3","createdAt":"2024-01-01T00:00:00","updatedAt":"2024-01-01T00:00:00"})"},
        {"title as number", R"({"id":"x","title":5,"createdAt":"2024-01-01T00:00:00","updatedAt":"2024-01-01T00:00:00"})"},
        {"tags as text", R"({"id":"x","tags":"a,b","createdAt":"2024-01-01T00:00:00","updatedAt":"2024-01-01T00:00:00"})"},
    };
    for (const Case &c : cases) EXPECT_THROW(Snippet::fromJsonString(c.text), AppException) << c.name;
}

TEST(SnippetCategories, LabelsAndColoursInIndexOrder) {
    QStringList labels;
    for (SnippetCategory c : SnippetCategories::all()) labels << SnippetCategories::label(c);
    EXPECT_EQ(labels, (QStringList{"SELECT", "INSERT", "UPDATE", "DELETE", "DDL", "AGGR", "JOIN", "OTHER"}));
    EXPECT_EQ(SnippetCategories::color(SnippetCategory::aggregation), QColor::fromRgba(0xFF06B6D4));
    EXPECT_EQ(SnippetCategories::color(SnippetCategory::other), QColor::fromRgba(0xFF6B7280));
}

} // namespace

} // namespace snippet_test
