// Postman Collection files in and out: the reader over small fixtures, the file-name rules,
// the export's shapes, and an exported collection reading back whole.
#include <algorithm>
#include <tuple>
#include <gtest/gtest.h>

#include "domain/services/rest_client/postman_collection.h"
#include "domain/services/rest_client/rest_stored_request.h"
#include "support/qt_printers.h"

namespace postman_collection_test {

namespace {
using namespace PostmanCollection;

File readText(const char *text) { return read(QByteArray(text)); }

ReadError::Kind failureOf(const char *text, QString *message = nullptr) {
    try {
        readText(text);
    } catch (const ReadError &e) {
        if (message) *message = e.message();
        return e.kind();
    }
    ADD_FAILURE() << "read: " << text;
    return ReadError::Kind::unreadable;
}

QStringList foldersOf(const File &f) {
    QStringList out;
    for (const Draft &d : f.drafts) out << d.name + QStringLiteral(" @ ") + d.folder;
    return out;
}

ApiRequest request(const QString &id, const QString &name, const QString &collection, std::optional<QString> folder = {},
                   const QString &method = "GET", const QString &url = "https://api.test/x") {
    ApiRequest r;
    r.id = id;
    r.name = name;
    r.collectionId = collection;
    r.folderId = folder;
    r.method = method;
    r.url = url;
    r.headers = "{}";
    return r;
}

SavedResponse saved(const QString &id, const QString &method, const QString &url) {
    SavedResponse s;
    s.id = id;
    s.name = "ex " + id;
    s.method = method;
    s.url = url;
    s.statusCode = 404;
    s.responseBody = "{}";
    s.responseTimeMs = 12;
    s.savedAt = ApiTime::epoch();
    return s;
}

ApiCollection collection(const QString &id, const QString &name) { return {id, name, std::nullopt, 0, ApiTime::epoch()}; }
} // namespace

TEST(PostmanCollectionReadTest, FoldersNestDepthFirstAndVersionsReadAlike) {
    struct Case {
        const char *what;
        const char *file;
        QStringList expected;
    } cases[] = {
        {"v2.1 nested A > B > C",
         R"({"info":{"name":"N","schema":"https://schema.getpostman.com/json/collection/v2.1.0/collection.json"},
             "item":[{"name":"A","item":[{"name":"B","item":[{"name":"C","item":[{"name":"deep","request":{"url":"u"}}]}]}]},
                     {"name":"top","request":{"url":"t"}}]})",
         {"deep @ A / B / C", "top @ "}},
        {"v2.0 with the same folder name twice",
         R"({"info":{"name":"Old","schema":"https://schema.getpostman.com/json/collection/v2.0.0/collection.json"},
             "item":[{"name":"Users","item":[{"name":"one","request":{"url":"a"}}]},
                     {"name":"Users","item":[{"name":"two","request":{"url":"b"}}]}]})",
         {"one @ Users", "two @ Users"}},
        {"a folder name holding \" / \"",
         R"({"item":[{"name":"v1 / admin","item":[{"request":{"url":"x"}}]},{"name":"skipped, neither folder nor request"}]})",
         {"Unnamed Request @ v1 / admin"}},
    };
    for (const Case &c : cases) {
        const File f = readText(c.file);
        EXPECT_EQ(foldersOf(f), c.expected) << c.what;
    }
    EXPECT_EQ(readText(R"({"item":[{"request":{}}]})").collectionName, "Imported Collection");
}

