// The picker's list as data: which saved servers it offers, how duplicates fall, the search,
// the groups and the counts.
#include <gtest/gtest.h>

#include "domain/models/engine_names.h"
#include "presentation/screens/sftp_manager/sftp_picker_model.h"
#include "support/qt_printers.h"

namespace sftp_picker_model_test {

namespace {

using namespace SftpPicker;

ConnectionProfile conn(const QString &id, const QString &engine, const QString &host, int port, const QString &user,
                       std::optional<QString> group = std::nullopt) {
    ConnectionProfile p(id, id + "-alias", engine, host, port, user, "pw");
    p.groupId = group;
    return p;
}

SshProfile host(const QString &id, const QString &h, int port, const QString &user, std::optional<QString> group = std::nullopt) {
    SshProfile s;
    s.id = id;
    s.host = h;
    s.port = port;
    s.username = user;
    s.groupId = group;
    return s;
}

SshGroup group(const QString &id, std::optional<QString> parent = std::nullopt) {
    SshGroup g;
    g.id = id;
    g.name = id.toUpper();
    g.parentId = parent;
    return g;
}

QStringList ids(const QList<ConnectionProfile> &list) {
    QStringList out;
    for (const auto &p : list) out << p.id;
    return out;
}

// "g:<id>(count)", "e:<id>@indent", "sep" per row.
QStringList describe(const QList<SftpPicker::Row> &rows) {
    QStringList out;
    for (const SftpPicker::Row &r : rows) {
        switch (r.kind) {
        case SftpPicker::Row::Kind::group:
            out << QStringLiteral("g:%1(%2)%3@%4").arg(r.group.id).arg(r.count).arg(r.collapsed ? "-" : "+").arg(r.indent);
            break;
        case SftpPicker::Row::Kind::entry: out << QStringLiteral("e:%1@%2").arg(r.profile.id).arg(r.indent); break;
        case SftpPicker::Row::Kind::ungroupedSeparator: out << "sep"; break;
        }
    }
    return out;
}

TEST(SftpPickerMerge, KeepsOpenableServersAndDropsDuplicates) {
    auto dbOverSsh = conn("db-ssh", EngineNames::mysql, "db.internal", 3306, "dbuser");
    dbOverSsh.useSsh = true;
    dbOverSsh.sshHost = "box";
    dbOverSsh.sshPort = 22;
    dbOverSsh.sshUsername = "me";
    auto dbWithJumpOnly = conn("db-jump", EngineNames::postgresql, "pg", 5432, "u");
    dbWithJumpOnly.sshHost = "jump";
    const QList<ConnectionProfile> connections = {
        conn("plain-db", EngineNames::mysql, "db", 3306, "u"), // not reachable over SSH: left out
        dbOverSsh,
        dbWithJumpOnly,
        conn("ftp", EngineNames::ftp, "files", 21, "me"),
        conn("sftp", EngineNames::sftp, "files", 22, "me"), // same host and user as ftp: both stay
        conn("sftp-again", EngineNames::sftp, "files", 22, "me"),
        conn("ssh-only", EngineNames::sshOnly, "other", 2222, "root"),
    };
    const QList<SshProfile> hosts = {
        host("h-box", "box", 22, "me"),      // the saved connection over SSH reaches the same server
        host("h-other", "other", 2222, "root"), // same as the saved SSH Only connection
        host("h-other-port", "other", 22, "root"),
        host("h-ftp-host", "files", 21, "me"), // an SSH host on the FTP port is another server
    };
    EXPECT_EQ(ids(mergedProfiles(connections, hosts)),
              QStringList({"db-ssh", "db-jump", "ftp", "sftp", "ssh-only", "h-other-port", "h-ftp-host"}));
}

TEST(SftpPickerMerge, ConvertsSshHostsByTheirKeyChoice) {
    SshProfile keyed = host("k", "box", 2200, "me");
    keyed.useKey = true;
    keyed.privateKey = "~/.ssh/id_ed25519";
    keyed.passphrase = "secret";
    keyed.password = "unused";
    SshProfile byPassword = host("p", "box", 22, "me");
    byPassword.password = "pw";
    byPassword.passphrase = "ignored";
    SshProfile keyNoPhrase = host("n", "box", 23, "me");
    keyNoPhrase.useKey = true;
    keyNoPhrase.privateKey = "KEY";

    const ConnectionProfile k = fromSshHost(keyed), p = fromSshHost(byPassword), n = fromSshHost(keyNoPhrase);
    EXPECT_EQ(k.engine, EngineNames::sshOnly);
    EXPECT_TRUE(k.useSsh);
    EXPECT_EQ(k.alias, "");
    EXPECT_EQ(k.sshHost, QString("box"));
    EXPECT_EQ(k.sshPort, 2200);
    EXPECT_EQ(k.sshPrivateKey, QString("~/.ssh/id_ed25519"));
    EXPECT_EQ(k.sshKeyPassphrase, QString("secret"));
    EXPECT_FALSE(k.sshPassword.has_value());
    EXPECT_TRUE(k.useSshKey);
    EXPECT_EQ(p.sshPassword, QString("pw"));
    EXPECT_FALSE(p.sshPrivateKey.has_value());
    EXPECT_FALSE(p.sshKeyPassphrase.has_value());
    EXPECT_FALSE(p.useSshKey);
    EXPECT_FALSE(n.sshKeyPassphrase.has_value());
    EXPECT_EQ(cardTitle(k), "box");
    EXPECT_EQ(cardSubtitle(k), "box");
}

TEST(SftpPickerMerge, SearchAndSectionTitle) {
    auto a = conn("a", EngineNames::sftp, "Alpha.example", 22, "deploy");
    a.alias = "Prod Web";
    auto b = conn("b", EngineNames::mysql, "db", 3306, "x");
    b.sshHost = "Bastion";
    b.sshUsername = "Jumper";
    const struct {
        const char *search;
        bool a, b;
    } cases[] = {{"", true, true}, {"prod", true, false}, {"ALPHA", true, false}, {"bastion", false, true},
                 {"db", false, false}, {"jump", false, true}, {"deploy", true, false}, {"nothing", false, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(matches(a, c.search), c.a) << c.search;
        EXPECT_EQ(matches(b, c.search), c.b) << c.search;
    }
    EXPECT_EQ(sectionTitle(7, 7), "SSH Server (7)");
    EXPECT_EQ(sectionTitle(0, 7), "SSH Server (0/7)");
    EXPECT_EQ(cardSubtitle(b), "Bastion");
}

TEST(SftpPickerGroups, MergesGroupsAndFilesEntries) {
    const QList<SshGroup> merged = mergedGroups({group("ops"), group("web", "ops")}, {group("ops"), group("db"), group("lost", "gone")});
    QStringList gids;
    for (const auto &g : merged) gids << g.id;
    EXPECT_EQ(gids, QStringList({"ops", "web", "db", "lost"}));

    const QList<ConnectionProfile> entries = {conn("e-web", EngineNames::sftp, "w", 22, "u", "web"),
                                              conn("e-ops", EngineNames::sftp, "o", 22, "u", "ops"),
                                              conn("e-free", EngineNames::sftp, "f", 22, "u"),
                                              conn("e-orphan", EngineNames::sftp, "x", 22, "u", "deleted-group"),
                                              conn("e-empty", EngineNames::sftp, "y", 22, "u", "")};
    struct Case {
        const char *name;
        QSet<QString> collapsed;
        bool searching;
        QList<ConnectionProfile> shown;
        QStringList rows;
    } cases[] = {
        {"all expanded",
         {},
         false,
         entries,
         {"g:ops(1)+@0", "e:e-ops@12", "g:web(1)+@12", "e:e-web@24", "g:db(0)+@0", "g:lost(0)+@0", "sep", "e:e-free@0",
          "e:e-orphan@0", "e:e-empty@0"}},
        {"collapsed parent hides its children", {"ops"}, false, entries,
         {"g:ops(1)-@0", "g:db(0)+@0", "g:lost(0)+@0", "sep", "e:e-free@0", "e:e-orphan@0", "e:e-empty@0"}},
        // A search drops groups with nothing in them and no children; ops keeps its child web.
        {"searching", {}, true, {entries[0]}, {"g:ops(0)+@0", "g:web(1)+@12", "e:e-web@24"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(groupedRows(c.shown, merged, c.collapsed, c.searching)), c.rows);
    }
    // Without groups there is no separator.
    EXPECT_EQ(describe(groupedRows({entries[2]}, {}, {}, false)), QStringList({"e:e-free@0"}));
}

TEST(SftpPickerGroups, CollapsesOnceAtTheFirstRedrawWithGroups) {
    State s;
    s.initialCollapse({});
    EXPECT_FALSE(s.groupsInitialised);
    s.initialCollapse({group("a"), group("b")});
    EXPECT_EQ(s.collapsedGroups, QSet<QString>({"a", "b"}));
    s.toggle("a");
    s.initialCollapse({group("a"), group("b"), group("new")});
    EXPECT_EQ(s.collapsedGroups, QSet<QString>({"b"})); // a stays open, new starts expanded
}

} // namespace

} // namespace sftp_picker_model_test
