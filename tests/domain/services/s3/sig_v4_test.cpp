#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "domain/services/s3/sig_v4.h"
#include "support/qt_printers.h"

namespace sig_v4_test {

namespace {

const QString kKeyId = "AKIAIOSFODNN7EXAMPLE";
const QString kSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
const QString kHost = "examplebucket.s3.amazonaws.com";
const QDateTime kTime(QDate(2013, 5, 24), QTime(0, 0, 0), Qt::UTC);

QString signatureOf(const SigV4Result &r) {
    const QString auth = r.value("Authorization");
    return auth.mid(auth.indexOf("Signature=") + 10);
}

} // namespace

// The examples of the AWS documentation for S3 (header-based and presigned).
TEST(SigV4Test, PublishedS3ExamplesGiveTheirSignatures) {
    struct Case {
        const char *name;
        QString method, path;
        SigV4Query query;
        SigV4Headers headers;
        QString payloadHash;
        QString signature;
    };
    const QString welcomeHash = SigV4::sha256Hex("Welcome to Amazon S3.");
    const QList<Case> cases = {
        {"GET object with a range", "GET", "/test.txt", {}, {{"host", kHost}, {"Range", "bytes=0-9"}},
         SigV4::kEmptySha256, "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
        {"PUT object",
         "PUT",
         "/test$file.text",
         {},
         {{"Host", kHost}, {"Date", "Fri, 24 May 2013 00:00:00 GMT"}, {"x-amz-storage-class", "REDUCED_REDUNDANCY"}},
         welcomeHash,
         "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
        {"GET bucket lifecycle", "GET", "/", {{"lifecycle", ""}}, {{"host", kHost}}, SigV4::kEmptySha256,
         "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
        {"GET bucket listing", "GET", "/", {{"max-keys", "2"}, {"prefix", "J"}}, {{"host", kHost}}, SigV4::kEmptySha256,
         "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SigV4Result r = SigV4::sign(kKeyId, kSecret, "us-east-1", c.method, c.path, c.query, c.headers,
                                          c.payloadHash, kTime);
        EXPECT_EQ(signatureOf(r), c.signature);
        EXPECT_TRUE(r.value("Authorization").startsWith("AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, SignedHeaders="));
        EXPECT_EQ(r.headers.last().first, "Authorization");
        EXPECT_EQ(r.value("x-amz-date"), "20130524T000000Z");
        EXPECT_EQ(r.value("x-amz-content-sha256"), c.payloadHash);
        EXPECT_EQ(r.value("host"), kHost);
    }
    EXPECT_EQ(welcomeHash, "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072");

    const QUrl link = SigV4::presign(kKeyId, kSecret, "us-east-1", 86400, kHost, "/test.txt", "https", kTime);
    EXPECT_EQ(link.toString(QUrl::FullyEncoded),
              "https://examplebucket.s3.amazonaws.com/test.txt?X-Amz-Algorithm=AWS4-HMAC-SHA256"
              "&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2Faws4_request"
              "&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-Amz-SignedHeaders=host"
              "&X-Amz-Signature=aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404");
}

TEST(SigV4Test, EncodingPathsQueriesAndHeaderValues) {
    EXPECT_EQ(SigV4::uriEncode("a b/c~"), "a%20b%2Fc~");
    EXPECT_EQ(SigV4::uriEncode("a b/c~", false), "a%20b/c~");
    EXPECT_EQ(SigV4::uriEncode("+*é"), "%2B%2A%C3%A9");
    EXPECT_EQ(SigV4::uriEncode("AZaz09-_.~"), "AZaz09-_.~");

    const QList<QPair<QString, QString>> paths = {
        {"", "/"},
        {"bucket/dir name/x.txt", "/bucket/dir%20name/x.txt"},
        {"/b//k", "/b//k"},
        {"//", "//"},
        {"/a/./../b", "/a/./../b"},
    };
    for (const auto &[in, out] : paths) EXPECT_EQ(SigV4::canonicalPath(in), out) << in.toStdString();

    EXPECT_EQ(SigV4::canonicalQuery({}), "");
    EXPECT_EQ(SigV4::canonicalQuery({{"prefix", "docs/"}, {"list-type", "2"}, {"delimiter", "/"}}),
              "delimiter=%2F&list-type=2&prefix=docs%2F");
    // Code units, not the locale: upper case sorts before lower case.
    EXPECT_EQ(SigV4::canonicalQuery({{"b", "1"}, {"B", "2"}, {"a", ""}}), "B=2&a=&b=1");

    EXPECT_EQ(SigV4::_collapse(" \t a  \t b \t "), "a b");
    EXPECT_EQ(SigV4::_two(7), "07");
    EXPECT_EQ(SigV4::amzDate(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 2), Qt::UTC)), "20240307T090502Z");
    EXPECT_EQ(SigV4::amzDate(QDateTime(QDate(2024, 3, 8), QTime(0, 0, 1), Qt::UTC)), "20240308T000001Z");
    EXPECT_EQ(SigV4::_dateStamp(QDateTime(QDate(812, 1, 2), QTime(0, 0), Qt::UTC)), "08120102");
    EXPECT_EQ(SigV4::signingKey(kSecret, "20130524", "us-east-1").size(), 32);
}

TEST(SigV4Test, HeadersAreMergedByLowerCaseNameAndTimesSignAsUtc) {
    const SigV4Result r = SigV4::sign(kKeyId, kSecret, "us-east-1", "get", "/k", {},
                                      {{"host", kHost}, {"X-Meta", "  one  \t two "}, {"x-meta", "three\t four"},
                                       {"X-Amz-Date", "ignored"}},
                                      SigV4::kEmptySha256, kTime);
    const SigV4Headers expected = {{"host", kHost},
                                   {"x-meta", "three four"},
                                   {"x-amz-date", "20130524T000000Z"},
                                   {"x-amz-content-sha256", SigV4::kEmptySha256}};
    EXPECT_EQ(r.headers.mid(0, 4), expected);
    EXPECT_TRUE(r.value("Authorization").contains("SignedHeaders=host;x-amz-content-sha256;x-amz-date;x-meta,"));

    // The same instant given in another zone signs alike.
    const QDateTime local = kTime.toTimeZone(QTimeZone(QByteArray("Asia/Jakarta")));
    ASSERT_NE(local.time(), kTime.time());
    const SigV4Headers plain = {{"host", kHost}};
    EXPECT_EQ(SigV4::sign(kKeyId, kSecret, "us-east-1", "GET", "/k", {}, plain, SigV4::kEmptySha256, local).headers,
              SigV4::sign(kKeyId, kSecret, "us-east-1", "GET", "/k", {}, plain, SigV4::kEmptySha256, kTime).headers);

    const QUrl link = SigV4::presign(kKeyId, kSecret, "eu-west-1", 60, "127.0.0.1:9000", "/b/a b.txt", "http", local);
    const QString text = link.toString(QUrl::FullyEncoded);
    EXPECT_TRUE(text.startsWith("http://127.0.0.1:9000/b/a%20b.txt?X-Amz-Algorithm=")) << text.toStdString();
    const QString sig = text.mid(text.lastIndexOf("&X-Amz-Signature=") + 17);
    EXPECT_EQ(sig.size(), 64);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(sig).hasMatch());
}

namespace {

// botocore's S3 signer at a fixed time, fed the request parts; it prints what it computed.
const char *kOracle = R"PY(
import json, sys
from botocore.auth import S3SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials
out = []
for c in json.load(sys.stdin):
    url = 'http://' + c['host'] + c['path'] + ('?' + c['query'] if c['query'] else '')
    req = AWSRequest(method=c['method'], url=url, data=c['body'].encode())
    for k, v in c['headers']:
        req.headers[k] = v
    auth = S3SigV4Auth(Credentials(c['key'], c['secret']), 's3', c['region'])
    req.context['timestamp'] = c['time']
    req.context['payload_signing_enabled'] = True
    auth._modify_request_before_signing(req)
    cr = auth.canonical_request(req)
    sts = auth.string_to_sign(req, cr)
    out.append({'cr': cr, 'sts': sts, 'sig': auth.signature(sts, req)})
print(json.dumps(out))
)PY";

QString pythonWithBotocore() {
    for (const QString &python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(python, {"-c", "import botocore"});
        if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return python;
    }
    return {};
}

} // namespace

