// The schema model, its parser, type references, the introspection query and the response
// tree's nodes, on small documents made here.
#include <gtest/gtest.h>

#include "presentation/screens/graphql_client/gql_json_tree_node.h"
#include "presentation/screens/graphql_client/graphql_support.h"

namespace graphql_support_test {

Json parse(const char *text) { return Json::parse(text); }

const char *kSchema = R"({"queryType":{"name":"Query"},"mutationType":{"name":"Mutation"},"subscriptionType":null,
 "types":[
  {"kind":"OBJECT","name":"Query","description":"Reads","fields":[
     {"name":"user","description":null,"args":[{"name":"id","description":null,"type":{"kind":"NON_NULL","name":null,"ofType":{"kind":"SCALAR","name":"ID","ofType":null}},"defaultValue":null}],
      "type":{"kind":"OBJECT","name":"User","ofType":null}}],"inputFields":null,"enumValues":null},
  {"kind":"INPUT_OBJECT","name":"UserInput","fields":null,"inputFields":[{"name":"name","description":"who","type":{"kind":"SCALAR","name":"String"},"defaultValue":"\"x\""}]},
  {"kind":"ENUM","name":"Role","enumValues":[{"name":"ADMIN"},{"description":"no name"}]},
  {"kind":"OBJECT","name":"__Type"}
 ]})";

TEST(GraphqlSupport, EveryRootFormGivesTheSameSchema) {
    const Json schema = parse(kSchema);
    for (const Json &form : {Json{{"data", {{"__schema", schema}}}}, Json{{"__schema", schema}}, schema}) {
        const auto s = GqlSchema::tryParse(form);
        ASSERT_TRUE(s) << form.dump();
        EXPECT_EQ(s->queryTypeName, "Query");
        EXPECT_EQ(s->mutationTypeName, "Mutation");
        EXPECT_FALSE(s->subscriptionTypeName);
        ASSERT_EQ(s->types.size(), 4);
        const GqlField &user = s->types[0].fields[0];
        EXPECT_EQ(user.type, "User");
        ASSERT_EQ(user.args.size(), 1);
        EXPECT_EQ(user.args[0].type, "ID!");
        EXPECT_EQ(s->types[1].inputFields[0].description, "who");
        EXPECT_TRUE(s->types[1].inputFields[0].args.isEmpty());
        EXPECT_EQ(s->types[2].enumValues, QStringList({"ADMIN", ""}));
        EXPECT_TRUE(s->types[3].isInternal());
        EXPECT_FALSE(s->types[0].isInternal());
    }
}

