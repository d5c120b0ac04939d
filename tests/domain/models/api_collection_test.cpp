#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/models/api_collection.h"
#include "support/qt_printers.h"

namespace api_collection_test {

namespace {
Json parsed(const char *text) { return Json::parse(text); }

template <typename Record> bool reads(const char *text) {
    try {
        (void)Record::fromJson(parsed(text));
        return true;
    } catch (const AppException &) {
        return false;
    }
}
} // namespace

TEST(ApiRecordsTest, WritesCompactJsonWithKeysInFieldOrder) {
    ApiCollection c{"c1", "Shop", std::nullopt, 2, *ApiTime::parse("2024-03-05T10:20:30.123")};
    EXPECT_EQ(c.toJson().dump(),
              R"({"id":"c1","name":"Shop","description":null,"sortOrder":2,"updatedAt":"2024-03-05T10:20:30.123"})");

    ApiFolder top{"f1", "Users", "c1", std::nullopt};
    EXPECT_EQ(top.toJson().dump(), R"({"id":"f1","name":"Users","collectionId":"c1"})");
    ApiFolder child{"f2", "Admins", "c1", "f1"};
    EXPECT_EQ(child.toJson().dump(), R"({"id":"f2","name":"Admins","collectionId":"c1","parentFolderId":"f1"})");

    ApiRequest r;
    r.id = "r1";
    r.name = "List";
    r.collectionId = "c1";
    EXPECT_EQ(r.toJson().dump(),
              R"({"id":"r1","name":"List","method":"GET","url":"","headers":"{\n  \"Content-Type\": \"application/json\"\n}",)"
              R"("body":"","collectionId":"c1","folderId":null,"updatedAt":null})");

    ApiEnvironment e{"e1", "Dev", {{"BASE_URL", "http://x", true, "URL"}, {"T", "", false, std::nullopt}}};
    EXPECT_EQ(e.toJson().dump(), R"({"id":"e1","name":"Dev","variables":[{"key":"BASE_URL","value":"http://x","enabled":true,)"
                                 R"("description":"URL"},{"key":"T","value":"","enabled":false,"description":null}]})");
}

TEST(ApiRecordsTest, MissingAndNullKeysReadAsTheirDefaults) {
    for (const char *text :
         {R"({"id":"c","name":"n"})", R"({"id":"c","name":"n","description":null,"sortOrder":null,"updatedAt":null})"}) {
        const ApiCollection c = ApiCollection::fromJson(parsed(text));
        EXPECT_EQ(c.description, std::nullopt);
        EXPECT_EQ(c.sortOrder, 0);
        EXPECT_EQ(c.updatedAt, ApiTime::epoch());
        EXPECT_EQ(c.updatedAt.time.toMSecsSinceEpoch(), 0);
        EXPECT_EQ(c.updatedAt.time.timeSpec(), Qt::LocalTime);
    }
    const ApiRequest r = ApiRequest::fromJson(parsed(R"({"id":"r","name":"n","collectionId":"c","folderId":null})"));
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.url, "");
    EXPECT_EQ(r.headers, "{\n  \"Content-Type\": \"application/json\"\n}");
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(r.folderId, std::nullopt);
    EXPECT_EQ(r.updatedAt, std::nullopt);

    const ApiEnvironment e = ApiEnvironment::fromJson(parsed(R"({"id":"e","name":"n","variables":[{}]})"));
    ASSERT_EQ(e.variables.size(), 1);
    EXPECT_EQ(e.variables[0].key, "");
    EXPECT_TRUE(e.variables[0].enabled);
    EXPECT_EQ(e.variables[0].description, std::nullopt);
    EXPECT_TRUE(ApiEnvironment::fromJson(parsed(R"({"id":"e","name":"n"})")).variables.isEmpty());
}

TEST(ApiRecordsTest, UnparsableTimesGiveTheEpochForACollectionAndNoneForARequest) {
    EXPECT_EQ(ApiCollection::fromJson(parsed(R"({"id":"c","name":"n","updatedAt":"yesterday"})")).updatedAt, ApiTime::epoch());
    EXPECT_EQ(ApiRequest::fromJson(parsed(R"({"id":"r","name":"n","collectionId":"c","updatedAt":"soon"})")).updatedAt,
              std::nullopt);
}

