#include "domain/services/db/transfer/table_transfer_run.h"

#include <gtest/gtest.h>

#include <QObject>
#include <memory>

#include "domain/services/db/base_session.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/db/session_pool.h"
#include "support/await.h"
#include "support/manual_pool_timers.h"
#include "support/mongo_wire_server.h"
#include "support/qt_printers.h"
#include "support/sql_engines.h"

namespace table_transfer_run_test {

namespace {

using testawait::await;
using testawait::spinUntil;
using TransferRun = TableTransferRun;
using transfer_sql::CopyMode;

struct RunResult {
    bool started = false;
    bool finished = false;
    QStringList logs;
    int copied = 0;
    std::optional<int> total;
    QStringList snacks; // "!" before a red one
    QString lastLog() const { return logs.isEmpty() ? QString() : logs.last(); }
};

RunResult runTransfer(const TransferRun::Source &source, const TransferRun::Target &target, const TransferRun::Options &options,
                      TransferRun::ConfirmCascade confirm = {}, SessionPool *pool = nullptr, SessionLease lease = {},
                      const std::function<void(TransferRun *)> &onProgress = {}) {
    RunResult r;
    TransferRun *run = TransferRun::start(source, target, options, pool, std::move(lease), std::move(confirm));
    QObject::connect(run, &TransferRun::started, [&r] { r.started = true; });
    QObject::connect(run, &TransferRun::snack, [&r](const QString &text, bool red) { r.snacks << (red ? "!" : "") + text; });
    QObject::connect(run, &TransferRun::progressed, [run, onProgress] {
        if (onProgress) onProgress(run);
    });
    QObject::connect(run, &TransferRun::finished, [&r, run] {
        for (const auto &l : run->logs()) r.logs << l.text;
        r.copied = run->copied();
        r.total = run->sourceTotal();
        r.finished = true;
    });
    EXPECT_TRUE(spinUntil([&r] { return r.finished; }, 120000)) << "the run did not end";
    return r;
}

// The rows of a table as "id=..,name=..,qty=.." lines in key order.
QString itemsOf(const std::shared_ptr<BaseSession> &session, const QString &qualified, const std::optional<QString> &database = {}) {
    const QString sql = QStringLiteral("SELECT id, name, qty FROM ") + qualified + QStringLiteral(" ORDER BY id");
    const Rows rows = await(database ? session->queryDataIn(*database, sql) : session->queryData(sql));
    QStringList out;
    for (const Row &r : rows)
        out << QStringLiteral("%1,%2,%3").arg(r.text("id"), r.isNull("name") ? "NULL" : r.text("name"),
                                              r.isNull("qty") ? "NULL" : r.text("qty"));
    return out.join(" | ");
}

void makeItems(const testenv::SqlEngine &e, const QString &name, const QList<QVariantList> &rows) {
    e.exec("CREATE TABLE " + e.table(name) + " (id INT PRIMARY KEY, name VARCHAR(40), qty INT)");
    for (const QVariantList &r : rows)
        e.exec("INSERT INTO " + e.table(name) + " (id, name, qty) VALUES (" + BaseSession::literal(r[0], e.dialect) + ", " +
               BaseSession::literal(r[1], e.dialect) + ", " + BaseSession::literal(r[2], e.dialect) + ")");
}

const QList<QVariantList> kItems = {
    {1, "plain", 10}, {2, "it's", QVariant()}, {3, "back\\slash", 30}, {4, "two words", 40}, {5, "true", 50},
};

TransferRun::Source sourceOf(const testenv::SqlEngine &e, const QString &engine, const QString &table) {
    return TransferRun::Source{e.session, engine, e.database, table};
}

TransferRun::Target targetOf(const testenv::SqlEngine &e, const QString &table) {
    return TransferRun::Target{e.session, *e.profile, e.database, table};
}

TransferRun::Options options(CopyMode mode, bool transaction = false, int batch = 2) {
    TransferRun::Options o;
    o.mode = mode;
    o.useTransaction = transaction;
    o.batchText = QString::number(batch);
    return o;
}

TEST(TableTransferRun, BatchAndLimitTexts) {
    for (const auto &[text, batch] : QList<QPair<QString, int>>{{"abc", 500}, {"", 500}, {" 7 ", 7}, {"0", 1}, {"-5", 1}})
        EXPECT_EQ(TransferRun::parseBatch(text), batch) << text.toStdString();
    for (const auto &[text, limit] : QList<QPair<QString, int>>{{"", 0}, {"x", 0}, {"0", 0}, {"-3", 0}, {"1200", 1200}})
        EXPECT_EQ(TransferRun::parseLimit(text), limit) << text.toStdString();
}

TEST(TableTransferRun, TargetNamesOfBothFamilies) {
    ConnectionProfile browseAll("p", "pg", "PostgreSQL", "h", 5432, "u", "");
    ConnectionProfile fixedDb = browseAll;
    fixedDb.dbName = "app";
    struct Case {
        ConnectionProfile profile;
        bool pg;
        QString table;
        QString qualified;
        std::optional<QString> database;
    };
    const ConnectionProfile maria("m", "my", "MariaDB", "h", 3306, "u", "");
    for (const Case &c : {Case{maria, false, " a.b ", "`shop`.`a.b`", std::nullopt},
                          Case{browseAll, true, "items", "\"public\".\"items\"", QString("shop")},
                          Case{browseAll, true, "s.items", "\"s\".\"items\"", QString("shop")},
                          Case{fixedDb, true, "items", "\"shop\".\"items\"", std::nullopt},
                          Case{fixedDb, true, "s.items", "\"s\".\"items\"", std::nullopt},
                          Case{fixedDb, true, ".items", "\"shop\".\".items\"", std::nullopt}}) {
        const TransferRun::TargetName name = TransferRun::targetQualified(TransferRun::Target{nullptr, c.profile, QString("shop"), c.table}, c.pg);
        EXPECT_EQ(name.qualified, c.qualified) << c.table.toStdString();
        EXPECT_EQ(name.database, c.database) << c.table.toStdString();
    }
}

TEST(TableTransferRun, AnIncompleteChoiceIsRefused) {
    const ConnectionProfile maria("m", "my", "MariaDB", "h", 3306, "u", "");
    std::shared_ptr<BaseSession> session = SessionFactory::create("MariaDB");
    EXPECT_EQ(TransferRun::refusal(TransferRun::Target{nullptr, maria, QString("d"), "t"}), "Pilih koneksi & database target dulu.");
    EXPECT_EQ(TransferRun::refusal(TransferRun::Target{session, maria, std::nullopt, "t"}), "Pilih koneksi & database target dulu.");
    EXPECT_EQ(TransferRun::refusal(TransferRun::Target{session, maria, QString("d"), "  "}), "Nama tabel target belum diisi.");
    EXPECT_FALSE(TransferRun::refusal(TransferRun::Target{session, maria, QString("d"), "t"}).has_value());
}

// Every pair of the issue, in every mode, with and without a transaction; the rows read back
// equal the source's after each run.
TEST(TableTransferRun, CopiesBetweenEnginesInEveryMode) {
    WF_OPEN_ENGINE(maria, "mariadb");
    WF_OPEN_ENGINE(maria2, "mariadb");
    WF_OPEN_ENGINE(pg, "postgres");
    WF_OPEN_ENGINE(lite, "sqlite");
    // A PostgreSQL profile without a database: the target statements run on the chosen one.
    ConnectionProfile browse = *pg->profile;
    browse.id = "p-pg-all";
    browse.dbName.reset();
    std::shared_ptr<BaseSession> pgAll = SessionFactory::create("PostgreSQL");
    await(pgAll->connect(browse));

    makeItems(*maria, "items", kItems);
    makeItems(*pg, "items", kItems);
    makeItems(*lite, "items", kItems);

    struct Pair {
        const char *name;
        testenv::SqlEngine *source;
        QString sourceEngine;
        TransferRun::Target target;
        QString readBack; // the target as a SELECT names it
        std::optional<QString> readDb;
    };
    const QList<Pair> pairs = {
        {"MariaDB to PostgreSQL", maria.get(), "MariaDB", targetOf(*pg, "from_maria"), pg->table("from_maria"), {}},
        {"MariaDB to PostgreSQL without a database", maria.get(), "MariaDB",
         TransferRun::Target{pgAll, browse, QString("postgres"), pg->database + ".from_maria_all"}, pg->table("from_maria_all"), QString("postgres")},
        {"PostgreSQL to MariaDB", pg.get(), "PostgreSQL", targetOf(*maria2, "from_pg"), maria2->table("from_pg"), {}},
        {"SQLite to MariaDB", lite.get(), "SQLite", targetOf(*maria2, "from_lite"), maria2->table("from_lite"), {}},
        {"MariaDB to MariaDB", maria.get(), "MariaDB", targetOf(*maria2, "from_maria"), maria2->table("from_maria"), {}},
    };
    for (const Pair &p : pairs) {
        SCOPED_TRACE(p.name);
        const TransferRun::Source source = sourceOf(*p.source, p.sourceEngine, "items");
        const auto target = [&] { return itemsOf(p.target.session, p.readBack, p.readDb); };

        RunResult r = runTransfer(source, p.target, options(CopyMode::insert));
        EXPECT_EQ(r.copied, 5);
        EXPECT_EQ(r.total, 5);
        EXPECT_EQ(r.snacks, QStringList{"Transfer selesai: 5 baris."}) << r.logs.join("\n").toStdString();
        EXPECT_EQ(r.lastLog(), "✅ Selesai. 5 baris tersalin.");
        EXPECT_EQ(target(), itemsOf(p.source->session, p.source->table("items")));
        const bool crossFamily = (p.sourceEngine == "PostgreSQL") != (p.target.profile.engine == "PostgreSQL");
        EXPECT_EQ(r.logs.filter("⚠ Beda engine").size(), crossFamily ? 1 : 0);

        p.source->exec("UPDATE " + p.source->table("items") + " SET name = 'changed' WHERE id = 1");
        p.source->exec("INSERT INTO " + p.source->table("items") + " (id, name, qty) VALUES (6, 'six', 60)");
        r = runTransfer(source, p.target, options(CopyMode::upsert, true));
        EXPECT_EQ(r.copied, 6);
        EXPECT_TRUE(r.logs.contains("Transaksi di-commit.")) << r.logs.join("\n").toStdString();
        EXPECT_EQ(target(), itemsOf(p.source->session, p.source->table("items")));

        p.source->exec("DELETE FROM " + p.source->table("items") + " WHERE id = 6");
        for (bool transaction : {false, true}) {
            r = runTransfer(source, p.target, options(CopyMode::truncateInsert, transaction));
            EXPECT_TRUE(r.logs.contains("✔ Tabel target di-truncate.")) << r.logs.join("\n").toStdString();
            EXPECT_EQ(target(), itemsOf(p.source->session, p.source->table("items")));
        }
        p.source->exec("UPDATE " + p.source->table("items") + " SET name = 'plain' WHERE id = 1");
    }
    await(pgAll->dispose());
    testenv::closeEngine(*lite);
    testenv::closeEngine(*pg);
    testenv::closeEngine(*maria2);
    testenv::closeEngine(*maria);
}

TEST(TableTransferRun, RaggedMongoDocumentsReachMariaDb) {
    WF_OPEN_ENGINE(maria, "mariadb");
    MongoWireServer mongo;
    mongo.insert("shop", "items", R"({"_id": 1, "name": "a", "qty": 1})");
    mongo.insert("shop", "items", R"({"_id": 2, "qty": 2, "extra": true})");
    mongo.insert("shop", "items", R"({"_id": 3, "name": "it's \\ here"})");
    ConnectionProfile mp("m1", "mongo", "MongoDB", "127.0.0.1", mongo.port(), "", "");
    mp.dbName = "shop";
    std::shared_ptr<BaseSession> session = SessionFactory::create("MongoDB");
    await(session->connect(mp));
    // Document types are not MySQL types: the target is made by hand.
    maria->exec("CREATE TABLE " + maria->table("docs") + " (_id INT PRIMARY KEY, name VARCHAR(40), qty INT)");
    TransferRun::Options o = options(CopyMode::insert);
    o.createTable = false;
    const RunResult r = runTransfer(TransferRun::Source{session, "MongoDB", "shop", "items"}, targetOf(*maria, "docs"), o);
    EXPECT_EQ(r.copied, 3) << r.logs.join("\n").toStdString();
    EXPECT_FALSE(r.total.has_value()) << "a document source has no count statement";
    const Rows rows = maria->query("SELECT _id, name, qty FROM " + maria->table("docs") + " ORDER BY _id");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].isNull("name"), true) << "a key the first document has and a later lacks is NULL";
    EXPECT_EQ(rows[2].text("name"), "it's \\ here");
    EXPECT_EQ(rows[2].isNull("qty"), true);
    await(session->dispose());
    testenv::closeEngine(*maria);
}

// A batch made to fail by a key that is already in the target, under each error rule.
TEST(TableTransferRun, AFailingBatchIsSkippedOrStopsAndRollsBack) {
    WF_OPEN_ENGINE(maria, "mariadb");
    WF_OPEN_ENGINE(pg, "postgres");
    makeItems(*maria, "items", kItems);
    struct Case {
        const char *name;
        bool stopOnError;
        bool transaction;
        QString rows;     // the target's afterwards
        int copied;
        QString lastLog;
    };
    const QList<Case> cases = {
        {"skip", false, false, "1,plain,10 | 2,it's,NULL | 3,seeded,0 | 5,true,50", 3, "✅ Selesai. 3 baris tersalin, 1 batch error dilewati."},
        {"stop", true, false, "1,plain,10 | 2,it's,NULL | 3,seeded,0", 2,
         "✖ Transfer dihentikan: Exception: Berhenti pada error batch (offset 2)."},
        {"stop inside a transaction", false, true, "3,seeded,0", 2,
         "✖ Transfer dihentikan: Exception: Berhenti pada error batch (offset 2)."},
    };
    for (testenv::SqlEngine *target : {maria.get(), pg.get()}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " into " + target->name.toStdString());
            const QString table = "seeded_" + QString(c.name).left(4) + (c.transaction ? "_tx" : "");
            makeItems(*target, table, {{3, "seeded", 0}});
            TransferRun::Options o = options(CopyMode::insert, c.transaction);
            o.stopOnError = c.stopOnError;
            const RunResult r = runTransfer(sourceOf(*maria, "MariaDB", "items"), targetOf(*target, table), o);
            EXPECT_EQ(r.copied, c.copied);
            EXPECT_EQ(r.lastLog(), c.lastLog) << r.logs.join("\n").toStdString();
            EXPECT_EQ(r.logs.filter("✖ Batch offset 2 gagal: ").size(), 1);
            EXPECT_EQ(r.logs.contains("Transaksi di-rollback."), c.transaction);
            EXPECT_EQ(r.snacks.last(), c.lastLog.startsWith("✅") ? "Transfer selesai: 3 baris." : "!Transfer gagal — lihat log.");
            EXPECT_EQ(itemsOf(target->session, target->table(table)), c.rows);
        }
    }
    testenv::closeEngine(*pg);
    testenv::closeEngine(*maria);
}

