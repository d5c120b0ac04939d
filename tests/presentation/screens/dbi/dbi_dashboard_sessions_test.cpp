// Dashboard tiles on pooled sessions against the harness's MariaDB and PostgreSQL: one session
// per profile shared by its tiles, every lease given back in edit mode and reused after it,
// a tile gone while its connect waits (behind a relay that holds the server's greeting), runs
// counted on "Refresh semua", a failing query retried on the held session with the previous
// chart kept, and a connection killed on the server: the tile shows its error and "Coba lagi"
// reaches a new connection, which the profile's other tiles then share.
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <tuple>

#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/dbi/dbi_stores.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/dbi/dbi_dashboard_screen.h"
#include "presentation/screens/dbi/dbi_dashboard_tile_view.h"
#include "presentation/widgets/dbi_chart/dbi_chart_view.h"
#include "support/app_stores_test.h"
#include "support/counting_session.h"
#include "support/sql_engines.h"

namespace dbi_dashboard_sessions_test {

namespace {

constexpr int kWaitMs = 30000;

template <typename T> T awaited(QFuture<T> f) {
    EXPECT_TRUE(async::waitFor(f, kWaitMs)) << "timed out";
    return async::take(f);
}
void awaited(QFuture<void> f) { EXPECT_TRUE(async::waitFor(f, kWaitMs)) << "timed out"; }

// Forwards each connection to the server, holding the server's first bytes (its greeting) for
// `holdMs`, so a connect through it stays pending that long; counts the connections it took.
class GreetingDelayRelay : public QTcpServer {
public:
    GreetingDelayRelay(QString host, int port, int holdMs) : m_host(std::move(host)), m_port(port), m_holdMs(holdMs) {
        QObject::connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = nextPendingConnection()) {
                ++accepted;
                client->setParent(this);
                auto *upstream = new QTcpSocket(client);
                auto held = std::make_shared<QByteArray>();
                auto open = std::make_shared<bool>(false);
                upstream->connectToHost(m_host, quint16(m_port));
                QObject::connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
                QObject::connect(upstream, &QTcpSocket::readyRead, client, [client, upstream, held, open] {
                    *held += upstream->readAll();
                    if (*open) client->write(std::exchange(*held, {}));
                });
                QTimer::singleShot(m_holdMs, client, [client, held, open] {
                    *open = true;
                    client->write(std::exchange(*held, {}));
                });
                QObject::connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
                QObject::connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }
    int accepted = 0;

private:
    QString m_host;
    int m_port;
    int m_holdMs;
};

class DbiDashboardSessions : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        testenv::AppStoresTest::SetUp();
        awaited(stores<ConnectionProvider>().load());
    }
    void TearDown() override {
        awaited(pool.disposeAll());
        testenv::AppStoresTest::TearDown();
    }

    // A small sales table and a saved profile for it.
    ConnectionProfile prepare(const testenv::SqlEngine &e, const QString &id) {
        e.exec("CREATE TABLE " + e.table("sales") + " (region VARCHAR(20), amount INTEGER)");
        e.exec("INSERT INTO " + e.table("sales") + " VALUES ('North', 3), ('South', 4), ('East', 5), ('North', 6)");
        ConnectionProfile p = *e.profile;
        p.id = id;
        awaited(stores<ConnectionProvider>().addProfile(p));
        return p;
    }
    static DbiWorksheet sheet(const QString &name, const testenv::SqlEngine &e, const QString &profileId, const QString &measure = "amount") {
        DbiWorksheet ws;
        ws.name = name;
        ws.engine = e.name;
        ws.database = e.database;
        ws.table = "sales";
        ws.connectionId = profileId;
        ws.shelf.columns = {DbiPill::forField(DbiField::typed("region", "varchar(20)"))};
        ws.shelf.rows = {DbiPill::forField(DbiField::typed(measure, "int")).copyWith({DbiAgg::sum, {}, {}})};
        ws.chartType = DbiChartType::bar;
        return ws;
    }
    static DbiDashboardTile tileOf(const DbiWorksheet &ws, int y) {
        DbiDashboardTile t;
        t.worksheetName = ws.name;
        t.worksheetTable = ws.table;
        t.y = y;
        return t;
    }
    std::unique_ptr<DbiDashboardScreen> openScreen(const QList<DbiWorksheet> &worksheets, const QList<DbiDashboardTile> &tiles) {
        awaited(DbiWorksheetStore::saveAll(worksheets));
        DbiDashboard d;
        d.name = "Sessions";
        d.tiles = tiles;
        awaited(DbiDashboardStore::saveAll({d}));
        auto s = std::make_unique<DbiDashboardScreen>(&pool);
        s->resize(1280, 860);
        s->show();
        awaited(s->whenLoaded());
        return s;
    }
    static bool settled(const DbiDashboardScreen &s) {
        return QTest::qWaitFor(
            [&] {
                for (_DashboardTileView *v : s.tileViews())
                    if (v && v->loading()) return false;
                return true;
            },
            kWaitMs);
    }
    static bool settled(const _DashboardTileView &v) { return QTest::qWaitFor([&] { return !v.loading(); }, kWaitMs); }
    int statementsSent() const {
        int n = 0;
        for (const auto &s : made) n += int(s->statements.size());
        return n;
    }