// botocore over requests whose rules are ours too (it lower-cases, collapses and sorts alike).
TEST(SigV4Test, BotocoreComputesTheSameCanonicalRequestAndSignature) {
    const QString python = pythonWithBotocore();
    if (python.isEmpty()) GTEST_SKIP() << "botocore is not installed";
    struct Case {
        QString method, path;
        SigV4Query query;
        SigV4Headers headers; // host comes from the address
        QString body;
        QString region;
    };
    const QList<Case> cases = {
        {"GET", "/test.txt", {}, {{"Range", "bytes=0-9"}}, "", "us-east-1"},
        {"PUT", "/b/a%20b/c~", {}, {{"Content-Type", "text/plain"}}, "hello", "eu-west-1"},
        {"GET", "/b/dir%20name/x.txt", {}, {}, "", "us-east-1"},
        {"GET", "/b", {{"prefix", "docs/"}, {"list-type", "2"}, {"delimiter", "/"}, {"max-keys", "1000"}}, {}, "", "ap-southeast-1"},
        {"GET", "/", {{"lifecycle", ""}}, {}, "", "us-east-1"},
        {"PUT", "/b/k", {}, {{"X-Amz-Meta-Note", "  a \t  b  "}, {"x-amz-copy-source", "/b/a%20b/c"}}, "", "us-east-1"},
        {"DELETE", "/b/%C3%A9t%C3%A9", {}, {}, "", "us-west-004"},
    };
    QJsonArray input;
    QList<SigV4Result> ours;
    QList<SigV4Trace> traces;
    for (const Case &c : cases) {
        QJsonArray headers;
        for (const auto &[n, v] : c.headers) headers.append(QJsonArray{n, v});
        QStringList query;
        for (auto it = c.query.cbegin(); it != c.query.cend(); ++it)
            query << SigV4::uriEncode(it.key()) + "=" + SigV4::uriEncode(it.value());
        input.append(QJsonObject{{"host", kHost}, {"path", c.path}, {"query", query.join("&")}, {"method", c.method},
                                 {"body", c.body}, {"headers", headers}, {"key", kKeyId}, {"secret", kSecret},
                                 {"region", c.region}, {"time", "20130524T000000Z"}});
        SigV4Headers withHost = {{"host", kHost}};
        withHost << c.headers;
        SigV4Trace trace;
        // Our path is unencoded: decode the oracle's form.
        ours << SigV4::sign(kKeyId, kSecret, c.region, c.method, QUrl::fromPercentEncoding(c.path.toUtf8()), c.query,
                            withHost, SigV4::sha256Hex(c.body), kTime, &trace);
        traces << trace;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile script(dir.filePath("oracle.py"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(kOracle);
    script.close();
    QProcess p;
    p.start(python, {script.fileName()});
    ASSERT_TRUE(p.waitForStarted(10000));
    p.write(QJsonDocument(input).toJson());
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonArray answers = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    ASSERT_EQ(answers.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].path.toStdString());
        const QJsonObject a = answers[i].toObject();
        EXPECT_EQ(traces[i].canonicalRequest, a["cr"].toString());
        EXPECT_EQ(traces[i].stringToSign, a["sts"].toString());
        EXPECT_EQ(traces[i].signature, a["sig"].toString());
        EXPECT_EQ(signatureOf(ours[i]), a["sig"].toString());
    }
}

} // namespace sig_v4_test
