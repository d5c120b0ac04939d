#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "presentation/screens/connections/connections_list_model.h"
#include "support/qt_printers.h"

namespace connections_list_model_test {

using namespace ConnList;

namespace {
ConnectionProfile prof(const QString &id, const QString &engine, const QString &alias = {}, const QString &host = "h",
                       std::optional<QString> groupId = std::nullopt) {
    ConnectionProfile p(id, alias, engine, host, 1, "u", "");
    p.groupId = std::move(groupId);
    return p;
}

SshGroup grp(const QString &id, std::optional<QString> parent = std::nullopt) {
    SshGroup g;
    g.id = id;
    g.name = id;
    g.parentId = std::move(parent);
    return g;
}

QStringList ids(const QList<ConnectionProfile> &list) {
    QStringList out;
    for (const auto &p : list) out << p.id;
    return out;
}

// A compact picture of the body: "F:g1(3)" folder, "C:id" card, "R0:id" reorderable card,
// "T:org" company folder, "TG:group", "TC:id" company card, "D:label", "H" empty hint; depth as dots.
QStringList shape(const Body &b) {
    using Kind = ConnList::Row::Kind;
    QStringList out;
    for (const auto &r : b.rows) {
        const QString indent = QString(".").repeated(r.depth);
        const QString id = r.record >= 0 ? b.profiles[r.record].id : QString();
        switch (r.kind) {
        // Company folders: an organisation at depth 0, one of its groups below it.
        case Kind::folder:
            out << indent + (r.depth == 0 ? "T:" + r.title + (r.collapsed ? "+" : "") : "TG:" + r.title);
            break;
        case Kind::divider: out << "D:" + r.title; break;
        case Kind::header: out << indent + QString("F:%1(%2)%3").arg(r.group.id).arg(r.count).arg(r.collapsed ? "+" : ""); break;
        case Kind::card:
            // Company cards are the ones that do not move.
            if (!r.movable) out << indent + "TC:" + id;
            else out << indent + (r.reorderIndex >= 0 ? QString("R%1:").arg(r.reorderIndex) : QString("C:")) + id;
            break;
        case Kind::emptyHint: out << indent + "H"; break;
        case Kind::gap: break;
        }
    }
    return out;
}

// 1,000 profiles over every engine name the list knows plus some it does not.
QList<ConnectionProfile> thousand() {
    const QStringList engines = {"MySQL",       "PostgreSQL", "MongoDB", "Redis",    "SQLite",   "MSSQL", "Firestore",
                                 "CockroachDB", "Supabase",   "MariaDB", "SSH Only", "REST API", "FTP",   "SFTP"};
    QList<ConnectionProfile> out;
    for (int i = 0; i < 1000; ++i) {
        const QString engine = engines[i % engines.size()];
        out << prof(QString("p%1").arg(i), engine, i % 10 == 0 ? QString() : QString("Conn %1").arg(i),
                    i % 7 == 0 ? QString("prod-%1.internal").arg(i) : QString("10.0.%1.%2").arg(i / 250).arg(i % 250));
    }
    return out;
}
} // namespace

TEST(ConnListModelTest, CanonicalEnginesByOrderedSubstringTests) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"mysql", "MySQL"},        {"mariadb", "MariaDB"},     {"postgresql", "PostgreSQL"}, {"cockroachdb", "CockroachDB"},
        {"my sqlserver", "MSSQL"}, {"microsoft sql", "MSSQL"}, {"firebase", "Firestore"},    {"mongodb", "MongoDB"},
        {"rest api", "rest api"},  {"ssh only", "ssh only"},   {"oracle 19c", "Oracle"},     {"clickhouse", "ClickHouse"},
        {"supabase", "Supabase"},  {"sqlite", "SQLite"},       {"redis", "Redis"},           {"mysql-postgres", "MySQL"},
    };
    for (const auto &c : cases) EXPECT_EQ(canonicalEngine(c.in), c.out) << c.in;
    EXPECT_EQ(engineColorByName("REST API", Qt::red), QColor(Qt::red));
    EXPECT_EQ(engineIconByName("MongoDB"), "hub");
}

