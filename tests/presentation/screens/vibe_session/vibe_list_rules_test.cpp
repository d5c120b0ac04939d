// The list's, cards' and form's rules without widgets: search, orders, groups, the usage line,
// the form's readers, the pickers' filter and paths, and the copied ssh line, which also runs
// for real through bash and OpenSSH against the harness's sshd.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "presentation/screens/vibe_session/vibe_list_rules.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace vibe_list_rules_test {

namespace {
using namespace VibeList;

VibeProfileRef vibe(const QString &id, const QString &alias, const QString &ssh = QStringLiteral("s1"),
                    const QString &path = QStringLiteral("/srv/app")) {
    auto p = std::make_shared<VibeSessionProfile>();
    p->id = id;
    p->alias = alias;
    p->sshProfileId = ssh;
    p->projectPath = path;
    return p;
}

SshProfile host(const QString &id, const QString &alias, const QString &user, const QString &address, int port = 22) {
    SshProfile h;
    h.id = id;
    h.alias = alias;
    h.username = user;
    h.host = address;
    h.port = port;
    return h;
}

QStringList idsOf(const QList<VibeProfileRef> &list) {
    QStringList out;
    for (const auto &p : list) out << p->id;
    return out;
}
} // namespace

TEST(VibeListRules, SearchCoversTheProfileAndItsHostOnlyWhileTheHostExists) {
    const QList<SshProfile> hosts{host("s1", "Prod", "deploy", "vps-01.example.net"), host("s2", "", "ana", "lab.example.org")};
    auto a = vibe("a", "Shop", "s1"), b = vibe("b", "Blog", "s1", "/var/www/blog"), c = vibe("c", "Lab", "s2");
    auto orphan = vibe("d", "Orphan", "gone", "/home/x");
    orphan->aiProvider = VibeAiProvider::gemini;
    const QList<VibeProfileRef> all{a, b, c, orphan};
    const struct {
        const char *search;
        QStringList ids;
    } cases[] = {
        {"", {"a", "b", "c", "d"}},       {"   ", {"a", "b", "c", "d"}},  {"VPS-01", {"a", "b"}}, {"  blog ", {"b"}},
        {"ana", {"c"}},                    {"gemini", {"d"}},             {"/home/x", {"d"}},      {"orphan", {"d"}},
        {"claude", {"a", "b", "c"}},      {"gone", {}},                  {"nothing here", {}},
    };
    for (const auto &t : cases) EXPECT_EQ(idsOf(filter(all, QString::fromUtf8(t.search), hosts)), t.ids) << t.search;
}

TEST(VibeListRules, OrdersKeepTheStoreOrderSortByNameOrFollowTheSavedOrder) {
    auto x = vibe("x", "beta"), y = vibe("y", "Alpha"), z = vibe("z", "alpha"), w = vibe("w", "Gamma");
    const QList<VibeProfileRef> store{x, y, z, w};
    EXPECT_EQ(idsOf(applySort(store, VibeSort::recent, {})), (QStringList{"x", "y", "z", "w"}));
    // Equal names keep the store's order.
    EXPECT_EQ(idsOf(applySort(store, VibeSort::name, {})), (QStringList{"y", "z", "x", "w"}));
    // Ids of gone profiles are skipped; profiles the order does not name follow in store order.
    EXPECT_EQ(idsOf(applySort(store, VibeSort::manual, {"w", "gone", "x"})), (QStringList{"w", "x", "y", "z"}));
    EXPECT_EQ(idsOf(applySort({y}, VibeSort::manual, {"w", "y"})), QStringList{"y"});
}

TEST(VibeListRules, ADropMovesTheCardCountingPositionsBeforeItIsTakenOut) {
    const QStringList ids{"a", "b", "c"};
    const struct {
        int from, to;
        QStringList out;
    } cases[] = {
        {0, 3, {"b", "c", "a"}}, {0, 2, {"b", "a", "c"}}, {2, 0, {"c", "a", "b"}},
        {1, 1, {"a", "b", "c"}}, {1, 2, {"a", "b", "c"}}, {0, 99, {"b", "c", "a"}},
    };
    for (const auto &t : cases) EXPECT_EQ(reordered(ids, t.from, t.to), t.out) << t.from << "->" << t.to;
}

