#include <QPromise>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <memory>

#include "core/utils/async.h"
#include "presentation/screens/object_storage/object_storage_browser.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace object_storage_browser_test {

namespace {
using testawait::await;
using testawait::spinUntil;

S3Profile motoProfile(int port) {
    S3Profile p = S3Profile::create();
    p.provider = S3Provider::minio;
    p.endpoint = QStringLiteral("http://127.0.0.1:%1").arg(port);
    p.region = "us-east-1";
    p.accessKeyId = "test";
    p.secretAccessKey = "test";
    p.pathStyle = true;
    return p;
}

QString browserBucket() {
    return QStringLiteral("wf-browse-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

QStringList keysOf(const QList<S3Entry> &entries) {
    QStringList out;
    for (const S3Entry &e : entries) out << e.key;
    return out;
}

class BrowserMoto : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        const auto s = testenv::server("MOTO");
        if (!s) {
            if (testenv::onCi()) FAIL() << "test server MOTO is not running";
            GTEST_SKIP() << "test server MOTO is not running (start it with scripts/test.sh)";
        }
        profile = motoProfile(s->port);
        seed = std::make_unique<S3Client>(profile);
        bucket = browserBucket();
        await(seed->createBucket(bucket));
        // Every listing the browser asks for, counted and optionally held back.
        browser.listCall = [this](S3Client &c, const QString &b, const QString &prefix,
                                  const std::optional<QString> &token) -> QFuture<S3Listing> {
            asked << prefix + "|" + token.value_or("");
            if (holdPrefix && prefix == *holdPrefix) {
                held = std::make_shared<QPromise<S3Listing>>();
                held->start();
                holdPrefix.reset();
                return held->future();
            }
            return c.list(b, prefix, token);
        };
    }
    void put(const QStringList &keys) {
        QList<QFuture<void>> puts;
        for (const QString &k : keys) {
            puts << seed->putBytes(bucket, k);
            if (puts.size() >= 64) {
                for (auto &f : puts) await(f);
                puts.clear();
            }
        }
        for (auto &f : puts) await(f);
    }
    bool settled() {
        return spinUntil([&] { return !browser.loading(); }, 30000);
    }

    S3Profile profile;
    std::unique_ptr<S3Client> seed;
    QString bucket;
    ObjectStorageBrowser browser;
    QStringList asked;
    std::optional<QString> holdPrefix;
    std::shared_ptr<QPromise<S3Listing>> held;
};

} // namespace

TEST_F(BrowserMoto, ConnectingOpensTheDefaultOrTheOnlyBucket) {
    put({"top.txt", "a/x.txt"});

    struct Case {
        const char *name;
        QString defaultBucket;
        std::function<QFuture<QList<S3Bucket>>(S3Client &)> buckets;
        QString opened;
    };
    const QList<S3Bucket> one{{bucket, std::nullopt}};
    const QList<S3Bucket> several{{"other-one", std::nullopt}, {bucket, std::nullopt}};
    const QList<Case> cases = {
        {"one bucket listed", "", [one](S3Client &) { return async::ready(one); }, bucket},
        {"several, no default", "", [several](S3Client &) { return async::ready(several); }, ""},
        {"several, a default", " " + bucket + " ", [several](S3Client &) { return async::ready(several); }, bucket},
        {"list refused, a default", bucket,
         [](S3Client &) { return async::failed<QList<S3Bucket>>(S3Exception(403, "AccessDenied", "No list.", "")); }, bucket},
    };
    for (const Case &c : cases) {
        browser.listBucketsCall = c.buckets;
        S3Profile p = profile;
        p.defaultBucket = c.defaultBucket;
        await(browser.connectTo(p));
        EXPECT_TRUE(settled()) << c.name;
        EXPECT_EQ(browser.bucketName(), c.opened) << c.name;
        EXPECT_EQ(browser.error(), "") << c.name;
        if (!c.opened.isEmpty()) {
            EXPECT_EQ(keysOf(browser.entries()), (QStringList{"a/", "top.txt"})) << c.name;
        }
    }

    // Refused without a default bucket: the failure is the panel's error, with its hint.
    browser.listBucketsCall = [](S3Client &) {
        return async::failed<QList<S3Bucket>>(S3Exception(403, "AccessDenied", "No list.", "Check the policy."));
    };
    await(browser.connectTo(profile));
    EXPECT_EQ(browser.error(), "AccessDenied: No list.\nCheck the policy.");
    EXPECT_FALSE(browser.loading());

    // A blank endpoint fails before any request, with its own text.
    browser.listBucketsCall = [](S3Client &c) { return c.listBuckets(); };
    S3Profile blank = profile;
    blank.endpoint = "  ";
    await(browser.connectTo(blank));
    EXPECT_TRUE(browser.error().contains("Endpoint belum diisi.")) << browser.error().toStdString();
    EXPECT_FALSE(browser.loading());
}