TEST(PostmanCollectionReadTest, DraftFieldsFollowTheStoredForms) {
    const File f = readText(R"({
      "info":{"name":"Shop"},
      "auth":{"type":"bearer","bearer":[{"key":"token","value":"T"}]},
      "item":[
        {"name":"own auth","request":{"method":"post","url":{"raw":"{{base}}/a","host":["{{base}}"]},
            "auth":{"type":"basic","basic":[{"key":"username","value":"u"}]},
            "body":{"mode":"raw","raw":"{\"a\":1}"},
            "header":[{"key":"X-A","value":"1","disabled":true,"description":"d"}]}},
        {"name":"no auth","request":{"url":"plain"}},
        {"name":"noauth","request":{"url":{"host":["h"]},"auth":{"type":"noauth"}}}
      ]})");
    ASSERT_EQ(f.drafts.size(), 3);
    const Draft &own = f.drafts[0];
    EXPECT_EQ(own.method, "POST");
    EXPECT_EQ(own.url, "{{base}}/a");
    EXPECT_EQ(own.body, R"({"mode":"raw","raw":"{\"a\":1}","_postman_auth":{"type":"basic","basic":[{"key":"username","value":"u"}]}})");
    EXPECT_EQ(own.headers, R"([{"key":"X-A","value":"1","disabled":true,"description":"d"}])");
    EXPECT_TRUE(own.selected);
    const QString collectionAuth = R"({"_postman_auth":{"type":"bearer","bearer":[{"key":"token","value":"T"}]}})";
    EXPECT_EQ(f.drafts[1].method, "GET");
    EXPECT_EQ(f.drafts[1].body, collectionAuth) << "no auth of its own";
    EXPECT_EQ(f.drafts[1].headers, "[]");
    EXPECT_EQ(f.drafts[2].body, "{}") << "noauth means none, not the collection's token";
    EXPECT_EQ(f.drafts[2].url, "") << "url object without raw";

    const File none = readText(R"({"auth":{"type":"noauth"},"item":[{"name":"r","request":{"url":"u"}}]})");
    EXPECT_EQ(none.drafts[0].body, "{}");
}

// Postman's rule: own auth, else the nearest folder's, else the collection's; noauth is none.
TEST(PostmanCollectionReadTest, AuthIsInheritedFromTheNearestFolderAndNoauthMeansNone) {
    const File f = readText(R"({
      "info":{"name":"Inherit"},
      "auth":{"type":"bearer","bearer":[{"key":"token","value":"COLLECTION"}]},
      "item":[
        {"name":"root plain","request":{"url":"u"}},
        {"name":"root noauth","request":{"url":"u","auth":{"type":"noauth"}}},
        {"name":"Basic","auth":{"type":"basic","basic":[{"key":"username","value":"folder-user"},{"key":"password","value":"P"}]},
         "item":[
          {"name":"in basic","request":{"url":"u"}},
          {"name":"own key in basic","request":{"url":"u","auth":{"type":"apikey","apikey":[{"key":"value","value":"K"}]}}},
          {"name":"noauth in basic","request":{"url":"u","auth":{"type":"noauth"}}},
          {"name":"Plain sub","item":[{"name":"deep in basic","request":{"url":"u","auth":null}}]},
          {"name":"Open sub","auth":{"type":"noauth"},"item":[{"name":"in open sub","request":{"url":"u"}}]},
          {"name":"Bearer sub","auth":{"type":"bearer","bearer":{"token":"SUB"}},"item":[{"name":"in bearer sub","request":{"url":"u"}}]}
         ]},
        {"name":"Open","auth":{"type":"noauth"},"item":[{"name":"in open","request":{"url":"u"}}]}
      ]})");
    const struct {
        const char *name;
        const char *authType;
        const char *secret; // the token, user or key the request carries
    } cases[] = {
        {"root plain", "Bearer Token", "COLLECTION"},
        {"root noauth", "No Auth", ""},
        {"in basic", "Basic Auth", "folder-user"},
        {"own key in basic", "API Key", "K"},
        {"noauth in basic", "No Auth", ""},
        {"deep in basic", "Basic Auth", "folder-user"},
        {"in open sub", "No Auth", ""},
        {"in bearer sub", "Bearer Token", "SUB"},
        {"in open", "No Auth", ""},
    };
    ASSERT_EQ(f.drafts.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        const Draft &d = f.drafts[qsizetype(i)];
        EXPECT_EQ(d.name, c.name);
        const auto auth = RestStoredRequest::readBody(d.body).auth;
        EXPECT_EQ(auth.authType, c.authType) << c.name;
        EXPECT_EQ(auth.authToken + auth.authUser + auth.apiKeyValue, c.secret) << c.name;
        if (!*c.secret) {
            EXPECT_FALSE(d.body.contains("COLLECTION")) << c.name;
        }
    }
}

