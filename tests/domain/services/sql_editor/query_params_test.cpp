// {{name}} placeholders of a query-editor run: which names are asked, and how answers replace
// them.
#include <gtest/gtest.h>

#include "domain/services/sql_editor/query_params.h"
#include "support/qt_printers.h"

namespace query_params_test {

namespace {

TEST(QueryParams, NamesInOrderOfFirstAppearance) {
    const struct {
        const char *text;
        QStringList names;
    } cases[] = {
        {"SELECT * FROM t WHERE id = {{id}} OR parent = {{id}}", {"id"}},
        {"{{ id }} {{b}} {{\tc\t}}", {"id", "b", "c"}},
        {"{{Id}} {{id}}", {"Id", "id"}}, // letter case makes two parameters
        {"{{user-id}} {{}} {{ }} {id} {{a b}}", {}},
        {"-- {{in_comment}}\nSELECT '{{in_literal}}'", {"in_comment", "in_literal"}},
        {"{{a}}{{b}}{{a}}", {"a", "b"}},
        {"{{{x}}}", {"x"}},
        {"{{ü}}", {}}, // word characters are ASCII
    };
    for (const auto &c : cases) EXPECT_EQ(QueryParams::extract(QString::fromUtf8(c.text)), c.names) << c.text;
}

TEST(QueryParams, AnswersReplaceAsPlainText) {
    const ParamAnswers answers{{"id", "7"}, {"name", "'O''Brien'"}, {"empty", ""}};
    const struct {
        const char *text;
        const char *out;
    } cases[] = {
        {"WHERE id = {{id}} OR parent = {{ id }}", "WHERE id = 7 OR parent = 7"},
        {"name = {{name}}", "name = 'O''Brien'"},
        {"a{{empty}}b", "ab"},
        {"keep {{missing}} and {{user-id}}", "keep {{missing}} and {{user-id}}"},
        {"-- {{id}}", "-- 7"},
        {"'{{id}}'", "'7'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QueryParams::substitute(QString::fromUtf8(c.text), answers), QString::fromUtf8(c.out)) << c.text;
}

TEST(QueryParams, ManyPlaceholdersStayLinear) {
    QString text;
    for (int i = 0; i < 50000; ++i) text += QStringLiteral("{{p%1}} ").arg(i % 1000);
    const QStringList names = QueryParams::extract(text);
    EXPECT_EQ(names.size(), 1000);
    ParamAnswers answers;
    for (const QString &n : names) answers.insert(n, "x");
    EXPECT_TRUE(QueryParams::extract(QueryParams::substitute(text, answers)).isEmpty());
}

} // namespace

} // namespace query_params_test