TEST(VibeListRules, GroupsFollowTheirFirstProfileAndLabelTheirHost) {
    auto a = vibe("a", "A", "s2"), b = vibe("b", "B", "s1"), c = vibe("c", "C", "s2");
    const QList<Group> g = groups({a, b, c});
    ASSERT_EQ(g.size(), 2);
    EXPECT_EQ(g[0].sshProfileId, "s2");
    EXPECT_EQ(idsOf(g[0].profiles), (QStringList{"a", "c"}));
    EXPECT_EQ(g[1].sshProfileId, "s1");

    EXPECT_EQ(groupLabel(host("s1", "Prod", "deploy", "vps.example")), "Prod  ·  vps.example");
    EXPECT_EQ(groupLabel(host("s1", "", "deploy", "vps.example")), "deploy@vps.example");
    EXPECT_EQ(groupLabel(std::nullopt), "(SSH profile deleted)");
    EXPECT_EQ(sshLabel(host("s1", "Prod", "deploy", "vps.example")), "Prod · deploy@vps.example");
    EXPECT_EQ(sshLabel(host("s1", "", "deploy", "vps.example")), "deploy@vps.example");
    EXPECT_EQ(sshLabel(std::nullopt), "(SSH profile deleted)");
}

TEST(VibeListRules, SortNamesReadBackAndAnythingElseIsRecent) {
    for (VibeSort s : {VibeSort::recent, VibeSort::name, VibeSort::manual}) EXPECT_EQ(sortFromName(sortName(s)), s);
    for (const char *other : {"", "Manual", "usage", "name "}) EXPECT_EQ(sortFromName(QString::fromLatin1(other)), VibeSort::recent);
}

TEST(VibeListRules, RelativeTimesAndTheUsageLine) {
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    const struct {
        qint64 secondsAgo;
        const char *text;
    } cases[] = {
        {59, "Just now"}, {-3600, "Just now"},   {60, "1m ago"},        {90 * 60, "1h ago"},      {23 * 3600 + 3599, "23h ago"},
        {6 * 86400, "6d ago"}, {7 * 86400, "1w ago"}, {14 * 86400, "2w ago"}, {29 * 86400, "4w ago"}, {45 * 86400, "1mo ago"},
    };
    for (const auto &t : cases) EXPECT_EQ(relativeTime(now.addSecs(-t.secondsAgo), now), t.text) << t.secondsAgo;
    EXPECT_EQ(relativeTime(std::nullopt, now), "Never launched");

    VibeSessionProfile p;
    EXPECT_EQ(usageLine(p, now), "Never launched");
    p.lastUsedAt = now.addSecs(-300);
    EXPECT_EQ(usageLine(p, now), "5m ago");
    p.usageCount = 1;
    EXPECT_EQ(usageLine(p, now), "5m ago  ·  1 launch");
    p.usageCount = 3;
    EXPECT_EQ(usageLine(p, now), "5m ago  ·  3 launches");
}

TEST(VibeListRules, ADuplicateIsANewProfileWithPortsOfItsOwnAndNoUse) {
    for (const char *alias : {"Shop", ""}) {
        auto src = vibe("orig", QString::fromLatin1(alias));
        src->forwardPorts = {3000, 5173};
        src->usageCount = 9;
        src->lastUsedAt = QDateTime::currentDateTime();
        src->sortOrder = 4;
        VibeSessionProfile copy = duplicate(*src);
        EXPECT_NE(copy.id, src->id);
        EXPECT_EQ(copy.alias, *alias ? QStringLiteral("Shop Copy") : QStringLiteral("Copy"));
        EXPECT_EQ(copy.usageCount, 0);
        EXPECT_FALSE(copy.lastUsedAt);
        EXPECT_EQ(copy.sortOrder, 4);
        EXPECT_EQ(usageLine(copy, QDateTime::currentDateTime()), "Never launched");
        copy.forwardPorts.append(8000);
        EXPECT_EQ(src->forwardPorts, (QList<int>{3000, 5173}));
    }
}