TEST(PostmanCollectionReadTest, HeadersWithALineBreakAreNamedInTheDraft) {
    const File f = readText(R"({"item":[{"name":"r","request":{"url":"u","header":[
        {"key":"X-Ok","value":"fine"},{"key":"X-Value","value":"1\r\nX-Injected: yes"},{"key":"X-Name\nX-Injected","value":"1"},
        {"key":"X-Lf","value":"a\nb"}]}},{"name":"clean","request":{"url":"u","header":[{"key":"A","value":"b"}]}}]})");
    ASSERT_EQ(f.drafts.size(), 2);
    EXPECT_EQ(f.drafts[0].lineBreakHeaders, QStringList({"X-Value", "X-Name\nX-Injected", "X-Lf"}));
    EXPECT_TRUE(f.drafts[1].lineBreakHeaders.isEmpty());
    EXPECT_EQ(f.drafts[0].headers.count("X-Injected"), 2) << "kept as in the file; sending refuses them";
}

TEST(PostmanCollectionReadTest, BadFilesNameTheirFailure) {
    QString why;
    EXPECT_EQ(failureOf(R"({"info":{"name":"x"}})"), ReadError::Kind::notPostman);
    EXPECT_EQ(failureOf(R"({"item":null})"), ReadError::Kind::notPostman);
    EXPECT_EQ(failureOf(R"({"item":[{"name":"F","item":[]}]})"), ReadError::Kind::noRequests);
    EXPECT_EQ(failureOf("not json {", &why), ReadError::Kind::unreadable);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(failureOf(R"({"item":[{"name":"r","request":"https://plain.text"}]})"), ReadError::Kind::unreadable);
    EXPECT_EQ(failureOf(R"({"item":"nope"})"), ReadError::Kind::unreadable);
    EXPECT_EQ(failureOf(R"({"item":[{"name":5,"request":{}}]})"), ReadError::Kind::unreadable);
    EXPECT_EQ(failureOf(R"([1,2])"), ReadError::Kind::unreadable);
    // Nesting deep enough to exhaust the stack of the JSON library's copies is refused; brackets
    // inside strings do not count.
    const std::string deep = R"({"item":[{"request":{"header":)" + std::string(5000, '[') + std::string(5000, ']') + "}}]}";
    EXPECT_EQ(failureOf(deep.c_str()), ReadError::Kind::unreadable);
    const std::string quoted = R"({"item":[{"name":")" + std::string(5000, '[') + R"(\"","request":{}}]})";
    EXPECT_EQ(readText(quoted.c_str()).drafts.size(), 1);
}

TEST(PostmanCollectionReadTest, VariablesWithoutKeyAreDropped) {
    const File f = readText(R"({"item":[{"request":{}}],"variable":[
        {"key":"base","value":"https://x","description":"the host"},{"key":"","value":"gone"},"not an object",
        {"key":"n","value":3,"disabled":true},{"value":"no key"}]})");
    ASSERT_EQ(f.variables.size(), 2);
    const QList<EnvVariable> vars = environmentVariables(f.variables);
    ASSERT_EQ(vars.size(), 2);
    EXPECT_EQ(vars[0].key, "base");
    EXPECT_EQ(vars[0].value, "https://x");
    EXPECT_EQ(vars[0].description, "the host");
    EXPECT_TRUE(vars[0].enabled);
    EXPECT_EQ(vars[1].value, "3");
    EXPECT_FALSE(vars[1].enabled);
    EXPECT_TRUE(readText(R"({"item":[{"request":{}}]})").variables.isEmpty());
}

