// The scan cache file, with QStandardPaths in its test mode under a home of the test's own.
#include <QFile>
#include <QMutex>

#include "core/utils/json.h"
#include "domain/services/cleaner/cleaner_scan_cache.h"
#include "domain/services/cleaner/scanner_service.h"
#include "platform/durable_file.h"
#include "support/failing_file_system.h"
#include "domain/services/cleaner/cleaner_home.h"

namespace cleaner_scan_cache_test {

using cleanerhome::CleanerHome;
using Load = CleanerScanCache::Load;

// The debug lines written while it lives.
class DebugLines {
public:
    DebugLines() {
        instance() = this;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &msg) {
            QMutexLocker lock(&instance()->m_mutex);
            instance()->lines << msg;
        });
    }
    ~DebugLines() {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    QStringList lines;

private:
    static DebugLines *&instance() {
        static DebugLines *d = nullptr;
        return d;
    }
    QMutex m_mutex;
    QtMessageHandler m_previous = nullptr;
};

class ScanCacheTest : public CleanerHome {
protected:
    void write(const QByteArray &bytes) {
        QFile f(CleanerScanCache::_cacheFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray read() {
        QFile f(CleanerScanCache::_cacheFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static const Category &byId(const QList<Category> &list, const char *id) {
        for (const Category &c : list)
            if (c.id == QLatin1String(id)) return c;
        throw std::runtime_error(id);
    }
    QByteArray withCategories(const QByteArray &categories) {
        return R"({"timestamp":"2026-03-04T05:06:07.089","categories":)" + categories + "}";
    }
};

TEST_F(ScanCacheTest, ARoundTripKeepsTheFirstTwoThousandItemsAndTheWholeSize) {
    QList<Category> saved = buildCatalog();
    Category &caches = saved.first();
    for (int i = 0; i < 2500; ++i) caches.items << CleanItem{at(QStringLiteral("c/%1").arg(i)), 2500 - i, i % 2 == 0};
    caches.totalSize = 3126250;
    caches.scanned = true;
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    ASSERT_TRUE(CleanerScanCache::_saveScanCache(saved, when));
    EXPECT_TRUE(CleanerScanCache::_cacheFile().endsWith(QStringLiteral("/mac_cleaner/mac_cleaner_scan_cache_v1.json")));

    const QByteArray text = read();
    EXPECT_TRUE(text.startsWith(R"({"timestamp":"2026-03-04T05:06:07.089","categories":{"user_caches":{"totalSize":3126250,"truncated":true,"fullCount":2500,"items":[{"path":")"))
        << text.left(200).constData();
    const Json json = Json::parse(text.constData());
    EXPECT_EQ(json["categories"].size(), 21u);
    EXPECT_EQ(json["categories"]["user_caches"]["items"].size(), 2000u);
    EXPECT_EQ(json["categories"]["logs"].dump(), R"({"totalSize":0,"truncated":false,"fullCount":0,"items":[]})");

    QList<Category> loaded = buildCatalog();
    QDateTime lastScan;
    ASSERT_EQ(CleanerScanCache::_loadCachedScan(loaded, &lastScan), Load::loaded);
    EXPECT_EQ(lastScan, when);
    const Category &back = loaded.first();
    EXPECT_TRUE(back.scanned);
    EXPECT_EQ(back.totalSize, 3126250);
    ASSERT_EQ(back.items.size(), 2000);
    EXPECT_EQ(back.items.at(1).path, at(QStringLiteral("c/1")));
    EXPECT_EQ(back.items.at(1).size, 2499);
    for (const CleanItem &i : back.items) EXPECT_FALSE(i.selected);
    for (const Category &c : loaded) EXPECT_TRUE(c.scanned) << c.id.toStdString(); // never-scanned ones too
}

TEST_F(ScanCacheTest, LoadRulesForKindsAndAbsence) {
    const QString inside = at(QStringLiteral("a"));
    const QByteArray p = inside.toUtf8();
    struct Case {
        const char *what;
        QByteArray file;
        Load result;
        QList<std::pair<QString, qint64>> items; // of user_caches
        bool logged;
    };
    const QList<Case> cases{
        {"a timestamp that is not a date", R"({"timestamp":"yesterday","categories":{"user_caches":{"items":[{"path":")" + p + R"("}]}}})",
         Load::unchanged, {}, false},
        {"no timestamp", R"({"categories":{}})", Load::unchanged, {}, false},
        {"microseconds are read", R"({"timestamp":"2026-03-04T05:06:07.089123","categories":{"user_caches":{"items":[{"path":")" + p +
                                      R"(","size":1.9}]}}})",
         Load::loaded, {{inside, 1}}, false},
        {"an item without path is dropped, one without size is 0",
         withCategories(R"({"user_caches":{"items":[{"size":5},{"path":")" + p + R"("},7,{"path":null}]}})"), Load::loaded,
         {{inside, 0}}, false},
        {"categories as a list", withCategories(R"([{"user_caches":{}}])"), Load::failed, {}, true},
        {"items that are not a list", withCategories(R"({"user_caches":{"items":{}}})"), Load::failed, {}, true},
        {"a size that is text", withCategories(R"({"user_caches":{"items":[{"path":")" + p + R"(","size":"9"}]}})"), Load::failed,
         {}, true},
        {"not JSON", "{\"timestamp\":", Load::failed, {}, true},
        {"not an object", "[1,2]", Load::failed, {}, true},
        {"empty", "", Load::unchanged, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write(c.file);
        QList<Category> list = buildCatalog();
        QDateTime lastScan;
        DebugLines log;
        EXPECT_EQ(CleanerScanCache::_loadCachedScan(list, &lastScan), c.result);
        EXPECT_EQ(lastScan.isValid(), c.result == Load::loaded);
        QList<std::pair<QString, qint64>> items;
        for (const CleanItem &i : list.first().items) items.append({i.path, i.size});
        EXPECT_EQ(items, c.items);
        if (c.result != Load::loaded) {
            EXPECT_FALSE(list.first().scanned);
        }
        const bool logged = !log.lines.filter(QStringLiteral("[MacCleaner] load cache failed: ")).isEmpty();
        EXPECT_EQ(logged, c.logged) << log.lines.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(ScanCacheTest, PathsOutsideHomeAreDropped) {
    const QString h = home;
    QByteArray items;
    for (const QString &path : {h + QStringLiteral("/ok"), QStringLiteral("/etc/passwd"), h, h + QStringLiteral("/"),
                                h + QStringLiteral("/../other"), h + QStringLiteral("/./a/../.."), h + QStringLiteral("x/y"),
                                QStringLiteral("relative/path"), QStringLiteral("/"), h + QStringLiteral("/deep/./b")})
        items += (items.isEmpty() ? "" : ",") + ("{\"path\":\"" + path.toUtf8() + "\",\"size\":1}");
    write(withCategories(R"({"trash":{"totalSize":2,"items":[)" + items + "]}}"));
    QList<Category> list = buildCatalog();
    ASSERT_EQ(CleanerScanCache::_loadCachedScan(list, nullptr), Load::loaded);
    QStringList paths;
    for (const CleanItem &i : byId(list, "trash").items) paths << i.path;
    EXPECT_EQ(paths, (QStringList{h + QStringLiteral("/ok"), h + QStringLiteral("/deep/./b")}));
}

TEST_F(ScanCacheTest, AFailedSaveKeepsThePreviousFile) {
    QList<Category> list = buildCatalog();
    ASSERT_TRUE(CleanerScanCache::_saveScanCache(list, {}));
    const QByteArray before = read();
    ASSERT_FALSE(before.isEmpty());
    list.first().items << CleanItem{at(QStringLiteral("new")), 1, false};
    testfs::FailingFileSystem fs;
    fs.failRenameOnto = CleanerScanCache::_cacheFile();
    DurableFile::setFileSystemForTesting(&fs);
    DebugLines log;
    const bool saved = CleanerScanCache::_saveScanCache(list, {});
    DurableFile::setFileSystemForTesting(nullptr);
    EXPECT_FALSE(saved);
    EXPECT_EQ(read(), before);
    EXPECT_EQ(log.lines.filter(QStringLiteral("[MacCleaner] save cache failed: ")).size(), 1) << log.lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ScanCacheTest, ClearingLeavesNothingToLoad) {
    QList<Category> list = buildCatalog();
    ASSERT_TRUE(CleanerScanCache::_saveScanCache(list, {}));
    ASSERT_TRUE(CleanerScanCache::_saveScanCache(list, {})); // a backup copy now sits beside it
    CleanerScanCache::_clearScanCache();
    EXPECT_FALSE(QFile::exists(CleanerScanCache::_cacheFile()));
    QList<Category> fresh = buildCatalog();
    EXPECT_EQ(CleanerScanCache::_loadCachedScan(fresh, nullptr), Load::unchanged);
    for (const Category &c : fresh) EXPECT_FALSE(c.scanned);
    CleanerScanCache::_clearScanCache(); // nothing there: no failure
}

} // namespace cleaner_scan_cache_test