TEST(VibeFormRules, PortsPreviewPortAndPreviewAddress) {
    const struct {
        const char *text;
        QList<int> ports;
    } ports[] = {
        {"3000, 5173 8000", {3000, 5173, 8000}}, {" , ,  ", {}}, {"0 70000", {}}, {"3000,3000", {3000, 3000}},
        {"99999999999999, 22", {22}},           {"\t8080\n", {8080}},
    };
    for (const auto &t : ports) EXPECT_EQ(VibeForm::parsePorts(QString::fromLatin1(t.text)), t.ports) << t.text;

    EXPECT_EQ(VibeForm::parsePreviewPort(""), std::nullopt);
    EXPECT_EQ(VibeForm::parsePreviewPort(" 0 "), 0);
    EXPECT_EQ(VibeForm::parsePreviewPort("4321"), 4321);

    const struct {
        const char *typed;
        std::optional<QString> stored;
    } addresses[] = {
        {"myapp.test", QStringLiteral("https://myapp.test")},
        {"myapp.test:8080", QStringLiteral("https://myapp.test:8080")},
        {"localhost:3000", QStringLiteral("https://localhost:3000")},
        {"https//:myapp.test", QStringLiteral("https://myapp.test")},
        {"HTTP///:x.test", QStringLiteral("HTTP://x.test")},
        {"://x", QStringLiteral("https://x")},
        {"ftp://files.test/a", QStringLiteral("ftp://files.test/a")},
        {"  http://localhost:5173  ", QStringLiteral("http://localhost:5173")},
        {"   ", std::nullopt},
    };
    for (const auto &t : addresses) EXPECT_EQ(VibeForm::previewAddress(QString::fromLatin1(t.typed)), t.stored) << t.typed;
}

TEST(VibePickerRules, FieldTextFilterAndPaths) {
    const SshProfile a = host("a", "Prod", "deploy", "vps-01.example.net", 2222), b = host("b", "", "root", "vps-01.example.net"),
                     c = host("c", "Lab", "Ana", "lab.test");
    EXPECT_EQ(VibePickers::fieldText(a), "Prod  ·  deploy@vps-01.example.net:2222");
    EXPECT_EQ(VibePickers::fieldText(b), "root@vps-01.example.net:22");
    const struct {
        const char *search;
        QStringList ids;
    } searches[] = {{"", {"a", "b", "c"}}, {"vps-01", {"a", "b"}}, {"ANA", {"c"}}, {" lab", {}}, {"zzz", {}}};
    for (const auto &t : searches) {
        QStringList ids;
        for (const SshProfile &h : VibePickers::matching({a, b, c}, QString::fromLatin1(t.search))) ids << h.id;
        EXPECT_EQ(ids, t.ids) << t.search;
    }
    const struct {
        const char *from, *up;
    } ups[] = {{"/var/www", "/var"}, {"/var", "/"}, {"/var/www/", "/var"}, {"/", "/"}, {"", ""}};
    for (const auto &t : ups) EXPECT_EQ(VibePickers::parentPath(QString::fromLatin1(t.from)), t.up) << t.from;
    EXPECT_EQ(VibePickers::childPath("/", "etc"), "/etc");
    EXPECT_EQ(VibePickers::childPath("/home/u", ".cache"), "/home/u/.cache");
}

// ---- the copied ssh line ---------------------------------------------------------------------

namespace {
int vibeFreePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

struct SshRun {
    int exitCode = -1;
    QString out, err;
};

// Runs the line under bash with OpenSSH, which reads only the config written here.
SshRun runLine(const QString &line, const QString &config, const QString &home) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    p.setProcessEnvironment(env);
    const QString script = QStringLiteral("ssh() { command ssh -F '%1' \"$@\"; }\n%2").arg(config, line);
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(2000);
    }
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QString::fromUtf8(p.readAllStandardError())};
}
} // namespace

