#include <gtest/gtest.h>

#include "domain/services/load_tester/load_test_rules.h"

namespace load_test_rules_test {

using namespace loadtest;

TEST(LoadTestRules, VariableLinesSplitAtTheFirstEqualsAfterTheFirstCharacter) {
    const VarMap vars = parseVars("base_url = https://a.example.com\n"
                                  "=no name\n"
                                  "no separator\n"
                                  "  token  =  a=b=c  \n"
                                  "dup = 1\n"
                                  "dup = 2\n"
                                  "empty =\n");
    const VarMap expected{{"base_url", "https://a.example.com"}, {"token", "a=b=c"}, {"dup", "2"}, {"empty", ""}};
    EXPECT_EQ(vars, expected);
}

TEST(LoadTestRules, HeaderLines) {
    const VarMap vars{{"token", "abc"}, {"name", "X-Real"}};
    struct Case {
        QString text;
        HeaderList expected;
    } cases[] = {
        {"Authorization: Bearer {{token}}", {{"Authorization", "Bearer abc"}}},
        {"  X-A :  1  \n:no name\nnothing here", {{"X-A", "1"}}},
        // Names are literal: a placeholder in a name is not replaced.
        {"{{name}}: v", {{"{{name}}", "v"}}},
        {"X-A: 1\nX-B: 2\nX-A: 3", {{"X-A", "3"}, {"X-B", "2"}}},
        // Names compare exactly: another case is another header.
        {"x-a: 1\nX-A: 2", {{"x-a", "1"}, {"X-A", "2"}}},
        {"Time: 12:30:00", {{"Time", "12:30:00"}}},
    };
    for (const Case &c : cases) EXPECT_EQ(parseHeaders(c.text, vars), c.expected) << c.text.toStdString();
}

TEST(LoadTestRules, PlaceholdersAreReplacedOnceLeftToRight) {
    const VarMap vars{{"a", "1"}, {"loop", "{{a}}"}, {"under_score9", "u"}};
    struct Case {
        QString text, expected;
    } cases[] = {
        {"{{a}}/{{a}}", "1/1"},
        {"{{missing}} stays", "{{missing}} stays"},
        {"{{loop}}", "{{a}}"},
        {"{{under_score9}}", "u"},
        {"{{a-b}} {{ a }} {a}", "{{a-b}} {{ a }} {a}"},
        {"{{{a}}}", "{1}"},
        {"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(sub(c.text, vars), c.expected) << c.text.toStdString();
}

TEST(LoadTestRules, JsonPaths) {
    const Json body = Json::parse(R"({"items":[{"id":7},{"id":"eight"}],"data":{"0":"zero","n":null},"flag":true,"f":1.5})");
    struct Case {
        QString path;
        std::optional<QString> expected;
    } cases[] = {
        {"items.0.id", "7"},
        {"items.1.id", "eight"},
        {"items.5.id", std::nullopt},
        {"items.-1.id", std::nullopt},
        // An integer segment names a member of an object.
        {"data.0", "zero"},
        {"data.n", std::nullopt},
        {"data.missing", std::nullopt},
        {"flag", "true"},
        {"flag.x", std::nullopt},
        {"f", "1.5"},
        {"items.0", R"({"id":7})"},
        {"items", R"([{"id":7},{"id":"eight"}])"},
    };
    for (const Case &c : cases) {
        const auto value = jsonPath(body, c.path);
        ASSERT_EQ(value.has_value(), c.expected.has_value()) << c.path.toStdString();
        if (value) {
            EXPECT_EQ(extractedText(*value), *c.expected) << c.path.toStdString();
        }
    }
}

TEST(LoadTestRules, ExtractionSetsOnlyWhatTheBodyHolds) {
    VarMap vars{{"token", "before"}, {"keep", "k"}};
    extractInto(vars, "token = data.token\nid = items.9\n= data.token\nnum = n", R"({"data":{"token":"t1"},"items":[],"n":42})");
    const VarMap expected{{"token", "t1"}, {"keep", "k"}, {"num", "42"}};
    EXPECT_EQ(vars, expected);
    extractInto(vars, "token = data.token", "<html>not json</html>");
    EXPECT_EQ(vars.value("token"), "t1");
}

TEST(LoadTestRules, ExpectedStatusTexts) {
    struct Case {
        QString expected;
        QList<int> accepted, rejected;
    } cases[] = {
        {"2xx, 404", {200, 204, 299, 404}, {199, 300, 500}},
        {"", {200, 301, 399}, {199, 400, 500}},
        {"   ", {200, 399}, {400}},
        {"ok fine", {}, {200, 204, 404}},
        {"5XX", {500, 503, 599}, {200, 404}},
        {"201 202", {201, 202}, {200}},
        {"x0x, xx", {}, {0, 100, 200}},
        {"2xx,,\t 3xx", {200, 302}, {404}},
    };
    for (const Case &c : cases) {
        for (int code : c.accepted) EXPECT_TRUE(statusOk(code, c.expected)) << c.expected.toStdString() << " " << code;
        for (int code : c.rejected) EXPECT_FALSE(statusOk(code, c.expected)) << c.expected.toStdString() << " " << code;
    }
}

TEST(LoadTestRules, SafeScope) {
    struct Case {
        QString scope;
        int groups;
        QString expected;
    } cases[] = {
        {"all", 0, "all"},           {"app", 3, "app"},         {"feature:0", 2, "feature:0"},
        {"feature:1", 2, "feature:1"}, {"feature:2", 2, "app"},  {"feature:-1", 2, "app"},
        {"feature:x", 2, "app"},     {"feature:", 2, "app"},    {"something", 2, "app"},
    };
    for (const Case &c : cases) EXPECT_EQ(safeScope(c.scope, c.groups), c.expected) << c.scope.toStdString();
}

TEST(LoadTestRules, RampUpOffsets) {
    const auto offsets = [](int rampUp, int n) {
        QList<int> out;
        for (int i = 0; i < n; ++i) out << rampUpOffsetMs(rampUp, i, n);
        return out;
    };
    EXPECT_EQ(offsets(10, 5), QList<int>({0, 2000, 4000, 6000, 8000}));
    EXPECT_EQ(offsets(10, 3), QList<int>({0, 3333, 6667}));
    EXPECT_EQ(offsets(10, 1), QList<int>({0}));
    EXPECT_EQ(offsets(0, 4), QList<int>({0, 0, 0, 0}));
    // 1000 x 1 / 8 = 125 exactly; 1000 x 1 / 16 = 62.5 rounds away from zero.
    EXPECT_EQ(rampUpOffsetMs(1, 1, 16), 63);
}

TEST(LoadTestRules, BodyTextFollowsTheCharset) {
    const QByteArray eAcuteLatin1("caf\xe9");
    const QByteArray eAcuteUtf8("caf\xc3\xa9");
    struct Case {
        QByteArray body, contentType;
        QString expected;
    } cases[] = {
        {eAcuteUtf8, "application/json", QString::fromUtf8("café")},
        {eAcuteUtf8, "application/json; charset=utf-8", QString::fromUtf8("café")},
        {eAcuteLatin1, "text/plain; charset=ISO-8859-1", QString::fromUtf8("café")},
        {eAcuteLatin1, "text/html; charset=\"latin1\"", QString::fromUtf8("café")},
        // No charset outside JSON: Latin-1, so UTF-8 bytes read as two characters.
        {eAcuteUtf8, "text/html", QString::fromLatin1("caf\xc3\xa9")},
        {eAcuteUtf8, "", QString::fromLatin1("caf\xc3\xa9")},
        // An unknown charset: Latin-1.
        {eAcuteLatin1, "text/plain; charset=no-such-set", QString::fromUtf8("café")},
        // Bytes that do not decode in the declared charset become replacement characters.
        {eAcuteLatin1, "text/plain; charset=utf-8", QString::fromUtf8("caf\xef\xbf\xbd")},
    };
    for (const Case &c : cases) EXPECT_EQ(bodyText(c.body, c.contentType), c.expected) << c.contentType.toStdString();
}

TEST(LoadTestRules, HeaderLineBreaksAreNeverSendable) {
    EXPECT_TRUE(headerIsSendable("Authorization", "Bearer x"));
    EXPECT_TRUE(headerIsSendable("X-Empty", ""));
    EXPECT_FALSE(headerIsSendable("Authorization", "Bearer x\r\nX-Injected: 1"));
    EXPECT_FALSE(headerIsSendable("Authorization", "x\ny"));
    EXPECT_FALSE(headerIsSendable("X\rY", "v"));
}

} // namespace load_test_rules_test
