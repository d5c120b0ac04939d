#include <QNetworkAccessManager>
#include <QProcess>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/services/api_workspace/collection_share_service.h"
#include "domain/services/db/http_call.h"
#include "support/await.h"
#include "support/loopback_http_server.h"
#include "support/qt_printers.h"

namespace collection_share_service_test {

namespace {
using Share = CollectionShareService;
using testawait::await;
using testawait::failureOf;

const QString kAllFailed = QStringLiteral("Semua layanan upload tidak tersedia. Coba lagi nanti.");

Json sampleCollection() {
    return Json::parse(R"({"id":"c1","name":"Shop","description":null,"sortOrder":0,"updatedAt":"2024-01-01T00:00:00.000"})");
}

QString decodeFailure(const QString &payload) {
    try {
        Share::decodeBundle(payload);
    } catch (const AppException &e) {
        return e.message();
    }
    return QString();
}

QString payloadOf(const QByteArray &bytes) {
    return QString::fromLatin1(Share::gzip(bytes).toBase64(QByteArray::Base64UrlEncoding));
}

Share::Endpoints at(const LoopbackHttpServer &server, int timeoutMs = 2000) {
    return {server.baseUrl(), server.baseUrl(), server.baseUrl() + "/", timeoutMs};
}
} // namespace

TEST(CollectionShareServiceTest, EncodeDecodeRoundTripKeepsKeyOrderAndIsRealGzip) {
    const Json request = Json::parse(R"({"zeta":1,"alpha":{"b":2,"a":[3,"ü"]},"id":"r1","name":"List"})");
    const Json bundle =
        Share::buildBundle(sampleCollection(), {Json::parse(R"({"id":"f","name":"F","collectionId":"c1"})")}, {request});
    QStringList keys;
    for (const auto &[k, v] : bundle.items()) keys << QString::fromStdString(k);
    EXPECT_EQ(keys, QStringList({"version", "source", "exportedAt", "collection", "folders", "requests"}));
    EXPECT_EQ(bundle["version"], 1);
    EXPECT_EQ(bundle["source"], "Wrenfold");

    const QString payload = Share::encodeBundle(bundle);
    EXPECT_FALSE(payload.contains('\n'));
    EXPECT_FALSE(payload.contains('+') || payload.contains('/'));
    EXPECT_EQ(payload.size() % 4, 0) << "padded";
    EXPECT_EQ(Share::shareText(payload).indexOf(payload), 18);
    const Json back = Share::decodeBundle(payload);
    EXPECT_EQ(back.dump(), bundle.dump());

    QProcess gunzip;
    gunzip.start("gzip", {"-d", "-c"});
    ASSERT_TRUE(gunzip.waitForStarted(10000));
    gunzip.write(QByteArray::fromBase64(payload.toLatin1(), QByteArray::Base64UrlEncoding));
    gunzip.closeWriteChannel();
    ASSERT_TRUE(gunzip.waitForFinished(10000));
    EXPECT_EQ(gunzip.exitCode(), 0);
    EXPECT_EQ(gunzip.readAllStandardOutput(), QByteArray::fromStdString(bundle.dump()));
}

TEST(CollectionShareServiceTest, DecodingNamesTheStepThatFailed) {
    struct Case {
        QString payload;
        const char *contains;
    };
    const Case cases[] = {
        {"not base64!", "base64url"},
        {QString::fromLatin1(QByteArray("plain bytes").toBase64(QByteArray::Base64UrlEncoding)), "gzip"},
        {payloadOf("\xff\xfe{}"), "UTF-8"},
        {payloadOf("{\"a\":"), "JSON"},
        {payloadOf("[1,2]"), "objek"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(decodeFailure(c.payload).contains(c.contains)) << decodeFailure(c.payload).toStdString();
    // A gzip bomb stops at the cap instead of filling memory.
    const QByteArray zeros(Share::kMaxBytes + 1, ' ');
    EXPECT_TRUE(decodeFailure(payloadOf("{\"a\":\"\"}" + zeros)).contains("terlalu besar"));
    EXPECT_EQ(decodeFailure(payloadOf("{\"a\":1}")), "");
}

TEST(CollectionShareServiceTest, CredentialsAreRemovedBeforeTheBundleLeaves) {
    const Json arrayHeaders =
        Json::parse(R"({"id":"r1","name":"a","headers":"[{\"key\":\"Authorization\",\"value\":\"Bearer SECRET1\"},)"
                    R"({\"key\":\"X-Api-Key\",\"value\":\"SECRET2\"},{\"key\":\"Content-Type\",\"value\":\"text/plain\"},)"
                    R"({\"key\":\"x-auth-TOKEN\",\"value\":\"SECRET3\",\"disabled\":true}]","body":"hello"})");
    const Json objectHeaders =
        Json::parse(R"({"id":"r2","name":"b","headers":"{\"Cookie\":\"sid=SECRET4\",\"Proxy-Authorization\":\"Basic SECRET5\",)"
                    R"(\"client_secret\":\"SECRET6\",\"Accept\":\"*/*\"}","body":""})");
    const Json postmanBody =
        Json::parse(R"({"id":"r3","name":"c","headers":"{}","body":"{\"mode\":\"raw\",\"raw\":\"keep me\",\"_postman_auth\":)"
                    R"({\"type\":\"bearer\",\"bearer\":[{\"key\":\"token\",\"value\":\"SECRET7\",\"type\":\"string\"}],)"
                    R"(\"basic\":{\"username\":\"SECRET8\",\"password\":\"SECRET9\"}}}"})");
    const Json plain = Json::parse(R"({"id":"r4","name":"d","headers":"not json","body":"token=visible"})");
    int removed = -1;
    const Json bundle = Share::buildBundle(sampleCollection(), {}, {arrayHeaders, objectHeaders, postmanBody, plain}, &removed);
    EXPECT_EQ(removed, 9);
    const QString text = QString::fromStdString(bundle.dump());
    for (const char *secret : {"SECRET1", "SECRET2", "SECRET3", "SECRET4", "SECRET5", "SECRET6", "SECRET7", "SECRET8", "SECRET9"})
        EXPECT_FALSE(text.contains(secret)) << secret;
    for (const char *kept : {"text/plain", "*/*", "keep me", "token=visible", "not json", "Authorization", "bearer"})
        EXPECT_TRUE(text.contains(kept)) << kept;

    LoopbackHttpServer server([](const HttpExchange &) { return HttpAnswer{200, "https://drop.test/x", "text/plain"}; });
    const QString payload = Share::encodeBundle(bundle);
    EXPECT_EQ(await(Share::uploadToPublicPaste(payload, at(server))), "https://drop.test/x");
    const QByteArray uploaded = server.requests().value(0).body;
    EXPECT_TRUE(uploaded.startsWith("WRENFOLD_SHARE_V1\n"));
    EXPECT_FALSE(QString::fromStdString(Share::decodeBundle(QString::fromUtf8(uploaded.mid(18))).dump()).contains("SECRET"));
}

// A collection with twelve secrets planted where collections keep them; none may reach the
// paste service, each is listed, and the collection still reads with {{variables}} instead.
TEST(CollectionShareServiceTest, EveryPlantedSecretIsReplacedWithAVariableAndListed) {
    using Place = Share::Replaced::Place;
    struct Case {
        const char *secret;
        const char *url;
        const char *headers;
        const char *body;
        Place place;
        const char *key;
        const char *variable;
    };
    const Case cases[] = {
        {"S01", "https://a.test/x", R"([{"key":"Authorization","value":"Bearer S01"}])", "", Place::header, "Authorization",
         "authorization"},
        {"S02", "https://a.test/x", R"({"X-Api-Key":"S02"})", "", Place::header, "X-Api-Key", "x_api_key"},
        {"S03", "https://a.test/x", "[]",
         R"({"mode":"raw","raw":"","_postman_auth":{"type":"bearer","bearer":[{"key":"token","value":"S03","type":"string"}]}})",
         Place::auth, "token", "token"},
        {"S04", "https://a.test/x?page=2&api_key=S04", "[]", "", Place::query, "api_key", "api_key"},
        {"S05", "https://a.test/x?access_token=S05#top", "[]", "", Place::query, "access_token", "access_token"},
        {"S06", "https://a.test/x", "[]", R"({"mode":"urlencoded","urlencoded":[{"key":"client_secret","value":"S06"}]})",
         Place::body, "client_secret", "client_secret"},
        {"S07", "https://a.test/x", "[]", R"({"mode":"formdata","formdata":[{"key":"Password","value":"S07","type":"text"}]})",
         Place::body, "Password", "password"},
        {"S08", "https://a.test/x", "[]", R"({"mode":"raw","raw":"{\"user\":{\"name\":\"n\",\"client_secret\":\"S08\"}}"})",
         Place::body, "client_secret", "client_secret"},
        {"S09", "https://a.test/x", "[]", R"([{"login":"n","password":"S09"}])", Place::body, "password", "password"},
        {"S10", "https://a.test/x", R"([{"key":"X-Auth","value":"S10"}])", "", Place::header, "X-Auth", "x_auth"},
        {"S11", "https://a.test/x", R"({"X-Password":"S11"})", "", Place::header, "X-Password", "x_password"},
        {"S12", "https://n:S12@a.test/x", "[]", "", Place::urlPassword, "password", "url_password"},
    };
    QList<Json> requests;
    // Named by where the secret sits, so only the secret itself spells "S…".
    const auto nameOf = [](const Case &c) { return QString::fromLatin1(c.secret).replace('S', "planted "); };
    for (const Case &c : cases)
        requests << Json{{"id", nameOf(c)}, {"name", nameOf(c)}, {"url", c.url}, {"headers", c.headers}, {"body", c.body}};
    // Kept: names that are not secrets, values that are already variables, empty values.
    requests << Json{{"id", "k"},
                     {"name", "kept"},
                     {"url", "https://{{host}}/x?page=3&token={{token}}"},
                     {"headers", R"([{"key":"Accept","value":"text/csv"},{"key":"X-Token","value":""}])"},
                     {"body", R"({"mode":"urlencoded","urlencoded":[{"key":"grant_type","value":"client_credentials"}]})"}};
    int removed = -1;
    QList<Share::Replaced> replaced;
    const Json bundle = Share::buildBundle(sampleCollection(), {}, requests, &removed, &replaced);
    // The URL's user goes with its password: "user:pass@" is one credential.
    QList<Share::Replaced> expected;
    for (const Case &c : cases) {
        if (c.place == Place::urlPassword) expected.append({nameOf(c), Place::urlUser, "user", "url_user"});
        expected.append({nameOf(c), c.place, c.key, c.variable});
    }
    EXPECT_EQ(removed, expected.size());
    ASSERT_EQ(replaced.size(), expected.size());
    const QString text = QString::fromStdString(bundle.dump());
    for (qsizetype i = 0; i < expected.size(); ++i) EXPECT_EQ(replaced[i], expected[i]) << expected[i].request.toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        EXPECT_FALSE(text.contains(c.secret)) << c.secret;
        EXPECT_TRUE(QString::fromStdString(bundle["requests"][i].dump()).contains(QStringLiteral("{{%1}}").arg(c.variable)))
            << c.secret;
    }
    for (const char *kept : {"{{host}}", "page=3", "token={{token}}", "text/csv", "client_credentials", "page=2&api_key=", "#top",
                             "https://{{url_user}}:{{url_password}}@a.test/x"})
        EXPECT_TRUE(text.contains(kept)) << kept;
    // Raw JSON stays JSON; a url-encoded raw body is read as pairs when the request says so.
    EXPECT_TRUE(json::parse(QString::fromStdString(bundle["requests"][8]["body"].get<std::string>())));
    Json form{{"name", "f"},
              {"headers", R"({"Content-Type":"application/x-www-form-urlencoded"})"},
              {"body", "user=n&pwd=hunter%202&x=1"}};
    EXPECT_EQ(Share::stripCredentials(form), 1);
    EXPECT_EQ(form["body"], "user=n&pwd={{pwd}}&x=1");

    LoopbackHttpServer server([](const HttpExchange &) { return HttpAnswer{200, "https://drop.test/y", "text/plain"}; });
    EXPECT_EQ(await(Share::uploadToPublicPaste(Share::encodeBundle(bundle), at(server))), "https://drop.test/y");
    const QString uploaded =
        QString::fromStdString(Share::decodeBundle(QString::fromUtf8(server.requests().value(0).body.mid(18))).dump());
    for (const Case &c : cases) EXPECT_FALSE(uploaded.contains(c.secret)) << c.secret;
}

TEST(CollectionShareServiceTest, SecretNamesAndTheirVariables) {
    const struct {
        const char *key;
        bool secret;
        const char *variable;
    } cases[] = {
        {"X-Session-Id", true, "x_session_id"}, {"Set-Cookie", true, "set_cookie"}, {"aws_Signature", true, "aws_signature"},
        {"db_passwd", true, "db_passwd"},       {"CREDENTIALS", true, "credentials"}, {"Accept", false, "accept"},
        {"page", false, "page"},                {"--", false, "secret"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Share::isSecretName(c.key), c.secret) << c.key;
        EXPECT_EQ(Share::variableFor(c.key), c.variable) << c.key;
    }
}

TEST(CollectionShareServiceTest, UploadTriesTheThreeServicesInOrder) {
    struct Case {
        const char *what;
        HttpAnswer drop, paste, form;
        QString expected; // "%base%" stands for the server's address; empty for the failure
        int requests;
    };
    const HttpAnswer down{503, "busy", "text/plain"};
    const Case cases[] = {
        {"the file drop answers", {200, " https://drop.test/a \n", "text/plain"}, down, down, "https://drop.test/a", 1},
        {"the paste answers", down, {200, R"({"key":"k1"})"}, down, "%base%/raw/k1", 2},
        {"a paste of the wrong shape",
         down,
         {200, R"({"id":"k1"})"},
         {201, "https://form.test/b\n", "text/plain"},
         "https://form.test/b.txt",
         3},
        {"an empty drop answer",
         {200, "  ", "text/plain"},
         {200, R"({"key":7})"},
         {201, "https://form.test/c", "text/plain"},
         "https://form.test/c.txt",
         3},
        {"a 200 from the form service", down, down, {200, "https://form.test/d", "text/plain"}, "", 3},
        {"a drop that hangs", {.silent = true}, {200, R"({"key":"k2"})"}, down, "%base%/raw/k2", 2},
    };
    for (const Case &c : cases) {
        LoopbackHttpServer server([&c](const HttpExchange &ex) {
            if (ex.path == "/wrenfold_collection.txt") return c.drop;
            if (ex.path == "/documents") return c.paste;
            if (ex.path == "/api/v2/") return c.form;
            return HttpAnswer{404, "?"};
        });
        const auto upload = Share::uploadToPublicPaste("PAYLOAD", at(server, 700));
        if (c.expected.isEmpty()) {
            EXPECT_EQ(failureOf(upload), kAllFailed) << c.what;
        } else {
            QString expected = c.expected;
            expected.replace("%base%", server.baseUrl());
            EXPECT_EQ(await(upload), expected) << c.what;
        }
        EXPECT_EQ(server.requests().size(), c.requests) << c.what;
    }
}

TEST(CollectionShareServiceTest, EachServiceGetsItsOwnShape) {
    LoopbackHttpServer server([](const HttpExchange &) { return HttpAnswer{500, "no", "text/plain"}; });
    EXPECT_EQ(failureOf(Share::uploadToPublicPaste("P+/=ü", at(server))), kAllFailed);
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 3);
    EXPECT_EQ(reqs[0].method, "PUT");
    EXPECT_EQ(reqs[0].path, "/wrenfold_collection.txt");
    EXPECT_EQ(reqs[0].header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(reqs[0].body, QString("WRENFOLD_SHARE_V1\nP+/=ü").toUtf8());
    EXPECT_EQ(reqs[1].method, "POST");
    EXPECT_EQ(reqs[1].path, "/documents");
    EXPECT_EQ(reqs[1].header("Content-Type"), "text/plain");
    EXPECT_EQ(reqs[1].body, reqs[0].body);
    EXPECT_EQ(reqs[2].method, "POST");
    EXPECT_EQ(reqs[2].path, "/api/v2/");
    EXPECT_EQ(reqs[2].header("Content-Type"), "application/x-www-form-urlencoded");
    const QUrlQuery form(QString::fromUtf8(reqs[2].body));
    EXPECT_EQ(form.queryItemValue("content", QUrl::FullyDecoded), "WRENFOLD_SHARE_V1\nP+/=ü");
    EXPECT_EQ(form.queryItemValue("syntax"), "text");
    EXPECT_EQ(form.queryItemValue("expiry_days"), "365");
}

TEST(CollectionShareServiceTest, FetchChecksTheHeaderLineExactly) {
    struct Case {
        HttpAnswer answer;
        QString payload; // empty: the failure below
        QString failure;
    };
    const Case cases[] = {
        {{200, "WRENFOLD_SHARE_V1\nABC=", "text/plain"}, "ABC=", ""},
        {{200, " \n WRENFOLD_SHARE_V1\n  ABC= \n\n", "text/plain"}, "ABC=", ""},
        {{200, "WRENFOLD_SHARE_V1\r\nABC=", "text/plain"}, "", "Bukan format Wrenfold Share yang valid"},
        {{200, "<html>hello</html>", "text/html"}, "", "Bukan format Wrenfold Share yang valid"},
        {{200, "WRENFOLD_SHARE_V2\nABC=", "text/plain"}, "", "Bukan format Wrenfold Share yang valid"},
        {{404, "WRENFOLD_SHARE_V1\nABC=", "text/plain"}, "", "Gagal mengambil data (404)"},
        {{500, "", "text/plain"}, "", "Gagal mengambil data (500)"},
    };
    for (const Case &c : cases) {
        LoopbackHttpServer server([&c](const HttpExchange &) { return c.answer; });
        const auto fetched = Share::fetchFromUrl("  " + server.baseUrl() + "/raw/x \n");
        if (c.failure.isEmpty())
            EXPECT_EQ(await(fetched), c.payload);
        else
            EXPECT_EQ(failureOf(fetched), c.failure);
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests()[0].path, "/raw/x");
    }
    EXPECT_EQ(failureOf(Share::fetchFromUrl("file:///etc/passwd")), "URL harus diawali http:// atau https://");
}

TEST(CollectionShareServiceTest, FetchFailsOnSilenceAndOnAnswersPastTheCap) {
    LoopbackHttpServer server([](const HttpExchange &) { return HttpAnswer{.silent = true}; });
    EXPECT_TRUE(failureOf(Share::fetchFromUrl(server.baseUrl() + "/x", 300)).startsWith("Batas waktu"));

    LoopbackHttpServer big([](const HttpExchange &) { return HttpAnswer{200, QByteArray(5000, 'x'), "text/plain"}; });
    QNetworkAccessManager manager;
    const auto capped = HttpCall::send(&manager, QNetworkRequest(QUrl(big.baseUrl())), "GET", std::nullopt, 5000, 1000);
    EXPECT_EQ(failureOf(capped), "Jawaban terlalu besar: lebih dari 1000 byte");
    const auto fits = HttpCall::send(&manager, QNetworkRequest(QUrl(big.baseUrl())), "GET", std::nullopt, 5000, 5000);
    EXPECT_EQ(await(fits).body.size(), 5000);
}

} // namespace collection_share_service_test
