#include <ctime>
#include <gtest/gtest.h>

#include "domain/services/firebase/firebase_payloads.h"
#include "support/time_zone_for_test.h"

namespace firebase_payloads_test {

using namespace FirebasePayloads;

namespace {


} // namespace

TEST(FirebasePayloads, UserKeyOrder) {
    const std::optional<QString> none;
    struct Case {
        std::optional<QString> a, b;
        bool ascending;
        bool before;
    };
    const Case cases[] = {
        {none, none, true, false},
        {none, none, false, false},
        {none, QString("5"), true, true},  // absent first ascending
        {none, QString("5"), false, false}, // and last descending
        {QString("5"), none, true, false},
        {QString("5"), none, false, true},
        {QString("10"), QString("9"), true, false}, // as numbers, not texts
        {QString("10"), QString("9"), false, true},
        {QString("abc"), QString("1"), true, true}, // a non-number counts as 0
        {QString("abc"), QString("0"), true, false},
        {QString("-3"), QString("abc"), true, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(userKeyBefore(c.a, c.b, c.ascending), c.before)
            << c.a.value_or("<none>").toStdString() << " " << c.b.value_or("<none>").toStdString() << " " << c.ascending;
}

TEST(FirebasePayloads, UserCells) {
    TimeZoneForTest zone("Asia/Jakarta");
    EXPECT_EQ(userTime(QString("1700000000123")), "2023-11-15 05:13:20.123");
    EXPECT_EQ(userTime(QString("0")), "1970-01-01 07:00:00.000");
    for (const auto &v : {std::optional<QString>(), std::optional<QString>("12.5"), std::optional<QString>("soon")})
        EXPECT_EQ(userTime(v), "-");
    const Json user = Json::parse(R"({"localId":"u1","email":null})");
    EXPECT_EQ(userText(user, "localId"), "u1");
    EXPECT_EQ(userText(user, "email"), "-");
    EXPECT_EQ(userText(user, "displayName"), "-");
    EXPECT_EQ(downloadAccountBody().dump(), R"({"maxResults":1000})");
}

TEST(FirebasePayloads, MessageBody) {
    EXPECT_EQ(fcmMessage(" /topics/news ", "T", "B", "{\"k\":\"v\"}").dump(),
              R"({"message":{"android":{"notification":{"sound":"default"}},)"
              R"("apns":{"payload":{"aps":{"sound":"default","mutable-content":1,"content-available":1}}},)"
              R"("data":{"k":"v"},"notification":{"body":"B","title":"T"},"topic":"news"}})");
    struct Target {
        const char *typed;
        const char *key;
        const char *value;
    };
    for (const Target &t : {Target{" /topics/all ", "topic", "all"}, Target{"topics/all", "token", "topics/all"},
                            Target{"dev-token:1", "token", "dev-token:1"}}) {
        const Json m = fcmMessage(t.typed, "", "", "")["message"];
        EXPECT_EQ(m[t.key], t.value) << t.typed;
        EXPECT_EQ(m.contains("topic") + m.contains("token"), 1) << t.typed;
        EXPECT_EQ(m["notification"].dump(), R"({"body":"","title":""})");
    }
}

TEST(FirebasePayloads, DataField) {
    struct Case {
        const char *text;
        const char *data; // nullptr: no "data"
    };
    const Case cases[] = {
        {"{\n  \n}", "{}"},
        {R"({"n":3,"b":true,"s":"x","z":null,"f":0.1,"w":2.0,"o":{"a":[1,"2"]}})",
         R"({"n":"3","b":"true","s":"x","z":"null","f":"0.1","w":"2","o":"{\"a\":[1,\"2\"]}"})"},
        {"[1,2]", nullptr},
        {"{not json", nullptr},
        {"   ", nullptr},
    };
    for (const Case &c : cases) {
        const Json m = fcmMessage("t", "", "", c.text)["message"];
        if (c.data)
            EXPECT_EQ(m["data"].dump(), c.data) << c.text;
        else
            EXPECT_FALSE(m.contains("data")) << c.text;
    }
    EXPECT_EQ(fcmSendPath("shop-test"), "v1/projects/shop-test/messages:send");
    EXPECT_EQ(fcmSendPath("a/b c"), "v1/projects/a%2Fb%20c/messages:send");
}

} // namespace firebase_payloads_test
