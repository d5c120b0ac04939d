// Loading the diagram from real databases (the harness's MariaDB and PostgreSQL, SQLite
// files): columns and keys, relations from foreign keys only, PostgreSQL's qualification,
// a foreign-key read failing half way, and the session life (registry, pool leases, requests
// that overlap).
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/db/session_pool.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/screens/erd_viewer/erd_loader.h"
#include "support/await.h"
#include "support/sql_engines.h"
#include "support/stub_session.h"
#include "support/test_env.h"

namespace erd_loader_test {

using testawait::await;

namespace {

const _ErdTable *findTable(const ErdLoader &loader, const QString &name) {
    for (const auto &t : loader.tables())
        if (t.name == name) return &t;
    return nullptr;
}

const _ErdColumn *findColumn(const _ErdTable &table, const QString &name) {
    for (const auto &c : table.columns)
        if (c.name == name) return &c;
    return nullptr;
}

// Forwards the catalogue calls to a real session; lists one extra table without a name and
// fails the foreign-key read of the table at `failAt` (0-based), counting the calls.
class ErdProbeSession : public StubSession {
public:
    ErdProbeSession(std::shared_ptr<BaseSession> inner, int failAt) : StubSession(inner->dialect()), m_inner(std::move(inner)), m_failAt(failAt) {}
    QFuture<QStringList> getDatabases() override { return m_inner->getDatabases(); }
    QFuture<Rows> getTables(const QString &db) override {
        return m_inner->getTables(db).then([](Rows rows) {
            rows.insert(1, Row{{"name", ""}});
            return rows;
        });
    }
    QFuture<Rows> getTableSchema(const QString &db, const QString &table) override {
        schemaCalls << table;
        return m_inner->getTableSchema(db, table);
    }
    QFuture<Rows> getForeignKeys(const QString &db, const QString &table) override {
        if (int(fkCalls.size()) == m_failAt) {
            fkCalls << table;
            return async::failed<Rows>(QStringLiteral("catalogue gone"));
        }
        fkCalls << table;
        return m_inner->getForeignKeys(db, table);
    }
    QStringList schemaCalls, fkCalls;

private:
    std::shared_ptr<BaseSession> m_inner;
    int m_failAt;
};

} // namespace

class ErdLoaderEngines : public ::testing::TestWithParam<const char *> {};

TEST_P(ErdLoaderEngines, ColumnsKeysAndRelations) {
    WF_OPEN_ENGINE(engine, QString::fromLatin1(GetParam()));
    const QString i = engine->dialect == SqlDialect::sqlite ? QStringLiteral("INTEGER") : QStringLiteral("INT");
    const QString v = QStringLiteral("VARCHAR(255)");
    engine->exec(QStringLiteral("CREATE TABLE %1 (id %2 PRIMARY KEY, name %3)").arg(engine->table("customers"), i, v));
    engine->exec(QStringLiteral("CREATE TABLE %1 (id %2 PRIMARY KEY, customer_id %2, FOREIGN KEY (customer_id) REFERENCES %3(id))")
                     .arg(engine->table("orders"), i, engine->table("customers")));
    engine->exec(QStringLiteral("CREATE TABLE %1 (order_id %2, line_no %2, qty %2, PRIMARY KEY (order_id, line_no))")
                     .arg(engine->table("lines"), i));
    engine->exec(QStringLiteral("CREATE TABLE %1 (id %2 PRIMARY KEY, order_id %2, line_no %2, "
                                "FOREIGN KEY (order_id, line_no) REFERENCES %3(order_id, line_no))")
                     .arg(engine->table("shipments"), i, engine->table("lines")));
    engine->exec(QStringLiteral("CREATE TABLE %1 (id %2 PRIMARY KEY, ref %2, FOREIGN KEY (ref) REFERENCES %3(id), "
                                "FOREIGN KEY (ref) REFERENCES %4(id))")
                     .arg(engine->table("audit"), i, engine->table("customers"), engine->table("orders")));

    ErdLoader loader;
    loader.useSession(engine->session, *engine->profile);
    await(loader._loadErd(engine->database));
    ASSERT_FALSE(loader.error()) << loader.error().value_or(QString()).toStdString();
    ASSERT_EQ(loader.tables().size(), 5);

    const auto *customers = findTable(loader, "customers");
    ASSERT_TRUE(customers);
    ASSERT_EQ(customers->columns.size(), 2);
    EXPECT_EQ(customers->columns[0].name, "id");
    EXPECT_TRUE(customers->columns[0].isPk);
    EXPECT_FALSE(customers->columns[1].isPk);
    EXPECT_TRUE(customers->columns[1].type.startsWith("var", Qt::CaseInsensitive) ||
                customers->columns[1].type.startsWith("character varying"))
        << customers->columns[1].type.toStdString();
    const auto *lines = findTable(loader, "lines");
    ASSERT_TRUE(lines);
    EXPECT_TRUE(findColumn(*lines, "order_id")->isPk);
    EXPECT_TRUE(findColumn(*lines, "line_no")->isPk);
    EXPECT_FALSE(findColumn(*lines, "qty")->isPk);

    const auto &rels = loader.relations();
    const auto has = [&](const _ErdRelation &r) { return rels.contains(r); };
    EXPECT_TRUE(has({"orders", "customer_id", "customers", "id"}));
    // A composite key: one relation per column pair.
    EXPECT_TRUE(has({"shipments", "order_id", "lines", "order_id"}));
    EXPECT_TRUE(has({"shipments", "line_no", "lines", "line_no"}));
    // Two keys on one column: two relations, one marked column.
    EXPECT_TRUE(has({"audit", "ref", "customers", "id"}));
    EXPECT_TRUE(has({"audit", "ref", "orders", "id"}));
    EXPECT_EQ(rels.size(), 5);
    const auto *audit = findTable(loader, "audit");
    EXPECT_TRUE(findColumn(*audit, "ref")->isFk);
    EXPECT_FALSE(findColumn(*audit, "id")->isFk);
    // Nothing guessed from names: customer_id of orders is marked by its key, qty never.
    EXPECT_FALSE(findColumn(*lines, "qty")->isFk);
    // Every card on the grid.
    EXPECT_EQ(loader.tables()[0].position, QPointF(60, 60));
    testenv::closeEngine(*engine);
}

INSTANTIATE_TEST_SUITE_P(Engines, ErdLoaderEngines, ::testing::Values("sqlite", "mariadb", "postgres"));

TEST(ErdLoaderPostgres, BrowseAllQualifiesReferencesWithTheTablesSchema) {
    WF_OPEN_ENGINE(engine, QStringLiteral("postgres"));
    // A database of its own: browsing all reads every schema, and other tests change theirs meanwhile.
    const QString db = engine->database + QStringLiteral("_erd");
    engine->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(db));
    engine->exec(QStringLiteral("CREATE DATABASE %1").arg(db));
    auto profile = *engine->profile;
    profile.id = QStringLiteral("p-pg-erd");
    profile.dbName = db;
    std::shared_ptr<BaseSession> setup = SessionFactory::create(QStringLiteral("PostgreSQL"));
    await(setup->connect(profile));
    for (const QString &sql : {QStringLiteral("CREATE SCHEMA sales"), QStringLiteral("CREATE SCHEMA billing"),
                               QStringLiteral("CREATE TABLE sales.customers (id INT PRIMARY KEY)"),
                               QStringLiteral("CREATE TABLE billing.customers (id INT PRIMARY KEY)"),
                               QStringLiteral("CREATE TABLE sales.orders (id INT PRIMARY KEY, cid INT REFERENCES sales.customers(id))"),
                               // The same table name in another schema: the key must be drawn to the schema it names.
                               QStringLiteral("CREATE TABLE sales.invoices (id INT PRIMARY KEY, cid INT REFERENCES billing.customers(id))")})
        await(setup->executeRawSql(sql));
    await(setup->dispose());

