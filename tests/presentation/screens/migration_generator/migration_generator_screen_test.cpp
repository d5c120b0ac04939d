// The migration generator screen offscreen against the harness's MariaDB: where its session
// comes from (registry, its own lease, the pool) and that every lease goes back exactly once,
// the failed pick, the table selection, generation runs and the wide and narrow layouts.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTcpServer>

#include "core/l10n/app_strings.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_pool.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/screens/migration_generator/migration_generator_screen.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "support/app_stores_test.h"
#include "support/manual_pool_timers.h"
#include "support/screenshot_folder.h"
#include "support/sql_engines.h"

namespace migration_generator_screen_test {

namespace {

class MigrationGeneratorScreenTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        pool = std::make_unique<SessionPool>(SessionPool::SessionMaker{}, timers);
        registry = std::make_unique<ActiveSessionProvider>(pool.get());
    }
    void TearDown() override {
        screen.reset();
        if (pool) (void)async::waitFor(pool->disposeAll(), 15000);
        registry.reset();
        pool.reset();
        AppStrings::setLanguage("en");
        AppStoresTest::TearDown();
    }
    MigrationGeneratorScreen *open(int width = 1280) {
        screen = std::make_unique<MigrationGeneratorScreen>(nullptr, std::nullopt, std::nullopt, nullptr, pool.get(), registry.get());
        screen->resize(width, 860);
        screen->show();
        return screen.get();
    }
    // The engine's profile under another id and alias.
    ConnectionProfile as(const testenv::SqlEngine &e, const QString &id) const {
        ConnectionProfile p = *e.profile;
        p.id = id;
        p.alias = "conn-" + id;
        return p;
    }
    // The widget of that name the screen shows now (rebuilt parts leave discarded ones behind).
    template <typename T> T *shown(const char *name) {
        for (T *w : screen->findChildren<T *>(QLatin1String(name)))
            if (!Kit::isDiscarded(w, screen.get())) return w;
        return nullptr;
    }
    int holders(const QString &id) const { return pool->holderCount(id).value_or(0); }
    bool waitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, 15000); }
    bool idle() { return waitFor([&] { return !screen->state()._loading && !screen->state()._generating; }); }
    void makeTables(const testenv::SqlEngine &e, const QStringList &names) {
        for (const QString &n : names)
            e.exec("CREATE TABLE " + e.table(n) + " (id " + e.autoKey() + ", title VARCHAR(40) DEFAULT 'O''Brien')");
    }

    std::shared_ptr<testenv::ManualPoolTimers> timers = std::make_shared<testenv::ManualPoolTimers>();
    std::unique_ptr<SessionPool> pool;
    std::unique_ptr<ActiveSessionProvider> registry;
    std::unique_ptr<MigrationGeneratorScreen> screen;
};

} // namespace

TEST_F(MigrationGeneratorScreenTest, RegistrySessionIsUsedWithoutBorrowing) {
    WF_OPEN_ENGINE(e, "mariadb");
    const ConnectionProfile p = as(*e, "open-in-explorer");
    registry->addSession(p, e->session);
    auto *sc = open();
    sc->connectAndLoad(p);
    ASSERT_TRUE(idle());
    EXPECT_EQ(sc->state()._session, e->session);
    EXPECT_TRUE(sc->state()._databases.contains(e->database));
    EXPECT_FALSE(sc->state()._pooledProfileId);
    EXPECT_EQ(pool->holderCount(p.id), std::nullopt);
    screen.reset();
    EXPECT_EQ(pool->holderCount(p.id), std::nullopt);
    EXPECT_NE(e->session->state(), SessionState::disposed);
}

TEST_F(MigrationGeneratorScreenTest, HandedInSessionOpensItsDatabaseAndStaysTheCallers) {
    WF_OPEN_ENGINE(e, "mariadb");
    makeTables(*e, {"handed"});
    const ConnectionProfile p = as(*e, "handed-in");
    screen = std::make_unique<MigrationGeneratorScreen>(e->session, p, e->database, nullptr, pool.get(), registry.get());
    screen->resize(1280, 860);
    screen->show();
    ASSERT_TRUE(waitFor([&] { return screen->state()._tables.size() == 1 && !screen->state()._loading; }));
    EXPECT_EQ(screen->state()._database.value_or(""), e->database);
    EXPECT_EQ(screen->state()._session, e->session);
    EXPECT_FALSE(screen->state()._pooledProfileId);
    EXPECT_EQ(pool->holderCount(p.id), std::nullopt);
    screen.reset();
    EXPECT_EQ(pool->holderCount(p.id), std::nullopt);
    EXPECT_NE(e->session->state(), SessionState::disposed);
}

