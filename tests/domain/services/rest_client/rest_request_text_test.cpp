// The request editors' text rules: the query written from rows, bulk-edit lines, URL
// variables, header-name completion, the curl command (also run through sh and curl against
// the harness's httpbin) and the OAuth 1.0 signature.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "domain/services/rest_client/rest_auth.h"
#include "domain/services/rest_client/rest_request_text.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace rest_request_text_test {

namespace {

using Pairs = RestRequestText::Pairs;

TEST(RestRequestTextTest, UrlWithParamsEncodesAndCutsAtTheQuery) {
    struct Case {
        const char *name;
        QString url;
        Pairs params;
        QString expected;
    };
    const Case cases[] = {
        {"space as plus", "https://h.test/a", {{"q", "two words"}}, "https://h.test/a?q=two+words"},
        {"braces encoded", "https://h.test/a", {{"id", "{{userId}}"}}, "https://h.test/a?id=%7B%7BuserId%7D%7D"},
        {"old query and fragment replaced", " https://h.test/a?x=1#frag ", {{"y", "2"}}, "https://h.test/a?y=2"},
        {"no rows leaves the base", "https://h.test/a?x=1#frag", {}, "https://h.test/a"},
        {"unicode and reserved bytes", "h.test", {{"näme", "a&b=c"}}, "h.test?n%C3%A4me=a%26b%3Dc"},
        {"unreserved kept", "h.test", {{"a-b._~", "~x"}}, "h.test?a-b._~=~x"},
    };
    for (const Case &c : cases) EXPECT_EQ(RestRequestText::urlWithParams(c.url, c.params), c.expected) << c.name;
}

TEST(RestRequestTextTest, QueryParamsReadLenientlyAndKeepRepeats) {
    EXPECT_EQ(RestRequestText::queryParams("https://h.test/a?page=2&q=a+b&q=%7Bx%7D"),
              (Pairs{{"page", "2"}, {"q", "a b"}, {"q", "{x}"}}));
    EXPECT_EQ(RestRequestText::queryParams("https://h.test/a"), Pairs{});
    EXPECT_FALSE(RestRequestText::queryParams("http://[::1").has_value());
}

TEST(RestRequestTextTest, BulkLinesParseAtTheFirstColon) {
    struct Case {
        const char *name;
        QString text;
        Pairs expected;
    };
    const Case cases[] = {
        {"empty text", "", {}},
        {"key with empty value", "token:", {{"token", ""}}},
        {"no key", ": value", {}},
        {"no colon", "just words", {}},
        {"url with port keeps its colons", "callback: http://localhost:8080/x", {{"callback", "http://localhost:8080/x"}}},
        {"duplicates kept", "a: 1\na: 2", {{"a", "1"}, {"a", "2"}}},
        {"carriage return is a space", "a: 1\r\nb : 2 ", {{"a", "1"}, {"b", "2"}}},
        {"blank lines skipped", "\n\nx:y\n\n", {{"x", "y"}}},
    };
    for (const Case &c : cases) EXPECT_EQ(RestRequestText::parseBulk(c.text), c.expected) << c.name;
    EXPECT_EQ(RestRequestText::bulkText({{"a", "1"}, {"b", ""}}), "a: 1\nb: ");
}

TEST(RestRequestTextTest, VariableNamesAreDistinctInOrderAndWordsOnly) {
    EXPECT_EQ(RestRequestText::variableNames("{{base}}/users/{{id}}/{{base}}"), (QStringList{"base", "id"}));
    EXPECT_EQ(RestRequestText::variableNames("{{my-var}}/{{ spaced }}/{{"), QStringList{});
    EXPECT_EQ(RestRequestText::variableNames("x{{a_1}}y{{B2}}"), (QStringList{"a_1", "B2"}));
}

TEST(RestRequestTextTest, HeaderSuggestionsFollowTheFixedOrder) {
    ASSERT_EQ(RestRequestText::knownHeaderNames().size(), 81);
    EXPECT_EQ(RestRequestText::headerSuggestions("acc"),
              (QStringList{"Accept", "Accept-Charset", "Accept-Encoding", "Accept-Language", "Accept-Datetime",
                           "Access-Control-Allow-Credentials", "Access-Control-Allow-Headers", "Access-Control-Allow-Methods",
                           "Access-Control-Allow-Origin", "Access-Control-Request-Headers", "Access-Control-Request-Method"}));
    EXPECT_EQ(RestRequestText::headerSuggestions("x-mock"),
              (QStringList{"X-mock-match-request-body", "X-mock-match-request-headers", "X-mock-response-code",
                           "X-mock-response-name"}));
    EXPECT_EQ(RestRequestText::headerSuggestions("ACCEPT-"),
              (QStringList{"Accept-Charset", "Accept-Encoding", "Accept-Language", "Accept-Datetime"}));
    EXPECT_TRUE(RestRequestText::headerSuggestions(" acc").isEmpty());
    EXPECT_EQ(RestRequestText::headerSuggestions("").size(), 81);
}

TEST(RestRequestTextTest, CurlCommandCases) {
    struct Case {
        const char *name;
        QString url, method, headers, body, expected;
    };
    const Case cases[] = {
        {"GET drops the body", "  https://h.test/a  ", "GET", "{}", "x", "curl -X GET 'https://h.test/a'"},
        {"POST body on its own line", "https://h.test/a", "POST", "{}", "line one\nline two",
         "curl -X POST 'https://h.test/a' \\\n  -d 'line one line two'"},
        {"apostrophe escaped", "https://h.test/a", "PUT", "", "it's", "curl -X PUT 'https://h.test/a' \\\n  -d 'it'\\''s'"},
        {"headers in object order", "https://h.test/a", "GET", R"({"Z-First":"1","A-Second":"two"})", "",
         "curl -X GET 'https://h.test/a' \\\n  -H 'Z-First: 1' \\\n  -H 'A-Second: two'"},
        {"a list gives no header", "https://h.test/a", "GET", R"([{"a":1}])", "", "curl -X GET 'https://h.test/a'"},
        {"not JSON gives no header", "https://h.test/a", "GET", "nope", "", "curl -X GET 'https://h.test/a'"},
        {"variables kept", "{{base}}/x", "GET", "", "", "curl -X GET '{{base}}/x'"},
        {"HEAD drops the body", "https://h.test", "HEAD", "", "b", "curl -X HEAD 'https://h.test'"},
        {"DELETE keeps the body", "https://h.test", "DELETE", "", "b", "curl -X DELETE 'https://h.test' \\\n  -d 'b'"},
        {"quote in url and header", "https://h.test/o'k", "GET", R"({"X":"a'b"})", "",
         "curl -X GET 'https://h.test/o'\\''k' \\\n  -H 'X: a'\\''b'"},
        {"method with other characters quoted", "https://h.test", "M-1", "", "", "curl -X 'M-1' 'https://h.test'"},
        {"non-string member as text", "https://h.test", "GET", R"({"N":5})", "", "curl -X GET 'https://h.test' \\\n  -H 'N: 5'"},
    };
    for (const Case &c : cases) EXPECT_EQ(RestRequestText::curlCommand(c.url, c.method, c.headers, c.body), c.expected) << c.name;
}

// The command goes through a real shell and curl, and httpbin echoes what arrived.
TEST(RestRequestTextTest, CurlCommandReachesHttpbinAsShown) {
    WF_REQUIRE_SERVER(httpbin, "HTTPBIN");
    if (QStandardPaths::findExecutable("curl").isEmpty()) GTEST_SKIP() << "curl not installed";
    const QString base = QStringLiteral("http://%1:%2/anything/p").arg(httpbin.host).arg(httpbin.port);
    struct Case {
        QString method, headers, body, expectedData;
    };
    const Case cases[] = {
        {"POST", R"({"Content-Type":"application/json","X-Quote":"it's","X-Spaces":"a  b"})", "{\n  \"name\": \"O'Brien\"\n}", "{   \"name\": \"O'Brien\" }"},
        {"PUT", R"({"Content-Type":"text/plain; charset=utf-8","X-Place":"Jalan Malioboro"})", "kota: Yogyakarta ☕", "kota: Yogyakarta ☕"},
        {"DELETE", R"({"Content-Type":"text/plain"})", "x", "x"},
        {"GET", "{}", "dropped", ""},
    };
    for (const Case &c : cases) {
        const QString command = RestRequestText::curlCommand(base, c.method, c.headers, c.body) + QStringLiteral(" -s --max-time 10");
        QProcess sh;
        sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        ASSERT_TRUE(sh.waitForFinished(15000)) << command.toStdString();
        ASSERT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
        const QJsonObject echo = QJsonDocument::fromJson(sh.readAllStandardOutput()).object();
        EXPECT_EQ(echo.value("method").toString(), c.method);
        EXPECT_EQ(echo.value("data").toString(), c.expectedData) << c.method.toStdString();
        const QJsonObject sent = QJsonDocument::fromJson(c.headers.toUtf8()).object();
        const QJsonObject got = echo.value("headers").toObject();
        for (auto it = sent.begin(); it != sent.end(); ++it)
            EXPECT_EQ(got.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
    }
}

// RFC 5849 section 3.4.1.1: its request (without the token secret's part) and its base string.
TEST(RestRequestTextTest, OAuth1BaseStringOfTheRfcExample) {
    const QUrl url("http://EXAMPLE.COM:80/request?b5=%3D%253D&a3=a&c%40=&a2=r%20b");
    Pairs params = RestAuth::decodeAllPairs(url.query(QUrl::FullyEncoded).toUtf8());
    params += RestAuth::decodeAllPairs("c2&a3=2+q");
    params += Pairs{{"oauth_consumer_key", "9djdj82h48djs9d2"},
                    {"oauth_token", "kkk9d7dh3k39sjv7"},
                    {"oauth_signature_method", "HMAC-SHA1"},
                    {"oauth_timestamp", "137131201"},
                    {"oauth_nonce", "7d8f3e4a"}};
    const QByteArray base = RestAuth::oauth1BaseString("POST", url, params);
    EXPECT_EQ(base, "POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%3D%253D%25253D%26"
                    "c%2540%3D%26c2%3D%26oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a%26"
                    "oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D137131201%26oauth_token%3Dkkk9d7dh3k39sjv7");

    // The digest against OpenSSL's command line, keyed with the encoded secret and "&".
    if (QStandardPaths::findExecutable("openssl").isEmpty()) GTEST_SKIP() << "openssl not installed";
    const QString secret = QStringLiteral("j49s k3&j29djd");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {"dgst", "-sha1", "-binary", "-hmac", QString::fromLatin1(RestAuth::oauthEncode(secret)) + "&"});
    openssl.write(base);
    openssl.closeWriteChannel();
    ASSERT_TRUE(openssl.waitForFinished(10000));
    EXPECT_EQ(RestAuth::oauth1Signature(base, secret), openssl.readAllStandardOutput().toBase64());
}

TEST(RestRequestTextTest, OAuth1HeaderListsTheSixParametersAndTheEncodedSignature) {
    const RestAuth::OAuth1Input in{"ck", "cs", "", "1700000000", "1700000000123456"};
    const QUrl url("https://api.test/v1/x?b=2");
    const QString header = RestAuth::oauth1Header(in, "GET", url, {{"b", "2"}});
    const QString prefix = "OAuth oauth_consumer_key=\"ck\",oauth_token=\"\",oauth_signature_method=\"HMAC-SHA1\","
                           "oauth_timestamp=\"1700000000\",oauth_nonce=\"1700000000123456\",oauth_version=\"1.0\",oauth_signature=\"";
    ASSERT_TRUE(header.startsWith(prefix)) << header.toStdString();
    const QByteArray base = RestAuth::oauth1BaseString(
        "GET", url,
        {{"b", "2"}, {"oauth_consumer_key", "ck"}, {"oauth_token", ""}, {"oauth_signature_method", "HMAC-SHA1"},
         {"oauth_timestamp", "1700000000"}, {"oauth_nonce", "1700000000123456"}, {"oauth_version", "1.0"}});
    EXPECT_EQ(header.mid(prefix.size()), QString::fromLatin1(RestAuth::oauthEncode(QString::fromLatin1(RestAuth::oauth1Signature(base, "cs")))) + "\"");

    // Values with reserved characters are written encoded, so the server reads back what was signed.
    const QString odd = RestAuth::oauth1Header({"a+b%\"", "cs", "t/k=", "1", "2"}, "GET", url, {});
    EXPECT_TRUE(odd.startsWith("OAuth oauth_consumer_key=\"a%2Bb%25%22\",oauth_token=\"t%2Fk%3D\",")) << odd.toStdString();
}

} // namespace

} // namespace rest_request_text_test
