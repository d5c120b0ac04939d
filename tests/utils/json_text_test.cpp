#include <QRandomGenerator>
#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "support/python_oracle.h"
#include "utils/json_text.h"

namespace json_text_test {

namespace {

using JsonText::Style;

struct FormatRow {
    const char *label;
    const char *input;
    Style style;
    const char *output; // empty when an error is expected
    const char *error;  // the start of the error text
};

const FormatRow kFormatRows[] = {
    {"members keep input order", R"({"b":1,"a":[1,2,{}]})", Style::Beautify, "{\n  \"b\": 1,\n  \"a\": [\n    1,\n    2,\n    {}\n  ]\n}", ""},
    {"minify drops every blank", " {\n \"a\" :\t[ 1 , true ] ,\r\n \"b\" : null } ", Style::Minify, R"({"a":[1,true],"b":null})", ""},
    {"empty containers", R"({"a":[],"b":{}})", Style::Beautify, "{\n  \"a\": [],\n  \"b\": {}\n}", ""},
    {"bare string", R"("x")", Style::Beautify, R"("x")", ""},
    {"bare number", "42", Style::Beautify, "42", ""},
    {"bare true", "true", Style::Minify, "true", ""},
    {"bare null", "null", Style::Beautify, "null", ""},
    {"non-ASCII escape comes out raw", R"("\u00e9\u20ac")", Style::Minify, "\"\xC3\xA9\xE2\x82\xAC\"", ""},
    {"unpaired surrogate escaped again", R"(["\ud800","\udc00x","\ud83d\ude00"])", Style::Minify, "[\"\\ud800\",\"\\udc00x\",\"\xF0\x9F\x98\x80\"]", ""},
    {"control characters", R"("\u0001\n\t\/\"\\")", Style::Minify, R"("\u0001\n\t/\"\\")", ""},
    {"repeated key keeps first place, last value", R"({"a":1,"b":2,"a":3})", Style::Minify, R"({"a":3,"b":2})", ""},
    {"numbers", "[1,-0,1.0,1e2,12345678901234567890,0.1,1e21,1e-7,-9223372036854775808]", Style::Minify,
     "[1,0,1.0,100.0,12345678901234567890,0.1,1e+21,1e-7,-9223372036854775808]", ""},
    {"integer beyond 64 bits becomes a double", "123456789012345678901234567890", Style::Minify, "1.2345678901234568e+29", ""},
    {"number beyond a double", "[1e400]", Style::Minify, "", "number out of range: 1e400"},
    {"blank input", " \n\t ", Style::Beautify, "", ""},
    {"error counts from the trimmed start", "\n\n   {\"a\":\n  x}", Style::Beautify, "",
     "unexpected character at line 2, character 3\n  x}\n  ^"},
    {"end of input", "[1,", Style::Beautify, "", "unexpected end of input at line 1, character 4"},
    {"trailing comma", "[1,]", Style::Beautify, "", "unexpected character at line 1, character 4"},
    {"text after the value", "1 2", Style::Beautify, "", "unexpected character at line 1, character 3"},
    {"raw control character", "\"a\x01\"", Style::Beautify, "", "control character in string"},
    {"bad escape", R"("\x")", Style::Beautify, "", "invalid escape"},
    {"leading zero", "01", Style::Beautify, "", "unexpected character at line 1, character 2"},
    {"NaN refused", "NaN", Style::Beautify, "", "unexpected character"},
    {"fault at the very start, newlines later", "x\n\n1", Style::Beautify, "", "unexpected character at line 1, character 1\nx\n^"},
};

} // namespace

TEST(JsonText, FormatsOrExplainsTheTableOfInputs) {
    for (const FormatRow &row : kFormatRows) {
        const auto f = JsonText::format(QString::fromUtf8(row.input), row.style);
        EXPECT_EQ(f.output, QString::fromUtf8(row.output)) << row.label;
        const QString error = QString::fromUtf8(row.error);
        if (error.isEmpty())
            EXPECT_TRUE(f.error.isEmpty()) << row.label << ": " << f.error.toStdString();
        else
            EXPECT_TRUE(f.error.startsWith(error)) << row.label << ": " << f.error.toStdString();
        EXPECT_TRUE(f.output.isEmpty() || f.error.isEmpty()) << row.label;
    }
}

TEST(JsonText, DeepNestingIsAnErrorNotACrash) {
    const QString deep = QString(100'000, QLatin1Char('[')) + QString(100'000, QLatin1Char(']'));
    const auto r = JsonText::read(deep);
    ASSERT_FALSE(r.value);
    EXPECT_EQ(r.error.fault, QStringLiteral("nesting too deep"));
    // Just inside the limit reads and writes.
    const int inside = JsonText::kDefaultMaxDepth;
    const auto ok = JsonText::format(QString(inside, QLatin1Char('[')) + QString(inside, QLatin1Char(']')), Style::Minify);
    EXPECT_TRUE(ok.error.isEmpty()) << ok.error.toStdString();
}

namespace {

QString randomDocument(QRandomGenerator &rng, int depth) {
    static const QStringList scalars = {QStringLiteral("0"), QStringLiteral("-12"), QStringLiteral("3.25"), QStringLiteral("1e5"),
                                        QStringLiteral("-0.0"), QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("null"),
                                        QStringLiteral("\"\""), QStringLiteral("\"a\\\"b\""), QStringLiteral("\"\\u00e9\\n\""),
                                        QStringLiteral("\"\\ud83d\\ude00\""), QStringLiteral("9007199254740993"),
                                        QStringLiteral("18446744073709551615"), QStringLiteral("2.5E-3")};
    const int kind = int(rng.bounded(depth > 3 ? 1 : 3));
    if (kind == 0) return scalars.at(rng.bounded(int(scalars.size())));
    QStringList parts;
    const int n = int(rng.bounded(4));
    for (int i = 0; i < n; ++i) {
        const QString v = randomDocument(rng, depth + 1);
        parts << (kind == 1 ? v : QStringLiteral("\"k%1\" : %2").arg(rng.bounded(3)).arg(v));
    }
    return kind == 1 ? QStringLiteral("[ ") + parts.join(QStringLiteral(" ,\n")) + QStringLiteral(" ]")
                     : QStringLiteral("{\t") + parts.join(QStringLiteral(",")) + QStringLiteral("}");
}

// One JSON document per line in, one verdict per line out: whether Python's strict reader
// takes the input, and whether our two outputs read back equal to it.
const char *kPythonCheck = R"(
import json, sys
def no_constants(name):
    raise ValueError(name)
for line in sys.stdin:
    doc, pretty, compact = json.loads(line)
    try:
        want = json.loads(doc, parse_constant=no_constants)
    except ValueError:
        print('refused'); continue
    same = pretty is not None and json.loads(pretty) == want and json.loads(compact) == want
    print('same' if same else 'differs')
)";

} // namespace

TEST(JsonText, AgreesWithPythonOnGeneratedDocuments) {
    QRandomGenerator rng(152);
    QList<QString> docs;
    for (int i = 0; i < 300; ++i) docs << randomDocument(rng, 0);
    // Near misses that a strict reader refuses.
    docs << QStringLiteral("[1,]") << QStringLiteral("{\"a\" 1}") << QStringLiteral("[01]") << QStringLiteral("[.5]")
         << QStringLiteral("[NaN]") << QStringLiteral("[Infinity]") << QStringLiteral("[-]") << QStringLiteral("\"\\u12\"")
         << QStringLiteral("[1e]") << QStringLiteral("{\"a\":1,}") << QStringLiteral("'a'") << QStringLiteral("[\"\t\"]");
    QByteArray input;
    QList<bool> accepted;
    for (const QString &doc : docs) {
        const auto r = JsonText::read(doc);
        accepted << bool(r.value);
        nlohmann::json row = nlohmann::json::array({doc.toStdString(), nullptr, nullptr});
        if (r.value) {
            // Python's reader takes lone surrogate escapes, not raw ones: hand it escaped text.
            row[1] = JsonText::write(*r.value, Style::Beautify).text.toStdString();
            row[2] = JsonText::write(*r.value, Style::Minify).text.toStdString();
        }
        input += QByteArray::fromStdString(row.dump()) + '\n';
    }
    const auto out = testpy::runPython(QString::fromLatin1(kPythonCheck), input);
    if (!out) GTEST_SKIP() << "python3 is not installed";
    const QList<QByteArray> verdicts = out->trimmed().split('\n');
    ASSERT_EQ(verdicts.size(), docs.size());
    for (qsizetype i = 0; i < docs.size(); ++i) {
        if (verdicts.at(i) == "refused")
            EXPECT_FALSE(accepted.at(i)) << docs.at(i).toStdString();
        else
            EXPECT_EQ(verdicts.at(i), "same") << docs.at(i).toStdString();
    }
}

} // namespace json_text_test