TEST(ApiRecordsTest, WrongTypesAndMissingRequiredKeysMakeARecordUnreadable) {
    for (const char *text : {R"({"name":"n"})", R"({"id":1,"name":"n"})", R"({"id":"c","name":"n","sortOrder":1.5})",
                             R"({"id":"c","name":"n","sortOrder":"3"})", R"({"id":"c","name":"n","description":7})",
                             R"({"id":"c","name":"n","updatedAt":5})", R"(["c"])"})
        EXPECT_FALSE(reads<ApiCollection>(text)) << text;
    for (const char *text : {R"({"id":"f","name":"n"})", R"({"id":"f","name":"n","collectionId":"c","parentFolderId":3})"})
        EXPECT_FALSE(reads<ApiFolder>(text)) << text;
    for (const char *text :
         {R"({"id":"r","collectionId":"c"})", R"({"id":"r","name":"n"})",
          R"({"id":"r","name":"n","collectionId":"c","method":1})", R"({"id":"r","name":"n","collectionId":"c","headers":{}})"})
        EXPECT_FALSE(reads<ApiRequest>(text)) << text;
    for (const char *text :
         {R"({"id":"e","name":"n","variables":{}})", R"({"id":"e","name":"n","variables":[{"enabled":"yes"}]})",
          R"({"id":"e","name":"n","variables":[{"key":5}]})", R"({"id":"e","name":"n","variables":[1]})"})
        EXPECT_FALSE(reads<ApiEnvironment>(text)) << text;
}

TEST(ApiRecordsTest, TimesKeepTheirMicrosecondsAndZone) {
    for (const char *text :
         {"2024-03-05T10:20:30.123", "2024-03-05T10:20:30.123456", "2024-03-05T10:20:30.000Z", "2024-03-05T10:20:30.120450Z"}) {
        const ApiCollection c = ApiCollection::fromJson(Json{{"id", "c"}, {"name", "n"}, {"updatedAt", text}});
        EXPECT_EQ(c.toJson()["updatedAt"], text);
    }
    // Other shapes are written in the one form: an offset becomes UTC.
    const ApiCollection c = ApiCollection::fromJson(parsed(R"({"id":"c","name":"n","updatedAt":"2024-03-05T12:20:30+02:00"})"));
    EXPECT_EQ(c.toJson()["updatedAt"], "2024-03-05T10:20:30.000Z");
    const ApiTime now = ApiTime::now();
    EXPECT_EQ(now.time.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(ApiTime::parse(now.toIso()), now);
}

TEST(ApiRecordsTest, MethodColoursCompareUpperCased) {
    const std::pair<const char *, quint32> table[] = {{"GET", 0xFF10B981},  {"get", 0xFF10B981},     {"POST", 0xFF3B82F6},
                                                      {"PUT", 0xFFD97706},  {"Patch", 0xFF8B5CF6},   {"DELETE", 0xFFEF4444},
                                                      {"HEAD", 0xFF6B7280}, {"OPTIONS", 0xFF6B7280}, {"", 0xFF6B7280}};
    for (const auto &[method, colour] : table) EXPECT_EQ(ApiRequest::methodColor(method), colour) << method;
}

TEST(ApiRecordsTest, ActiveMapTakesEnabledNamedVariablesLaterValueFirstPosition) {
    ApiEnvironment e{
        "e", "n", {{"A", "1", true, {}}, {"B", "2", true, {}}, {"", "x", true, {}}, {"C", "3", false, {}}, {"A", "4", true, {}}}};
    const VariableMap expected{{"A", "4"}, {"B", "2"}};
    EXPECT_EQ(e.activeMap(), expected);
    const ApiEnvironment copy = e.copyWith({{"Z", "9", true, {}}});
    EXPECT_EQ(copy.id, "e");
    EXPECT_EQ(copy.name, "n");
    EXPECT_EQ(copy.variables.size(), 1);
}

TEST(ApiRecordsTest, SortModesAreStoredByName) {
    EXPECT_EQ(collectionSortModeName(CollectionSortMode::byName), "byName");
    EXPECT_EQ(collectionSortModeName(CollectionSortMode::manual), "manual");
    EXPECT_EQ(collectionSortModeFromName("byName"), CollectionSortMode::byName);
    EXPECT_EQ(collectionSortModeFromName("byname"), CollectionSortMode::manual);
    EXPECT_EQ(collectionSortModeFromName(""), CollectionSortMode::manual);
}

} // namespace api_collection_test
