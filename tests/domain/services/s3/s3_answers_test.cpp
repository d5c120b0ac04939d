#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "domain/services/s3/s3_service.h"
#include "support/await.h"
#include "support/loopback_http_server.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace s3_answers_test {

namespace {
using testawait::await;

template <typename T> S3Exception s3FailureOf(QFuture<T> f) {
    if (!async::waitFor(f, 30000)) throw std::runtime_error("future did not finish in time");
    try {
        async::take(f);
    } catch (const S3Exception &e) {
        return e;
    }
    throw std::runtime_error("no S3Exception");
}

S3Profile fakeProfile(int port, bool pathStyle = true) {
    S3Profile p = S3Profile::create();
    p.endpoint = QStringLiteral("http://127.0.0.1:%1").arg(port);
    p.region = "us-east-1";
    p.accessKeyId = "AKID";
    p.secretAccessKey = "SECRET/KEY";
    p.pathStyle = pathStyle;
    return p;
}

QByteArray errorXml(const char *code, const char *message) {
    return QByteArray("<?xml version=\"1.0\"?><Error><Code>") + code + "</Code><Message>" + message + "</Message></Error>";
}

} // namespace

TEST(S3AnswersTest, ErrorAnswersGiveCodeMessageAndHint) {
    struct Case {
        const char *name;
        int status;
        QString reason;
        QByteArray body;
        S3Answers::Headers headers;
        bool pathStyle;
        QString code, message, hint;
    };
    const QString longBody(300, 'x');
    const QList<Case> cases = {
        {"plain word", 403, "Forbidden", "Forbidden\n", {}, true, "HTTP 403", "Forbidden", ""},
        {"300 plain characters", 400, "Bad Request", longBody.toUtf8(), {}, true, "HTTP 400", "Bad Request", ""},
        {"299 plain characters", 400, "Bad Request", longBody.left(299).toUtf8(), {}, true, "HTTP 400", longBody.left(299), ""},
        {"no reason, empty body", 500, "", "", {}, true, "HTTP 500", "Permintaan gagal.", ""},
        {"501 path style off", 501, "Not Implemented", "", {}, false, "HTTP 501", "Not Implemented", "Coba aktifkan Path style di profil."},
        {"501 path style on", 501, "Not Implemented", "", {}, true, "HTTP 501", "Not Implemented", ""},
        {"redirect with region", 301, "Moved", errorXml("PermanentRedirect", "go"), {{"x-amz-bucket-region", "eu-west-2"}}, true,
         "PermanentRedirect", "go", "Bucket berada di region lain. Endpoint/region: eu-west-2."},
        {"redirect without region", 301, "Moved", errorXml("PermanentRedirect", "go"), {}, true, "PermanentRedirect", "go",
         "Bucket berada di region lain. Endpoint/region: cek konsol penyedia."},
        {"malformed authorization", 400, "", errorXml("AuthorizationHeaderMalformed", "m"), {}, true,
         "AuthorizationHeaderMalformed", "m", "Bucket berada di region lain. Endpoint/region: cek konsol penyedia."},
        {"skewed clock", 403, "Forbidden", errorXml("RequestTimeTooSkewed", "late"), {}, true, "RequestTimeTooSkewed", "late",
         "Jam komputer meleset lebih dari 15 menit dari server."},
        {"no such bucket", 404, "Not Found", errorXml("NoSuchBucket", "nb"), {}, false, "NoSuchBucket", "nb",
         "Nama bucket tidak ada di akun ini."},
        // The first Code anywhere, its text including CDATA and nested text.
        {"nested and CDATA", 400, "x",
         "<Outer xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Inner><Code>A<![CDATA[ccess]]>Denied</Code></Inner>"
         "<Code>Later</Code><Message>m<b>1</b></Message></Outer>",
         {}, true, "AccessDenied", "m1", "Kredensial benar tapi policy-nya tidak mengizinkan aksi ini."},
        {"XML without Code", 409, "Conflict", "<Error><Other/></Error>", {}, true, "HTTP 409", "Conflict", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = S3Answers::errorOf(c.status, c.reason, c.body, c.headers, c.pathStyle);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->statusCode(), c.status);
        EXPECT_EQ(e->code(), c.code);
        EXPECT_EQ(e->message(), c.message);
        EXPECT_EQ(e->hint(), c.hint);
        EXPECT_EQ(e->toString(), c.hint.isEmpty() ? c.message : c.message + "\n" + c.hint);
    }
    EXPECT_FALSE(S3Answers::errorOf(204, "", "junk", {}, true).has_value());
}

