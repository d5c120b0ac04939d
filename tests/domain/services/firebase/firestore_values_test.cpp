#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

#include "core/utils/app_exception.h"
#include "domain/services/firebase/firestore_values.h"

namespace firestore_values_test {

using namespace FirestoreValues;

namespace {

Json j(const char *text) { return Json::parse(text); }

} // namespace

TEST(FirestoreValues, ReadingEveryKind) {
    struct Case {
        const char *rest;
        const char *plain;
    };
    const Case cases[] = {
        {R"({"stringValue":"a"})", R"("a")"},
        {R"({"integerValue":"-42"})", "-42"},
        {R"({"integerValue":"123456789012345678901"})", R"("123456789012345678901")"},
        {R"({"doubleValue":2.5})", "2.5"},
        {R"({"doubleValue":3})", "3.0"},
        {R"({"booleanValue":false})", "false"},
        {R"({"timestampValue":"2024-01-02T03:04:05.5Z"})", R"("2024-01-02T03:04:05.5Z")"},
        {R"({"nullValue":"NULL_VALUE"})", "null"},
        {R"({"arrayValue":{}})", "[]"},
        {R"({"arrayValue":{"values":[{"integerValue":"1"},{"stringValue":"x"}]}})", R"([1,"x"])"},
        {R"({"mapValue":{}})", "{}"},
        {R"({"mapValue":{"fields":{"z":{"booleanValue":true},"a":{"nullValue":null}}}})", R"({"z":true,"a":null})"},
        {R"({"referenceValue":"projects/p/databases/(default)/documents/c/d"})",
         R"({"referenceValue":"projects/p/databases/(default)/documents/c/d"})"},
        {R"({"geoPointValue":{"latitude":1.5,"longitude":-2.0}})", R"({"geoPointValue":{"latitude":1.5,"longitude":-2.0}})"},
        {R"({"bytesValue":"aGk="})", R"({"bytesValue":"aGk="})"},
        {R"({})", "{}"},
    };
    for (const Case &c : cases) {
        const Json read = _parseFsValue(j(c.rest));
        EXPECT_EQ(read, j(c.plain)) << c.rest;
        // Integers stay integers and doubles doubles.
        EXPECT_EQ(read.is_number_float(), j(c.plain).is_number_float()) << c.rest;
    }
}

TEST(FirestoreValues, BuildingTypedValues) {
    struct Case {
        Json plain;
        const char *rest;
    };
    const Case cases[] = {
        {nullptr, R"({"nullValue":"NULL_VALUE"})"},
        {"2024-01-02T03:04:05Z", R"({"timestampValue":"2024-01-02T03:04:05Z"})"},
        {"2024-01-02T03:04:05.123Z", R"({"timestampValue":"2024-01-02T03:04:05.123Z"})"},
        {"2024-01-02T05:04:05+02:00", R"({"stringValue":"2024-01-02T05:04:05+02:00"})"},
        {"2024-01-02", R"({"stringValue":"2024-01-02"})"},
        {"x2024-01-02T03:04:05Z", R"({"stringValue":"x2024-01-02T03:04:05Z"})"},
        {j("1"), R"({"integerValue":"1"})"},
        {j("-7"), R"({"integerValue":"-7"})"},
        {j("1.0"), R"({"doubleValue":1.0})"},
        {j("12345678901234567890"), R"({"doubleValue":1.2345678901234567e19})"},
        {true, R"({"booleanValue":true})"},
        {j(R"([1,"a",null])"),
         R"({"arrayValue":{"values":[{"integerValue":"1"},{"stringValue":"a"},{"nullValue":"NULL_VALUE"}]}})"},
        {j("[]"), R"({"arrayValue":{"values":[]}})"},
        {j("{}"), R"({"mapValue":{"fields":{}}})"},
        // The three kinds that read as one-entry maps turn back into their kind.
        {j(R"({"referenceValue":"projects/p/databases/(default)/documents/c/d"})"),
         R"({"referenceValue":"projects/p/databases/(default)/documents/c/d"})"},
        {j(R"({"geoPointValue":{"latitude":1,"longitude":-2.5}})"), R"({"geoPointValue":{"latitude":1.0,"longitude":-2.5}})"},
        {j(R"({"bytesValue":"aGk="})"), R"({"bytesValue":"aGk="})"},
        // Anything else in those shapes is an ordinary map.
        {j(R"({"referenceValue":5})"), R"({"mapValue":{"fields":{"referenceValue":{"integerValue":"5"}}}})"},
        {j(R"({"bytesValue":"not base64!"})"), R"({"mapValue":{"fields":{"bytesValue":{"stringValue":"not base64!"}}}})"},
        {j(R"({"geoPointValue":{"latitude":"1","longitude":2}})"),
         R"({"mapValue":{"fields":{"geoPointValue":{"mapValue":{"fields":{"latitude":{"stringValue":"1"},"longitude":{"integerValue":"2"}}}}}}})"},
        {j(R"({"referenceValue":"a","b":1})"),
         R"({"mapValue":{"fields":{"referenceValue":{"stringValue":"a"},"b":{"integerValue":"1"}}}})"},
    };
    for (const Case &c : cases) EXPECT_EQ(_buildFsValue(c.plain).dump(), j(c.rest).dump()) << c.plain.dump();
}

TEST(FirestoreValues, EveryStoredKindSurvivesReadingAndSaving) {
    const Json stored = j(R"({"fields":{
        "s":{"stringValue":"x"},"i":{"integerValue":"3"},"d":{"doubleValue":3.0},"b":{"booleanValue":true},
        "t":{"timestampValue":"2024-01-02T03:04:05Z"},"n":{"nullValue":"NULL_VALUE"},
        "a":{"arrayValue":{"values":[{"doubleValue":0.5}]}},"m":{"mapValue":{"fields":{"k":{"stringValue":"v"}}}},
        "r":{"referenceValue":"projects/p/databases/(default)/documents/c/d"},
        "g":{"geoPointValue":{"latitude":52.5,"longitude":13.25}},"y":{"bytesValue":"aGk="}}})");
    const Json saved = _buildFirestoreDocument(decode(_formatFirestoreDocument(stored)));
    EXPECT_EQ(saved.dump(), stored.dump());
}

