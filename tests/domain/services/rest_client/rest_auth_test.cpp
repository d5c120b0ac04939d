#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/services/rest_client/rest_auth.h"
#include "support/qt_printers.h"

namespace rest_auth_test {

namespace {

QByteArray fromBase64Url(const QByteArray &text) {
    return QByteArray::fromBase64(text, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Runs openssl with the arguments and standard input; the exit code and the output.
QPair<int, QByteArray> openssl(const QStringList &args, const QByteArray &input = {}) {
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForStarted(10000)) return {-1, {}};
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(20000)) {
        p.kill();
        return {-1, {}};
    }
    return {p.exitCode(), p.readAllStandardOutput()};
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// The signatures are checked by the openssl program, not by our own code.
TEST(RestAuth, JwtSignaturesVerifyWithOpenssl) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString payload = QStringLiteral(R"({"sub":"ana","n":1,"name":"Zoë"})");
    for (const char *alg : {"HS256", "HS384", "HS512"}) {
        SCOPED_TRACE(alg);
        const QString secret = QStringLiteral("k3y with spaces");
        const QByteArray token = RestAuth::jwt(alg, secret, payload);
        const QList<QByteArray> parts = token.split('.');
        ASSERT_EQ(parts.size(), 3);
        const QJsonObject header = QJsonDocument::fromJson(fromBase64Url(parts[0])).object();
        EXPECT_EQ(header, (QJsonObject{{"alg", alg}, {"typ", "JWT"}}));
        EXPECT_EQ(fromBase64Url(parts[1]), payload.toUtf8());
        EXPECT_FALSE(token.contains('=') || token.contains('+') || token.contains('/'));
        const QString digest = QStringLiteral("-sha") + QString(alg).mid(2);
        const auto [code, mac] = openssl({"dgst", digest, "-mac", "HMAC", "-macopt", "key:" + secret, "-binary"},
                                         parts[0] + '.' + parts[1]);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(fromBase64Url(parts[2]), mac);
    }

    const QString keyPath = dir.filePath("key.pem"), pubPath = dir.filePath("pub.pem");
    ASSERT_EQ(openssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", keyPath}).first, 0);
    ASSERT_EQ(openssl({"pkey", "-in", keyPath, "-pubout", "-out", pubPath}).first, 0);
    QFile keyFile(keyPath);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    const QString pem = QString::fromLatin1(keyFile.readAll());
    const QByteArray token = RestAuth::jwt("RS256", "\n" + pem + "\n", payload);
    const QList<QByteArray> parts = token.split('.');
    ASSERT_EQ(parts.size(), 3);
    writeFile(dir.filePath("input"), parts[0] + '.' + parts[1]);
    writeFile(dir.filePath("sig"), fromBase64Url(parts[2]));
    const auto [code, out] = openssl({"dgst", "-sha256", "-verify", pubPath, "-signature", dir.filePath("sig"), dir.filePath("input")});
    EXPECT_EQ(code, 0) << out.toStdString();

    EXPECT_THROW(RestAuth::jwt("RS256", "not a key", payload), AppException);
    EXPECT_THROW(RestAuth::jwt("none", "s", payload), AppException);
}

TEST(RestAuth, BasicValue) {
    EXPECT_EQ(RestAuth::basicValue("ana", ""), "Basic YW5hOg==");
    EXPECT_EQ(RestAuth::basicValue("zoë", "p:w"), "Basic " + QString::fromLatin1(QByteArray("zo\xc3\xab:p:w").toBase64()));
}

TEST(RestAuth, ReadsDigestChallenges) {
    struct Case {
        const char *name;
        QString header;
        bool found;
        QString realm, nonce, algorithm;
        QStringList qop;
        std::optional<QString> opaque;
    } cases[] = {
        {"plain", R"(Digest realm="r", nonce="n1", qop="auth,auth-int", opaque="o")", true, "r", "n1", "MD5", {"auth", "auth-int"}, "o"},
        {"after a Basic challenge", R"(Basic realm="b", Digest realm="d, with comma", nonce=abc, algorithm=SHA-256)", true,
         "d, with comma", "abc", "SHA-256", {}, std::nullopt},
        {"scheme in lower case", R"(digest realm="r", nonce="n")", true, "r", "n", "MD5", {}, std::nullopt},
        {"no nonce", R"(Digest realm="r")", false, {}, {}, {}, {}, std::nullopt},
        {"empty nonce", R"(Digest real@="r", nonce="", algorithm=SHA-256)", false, {}, {}, {}, {}, std::nullopt},
        {"only Basic", R"(Basic realm="r")", false, {}, {}, {}, {}, std::nullopt},
        {"empty", "", false, {}, {}, {}, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = RestAuth::parseDigestChallenge(c.header);
        ASSERT_EQ(got.has_value(), c.found);
        if (!got) continue;
        EXPECT_EQ(got->realm, c.realm);
        EXPECT_EQ(got->nonce, c.nonce);
        EXPECT_EQ(got->algorithm, c.algorithm);
        EXPECT_EQ(got->qop, c.qop);
        EXPECT_EQ(got->opaque, c.opaque);
    }
}

// The example exchange of RFC 7616, section 3.9.1 (MD5 and SHA-256).
TEST(RestAuth, DigestAnswerMatchesTheRfcExample) {
    RestAuth::DigestChallenge c;
    c.realm = "http-auth@example.org";
    c.nonce = "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v";
    c.opaque = "FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS";
    c.qop = {"auth", "auth-int"};
    const QByteArray cnonce = "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ";
    struct Case {
        const char *algorithm;
        const char *response;
    } cases[] = {{"MD5", "8ca523f5e9506fed4657c9700eebdbec"},
                 {"SHA-256", "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.algorithm);
        c.algorithm = k.algorithm;
        const QString value = RestAuth::digestAuthorization(c, "Mufasa", "Circle of Life", "GET", "/dir/index.html", cnonce);
        EXPECT_TRUE(value.startsWith("Digest "));
        EXPECT_TRUE(value.contains(QStringLiteral("response=\"%1\"").arg(k.response))) << value.toStdString();
        for (const char *part : {"nc=00000001", "qop=auth", R"(uri="/dir/index.html")", R"(username="Mufasa")"})
            EXPECT_TRUE(value.contains(part)) << part;
        EXPECT_FALSE(value.contains("Circle of Life"));
    }
}

} // namespace rest_auth_test