    std::vector<std::shared_ptr<CountingSession>> made;
    SessionPool pool{[this](const QString &engine) {
        auto c = std::make_shared<CountingSession>(SessionFactory::create(engine));
        made.push_back(c);
        return c;
    }};
};

} // namespace

TEST_F(DbiDashboardSessions, TilesShareOneSessionPerProfileAndGiveItBack) {
    WF_OPEN_ENGINE(my, "mariadb");
    WF_OPEN_ENGINE(pg, "postgres");
    // Both profiles reach their servers through relays, which count the connects.
    ConnectionProfile myP = prepare(*my, "dash-my-direct"), pgP = prepare(*pg, "dash-pg-direct");
    GreetingDelayRelay myRelay(myP.host, myP.port, 0), pgRelay(pgP.host, pgP.port, 0);
    for (auto [p, relay, id] : {std::tuple{&myP, &myRelay, "dash-my"}, std::tuple{&pgP, &pgRelay, "dash-pg"}}) {
        p->id = id;
        p->host = "127.0.0.1";
        p->port = relay->serverPort();
        awaited(stores<ConnectionProvider>().addProfile(*p));
    }
    const QList<DbiWorksheet> sheets{sheet("M1", *my, myP.id), sheet("M2", *my, myP.id), sheet("M3", *my, myP.id), sheet("P1", *pg, pgP.id),
                                     sheet("P2", *pg, pgP.id)};
    QList<DbiDashboardTile> tiles;
    for (int i = 0; i < sheets.size(); ++i) tiles << tileOf(sheets[i], i * 3);
    auto s = openScreen(sheets, tiles);
    s->_openDashboard(0);
    ASSERT_FALSE(s->editMode());
    ASSERT_TRUE(settled(*s));
    for (_DashboardTileView *v : s->tileViews()) {
        ASSERT_TRUE(v);
        ASSERT_FALSE(v->error()) << v->error()->toStdString();
        ASSERT_TRUE(v->result());
        EXPECT_EQ(v->result()->rows().size(), 3);
    }
    EXPECT_EQ(made.size(), 2u);
    EXPECT_EQ(pool.holderCount(myP.id), 3);
    EXPECT_EQ(pool.holderCount(pgP.id), 2);
    EXPECT_EQ(myRelay.accepted, 1);
    EXPECT_EQ(pgRelay.accepted, 1);
    EXPECT_EQ(statementsSent(), 5);
    EXPECT_EQ(s->tileViews()[0]->session(), s->tileViews()[2]->session());

    // Edit mode gives every lease back; view mode takes the pooled sessions again, no connect.
    s->_toggleMode();
    EXPECT_EQ(pool.holderCount(myP.id).value_or(0), 0);
    EXPECT_EQ(pool.holderCount(pgP.id).value_or(0), 0);
    EXPECT_EQ(pool.openSessionCount(), 2);
    s->_toggleMode();
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(made.size(), 2u);
    EXPECT_EQ(pool.holderCount(myP.id), 3);
    EXPECT_EQ(pool.holderCount(pgP.id), 2);
    EXPECT_EQ(myRelay.accepted, 1);
    EXPECT_EQ(pgRelay.accepted, 1);

    // "Refresh semua" twice runs every tile twice.
    const int before = statementsSent();
    s->_refreshAll();
    ASSERT_TRUE(settled(*s));
    s->_refreshAll();
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(statementsSent() - before, 10);
    EXPECT_EQ(pool.holderCount(myP.id), 3);

    // Closing the screen gives everything back.
    s.reset();
    EXPECT_EQ(pool.holderCount(myP.id).value_or(0), 0);
    EXPECT_EQ(pool.holderCount(pgP.id).value_or(0), 0);
}