TEST(S3AnswersTest, ListingsAndBucketsAreReadByLocalName) {
    const QByteArray page =
        "<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><IsTruncated>true</IsTruncated>"
        "<Contents><Key>d/</Key></Contents><Contents><Key>d/a</Key><Size>12</Size><ETag>\"e1\"</ETag>"
        "<LastModified>2026-01-02T03:04:05.000Z</LastModified><StorageClass>STANDARD</StorageClass></Contents>"
        "<Contents><Key>d/x/</Key></Contents><Contents><Key>d/b</Key><Size>no</Size><LastModified>bad</LastModified></Contents>"
        "<CommonPrefixes><Prefix>d/s/</Prefix></CommonPrefixes><CommonPrefixes><Prefix></Prefix></CommonPrefixes>"
        "</ListBucketResult>";
    const S3Listing l = S3Answers::readListing(page, "d/");
    EXPECT_FALSE(l.nextToken.has_value()); // truncated without a token ends
    ASSERT_EQ(l.entries.size(), 3);
    EXPECT_TRUE(l.entries[0].isFolder);
    EXPECT_EQ(l.entries[0].key, "d/s/");
    EXPECT_EQ(l.entries[0].nameUnder("d/"), "s");
    EXPECT_EQ(l.entries[1].key, "d/a");
    EXPECT_EQ(l.entries[1].size, 12);
    EXPECT_EQ(l.entries[1].eTag, "e1");
    EXPECT_EQ(l.entries[1].storageClass, "STANDARD");
    EXPECT_EQ(l.entries[1].lastModified, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_EQ(l.entries[2].size, 0);
    EXPECT_FALSE(l.entries[2].lastModified.has_value());
    // With the markers kept (a recursive delete), the nested marker d/x/ is listed; the
    // prefix's own placeholder still is not.
    QStringList kept;
    for (const S3Entry &e : S3Answers::readListing(page, "d/", true).entries) kept << e.key;
    EXPECT_EQ(kept, (QStringList{"d/s/", "d/a", "d/x/", "d/b"}));

    const auto buckets = S3Answers::readBuckets(
        "<ListAllMyBucketsResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Buckets><Bucket><Name>a</Name>"
        "<CreationDate>2026-01-02T03:04:05Z</CreationDate></Bucket><Bucket><Name/></Bucket><Bucket><Name>b</Name>"
        "<CreationDate>x</CreationDate></Bucket></Buckets></ListAllMyBucketsResult>");
    ASSERT_EQ(buckets.size(), 2);
    EXPECT_EQ(buckets[0].name, "a");
    EXPECT_TRUE(buckets[0].creationDate.has_value());
    EXPECT_FALSE(buckets[1].creationDate.has_value());
    EXPECT_THROW(S3Answers::readListing("<a><b></a>", ""), AppException);
    EXPECT_THROW(S3Answers::readBuckets(QByteArray(200, '<')), AppException);
}

TEST(S3AnswersTest, ContentTypesAndNames) {
    const QList<QPair<QString, QString>> cases = {
        {"a.TXT", "text/plain"},       {"x.tar.gz", "application/gzip"}, {"woff2.woff2", "font/woff2"},
        {"noext", "application/octet-stream"}, {"dot.", "application/octet-stream"},
        {"dir.v1/file", "application/octet-stream"}, {"p.svg", "image/svg+xml"}, {"m.mjs", "application/javascript"},
    };
    for (const auto &[name, type] : cases) EXPECT_EQ(S3Client::guessContentType(name), type) << name.toStdString();
    S3Entry e;
    e.key = "a/b/";
    EXPECT_EQ(e.nameUnder("a/"), "b");
    EXPECT_EQ(e.nameUnder("z/"), "a/b");
}

TEST(S3ClientAddressing, TargetsKeepTheBasePathAndDropDefaultPorts) {
    struct Case {
        QString endpoint;
        bool pathStyle;
        QString bucket, basePath, host;
    };
    const QList<Case> cases = {
        {"https://s3.example.com:443/", true, "b", "/b", "s3.example.com"},
        {"http://h:80/s3/", true, "b", "/s3/b", "h"},
        {"http://h:9000/s3", false, "b", "/s3", "b.h:9000"},
        {"h.example", false, "", "", "h.example"},
        {"https://h:8443", true, "", "", "h:8443"},
    };
    for (const Case &c : cases) {
        S3Profile p = fakeProfile(1, c.pathStyle);
        p.endpoint = c.endpoint;
        const S3Client client(p);
        const auto t = client._target(c.bucket);
        EXPECT_EQ(t.basePath, c.basePath) << c.endpoint.toStdString();
        EXPECT_EQ(t.host, c.host) << c.endpoint.toStdString();
    }
    S3Profile p = fakeProfile(1);
    p.endpoint = "http://h/s3";
    p.region = "  ";
    S3Client client(p);
    client._now = [] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC); };
    EXPECT_EQ(client._uri("h", "/s3/b/a b", {{"prefix", "x/"}}).toString(QUrl::FullyEncoded), "http://h/s3/b/a%20b?prefix=x%2F");
    const SigV4Headers signedHeaders = client._signed("h", "GET", "/s3/b/k", SigV4::kEmptySha256, {});
    EXPECT_EQ(signedHeaders.last().second.section(' ', 1, 1), "Credential=AKID/20260102/us-east-1/s3/aws4_request,");
    // A presigned link of 30 days is clamped to seven.
    EXPECT_TRUE(client.presignedUrl("b", "k", 30 * 86400).toString().contains("X-Amz-Expires=604800"));
}