TEST(TableTransferRun, RunRules) {
    WF_OPEN_ENGINE(maria, "mariadb");
    WF_OPEN_ENGINE(lite, "sqlite");
    lite->exec("CREATE TABLE many (id INTEGER PRIMARY KEY, name TEXT, qty INT)");
    lite->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1300) "
               "INSERT INTO many SELECT i, 'n' || i, i FROM n");
    lite->exec("CREATE TABLE empty (id INTEGER PRIMARY KEY, name TEXT, qty INT)");
    {
        SCOPED_TRACE("limit 1200 with batch 500");
        TransferRun::Options o = options(CopyMode::insert, false, 500);
        o.limitText = "1200";
        const RunResult r = runTransfer(sourceOf(*lite, "SQLite", "many"), targetOf(*maria, "many"), o);
        EXPECT_EQ(r.copied, 1200);
        EXPECT_EQ(maria->value("SELECT COUNT(*) FROM " + maria->table("many")), "1200");
        EXPECT_EQ(maria->value("SELECT MAX(id) FROM " + maria->table("many")), "1200");
    }
    {
        SCOPED_TRACE("an empty source");
        const RunResult r = runTransfer(sourceOf(*lite, "SQLite", "empty"), targetOf(*maria, "empty"), options(CopyMode::insert));
        EXPECT_EQ(r.lastLog(), "✅ Selesai. 0 baris tersalin.");
        EXPECT_EQ(r.snacks, QStringList{"Transfer selesai: 0 baris."});
        EXPECT_EQ(r.total, 0);
    }
    {
        SCOPED_TRACE("a source without a schema");
        const RunResult r = runTransfer(sourceOf(*lite, "SQLite", "missing"), targetOf(*maria, "missing"), options(CopyMode::insert));
        EXPECT_EQ(r.lastLog(), "✖ Transfer dihentikan: Exception: Schema tabel sumber kosong / tidak terbaca.");
        EXPECT_EQ(r.snacks, QStringList{"!Transfer gagal — lihat log."});
    }
    {
        SCOPED_TRACE("structure only, into a target that exists already");
        maria->exec("CREATE TABLE " + maria->table("kept") + " (id INT PRIMARY KEY, other TEXT)");
        TransferRun::Options o = options(CopyMode::insert);
        o.copyData = false;
        const RunResult r = runTransfer(sourceOf(*lite, "SQLite", "many"), targetOf(*maria, "kept"), o);
        EXPECT_TRUE(r.logs.contains("✔ Struktur tabel dipastikan ada di target."));
        EXPECT_EQ(r.lastLog(), "Selesai (hanya struktur, copy data dimatikan).");
        const Rows columns = await(maria->session->getTableSchema(maria->database, "kept"));
        ASSERT_EQ(columns.size(), 2);
        EXPECT_EQ(columns[1].text("Field"), "other") << "an existing target is left as it was";
    }
    {
        SCOPED_TRACE("truncate with a transaction and a failing batch");
        maria->exec("CREATE TABLE " + maria->table("checked") + " (id INT PRIMARY KEY, name TEXT, qty INT CHECK (qty <> 4))");
        maria->exec("INSERT INTO " + maria->table("checked") + " VALUES (9999, 'old', 0)");
        TransferRun::Options o = options(CopyMode::truncateInsert, true);
        const RunResult r = runTransfer(sourceOf(*lite, "SQLite", "many"), targetOf(*maria, "checked"), o);
        EXPECT_TRUE(r.logs.contains("Transaksi di-rollback.")) << r.logs.join("\n").toStdString();
        EXPECT_EQ(maria->value("SELECT COUNT(*) FROM " + maria->table("checked")), "0")
            << "the inserted rows are rolled back, the truncate is not";
    }
    testenv::closeEngine(*lite);
    testenv::closeEngine(*maria);
}