    profile.id = QStringLiteral("p-pg-all");
    profile.dbName.reset();
    std::shared_ptr<BaseSession> all = SessionFactory::create(QStringLiteral("PostgreSQL"));
    await(all->connect(profile));
    ASSERT_TRUE(all->capabilities().browsesAllDatabases);
    ErdLoader loader;
    loader.useSession(all, profile);
    await(loader._loadErd(db));
    ASSERT_FALSE(loader.error()) << loader.error().value_or(QString()).toStdString();
    EXPECT_TRUE(findTable(loader, "sales.orders"));
    EXPECT_TRUE(findTable(loader, "billing.customers"));
    EXPECT_TRUE(loader.relations().contains(_ErdRelation{"sales.orders", "cid", "sales.customers", "id"}));
    EXPECT_TRUE(loader.relations().contains(_ErdRelation{"sales.invoices", "cid", "billing.customers", "id"}));
    await(all->dispose());
    engine->exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(db));
    testenv::closeEngine(*engine);
}

TEST(ErdLoaderPostgres, NamedProfileLeavesReferencesBare) {
    WF_OPEN_ENGINE(engine, QStringLiteral("postgres"));
    engine->exec(QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY)").arg(engine->table("customers")));
    engine->exec(QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY, cid INT REFERENCES %2(id))")
                     .arg(engine->table("orders"), engine->table("customers")));
    ErdLoader loader;
    loader.useSession(engine->session, *engine->profile);
    await(loader._loadErd(engine->database));
    ASSERT_EQ(loader.relations().size(), 1);
    EXPECT_EQ(loader.relations()[0], (_ErdRelation{"orders", "cid", "customers", "id"}));
    // Both ends are on the canvas, so the line is drawn.
    EXPECT_TRUE(erd::relationCurve(loader.tables(), loader.relations()[0]));
    testenv::closeEngine(*engine);
}