// Answers no moto gives, from a small fake.
TEST(S3ClientFake, FakeAnswersReachTheCallerAsTheyShould) {
    LoopbackHttpServer fake([](const HttpExchange &r) -> HttpAnswer {
        if (r.path == "/") return {403, "Forbidden", "text/plain"};
        if (r.path == "/wf-only" && r.query.hasQueryItem("list-type"))
            return {200, "<ListBucketResult><IsTruncated>true</IsTruncated><Contents><Key>k</Key></Contents></ListBucketResult>",
                    "application/xml"};
        return {404, "", ""};
    });
    S3Profile p = fakeProfile(fake.port());
    p.defaultBucket = "wf-only";
    S3Client client(p);
    // ListBuckets refused: the fallback lists the default bucket.
    EXPECT_EQ(await(client.testConnection()), "Kredensial terkunci ke bucket \"wf-only\" (ListBuckets ditolak: HTTP 403).");
    const S3Listing l = await(client.list("wf-only"));
    EXPECT_FALSE(l.nextToken.has_value());
    p.defaultBucket.clear();
    S3Client noDefault(p);
    const S3Exception refused = s3FailureOf(noDefault.testConnection());
    EXPECT_EQ(refused.code(), "HTTP 403");
    EXPECT_EQ(refused.message(), "Forbidden");

    // A redirect to another origin goes on without credentials.
    LoopbackHttpServer other([](const HttpExchange &r) -> HttpAnswer {
        return {200, r.hasHeader("Authorization") || r.hasHeader("x-amz-date") ? "leaked" : "clean", "text/plain"};
    });
    QTemporaryDir dir;
    const QString target = dir.filePath("got");
    fake.setHandler([&](const HttpExchange &r) -> HttpAnswer {
        if (r.path == "/b/moved") return {307, "", "", false, {{"Location", other.baseUrl().toUtf8() + "/elsewhere"}}};
        if (r.path == "/slow") return {200, QByteArray(64, 'd'), "text/plain", false, {}, 0, false, 2000};
        if (r.path == "/b/unsized") {
            HttpAnswer a{200, QByteArray(300000, 'u') + "end", "application/octet-stream"};
            a.noLength = true;
            return a;
        }
        return {404, "", ""};
    });
    await(client.download("b", "moved", target, {}, {}));
    QFile got(target);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), "clean");
    ASSERT_EQ(other.requests().size(), 1);
    EXPECT_FALSE(other.requests()[0].hasHeader("Authorization"));
    EXPECT_TRUE(fake.requests().last().hasHeader("Authorization"));

    // A body without a length is read to the connection's end.
    await(client.download("b", "unsized", dir.filePath("unsized"), {}, {}));
    QFile unsized(dir.filePath("unsized"));
    ASSERT_TRUE(unsized.open(QIODevice::ReadOnly));
    EXPECT_EQ(unsized.size(), 300003);
    EXPECT_TRUE(unsized.readAll().endsWith("end"));

    // A server that stops sending runs into the inactivity limit.
    client.transferTimeoutMsForTesting = 500;
    const S3Exception stalled = s3FailureOf(client.download("", "slow", dir.filePath("slow"), {}, {}));
    EXPECT_EQ(stalled.code(), "Network");
    EXPECT_FALSE(QFile::exists(dir.filePath("slow")));
}

