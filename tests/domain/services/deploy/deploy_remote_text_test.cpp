#include <gtest/gtest.h>

#include "domain/services/deploy/deploy_remote_text.h"
#include "domain/services/deploy/deploy_session.h"
#include "support/qt_printers.h"

namespace deploy_remote_text_test {

namespace {

QString envText(const DeployEnvMap &m) {
    QStringList out;
    for (const QString &k : m.keys()) out << k + "=" + m.value(k);
    return out.join(" | ");
}

TEST(DeployRemoteText, ParseEnv) {
    const struct {
        const char *text, *want;
    } cases[] = {
        {"KEY=\"a b\"\nQUOTE='x'\nEMPTY=\n=bad\n# note", "KEY=a b | QUOTE=x | EMPTY="},
        {"  A = 1  \r\nnoequals\nB=x#not a comment\nexport C=2", "A=1 | B=x#not a comment | export C=2"},
        {"A=1\nB=2\nA=3", "A=3 | B=2"}, // the first place, the last value
        {"Q=\"\nR='a\"\nS=\"\"", "Q=\" | R='a\" | S="},
        {"", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(envText(DeploySession::parseEnv(c.text)), c.want) << c.text;
}

TEST(DeployRemoteText, DiffEnv) {
    DeployEnvMap local, server;
    local.insert("A", "1");
    local.insert("B", "2");
    local.insert("D", "same");
    server.insert("C", "4");
    server.insert("B", "3");
    server.insert("D", "same");
    const DeployEnvDiff d = DeploySession::diffEnv(local, server);
    EXPECT_EQ(d.different, QStringList{"B"});
    EXPECT_EQ(d.missingOnServer, QStringList{"A"});
    EXPECT_EQ(d.missingOnLocal, QStringList{"C"});
}

TEST(DeployRemoteText, RepoPathFromUrl) {
    const struct {
        const char *url, *want;
    } cases[] = {
        {"git@github.com:acme/shop.git", "acme/shop"},
        {"https://github.com/acme/shop.git", "acme/shop"},
        {"  ssh://git@gitlab.com:2222/group/sub/app  ", "group/sub/app"},
        {"deploy@host:acme/shop", "acme/shop"},
        {"/srv/git/shop.git", "/srv/git/shop"}, // no host: the text itself
        {"", ""},
        {"   ", ""},
        {"https://github.com", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(DeploySession::repoPathFromUrl(c.url), c.want) << c.url;
}

TEST(DeployRemoteText, FirstLine) {
    const QString hundred(100, u'x');
    const struct {
        QString text, want;
    } cases[] = {
        {"", "(tidak ada output)"},
        {"  \n ", "(tidak ada output)"},
        {"\n first \nsecond", "first "},
        {hundred, hundred},
        {hundred + "yz\nmore", hundred + "…"},
    };
    for (const auto &c : cases) EXPECT_EQ(DeploySession::_firstLine(c.text), c.want) << c.text.toStdString();
}

TEST(DeployRemoteText, QuotingAndTheBranchRule) {
    EXPECT_EQ(DeployRemoteText::quoted("/srv/o'brien app"), "'/srv/o'\\''brien app'");
    EXPECT_EQ(DeployRemoteText::quoted(""), "''");
    EXPECT_EQ(DeployRemoteText::withBranch("git pull origin {branch} && echo {branch}", "dev"), "git pull origin dev && echo dev");

    for (const char *ok : {"main", "release/1.2", "feature/JIRA-12_fix", "user@fix+v2", "a=b,c%d", "v1.0", "fitur/übersetzung"})
        EXPECT_TRUE(DeployRemoteText::branchIsPlain(ok)) << ok;
    for (const char *bad : {"", "-rf", "$(id)", "a;b", "a b", "a'b", "`x`", "a|b", "a\nb", "a&b", "~x", "a*", "a\\b", "a>b"})
        EXPECT_FALSE(DeployRemoteText::branchIsPlain(bad)) << bad;
}

TEST(DeployRemoteText, CheckReaders) {
    using namespace DeployRemoteText;
    EXPECT_EQ(diskPercent(" 91%\n"), 91);
    EXPECT_EQ(diskPercent("-"), 0);
    EXPECT_EQ(diskPercent(""), 0);
    EXPECT_EQ(incomingDiff(" \n", ""), "NO_CHANGES");
    EXPECT_EQ(incomingDiff("abc one\n", " a | 1 +\n"), "COMMITS:\nabc one\n\nFILES CHANGED:\na | 1 +");
    EXPECT_EQ(ExecResult({0, " out\n", ""}).combined(), "out");
    EXPECT_EQ(ExecResult({1, "out", "err\n"}).combined(), "out\nerr");
    EXPECT_EQ(healthCheck("", nullptr), (PreflightResult{"Health check", true, "(URL kosong, dilewati)"}));
    const ExecResult none{0, "000", ""};
    EXPECT_EQ(healthCheck("http://x", &none), (PreflightResult{"Health check", false, "HTTP 000 · http://x"}));
}

} // namespace

} // namespace deploy_remote_text_test