TEST(ErdLoaderSqlite, ForeignKeyFailureKeepsWhatWasFoundAndSkipsUnnamedTables) {
    WF_OPEN_ENGINE(engine, QStringLiteral("sqlite"));
    engine->exec("CREATE TABLE a (id INTEGER PRIMARY KEY)");
    for (const char *t : {"b", "c", "d", "e"})
        engine->exec(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, a_id INTEGER REFERENCES a(id))").arg(t));
    auto probe = std::make_shared<ErdProbeSession>(engine->session, 2);
    ErdLoader loader;
    loader.useSession(probe, *engine->profile);
    await(loader._loadErd(engine->database));
    EXPECT_FALSE(loader.error());
    EXPECT_FALSE(loader.loading());
    ASSERT_EQ(loader.tables().size(), 5);
    EXPECT_EQ(probe->schemaCalls.size(), 5); // none for the unnamed table
    EXPECT_FALSE(probe->schemaCalls.contains(QString()));
    EXPECT_EQ(probe->fkCalls, (QStringList{"a", "b", "c"})); // the rest not read
    EXPECT_EQ(loader.relations(), (QList<_ErdRelation>{{"b", "a_id", "a", "id"}}));
    EXPECT_TRUE(findColumn(*findTable(loader, "b"), "a_id")->isFk);
    EXPECT_FALSE(findColumn(*findTable(loader, "d"), "a_id")->isFk);
    testenv::closeEngine(*engine);
}

TEST(ErdLoaderSqlite, FailedLoadKeepsThePreviousDiagram) {
    WF_OPEN_ENGINE(engine, QStringLiteral("sqlite"));
    engine->exec("CREATE TABLE a (id INTEGER PRIMARY KEY)");
    ErdLoader loader;
    loader.useSession(engine->session, *engine->profile);
    await(loader._loadErd(engine->database));
    ASSERT_EQ(loader.tables().size(), 1);
    struct Failing : StubSession {
        QFuture<Rows> getTables(const QString &) override { return async::failed<Rows>(QStringLiteral("no such file")); }
    };
    loader.useSession(std::make_shared<Failing>(), *engine->profile);
    await(loader._loadErd(QStringLiteral("x")));
    ASSERT_TRUE(loader.error());
    EXPECT_EQ(*loader.error(), QStringLiteral("no such file"));
    EXPECT_EQ(loader.tables().size(), 1);
    testenv::closeEngine(*engine);
}

class ErdLoaderSessions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char *name : {"one", "two"}) {
            const QString path = dir.filePath(QString::fromLatin1(name) + ".db");
            QFile(path).open(QIODevice::WriteOnly);
            profiles.append(ConnectionProfile(QStringLiteral("p-") + name, name, "SQLite", path, 0, "", ""));
        }
    }
    QTemporaryDir dir;
    QList<ConnectionProfile> profiles;
    SessionPool pool;
    ActiveSessionProvider registry{&pool};
};