TEST_F(DbiDashboardSessions, ATileGoneWhileItsConnectWaitsGivesItBackAtOnce) {
    WF_OPEN_ENGINE(my, "mariadb");
    ConnectionProfile p = prepare(*my, "dash-direct");
    GreetingDelayRelay relay(p.host, p.port, 1500);
    ASSERT_TRUE(relay.isListening());
    p.id = "dash-relay";
    p.host = "127.0.0.1";
    p.port = relay.serverPort();
    awaited(stores<ConnectionProvider>().addProfile(p));
    const DbiWorksheet ws = sheet("Slow", *my, p.id);
    auto s = openScreen({ws}, {tileOf(ws, 0)});
    s->_openDashboard(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pool.isConnecting(p.id); }, kWaitMs));
    s->_toggleMode(); // the tile view goes while the connect waits
    EXPECT_TRUE(pool.isConnecting(p.id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pool.isConnecting(p.id); }, kWaitMs));
    QTest::qWait(50);
    EXPECT_EQ(pool.holderCount(p.id).value_or(-1), 0); // pooled, idle, held by nobody
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0]->statements.isEmpty());
}

class DbiDashboardFailures : public DbiDashboardSessions, public ::testing::WithParamInterface<const char *> {};

TEST_P(DbiDashboardFailures, RetriesUseTheHeldSessionAndAnEndedConnectionConnectsAgain) {
    WF_OPEN_ENGINE(e, GetParam());
    const ConnectionProfile p = prepare(*e, "dash-fail");
    const QList<DbiWorksheet> sheets{sheet("Good", *e, p.id), sheet("Also", *e, p.id), sheet("Bad", *e, p.id, "nope")};
    auto s = openScreen(sheets, {tileOf(sheets[0], 0), tileOf(sheets[1], 3), tileOf(sheets[2], 6)});
    s->_openDashboard(0);
    ASSERT_TRUE(settled(*s));
    _DashboardTileView *good = s->tileViews()[0], *bad = s->tileViews()[2];
    ASSERT_TRUE(good->result());
    ASSERT_TRUE(bad->error());
    EXPECT_TRUE(bad->error()->contains("nope")) << bad->error()->toStdString(); // the server's message
    auto *text = bad->findChild<QLabel *>("dbiTileErrorText");
    ASSERT_TRUE(text);
    EXPECT_LE(text->text().count('\n'), 3);

    // "Coba lagi" runs on the held session.
    bad->findChild<QPushButton *>("dbiTileRetry")->click();
    ASSERT_TRUE(settled(*bad));
    EXPECT_EQ(bad->runsStarted(), 2);
    EXPECT_TRUE(bad->error());
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(pool.holderCount(p.id), 3);

    // A failure keeps the previous chart; the retry shows it with the small indicator.
    e->exec("ALTER TABLE " + e->table("sales") + " RENAME COLUMN amount TO amount_old");
    awaited(good->_run());
    ASSERT_TRUE(good->error());
    EXPECT_TRUE(good->result());
    e->exec("ALTER TABLE " + e->table("sales") + " RENAME COLUMN amount_old TO amount");
    good->findChild<QPushButton *>("dbiTileRetry")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return good->loading(); }, kWaitMs));
    EXPECT_TRUE(good->findChild<QWidget *>("dbiTileReloading"));
    EXPECT_TRUE(good->chartView());
    ASSERT_TRUE(settled(*good));
    EXPECT_FALSE(good->error());
    EXPECT_EQ(made.size(), 1u);

    // The connection ends on the server.
    const bool maria = e->dialect != SqlDialect::postgreSql;
    const QString id =
        awaited(made[0]->queryData(maria ? "SELECT CONNECTION_ID() AS id" : "SELECT pg_backend_pid() AS id"))[0].text("id");
    if (maria)
        e->exec("KILL " + id);
    else
        (void)e->query("SELECT pg_terminate_backend(" + id + ")");
    QTest::qWait(100);
    awaited(good->_run());
    ASSERT_TRUE(good->error());
    EXPECT_FALSE(good->error()->contains("nope"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pool.openSessionCount() == 0; }, kWaitMs)) << "the ended session was not evicted";
    good->findChild<QPushButton *>("dbiTileRetry")->click();
    ASSERT_TRUE(settled(*good));
    ASSERT_FALSE(good->error()) << good->error()->toStdString();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(good->session(), made[1]);
    // The profile's other tiles move to the new session on their next run.
    s->_refreshAll();
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(made.size(), 2u);
    EXPECT_EQ(pool.holderCount(p.id), 3);
    for (_DashboardTileView *v : s->tileViews()) EXPECT_EQ(v->session(), made[1]);
}

INSTANTIATE_TEST_SUITE_P(Engines, DbiDashboardFailures, ::testing::Values("mariadb", "postgres"));

} // namespace dbi_dashboard_sessions_test
