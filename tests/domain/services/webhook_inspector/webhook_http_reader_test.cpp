// The capture server's request reader, fed whole and byte by byte.
#include <gtest/gtest.h>

#include "domain/services/webhook_inspector/webhook_http_reader.h"

namespace {

QList<WebhookHttpRequest> readAll(const QByteArray &bytes, qint64 limit, bool byteByByte, int *error = nullptr) {
    WebhookHttpReader reader(limit);
    if (byteByByte)
        for (char ch : bytes) reader.feed(QByteArray(1, ch));
    else
        reader.feed(bytes);
    QList<WebhookHttpRequest> out;
    while (reader.hasRequest()) out << reader.takeRequest();
    if (error) *error = reader.errorStatus();
    return out;
}

} // namespace

TEST(WebhookHttpReader, ReadsRequestsWholeAndInPieces) {
    const struct {
        const char *name;
        QByteArray bytes;
        QList<QByteArray> methods, paths, queries, bodies;
        int error;
    } cases[] = {
        {"sized", "POST /hook?x=1 HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello", {"POST"}, {"/hook"}, {"x=1"}, {"hello"}, 0},
        {"lower-case method", "get /a HTTP/1.1\r\n\r\n", {"get"}, {"/a"}, {""}, {""}, 0},
        {"chunked with extension and trailer",
         "PUT /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4;x=y\r\nWiki\r\n5\r\npedia\r\n0\r\nX-T: 1\r\n\r\n",
         {"PUT"},
         {"/c"},
         {""},
         {"Wikipedia"},
         0},
        {"keep-alive pair", "GET /1 HTTP/1.1\r\n\r\nDELETE /2?q HTTP/1.1\r\nContent-Length: 1\r\n\r\nz", {"GET", "DELETE"}, {"/1", "/2"}, {"", "q"}, {"", "z"}, 0},
        {"bad request line", "GET /a\r\n\r\n", {}, {}, {}, {}, 400},
        {"bad method token", "G(T /a HTTP/1.1\r\n\r\n", {}, {}, {}, {}, 400},
        {"length and chunked", "POST /a HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", {}, {}, {}, {}, 400},
        {"unknown coding", "POST /a HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", {}, {}, {}, {}, 501},
        {"bad chunk size", "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", {}, {}, {}, {}, 400},
        {"negative length", "POST /a HTTP/1.1\r\nContent-Length: -1\r\n\r\n", {}, {}, {}, {}, 400},
    };
    for (const auto &c : cases) {
        for (const bool pieces : {false, true}) {
            int error = -1;
            const auto got = readAll(c.bytes, 1024, pieces, &error);
            EXPECT_EQ(error, c.error) << c.name;
            ASSERT_EQ(got.size(), c.methods.size()) << c.name;
            for (qsizetype i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].method, c.methods[i]) << c.name;
                EXPECT_EQ(got[i].path, c.paths[i]) << c.name;
                EXPECT_EQ(got[i].query, c.queries[i]) << c.name;
                EXPECT_EQ(got[i].body, c.bodies[i]) << c.name;
            }
        }
    }
}

TEST(WebhookHttpReader, HeadersKeepOrderAndCase) {
    const auto got = readAll("GET / HTTP/1.1\r\nX-B: 2\r\nHost: h\r\nx-b: 3\r\nConnection: close\r\n\r\n", 10, false);
    ASSERT_EQ(got.size(), 1);
    const QList<QPair<QByteArray, QByteArray>> want{{"x-b", "2"}, {"host", "h"}, {"x-b", "3"}, {"connection", "close"}};
    EXPECT_EQ(got[0].headers, want);
    EXPECT_FALSE(got[0].keepAlive);
    EXPECT_TRUE(readAll("GET / HTTP/1.1\r\n\r\n", 10, false)[0].keepAlive);
    EXPECT_FALSE(readAll("GET / HTTP/1.0\r\n\r\n", 10, false)[0].keepAlive);
}

TEST(WebhookHttpReader, BodyLimitActsWhileReading) {
    const struct {
        const char *name;
        QByteArray head;
    } cases[] = {
        {"declared length", "POST /big HTTP/1.1\r\nContent-Length: 11\r\n\r\n"},
        {"chunked", "POST /big HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n123456\r\n5\r\n"},
    };
    for (const auto &c : cases) {
        WebhookHttpReader reader(10);
        reader.feed(c.head);
        // The limit shows before the body's bytes come in.
        ASSERT_TRUE(reader.hasRequest()) << c.name;
        const WebhookHttpRequest r = reader.takeRequest();
        EXPECT_TRUE(r.bodyTooLarge) << c.name;
        EXPECT_TRUE(r.body.isEmpty()) << c.name;
        EXPECT_FALSE(r.keepAlive) << c.name;
        EXPECT_EQ(reader.errorStatus(), 413) << c.name;
    }
    WebhookHttpReader exact(5);
    exact.feed("POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
    EXPECT_TRUE(exact.takeContinueWanted());
    EXPECT_FALSE(exact.takeContinueWanted());
    exact.feed("12345");
    ASSERT_TRUE(exact.hasRequest());
    EXPECT_FALSE(exact.takeRequest().bodyTooLarge);

    WebhookHttpReader head(10);
    head.feed("GET / HTTP/1.1\r\nX: " + QByteArray(WebhookHttpReader::kHeadLimit, 'a'));
    EXPECT_EQ(head.errorStatus(), 431);
}
