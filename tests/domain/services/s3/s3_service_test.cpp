#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "domain/services/s3/s3_service.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace s3_service_test {

namespace {
using testawait::await;

S3Profile profileFor(const QString &endpoint, const QString &key = "test", const QString &secret = "test") {
    S3Profile p = S3Profile::create();
    p.provider = S3Provider::minio;
    p.endpoint = endpoint;
    p.region = "us-east-1";
    p.accessKeyId = key;
    p.secretAccessKey = secret;
    p.pathStyle = true;
    return p;
}

QString freshBucket() { return QStringLiteral("wf-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')); }

template <typename T> S3Exception s3FailureOf(QFuture<T> f) {
    if (!async::waitFor(f, 60000)) throw std::runtime_error("future did not finish in time");
    try {
        async::take(f);
    } catch (const S3Exception &e) {
        return e;
    }
    throw std::runtime_error("no S3Exception");
}

// A file of `size` bytes whose content depends on `seed`, written in pieces.
void writeFile(const QString &path, qint64 size, char seed) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray block(1 << 20, seed);
    for (int i = 0; i < block.size(); i += 997) block[i] = char(i);
    for (qint64 left = size; left > 0; left -= block.size()) f.write(block.constData(), qMin<qint64>(left, block.size()));
}

class S3ClientMoto : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        const auto s = testenv::server("MOTO");
        if (!s) {
            if (testenv::onCi()) FAIL() << "test server MOTO is not running";
            GTEST_SKIP() << "test server MOTO is not running (start it with scripts/test.sh)";
        }
        moto = *s;
        client = std::make_unique<S3Client>(profileFor(QStringLiteral("http://127.0.0.1:%1").arg(moto.port)));
        bucket = freshBucket();
        await(client->createBucket(bucket));
    }
    testenv::Server moto;
    std::unique_ptr<S3Client> client;
    QString bucket;
    QTemporaryDir dir;
};

} // namespace

TEST_F(S3ClientMoto, ListingsPageFoldersFirstAndLeaveOutPlaceholders) {
    QList<QFuture<void>> puts;
    puts << client->putBytes(bucket, "dir/") << client->putBytes(bucket, "dir/sub/x") << client->putBytes(bucket, "top.txt")
         << client->createFolder(bucket, "dir/empty");
    for (int i = 0; i < 2500; ++i) {
        puts << client->putBytes(bucket, QStringLiteral("dir/k%1").arg(i, 4, 10, QLatin1Char('0')));
        if (puts.size() >= 64) {
            for (auto &f : puts) await(f);
            puts.clear();
        }
    }
    for (auto &f : puts) await(f);

    // The placeholder "dir/" takes a place in the first page but is not listed; each page has
    // its folders first.
    QList<S3Listing> pages{await(client->list(bucket, "dir/"))};
    while (pages.last().nextToken) pages << await(client->list(bucket, "dir/", pages.last().nextToken));
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[0].entries.size(), 999);
    QStringList folders;
    int objects = 0;
    for (const S3Listing &page : pages) {
        bool seenObject = false;
        for (const S3Entry &e : page.entries) {
            EXPECT_NE(e.key, "dir/");
            if (e.isFolder) {
                EXPECT_FALSE(seenObject) << e.key.toStdString();
                folders << e.key;
            } else {
                seenObject = true;
                ++objects;
            }
        }
    }
    EXPECT_EQ(folders, (QStringList{"dir/empty/", "dir/sub/"}));
    EXPECT_EQ(objects, 2500);
    EXPECT_EQ(pages[0].entries[1].nameUnder("dir/"), "k0000");
    EXPECT_EQ(pages[0].entries[0].nameUnder("dir/"), "empty");

    // Recursive, every page: keys ending "/" are left out, deeper keys come in.
    const QList<S3Entry> all = await(client->listAll(bucket, "dir/"));
    EXPECT_EQ(all.size(), 2501);
    for (const S3Entry &e : all) EXPECT_FALSE(e.isFolder || e.key.endsWith('/')) << e.key.toStdString();
    EXPECT_EQ(await(client->testConnection()).endsWith(" bucket terbaca."), true);
}

