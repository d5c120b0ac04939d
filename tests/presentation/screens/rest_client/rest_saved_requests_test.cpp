// Opening saved requests in tabs and what a save of a tab writes: stored headers and bodies of
// every shape open without losing the request, and saving then opening gives the tab back.
#include <gtest/gtest.h>

#include "domain/services/rest_client/rest_stored_request.h"
#include "presentation/screens/rest_client/rest_client_state.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "support/qt_printers.h"

namespace rest_saved_requests_test {

namespace {

ApiRequest stored(const QString &headers, const QString &body, const QString &method = "GET") {
    ApiRequest r;
    r.id = "req-1";
    r.collectionId = "col-1";
    r.name = "Users";
    r.url = "https://api.test/users";
    r.method = method;
    r.headers = headers;
    r.body = body;
    return r;
}

// "key=value" per row, "!" before a switched-off row.
QStringList rowsOf(const FormRows &rows) {
    QStringList out;
    for (const auto &row : rows) out << (row->enabled ? QString() : QStringLiteral("!")) + row->key + "=" + row->value;
    return out;
}

const TabSnapshot &opened(RestClientState &s, const ApiRequest &r) {
    s.loadSavedRequest(r, false);
    return s.activeTab();
}

} // namespace

TEST(RestOpenSavedRequest, HeaderForms) {
    struct Case {
        const char *headers;
        QStringList rows;
    } cases[] = {
        {"[]", {"Content-Type=application/json", "Accept=application/json", "="}},
        {"{}", {"Content-Type=application/json", "Accept=application/json", "="}},
        {R"({"X-Count": 1})", {"X-Count=1", "="}},
        {R"([{"key":"A","value":"1","disabled":true},{"value":"no key"},{"key":"B","value":"2"}])", {"!A=1", "B=2", "="}},
        {"not json", {"Content-Type=application/json", "Accept=application/json", "="}},
        {R"([1, 2])", {"Content-Type=application/json", "Accept=application/json", "="}},
        {"", {"Content-Type=application/json", "Accept=application/json", "="}},
    };
    for (const Case &c : cases) {
        RestClientState s;
        EXPECT_EQ(rowsOf(opened(s, stored(c.headers, "")).headerRows), c.rows) << c.headers;
    }
}

TEST(RestOpenSavedRequest, BodyForms) {
    struct Case {
        QString body;
        QString bodyType;
        QString rawBody;
        QString subType;
    } cases[] = {
        {"{}", "none", "", "JSON"},
        {"null", "none", "", "JSON"},
        {R"({"name":"x"})", "raw", R"({"name":"x"})", "JSON"},
        {"plain text, not JSON", "raw", "plain text, not JSON", "JSON"},
        {"", "none", "", "JSON"},
        {"[1,2]", "raw", "[1,2]", "JSON"},
        {R"({"mode":"raw","raw":"<a/>","options":{"raw":{"language":"xml"}}})", "raw", "<a/>", "XML"},
        {R"({"mode":"raw","raw":"<p/>","options":{"raw":{"language":"html"}}})", "raw", "<p/>", "HTML"},
        {R"({"mode":"raw","raw":"hi","options":{"raw":{"language":"text"}}})", "raw", "hi", "Text"},
        {R"({"mode":"raw","raw":"x","options":{"raw":{"language":"graphql"}}})", "raw", "x", "JSON"},
        {R"({"mode":"raw","raw":null})", "raw", "", "JSON"},
        {R"({"mode":"binary"})", "binary", "", "JSON"},
        {R"({"mode":"file"})", "none", "", "JSON"},
        {R"({"mode":null})", "none", "", "JSON"},
        {R"({"_postman_auth":{"type":"bearer","bearer":[]}})", "none", "", "JSON"},
        // Failing part way: the stored text as a raw body.
        {R"({"mode":"raw","raw":5})", "raw", R"({"mode":"raw","raw":5})", "JSON"},
        {R"({"mode":"formdata","formdata":"x"})", "raw", R"({"mode":"formdata","formdata":"x"})", "JSON"},
    };
    for (const Case &c : cases) {
        RestClientState s;
        const TabSnapshot &t = opened(s, stored("{}", c.body));
        EXPECT_EQ(t.bodyType, c.bodyType) << c.body.toStdString();
        EXPECT_EQ(t.rawBody, c.rawBody) << c.body.toStdString();
        EXPECT_EQ(t.rawSubType, c.subType) << c.body.toStdString();
    }
}

TEST(RestOpenSavedRequest, FormRowsKeepOnlyTheFileName) {
    RestClientState s;
    const TabSnapshot &t = opened(
        s, stored("{}", R"({"mode":"formdata","formdata":[{"key":"avatar","type":"FILE","src":"/home/u/pics/me.png"},)"
                        R"({"key":"note","value":"hi","description":"d","disabled":true}]})"));
    ASSERT_EQ(t.bodyType, "formData");
    ASSERT_EQ(t.formRows.size(), 3u);
    EXPECT_EQ(t.formRows[0]->type, "File");
    EXPECT_EQ(t.formRows[0]->fileName, QString("me.png"));
    EXPECT_FALSE(t.formRows[0]->filePath.has_value());
    EXPECT_EQ(t.formRows[1]->type, "Text");
    EXPECT_FALSE(t.formRows[1]->enabled);
    EXPECT_EQ(t.formRows[1]->description, "d");
    EXPECT_TRUE(t.formRows[2]->key.isEmpty());

    RestClientState u;
    const TabSnapshot &e = opened(u, stored("{}", R"({"mode":"urlencoded","urlencoded":[{"key":"a","value":"1","type":"file","src":"/x"}]})"));
    EXPECT_EQ(e.bodyType, "urlencoded");
    EXPECT_EQ(e.formRows[0]->type, "Text") << "no file rows in url-encoded bodies";
}

TEST(RestOpenSavedRequest, PostmanAuthKinds) {
    struct Case {
        QString auth;
        QString authType;
        QString token, user, pass, keyName, keyValue, addTo;
    } cases[] = {
        {R"({"type":"bearer","bearer":[{"key":"token","value":"T1"}]})", "Bearer Token", "T1", "", "", "X-API-Key", "", "header"},
        {R"({"type":"basic","basic":[{"key":"password","value":"p"},{"key":"username","value":"u"}]})", "Basic Auth", "", "u", "p",
         "X-API-Key", "", "header"},
        {R"({"type":"apikey","apikey":[{"key":"key","value":""},{"key":"value","value":"V"}]})", "API Key", "", "", "", "X-API-Key",
         "V", "header"},
        {R"({"type":"apikey","apikey":[{"key":"key","value":"k"},{"key":"in","value":"query"}]})", "API Key", "", "", "", "k", "",
         "query"},
        {R"({"type":"jwt","jwt":[{"key":"secret","value":"S"}]})", "JWT Bearer", "S", "", "", "X-API-Key", "", "header"},
        {R"({"type":"bearer","bearer":["junk",{"key":"token","value":7}]})", "Bearer Token", "7", "", "", "X-API-Key", "", "header"},
        {R"({"type":"noauth"})", "No Auth", "", "", "", "X-API-Key", "", "header"},
        {R"({"type":"hawk","hawk":[]})", "No Auth", "", "", "", "X-API-Key", "", "header"},
    };
    for (const Case &c : cases) {
        RestClientState s;
        const TabSnapshot &t = opened(s, stored("{}", R"({"mode":"raw","raw":"b","_postman_auth":)" + c.auth + "}"));
        EXPECT_EQ(t.authType, c.authType) << c.auth.toStdString();
        EXPECT_EQ(t.authToken, c.token) << c.auth.toStdString();
        EXPECT_EQ(t.authUser, c.user) << c.auth.toStdString();
        EXPECT_EQ(t.authPass, c.pass) << c.auth.toStdString();
        EXPECT_EQ(t.apiKeyName, c.keyName) << c.auth.toStdString();
        EXPECT_EQ(t.apiKeyValue, c.keyValue) << c.auth.toStdString();
        EXPECT_EQ(t.apiKeyAddTo, c.addTo) << c.auth.toStdString();
        EXPECT_EQ(t.rawBody, "b") << c.auth.toStdString();
    }
    RestClientState s;
    const TabSnapshot &t = opened(s, stored("{}", R"({"_postman_auth":{"type":"oauth2","oauth2":[{"key":"accessToken","value":"A"}]},)"
                                                  R"("mode":"raw","raw":1})"));
    EXPECT_EQ(t.authType, "OAuth 2.0") << "auth read before the body failed stays";
    EXPECT_EQ(t.authOAuthToken, "A");
    EXPECT_EQ(t.bodyType, "raw");
}

TEST(RestOpenSavedRequest, MethodsOpenAsThemselvesAndUnknownAsGet) {
    for (const char *m : {"GET", "POST", "PUT", "PATCH", "DELETE", "HEAD", "OPTIONS"}) {
        RestClientState s;
        EXPECT_EQ(opened(s, stored("{}", "", m)).method, m);
    }
    for (const char *m : {"get", "TRACE", ""}) {
        RestClientState s;
        EXPECT_EQ(opened(s, stored("{}", "", m)).method, "GET") << m;
    }
}

TEST(RestOpenSavedRequest, SameNameAndUrlOnlyActivatesTheOpenTab) {
    RestClientState s;
    EXPECT_TRUE(s.loadSavedRequest(stored("{}", "first"), false));
    s.bodyCtrl().setText("edited");
    s.switchToTab(0);
    ApiRequest other = stored("{}", "second");
    other.id = "req-2";
    EXPECT_FALSE(s.loadSavedRequest(other, false));
    EXPECT_EQ(s.tabs.size(), 2u);
    EXPECT_EQ(s.activeIndex, 1);
    EXPECT_EQ(s.activeTab().rawBody, "edited");
    EXPECT_EQ(s.activeTab().sourceRequestId, QString("req-1"));
}

TEST(RestOpenSavedRequest, NarrowWindowHidesTheSidebar) {
    RestClientState s;
    s.loadSavedRequest(stored("{}", ""), false);
    EXPECT_TRUE(s.showSidebar);
    ApiRequest r = stored("{}", "");
    r.name = "Other";
    s.loadSavedRequest(r, true);
    EXPECT_FALSE(s.showSidebar);
}

TEST(RestOpenSavedRequest, ExampleShownAsStored) {
    RestClientState s;
    SavedResponse ex;
    ex.statusCode = 201;
    ex.responseBody = QString::fromUtf8("{\"nama\":\"Señor 🚀 café\"}");
    ex.headers = {{"content-type", "application/json; charset=utf-8"}};
    ex.responseTimeMs = 42;
    s.activeTab().errorMsg = "old";
    s.showExample(ex);
    ASSERT_TRUE(s.activeTab().response.has_value());
    EXPECT_EQ(s.activeTab().response->bodyText, ex.responseBody);
    EXPECT_EQ(s.activeTab().response->statusCode, 201);
    EXPECT_EQ(s.activeTab().responseTimeUs, 42000);
    EXPECT_TRUE(s.activeTab().errorMsg.isEmpty());
}

// Save then open gives the tab back, for every body kind under several authentications.
TEST(RestSaveOpenRoundTrip, BodyKindsTimesAuthKinds) {
    const QStringList bodies = {"raw", "none", "formData", "urlencoded", "binary"};
    const QStringList auths = {"No Auth", "Bearer Token", "Basic Auth", "API Key", "Digest Auth", "JWT Bearer", "OAuth 2.0"};
    for (const QString &bodyType : bodies) {
        for (const QString &authType : auths) {
            RestClientState s;
            TabSnapshot &t = s.activeTab();
            t.bodyType = bodyType;
            t.rawSubType = "XML";
            s.bodyCtrl().setText("  <a>1</a>\n");
            t.formRows.clear();
            t.formRows.push_back(std::make_unique<FormRow>("k", "v", "desc"));
            t.formRows.push_back(std::make_unique<FormRow>("file", ""));
            t.formRows.back()->type = "File";
            t.formRows.back()->fileName = "pic.png";
            t.formRows.push_back(std::make_unique<FormRow>("off", "x"));
            t.formRows.back()->enabled = false;
            t.formRows.push_back(std::make_unique<FormRow>());
            t.authType = authType;
            s.authTokenCtrl().setText("tok");
            s.authUserCtrl().setText("user");
            s.authPassCtrl().setText("pw");
            s.apiKeyNameCtrl().setText("X-Key");
            s.apiKeyValueCtrl().setText("kv");
            t.apiKeyAddTo = "query";
            t.authOAuthToken = "oauth";
            s.authDigestUserCtrl().setText("du");
            s.authDigestPassCtrl().setText("dp");
            t.authDigestRealm = "realm";
            t.authJwtAlgorithm = "HS512";
            s.authJwtPayloadCtrl().setText("{\"a\":1}");
            const auto texts = s.savedTextsOfActive();

            RestClientState back;
            ApiRequest r = stored(texts.headers, texts.body);
            const TabSnapshot &o = opened(back, r);
            const std::string where = (bodyType + " × " + authType).toStdString();
            EXPECT_EQ(o.bodyType, bodyType) << where;
            EXPECT_EQ(o.authType, authType) << where;
            if (bodyType == "raw") {
                EXPECT_EQ(o.rawBody, "<a>1</a>") << where;
                EXPECT_EQ(o.rawSubType, authType == "No Auth" ? "JSON" : "XML") << where << ": plain text keeps no language";
            }
            if (bodyType == "formData" || bodyType == "urlencoded") {
                EXPECT_EQ(rowsOf(o.formRows), (QStringList{"k=v", "file=", "!off=x", "="})) << where;
                EXPECT_EQ(o.formRows[0]->description, "desc") << where;
                if (bodyType == "formData") {
                    EXPECT_EQ(o.formRows[1]->type, "File") << where;
                    EXPECT_EQ(o.formRows[1]->fileName, QString("pic.png")) << where;
                }
            }
            if (authType == "Bearer Token") {
                EXPECT_EQ(o.authToken, "tok") << where;
            }
            if (authType == "Basic Auth") {
                EXPECT_EQ(o.authUser + o.authPass, "userpw") << where;
            }
            if (authType == "API Key") {
                EXPECT_EQ(o.apiKeyName + o.apiKeyValue + o.apiKeyAddTo, "X-Keykvquery") << where;
            }
            if (authType == "Digest Auth") {
                EXPECT_EQ(o.authDigestUser + o.authDigestPass + o.authDigestRealm, "dudprealm") << where;
            }
            if (authType == "JWT Bearer") {
                EXPECT_EQ(o.authToken + o.authJwtAlgorithm + o.authJwtPayload, "tokHS512{\"a\":1}") << where;
            }
            if (authType == "OAuth 2.0") {
                EXPECT_EQ(o.authOAuthToken, "oauth") << where;
            }
        }
    }
}

TEST(RestSaveOpenRoundTrip, RawWithoutAuthIsThePlainTrimmedText) {
    RestClientState s;
    s.bodyCtrl().setText("  {\"a\": 1}  \n");
    EXPECT_EQ(s.savedTextsOfActive().body, "{\"a\": 1}");
    // A raw text that itself reads as a body object is kept as raw text all the same.
    s.bodyCtrl().setText(R"({"mode":"urlencoded"})");
    RestClientState back;
    EXPECT_EQ(opened(back, stored("{}", s.savedTextsOfActive().body)).rawBody, R"({"mode":"urlencoded"})");
}

TEST(RestSaveOpenRoundTrip, HeadersAreTheEnabledNamedRowsLaterWinning) {
    RestClientState s;
    TabSnapshot &t = s.activeTab();
    t.headerRows.clear();
    t.headerRows.push_back(std::make_unique<FormRow>("Accept", "a"));
    t.headerRows.push_back(std::make_unique<FormRow>("X-Off", "1"));
    t.headerRows.back()->enabled = false;
    t.headerRows.push_back(std::make_unique<FormRow>("", "orphan"));
    t.headerRows.push_back(std::make_unique<FormRow>("Authorization", "Bearer {{TOKEN}}"));
    t.headerRows.push_back(std::make_unique<FormRow>("Accept", "b"));
    s.urlCtrl().setText("  https://x.test/a  ");
    const auto texts = s.savedTextsOfActive();
    EXPECT_EQ(texts.headers, R"({"Accept":"b","Authorization":"Bearer {{TOKEN}}"})");
    EXPECT_EQ(texts.url, "https://x.test/a");
}

} // namespace rest_saved_requests_test