TEST(PostmanCollectionReadTest, BodyPreview) {
    const struct {
        const char *body;
        const char *preview;
    } cases[] = {
        {R"({"mode":"raw","raw":"hello world!"})", "raw • 12 chars"},
        {"{}", "no body"},
        {R"({"mode":"formdata","formdata":[{},{}]})", "form-data • 2 fields"},
        {R"({"mode":"urlencoded"})", "urlencoded • 0 fields"},
        {R"({"mode":"graphql"})", "graphql"},
        {"not json", "body"},
        {R"({"mode":"raw","raw":5})", "body"},
    };
    for (const auto &c : cases) {
        Draft d;
        d.body = c.body;
        EXPECT_EQ(d.bodyPreview(), c.preview) << c.body;
    }
}

// The import's records: a folder path shared by two requests is one folder chain, parents come
// before their sub-folders, and a draft left unselected adds nothing.
TEST(PostmanCollectionImportTest, RecordsShareFolderPrefixesParentsFirst) {
    auto draft = [](const char *name, const char *folder, bool selected = true) {
        Draft d;
        d.name = QString::fromUtf8(name);
        d.method = QStringLiteral("GET");
        d.url = QStringLiteral("https://e.com/") + d.name;
        d.folder = QString::fromUtf8(folder);
        d.selected = selected;
        return d;
    };
    const ImportRecords r = importRecords(
        {draft("deep", "A / B"), draft("top", "A"), draft("root", ""), draft("skipped", "C", false), draft("other", "A / D")});
    const std::tuple<QString, QString, std::optional<QString>> folders[] = {
        {"0", "A", std::nullopt}, {"1", "B", QStringLiteral("0")}, {"2", "D", QStringLiteral("0")}};
    ASSERT_EQ(r.folders.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::tie(r.folders[i].id, r.folders[i].name, r.folders[i].parentFolderId), folders[i]) << i;
    ASSERT_EQ(r.requests.size(), 4);
    const std::pair<const char *, std::optional<QString>> filed[] = {
        {"deep", QStringLiteral("1")}, {"top", QStringLiteral("0")}, {"root", std::nullopt}, {"other", QStringLiteral("2")}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.requests[i].name, QString::fromUtf8(filed[i].first));
        EXPECT_EQ(r.requests[i].folderId, filed[i].second) << filed[i].first;
        EXPECT_EQ(r.requests[i].url, QStringLiteral("https://e.com/") + QString::fromUtf8(filed[i].first));
    }
}