TEST(TableTransferRun, CompositeKeysAndRowsAddedDuringTheRunCopyEveryRowOnce) {
    WF_OPEN_ENGINE(maria, "mariadb");
    WF_OPEN_ENGINE(pg, "postgres");
    // Many rows tie on the first key column: pages ordered by it alone overlap.
    maria->exec("CREATE TABLE " + maria->table("pairs") + " (a INT, b INT, note VARCHAR(10), PRIMARY KEY (a, b))");
    QStringList tuples;
    for (int i = 0; i < 2000; ++i) tuples << QStringLiteral("(%1, %2, 'x')").arg(i % 3).arg(2000 - i);
    maria->exec("INSERT INTO " + maria->table("pairs") + " VALUES " + tuples.join(", "));
    int added = 0;
    const RunResult r = runTransfer(sourceOf(*maria, "MariaDB", "pairs"), targetOf(*pg, "pairs"), options(CopyMode::insert, false, 7),
                                    {}, nullptr, {}, [&](TransferRun *run) {
                                        // Rows that sort before the pages already read arrive mid-copy.
                                        if (run->copied() == 70 && added == 0) {
                                            ++added;
                                            (void)maria->session->executeRawSql("INSERT INTO " + maria->table("pairs") +
                                                                          " VALUES (-1, 1, 'new'), (-1, 2, 'new')");
                                        }
                                    });
    EXPECT_EQ(added, 1);
    EXPECT_TRUE(r.logs.filter("gagal").isEmpty()) << r.logs.join("\n").toStdString();
    EXPECT_EQ(pg->value("SELECT COUNT(*) FROM " + pg->table("pairs") + " WHERE note = 'x'"), "2000");
    EXPECT_EQ(r.total, 2000);
    testenv::closeEngine(*pg);
    testenv::closeEngine(*maria);
}