TEST_F(MigrationGeneratorScreenTest, OwnLeaseGoesBackBeforeTheNextIsTakenAndIsReused) {
    WF_OPEN_ENGINE(e, "mariadb");
    const ConnectionProfile a = as(*e, "A"), b = as(*e, "B");
    auto *sc = open();
    sc->connectAndLoad(a);
    ASSERT_TRUE(idle());
    EXPECT_EQ(holders("A"), 1);
    EXPECT_EQ(sc->state()._pooledProfileId.value_or(""), "A");
    const auto sessionA = sc->state()._session;

    // Picking A again reuses the lease.
    sc->connectAndLoad(a);
    ASSERT_TRUE(idle());
    EXPECT_EQ(holders("A"), 1);
    EXPECT_EQ(sc->state()._session, sessionA);

    // B: A is given back at once, before B's acquire.
    sc->connectAndLoad(b);
    EXPECT_EQ(holders("A"), 0);
    EXPECT_TRUE(pool->isConnecting("B") || holders("B") == 1);
    ASSERT_TRUE(idle());
    EXPECT_EQ(holders("B"), 1);
    EXPECT_EQ(sc->state()._pooledProfileId.value_or(""), "B");

    // Picking A later acquires it again from the pool.
    sc->connectAndLoad(a);
    ASSERT_TRUE(idle());
    EXPECT_EQ(holders("A"), 1);
    EXPECT_EQ(holders("B"), 0);

    // Closing gives back exactly the one lease it holds.
    screen.reset();
    EXPECT_EQ(holders("A"), 0);
}

TEST_F(MigrationGeneratorScreenTest, LaterOfTwoOverlappingPicksWins) {
    WF_OPEN_ENGINE(e, "mariadb");
    auto *sc = open();
    sc->connectAndLoad(as(*e, "A"));
    sc->connectAndLoad(as(*e, "B")); // before A's session is in
    ASSERT_TRUE(waitFor([&] { return !pool->isConnecting("A") && !pool->isConnecting("B") && !sc->state()._loading; }));
    QTest::qWait(50);
    EXPECT_EQ(sc->state()._profile->id, "B");
    EXPECT_EQ(sc->state()._pooledProfileId.value_or(""), "B");
    EXPECT_EQ(holders("A"), 0);
    EXPECT_EQ(holders("B"), 1);
    screen.reset();
    EXPECT_EQ(holders("B"), 0);
}

TEST_F(MigrationGeneratorScreenTest, FailedPickKeepsTheListAndNamesTheFailureInBothLanguages) {
    WF_OPEN_ENGINE(e, "mariadb");
    QTcpServer closed; // a port that was free a moment ago
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    for (const auto &[lang, prefix] : {std::pair{"en", "Connection failed: "}, std::pair{"id", "Koneksi gagal: "}}) {
        AppStrings::setLanguage(lang);
        auto *sc = open();
        sc->connectAndLoad(as(*e, "A"));
        ASSERT_TRUE(idle());
        const QStringList before = sc->state()._databases;
        ASSERT_FALSE(before.isEmpty());
        ConnectionProfile broken = as(*e, "broken");
        broken.port = port;
        sc->connectAndLoad(broken);
        ASSERT_TRUE(idle());
        EXPECT_TRUE(FloatingMessage::current(sc).startsWith(prefix)) << FloatingMessage::current(sc).toStdString();
        EXPECT_GT(FloatingMessage::current(sc).size(), QString(prefix).size());
        EXPECT_EQ(sc->state()._databases, before);
        EXPECT_EQ(sc->state()._profile->id, "broken");
        // A's lease went back in the attempt: no session, and the old list cannot be used.
        EXPECT_EQ(sc->state()._session, nullptr);
        EXPECT_EQ(holders("A"), 0);
        auto *combo = shown<QComboBox>("migenDatabase");
        ASSERT_NE(combo, nullptr);
        EXPECT_FALSE(combo->isEnabled());
        sc->loadTables(before.first());
        EXPECT_FALSE(sc->state()._loading);
        screen.reset();
    }
}

