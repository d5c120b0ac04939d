#include "core/utils/json.h"

#include <gtest/gtest.h>

namespace json_test {

// Each value under "n", read with a default of 7; the default comes back whenever the number
// does not fit the target exactly, as for a field of the wrong type.
struct NumberCase {
    const char *value;
    int asInt;
    qint64 asInt64;
    double asDouble;
};

TEST(JsonFieldReaders, NumbersOutsideTheTargetRangeReadAsTheDefault) {
    const NumberCase cases[] = {
        {"5", 5, 5, 5},
        {"-5", -5, -5, -5},
        {"2147483647", 2147483647, 2147483647, 2147483647.0},
        {"-2147483648", -2147483647 - 1, -2147483648LL, -2147483648.0},
        {"2147483648", 7, 2147483648LL, 2147483648.0},
        {"-2147483649", 7, -2147483649LL, -2147483649.0},
        // Narrowed, this would read as 22.
        {"4294967318", 7, 4294967318LL, 4294967318.0},
        {"9223372036854775807", 7, 9223372036854775807LL, 9223372036854775807.0},
        {"9223372036854775808", 7, 7, 9223372036854775808.0},
        {"18446744073709551615", 7, 7, 18446744073709551615.0},
        {"-9223372036854775808", 7, -9223372036854775807LL - 1, -9223372036854775808.0},
        {"3.0", 3, 3, 3.0},
        {"-0.0", 0, 0, -0.0},
        {"2.5", 7, 7, 2.5},
        {"1e-300", 7, 7, 1e-300},
        {"2147483647.0", 2147483647, 2147483647, 2147483647.0},
        {"2147483648.0", 7, 2147483648LL, 2147483648.0},
        {"-2147483649.0", 7, -2147483649LL, -2147483649.0},
        {"2.2e26", 7, 7, 2.2e26},
        {"-2.2e26", 7, 7, -2.2e26},
        // 2^63 is the first real past qint64; -2^63 is still inside.
        {"9.223372036854775808e18", 7, 7, 9.223372036854775808e18},
        {"-9.223372036854775808e18", 7, -9223372036854775807LL - 1, -9.223372036854775808e18},
        {"1e308", 7, 7, 1e308},
        {"\"5\"", 7, 7, 7},
        {"true", 7, 7, 7},
        {"null", 7, 7, 7},
        {"[5]", 7, 7, 7},
    };
    for (const NumberCase &c : cases) {
        SCOPED_TRACE(c.value);
        const Json j = Json::parse(std::string(R"({"n": )") + c.value + "}");
        EXPECT_EQ(json::integer(j, "n", 7), c.asInt);
        EXPECT_EQ(json::int64(j, "n", 7), c.asInt64);
        EXPECT_DOUBLE_EQ(json::number(j, "n", 7), c.asDouble);
    }
}

// A value that is no finite number cannot come from parsed text, but can from a record built
// in memory.
TEST(JsonFieldReaders, NonFiniteRealsReadAsTheDefault) {
    for (const double d : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(d);
        const Json j = {{"n", d}};
        EXPECT_EQ(json::integer(j, "n", 7), 7);
        EXPECT_EQ(json::int64(j, "n", 7), 7);
        EXPECT_EQ(json::number(j, "n", 7), 7);
    }
}

TEST(JsonFieldReaders, MissingKeysAndNonObjectsReadAsTheDefault) {
    for (const char *text : {R"({})", R"({"m": 1})", "[1]", "1", "null"}) {
        SCOPED_TRACE(text);
        const Json j = Json::parse(text);
        EXPECT_EQ(json::integer(j, "n", 7), 7);
        EXPECT_EQ(json::int64(j, "n", 7), 7);
        EXPECT_EQ(json::number(j, "n", 7), 7);
    }
}

} // namespace json_test