TEST(TableTransferRun, AReferencedPostgresTargetAsksBeforeCascade) {
    WF_OPEN_ENGINE(maria, "mariadb");
    WF_OPEN_ENGINE(pg, "postgres");
    makeItems(*maria, "items", kItems);
    makeItems(*pg, "parent", {{7, "kept", 1}});
    pg->exec("CREATE TABLE " + pg->table("child") + " (id INT PRIMARY KEY, parent_id INT REFERENCES " + pg->table("parent") + ")");
    pg->exec("INSERT INTO " + pg->table("child") + " VALUES (1, 7)");
    QStringList asked;
    for (bool yes : {false, true}) {
        const RunResult r = runTransfer(sourceOf(*maria, "MariaDB", "items"), targetOf(*pg, "parent"), options(CopyMode::truncateInsert),
                                        [&asked, yes](const QStringList &tables) {
                                            asked = tables;
                                            return async::ready(yes);
                                        });
        EXPECT_EQ(asked, QStringList{pg->database + ".child"});
        EXPECT_EQ(r.started, yes);
        EXPECT_EQ(pg->value("SELECT COUNT(*) FROM " + pg->table("child")), yes ? "0" : "1");
        EXPECT_EQ(itemsOf(pg->session, pg->table("parent")), yes ? itemsOf(maria->session, maria->table("items")) : "7,kept,1");
    }
    testenv::closeEngine(*pg);
    testenv::closeEngine(*maria);
}

