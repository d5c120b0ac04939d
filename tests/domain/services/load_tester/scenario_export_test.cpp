#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "domain/services/load_tester/scenario_export.h"
#include "support/test_env.h"

namespace scenario_export_test {

using namespace loadtest;

namespace {
StepPtr step(const QString &name, const QString &method, const QString &url, const QString &headers = {}, const QString &body = {},
             const QString &extract = {}) {
    auto s = std::make_shared<Step>(name, method);
    s->url.setText(url);
    s->headers.setText(headers);
    s->body.setText(body);
    s->extract.setText(extract);
    return s;
}

GroupPtr group(const QString &name, QList<StepPtr> steps) {
    auto g = std::make_shared<Group>(name);
    g->steps = std::move(steps);
    return g;
}

// A login that captures a token, a group without steps, and a nameless GET with a body.
ProjectPtr plainApp() {
    auto app = std::make_shared<Project>("Demo", "base_url = https://api.test\ntoken = abc");
    app->groups << group("Auth", {step("Login", "POST", "{{base_url}}/login", "Content-Type: application/json",
                                       "{\"u\": \"{{user}}\"}", "token = data.token")})
                << group("Empty", {}) << group("", {step("", "GET", " {{base_url}} ", {}, "x")});
    return app;
}

const QString kNasty = "it's \"dq\" `bq` $HOME \\back";

// The hostile app: line breaks in names, a value with every shell-special character, a
// placeholder with a hyphen, non-ASCII text, a group without steps, a GET with a body; the
// second step captures a value the third one sends.
ProjectPtr hostileApp(const QString &base) {
    auto app = std::make_shared<Project>("Hostile\napp", "base_url = " + base + "\nnasty = " + kNasty + "\nwho = Ünïcödé");
    app->groups << group("Flow\nOne",
                         {step("Send\nall", "POST", "{{base_url}}/anything/send",
                               "Content-Type: text/plain\nX-Nasty: {{nasty}}\nX-Lit: a\"b`c$d\\e {{not-a-var}}",
                               "raw {{nasty}} {{who}} {{x-y}}"),
                          step("Capture", "POST", "{{base_url}}/anything/cap", "Content-Type: application/json",
                               "{\"token\": \"tok 123\"}", "got = json.token"),
                          step("", "GET", "{{base_url}}/anything/next", "X-Got: {{got}}", "not sent")})
                << group("Nothing", {});
    return app;
}
} // namespace

TEST(ScenarioExportRules, LineMapsKeepFirstPlaceAndLastValue) {
    EXPECT_EQ(_parseColon("B: 1\n: x\nnone\nA: x:y\nB : 2 \n"), (OrderedMap{{"B", "2"}, {"A", "x:y"}}));
    EXPECT_EQ(_parseEquals("a = 1 = 2\n=skip\nb=\na= 3"), (OrderedMap{{"a", "3"}, {"b", ""}}));
}

TEST(ScenarioExportRules, PathConversions) {
    struct Case {
        QString path, js, jsPlain, jq;
    } cases[] = {
        {"data.items.0.id", "j?.data?.items?.[0]?.id", "j.data.items[0].id", ".data.items[0].id"},
        {"data..id", "j?.data?.id", "j.data.id", ".data.id"},
        {"items.-1", "j?.items?.[-1]", "j.items[-1]", ".items[-1]"},
        {"007", "j?.[7]", "j[7]", "[7]"},
        {" . . ", "j", "j", "."},
        {"a.0x1f.+3", "j?.a?.[31]?.[3]", "j.a[31][3]", ".a[31][3]"},
        {"a.9223372036854775808.-9223372036854775808", "j?.a?.9223372036854775808?.[-9223372036854775808]",
         "j.a.9223372036854775808[-9223372036854775808]", ".a.9223372036854775808[-9223372036854775808]"},
        {"x.0x.1e3. token ", "j?.x?.0x?.1e3?.token", "j.x.0x.1e3.token", ".x.0x.1e3.token"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(_jpJs(c.path), c.js);
        EXPECT_EQ(_jpJs(c.path, false), c.jsPlain);
        EXPECT_EQ(_jpJq(c.path), c.jq);
    }
}

TEST(ScenarioExportRules, TextConversions) {
    const QString in = "a\\b`c$d\"e {{ok_1}} {{no-pe}} {{ sp }} {{{x}}}";
    EXPECT_EQ(_jsTemplate(in), "a\\\\b\\`c\\$d\"e ${vars[\"ok_1\"]} {{no-pe}} {{ sp }} {${vars[\"x\"]}}");
    EXPECT_EQ(_toHandlebars(in), "a\\b`c$d\"e {{ ok_1 }} {{no-pe}} {{ sp }} {{{ x }}}");
    EXPECT_EQ(_yamlStr("a\\b\"c'\n"), "\"a\\\\b\\\"c'\n\"");
    EXPECT_EQ(jsonString("q\"\\\n\t\x01 Ü"), "\"q\\\"\\\\\\n\\t\\u0001 Ü\"");
    EXPECT_EQ(_toBashDq(in), "a\\\\b\\`c\\$d\\\"e ${ok_1} {{no-pe}} {{ sp }} {${x}}");
    struct Case {
        QString in, out;
    } names[] = {{"base-url", "base_url"}, {"2fa", "v2fa"}, {"", "v"}, {"ä.b", "__b"}, {"ok_1", "ok_1"}};
    for (const Case &c : names) EXPECT_EQ(_bashName(c.in), c.out);
}

TEST(ScenarioExportRules, ArtilleryDuration) {
    struct Case {
        int iterations, vus;
        qint64 d;
    } cases[] = {{50, 5, 10}, {7, 2, 4}, {1, 10, 1}, {1000000000, 1, 100000}, {5, 0, 5}, {0, 3, 1}, {-4, 2, 1}};
    for (const Case &c : cases) EXPECT_EQ(artilleryDuration(c.iterations, c.vus), c.d) << c.iterations << "/" << c.vus;
}

TEST(ScenarioExportGolden, K6) {
    EXPECT_EQ(_exportK6(*plainApp(), 50, 5).toStdString(), R"js(import http from 'k6/http';
import { check, group } from 'k6';

export const options = {
  vus: 5,
  iterations: 50,
};

export default function () {
  const vars = {
    "base_url": "https://api.test",
    "token": "abc",
  };

  group("Auth", () => {
    {
      const url = `${vars["base_url"]}/login`;
      const params = { headers: {
        "Content-Type": `application/json`,
      } };
      const body = `{"u": "${vars["user"]}"}`;
      const res = http.request('POST', url, body, params);
      check(res, { "Login 2xx-3xx": (r) => r.status >= 200 && r.status < 400 });
      try {
        const j = res.json();
        vars["token"] = j?.data?.token;
      } catch (e) {}
    }
  });

  group("Group", () => {
    {
      const url = `${vars["base_url"]}`;
      const params = {};
      const res = http.request('GET', url, null, params);
      check(res, { "GET 2xx-3xx": (r) => r.status >= 200 && r.status < 400 });
    }
  });
}
)js");
    Project bare("");
    EXPECT_EQ(_exportK6(bare, 1, 1).toStdString(), "import http from 'k6/http';\nimport { check, group } from 'k6';\n\n"
                                                   "export const options = {\n  vus: 1,\n  iterations: 1,\n};\n\n"
                                                   "export default function () {\n  const vars = {\n  };\n}\n");
}

TEST(ScenarioExportGolden, Artillery) {
    EXPECT_EQ(_exportArtillery(*plainApp(), 50, 5).toStdString(), R"yml(config:
  target: "https://api.test"
  phases:
    - duration: 10
      arrivalRate: 5   # ~50 iterasi total
  variables:
    token:
      - "abc"
scenarios:
  - name: "Demo"
    flow:
      - post:
          url: "/login"
          headers:
            "Content-Type": "application/json"
          body: |-
            {"u": "{{ user }}"}
          capture:
            - json: "$.data.token"
              as: "token"
      - get:
          url: "/"
)yml");
    // base_url alone: a target and no variables block; no base_url: an empty target and the
    // placeholder only respaced.
    Project only("", "base_url = http://h");
    EXPECT_EQ(_exportArtillery(only, 1, 10).toStdString(), "config:\n  target: \"http://h\"\n  phases:\n    - duration: 1\n"
                                                           "      arrivalRate: 10   # ~1 iterasi total\nscenarios:\n"
                                                           "  - name: \"App\"\n    flow:\n");
    Project none("N");
    none.groups << group("G", {step("s", "GET", "{{base_url}}/x", {}, {}, "id = . . ")});
    EXPECT_EQ(_exportArtillery(none, 1000000000, 1).toStdString(),
              "config:\n  target: \"\"\n  phases:\n    - duration: 100000\n      arrivalRate: 1   # ~1000000000 iterasi total\n"
              "scenarios:\n  - name: \"N\"\n    flow:\n      - get:\n          url: \"{{ base_url }}/x\"\n          capture:\n"
              "            - json: \"$.\"\n              as: \"id\"\n");
}

TEST(ScenarioExportGolden, Curl) {
    EXPECT_EQ(_exportCurl(*plainApp()).toStdString(), R"sh(#!/usr/bin/env bash
# Generated by Load Tester — butuh: curl, jq
set -e

base_url='https://api.test'
token='abc'

# ── Auth ──
# Login
resp=$(curl -s --max-time 30 -X POST "${base_url}/login" \
  -H "Content-Type: application/json" \
  --data-raw "{\"u\": \"${user}\"}")
token=$(echo "$resp" | jq -r '.data.token')

# ── Group ──
# GET
curl -s --max-time 30 -X GET "${base_url}"
)sh");
    // Every field from the app is quoted: only placeholders expand.
    EXPECT_EQ(_exportCurl(*hostileApp("http://h")).toStdString(), R"sh(#!/usr/bin/env bash
# Generated by Load Tester — butuh: curl, jq
set -e

base_url='http://h'
nasty='it'\''s "dq" `bq` $HOME \back'
who='Ünïcödé'

# ── Flow One ──
# Send all
curl -s --max-time 30 -X POST "${base_url}/anything/send" \
  -H "Content-Type: text/plain" \
  -H "X-Nasty: ${nasty}" \
  -H "X-Lit: a\"b\`c\$d\\e {{not-a-var}}" \
  --data-raw "raw ${nasty} ${who} {{x-y}}"
# Capture
resp=$(curl -s --max-time 30 -X POST "${base_url}/anything/cap" \
  -H "Content-Type: application/json" \
  --data-raw "{\"token\": \"tok 123\"}")
got=$(echo "$resp" | jq -r '.json.token')
# GET
curl -s --max-time 30 -X GET "${base_url}/anything/next" \
  -H "X-Got: ${got}"
)sh");
    // Line breaks of labels stay inside their comments; a method outside the six is quoted.
    Project odd("", "");
    odd.groups << group("Two\nlines", {step("a\r\nb", "GET", "u"), step("x", "PURGE; rm -rf ~", "u")});
    EXPECT_EQ(_exportCurl(odd).toStdString(), "#!/usr/bin/env bash\n# Generated by Load Tester — butuh: curl, jq\nset -e\n\n\n"
                                              "# ── Two lines ──\n# a b\ncurl -s --max-time 30 -X GET \"u\"\n"
                                              "# x\ncurl -s --max-time 30 -X 'PURGE; rm -rf ~' \"u\"\n");
}

TEST(ScenarioExportGolden, Postman) {
    EXPECT_EQ(_exportPostman(*plainApp()).toStdString(), R"json({
  "info": {
    "name": "Demo",
    "schema": "https://schema.getpostman.com/json/collection/v2.1.0/collection.json"
  },
  "item": [
    {
      "name": "Auth",
      "item": [
        {
          "name": "Login",
          "request": {
            "method": "POST",
            "header": [
              {
                "key": "Content-Type",
                "value": "application/json"
              }
            ],
            "url": "{{base_url}}/login",
            "body": {
              "mode": "raw",
              "raw": "{\"u\": \"{{user}}\"}",
              "options": {
                "raw": {
                  "language": "json"
                }
              }
            }
          },
          "event": [
            {
              "listen": "test",
              "script": {
                "type": "text/javascript",
                "exec": [
                  "var j = pm.response.json();",
                  "pm.collectionVariables.set(\"token\", j.data.token);"
                ]
              }
            }
          ]
        }
      ]
    },
    {
      "name": "Empty",
      "item": []
    },
    {
      "name": "Group",
      "item": [
        {
          "name": "GET",
          "request": {
            "method": "GET",
            "header": [],
            "url": "{{base_url}}"
          }
        }
      ]
    }
  ],
  "variable": [
    {
      "key": "base_url",
      "value": "https://api.test"
    },
    {
      "key": "token",
      "value": "abc"
    }
  ]
})json");
    EXPECT_NE(_exportPostman(Project("")).indexOf("\"name\": \"App\""), -1);
    EXPECT_NE(_exportPostman(Project("")).indexOf("\"variable\": []"), -1);
}

namespace {
struct Ran {
    int exitCode = -1;
    QByteArray out, err;
};
Ran run(const QString &program, const QStringList &args, const QString &dir = {}) {
    QProcess p;
    if (!dir.isEmpty()) p.setWorkingDirectory(dir);
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

// The script runs in bash against httpbin's echo: each hostile value arrives literally and the
// captured token is sent by the next step.
TEST(ScenarioExportRuns, BashScriptAgainstHttpbin) {
    WF_REQUIRE_SERVER(httpbin, "HTTPBIN");
    const QString base = QStringLiteral("http://%1:%2").arg(httpbin.host).arg(httpbin.port);
    QTemporaryDir dir;
    writeFile(dir.filePath("loadtest.sh"), _exportCurl(*hostileApp(base)).toUtf8());
    const Ran r = run("bash", {"-c", "bash loadtest.sh | jq -c .", }, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    const Json sent = Json::parse(lines[0].toStdString()), next = Json::parse(lines[1].toStdString());
    EXPECT_EQ(sent["method"], "POST");
    EXPECT_EQ(sent["headers"]["X-Nasty"], kNasty.toStdString());
    EXPECT_EQ(sent["headers"]["X-Lit"], "a\"b`c$d\\e {{not-a-var}}");
    EXPECT_EQ(sent["data"], ("raw " + kNasty + " Ünïcödé {{x-y}}").toStdString());
    EXPECT_EQ(next["method"], "GET");
    EXPECT_EQ(next["headers"]["X-Got"], "tok 123");
    EXPECT_EQ(next["data"], "");
}

// The k6 script runs in Node.js with a stub k6 package that records each request and answers
// with an echo of its body.
TEST(ScenarioExportRuns, K6ScriptInNode) {
    QTemporaryDir dir;
    writeFile(dir.filePath("package.json"), R"({"type": "module"})");
    writeFile(dir.filePath("node_modules/k6/package.json"),
              R"({"name": "k6", "type": "module", "exports": {".": "./index.js", "./http": "./http.js"}})");
    writeFile(dir.filePath("node_modules/k6/index.js"),
              "export const group = (name, f) => { globalThis.groups.push(name); f(); };\n"
              "export const check = (res, checks) => { for (const [k, f] of Object.entries(checks)) globalThis.checks.push([k, f(res)]); };\n");
    writeFile(dir.filePath("node_modules/k6/http.js"),
              "export default { request(method, url, body, params) {\n"
              "  globalThis.calls.push({ method, url, body, headers: (params && params.headers) || {} });\n"
              "  let parsed = null; try { parsed = JSON.parse(body); } catch (e) {}\n"
              "  return { status: 200, json: () => ({ json: parsed, data: body }) };\n} };\n");
    writeFile(dir.filePath("loadtest.js"), _exportK6(*hostileApp("http://h"), 3, 2).toUtf8());
    writeFile(dir.filePath("main.js"), "globalThis.calls = []; globalThis.groups = []; globalThis.checks = [];\n"
                                       "const { default: run } = await import('./loadtest.js');\nrun();\n"
                                       "console.log(JSON.stringify({ calls, groups, checks }));\n");
    const Ran r = run("node", {"main.js"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const Json out = Json::parse(r.out.toStdString());
    EXPECT_EQ(out["groups"], Json::array({"Flow\nOne"}));
    EXPECT_EQ(out["checks"][2], Json::array({"GET 2xx-3xx", true}));
    const Json &calls = out["calls"];
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0]["url"], "http://h/anything/send");
    EXPECT_EQ(calls[0]["headers"]["X-Nasty"], kNasty.toStdString());
    EXPECT_EQ(calls[0]["headers"]["X-Lit"], "a\"b`c$d\\e {{not-a-var}}");
    EXPECT_EQ(calls[0]["body"], ("raw " + kNasty + " Ünïcödé {{x-y}}").toStdString());
    EXPECT_EQ(calls[2]["method"], "GET");
    EXPECT_TRUE(calls[2]["body"].is_null());
    EXPECT_EQ(calls[2]["headers"]["X-Got"], "tok 123");
}

// The Artillery file and the Postman collection parse, with the intended values.
TEST(ScenarioExportRuns, ArtilleryParsesAsYamlAndPostmanAsJson) {
    QTemporaryDir dir;
    writeFile(dir.filePath("artillery.yml"), _exportArtillery(*hostileApp("http://h"), 7, 2).toUtf8());
    const Ran r = run("/usr/bin/python3", {"-c", "import json,sys,yaml; print(json.dumps(yaml.safe_load(open(sys.argv[1], encoding='utf-8'))))",
                                           dir.filePath("artillery.yml")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const Json y = Json::parse(r.out.toStdString());
    EXPECT_EQ(y["config"]["target"], "http://h");
    EXPECT_EQ(y["config"]["phases"][0], (Json{{"duration", 4}, {"arrivalRate", 2}}));
    EXPECT_EQ(y["config"]["variables"]["nasty"], Json::array({kNasty.toStdString()}));
    EXPECT_EQ(y["config"]["variables"]["who"], Json::array({"Ünïcödé"}));
    // The quoted name keeps no line break: YAML folds it into a space.
    EXPECT_EQ(y["scenarios"][0]["name"], "Hostile app");
    const Json &flow = y["scenarios"][0]["flow"];
    ASSERT_EQ(flow.size(), 3u);
    EXPECT_EQ(flow[0]["post"]["url"], "/anything/send");
    EXPECT_EQ(flow[0]["post"]["headers"]["X-Lit"], "a\"b`c$d\\e {{not-a-var}}");
    EXPECT_EQ(flow[0]["post"]["body"], "raw {{ nasty }} {{ who }} {{x-y}}");
    EXPECT_EQ(flow[1]["post"]["capture"][0], (Json{{"json", "$.json.token"}, {"as", "got"}}));
    EXPECT_FALSE(flow[2]["get"].contains("body"));

    const Json pm = Json::parse(_exportPostman(*hostileApp("http://h")).toStdString());
    EXPECT_EQ(pm["info"]["name"], "Hostile\napp");
    EXPECT_EQ(pm["variable"][1], (Json{{"key", "nasty"}, {"value", kNasty.toStdString()}}));
    EXPECT_EQ(pm["item"][1], (Json{{"name", "Nothing"}, {"item", Json::array()}}));
    EXPECT_EQ(pm["item"][0]["item"][1]["event"][0]["script"]["exec"][1], "pm.collectionVariables.set(\"got\", j.json.token);");
    EXPECT_FALSE(pm["item"][0]["item"][2]["request"].contains("body"));
}

} // namespace scenario_export_test
