#include <gtest/gtest.h>

#include "domain/services/load_tester/postman_import.h"
#include "domain/services/load_tester/scenario_export.h"

namespace postman_import_test {

using namespace loadtest;

namespace {
// Groups as "name: method url | headers | body | extract" lines per step.
QStringList shape(const Project &app) {
    QStringList out;
    for (const auto &g : app.groups) {
        out << "[" + g->name.text() + "]";
        for (const auto &s : g->steps)
            out << s->name.text() + ": " + s->method + " " + s->url.text() + " | " + s->headers.text() + " | " + s->body.text() +
                       " | " + s->extract.text();
    }
    return out;
}

QString failureOf(const QString &text) {
    try {
        (void)_parsePostman(text);
    } catch (const AppException &e) {
        return e.message();
    }
    return {};
}
} // namespace

TEST(PostmanImport, ExportReadsBackInTheNormalisedForm) {
    Project app("Shop", "base_url = http://h\nb = 2 = 3");
    auto auth = std::make_shared<Group>("Auth");
    auto login = std::make_shared<Step>("Login", "POST");
    login->url.setText(" {{base_url}}/login ");
    login->headers.setText("A: 1\nA: 2\nB: x:y");
    login->body.setText(" {\"u\": 1} ");
    login->extract.setText("token = data.items.0.id\nname = who");
    login->expectStatus.setText("201");
    auth->steps << login;
    auto get = std::make_shared<Step>("", "GET");
    get->body.setText("dropped");
    auth->steps << get;
    app.groups << auth << std::make_shared<Group>("Empty");

    const ProjectPtr back = _parsePostman(_exportPostman(app));
    EXPECT_EQ(back->name.text(), "Shop");
    EXPECT_EQ(back->vars.text(), "base_url = http://h\nb = 2 = 3");
    EXPECT_EQ(shape(*back), (QStringList{"[Auth]", "Login: POST {{base_url}}/login | A: 2\nB: x:y |  {\"u\": 1}  | token = data.items.0.id\nname = who",
                                         "GET: GET  |  |  | "}));
    EXPECT_EQ(back->groups[0]->steps[0]->expectStatus.text(), "");
}

TEST(PostmanImport, Refusals) {
    EXPECT_EQ(failureOf("[1]"), "Not a valid Postman collection (root is not an object).");
    EXPECT_EQ(failureOf("{\"info\": {}, \"requests\": []}"), "No \"item\" field — make sure this is a Collection v2.1 export.");
    EXPECT_EQ(failureOf("{\"item\": {}}"), "No \"item\" field — make sure this is a Collection v2.1 export.");
    const QString notJson = failureOf("{\"item\": [");
    EXPECT_FALSE(notJson.isEmpty());
    EXPECT_FALSE(notJson.startsWith("[json.exception"));
    EXPECT_FALSE(failureOf(QString(300, '[') + QString(300, ']')).isEmpty());
}

TEST(PostmanImport, EdgeCases) {
    struct Case {
        const char *what;
        const char *collection;
        QStringList shape;
        QString name = "Imported", vars = "";
    } cases[] = {
        {"empty item", R"pm({"item": []})pm", {"[Requests]"}},
        {"only folders", R"pm({"item": [{"name": "F", "item": [{"name": "G", "item": []}]}]})pm", {"[Requests]"}},
        {"methods", R"pm({"item": [{"name": "a", "request": {"method": "post"}}, {"request": {"method": "OPTIONS"}}, {"request": {"method": null}}]})pm",
         {"[Requests]", "a: POST  |  |  | ", "GET: GET  |  |  | ", "GET: GET  |  |  | "}},
        {"plain-string request and other values", R"pm({"item": [{"name": "s", "request": "http://x/y"}, {"name": "n", "request": 5}, {"name": "z", "request": null}, 7, "t"]})pm",
         {"[Requests]", "s: GET http://x/y |  |  | ", "n: GET  |  |  | "}},
        {"URL objects", R"pm({"item": [{"name": "raw", "request": {"url": {"raw": "http://r", "host": ["no"]}}},
            {"name": "parts", "request": {"url": {"host": ["api", "local"], "path": ["users", {"value": "42"}, {"x": 1}]}}},
            {"name": "host", "request": {"url": {"host": "h.only", "port": "9"}}},
            {"name": "num", "request": {"url": {"host": [1, true], "path": "p"}}}]})pm",
         {"[Requests]", "raw: GET http://r |  |  | ", "parts: GET api.local/users/42/ |  |  | ", "host: GET h.only |  |  | ",
          "num: GET 1.true/p |  |  | "}},
        {"headers", R"pm({"item": [{"name": "h", "request": {"header": [{"key": "A", "value": "1"}, {"key": "Off", "value": "x", "disabled": true},
            {"value": "keyless"}, {"key": "", "value": "e"}, "str", 5, {"key": "NoValue"}, {"key": "D", "value": 2, "disabled": "yes"}]}}]})pm",
         {"[Requests]", "h: GET  | A: 1\nNoValue: \nD: 2 |  | "}},
        {"bodies", R"pm({"item": [{"name": "f", "request": {"method": "POST", "body": {"mode": "formdata", "formdata": [{"key": "a", "value": "1"}]}}},
            {"name": "u", "request": {"method": "POST", "body": {"mode": "urlencoded", "urlencoded": [{"key": "a b", "value": "1&2"}, {"key": "x", "value": "y", "disabled": true}, {"value": "keyless"}, {"key": "c"}]}}},
            {"name": "r", "request": {"method": "PUT", "body": {"mode": "raw"}}}, {"name": "q", "request": {"method": "PUT", "body": {"mode": "raw", "raw": 12}}}]})pm",
         {"[Requests]", "f: POST  |  |  | ", "u: POST  |  | a b=1&2&c= | ", "r: PUT  |  |  | ", "q: PUT  |  | 12 | "}},
        {"scripts", R"pm({"item": [{"name": "s", "event": [{"listen": "prerequest", "script": {"exec": ["pm.environment.set('pre', j.x)"]}},
            {"listen": "test", "script": {"exec": ["var j = pm.response.json();", "pm.environment.set('t', j.a);", "pm.environment.set(\"t\", j.b);"]}},
            {"listen": "test", "script": {"exec": "pm.globals.set('u', j.c)"}}], "request": {}}]})pm",
         {"[Requests]", "s: GET  |  |  | t = a\nt = b\nu = c"}},
        {"folder and request in one item", R"pm({"item": [{"name": "Both", "item": [{"name": "in", "request": {}}], "request": {"url": "x"}}]})pm",
         {"[Both]", "in: GET  |  |  | "}},
        {"group order", R"pm({"item": [{"name": "A", "request": {}}, {"name": "Shop", "item": [{"name": "Cart", "item": [{"name": "C", "request": {}}]}, {"name": "B", "request": {}}]},
            {"item": [{"name": "E", "request": {}}]}, {"name": "D", "request": {}}]})pm",
         {"[Requests]", "A: GET  |  |  | ", "D: GET  |  |  | ", "[Shop]", "B: GET  |  |  | ", "[Shop / Cart]", "C: GET  |  |  | ", "[Folder]",
          "E: GET  |  |  | "}},
        {"name and variables", R"pm({"info": {"name": ""}, "variable": [{"key": "a", "value": 1}, {"key": "b"}, {"value": "keyless"}, "x", {"key": "c", "value": null, "disabled": true}], "item": []})pm",
         {"[Requests]"}, "", "a = 1\nb = \nc = "},
        {"info without name", R"pm({"info": {"name": null}, "item": []})pm", {"[Requests]"}, "Imported"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ProjectPtr app = _parsePostman(QString::fromUtf8(c.collection));
        EXPECT_EQ(shape(*app), c.shape);
        EXPECT_EQ(app->name.text(), c.name);
        EXPECT_EQ(app->vars.text(), c.vars);
    }
}