TEST(TableTransferRun, TextsAndInstantsArriveIntact) {
    WF_OPEN_ENGINE(maria, "mariadb");
    WF_OPEN_ENGINE(maria2, "mariadb");
    WF_OPEN_ENGINE(pg, "postgres");
    {
        SCOPED_TRACE("NO_BACKSLASH_ESCAPES on the target");
        makeItems(*maria, "items", {{1, "a'b\\'c\\", 1}, {2, "\\", 2}});
        maria2->exec("SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')");
        const RunResult r = runTransfer(sourceOf(*maria, "MariaDB", "items"), targetOf(*maria2, "items"), options(CopyMode::insert));
        EXPECT_EQ(r.copied, 2) << r.logs.join("\n").toStdString();
        EXPECT_EQ(itemsOf(maria2->session, maria2->table("items")), "1,a'b\\'c\\,1 | 2,\\,2");
    }
    {
        SCOPED_TRACE("a timestamptz at +05:30");
        ConnectionProfile browse = *pg->profile;
        browse.id = "p-pg-utc";
        std::shared_ptr<BaseSession> target = SessionFactory::create("PostgreSQL");
        await(target->connect(browse));
        await(target->executeRawSql("SET TIME ZONE 'UTC'"));
        pg->exec("SET TIME ZONE INTERVAL '+05:30' HOUR TO MINUTE");
        pg->exec("CREATE TABLE " + pg->table("moments") + " (id INT PRIMARY KEY, at TIMESTAMPTZ)");
        pg->exec("INSERT INTO " + pg->table("moments") + " VALUES (1, '2024-05-01 10:20:30.5+00')");
        TransferRun::Options o = options(CopyMode::insert);
        const RunResult r =
            runTransfer(sourceOf(*pg, "PostgreSQL", "moments"), TransferRun::Target{target, browse, pg->database, "moments_copy"}, o);
        EXPECT_EQ(r.copied, 1) << r.logs.join("\n").toStdString();
        const Rows back = await(target->queryData("SELECT extract(epoch FROM at)::text AS e FROM " + pg->table("moments_copy")));
        const Rows orig = await(pg->session->queryData("SELECT extract(epoch FROM at)::text AS e FROM " + pg->table("moments")));
        ASSERT_EQ(back.size(), 1);
        ASSERT_EQ(orig.size(), 1);
        EXPECT_EQ(back[0].text("e"), orig[0].text("e"));
        await(target->dispose());
    }
    testenv::closeEngine(*pg);
    testenv::closeEngine(*maria2);
    testenv::closeEngine(*maria);
}