TEST(ConnListModelTest, SearchAndEngineFilterOverAThousandProfiles) {
    const auto all = thousand();
    const auto count = [&](const QString &q, const QSet<QString> &engines) { return int(filter(all, q, engines).size()); };
    const struct {
        const char *what;
        QString query;
        QSet<QString> engines;
        int expected;
    } cases[] = {
        {"nothing set", "", {}, 1000},
        // "sql" matches MySQL, PostgreSQL, MSSQL and SQLite through the engine name.
        {"engine text", "SQL", {}, 4 * 72},
        {"one space: aliases, and engines with a blank", " ", {}, 915},
        {"host part", "internal", {}, 143},
        {"mysql chip", "", {"mysql"}, 72},
        {"two chips", "", {"mysql", "redis"}, 144},
        {"mariadb apart from mysql", "", {"mariadb"}, 71},
        {"chip and search", "internal", {"mysql"}, 72},
        {"host prefix", "10.0.3", {}, 215},
        {"no match", "zzz", {}, 0},
        {"unknown engines hidden by any chip", "ftp", {"mysql"}, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(count(c.query, c.engines), c.expected) << c.what;

    // The result keeps the store's order.
    const auto filtered = filter(all, "conn 99", {});
    EXPECT_EQ(ids(filtered), QStringList({"p99", "p991", "p992", "p993", "p994", "p995", "p996", "p997", "p998", "p999"}));
}

TEST(ConnListModelTest, ChipRowCountsEverySavedProfile) {
    auto all = thousand();
    auto row = chipRow(all, {"redis"});
    ASSERT_EQ(row.size(), 11) << "All, nine fixed chips, MariaDB (present)";
    EXPECT_EQ(row[0].count, 1000);
    EXPECT_FALSE(row[0].on);
    EXPECT_EQ(row[1].name, "MySQL");
    EXPECT_EQ(row[1].count, 72);
    EXPECT_EQ(row[4].key, "redis");
    EXPECT_TRUE(row[4].on);
    EXPECT_EQ(row[10].name, "MariaDB");

    const auto empty = chipRow({}, {});
    ASSERT_EQ(empty.size(), 10);
    for (const auto &c : empty) EXPECT_EQ(c.count, 0);
    EXPECT_TRUE(empty[0].on);
    all << prof("o", "Oracle");
    EXPECT_EQ(chipRow(all, {}).last().name, "Oracle") << "a first Oracle profile adds its chip";

    QSet<QString> f = toggleChip({}, "mysql");
    f = toggleChip(f, "redis");
    EXPECT_EQ(f, QSet<QString>({"mysql", "redis"}));
    EXPECT_EQ(toggleChip(f, "mysql"), QSet<QString>({"redis"}));
    EXPECT_TRUE(toggleChip(f, "").isEmpty());
}

TEST(ConnListModelTest, SelectAllAndExpandAllToggles) {
    const QList<ConnectionProfile> all = {prof("a", "MySQL"), prof("b", "Redis")};
    EXPECT_EQ(toggleSelectAll(all, {"a"}), QSet<QString>({"a", "b"}));
    EXPECT_TRUE(toggleSelectAll(all, {"a", "b"}).isEmpty());
    EXPECT_FALSE(allSelected({}, {}));

    const QList<SshGroup> groups = {grp("g1"), grp("g2")};
    EXPECT_FALSE(allGroupsCollapsed({}, {}));
    EXPECT_EQ(toggleExpandAll(groups, {"__team__Acme"}), QSet<QString>({"__team__Acme", "g1", "g2"}));
    EXPECT_TRUE(toggleExpandAll(groups, {"g1", "g2", "__team__Acme"}).isEmpty()) << "expanding opens organisations too";
}

TEST(ConnListModelTest, BodyArrangesCompanyFoldersGroupTreeAndUngrouped) {
    ConnectionProfile z = prof("z", "MySQL", "Zed");
    z.orgId = "o1";
    z.orgName = "Zeta";
    z.groupId = "g1"; // a company connection is never filed into the user's groups
    ConnectionProfile a1 = prof("a1", "MySQL");
    a1.orgId = "o2";
    a1.orgName = "alpha";
    a1.orgGroupName = "Ops";
    ConnectionProfile n1 = prof("n1", "MySQL");
    n1.orgId = "o3";
    ConnectionProfile n2 = prof("n2", "MySQL");
    n2.orgId = "o4";
    n2.orgName = "";
    const QList<ConnectionProfile> all = {z,
                                          a1,
                                          n1,
                                          n2,
                                          prof("c1", "MySQL", "c1", "h", "g1"),
                                          prof("c2", "MySQL", "c2", "h", "g1a"),
                                          prof("u1", "MySQL"),
                                          prof("u2", "MySQL", "u2", "h", ""),
                                          prof("lost", "MySQL", "lost", "h", "gone")};
    const QList<SshGroup> groups = {grp("g1"), grp("g1a", "g1"), grp("g2"), grp("orphan", "missing")};
    BodyInput in{all, all, groups, {"g2"}, "", true};
    const Body body = buildBody(in);
    EXPECT_EQ(shape(body), QStringList({"T:" + AppStrings::of("team_owner_company"),
                                        ".TC:n1",
                                        ".TC:n2",
                                        "T:Zeta",
                                        ".TC:z",
                                        "T:alpha",
                                        ".TG:Ops",
                                        "..TC:a1",
                                        "D:" + AppStrings::of("team_folder_personal").toUpper(),
                                        "F:g1(3)",
                                        ".C:c1",
                                        ".F:g1a(1)",
                                        "..C:c2",
                                        "F:g2(0)+",
                                        "F:orphan(0)",
                                        ".H",
                                        "D:" + AppStrings::of("conn_filter_all").toUpper(),
                                        "R0:u1",
                                        "R1:u2",
                                        "C:lost"}));
    EXPECT_EQ(body.reorderIds, QStringList({"u1", "u2"}));

    // While searching: empty groups drop out, nothing can be reordered.
    in.query = "u";
    in.filtered = filter(all, "u", {});
    const QStringList searching = shape(buildBody(in));
    EXPECT_FALSE(searching.contains("F:orphan(0)"));
    EXPECT_TRUE(searching.contains("F:g1(3)")) << "a group with child groups stays during a search";
    EXPECT_TRUE(searching.contains("C:u2"));
    EXPECT_FALSE(searching.contains(".F:g1a(1)")) << "an empty group without children drops out";

    // Sorted by name: no reordering either.
    in.query.clear();
    in.filtered = all;
    in.manualSort = false;
    EXPECT_TRUE(buildBody(in).reorderIds.isEmpty());
}

TEST(ConnListModelTest, BodyEdgeCases) {
    // No groups and no company profiles: just the cards.
    const QList<ConnectionProfile> plain = {prof("a", "MySQL"), prof("b", "Redis")};
    EXPECT_EQ(shape(buildBody({plain, plain, {}, {}, "", true})), QStringList({"R0:a", "R1:b"}));

    // Groups but nothing outside them: no divider.
    const QList<ConnectionProfile> filed = {prof("a", "MySQL", "a", "h", "g")};
    EXPECT_EQ(shape(buildBody({filed, filed, {grp("g")}, {}, "", true})), QStringList({"F:g(1)", ".C:a"}));

    // The engine filter hides a group's only connection: the group shows its hint; totals
    // still count the hidden ones.
    const QList<ConnectionProfile> mixed = {prof("r", "Redis", "r", "h", "g"), prof("m", "MySQL")};
    const auto filtered = filter(mixed, "", {"mysql"});
    EXPECT_EQ(shape(buildBody({filtered, mixed, {grp("g")}, {}, "", true})),
              QStringList({"F:g(1)", ".H", "D:" + AppStrings::of("conn_filter_all").toUpper(), "R0:m"}));

    // Folder keys of organisations.
    EXPECT_EQ(teamFolderKey("Acme"), "__team__Acme");
    EXPECT_EQ(teamGroupKey("Acme", "Ops"), "__team__Acme__Ops");
}

TEST(ConnListModelTest, ReorderPositionsTranslateToTheStoresUngroupedList) {
    // The store's list holds a company connection (c) and one the engine filter hides (h).
    const QStringList store = {"a", "c", "b", "h", "d"};
    const QStringList shown = {"a", "b", "d"};
    const struct {
        int from, to;
        std::optional<std::pair<int, int>> expected;
    } cases[] = {
        {0, 2, std::pair{0, 4}}, // a before d
        {0, 3, std::pair{0, 5}}, // a to the end
        {2, 0, std::pair{4, 0}}, // d first
        {1, 1, std::pair{2, 2}}, {3, 0, std::nullopt}, {0, 4, std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(translateReorder(shown, store, c.from, c.to), c.expected) << c.from << "→" << c.to;

    QList<ConnectionProfile> manual = {prof("x", "MySQL", "x", "h", "g"), prof("y", "MySQL"), prof("w", "MySQL", "w", "h", "")};
    EXPECT_EQ(ungroupedIdsBySortOrder(manual), QStringList({"y", "w"}));
}

TEST(ConnListModelTest, CountTextsAndNames) {
    EXPECT_EQ(profileCountText(1), "1 " + AppStrings::of("conn_profile"));
    EXPECT_EQ(profileCountText(0), "0 " + AppStrings::of("conn_profile") + "s");
    EXPECT_EQ(displayName(prof("a", "MySQL", "", "db.lan")), "db.lan");
    EXPECT_EQ(totalInTree({grp("g"), grp("c", "g")},
                          {prof("1", "MySQL", "", "", "g"), prof("2", "MySQL", "", "", "c"), prof("3", "MySQL")}, "g"),
              2);
}

} // namespace connections_list_model_test
