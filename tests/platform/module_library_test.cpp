#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

#include "domain/services/db/mongodb_driver.h"
#include "domain/services/redis/redis_driver.h"
#include "platform/module_library.h"
#include "support/linked_libraries.h"

namespace module_library_test {

namespace {

QString applicationLibrary() { return testlibs::mappedPathOf(QStringLiteral("libwrenfold_app.so")); }

// A client library that only some tools need is linked by its module, never by the application
// library or this program, so start-up maps none of it.
TEST(ModuleLibraryTest, EachClientIsLinkedByItsModuleAlone) {
    const QString app = applicationLibrary();
    ASSERT_FALSE(app.isEmpty());
    const QString appNeeded = testlibs::neededLibraries(app);
    const QString programNeeded = testlibs::neededLibraries(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(appNeeded.contains("libQt6Widgets")) << appNeeded.toStdString();
    struct Case {
        const char *module;
        const char *client;
    };
    const Case cases[] = {
        {"wrenfold_mongodb.so", "[libmongoc-1.0.so"},
        {"wrenfold_mongodb.so", "[libbson-1.0.so"},
        {"wrenfold_redis.so", "[libhiredis.so"},
        {"wrenfold_libpq.so", "[libpq.so"},
        {"wrenfold_curl.so", "[libcurl.so"},
        {"wrenfold_web_view.so", "[libQt6WebEngineCore.so"},
        {"wrenfold_gmime.so", "[libgmime-3.0.so"},
    };
    for (const Case &c : cases) {
        const QString module = QFileInfo(app).dir().filePath(c.module);
        EXPECT_TRUE(testlibs::neededLibraries(module).contains(c.client)) << c.module << " should link " << c.client;
        EXPECT_FALSE(appNeeded.contains(c.client)) << "the application library links " << c.client;
        if (QLatin1String(c.client) != QLatin1String("[libbson-1.0.so")) { // the tests' MongoDB server writes BSON
            EXPECT_FALSE(programNeeded.contains(c.client)) << "the test program links " << c.client;
        }
    }
}

// A path that cannot give the asked interface says why, and is not tried a second time.
TEST(ModuleLibraryTest, AMissingBrokenOrForeignModuleGivesItsReasonOnce) {
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("wrenfold_redis.so"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("not a shared object") > 0);
    }
    const QString redisModule = QFileInfo(applicationLibrary()).dir().filePath(QStringLiteral("wrenfold_redis.so"));
    struct Case {
        QString path;
        QString reasonStart;
        int attempts;
    };
    const Case cases[] = {
        {QStringLiteral("/nonexistent/wrenfold_redis.so"), QStringLiteral("pustaka wrenfold_redis.so tidak ditemukan"), 0},
        {broken, QString(), 1},
        {redisModule, redisModule + QStringLiteral(" bukan pustaka klien MongoDB"), 1},
    };
    for (const Case &c : cases) {
        ModuleLibrary library(QStringLiteral("wrenfold_redis.so"), QStringLiteral("pustaka klien MongoDB"));
        library.setPathForTesting(c.path);
        for (int round = 0; round < 2; ++round) {
            QString error;
            EXPECT_EQ(library.get<MongoDriver>(&error), nullptr) << c.path.toStdString();
            EXPECT_FALSE(error.isEmpty()) << c.path.toStdString();
            if (!c.reasonStart.isEmpty()) {
                EXPECT_TRUE(error.startsWith(c.reasonStart)) << error.toStdString();
            }
            EXPECT_EQ(library.loadAttempts(), c.attempts) << c.path.toStdString() << " round " << round;
        }
        EXPECT_FALSE(library.isLoaded());
    }
}

// The right interface loads once and is shared by later uses, from any thread.
TEST(ModuleLibraryTest, AModuleLoadsOnceAndServesEveryLaterUse) {
    ModuleLibrary library(QStringLiteral("wrenfold_redis.so"), QStringLiteral("pustaka klien Redis"));
    EXPECT_TRUE(library.candidates().contains(QFileInfo(applicationLibrary()).dir().filePath(QStringLiteral("wrenfold_redis.so"))));
    QString error;
    RedisDriver *first = library.get<RedisDriver>(&error);
    ASSERT_NE(first, nullptr) << error.toStdString();
    RedisDriver *fromWorker = nullptr;
    std::thread worker([&] {
        QString workerError;
        fromWorker = library.get<RedisDriver>(&workerError);
    });
    worker.join();
    EXPECT_EQ(fromWorker, first);
    EXPECT_EQ(library.loadAttempts(), 1);
    EXPECT_TRUE(library.isLoaded());
    EXPECT_TRUE(library.loadError().isEmpty());
}

} // namespace

} // namespace module_library_test