TEST(VibeSshCommand, LinesAsTable) {
    const SshProfile h22 = host("s", "", "dev", "vps.example"), h2222 = host("s", "", "dev", "vps.example", 2222);
    auto line = [](QList<int> ports, const QString &path, VibeAiProvider provider, const QString &custom,
                   const std::optional<SshProfile> &h) {
        VibeSessionProfile p;
        p.forwardPorts = ports;
        p.projectPath = path;
        p.aiProvider = provider;
        p.customCommand = custom;
        return buildSshCommand(p, h);
    };
    const struct {
        QString got;
        const char *want;
    } cases[] = {
        {line({3000, 5173}, "/var/www/app", VibeAiProvider::claude, "", h22),
         "ssh -t -L 3000:localhost:3000 -L 5173:localhost:5173 dev@vps.example 'cd /var/www/app && claude'"},
        {line({3000}, "/srv", VibeAiProvider::codex, "", h2222), "ssh -t -L 3000:localhost:3000 -p 2222 dev@vps.example 'cd /srv && codex'"},
        {line({3000}, "/srv", VibeAiProvider::claude, "", std::nullopt), "ssh -t -L 3000:localhost:3000 user@host 'cd /srv && claude'"},
        {line({}, "/srv", VibeAiProvider::claude, "", h22), "ssh -t dev@vps.example 'cd /srv && claude'"},
        {line({}, "", VibeAiProvider::claude, "", h22), "ssh -t dev@vps.example 'cd ~ && claude'"},
        {line({}, "/srv/my app", VibeAiProvider::claude, "", h22), "ssh -t dev@vps.example 'cd '\\''/srv/my app'\\'' && claude'"},
        {line({}, "", VibeAiProvider::custom, "", h22), "ssh -t dev@vps.example 'cd ~ && exec $SHELL'"},
        {line({}, "", VibeAiProvider::custom, "aider --yes", h22), "ssh -t dev@vps.example 'cd ~ && aider --yes'"},
    };
    for (const auto &t : cases) EXPECT_EQ(t.got, t.want);
    EXPECT_EQ(shellWord("a'b"), "'a'\\''b'");
    EXPECT_EQ(shellWord(""), "''");
    EXPECT_EQ(shellWord("dev@host-1.example:22,/x_y+z=%"), "dev@host-1.example:22,/x_y+z=%");
    // A line end after plain characters is still quoted: the shell would end the command there.
    EXPECT_EQ(shellWord("dev\n"), "'dev\n'");
}

TEST(VibeSshCommand, TheLineRunsWithOpenSshInTheRightFolderAndNothingElseRuns) {
    WF_REQUIRE_SERVER(sshd, "SSHD");
    if (QStandardPaths::findExecutable(QStringLiteral("ssh")).isEmpty()) GTEST_SKIP() << "OpenSSH's client is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Open to the server's login too: a faulty quoting on either side would make its file here.
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    const QString config = dir.filePath(QStringLiteral("ssh_config"));
    {
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("Host *\n  IdentityFile %1\n  IdentitiesOnly yes\n  UserKnownHostsFile %2\n  GlobalKnownHostsFile /dev/null\n"
                               "  StrictHostKeyChecking accept-new\n  BatchMode yes\n  ConnectTimeout 10\n  LogLevel ERROR\n")
                    .arg(sshd.extra, dir.filePath(QStringLiteral("known_hosts")))
                    .toUtf8());
    }
    const QString marker = dir.filePath(QStringLiteral("MARKER"));
    const QString blank = dir.filePath(QStringLiteral("my app")), quote = dir.filePath(QStringLiteral("it's"));
    for (const QString &d : {blank, quote}) {
        QDir().mkpath(d);
        QFile::setPermissions(d, QFileDevice::Permissions(0x7755));
    }
    SshProfile h = host("s", "", sshd.user, sshd.host, sshd.port);
    const struct {
        QString path;
        QString pwd; // empty: the cd fails and the tool does not run
    } cases[] = {
        {blank, blank},
        {quote, quote},
        {QStringLiteral("$(touch %1)").arg(marker), QString()},
        {dir.filePath(QStringLiteral("`touch %1`").arg(marker)), QString()},
    };
    for (const auto &t : cases) {
        VibeSessionProfile p;
        p.forwardPorts = {vibeFreePort(), vibeFreePort()};
        p.projectPath = t.path;
        p.aiProvider = VibeAiProvider::custom;
        p.customCommand = QStringLiteral("pwd");
        const SshRun run = runLine(buildSshCommand(p, h), config, home);
        if (t.pwd.isEmpty()) {
            EXPECT_NE(run.exitCode, 0) << t.path.toStdString();
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_EQ(run.out, t.pwd) << run.err.toStdString();
        }
        EXPECT_FALSE(QFile::exists(marker)) << t.path.toStdString();
    }
    // An empty path is the login folder, and an empty command the login shell.
    VibeSessionProfile p;
    p.forwardPorts = {};
    p.aiProvider = VibeAiProvider::custom;
    p.customCommand = QStringLiteral("pwd");
    const SshRun login = runLine(buildSshCommand(p, h), config, home);
    EXPECT_EQ(login.exitCode, 0) << login.err.toStdString();
    EXPECT_TRUE(login.out.startsWith(QLatin1Char('/'))) << login.out.toStdString();
    p.customCommand.clear();
    const SshRun shell = runLine(buildSshCommand(p, h) + QStringLiteral(" </dev/null"), config, home);
    EXPECT_EQ(shell.exitCode, 0) << shell.err.toStdString();
}

} // namespace vibe_list_rules_test