TEST_F(MigrationGeneratorScreenTest, SelectAllToggleAndGenerationRuns) {
    WF_OPEN_ENGINE(e, "mariadb");
    makeTables(*e, {"a", "b", "c", "d", "e"});
    auto *sc = open();
    sc->connectAndLoad(as(*e, "A"));
    ASSERT_TRUE(idle());
    sc->loadTables(e->database);
    ASSERT_TRUE(idle());
    ASSERT_EQ(sc->state()._tables.size(), 5);
    const auto toggleText = [&] { return shown<QPushButton>("migenSelectAll")->text(); };
    for (int selected = 0; selected < 5; ++selected) {
        if (sc->state()._selectedTables.size() == 5) sc->toggleSelectAll(); // back to none
        ASSERT_TRUE(sc->state()._selectedTables.isEmpty());
        for (int i = 0; i < selected; ++i) sc->setTableChecked(QString(QChar('a' + i)), true);
        EXPECT_EQ(toggleText(), "Select All") << selected;
        sc->toggleSelectAll();
        EXPECT_EQ(sc->state()._selectedTables.size(), 5) << selected;
    }
    EXPECT_EQ(toggleText(), "Deselect All");
    sc->toggleSelectAll();
    EXPECT_TRUE(sc->state()._selectedTables.isEmpty());

    // b then a: b first; three blocks, nothing after the last.
    sc->setTableChecked("b", true);
    sc->setTableChecked("a", true);
    sc->setTableChecked("c", true);
    sc->chooseFramework("Raw SQL");
    sc->generateMigration();
    ASSERT_TRUE(idle());
    const QString code = sc->state()._code;
    EXPECT_TRUE(code.startsWith("CREATE TABLE `b` (")) << code.toStdString();
    EXPECT_EQ(code.split(") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;\n\n\nCREATE TABLE").size(), 3); // two empty lines
    EXPECT_TRUE(code.endsWith(") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;"));
    EXPECT_TRUE(code.contains("DEFAULT 'O''Brien'"));

    sc->copyAll();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), code);
    EXPECT_EQ(FloatingMessage::current(sc), "Migration code copied!");

    // Another framework keeps the code until the next run.
    sc->chooseFramework("Prisma");
    EXPECT_EQ(sc->state()._code, code);

    // A table that fails gives its comment; the others still come.
    sc->setTableChecked("ghost", true);
    sc->generateMigration();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(sc->state()._code.startsWith("model B {"));
    EXPECT_TRUE(sc->state()._code.contains("\n\n// Error generating migration for ghost: ")) << sc->state()._code.toStdString();

    // Choosing the database again empties the selection.
    sc->loadTables(e->database);
    EXPECT_TRUE(sc->state()._selectedTables.isEmpty());
    ASSERT_TRUE(idle());
}

TEST_F(MigrationGeneratorScreenTest, NarrowUpTo800WideFrom801) {
    WF_OPEN_ENGINE(e, "mariadb");
    makeTables(*e, {"items"});
    auto *sc = open(800);
    EXPECT_FALSE(sc->wide());
    sc->connectAndLoad(as(*e, "A"));
    ASSERT_TRUE(idle());
    sc->loadTables(e->database);
    ASSERT_TRUE(idle());
    sc->setTableChecked("items", true);
    sc->generateMigration();
    ASSERT_TRUE(idle());
    ASSERT_NE(sc->codeSheet(), nullptr); // the narrow run opens the sheet
    EXPECT_DOUBLE_EQ(sc->codeSheet()->heightFraction(), 0.75);
    sc->codeSheet()->setHeightFraction(0.1);
    EXPECT_DOUBLE_EQ(sc->codeSheet()->heightFraction(), 0.30);
    sc->codeSheet()->setHeightFraction(1.0);
    EXPECT_DOUBLE_EQ(sc->codeSheet()->heightFraction(), 0.95);
    EXPECT_NE(shown<QPushButton>("migenViewCode"), nullptr);
    sc->resize(801, 860);
    EXPECT_TRUE(sc->wide());
    QTest::qWait(20);
    EXPECT_NE(shown<QPushButton>("migenCopyAll"), nullptr);
}

// With WF_SCREENSHOT set, the wide screen with generated Laravel code and the narrow one with
// its sheet, in both themes.
TEST_F(MigrationGeneratorScreenTest, LooksAreSavedForAPersonToCompare) {
    if (qEnvironmentVariable("WF_SCREENSHOT").isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT not set";
    WF_OPEN_ENGINE(e, "mariadb");
    makeTables(*e, {"orders", "users"});
    shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
        for (int width : {1280, 700}) {
            auto *sc = open(width);
            sc->resize(width, 860);
            sc->connectAndLoad(as(*e, "A"));
            ASSERT_TRUE(idle());
            sc->loadTables(e->database);
            ASSERT_TRUE(idle());
            sc->setTableChecked("orders", true);
            sc->setTableChecked("users", true);
            sc->generateMigration();
            ASSERT_TRUE(idle());
            QTest::qWait(300);
            shotfolder::save(*sc, QString("migen-%1-").arg(width) + suffix);
            screen.reset();
        }
    });
}

} // namespace migration_generator_screen_test