TEST_F(S3ClientMoto, ObjectsAreCopiedMovedHeadedAndDeleted) {
    const QString src = dir.filePath("a.txt");
    writeFile(src, 1000, 'a');
    await(client->upload(bucket, "x/a b/c.txt", src, {}, {}));
    await(client->copy(bucket, "x/a b/c.txt", "x/a b/copy.txt"));
    await(client->move(bucket, "x/a b/copy.txt", "moved é.txt"));
    const auto headers = await(client->head(bucket, "moved é.txt"));
    EXPECT_EQ(headers.value("content-length"), "1000");
    EXPECT_EQ(headers.value("content-type"), "text/plain");

    const S3Exception missing = s3FailureOf(client->head(bucket, "x/a b/copy.txt"));
    EXPECT_EQ(missing.statusCode(), 404);
    EXPECT_EQ(missing.code(), "HTTP 404");

    await(client->deleteObject(bucket, "moved é.txt"));
    EXPECT_EQ(s3FailureOf(client->head(bucket, "moved é.txt")).statusCode(), 404);
    // A failed copy deletes nothing.
    EXPECT_EQ(s3FailureOf(client->move(bucket, "nope", "x/a b/c.txt")).code(), "NoSuchKey");
    EXPECT_EQ(await(client->head(bucket, "x/a b/c.txt")).value("content-length"), "1000");
}

TEST_F(S3ClientMoto, BucketsAreCreatedInTheirRegion) {
    struct Case {
        const char *region;
        S3Provider provider;
        const char *location; // what the location query answers
    };
    const QList<Case> cases = {{"us-east-1", S3Provider::minio, ""}, {"eu-west-1", S3Provider::minio, "eu-west-1"},
                               {"", S3Provider::custom, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.region);
        S3Profile p = client->profile();
        p.region = c.region;
        p.provider = c.provider;
        S3Client other(p);
        const QString b = freshBucket();
        await(other.createBucket(b));
        const auto answer = await(other._send("GET", b, {}, {{"location", ""}}));
        const QString body = QString::fromUtf8(answer.body);
        if (*c.location) {
            EXPECT_TRUE(body.contains(QStringLiteral(">%1<").arg(c.location))) << body.toStdString();
        } else {
            EXPECT_FALSE(body.contains("eu-west-1")) << body.toStdString();
        }
        bool found = false;
        for (const S3Bucket &x : await(other.listBuckets())) found |= x.name == b;
        EXPECT_TRUE(found);
    }
}

TEST_F(S3ClientMoto, LargeTransfersStreamWithProgressAndCancelsKeepTheEarlierFile) {
    const qint64 size = 64ll << 20;
    const QString src = dir.filePath("big.bin");
    writeFile(src, size, 'b');
    qint64 lastSent = 0, total = 0;
    bool rising = true;
    await(client->upload(bucket, "big.bin", src, {}, [&](qint64 done, qint64 t) {
        rising &= done >= lastSent;
        lastSent = done;
        total = t;
    }), 120000);
    EXPECT_TRUE(rising);
    EXPECT_EQ(lastSent, size);
    EXPECT_EQ(total, size);

    const QString target = dir.filePath("out/big.bin");
    qint64 received = 0;
    await(client->download(bucket, "big.bin", target, {}, [&](qint64 done, qint64 t) {
        received = done;
        total = t;
    }), 120000);
    EXPECT_EQ(received, size);
    EXPECT_EQ(total, size);
    QFile a(src), b(target);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_TRUE(a.readAll() == b.readAll());
    b.close();

    // A cancelled download leaves the earlier file as it was and no partial file beside it.
    QFile earlier(target);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    int asked = 0;
    const S3Exception cancelled = s3FailureOf(client->download(bucket, "big.bin", target, [&] { return ++asked > 3; }, {}));
    EXPECT_EQ(cancelled.code(), "Cancelled");
    EXPECT_EQ(cancelled.message(), "Unduhan dibatalkan.");
    EXPECT_EQ(cancelled.statusCode(), 0);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "earlier");
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files), QStringList{"big.bin"});

    // A cancelled upload ends with the HTTP client's error and stores nothing.
    asked = 0;
    const auto up = client->upload(bucket, "half.bin", src, [&] { return ++asked > 3; }, {});
    ASSERT_TRUE(async::waitFor(up, 60000));
    EXPECT_NE(async::errorOf(up), nullptr);
    EXPECT_EQ(s3FailureOf(client->head(bucket, "half.bin")).statusCode(), 404);
}