TEST(FirestoreValues, DocumentFromJsonWantsAnObject) {
    EXPECT_EQ(_buildFirestoreDocument(j("{}")).dump(), R"({"fields":{}})");
    for (const char *text : {"[1]", "3", R"("x")"}) EXPECT_THROW(_buildFirestoreDocument(j(text)), AppException) << text;
    try {
        (void)decode(QStringLiteral("{\"a\":"));
        FAIL();
    } catch (const AppException &e) {
        EXPECT_TRUE(e.message().contains("parse error")) << e.message().toStdString();
    }
    // Beyond 64 bits a literal decodes as a double.
    EXPECT_TRUE(decode(QStringLiteral("123456789012345678901")).is_number_float());
    EXPECT_TRUE(decode(QStringLiteral("9223372036854775807")).is_number_integer());
}

TEST(FirestoreValues, DisplayText) {
    struct Case {
        const char *document;
        const char *text;
    };
    const Case cases[] = {
        {R"({"name":"x"})", "{}"},
        {R"({"fields":{}})", "{}"},
        {R"({"fields":{"d":{"doubleValue":3},"i":{"integerValue":"3"}}})", "{\n  \"d\": 3.0,\n  \"i\": 3\n}"},
        {R"({"fields":{"e":{"arrayValue":{}},"m":{"mapValue":{}},"s":{"stringValue":""}}})",
         "{\n  \"e\": [],\n  \"m\": {},\n  \"s\": \"\"\n}"},
        {R"({"fields":{"q":{"stringValue":"a\"b\\c\n\u0001é"}}})", "{\n  \"q\": \"a\\\"b\\\\c\\n\\u0001é\"\n}"},
        {R"({"fields":{"o":{"mapValue":{"fields":{"l":{"arrayValue":{"values":[{"booleanValue":true},{"mapValue":{"fields":{"k":{"nullValue":null}}}}]}}}}}}})",
         "{\n  \"o\": {\n    \"l\": [\n      true,\n      {\n        \"k\": null\n      }\n    ]\n  }\n}"},
    };
    for (const Case &c : cases) EXPECT_EQ(_formatFirestoreDocument(j(c.document)).toStdString(), c.text) << c.document;
}

