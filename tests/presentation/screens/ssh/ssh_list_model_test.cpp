#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "presentation/screens/ssh/ssh_list_model.h"
#include "support/qt_printers.h"

namespace ssh_list_model_test {

namespace {
using SshList::Row;

SshProfile host(const QString &id, const QString &alias, const QString &address, std::optional<QString> group = std::nullopt,
                int port = 22) {
    SshProfile p;
    p.id = id;
    p.alias = alias;
    p.host = address;
    p.port = port;
    p.username = QStringLiteral("root");
    p.groupId = std::move(group);
    return p;
}

ConnectionProfile conn(const QString &id, const QString &engine, bool useSsh, std::optional<QString> sshHost = std::nullopt,
                       std::optional<QString> sshGroup = std::nullopt) {
    ConnectionProfile p(id, QString(), engine, id + QStringLiteral(".db"), 5432, QStringLiteral("u"), QString());
    p.useSsh = useSsh;
    p.sshHost = std::move(sshHost);
    p.sshPort = 2222;
    p.sshGroupId = std::move(sshGroup);
    return p;
}

SshGroup group(const QString &id, std::optional<QString> parent = std::nullopt) {
    SshGroup g;
    g.id = id;
    g.name = id.toUpper();
    g.parentId = std::move(parent);
    return g;
}

// The rows as short texts: "H:id(count)", "C:key", "R:key#index", "hint", "D:label", "gap", "F:key".
QStringList shape(const SshList::Model &m) {
    QStringList out;
    for (const auto &r : m.rows) {
        switch (r.kind) {
        case Row::Kind::header: out << QStringLiteral("H:%1(%2)").arg(r.group.id).arg(r.count); break;
        case Row::Kind::card:
            out << (r.reorderIndex >= 0 ? QStringLiteral("R:%1#%2").arg(m.entries[r.record].key).arg(r.reorderIndex)
                                        : QStringLiteral("C:") + m.entries[r.record].key);
            break;
        case Row::Kind::emptyHint: out << QStringLiteral("hint"); break;
        case Row::Kind::divider: out << QStringLiteral("D:") + r.title; break;
        case Row::Kind::gap: out << QStringLiteral("gap"); break;
        case Row::Kind::folder: out << QStringLiteral("F:") + r.key; break;
        }
    }
    return out;
}
} // namespace

TEST(SshListModel, EntriesTakeTheirTitleHostAndPortFromTheRightFields) {
    SshProfile managed = host("m", "", "10.0.0.9");
    managed.orgId = QStringLiteral("org");
    managed.orgName = QStringLiteral("Acme");
    const auto entries = SshList::build({host("a", "Alpha", "alpha.lan", std::nullopt, 2200), managed},
                                        {conn("tun", "PostgreSQL", true), conn("tun2", "PostgreSQL", true, QStringLiteral("jump")),
                                         conn("plain", "PostgreSQL", false), conn("only", "SSH Only", false)});
    struct Case {
        QString key, title, host;
        int port;
        bool isSsh, sshOnly, managed;
    };
    const Case cases[] = {
        {"ssh_a", "Alpha", "alpha.lan", 2200, true, false, false},
        // An empty alias shows the host.
        {"ssh_m", "10.0.0.9", "10.0.0.9", 22, true, false, true},
        // A tunnel without its own SSH host reaches the connection's host on the SSH port.
        {"db_tun", "tun.db", "tun.db", 2222, false, false, false},
        {"db_tun2", "tun2.db", "jump", 2222, false, false, false},
        {"db_only", "only.db", "only.db", 5432, false, true, false},
    };
    ASSERT_EQ(entries.size(), std::size(cases)) << "a connection without SSH is not listed";
    for (int i = 0; i < entries.size(); ++i) {
        const auto &e = entries[i];
        const auto &c = cases[i];
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(e.key, c.key);
        EXPECT_EQ(e.title, c.title);
        EXPECT_EQ(e.host, c.host);
        EXPECT_EQ(e.port, c.port);
        EXPECT_EQ(e.isSsh, c.isSsh);
        EXPECT_EQ(e.sshOnly, c.sshOnly);
        EXPECT_EQ(e.managed, c.managed);
    }
    EXPECT_EQ(entries[0].profileId(), "a");
    EXPECT_EQ(entries[0].toProfile().engine, "SSH Only");
    EXPECT_EQ(entries[2].toProfile().id, "tun");
    EXPECT_EQ(entries[2].dbProfileId, std::optional<QString>("tun"));
}

TEST(SshListModel, SearchLooksAtTitleAndHostOnly) {
    const auto entries = SshList::build({host("1", "web-1", "10.0.0.1"), host("2", "", "deep.web.example"),
                                         host("3", "db", "10.0.0.3", std::nullopt, 8022)},
                                        {});
    struct Case {
        QString search;
        QStringList keys;
    };
    const Case cases[] = {
        {"WEB", {"ssh_1", "ssh_2"}},
        {"", {"ssh_1", "ssh_2", "ssh_3"}},
        {"8022", {}},   // the port is not searched
        {" web", {}},   // the text is not trimmed
        {"10.0.0", {"ssh_1", "ssh_3"}},
    };
    for (const auto &c : cases) {
        QStringList got;
        for (const auto &e : entries)
            if (SshList::matches(e, c.search)) got << e.key;
        EXPECT_EQ(got, c.keys) << c.search.toStdString();
    }
}

TEST(SshListModel, BucketsGroupTreeAndSections) {
    const QList<SshGroup> groups = {group("prod"), group("web", QStringLiteral("prod")), group("empty")};
    SshList::Input in;
    in.groups = groups;
    in.entries = SshList::build({host("a", "A", "a"), host("w", "W", "w", QStringLiteral("web")), host("p", "P", "p", QStringLiteral("prod")),
                                 host("lost", "L", "l", QStringLiteral("gone"))},
                                {conn("t", "PostgreSQL", true, std::nullopt, QStringLiteral("web")),
                                 conn("orphan", "PostgreSQL", true, std::nullopt, QStringLiteral("gone")), conn("o", "SSH Only", false)});
    // Entries filed in a group that no longer exists show with the unfiled ones, after the
    // reorderable block.
    EXPECT_EQ(shape(SshList::layout(in)),
              QStringList({"H:prod(3)", "C:ssh_p", "H:web(2)", "C:ssh_w", "C:db_t", "gap", "H:empty(0)", "hint", "gap", "D:UNGROUPED",
                           "R:ssh_a#0", "C:ssh_lost", "gap", "D:FROM DB CONNECTIONS", "C:db_orphan", "C:db_o"}));

    // Collapsed groups keep their header; counts ignore the search; groups without any match
    // and without sub-groups vanish during a search.
    in.collapsed = {QStringLiteral("web")};
    in.search = QStringLiteral("w");
    EXPECT_EQ(shape(SshList::layout(in)), QStringList({"H:prod(3)", "H:web(2)", "gap"}));
    in.collapsed.clear();
    in.search = QStringLiteral("p");
    EXPECT_EQ(shape(SshList::layout(in)), QStringList({"H:prod(3)", "C:ssh_p", "gap", "D:FROM DB CONNECTIONS", "C:db_orphan"}));

    // A search hides the grips, and so does a sort other than manual.
    in.search = QStringLiteral("a");
    EXPECT_TRUE(shape(SshList::layout(in)).contains("C:ssh_a"));
    in.search.clear();
    in.manualSort = false;
    EXPECT_TRUE(shape(SshList::layout(in)).contains("C:ssh_a"));

    // Groups but no entry: nothing to draw (the screen shows its empty state).
    in.entries.clear();
    const auto empty = SshList::layout(in);
    EXPECT_EQ(empty.passing, 0);
    EXPECT_TRUE(empty.rows.isEmpty());
}

TEST(SshListModel, ReorderBlockIndexesFollowTheUngroupedOrder) {
    SshList::Input in;
    in.entries = SshList::build({host("A", "A", "a"), host("g", "G", "g", QStringLiteral("grp")), host("B", "B", "b"), host("C", "C", "c")}, {});
    in.groups = {group("grp")};
    in.collapsed = {QStringLiteral("grp")};
    const auto m = SshList::layout(in);
    EXPECT_EQ(m.reorderCount, 3);
    EXPECT_EQ(shape(m), QStringList({"H:grp(1)", "gap", "D:UNGROUPED", "R:ssh_A#0", "R:ssh_B#1", "R:ssh_C#2", "gap"}));
}

TEST(SshListModel, DropRuleHubListAndMessages) {
    const auto entries = SshList::build({host("a", "", "a.lan", QStringLiteral("g1")), host("b", "B", "b")},
                                        {conn("d", "SSH Only", false, std::nullopt, QStringLiteral("g2"))});
    struct Case {
        int entry;
        QString group;
        bool accepted;
    };
    const Case cases[] = {{0, "g1", false}, {0, "g2", true}, {1, "g1", true}, {2, "g2", false}, {2, "g1", true}};
    for (const auto &c : cases)
        EXPECT_EQ(SshList::acceptsDrop(entries[c.entry], c.group), c.accepted) << c.entry << " " << c.group.toStdString();
    EXPECT_EQ(SshList::dropMessage(entries[0], "Prod"), "\"a.lan\" → Prod");

    // The hub takes the full list in list order and skips keys whose entries are gone.
    const auto hub = SshList::hubProfiles(entries, {QStringLiteral("db_d"), QStringLiteral("ssh_gone"), QStringLiteral("ssh_a")});
    ASSERT_EQ(hub.size(), 2);
    EXPECT_EQ(hub[0].id, "a");
    EXPECT_EQ(hub[1].id, "d");
    EXPECT_TRUE(SshList::hubProfiles(entries, {QStringLiteral("ssh_gone")}).isEmpty());

    for (auto [n, text] : std::initializer_list<std::pair<int, const char *>>{{0, "0 servers"}, {1, "1 server"}, {2, "2 servers"}})
        EXPECT_EQ(SshList::serverCount(n), text);
}

TEST(SshListModel, AThousandHostsLayOutQuickly) {
    QList<SshProfile> hosts;
    QList<SshGroup> groups;
    for (int g = 0; g < 20; ++g) groups << group(QStringLiteral("g%1").arg(g), g ? std::optional<QString>(QStringLiteral("g%1").arg(g / 2)) : std::nullopt);
    for (int i = 0; i < 1000; ++i)
        hosts << host(QString::number(i), QStringLiteral("host-%1").arg(i), QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256),
                      i % 3 ? std::optional<QString>(QStringLiteral("g%1").arg(i % 20)) : std::nullopt);
    QElapsedTimer clock;
    clock.start();
    SshList::Input in;
    in.entries = SshList::build(hosts, {});
    in.groups = groups;
    const auto m = SshList::layout(in);
    EXPECT_LT(clock.elapsed(), 250) << "a redraw rebuilds the list";
    int counted = 0;
    for (const auto &r : m.rows)
        if (r.kind == Row::Kind::card) ++counted;
    EXPECT_EQ(counted, 1000);
}

} // namespace ssh_list_model_test
