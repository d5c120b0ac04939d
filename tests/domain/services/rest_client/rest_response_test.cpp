#include <gtest/gtest.h>

#include "domain/services/rest_client/rest_response.h"
#include "support/qt_printers.h"

namespace rest_response_test {

namespace {
RestResponse withHeaders(QList<QPair<QString, QString>> headers) {
    RestResponse r;
    r.statusCode = 200;
    r.headers = std::move(headers);
    return r;
}
} // namespace

TEST(RestResponseText, DecodesByCharsetJsonDefaultAndLatin1Fallback) {
    const QByteArray euroUtf8 = "\xe2\x82\xac";
    struct Case {
        const char *name;
        QByteArray bytes;
        QString contentType;
        QString text;
    } cases[] = {
        {"charset parameter names UTF-8", euroUtf8, "text/plain; charset=UTF-8", QString(QChar(0x20AC))},
        {"quoted charset of another name", "\xa4", "text/plain; charset=\"ISO-8859-15\"", QString(QChar(0x20AC))},
        {"JSON without charset is UTF-8", "\"" + euroUtf8 + "\"", "application/json", "\"" + QString(QChar(0x20AC)) + "\""},
        {"JSON with parameters but no charset is UTF-8", euroUtf8, "Application/JSON; v=2", QString(QChar(0x20AC))},
        {"other types are Latin-1", euroUtf8, "text/html", QString::fromLatin1(euroUtf8)},
        {"no content type is Latin-1", "\xe9", "", QString(QChar(0xE9))},
        {"an unknown charset falls back", "\xe9", "text/plain; charset=no-such-set", QString(QChar(0xE9))},
        {"invalid UTF-8 bytes are replaced", "a\xff" "b", "application/json", QString("a") + QChar(0xFFFD) + "b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RestResponseText::decodeBody(c.bytes, c.contentType), c.text);
    }
}

TEST(RestResponseText, SizeTimeAndStatusTexts) {
    EXPECT_EQ(RestResponseText::sizeKb(0), "0.00");
    EXPECT_EQ(RestResponseText::sizeKb(1536), "1.50");
    EXPECT_EQ(RestResponseText::sizeKb(1023), "1.00");
    EXPECT_EQ(RestResponseText::sizeKb(20 * 1024 * 1024), "20480.00");
    EXPECT_EQ(RestResponseText::wholeMs(1999), 1);
    EXPECT_EQ(RestResponseText::wholeMs(999), 0);

    struct Case {
        int code;
        const char *text;
    } cases[] = {{200, "OK"},          {201, "Created"},       {204, "No Content"},  {206, "OK"},         {299, "OK"},
                 {301, "Moved"},       {302, "Found"},         {304, "Not Modified"}, {307, "Error"},     {401, "Unauthorized"},
                 {404, "Not Found"},   {408, "Timeout"},       {418, "Error"},        {422, "Unprocessable"}, {503, "Unavailable"},
                 {100, "Error"},       {300, "Error"}};
    for (const Case &c : cases) EXPECT_EQ(RestResponseText::httpStatusText(c.code), c.text) << c.code;
}

TEST(RestResponseText, FormatsJsonAndLeavesOtherText) {
    EXPECT_EQ(RestResponseText::formatResponse(R"({"b":1,"a":[true]})"), "{\n  \"b\": 1,\n  \"a\": [\n    true\n  ]\n}");
    EXPECT_EQ(RestResponseText::formatResponse("not json {"), "not json {");
}

TEST(RestResponseText, HeadersAreLowerCasedAndRepeatsJoined) {
    const auto headers = RestResponseText::normalizeHeaders({{"Content-Type", "a/b"}, {"X-Two", "1"}, {"x-two", "2"}});
    EXPECT_EQ(headers, (QList<QPair<QString, QString>>{{"content-type", "a/b"}, {"x-two", "1, 2"}}));

    // A long list is looked up another way; the answer is the same, in arrival order.
    QList<QPair<QByteArray, QByteArray>> many;
    for (int i = 0; i < 40; ++i) many.append(QPair<QByteArray, QByteArray>("X-H" + QByteArray::number(i), QByteArray::number(i)));
    many.append(QPair<QByteArray, QByteArray>("x-h7", "again"));
    const auto joined = RestResponseText::normalizeHeaders(many);
    ASSERT_EQ(joined.size(), 40);
    EXPECT_EQ(joined[7], (QPair<QString, QString>{"x-h7", "7, again"}));
    EXPECT_EQ(joined[39].first, "x-h39");
}

// Header lines as the wire hands them over, one answer after a 100 Continue.
TEST(RestResponseText, HeaderLinesOfTheWire) {
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray contentType;
    for (const char *line : {"HTTP/1.1 100 Continue\r\n", "X-Early: dropped\r\n", "\r\n", "HTTP/1.1 200 OK\r\n",
                             "Content-Type:  text/plain \r\n", "X-Long: one\r\n", "\t two\r\n", ": no name\r\n",
                             "\f: a form feed for a name\r\n", "no colon\r\n", "content-type: second\r\n", "X-Empty:\n", "\r\n"})
        RestResponseText::readHeaderLine(QByteArrayView(line), headers, contentType);
    EXPECT_EQ(headers, (QList<QPair<QByteArray, QByteArray>>{
                           {"Content-Type", "text/plain"}, {"X-Long", "one two"}, {"content-type", "second"}, {"X-Empty", ""}}));
    EXPECT_EQ(contentType, "text/plain") << "the first one";
}

TEST(RestResponseText, SuggestsADownloadName) {
    struct Case {
        const char *name;
        QList<QPair<QString, QString>> headers;
        QString url;
        QString file;
    } cases[] = {
        {"quoted name with a space", {{"content-disposition", R"(attachment; filename="my report.pdf")"}}, "http://h/x", "my report.pdf"},
        {"UTF-8'' with a percent-encoded euro", {{"content-disposition", "attachment; filename*=UTF-8''price%E2%82%AC.csv"}}, "http://h/x",
         QString("price") + QChar(0x20AC) + ".csv"},
        {"FILENAME in capitals", {{"content-disposition", "ATTACHMENT; FILENAME=Data.JSON"}}, "http://h/x", "Data.JSON"},
        {"an invalid escape keeps the raw text", {{"content-disposition", "attachment; filename=a%zz.txt"}}, "http://h/x", "a%zz.txt"},
        {"a path in the header is cut to its last part", {{"content-disposition", R"(attachment; filename="../x")"}}, "http://h/y", "x"},
        {"a Windows path too", {{"content-disposition", R"(attachment; filename="..\..\evil.bat")"}}, "http://h/y", "evil.bat"},
        {"\"..\" alone is refused", {{"content-disposition", "attachment; filename=.."}, {"content-type", "text/csv"}},
         "http://h/", "response.csv"},
        {"last URL segment, without the query", {}, "http://h/files/data.tar.gz?sig=1.2", "data.tar.gz"},
        {"a last segment ending in a dot", {{"content-type", "application/json; charset=utf-8"}}, "http://h/v1.", "response.json"},
        {"a segment without a dot", {{"content-type", "IMAGE/PNG"}}, "http://h/pic", "response.png"},
        {"a missing content type", {}, "http://h/", "response.txt"},
        {"an unknown content type", {{"content-type", "application/x-thing"}}, "not a url at all", "response.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RestResponseText::suggestFileName(withHeaders(c.headers), c.url), c.file);
    }
}

} // namespace rest_response_test