TEST(FirestoreValues, DoublesAsEcmaScriptWritesThem) {
    struct Case {
        double x;
        const char *ecma;
        const char *display;
    };
    const Case cases[] = {
        {0.0, "0", "0.0"},       {2.0, "2", "2.0"},           {0.5, "0.5", "0.5"},
        {-3.25, "-3.25", "-3.25"}, {1e21, "1e+21", "1e+21"},  {1e20, "100000000000000000000", "100000000000000000000.0"},
        {1e-6, "0.000001", "0.000001"}, {1.5e-7, "1.5e-7", "1.5e-7"}, {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
        {-1.7976931348623157e308, "-1.7976931348623157e+308", "-1.7976931348623157e+308"},
        {5e-324, "5e-324", "5e-324"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN", "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity", "-Infinity"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ecmaNumber(c.x).toStdString(), c.ecma);
        EXPECT_EQ(displayDouble(c.x).toStdString(), c.display);
    }
}

// A few thousand random doubles, every one written as Node.js's String(x) writes it.
TEST(FirestoreValues, DoublesMatchNodeJs) {
    QRandomGenerator random(20261220);
    QStringList bits;
    QList<double> values;
    for (int i = 0; i < 4000; ++i) {
        quint64 b = random.generate64();
        // Half of them in the range people type, where the plain/exponent switch lies.
        if (i % 2) b = (b & 0x800FFFFFFFFFFFFFull) | (quint64(1023 - 40 + random.bounded(110)) << 52);
        double d;
        std::memcpy(&d, &b, sizeof d);
        if (!std::isfinite(d)) continue;
        values << d;
        bits << QString::number(b, 16);
    }
    const QString script = QStringLiteral(
        "const lines=require('fs').readFileSync(0,'utf8').trim().split('\\n');"
        "const buf=Buffer.alloc(8);"
        "console.log(lines.map(h=>{buf.writeBigUInt64BE(BigInt('0x'+h));return String(buf.readDoubleBE(0));}).join('\\n'));");
    QProcess node;
    node.start(QStringLiteral("node"), {QStringLiteral("-e"), script});
    ASSERT_TRUE(node.waitForStarted(10000)) << "node is not installed";
    node.write(bits.join('\n').toUtf8() + '\n');
    node.closeWriteChannel();
    ASSERT_TRUE(node.waitForFinished(30000));
    const QStringList expected = QString::fromUtf8(node.readAllStandardOutput()).trimmed().split('\n');
    ASSERT_EQ(expected.size(), values.size()) << node.readAllStandardError().toStdString();
    int mismatches = 0;
    for (qsizetype i = 0; i < values.size(); ++i)
        if (ecmaNumber(values[i]) != expected[i] && ++mismatches <= 5)
            ADD_FAILURE() << expected[i].toStdString() << " written as " << ecmaNumber(values[i]).toStdString();
}

TEST(FirestoreValues, QueryValueTyping) {
    struct Case {
        const char *text;
        const char *rest;
    };
    const Case cases[] = {
        {"TRUE", R"({"booleanValue":true})"},
        {"False", R"({"booleanValue":false})"},
        {"42", R"({"integerValue":"42"})"},
        {"-7", R"({"integerValue":"-7"})"},
        {"0x1F", R"({"integerValue":"31"})"},
        {"4.5", R"({"doubleValue":4.5})"},
        {"1e3", R"({"doubleValue":1000.0})"},
        {"12345678901234567890", R"({"doubleValue":1.2345678901234567e19})"},
        {"2024-01-02T03:04:05Z", R"({"timestampValue":"2024-01-02T03:04:05Z"})"},
        {"2024-01-02T05:04:05+02:00", R"({"stringValue":"2024-01-02T05:04:05+02:00"})"},
        {"2024-01-02", R"({"stringValue":"2024-01-02"})"},
        {"open", R"({"stringValue":"open"})"},
        {"0x-1", R"({"stringValue":"0x-1"})"},
    };
    for (const Case &c : cases) EXPECT_EQ(_buildFsValue(queryValue(c.text)).dump(), j(c.rest).dump()) << c.text;
    EXPECT_TRUE(std::isnan(queryValue("NaN").get<double>()));
    EXPECT_TRUE(std::isinf(queryValue("-Infinity").get<double>()));
}

TEST(FirestoreValues, QueryBodyAndOperators) {
    EXPECT_EQ(runQueryBody("orders", "address.city", "ARRAY_CONTAINS", j(R"({"stringValue":"x"})")).dump(),
              R"({"structuredQuery":{"from":[{"collectionId":"orders"}],"where":{"fieldFilter":{"field":{"fieldPath":"address.city"},"op":"ARRAY_CONTAINS","value":{"stringValue":"x"}}}}})");
    QStringList labels;
    for (const auto &[op, label] : queryOperators()) labels << op + "=" + label;
    EXPECT_EQ(labels.join(' '), "EQUAL=== LESS_THAN=< GREATER_THAN=> LESS_THAN_OR_EQUAL=<= GREATER_THAN_OR_EQUAL=>= "
                                "ARRAY_CONTAINS=CONTAINS(arr)");
    EXPECT_EQ(operatorLabel("NOT_IN"), "CONTAINS(arr)");
    EXPECT_EQ(documentId(j(R"({"name":"projects/p/databases/(default)/documents/c/d7"})")), "d7");
    EXPECT_EQ(documentId(j("{}")), "");
}

} // namespace firestore_values_test