TEST_F(S3ClientMoto, PresignedLinksAreClampedAndFetchable) {
    const QString src = dir.filePath("p.txt");
    writeFile(src, 10, 'p');
    await(client->upload(bucket, "p q.txt", src, {}, {}));
    for (const auto &[asked, expires] : QList<QPair<qint64, QString>>{{0, "1"}, {30ll * 86400, "604800"}}) {
        const QUrl link = client->presignedUrl(bucket, "p q.txt", asked);
        EXPECT_EQ(QUrlQuery(link).queryItemValue("X-Amz-Expires"), expires);
        QProcess curl;
        curl.start("curl", {"-s", "-o", dir.filePath("fetched"), "-w", "%{http_code}", "--max-time", "15",
                            link.toString(QUrl::FullyEncoded)});
        ASSERT_TRUE(curl.waitForFinished(20000));
        EXPECT_EQ(curl.readAllStandardOutput(), "200");
        EXPECT_EQ(QFileInfo(dir.filePath("fetched")).size(), 10);
    }
}

TEST_F(S3ClientMoto, VirtualHostedStyleReachesTheBucketThroughItsHost) {
    S3Profile p = client->profile();
    p.endpoint = QStringLiteral("http://s3.wf.test:%1").arg(moto.port);
    p.pathStyle = false;
    S3Client vhost(p);
    vhost.connectToForTesting = QStringLiteral("127.0.0.1:%1").arg(moto.port);
    EXPECT_EQ(vhost._target(bucket).host, QStringLiteral("%1.s3.wf.test:%2").arg(bucket).arg(moto.port));
    await(vhost.putBytes(bucket, "v/k"));
    EXPECT_EQ(await(client->head(bucket, "v/k")).value("content-type"), "application/x-directory");
    const S3Listing l = await(vhost.list(bucket, "v/"));
    ASSERT_EQ(l.entries.size(), 1);
    EXPECT_EQ(l.entries[0].key, "v/k");
}