TEST(PostmanImport, ExtractionPaths) {
    struct Case {
        QString expression, path;
    } cases[] = {
        {"j.token", "token"},
        {"jsonData.items[0].id", "items.0.id"},
        {"pm.response.json().data.token", "data.token"},
        {"res?.data?.id", "data.id"},
        {"j[\"a\"][ 'b' ].c", "a.b.c"},
        {"'literal'", ""},
        {"responseBody", ""},
        {"j['x-y']", ""},
        {"JSON.parse(responseBody).id", ""},
        {"$j..a", "a"},
    };
    for (const Case &c : cases) EXPECT_EQ(extractionPath(c.expression), c.path) << c.expression.toStdString();
}

TEST(PostmanImport, SetterScanner) {
    struct Case {
        QString script;
        QList<QPair<QString, QString>> calls;
    } cases[] = {
        {"pm.environment.set('token', pm.response.json().data.token);", {{"token", "pm.response.json().data.token"}}},
        {"x.set( \"a-b.c\" , j.v ) ; y.set('n', j.w)", {{"a-b.c", "j.v "}, {"n", "j.w"}}},
        // A ";" before the closing parenthesis: no call; the scan goes on after it.
        {"a.set('n', j; b) c.set('m', j.k)", {{"m", "j.k"}}},
        {"a.set('n', f())", {{"n", "f()"}}},
        {"a.set('n', f();", {{"n", "f("}}},
        {"a.set('n', )", {{"n", ""}}},
        {"a.set(n, j.x) a.set('', j.x) a.set('n' j.x)", {}},
        {"a.set('n', g(j.x))", {{"n", "g(j.x"}}},
    };
    for (const Case &c : cases) {
        QList<QPair<QString, QString>> got;
        for (const SetterCall &call : setterCalls(c.script)) got.append({call.name, call.expression});
        EXPECT_EQ(got, c.calls) << c.script.toStdString();
    }
}

} // namespace postman_import_test