// The run holds a lease of its own: a screen that lets go of its lease mid-run does not
// leave the session to the pool's idle timer under the run.
TEST(TableTransferRun, TheRunHoldsItsOwnLeaseUntilItEnds) {
    WF_OPEN_ENGINE(maria, "mariadb");
    makeItems(*maria, "items", kItems);
    auto timers = std::make_shared<testenv::ManualPoolTimers>();
    SessionPool pool({}, timers);
    ConnectionProfile profile = *maria->profile;
    profile.id = "p-lease";
    const SessionLease screenLease = await(pool.acquire(profile));
    std::optional<SessionLease> runLease = pool.share(profile.id, screenLease.session());
    ASSERT_TRUE(runLease);
    bool released = false;
    std::optional<int> duringRun;
    const RunResult r = runTransfer(sourceOf(*maria, "MariaDB", "items"),
                                    TransferRun::Target{screenLease.session(), profile, maria->database, "copied"}, options(CopyMode::insert, true),
                                    {}, &pool, *runLease, [&](TransferRun *run) {
                                        if (!released && run->running()) {
                                            released = true;
                                            pool.release(screenLease); // the screen closes
                                            timers->advance(SessionPool::idleTimeout * 2);
                                            duringRun = pool.holderCount(profile.id);
                                        }
                                    });
    EXPECT_EQ(duringRun, 1);
    EXPECT_EQ(r.copied, 5) << r.logs.join("\n").toStdString();
    EXPECT_EQ(pool.holderCount(profile.id), 0);
    await(pool.disposeAll());
    testenv::closeEngine(*maria);
}

} // namespace

} // namespace table_transfer_run_test