TEST(PostmanCollectionExportTest, FileNameBaseKeepsOnlySafeCharacters) {
    const struct {
        QString name, base;
    } cases[] = {
        {"Users & Orders (v 2)", "Users__Orders_v_2"},
        {"Caf\u00e9 API", "Caf_API"},
        {"../../etc/passwd", "etcpasswd"},
        {"tab\there", "tabhere"},
        {"&&&", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(fileNameBase(c.name), c.base) << c.name.toStdString();
    EXPECT_EQ(fileTimeStamp(QDateTime(QDate(2025, 3, 4), QTime(9, 15, 30, 450))), "2025-03-04T09-15-30");
}

TEST(PostmanCollectionExportTest, CollectionFileNestsFoldersAndReadsBackWhole) {
    const ApiCollection col = collection("c1", "Shop");
    QList<ApiFolder> folders{{"f1", "A", "c1", std::nullopt}, {"f2", "B", "c1", "f1"}, {"f3", "C", "c1", "f2"},
                             {"fx", "Other", "c2", std::nullopt}};
    ApiRequest arrayHeaders = request("r1", "b-array", "c1");
    arrayHeaders.headers = R"([{"key":"X-A","value":"1","disabled":true,"description":"d"}])";
    arrayHeaders.body = R"({"mode":"formdata","formdata":[{"key":"f","type":"file","src":"/tmp/a"}],"_postman_auth":{"type":"bearer","bearer":[{"key":"token","value":"T"}]}})";
    ApiRequest objectHeaders = request("r2", "a-object", "c1");
    objectHeaders.headers = R"({"Content-Type":"application/json","X-N":5})";
    objectHeaders.body = R"({"name":"raw json typed by hand"})";
    ApiRequest urlencoded = request("r3", "in B", "c1", "f2", "POST");
    urlencoded.body = R"({"mode":"urlencoded","urlencoded":[{"key":"a","value":"1"}]})";
    ApiRequest deep = request("r4", "in C", "c1", "f3", "DELETE");
    deep.body = "plain text";
    ApiRequest authOnly = request("r5", "auth only", "c1", "f1");
    authOnly.body = R"({"_postman_auth":{"type":"apikey","apikey":[{"key":"key","value":"K"}]}})";
    const QList<ApiRequest> requests{arrayHeaders, objectHeaders, urlencoded, deep, authOnly, request("rx", "elsewhere", "c2")};

    const Json file = collectionFile(col, folders, requests);
    EXPECT_EQ(file["info"]["description"], "");
    EXPECT_EQ(file["info"]["_exporter_id"], "Wrenfold");
    EXPECT_EQ(file["info"]["schema"], kSchema);
    ASSERT_EQ(file["item"].size(), 3u) << "two root requests by name, then folder A";
    EXPECT_EQ(file["item"][0]["name"], "a-object");
    EXPECT_EQ(file["item"][0]["request"]["header"], Json::parse(R"([{"key":"Content-Type","value":"application/json"},{"key":"X-N","value":"5"}])"));
    EXPECT_EQ(file["item"][0]["request"]["body"], Json::parse(R"({"mode":"raw","raw":"{\"name\":\"raw json typed by hand\"}"})"));
    EXPECT_EQ(file["item"][1]["request"]["auth"]["type"], "bearer");
    EXPECT_FALSE(file["item"][1]["request"]["body"].contains("_postman_auth"));
    const Json &a = file["item"][2];
    EXPECT_EQ(a["name"], "A");
    EXPECT_EQ(a["item"][0]["name"], "auth only") << "requests before sub-folders";
    EXPECT_FALSE(a["item"][0]["request"].contains("body"));
    EXPECT_EQ(a["item"][1]["item"][1]["item"][0]["name"], "in C");

    const File back = read(QByteArray::fromStdString(file.dump(2)));
    EXPECT_EQ(back.collectionName, "Shop");
    QHash<QString, Draft> byName;
    for (const Draft &d : back.drafts) byName.insert(d.name, d);
    ASSERT_EQ(byName.size(), 5);
    EXPECT_EQ(byName["b-array"].headers, arrayHeaders.headers);
    EXPECT_EQ(byName["in B"].folder, "A / B");
    EXPECT_EQ(byName["in C"].folder, "A / B / C");
    EXPECT_EQ(byName["in C"].method, "DELETE");
    // What a tab opens from each body reads the same as before the round trip.
    for (const ApiRequest &r : requests) {
        if (r.collectionId != "c1") continue;
        const auto before = RestStoredRequest::readBody(r.body);
        const auto after = RestStoredRequest::readBody(byName[r.name].body);
        EXPECT_EQ(after.bodyType, before.bodyType) << r.name.toStdString();
        EXPECT_EQ(after.rawBody, before.rawBody) << r.name.toStdString();
        EXPECT_EQ(after.auth.authType, before.auth.authType) << r.name.toStdString();
        EXPECT_EQ(after.auth.authToken, before.auth.authToken) << r.name.toStdString();
        EXPECT_EQ(after.auth.apiKeyValue, before.auth.apiKeyValue) << r.name.toStdString();
        EXPECT_EQ(after.formRows.has_value(), before.formRows.has_value()) << r.name.toStdString();
    }
    EXPECT_EQ(byName["a-object"].headers, R"([{"key":"Content-Type","value":"application/json"},{"key":"X-N","value":"5"}])");
}

namespace {

// The members the v2.1.0 collection schema requires, and the values it enumerates, checked over
// a whole file; each problem as "path: what".
void schemaProblems(const Json &j, const std::string &path, const char *kind, QStringList &out) {
    const auto bad = [&](const std::string &what) { out << QString::fromStdString(path + ": " + what); };
    const auto need = [&](const char *member) {
        if (!j.contains(member)) bad(std::string("no ") + member);
    };
    const std::string k = kind;
    if (k == "variables") {
        if (!j.is_array()) return bad("not a list");
        for (const Json &v : j)
            if (!v.is_object() || !(v.contains("key") || v.contains("id"))) bad("a variable without key or id");
        return;
    }
    if (!j.is_object()) return bad("not an object");
    if (k == "file") {
        need("info");
        need("item");
        if (j.contains("info")) {
            for (const char *m : {"name", "schema"})
                if (!j["info"].contains(m)) bad(std::string("info has no ") + m);
        }
        if (j.contains("variable")) schemaProblems(j["variable"], path + ".variable", "variables", out);
        if (j.contains("auth")) schemaProblems(j["auth"], path + ".auth", "auth", out);
        if (j.contains("item"))
            for (size_t i = 0; i < j["item"].size(); ++i)
                schemaProblems(j["item"][i], path + ".item[" + std::to_string(i) + "]", "item", out);
    }
    if (k == "item") {
        if (j.contains("item")) {
            for (size_t i = 0; i < j["item"].size(); ++i)
                schemaProblems(j["item"][i], path + ".item[" + std::to_string(i) + "]", "item", out);
            if (j.contains("auth")) schemaProblems(j["auth"], path + ".auth", "auth", out);
            return;
        }
        need("request");
        if (!j.contains("request")) return;
        const Json &r = j["request"];
        if (r.is_string()) return;
        if (r.contains("header") && r["header"].is_array())
            for (const Json &h : r["header"])
                if (!h.contains("key") || !h.contains("value")) bad("a header without key or value");
        if (r.contains("auth") && !r["auth"].is_null()) schemaProblems(r["auth"], path + ".request.auth", "auth", out);
        if (r.contains("body") && !r["body"].is_null()) {
            const Json &b = r["body"];
            static const QStringList modes{"raw", "urlencoded", "formdata", "file", "graphql"};
            if (b.contains("mode") && !modes.contains(QString::fromStdString(b["mode"].get<std::string>()))) bad("body mode");
            for (const char *rows : {"urlencoded", "formdata"})
                if (b.contains(rows))
                    for (const Json &row : b[rows])
                        if (!row.contains("key")) bad(std::string(rows) + " row without key");
        }
    }
    if (k == "auth") {
        static const QStringList types{"apikey", "awsv4", "basic", "bearer", "digest", "edgegrid", "hawk", "noauth", "oauth1", "oauth2", "ntlm"};
        if (!j.contains("type") || !types.contains(QString::fromStdString(j["type"].get<std::string>()))) return bad("auth type");
        for (const auto &[name, params] : j.items()) {
            if (name == "type") continue;
            if (!params.is_array()) {
                bad(name + " is not a list of attributes");
                continue;
            }
            for (const Json &a : params)
                if (!a.is_object() || !a.contains("key")) bad(name + " attribute without key");
        }
    }
}

QStringList schemaProblems(const Json &file) {
    QStringList out;
    schemaProblems(file, "$", "file", out);
    return out;
}

// A v2.0 file as Postman wrote them: auth kinds as objects of name to value.
const char *kVersion20 = R"({
  "info":{"name":"Old auth","_postman_id":"p","schema":"https://schema.getpostman.com/json/collection/v2.0.0/collection.json"},
  "auth":{"type":"bearer","bearer":{"token":"COLLECTION-TOKEN"}},
  "item":[
    {"name":"basic post","request":{"url":"https://echo.test/post","method":"POST",
      "auth":{"type":"basic","basic":{"username":"u20","password":"p20","saveHelperData":true,"showPassword":false}},
      "header":[{"key":"Content-Type","value":"application/json"}],
      "body":{"mode":"raw","raw":"{\"order\":1}"}}},
    {"name":"digest","request":{"url":"https://echo.test/d","method":"GET",
      "auth":{"type":"digest","digest":{"username":"du","password":"dp","realm":"r","nonce":"","algorithm":"MD5"}}}},
    {"name":"key","request":{"url":"https://echo.test/k","method":"GET",
      "auth":{"type":"apikey","apikey":{"key":"X-Key","value":"kv","in":"header"}}}},
    {"name":"inherits","request":{"url":"https://echo.test/i","method":"DELETE"}}
  ]})";

} // namespace

TEST(PostmanCollectionExportTest, VersionTwoAuthObjectsReadAsFieldsAndExportAsValidVersionTwoOne) {
    const File f = readText(kVersion20);
    ASSERT_EQ(f.drafts.size(), 4);
    const struct {
        const char *authType;
        QString user, pass, token;
        const char *raw;
    } expected[] = {
        {"Basic Auth", "u20", "p20", "", "{\"order\":1}"},
        {"Digest Auth", "du", "dp", "", ""},
        {"API Key", "", "", "kv", ""},
        {"Bearer Token", "", "", "COLLECTION-TOKEN", ""},
    };
    QList<ApiRequest> requests;
    for (qsizetype i = 0; i < f.drafts.size(); ++i) {
        const Draft &d = f.drafts[i];
        const auto body = RestStoredRequest::readBody(d.body);
        const auto &e = expected[i];
        EXPECT_EQ(body.auth.authType, e.authType) << d.name.toStdString();
        EXPECT_EQ(body.auth.authUser + body.auth.authDigestUser, e.user) << d.name.toStdString();
        EXPECT_EQ(body.auth.authPass + body.auth.authDigestPass, e.pass) << d.name.toStdString();
        EXPECT_EQ(body.auth.authToken + body.auth.apiKeyValue, e.token) << d.name.toStdString();
        EXPECT_EQ(body.rawBody, e.raw) << "the auth never becomes the body: " << d.name.toStdString();
        EXPECT_FALSE(body.rawBody.contains("username")) << d.name.toStdString();
        ApiRequest r = request(QString::number(i), d.name, "c1", std::nullopt, d.method, d.url);
        r.headers = d.headers;
        r.body = d.body;
        requests << r;
    }
    // Stored before v2.0 objects were read as rows: exported as rows all the same.
    ApiRequest stored = request("s", "stored object", "c1");
    stored.body = R"({"_postman_auth":{"type":"bearer","bearer":{"token":"OLD"}}})";
    EXPECT_EQ(RestStoredRequest::readBody(stored.body).auth.authToken, "OLD");
    requests << stored;

    const Json file = collectionFile(collection("c1", "Old auth"), {}, requests);
    EXPECT_EQ(schemaProblems(file), QStringList());
    const File back = read(QByteArray::fromStdString(file.dump()));
    for (const Draft &d : back.drafts) {
        const auto before = RestStoredRequest::readBody(requests[std::find_if(requests.begin(), requests.end(), [&](const ApiRequest &r) {
                                                                     return r.name == d.name;
                                                                 }) - requests.begin()]
                                                            .body);
        const auto after = RestStoredRequest::readBody(d.body);
        EXPECT_EQ(after.auth.authType, before.auth.authType) << d.name.toStdString();
        EXPECT_EQ(after.auth.authToken, before.auth.authToken) << d.name.toStdString();
        EXPECT_EQ(after.auth.authUser, before.auth.authUser) << d.name.toStdString();
        EXPECT_EQ(after.rawBody, before.rawBody) << d.name.toStdString();
    }
}

TEST(PostmanCollectionExportTest, CollectionVariablesGoOutAndReadBackAlike) {
    const File in = readText(R"({"info":{"name":"V"},"item":[{"name":"r","request":{"url":"{{base}}/x"}}],"variable":[
        {"key":"base","value":"https://x","description":"the host"},{"key":"n","value":3,"disabled":true},{"key":"empty","value":""}]})");
    const QList<EnvVariable> vars = environmentVariables(in.variables);
    ApiRequest r = request("r", "r", "c1", std::nullopt, "GET", "{{base}}/x");
    const Json file = collectionFile(collection("c1", "V"), {}, {r}, true, {}, vars);
    EXPECT_EQ(schemaProblems(file), QStringList());
    const QList<EnvVariable> back = environmentVariables(read(QByteArray::fromStdString(file.dump())).variables);
    ASSERT_EQ(back.size(), vars.size());
    for (qsizetype i = 0; i < vars.size(); ++i) {
        EXPECT_EQ(back[i].key, vars[i].key);
        EXPECT_EQ(back[i].value, vars[i].value);
        EXPECT_EQ(back[i].enabled, vars[i].enabled);
        EXPECT_EQ(back[i].description.value_or(""), vars[i].description.value_or(""));
    }
    EXPECT_FALSE(collectionFile(collection("c1", "V"), {}, {r}).contains("variable")) << "none: no empty list";
}

