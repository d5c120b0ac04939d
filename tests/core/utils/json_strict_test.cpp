#include "core/utils/json_strict.h"

#include <gtest/gtest.h>

#include "core/utils/app_exception.h"

namespace json_strict_test {

struct IntCase {
    const char *json;
    std::optional<int> value; // none: the read throws
};

// Integers outside int are refused, including those only an unsigned 64-bit number holds.
TEST(JsonStrict, OptionalIntReadsOnlyIntegersThatFitAnInt) {
    const IntCase cases[] = {
        {R"({"n": 5})", 5},
        {R"({"n": -2147483648})", -2147483648},
        {R"({"n": 2147483647})", 2147483647},
        {R"({"n": 2147483648})", std::nullopt},
        {R"({"n": -2147483649})", std::nullopt},
        {R"({"n": 9223372036854775808})", std::nullopt},
        {R"({"n": 18446744073709551615})", std::nullopt},
        {R"({"n": 1.0})", std::nullopt},
        {R"({"n": "1"})", std::nullopt},
    };
    for (const IntCase &c : cases) {
        SCOPED_TRACE(c.json);
        const Json j = Json::parse(c.json);
        if (c.value) {
            EXPECT_EQ(json::strict::optionalInt(j, "n"), c.value);
            EXPECT_EQ(json::strict::requiredInt(j, "n"), *c.value);
        } else {
            EXPECT_THROW(json::strict::optionalInt(j, "n"), AppException);
            EXPECT_THROW(json::strict::requiredInt(j, "n"), AppException);
        }
    }
}

TEST(JsonStrict, AbsentAndNullGiveTheDefaultOtherTypesThrow) {
    const Json j = Json::parse(R"({"t": "x", "z": null, "b": true, "n": 1})");
    EXPECT_EQ(json::strict::optionalText(j, "z"), std::nullopt);
    EXPECT_EQ(json::strict::optionalText(j, "missing"), std::nullopt);
    EXPECT_EQ(json::strict::requiredText(j, "t"), QStringLiteral("x"));
    EXPECT_THROW(json::strict::requiredText(j, "z"), AppException);
    EXPECT_THROW(json::strict::optionalText(j, "n"), AppException);
    EXPECT_TRUE(json::strict::boolOr(j, "z", true));
    EXPECT_THROW(json::strict::boolOr(j, "n", false), AppException);
    // A value that is not an object has no keys.
    EXPECT_EQ(json::strict::find(Json::parse("[1]"), "t"), nullptr);
    EXPECT_EQ(json::strict::optionalInt(Json::parse("\"t\""), "t"), std::nullopt);
}

} // namespace json_strict_test