TEST(GraphqlSupport, AStrictTypeFailureGivesNoSchema) {
    const struct {
        const char *why;
        const char *text;
    } cases[] = {
        {"description a number", R"({"__schema":{"types":[{"kind":"OBJECT","name":"A","description":5}]}})"},
        {"types not an array", R"({"__schema":{"types":{}}})"},
        {"data null with errors", R"({"data":null,"errors":[{"message":"boom"}]})"},
        {"an element of fields not an object", R"({"__schema":{"types":[{"name":"A","fields":[1]}]}})"},
        {"an argument's default a number", R"({"__schema":{"types":[{"name":"A","fields":[{"name":"f","args":[{"name":"a","defaultValue":3}]}]}]}})"},
        {"kind a boolean", R"({"types":[{"kind":true}]})"},
        {"enumValues a text", R"({"types":[{"name":"E","enumValues":"A"}]})"},
        {"an array", R"([{"types":[]}])"},
        {"types absent at the root", R"({"queryType":{"name":"Query"}})"},
    };
    for (const auto &c : cases) EXPECT_FALSE(GqlSchema::tryParse(parse(c.text))) << c.why;
    // A __schema without types is a schema with none.
    const auto empty = GqlSchema::tryParse(parse(R"({"__schema":{}})"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->types.isEmpty());
}

TEST(GraphqlSupport, TypeReferencesRender) {
    const struct {
        const char *ref;
        const char *rendered;
        std::optional<QString> base;
    } cases[] = {
        {R"({"kind":"NON_NULL","ofType":{"kind":"LIST","ofType":{"kind":"NON_NULL","ofType":{"kind":"SCALAR","name":"String"}}}})", "[String!]!",
         "String"},
        {R"({"kind":"OBJECT","name":"User"})", "User", "User"},
        {R"({})", "", std::nullopt},
        {R"({"kind":"NON_NULL"})", "!", std::nullopt},
        {R"({"kind":"LIST","ofType":"nope"})", "[]", std::nullopt},
    };
    for (const auto &c : cases) {
        const Json ref = parse(c.ref);
        EXPECT_EQ(gqlRenderTypeRef(&ref), c.rendered) << c.ref;
        EXPECT_EQ(gqlBaseTypeName(&ref), c.base) << c.ref;
    }
    EXPECT_EQ(gqlRenderTypeRef(nullptr), "");
    const Json text("String");
    EXPECT_EQ(_asMap(&text), nullptr);
}

TEST(GraphqlSupport, ADeepReferenceChainRendersWithoutRecursion) {
    Json ref{{"kind", "SCALAR"}, {"name", "Int"}};
    for (int i = 0; i < 20000; ++i) ref = Json{{"kind", "LIST"}, {"ofType", std::move(ref)}};
    const QString rendered = gqlRenderTypeRef(&ref);
    EXPECT_EQ(rendered.size(), 20000 * 2 + 3);
    EXPECT_EQ(gqlBaseTypeName(&ref), "Int");
}

TEST(GraphqlSupport, TheIntrospectionQueryIsItsFiftyTwoLines) {
    const QString &q = graphql::introspectionQuery();
    EXPECT_EQ(q.size(), 873);
    EXPECT_EQ(q.count(QLatin1Char('\n')), 52);
    EXPECT_TRUE(q.startsWith("query IntrospectionQuery {\n  __schema {\n    queryType { name }\n"));
    EXPECT_TRUE(q.endsWith("        ofType { kind name ofType { kind name } }\n      }\n    }\n  }\n}\n"));
}

TEST(GraphqlSupport, DecodingAndItsProblems) {
    EXPECT_TRUE(graphql::tryDecode("[1, 2]"));
    EXPECT_FALSE(graphql::tryDecode("{nope"));
    EXPECT_FALSE(graphql::tryDecode(QString(5000, '[') + QString(5000, ']')));
    const auto problem = graphql::parseProblem("{nope");
    ASSERT_TRUE(problem);
    EXPECT_FALSE(problem->startsWith("[json.exception")) << problem->toStdString();
    EXPECT_TRUE(problem->startsWith("parse error at line 1, column 3: syntax error")) << problem->toStdString();
    EXPECT_FALSE(graphql::parseProblem("\"text\""));
    // Without a charset: UTF-8, a bad byte replaced; with one, that charset.
    EXPECT_EQ(graphql::decodeBody("caf\xc3\xa9 \xff", "application/json"), QString::fromUtf8("café \xef\xbf\xbd"));
    EXPECT_EQ(graphql::decodeBody("caf\xe9", "text/plain; charset=ISO-8859-1"), QString::fromUtf8("café"));
}

// ---- the response tree's nodes ----

QStringList texts(const GqlJsonTreeNode &tree) {
    QStringList out;
    for (const auto &row : tree.rows()) {
        QString t = QString(row.depth * 2, ' ') + (row.key ? "\"" + row.keyText() + "\": " : QString());
        t += row.isOpening() ? GqlJsonTreeNode::preview(*row.node) + (row.collapsed ? " >" : " v") : GqlJsonTreeNode::leafText(*row.node);
        out << t;
    }
    return out;
}

TEST(GqlJsonTree, NodesBelowDepthTwoStartOpen) {
    GqlJsonTreeNode tree;
    tree.setData(parse(R"({"data":{"user":{"id":1,"tags":[]},"n":null},"list":[{"a":1},2],"empty":{}})"));
    EXPECT_EQ(texts(tree), QStringList({"{ 3 fields } v", "  \"data\": { 2 fields } v", "    \"user\": { 2 fields } >", "    \"n\": null",
                                        "  \"list\": [ 2 items ] v", "    { 1 field } >", "    2", "  \"empty\": { 0 fields } v"}));
    // Closing and opening one node; a new value starts every node again.
    const auto rows = tree.rows();
    tree.toggle(rows[1].node, rows[1].depth);
    tree.toggle(rows[5].node, rows[5].depth);
    EXPECT_EQ(texts(tree), QStringList({"{ 3 fields } v", "  \"data\": { 2 fields } >", "  \"list\": [ 2 items ] v", "    { 1 field } v",
                                        "      \"a\": 1", "    2", "  \"empty\": { 0 fields } v"}));
    tree.setData(parse(R"({"data":{"user":{"id":1,"tags":[]},"n":null},"list":[{"a":1},2],"empty":{}})"));
    EXPECT_EQ(tree.rows().size(), 8);
}

TEST(GqlJsonTree, LeavesShowTheDecodedValue) {
    const struct {
        const char *json;
        const char *shown;
    } cases[] = {
        {"1.50", "1.5"}, {"1e2", "100.0"}, {"42", "42"}, {"-0.25", "-0.25"}, {"true", "true"}, {"null", "null"},
        {R"("say \"hi\"\nnow\\")", "\"say \"hi\"\nnow\\\""},
    };
    for (const auto &c : cases) EXPECT_EQ(GqlJsonTreeNode::leafText(parse(c.json)), QString::fromUtf8(c.shown)) << c.json;
    // A body that is not JSON is one text leaf.
    GqlJsonTreeNode tree;
    tree.setData(Json("not json"));
    EXPECT_EQ(texts(tree), QStringList({"\"not json\""}));
}

TEST(GqlJsonTree, PreviewsAndCopyText) {
    EXPECT_EQ(GqlJsonTreeNode::preview(parse("[1]")), "[ 1 item ]");
    EXPECT_EQ(GqlJsonTreeNode::preview(parse("[1,2]")), "[ 2 items ]");
    EXPECT_EQ(GqlJsonTreeNode::preview(parse(R"({"a":1})")), "{ 1 field }");
    EXPECT_EQ(GqlJsonTreeNode::copyText(parse(R"({"b":[1,{"c":null}],"a":2})")),
              "{\n  \"b\": [\n    1,\n    {\n      \"c\": null\n    }\n  ],\n  \"a\": 2\n}");
}

TEST(GqlJsonTree, AWideArrayCostsOnlyItsOpenRows) {
    Json items = Json::array();
    for (int i = 0; i < 100000; ++i) items.push_back(Json{{"id", i}, {"deep", {{"x", 1}}}});
    GqlJsonTreeNode tree;
    tree.setData(Json{{"data", {{"items", std::move(items)}}}});
    EXPECT_EQ(tree.rows().size(), 3); // root, data, items (closed at depth 2)
}

} // namespace graphql_support_test
