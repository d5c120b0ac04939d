// The cleaner's flows over a home made in the test's temporary folder: the real scanners (find
// and du), scanners given through the categories' own scanner function (a generated path list,
// a slow child that Stop kills, a failure), stopping while measuring, cleaning to the Trash and
// for good with one path the cleaner services refuse, and the rules of the overview (ages,
// grid columns, the three-state box, select all in a group).
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "domain/services/cleaner/cleaner_home.h"
#include "domain/services/cleaner/cleaner_scan_cache.h"
#include "domain/services/cleaner/scanner_service.h"
#include "presentation/screens/mac_cleaner/mac_cleaner_state.h"
#include "support/await.h"

namespace mac_cleaner_state_test {

using testawait::await;
using testawait::spinUntil;

// Paths below home that need not exist: sizeOf measures a missing path as 0.
QStringList generated(const QString &home, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << home + QStringLiteral("/gen/p%1").arg(i);
    return out;
}

class MacCleanerStateTest : public cleanerhome::CleanerHome {
protected:
    void SetUp() override {
        CleanerHome::SetUp();
        AppStrings::setLanguage(QStringLiteral("en"));
        CleanerScanCache::_clearScanCache();
        state = std::make_unique<MacCleanerState>();
        QObject::connect(state.get(), &MacCleanerState::snack, [this](const QString &t) { snacks << t; });
        QCoreApplication::processEvents(); // the cache read it posted
    }
    void TearDown() override {
        state.reset();
        CleanerHome::TearDown();
    }
    Category &cat(const char *id) { return *state->category(QString::fromLatin1(id)); }
    // A scanner running `sleep 30` as the services' child, so Stop kills it.
    static QFuture<QStringList> slowScanner() {
        return ScannerService::_run(QStringLiteral("sleep"), {QStringLiteral("30")}, 60000).then([](const ScanProcessResult &) {
            return QStringList();
        });
    }

