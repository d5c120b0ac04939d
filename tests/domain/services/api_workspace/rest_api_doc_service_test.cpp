#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "domain/services/api_workspace/rest_api_doc_service.h"
#include "support/api_doc_fixture.h"
#include "support/test_env.h"
#include "utils/api_doc_generator.h"

namespace rest_api_doc_service_test {

namespace {
using Doc = RestApiDocService;
using api_doc_fixture::request;

QString kvText(const QList<Doc::KV> &rows) {
    QStringList out;
    for (const auto &r : rows) out << r.key + QLatin1Char('=') + r.value + QLatin1Char('=') + r.description;
    return out.join(QLatin1Char('|'));
}

ApiRequest req(const QString &method, const QString &url, const QString &headers = QString(), const QString &body = QString()) {
    return request(QStringLiteral("r"), QStringLiteral("n"), method, url, headers, body);
}

ApiCollection named(const QString &name) {
    ApiCollection c;
    c.id = QStringLiteral("c");
    c.name = name;
    return c;
}

SavedResponse exampleOf(const QString &requestId, int status, const QString &body, const QString &name = QStringLiteral("ex")) {
    return api_doc_fixture::example(QStringLiteral("e%1").arg(status), requestId, status, name, body, 5);
}
} // namespace

TEST(RestApiDocReading, SplitsUrlsIntoServerPathParametersAndQuery) {
    struct Case {
        const char *url, *server, *path, *params, *query;
    } cases[] = {
        {"{{baseUrl}}/users/:id/posts/{{ postId }}?page=2&q=a+b%21#top", "{{baseUrl}}", "/users/{id}/posts/{postId}", "postId,id", "page=2=|q=a b!="},
        {"/v1/items:batchGet", "", "/v1/items{batchGet}", "batchGet", ""},
        {"/at/12:30", "", "/at/12:30", "", ""},
        {"/x?a&b=&=c&&d=1=2", "", "/x", "", "a==|b==|=c=|d=1=2="},
        {"/p?k=%zz", "", "/p", "", "k=%zz="},
        {"/a/{{id}}/b/{{id}}", "", "/a/{id}/b/{id}", "id", ""},
        {"http://{{host}}:8080/v1/x", "http://{{host}}:8080", "/v1/x", "", ""},
        {"users/list", "", "/users/list", "", ""},
        {"", "", "/", "", ""},
        {"{{baseUrl}}", "{{baseUrl}}", "/", "", ""},
        {"  https://h.io  ", "https://h.io", "/", "", ""},
        // A single-brace variable keeps its spaces in the path; its recorded name has none.
        {"{host}/x/{ y }/:z", "{host}", "/x/{ y }/{z}", "z,y", ""},
        {"/f#frag?no=1", "", "/f", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        const auto parts = Doc::_splitUrl(QString::fromUtf8(c.url));
        EXPECT_EQ(parts.server, QString::fromUtf8(c.server));
        EXPECT_EQ(parts.path, QString::fromUtf8(c.path));
        EXPECT_EQ(parts.pathParams.join(QLatin1Char(',')), QString::fromUtf8(c.params));
        EXPECT_EQ(kvText(parts.query), QString::fromUtf8(c.query));
    }
}

TEST(RestApiDocReading, DecodesQueryComponentsOrKeepsThem) {
    const std::pair<const char *, const char *> cases[] = {
        {"a+b%21", "a b!"}, {"%E2%82%AC", "€"}, {"%zz", "%zz"}, {"%4", "%4"}, {"100%", "100%"},
        {"%FF", "%FF"},     // not UTF-8
        {"é+x", "é+x"},     // outside ASCII beside a "+"
        {"é", "é"},         {"plain", "plain"},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(Doc::_safeDecode(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(RestApiDocReading, ReadsBothHeaderForms) {
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"   ", ""},
        {"not json", ""},
        {"[]", ""},
        {"5", ""},
        {R"([{"key":"A","value":"1","description":"d"},{"key":"B","disabled":true},{"value":"x"},{"key":""},{"key":null},{"key":"C"},7])", "A=1=d|C=="},
        {R"([{"key":"N","value":5,"disabled":false}])", "N=5="},
        {R"({"A":"1","":"x","B":null,"C":2})", "A=1=|B==|C=2="},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(kvText(Doc::_parseHeaders(QString::fromUtf8(in))), QString::fromUtf8(out)) << in;
}

TEST(RestApiDocReading, ReadsBodyShapesAndFallsBackOnSurprises) {
    struct Case {
        const char *text, *mode, *raw, *type, *fields;
        bool empty;
    } cases[] = {
        {"   ", "none", "", "application/json", "", true},
        {"{}", "none", "", "application/json", "", true},
        {R"({"_postman_auth":{"type":"bearer"}})", "none", "", "application/json", "", true},
        {R"({"mode":"raw","raw":"<a/>","options":{"raw":{"language":"xml"}}})", "raw", "<a/>", "application/xml", "", false},
        {R"({"mode":"raw","raw":"x","options":{"raw":{"language":"HTML"}}})", "raw", "x", "text/html", "", false},
        {R"({"mode":"raw","raw":"x","options":{"raw":{"language":"yaml"}}})", "raw", "x", "text/plain", "", false},
        {R"({"mode":"raw","raw":"{}"})", "raw", "{}", "application/json", "", false},
        {R"({"mode":"raw"})", "raw", "", "application/json", "", true},
        {R"( {"name":"x"} )", "raw", R"({"name":"x"})", "application/json", "", false},
        {"[1,2]", "raw", "[1,2]", "application/json", "", false},
        {"42", "raw", "42", "application/json", "", false},
        {"null", "raw", "null", "application/json", "", false},
        {"plain words", "raw", "plain words", "text/plain", "", false},
        {R"({"mode":"formdata","formdata":"x"})", "raw", R"({"mode":"formdata","formdata":"x"})", "text/plain", "", false},
        {R"({"mode":"raw","raw":5})", "raw", R"({"mode":"raw","raw":5})", "text/plain", "", false},
        {R"({"mode":"raw","raw":"x","options":"bad"})", "raw", R"({"mode":"raw","raw":"x","options":"bad"})", "text/plain", "", false},
        {R"({"mode":"formdata","formdata":[{"key":"a","value":"1","description":"d"},{"key":"","value":"2"},{"key":"b","disabled":true},{"value":"z"},3]})",
         "formdata", "", "application/json", "a=1=d|=2=", false},
        {R"({"mode":"urlencoded"})", "urlencoded", "", "application/json", "", false},
        {R"({"mode":"binary","binary":{}})", "binary", "", "application/json", "", false},
        {R"({"mode":"graphql"})", "none", "", "application/json", "", true},
        {R"({"mode":null})", "none", "", "application/json", "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto b = Doc::_parseBody(QString::fromUtf8(c.text));
        EXPECT_EQ(b.mode, QString::fromUtf8(c.mode));
        EXPECT_EQ(b.raw, QString::fromUtf8(c.raw));
        EXPECT_EQ(b.contentType, QString::fromUtf8(c.type));
        EXPECT_EQ(kvText(b.fields), QString::fromUtf8(c.fields));
        EXPECT_EQ(b.isEmpty(), c.empty);
    }
}

TEST(RestApiDocReading, CollectsDistinctNormalisedServers) {
    const QList<ApiRequest> requests = {req("GET", "{{baseUrl}}/a"), req("GET", "{{ baseUrl }}/b"), req("GET", "/relative"),
                                        req("GET", "https://{{ host }}:8443/x"), req("GET", "https://{{host}}:8443/y")};
    EXPECT_EQ(Doc::_collectServers(requests), (QStringList{"{baseUrl}", "https://{host}:8443"}));
}

TEST(RestApiDocReading, PrettyPrintsJsonAndEscapesHtml) {
    EXPECT_EQ(Doc::_pretty(R"({"a":[1,{}],"b":[]})"), "{\n  \"a\": [\n    1,\n    {}\n  ],\n  \"b\": []\n}");
    EXPECT_EQ(Doc::_pretty("not json"), "not json");
    EXPECT_EQ(Doc::_pretty(""), "");
    EXPECT_EQ(Doc::_esc(R"(<a href="x">&amp;'</a>)"), "&lt;a href=&quot;x&quot;&gt;&amp;amp;'&lt;/a&gt;");
}

TEST(RestApiDocCurl, WritesOneQuotedCommandOverContinuationLines) {
    struct Case {
        ApiRequest request;
        const char *text;
    } cases[] = {
        {req("get", "{{baseUrl}}/it's", R"([{"key":"X-A","value":"b'c"},{"key":"","value":"skip"}])",
             R"({"mode":"formdata","formdata":[{"key":"who","value":"O'Brien"}]})"),
         "curl -X GET '{{baseUrl}}/it'\\''s' \\\n  -H 'X-A: b'\\''c' \\\n  -F 'who=O'\\''Brien'"},
        {req("POST", "/u", R"({"Content-Type":"application/json"})", R"({"mode":"raw","raw":"{\"a\":\"it's\"}"})"),
         "curl -X POST '/u' \\\n  -H 'Content-Type: application/json' \\\n  -d '{\"a\":\"it'\\''s\"}'"},
        {req("PATCH", "/u", "", R"({"mode":"urlencoded","urlencoded":[{"key":"a","value":"1"},{"key":"b","value":"2"}]})"),
         "curl -X PATCH '/u' \\\n  -F 'a=1' \\\n  -F 'b=2'"},
        {req("PUT", "/bin", "", R"({"mode":"binary"})"), "curl -X PUT '/bin'"},
        {req("GET", "/auth", "", R"({"_postman_auth":{"type":"basic"}})"), "curl -X GET '/auth'"},
        {req("POST", "/plain", "", "  hello  "), "curl -X POST '/plain' \\\n  -d 'hello'"},
        // What a pasted command would otherwise do differently from what it shows.
        {req("GET;rm -rf ~", "/x"), "curl -X 'GET;RM -RF ~' '/x'"},
        {req("GET", "-o/tmp/x"), "curl -X GET --url '-o/tmp/x'"},
        {req("POST", "/x", "", "@/etc/passwd"), "curl -X POST '/x' \\\n  --data-raw '@/etc/passwd'"},
        {req("POST", "/x", "", R"({"mode":"formdata","formdata":[{"key":"f","value":"@/etc/hostname"},{"key":"t","value":"a;type=text/html"}]})"),
         "curl -X POST '/x' \\\n  --form-string 'f=@/etc/hostname' \\\n  --form-string 't=a;type=text/html'"},
    };
    for (const auto &c : cases) EXPECT_EQ(Doc::_curl(c.request), QString::fromUtf8(c.text)) << c.text;
}

// The command run by sh reaches httpbin with the method, headers and body it shows.
TEST(RestApiDocCurl, CommandsSendWhatTheyShow) {
    WF_REQUIRE_SERVER(httpbin, "HTTPBIN");
    const QString base = QStringLiteral("http://%1:%2/anything").arg(httpbin.host).arg(httpbin.port);
    struct Case {
        ApiRequest request;
        const char *method;
        Json headers; // name to the value httpbin reports
        const char *data;
        Json form;
    } cases[] = {
        {req("post", base + "/it's?x=a%20b", R"([{"key":"Content-Type","value":"text/plain"},{"key":"X-Quote","value":"it's  here"}])",
             R"({"mode":"raw","raw":"it's a \"test\" ünï 😀 $HOME `x` \\n","options":{"raw":{"language":"text"}}})"),
         "POST", Json{{"X-Quote", "it's  here"}}, "it's a \"test\" ünï 😀 $HOME `x` \\n", Json::object()},
        {req("PUT", base, R"j({"X-Space":"a b","X-Dollar":"$(id)"})j",
             R"({"mode":"formdata","formdata":[{"key":"who","value":"O'Brien"},{"key":"sp","value":" a b "},{"key":"uni","value":"ünï"},)"
             R"({"key":"at","value":"@/etc/hostname"},{"key":"semi","value":"a;type=text/html"}]})"),
         "PUT", Json{{"X-Space", "a b"}, {"X-Dollar", "$(id)"}}, "",
         Json{{"who", "O'Brien"}, {"sp", " a b "}, {"uni", "ünï"}, {"at", "@/etc/hostname"}, {"semi", "a;type=text/html"}}},
        {req("PATCH", base, "", R"({"mode":"urlencoded","urlencoded":[{"key":"days","value":"30"}]})"), "PATCH", Json::object(), "",
         Json{{"days", "30"}}},
        {req("POST", base, R"({"Content-Type":"text/plain"})", "@/etc/hostname"), "POST", Json::object(), "@/etc/hostname", Json::object()},
    };
    for (const auto &c : cases) {
        const QString command = Doc::_curl(c.request);
        SCOPED_TRACE(command.toStdString());
        QProcess sh;
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command + QStringLiteral(" --silent --show-error --max-time 10")});
        ASSERT_TRUE(sh.waitForFinished(15000));
        ASSERT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
        const Json echo = Json::parse(sh.readAllStandardOutput().toStdString());
        EXPECT_EQ(echo["method"], c.method);
        for (const auto &[name, value] : c.headers.items()) EXPECT_EQ(echo["headers"].value(name, Json()), value) << name;
        EXPECT_EQ(echo["data"], c.data);
        EXPECT_EQ(nlohmann::json::parse(echo["form"].dump()), nlohmann::json::parse(c.form.dump())); // in any order
        EXPECT_EQ(echo["files"], Json::object());
    }
}

TEST(RestApiDocOpenApi, QuotesYamlScalarsThatWouldReadAsSomethingElse) {
    const std::pair<Json, const char *> cases[] = {
        {"Yes", R"("Yes")"}, {"NO", R"("NO")"}, {"~", R"("~")"}, {"null", R"("null")"}, {"0123", R"("0123")"}, {"3.0.0", R"("3.0.0")"},
        {"-5", R"("-5")"}, {"a:b", R"("a:b")"}, {" lead", R"(" lead")"}, {"trail ", R"("trail ")"}, {"back\\slash", "back\\slash"},
        {"two\nlines", R"("two\nlines")"}, {"say \"hi\"", R"("say \"hi\"")"}, {"it's", R"("it's")"}, {"application/json", "application/json"},
        {"", R"("")"}, {"plain words", "plain words"}, {"ünï 😀", "ünï 😀"}, {"{baseUrl}", R"("{baseUrl}")"}, {"/", "/"},
        {5, "5"}, {-2, "-2"}, {1.5, "1.5"}, {1e300, "1.0e+300"}, {true, "true"}, {nullptr, "null"},
        // Forms a YAML 1.1 reader takes for booleans or numbers, and characters it would fold or refuse.
        {"on", R"("on")"}, {"Off", R"("Off")"}, {"+1", R"("+1")"}, {".5", R"(".5")"}, {".inf", R"(".inf")"}, {"=", R"("=")"},
        {"a\rb", R"("a\rb")"}, {"tab\there", "\"tab\there\""}, {"x\x01y", R"("x\x01y")"}, {"nel\u0085x", R"("nel\x85x")"},
        {"ls\u2028x", R"("ls\u2028x")"},
    };
    for (const auto &[value, text] : cases) EXPECT_EQ(Doc::_yamlScalar(value), text) << value.dump();
}

TEST(RestApiDocOpenApi, QuotesKeysUnlessPlainWords) {
    const std::pair<const char *, const char *> cases[] = {
        {"200", R"("200")"}, {"get", "get"}, {"application/json", "application/json"}, {"multipart/form-data", "multipart/form-data"},
        {"/users/{id}", R"("/users/{id}")"}, {"x-trace_id.v2", "x-trace_id.v2"}, {"a b", R"("a b")"}, {"", R"("")"},
        {"true", R"("true")"}, {"on", R"("on")"}, {"1.5", R"("1.5")"}, {"2fa", R"("2fa")"},
    };
    for (const auto &[key, text] : cases) EXPECT_EQ(Doc::_yamlKey(key), text) << key;
}

TEST(RestApiDocOpenApi, WritesNestedListsAndObjectsInsideListItems) {
    std::string out;
    Doc::_writeYamlList(out, Json::parse(R"([[1,2],{"a":[3,[4]],"b":{},"c":{"d":[]}},[],{},"s"])"), 0);
    EXPECT_EQ(out, "-\n  - 1\n  - 2\n- a:\n  - 3\n  -\n    - 4\n  b: {}\n  c:\n    d: []\n- []\n- {}\n- s\n");
}

TEST(RestApiDocOpenApi, OperationIdsAreUniqueInOneDocument) {
    QSet<QString> used;
    const std::tuple<const char *, const char *, const char *> steps[] = {
        {"get", "/users/{id}", "get_users_id"}, {"get", "/", "get_root"}, {"get", "/x", "get_x"}, {"get", "/x", "get_x_2"},
        {"get", "/x", "get_x_3"}, {"POST", "/v1/items{batchGet}", "post_v1_itemsbatchGet"}, {"delete", "/--a//b--/", "delete_a_b"},
    };
    for (const auto &[method, path, id] : steps) EXPECT_EQ(Doc::_operationId(method, path, used), id) << path;
}

TEST(RestApiDocOpenApi, SchemasKeepIntegersApartFromOtherNumbers) {
    const auto schema = Doc::_schemaFor(Json::parse(R"({"a":1,"b":[{"c":null}],"d":1.5,"e":true,"f":"s","g":[]})"));
    EXPECT_EQ(schema, Json::parse(R"({"type":"object","properties":{"a":{"type":"integer"},)"
                                  R"("b":{"type":"array","items":{"type":"object","properties":{"c":{"type":"string","nullable":true}}}},)"
                                  R"("d":{"type":"number"},"e":{"type":"boolean"},"f":{"type":"string"},"g":{"type":"array","items":{}}}})"));
}

TEST(RestApiDocOpenApi, EmptyCollectionGivesTheBareDocument) {
    EXPECT_EQ(Doc::openApiJson(named("Empty"), {}, {}),
              "{\n  \"openapi\": \"3.0.0\",\n  \"info\": {\n    \"title\": \"Empty\",\n    \"version\": \"1.0.0\"\n  },\n"
              "  \"servers\": [\n    {\n      \"url\": \"/\"\n    }\n  ],\n  \"paths\": {}\n}");
    EXPECT_EQ(Doc::openApiYaml(named("Empty"), {}, {}), "openapi: \"3.0.0\"\ninfo:\n  title: Empty\n  version: \"1.0.0\"\nservers:\n- url: /\npaths: {}\n");
}

TEST(RestApiDocOpenApi, DescribesOneRequestWithPathParameterAndDefaultResponse) {
    ApiCollection c = named("Users");
    c.description = QStringLiteral("  All users.  ");
    const auto doc = Doc::_buildOpenApi(c, {}, {req("GET", "{{baseUrl}}/users/:id?limit=5&q", R"({"Accept":"*/*","X-Key":"k"})")});
    EXPECT_EQ(doc["info"], Json::parse(R"({"title":"Users","description":"All users.","version":"1.0.0"})"));
    EXPECT_EQ(doc["servers"], Json::parse(R"([{"url":"{baseUrl}","variables":{"baseUrl":{"default":""}}}])"));
    EXPECT_EQ(doc["paths"], Json::parse(R"({"/users/{id}":{"get":{"summary":"n","operationId":"get_users_id","parameters":[
        {"name":"id","in":"path","required":true,"schema":{"type":"string"}},
        {"name":"limit","in":"query","required":false,"example":"5","schema":{"type":"string"}},
        {"name":"q","in":"query","required":false,"schema":{"type":"string"}},
        {"name":"X-Key","in":"header","required":false,"example":"k","schema":{"type":"string"}}],
        "responses":{"200":{"description":"Successful response"}}}}})"));
    const QString yaml = Doc::openApiYaml(c, {}, {req("GET", "{{baseUrl}}/users/:id")});
    EXPECT_TRUE(yaml.contains("paths:\n  \"/users/{id}\":\n    get:\n")) << yaml.toStdString();
    EXPECT_TRUE(yaml.contains("      responses:\n        \"200\":\n          description: Successful response\n")) << yaml.toStdString();
    EXPECT_TRUE(yaml.contains("servers:\n- url: \"{baseUrl}\"\n  variables:\n    baseUrl:\n      default: \"\"\n")) << yaml.toStdString();
}

TEST(RestApiDocOpenApi, RequestBodiesFollowModeAndMethod) {
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"POST", R"({"mode":"formdata","formdata":[{"key":"a","value":"1"},{"key":"b","value":"2"},{"key":"a","value":"3"}]})",
         R"({"multipart/form-data":{"schema":{"type":"object","properties":{"a":{"type":"string"},"b":{"type":"string"}}},"example":{"a":"3","b":"2"}}})"},
        {"GET", R"({"mode":"formdata","formdata":[{"key":"a","value":"1"}]})", "null"},
        {"head", R"({"mode":"raw","raw":"[1]"})", "null"},
        {"PUT", R"({"mode":"urlencoded","urlencoded":[{"key":"k","value":"v"}]})",
         R"({"application/x-www-form-urlencoded":{"schema":{"type":"object","properties":{"k":{"type":"string"}}},"example":{"k":"v"}}})"},
        {"POST", R"({"mode":"raw","raw":"[1, 2]"})", R"({"application/json":{"schema":{"type":"array","items":{"type":"integer"}},"example":[1,2]}})"},
        {"POST", R"({"mode":"raw","raw":"<a/>","options":{"raw":{"language":"xml"}}})",
         R"({"application/xml":{"schema":{"type":"string"},"example":"<a/>"}})"},
        {"POST", R"({"mode":"raw","raw":"not json"})", R"({"application/json":{"schema":{"type":"string"},"example":"not json"}})"},
        {"POST", R"({"mode":"raw","raw":"null"})", R"({"application/json":{"schema":{"type":"string"},"example":"null"}})"},
        {"POST", "plain text", R"({"text/plain":{"schema":{"type":"string"},"example":"plain text"}})"},
        {"POST", R"({"mode":"binary"})", "null"},
        {"POST", "", "null"},
    };
    for (const auto &[method, body, content] : cases) {
        SCOPED_TRACE(body);
        const auto doc = Doc::_buildOpenApi(named("c"), {}, {req(method, "/x", "", body)});
        const Json &op = doc["paths"]["/x"].front();
        EXPECT_EQ(op.contains("requestBody") ? op["requestBody"]["content"] : Json(), Json::parse(content));
    }
}

TEST(RestApiDocOpenApi, ResponsesComeFromTheRequestsExamples) {
    const QList<SavedResponse> examples = {exampleOf("r", 200, R"({"ok":true})", "First"), exampleOf("other", 500, "x"),
                                           exampleOf("r", 404, "null", ""), exampleOf("r", 204, "  "), exampleOf("r", 200, "[]", "Later")};
    const auto doc = Doc::_buildOpenApi(named("c"), examples, {req("GET", "/x")});
    EXPECT_EQ(doc["paths"]["/x"]["get"]["responses"], Json::parse(R"({
        "200":{"description":"Later","content":{"application/json":{"schema":{"type":"array","items":{}},"example":[]}}},
        "404":{"description":"Response","content":{"text/plain":{"schema":{"type":"string"},"example":"null"}}},
        "204":{"description":"ex"}})"));
}

TEST(RestApiDocOpenApi, SecondRequestOnOnePathAndMethodReplacesTheFirst) {
    const auto doc = Doc::_buildOpenApi(named("c"), {},
                                        {req("GET", "/x"), req("POST", "/x", R"([{"key":"Content-Type","value":"a"},{"key":"ACCEPT","value":"b"},)"
                                                                             R"({"key":"content-length","value":"1"}])"),
                                         req("GET", "{{baseUrl}}/x")});
    const Json &item = doc["paths"]["/x"];
    EXPECT_EQ(item.size(), 2u);
    EXPECT_EQ(item.begin().key(), "get");
    EXPECT_EQ(item["get"]["operationId"], "get_x_2");
    EXPECT_FALSE(item["post"].contains("parameters")); // content-type, accept and content-length are left out
}

// The YAML text, read by PyYAML, is the JSON text read as JSON: same types, same values.
class RestApiDocYamlLoad : public ::testing::Test {
protected:
    static void expectSameDocument(const ApiCollection &c, const QList<SavedResponse> &examples, const QList<ApiRequest> &requests) {
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import yaml")}) != 0)
            GTEST_SKIP() << "python3-yaml is not installed";
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const auto write = [&](const QString &name, const QString &text) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text.toUtf8());
        };
        write(QStringLiteral("doc.yaml"), Doc::openApiYaml(c, examples, requests));
        write(QStringLiteral("doc.json"), Doc::openApiJson(c, examples, requests));
        // Python's == takes 1 for 1.0 and True; the comparison looks at types too.
        const QString script = QStringLiteral(R"py(
import json, sys, yaml
def same(a, b, where):
    if type(a) is not type(b):
        sys.exit("%s: %r (%s) against %r (%s)" % (where, a, type(a).__name__, b, type(b).__name__))
    if isinstance(a, dict):
        if list(a) != list(b): sys.exit("%s: keys %r against %r" % (where, list(a), list(b)))
        for k in a: same(a[k], b[k], where + "/" + str(k))
    elif isinstance(a, list):
        if len(a) != len(b): sys.exit("%s: %d items against %d" % (where, len(a), len(b)))
        for i, (x, y) in enumerate(zip(a, b)): same(x, y, "%s[%d]" % (where, i))
    elif a != b:
        sys.exit("%s: %r against %r" % (where, a, b))
same(yaml.safe_load(open(sys.argv[1], encoding="utf-8")), json.load(open(sys.argv[2], encoding="utf-8")), "")
)py");
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, dir.filePath(QStringLiteral("doc.yaml")), dir.filePath(QStringLiteral("doc.json"))});
        ASSERT_TRUE(py.waitForFinished(30000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    }
};

TEST_F(RestApiDocYamlLoad, FixtureAndEmptyCollection) {
    const auto shop = api_doc_fixture::shop();
    expectSameDocument(shop.collection, shop.examples, shop.requests);
    expectSameDocument(named("Empty"), {}, {});
}

TEST_F(RestApiDocYamlLoad, KeysPastTheInlineLimitUseTheExplicitForm) {
    // A long path (a key of "paths"), long property names in a body and an example, each kind of
    // value under them, and a long key as the first member of a list item.
    const std::string longName(1500, 'k');
    const std::string nearLimit(Doc::kYamlInlineKeyLimit - 3, 'n'); // "/" and the quotes: exactly at the limit
    const QString body = QString::fromStdString(
        Json{{longName, {{"inner", 1}}}, {longName + "2", Json::array({1, Json{{longName, "x"}}})}, {longName + "3", ""},
             {longName + "4", Json::object()}, {"/" + nearLimit, true}, {"ü" + std::string(700, 'u'), 2}}
            .dump());
    const QList<ApiRequest> requests = {request("r1", "long", "POST", "https://h/" + QString(1200, 'p'), "", body)};
    const QList<SavedResponse> examples = {exampleOf("r1", 200, body, "long keys")};
    const QString yaml = Doc::openApiYaml(named("c"), examples, requests);
    EXPECT_TRUE(yaml.contains("? \"/" + QString(1200, 'p') + "\"\n  :\n    post:\n")) << "a long path";
    EXPECT_TRUE(yaml.contains(" \"/" + QString::fromStdString(nearLimit) + "\":")) << "at the limit: still in line";
    expectSameDocument(named("c"), examples, requests);
}

TEST_F(RestApiDocYamlLoad, HostileTextsKeysAndNumbers) {
    const QString body = QString::fromUtf8(R"({"true":1,"on":[{"y":null}],"1.5":1e300,"2fa":-0.5,"":"","a b":"Yes","/x":"~","=":"<<",)"
                                           R"("big":18446744073709551615,"neg":-9223372036854775808,"f":1.0,"deep":[[[]],[{}],[[1,[2]]]],)"
                                           R"("t":"tab\tin","cr":"a\rb","ctl":"x\u0001y\u007fz","nel":"n\u0085l","ls":"l\u2028s","bom":"\ufeffb",)"
                                           R"("nums":["+1",".5","0x1F","1_000","1e5","-.inf",".NaN","0o17","2001-12-14"],)"
                                           R"("quotes":"'\"\\","colon":"a: b","hash":"a #b","lead":" x","multi":"a\nb\n"})");
    ApiCollection c = named("on");
    c.description = QStringLiteral("yes: no # ~");
    QList<ApiRequest> requests = {
        request("r1", "+1", "POST", "{{ base url }}/a b/:id?on=off&.5=+1&=", R"({"y":"n","X-Tab":"a\tb"})", body),
        request("r2", "line\nbreak", "GET", "https://h:1/{{x}}/{y}?q=%E2%82%AC", "", ""),
    };
    QList<SavedResponse> examples = {exampleOf("r1", 200, body, "- dash"), exampleOf("r2", 302, "plain \"text\"", "@at")};
    expectSameDocument(c, examples, requests);
}

TEST(RestApiDocPages, FixtureMatchesGoldenFiles) {
    const auto shop = api_doc_fixture::shop();
    const QString md = Doc::markdown(shop.collection, shop.examples, shop.folders, shop.requests, api_doc_fixture::fixedNow());
    EXPECT_EQ(md, api_doc_fixture::golden("domain/services/api_workspace/golden/rest_api_doc.md", md));
    const QString html = Doc::html(shop.collection, shop.examples, shop.folders, shop.requests, api_doc_fixture::fixedNow());
    EXPECT_EQ(html, api_doc_fixture::golden("domain/services/api_workspace/golden/rest_api_doc.html", html));
}

TEST(RestApiDocPages, StatusMarksAndClasses) {
    const std::tuple<int, const char *, const char *> cases[] = {
        {100, "✅", "s2"}, {201, "✅", "s2"}, {299, "✅", "s2"}, {302, "↩️", "s3"}, {399, "↩️", "s3"},
        {404, "❌", "s4"}, {499, "❌", "s4"}, {503, "❌", "s5"},
    };
    for (const auto &[code, mark, cls] : cases) {
        const QList<SavedResponse> examples = {exampleOf("r", code, "{}")};
        const QList<ApiRequest> requests = {req("GET", "/x")};
        EXPECT_TRUE(Doc::markdown(named("c"), examples, {}, requests).contains(QString::fromUtf8(mark) + QStringLiteral(" `%1` ex *(5ms)*").arg(code))) << code;
        EXPECT_TRUE(Doc::html(named("c"), examples, {}, requests).contains(QStringLiteral("<span class=\"st %1\">%2</span>").arg(cls).arg(code))) << code;
    }
}

TEST(RestApiDocPages, HeadingsTurnPluralFromTwo) {
    const QList<ApiRequest> one = {req("GET", "https://a.io/x")}, two = {req("GET", "https://a.io/x"), req("GET", "https://b.io/y")};
    EXPECT_TRUE(Doc::markdown(named("c"), {}, {}, one).contains("**Base URL**\n\n- `https://a.io`\n\n"));
    EXPECT_TRUE(Doc::markdown(named("c"), {}, {}, two).contains("**Base URLs**\n\n- `https://a.io`\n- `https://b.io`\n\n"));
    EXPECT_FALSE(Doc::markdown(named("c"), {}, {}, {req("GET", "/x")}).contains("Base URL"));
    EXPECT_FALSE(Doc::html(named("c"), {}, {}, {req("GET", "/x")}).contains("class=\"servers\""));

    const QList<SavedResponse> single = {exampleOf("r", 200, "1")};
    const QList<SavedResponse> three = {exampleOf("r", 200, "1"), exampleOf("r", 201, "2"), exampleOf("r", 202, "3")};
    EXPECT_TRUE(Doc::markdown(named("c"), single, {}, one).contains("**Example Response**\n"));
    EXPECT_TRUE(Doc::markdown(named("c"), three, {}, one).contains("**Example Responses**\n"));
    EXPECT_TRUE(Doc::html(named("c"), single, {}, one).contains(">Example Response<"));
    EXPECT_TRUE(Doc::html(named("c"), three, {}, one).contains(">Example Responses<"));
}

TEST(RestApiDocPages, HtmlEscapesEveryTextOfTheCollection) {
    const QString hostile = QStringLiteral("<img src=x onerror=\"alert(1)\">&");
    ApiCollection c = named(hostile);
    c.description = hostile;
    ApiFolder f;
    f.id = QStringLiteral("f");
    f.name = hostile;
    ApiRequest r = request(QStringLiteral("<id>"), hostile, QStringLiteral("G<E>T"), QStringLiteral("https://h.io/<seg>?<k>=<v>"),
                           QStringLiteral(R"({"<h>":"<hv>"})"), QStringLiteral("<bodytext>"), QStringLiteral("f"));
    const QString page = Doc::html(c, {exampleOf("<id>", 200, "<resp>", hostile)}, {f}, {r});
    for (const char *raw : {"<img", "<seg>", "<k>", "<v>", "<h>", "<hv>", "<bodytext>", "<resp>", "G<E>T", "<id>"})
        EXPECT_FALSE(page.contains(QString::fromUtf8(raw))) << raw;
    EXPECT_TRUE(page.contains("&lt;img src=x onerror=&quot;alert(1)&quot;&gt;&amp;"));
    EXPECT_TRUE(page.contains("id=\"op-id\""));
    EXPECT_TRUE(page.contains("class=\"badge b-DEF\">G&lt;E&gt;T<"));
}

TEST(RestApiDocPages, MarkdownWritesRequestsAsStored) {
    const QList<ApiRequest> requests = {request("r", "  /x  ", "get", "{{b}}/x", "", R"({"mode":"binary"})")};
    const QString md = Doc::markdown(named("c"), {}, {}, requests);
    EXPECT_TRUE(md.contains("### `get` /x\n\n```\nget {{b}}/x\n```\n\n**Example Request**\n\n```bash\ncurl -X GET '{{b}}/x'\n```\n\n"
                            "**Request Body**\n\n\n---\n"))
        << md.toStdString();
    const QString page = Doc::html(named("c"), {}, {}, requests);
    EXPECT_TRUE(page.contains("<span class=\"badge b-GET\">GET</span>"));
    EXPECT_TRUE(page.contains("<div class=\"label\">Request Body</div>\n</div>"));
}

// A "|" or a line break in a name, value or description keeps its table row one row of the same
// cells, in both Markdown writers.
TEST(RestApiDocPages, MarkdownTableCellsEscapePipesAndLineBreaks) {
    const QString headers = R"([{"key":"X|A","value":"a|b","description":"line\nbreak"},{"key":"B","value":"c\r\nd","description":"e|f"}])";
    const QList<ApiRequest> requests = {request("r", "n", "GET", "https://h/x?q|1=v%0Aw&p=1", headers, "")};
    const auto rowsOf = [](const QString &md, const QString &firstCell) {
        QStringList rows;
        for (const QString &line : md.split('\n'))
            if (line.startsWith("| `" + firstCell)) rows << line;
        return rows;
    };
    // Cells: the pipes that are not escaped.
    const auto cells = [](const QString &row) { return row.count('|') - row.count("\\|") - 1; };
    const struct {
        const char *writer;
        QString md;
    } writers[] = {
        {"documentation", Doc::markdown(named("c"), {}, {}, requests)},
        {"older generator", ApiDocGenerator::generateMarkdown(named("c"), {}, {}, requests, api_doc_fixture::fixedNow())},
    };
    for (const auto &w : writers) {
        const QStringList x = rowsOf(w.md, "X");
        ASSERT_EQ(x.size(), 1) << w.writer << "\n" << w.md.toStdString();
        EXPECT_EQ(x[0], "| `X\\|A` | `a\\|b` | line<br>break |") << w.writer;
        const QStringList b = rowsOf(w.md, "B");
        ASSERT_EQ(b.size(), 1) << w.writer;
        EXPECT_EQ(cells(b[0]), 3) << w.writer;
        EXPECT_TRUE(b[0].contains("c<br>d")) << w.writer;
    }
    const QStringList query = rowsOf(writers[0].md, "q");
    ASSERT_EQ(query.size(), 1);
    EXPECT_EQ(query[0], "| `q\\|1` | `v<br>w` |");
}

TEST(RestApiDocPages, FoldersWithoutRequestsAndUnknownFoldersAreNotWritten) {
    ApiFolder empty, known;
    empty.id = QStringLiteral("empty");
    empty.name = QStringLiteral("Nothing here");
    known.id = QStringLiteral("k");
    known.name = QStringLiteral("Known");
    const QList<ApiRequest> requests = {request("a", "A", "GET", "/a", "", "", QStringLiteral("k")), request("b", "Lost", "GET", "/b", "", "", QStringLiteral("gone"))};
    const QString md = Doc::markdown(named("c"), {}, {empty, known}, requests);
    EXPECT_FALSE(md.contains("Nothing here"));
    EXPECT_FALSE(md.contains("Lost"));
    EXPECT_TRUE(md.contains("| **Endpoints** | 2 |\n| **Folders** | 2 |"));
    EXPECT_TRUE(md.contains("## Known\n\n### `GET` /a\n"));
}

} // namespace rest_api_doc_service_test