TEST_F(BrowserMoto, PagesLoadOneAfterTheOtherUntilTheEnd) {
    QStringList keys;
    for (int i = 0; i < 2500; ++i) keys << QStringLiteral("k%1").arg(i, 4, 10, QLatin1Char('0'));
    put(keys);
    await(browser.connectTo(profile));
    await(browser.openBucket(bucket));
    EXPECT_EQ(browser.entries().size(), 1000);
    ASSERT_TRUE(browser.nextToken());
    await(browser.loadRemote(true));
    EXPECT_EQ(browser.entries().size(), 2000);
    await(browser.loadRemote(true));
    EXPECT_EQ(browser.entries().size(), 2500);
    EXPECT_FALSE(browser.nextToken());
    EXPECT_EQ(browser.entries().last().key, "k2499");
    const qsizetype before = asked.size();
    await(browser.loadRemote(true));
    EXPECT_EQ(asked.size(), before) << "no page is asked for past the last";
}

TEST_F(BrowserMoto, UpGoesToTheParentAndLeavesTheBucketWithoutARequest) {
    put({"a/b/c/deep.txt", "a/b/file.txt", "a/top.txt"});
    await(browser.connectTo(profile));
    await(browser.openBucket(bucket));
    browser.enterPrefix("a/b/");
    ASSERT_TRUE(settled());
    EXPECT_EQ(keysOf(browser.entries()), (QStringList{"a/b/c/", "a/b/file.txt"}));
    browser.selectOnly("a/b/file.txt");

    const QList<QPair<QString, QString>> steps = {{"a/b/", "a/"}, {"a/", ""}};
    for (const auto &[from, to] : steps) {
        ASSERT_EQ(browser.prefix(), from);
        browser.remoteUp();
        ASSERT_TRUE(settled());
        EXPECT_EQ(browser.prefix(), to);
        EXPECT_EQ(browser.bucketName(), bucket);
        EXPECT_TRUE(browser.selection().isEmpty());
        EXPECT_EQ(asked.last(), to + "|");
    }
    const qsizetype before = asked.size();
    const QList<S3Bucket> bucketsBefore = browser.buckets();
    browser.remoteUp();
    EXPECT_EQ(browser.bucketName(), "");
    EXPECT_TRUE(browser.entries().isEmpty());
    EXPECT_EQ(browser.buckets().size(), bucketsBefore.size());
    EXPECT_EQ(asked.size(), before) << "the bucket list comes back as loaded";
}

// A page of folder A that ends after folder B was opened is dropped, and so is an appended page
// whose continuation is no longer the next one.
TEST_F(BrowserMoto, AStaleListingIsDropped) {
    put({"a/one.txt", "b/two.txt"});
    await(browser.connectTo(profile));
    await(browser.openBucket(bucket));
    holdPrefix = "a/";
    browser.enterPrefix("a/");
    ASSERT_TRUE(held);
    browser.enterPrefix("b/");
    ASSERT_TRUE(spinUntil([&] { return keysOf(browser.entries()) == QStringList{"b/two.txt"}; }, 30000));
    EXPECT_TRUE(browser.loading()) << "A's listing still runs";

    held->addResult(S3Listing{{S3Entry{"a/one.txt", false, 3, std::nullopt, {}, {}}}, QString("tok")});
    held->finish();
    ASSERT_TRUE(settled());
    EXPECT_EQ(browser.prefix(), "b/");
    EXPECT_EQ(keysOf(browser.entries()), QStringList{"b/two.txt"});
    EXPECT_FALSE(browser.nextToken());

    // A page of another connection never lands either.
    holdPrefix = "b/";
    browser.loadRemote();
    ASSERT_TRUE(held);
    await(browser.connectTo(profile));
    held->addResult(S3Listing{{S3Entry{"b/late.txt", false, 3, std::nullopt, {}, {}}}, std::nullopt});
    held->finish();
    QCoreApplication::processEvents();
    EXPECT_FALSE(keysOf(browser.entries()).contains("b/late.txt"));
    EXPECT_EQ(browser.bucketName(), "");
}

TEST(ObjectStorageBrowserSelection, TapsToggleAndSelectOnlyReplaces) {
    ObjectStorageBrowser browser;
    browser.toggle("x");
    browser.toggle("y");
    browser.toggle("x");
    browser.toggle("z");
    EXPECT_EQ(browser.selection(), (QStringList{"y", "z"}));
    browser.selectOnly("x");
    EXPECT_EQ(browser.selection(), QStringList{"x"});
}

} // namespace object_storage_browser_test
