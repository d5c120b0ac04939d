// How projects come into the workspace, without a widget: what a server row shows, which rows a
// search keeps, the sheet's result strings read back, the recent local list's updates and the
// parts of a recent remote entry.
#include <gtest/gtest.h>

#include "presentation/screens/code_editor/code_editor_open_rules.h"
#include "support/qt_printers.h"

namespace code_editor_open_rules_test {

using namespace CodeEditorOpen;

namespace {

ConnectionProfile sshOnly(const QString &id, const QString &alias, const QString &host, int port, const QString &user) {
    return ConnectionProfile(id, alias, QStringLiteral("SSH Only"), host, port, user, QString());
}

ConnectionProfile tunnelled(const QString &id, const QString &alias, const std::optional<QString> &sshHost, int sshPort) {
    ConnectionProfile p(id, alias, QStringLiteral("MySQL"), QStringLiteral("db.internal"), 3306, QStringLiteral("root"),
                        QString());
    p.useSsh = true;
    p.sshHost = sshHost;
    p.sshPort = sshPort;
    return p;
}

QStringList numbered(const QString &prefix, int count) {
    QStringList out;
    for (int i = 1; i <= count; ++i) out << prefix + QString::number(i);
    return out;
}

} // namespace

TEST(CodeEditorOpenRules, AServerRowShowsTheHostAndPortItIsReachedBy) {
    struct Case {
        const char *what;
        ConnectionProfile profile;
        ServerShown shown;
        QString line;
    };
    const Case cases[] = {
        {"an SSH Only profile: its own host and port",
         sshOnly("a", "Web", "web.example", 2222, "deploy"),
         {"Web", "web.example", "deploy", 2222},
         "deploy@web.example : 2222"},
        {"an empty alias: the host is the title",
         sshOnly("b", "", "jump.local", 22, "ops"),
         {"jump.local", "jump.local", "ops", 22},
         "ops@jump.local : 22"},
        {"a tunnelled database: the SSH host and SSH port",
         tunnelled("c", "Shop DB", QStringLiteral("bastion.local"), 2200),
         {"Shop DB", "bastion.local", "root", 2200},
         "root@bastion.local : 2200"},
        {"a tunnel without an SSH host: the host, with the SSH port",
         tunnelled("d", "", std::nullopt, 22),
         {"db.internal", "db.internal", "root", 22},
         "root@db.internal : 22"},
        {"an empty SSH host counts as none",
         tunnelled("e", "", QString(), 22),
         {"db.internal", "db.internal", "root", 22},
         "root@db.internal : 22"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(serverShown(c.profile), c.shown);
        EXPECT_EQ(serverLine(serverShown(c.profile)), c.line);
    }
}

TEST(CodeEditorOpenRules, ASearchMatchesAliasShownHostOrUserCaseBlindOnTheTrimmedQuery) {
    const QList<ConnectionProfile> profiles = {sshOnly("a", "Prod Web", "web.example", 22, "deploy"),
                                               tunnelled("b", "Staging", QStringLiteral("bastion.local"), 22),
                                               sshOnly("c", "", "jump.local", 22, "ops")};
    const struct {
        QString query;
        QList<int> matches;
    } cases[] = {
        {"", {0, 1, 2}},    {"   ", {0, 1, 2}},   {"PROD ", {0}},
        {"BASTION", {1}},   {"db.internal", {}}, // the database host is not what the row shows
        {"root", {1}},      {"Jump", {2}},       // the third profile keeps its index 2 as the only match
        {".local", {1, 2}}, {"nothing here", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(matchingServers(profiles, c.query), c.matches) << c.query.toStdString();
}

TEST(CodeEditorOpenRules, SheetResultsReadBackWithTheIndexAfterTheLastColon) {
    using Kind = SheetResult::Kind;
    const struct {
        QString result;
        Kind kind;
        std::optional<int> index;
        QString path;
    } cases[] = {
        {serverFileResult(2), Kind::serverFile, 2, ""},
        {"__server_file__", Kind::serverFile, std::nullopt, ""},
        {"__server_file__:", Kind::serverFile, std::nullopt, ""},
        {"__server_file__:two", Kind::serverFile, std::nullopt, ""},
        {"__server_file__:-1", Kind::serverFile, -1, ""},
        {"__server_file__:99999999999", Kind::serverFile, std::nullopt, ""},
        {serverFolderResult(0), Kind::serverFolder, 0, ""},
        {"__server_folder__:x", Kind::serverFolder, std::nullopt, ""},
        // Only the file marker stands alone; anything else is a path to test.
        {"__server_folder__", Kind::localPath, std::nullopt, "__server_folder__"},
        {"__server_filex", Kind::localPath, std::nullopt, "__server_filex"},
        {"/home/me/site", Kind::localPath, std::nullopt, "/home/me/site"},
        {"~/site", Kind::localPath, std::nullopt, "~/site"},
        {" /with blanks ", Kind::localPath, std::nullopt, " /with blanks "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.result.toStdString());
        const SheetResult r = parseSheetResult(c.result);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.index, c.index);
        EXPECT_EQ(r.path, c.path);
    }

    const QList<ConnectionProfile> two = {sshOnly("a", "", "h1", 22, "u"), sshOnly("b", "", "h2", 22, "u")};
    EXPECT_EQ(profileAt(two, 1)->id, "b");
    for (const std::optional<int> &unusable : {std::optional<int>(2), std::optional<int>(-1), std::optional<int>()})
        EXPECT_FALSE(profileAt(two, unusable)) << unusable.value_or(12345);
}

TEST(CodeEditorOpenRules, TheRecentLocalListMovesAPathFirstAndCutsOnlyAfterASheetAddition) {
    const struct {
        const char *what;
        QStringList before;
        QString path;
        bool cut;
        QStringList after;
    } cases[] = {
        {"the first entry", {}, "/a", true, {"/a"}},
        {"a known path moves to the front, the count stays", {"/a", "/b", "/c"}, "/b", true, {"/b", "/a", "/c"}},
        {"an eleventh distinct folder drops the oldest", numbered("/p", 10), "/new", true,
         QStringList{"/new"} + numbered("/p", 9)},
        {"a sheet addition cuts a longer stored list to 10", numbered("/p", 20), "/p15", true,
         QStringList{"/p15"} + numbered("/p", 9)},
        {"re-opening keeps a longer stored list whole", numbered("/p", 20), "/p15", false,
         QStringList{"/p15"} + numbered("/p", 14) + numbered("/p", 20).mid(15)},
    };
    for (const auto &c : cases) EXPECT_EQ(pushRecentLocal(c.before, c.path, c.cut), c.after) << c.what;
}

TEST(CodeEditorOpenRules, ARemoteEntryNeedsThreePartsAndAPipeInThePathCutsIt) {
    const struct {
        QString entry;
        std::optional<RemoteRecent> parsed;
    } cases[] = {
        {"ssh|p1|/srv/app|Prod", RemoteRecent{"p1", "/srv/app", "Prod"}},
        {"ssh|p1|/srv/app", RemoteRecent{"p1", "/srv/app", "p1"}}, // three parts: the id as alias
        {"ssh|p1|/srv/a|b|Prod", RemoteRecent{"p1", "/srv/a", "b"}},
        {"ssh|p1|/srv/app|Prod|more", RemoteRecent{"p1", "/srv/app", "Prod"}},
        {"sftp|p1|/srv|L", RemoteRecent{"p1", "/srv", "L"}}, // the tag is not read
        {"ssh|p1|", RemoteRecent{"p1", "", "p1"}},
        {"ssh|p1", std::nullopt},
        {"ssh", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(parseRemoteRecent(c.entry), c.parsed) << c.entry.toStdString();

    EXPECT_EQ(remoteRecentTitle("/srv/app"), "app");
    EXPECT_EQ(remoteRecentTitle("/srv/app/"), "/srv/app/") << "no last segment: the whole path";
    EXPECT_EQ(remoteRecentTitle("/"), "/");
}

} // namespace code_editor_open_rules_test