// nginx in front of A under /s3/: the endpoint's path leads every request path.
TEST_F(S3ClientMoto, ABasePathEndpointReachesTheGateway) {
    if (QStandardPaths::findExecutable("nginx", {"/usr/sbin", "/usr/bin"}).isEmpty()) GTEST_SKIP() << "nginx is not installed";
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    const QString prefix = dir.filePath("nginx");
    QDir().mkpath(prefix + "/logs");
    QFile conf(prefix + "/nginx.conf");
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(QStringLiteral("daemon off; pid %1/nginx.pid; error_log %1/logs/error.log;\n"
                              "events {}\nhttp { access_log off; client_body_temp_path %1/body; proxy_temp_path %1/proxy;\n"
                              "client_max_body_size 0;\n"
                              "server { listen 127.0.0.1:%2; location /s3/ { proxy_pass http://127.0.0.1:%3/; } } }\n")
                   .arg(prefix).arg(port).arg(moto.port)
                   .toUtf8());
    conf.close();
    QProcess nginx;
    nginx.start(QStandardPaths::findExecutable("nginx", {"/usr/sbin", "/usr/bin"}), {"-p", prefix, "-c", prefix + "/nginx.conf"});
    ASSERT_TRUE(nginx.waitForStarted(10000));
    const auto stop = qScopeGuard([&] {
        nginx.terminate();
        if (!nginx.waitForFinished(5000)) nginx.kill();
    });
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        up = s.waitForConnected(100);
        if (!up) QThread::msleep(50);
    }
    ASSERT_TRUE(up) << nginx.readAllStandardError().toStdString();

    S3Profile p = client->profile();
    p.endpoint = QStringLiteral("http://127.0.0.1:%1/s3/").arg(port);
    S3Client gateway(p);
    EXPECT_EQ(gateway._target(bucket).basePath, "/s3/" + bucket);
    const QString src = dir.filePath("g.txt");
    writeFile(src, 100, 'g');
    await(gateway.upload(bucket, "via/gw.txt", src, {}, {}));
    EXPECT_EQ(await(client->head(bucket, "via/gw.txt")).value("content-length"), "100");
    const S3Listing l = await(gateway.list(bucket, "via/"));
    ASSERT_EQ(l.entries.size(), 1);
    EXPECT_EQ(l.entries[0].key, "via/gw.txt");
    await(gateway.download(bucket, "via/gw.txt", dir.filePath("g2.txt"), {}, {}));
    EXPECT_EQ(QFileInfo(dir.filePath("g2.txt")).size(), 100);
}

TEST_F(S3ClientMoto, AClosedPortIsANetworkFailureNamingTheHost) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    S3Client closed(profileFor(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    const S3Exception e = s3FailureOf(closed.listBuckets());
    EXPECT_EQ(e.code(), "Network");
    EXPECT_EQ(e.statusCode(), 0);
    EXPECT_EQ(e.message(), QStringLiteral("Tidak bisa menghubungi 127.0.0.1:%1.").arg(port));
    EXPECT_FALSE(e.hint().isEmpty());
}

// B checks credentials: the failures and their hints.
TEST(S3ClientCredentials, RefusalsCarryTheirCodesAndHints) {
    const auto s = testenv::server("MOTO");
    if (!s) {
        if (testenv::onCi()) FAIL() << "test server MOTO is not running";
        GTEST_SKIP() << "test server MOTO is not running (start it with scripts/test.sh)";
    }
    const QString endpoint = QStringLiteral("http://127.0.0.1:%1").arg(s->extra);
    const QString key = qEnvironmentVariable("WF_TEST_MOTO_B_KEY"), secret = qEnvironmentVariable("WF_TEST_MOTO_B_SECRET");
    const QString oneKey = qEnvironmentVariable("WF_TEST_MOTO_B_ONE_KEY");
    const QString oneSecret = qEnvironmentVariable("WF_TEST_MOTO_B_ONE_SECRET");
    ASSERT_FALSE(key.isEmpty() || oneKey.isEmpty());

    S3Client good(profileFor(endpoint, key, secret));
    EXPECT_FALSE(await(good.listBuckets()).isEmpty());
    struct Case {
        QString key, secret, code, hint;
    };
    const QList<Case> cases = {
        {key, secret + "x", "SignatureDoesNotMatch", "Secret access key salah, atau region tanda tangan tidak cocok."},
        {"AKIAUNKNOWN000000000", secret, "InvalidAccessKeyId", "Access key ID tidak dikenali layanan ini."},
        {oneKey, oneSecret, "AccessDenied", "Kredensial benar tapi policy-nya tidak mengizinkan aksi ini."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        S3Client client(profileFor(endpoint, c.key, c.secret));
        const S3Exception e = s3FailureOf(client.listBuckets());
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.hint(), c.hint);
        EXPECT_EQ(e.statusCode(), 403);
        EXPECT_FALSE(e.toString().contains(c.secret));
    }
    // (B answers presigned links with a server error: its credential check reads an Authorization header.)
}

} // namespace s3_service_test