    std::unique_ptr<MacCleanerState> state;
    QStringList snacks;
};

TEST_F(MacCleanerStateTest, OneCategoryThenAllButTheBuildFiles) {
    file(QStringLiteral("Projects/web/node_modules/left-pad/index.js"), QByteArray(5000, 'j'));
    file(QStringLiteral("Projects/tool/__pycache__/m.cpython-311.pyc"), QByteArray(3000, 'p'));
    file(QStringLiteral(".cache/thumbnails/a.png"), QByteArray(2000, 't'));
    file(QStringLiteral("Projects/web/app-release.apk"), QByteArray(1000, 'a'));

    await(state->_scanCategory(QStringLiteral("node_modules")));
    EXPECT_FALSE(state->_scanning);
    EXPECT_TRUE(state->_status.isEmpty());
    ASSERT_EQ(cat("node_modules").items.size(), 1);
    EXPECT_EQ(cat("node_modules").items[0].path, at(QStringLiteral("Projects/web/node_modules")));
    EXPECT_GT(cat("node_modules").totalSize, 0);
    EXPECT_TRUE(cat("node_modules").scanned);
    EXPECT_FALSE(cat("python_caches").scanned) << "only the one category";
    EXPECT_TRUE(state->_lastScanAt.isValid());
    EXPECT_TRUE(QFile::exists(CleanerScanCache::_cacheFile()));

    Category &apk = cat("apk_ipa_builds");
    apk.items = {{at(QStringLiteral("kept.apk")), 7, true}};
    apk.totalSize = 7;
    await(state->_scanAll(), 120000);
    int scanned = 0;
    for (const Category &c : state->categories) {
        scanned += c.scanned ? 1 : 0;
        EXPECT_FALSE(c.scanning) << c.id.toStdString();
    }
    EXPECT_EQ(scanned, 20);
    EXPECT_FALSE(apk.scanned);
    ASSERT_EQ(apk.items.size(), 1) << "left as it was";
    EXPECT_TRUE(apk.items[0].selected);
    EXPECT_EQ(cat("python_caches").items.size(), 1);
    EXPECT_EQ(cat("user_caches").items.size(), 1);
    EXPECT_TRUE(snacks.isEmpty()) << snacks.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MacCleanerStateTest, APickedSetRunsInCatalogueOrderAndALongListIsCut) {
    QStringList order;
    for (Category &c : state->categories)
        c.scanner = [&order, id = c.id, home = home] {
            order << id;
            return async::ready(id == QLatin1String("pip_cache") ? generated(home, 4500) : QStringList());
        };
    await(state->_scanMany({QStringLiteral("pip_cache"), QStringLiteral("logs"), QStringLiteral("node_modules"),
                            QStringLiteral("no_such_id")}),
          120000);
    EXPECT_EQ(order, (QStringList{QStringLiteral("logs"), QStringLiteral("node_modules"), QStringLiteral("pip_cache")}));
    EXPECT_EQ(cat("pip_cache").items.size(), MacCleanerState::kMaxPaths);
    EXPECT_EQ(cat("pip_cache").items.first().path, at(QStringLiteral("gen/p0"))) << "equal sizes keep their order";
    EXPECT_TRUE(cat("pip_cache").scanned);
    EXPECT_TRUE(cat("logs").scanned);
    EXPECT_FALSE(cat("trash").scanned);
}

TEST_F(MacCleanerStateTest, StopEndsASlowScannerAndKeepsWhatWasMeasured) {
    // Stopped while the scanner runs: empty, unscanned, saved, and said.
    cat("user_caches").items = {{at(QStringLiteral("old")), 5, false}};
    cat("user_caches").scanner = &MacCleanerStateTest::slowScanner;
    QFuture<void> running = state->_scanCategory(QStringLiteral("user_caches"));
    ASSERT_TRUE(spinUntil([] { return ScannerService::activeProcessCount() == 1; }));
    EXPECT_TRUE(state->_scanning);
    EXPECT_TRUE(cat("user_caches").scanning);
    QFile::remove(CleanerScanCache::_cacheFile());
    state->_stopScan();
    EXPECT_EQ(state->_status, QStringLiteral("Stopping scan…"));
    await(running);
    EXPECT_FALSE(state->_scanning);
    EXPECT_FALSE(cat("user_caches").scanning);
    EXPECT_FALSE(cat("user_caches").scanned);
    EXPECT_TRUE(cat("user_caches").items.isEmpty());
    EXPECT_FALSE(state->_lastScanAt.isValid()) << "a cancelled scan is no result";
    EXPECT_TRUE(QFile::exists(CleanerScanCache::_cacheFile()));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Scan cancelled.")});

    // Stopped while measuring, as part of several: the measured items stay, unscanned; the
    // category after it is not reached.
    snacks.clear();
    cat("logs").scanner = [h = home] { return async::ready(generated(h, 600)); };
    cat("trash").scanner = [h = home] { return async::ready(generated(h, 3)); };
    QObject::connect(state.get(), &MacCleanerState::changed, state.get(), [this] {
        if (state->_status.contains(QStringLiteral("(12/600)"))) state->_stopScan();
    });
    await(state->_scanMany({QStringLiteral("logs"), QStringLiteral("trash")}), 60000);
    EXPECT_GE(cat("logs").items.size(), 12);
    EXPECT_LT(cat("logs").items.size(), 600);
    EXPECT_FALSE(cat("logs").scanned);
    EXPECT_FALSE(cat("trash").scanned);
    EXPECT_TRUE(cat("trash").items.isEmpty());
    for (const Category &c : state->categories) EXPECT_FALSE(c.scanning) << c.id.toStdString();
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Scan cancelled.")});
}

TEST_F(MacCleanerStateTest, AFailingScannerIsSaidAndTheNextCategoryGoesOn) {
    cat("user_caches").scanner = [] { return async::failed<QStringList>(QStringLiteral("disk on fire")); };
    cat("logs").scanner = [h = home] { return async::ready(generated(h, 2)); };
    await(state->_scanMany({QStringLiteral("user_caches"), QStringLiteral("logs")}));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Failed to scan Cache Aplikasi: disk on fire")});
    EXPECT_TRUE(cat("user_caches").scanned) << "empty but scanned: its card reads Clean";
    EXPECT_TRUE(cat("user_caches").items.isEmpty());
    EXPECT_EQ(cat("logs").items.size(), 2);
    EXPECT_TRUE(state->_lastScanAt.isValid());
}

TEST_F(MacCleanerStateTest, ProgressIsShownAtMostEveryHundredMillisecondsButTheEndAlways) {
    const struct {
        qint64 at;
        int done, total;
        bool shown;
    } steps[] = {
        {1000, 0, 10, true},  // the first, long after the epoch
        {1050, 1, 10, false}, // 50 ms later
        {1099, 2, 10, false},
        {1100, 3, 10, true},  // 100 ms after the last shown
        {1150, 10, 10, true}, // done = total
        {1160, 10, 10, true},
    };
    CleanProgressGate gate;
    for (const auto &s : steps) EXPECT_EQ(gate.admit(s.done, s.total, s.at), s.shown) << s.at;
}

TEST_F(MacCleanerStateTest, ARefusedPathStaysSelectedAndOnlyTheRemovedAreCounted) {
    const bool haveTrashList = !QStandardPaths::findExecutable(QStringLiteral("trash-list")).isEmpty();
    for (const DeleteMode mode : {DeleteMode::trash, DeleteMode::permanent}) {
        const QString tag = mode == DeleteMode::trash ? QStringLiteral("t") : QStringLiteral("p");
        const QString a = file(tag + QStringLiteral("/a.log"), QByteArray(100, 'a'));
        const QString b = file(tag + QStringLiteral("/b.log"), QByteArray(200, 'b'));
        Category &logs = cat("logs");
        logs.items = {{home, 4000, true}, {b, 200, true}, {a, 100, true}, {at(QStringLiteral("keep")), 50, false}};
        logs.totalSize = 4350;
        logs.scanned = true;
        state->_mode = mode;
        QFile::remove(CleanerScanCache::_cacheFile());

        const CleanResult r = await(state->_clean());
        EXPECT_EQ(r.cleanedCount, 2);
        EXPECT_EQ(r.cleanedSize, 300);
        ASSERT_EQ(r.failures.size(), 1);
        EXPECT_TRUE(r.failures[0].startsWith(home + QStringLiteral(": "))) << r.failures[0].toStdString();
        ASSERT_EQ(logs.items.size(), 2);
        EXPECT_EQ(logs.items[0].path, home);
        EXPECT_TRUE(logs.items[0].selected) << "so the user can try again";
        EXPECT_EQ(logs.totalSize, 4050);
        EXPECT_FALSE(state->_cleaning);
        EXPECT_EQ(state->_cleanTotal, 0);
        EXPECT_FALSE(QFile::exists(a));
        EXPECT_FALSE(QFile::exists(b));
        EXPECT_TRUE(QDir(home).exists());
        EXPECT_TRUE(QFile::exists(CleanerScanCache::_cacheFile())) << "saved after the clean";
        if (mode == DeleteMode::trash && haveTrashList) {
            QProcess list;
            list.start(QStringLiteral("trash-list"), {});
            ASSERT_TRUE(list.waitForFinished(30000));
            const QString listed = QString::fromLocal8Bit(list.readAllStandardOutput());
            EXPECT_TRUE(listed.contains(a) && listed.contains(b)) << listed.toStdString();
        }
    }
}

TEST_F(MacCleanerStateTest, AgesAreWholeUnitsRoundedDown) {
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0));
    const struct {
        qint64 secondsAgo;
        const char *text;
    } cases[] = {
        {-300, "just now"},          {59, "just now"},          {60, "1 minutes ago"},
        {3599, "59 minutes ago"},    {3600, "1 hours ago"},     {86399, "23 hours ago"},
        {29 * 86400, "29 days ago"}, {30 * 86400, "1 months ago"}, {45 * 86400, "1 months ago"},
        {61 * 86400, "2 months ago"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MacCleanerState::_formatRelative(now.addSecs(-c.secondsAgo), now), QString::fromUtf8(c.text)) << c.secondsAgo;
}