TEST(S3ClientFake, CreateBucketSendsTheLocationOnlyOutsideTheDefaultRegions) {
    LoopbackHttpServer fake([](const HttpExchange &) -> HttpAnswer { return {200, "", ""}; });
    struct Case {
        QString region;
        S3Provider provider;
        QByteArray body;
    };
    const QList<Case> cases = {
        {"eu-west-1", S3Provider::aws,
         "<CreateBucketConfiguration xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><LocationConstraint>eu-west-1"
         "</LocationConstraint></CreateBucketConfiguration>"},
        {"auto", S3Provider::r2, ""},
        {" us-east-1 ", S3Provider::aws, ""},
        {"", S3Provider::custom, ""},
    };
    for (const Case &c : cases) {
        S3Profile p = fakeProfile(fake.port());
        p.region = c.region;
        p.provider = c.provider;
        S3Client client(p);
        await(client.createBucket("nb"));
        const HttpExchange sent = fake.requests().last();
        EXPECT_EQ(sent.method, "PUT");
        EXPECT_EQ(sent.path, "/nb");
        EXPECT_EQ(sent.body, c.body) << c.region.toStdString();
        EXPECT_EQ(sent.header("x-amz-content-sha256"), SigV4::bytesSha256Hex(c.body).toLatin1());
    }
}

TEST(S3ClientFake, TheConnectLimitEndsAWaitForAFullAcceptQueue) {
    // A listener that never accepts, its queue filled: the handshake never starts.
    QTcpServer full;
    full.setMaxPendingConnections(1);
    ASSERT_TRUE(full.listen(QHostAddress::LocalHost));
    full.pauseAccepting();
    QList<QTcpSocket *> fillers;
    for (int i = 0; i < 300; ++i) {
        auto *s = new QTcpSocket(&full);
        s->connectToHost(QHostAddress::LocalHost, full.serverPort());
        fillers << s;
    }
    S3Client client(fakeProfile(full.serverPort()));
    client.connectTimeoutMs = 700;
    QElapsedTimer t;
    t.start();
    const S3Exception e = s3FailureOf(client.listBuckets());
    EXPECT_EQ(e.code(), "Network");
    EXPECT_EQ(e.message(), QStringLiteral("Tidak bisa menghubungi 127.0.0.1:%1.").arg(full.serverPort()));
    EXPECT_LT(t.elapsed(), 10000);
}

} // namespace s3_answers_test