TEST_F(ErdLoaderSessions, OneLeaseHeldAndGivenBackOnSwitchAndDisposal) {
    {
        ErdLoader loader(&registry, &pool);
        await(loader._connectAndLoad(profiles[0]));
        EXPECT_EQ(pool.holderCount("p-one"), 1);
        EXPECT_EQ(loader.pooledProfileId(), "p-one");
        EXPECT_FALSE(loader.databases().isEmpty());
        await(loader._connectAndLoad(profiles[0])); // the same profile reuses the lease
        EXPECT_EQ(pool.holderCount("p-one"), 1);
        await(loader._connectAndLoad(profiles[1]));
        EXPECT_EQ(pool.holderCount("p-one").value_or(0), 0);
        EXPECT_EQ(pool.holderCount("p-two"), 1);
    }
    EXPECT_EQ(pool.holderCount("p-two").value_or(0), 0);
}

TEST_F(ErdLoaderSessions, RegistrySessionIsUsedAndNeverGivenBack) {
    std::shared_ptr<BaseSession> session = SessionFactory::create(QStringLiteral("SQLite"));
    await(session->connect(profiles[0]));
    registry.addSession(profiles[0], session);
    {
        ErdLoader loader(&registry, &pool);
        await(loader._connectAndLoad(profiles[0]));
        EXPECT_EQ(loader.session(), session);
        EXPECT_FALSE(loader.pooledProfileId());
        EXPECT_FALSE(pool.holderCount("p-one"));
    }
    EXPECT_EQ(session->state(), SessionState::connected);
    await(session->dispose());
}

TEST_F(ErdLoaderSessions, LaterConnectWinsAndEveryLeaseGoesBackOnce) {
    {
        ErdLoader loader(&registry, &pool);
        auto first = loader._connectAndLoad(profiles[0]);
        auto second = loader._connectAndLoad(profiles[1]);
        await(first);
        await(second);
        EXPECT_EQ(loader.profile()->id, "p-two");
        EXPECT_EQ(loader.pooledProfileId(), "p-two");
        EXPECT_EQ(pool.holderCount("p-one").value_or(0), 0);
        EXPECT_EQ(pool.holderCount("p-two"), 1);
        // The same profile twice at once: still one lease.
        auto again1 = loader._connectAndLoad(profiles[0]);
        auto again2 = loader._connectAndLoad(profiles[0]);
        await(again1);
        await(again2);
        EXPECT_EQ(pool.holderCount("p-one"), 1);
        EXPECT_EQ(pool.holderCount("p-two").value_or(0), 0);
    }
    EXPECT_EQ(pool.holderCount("p-one").value_or(0), 0);
}

TEST_F(ErdLoaderSessions, LeaseArrivingAfterTheLoaderWentIsGivenBack) {
    auto loader = std::make_unique<ErdLoader>(&registry, &pool);
    auto pending = loader->_connectAndLoad(profiles[0]);
    loader.reset();
    ASSERT_TRUE(testawait::spinUntil([&] { return !pool.isConnecting("p-one"); }, 10000));
    ASSERT_TRUE(testawait::spinUntil([&] { return pool.holderCount("p-one").value_or(0) == 0; }, 5000));
}

TEST(ErdLoaderRequests, LaterLoadWins) {
    ErdLoader loader;
    struct Slow : StubSession {
        QFuture<Rows> getTables(const QString &db) override {
            if (db == QLatin1String("old")) return async::ready(Rows{Row{{"name", "stale"}}});
            return async::ready(Rows{Row{{"name", "fresh"}}});
        }
    };
    loader.useSession(std::make_shared<Slow>(), ConnectionProfile("p", "p", "SQLite", "", 0, "", ""));
    auto older = loader._loadErd(QStringLiteral("old"));
    auto newer = loader._loadErd(QStringLiteral("new"));
    await(older);
    await(newer);
    ASSERT_EQ(loader.tables().size(), 1);
    EXPECT_EQ(loader.tables()[0].name, "fresh");
    EXPECT_EQ(loader.selectedDb(), "new");
    EXPECT_FALSE(loader.loading());
}

} // namespace erd_loader_test