TEST_F(MacCleanerStateTest, GridColumnsFollowTheWidth) {
    const struct {
        int width;
        bool narrow;
        int columns;
    } cases[] = {{419, true, 1}, {420, true, 2}, {699, true, 2}, {799, false, 2}, {800, false, 3}, {1099, false, 3}, {1100, false, 4}};
    for (const auto &c : cases) EXPECT_EQ(MacCleanerState::gridColumns(c.width, c.narrow), c.columns) << c.width;
    EXPECT_TRUE(MacCleanerState::isNarrow(699));
    EXPECT_FALSE(MacCleanerState::isNarrow(700));
}

TEST_F(MacCleanerStateTest, TheBoxCyclesAndSelectAllTakesOneGroup) {
    Category &npm = cat("npm_cache");
    npm.items = {{at(QStringLiteral("n1")), 10, false}, {at(QStringLiteral("n2")), 20, false}};
    EXPECT_EQ(MacCleanerState::_categoryTriState(npm), TriState::off);
    // What a tap on the box does: the offered value, on or else off.
    auto tap = [&] {
        state->_setCategorySelection(npm, MacCleanerState::nextTriState(MacCleanerState::_categoryTriState(npm)) == TriState::on);
    };
    tap();
    EXPECT_EQ(MacCleanerState::_categoryTriState(npm), TriState::on);
    tap();
    EXPECT_EQ(MacCleanerState::_categoryTriState(npm), TriState::off) << "on offers mixed, which clears";
    state->_toggleItemSelection(npm.id, at(QStringLiteral("n2")));
    EXPECT_EQ(MacCleanerState::_categoryTriState(npm), TriState::mixed);
    EXPECT_EQ(MacCleanerState::_categorySelectedSize(npm), 20);
    tap();
    EXPECT_EQ(MacCleanerState::_categoryTriState(npm), TriState::off);
    EXPECT_EQ(MacCleanerState::_categoryTriState(cat("trash")), TriState::off) << "no items";

    cat("logs").items = {{at(QStringLiteral("l1")), 5, false}};
    state->_selectAllInGroup(QStringLiteral("Package Managers"));
    EXPECT_EQ(state->totalSelectedCount(), 2);
    EXPECT_EQ(state->totalSelectedSize(), 30);
    EXPECT_FALSE(cat("logs").items[0].selected);
    state->_selectAllInGroup(std::nullopt);
    EXPECT_EQ(state->totalSelectedCount(), 3);
    EXPECT_EQ(state->selectedPaths(),
              (QStringList{at(QStringLiteral("l1")), at(QStringLiteral("n1")), at(QStringLiteral("n2"))}))
        << "catalogue order";
}

} // namespace mac_cleaner_state_test