TEST(PostmanCollectionExportTest, WorkspaceFileShapes) {
    const ApiCollection one = collection("c1", "One"), two = collection("c2", "Two");
    const QList<ApiFolder> folders{{"f1", "Top", "c1", std::nullopt}, {"f2", "Sub", "c1", "f1"}};
    const QList<ApiRequest> requests{request("r1", "list", "c1", std::nullopt, "GET", "https://a/x"),
                                     request("r2", "same", "c2", std::nullopt, "GET", "https://a/x"),
                                     request("r3", "nested", "c1", "f2", "POST", "https://a/deep")};
    const QList<SavedResponse> responses{saved("s1", "GET", "https://a/x"), saved("s2", "PUT", "https://a/orphan"),
                                         saved("s3", "PUT", "https://a/orphan"), saved("s4", "POST", "https://a/deep")};

    const Json single = workspaceFile({one}, folders, requests, {});
    EXPECT_EQ(single["info"]["name"], "One") << "one collection is the top level";
    EXPECT_FALSE(single["info"].contains("description"));
    EXPECT_EQ(single["item"][1]["item"][0]["item"][0]["name"], "nested") << "sub-folders nested";

    const Json both = workspaceFile({one, two}, folders, requests, responses);
    ASSERT_EQ(both["collections"].size(), 3u);
    EXPECT_EQ(both["collections"][0]["item"][0]["response"][0]["id"], "s1");
    EXPECT_EQ(both["collections"][1]["item"][0]["response"][0]["id"], "s1") << "listed under both requests";
    const Json &r = both["collections"][0]["item"][0]["response"][0];
    EXPECT_EQ(r["status"], "404 Not Found");
    EXPECT_EQ(r["code"], 404);
    EXPECT_EQ(r["_response_time_ms"], 12);
    EXPECT_EQ(both["collections"][0]["item"][1]["item"][0]["item"][0]["response"][0]["id"], "s4") << "a nested request matches";
    const Json &orphans = both["collections"][2];
    EXPECT_EQ(orphans["info"]["_postman_id"], "wrenfold_saved_responses");
    EXPECT_EQ(orphans["info"]["name"], "_Saved Responses");
    ASSERT_EQ(orphans["item"].size(), 2u);
    EXPECT_EQ(orphans["item"][1]["response"][0]["id"], "s3");
    EXPECT_FALSE(orphans["item"][0]["request"].contains("body"));

    const Json onlyResponses = workspaceFile({}, {}, {}, {responses[1]});
    EXPECT_EQ(onlyResponses["info"]["name"], "_Saved Responses");
    EXPECT_TRUE(workspaceFile({}, {}, {}, {}).is_null());
    const Json noMatch = workspaceFile({one}, folders, {request("r9", "lone", "c1")}, {});
    EXPECT_FALSE(noMatch["item"][0].contains("response"));
}

} // namespace postman_collection_test
