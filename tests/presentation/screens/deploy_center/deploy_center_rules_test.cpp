// The deploy center's plain rules over tables: the host a DNS record stands for, the watch
// interval read from its field, the branch order, the repository search, the label that follows
// the provider, the base addresses a token may go to, and the uptime dot's tool tip.
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "presentation/screens/deploy_center/deploy_center_rules.h"

namespace deploy_center_rules_test {

using namespace DeployCenterRules;

TEST(DeployCenterRules, HostForRelativeAndQualifiedNames) {
    const QString d = "shop.example";
    const struct {
        QString name, host;
    } cases[] = {
        {"@", d},
        {"", d},
        {"   ", d},
        {" @ ", d},
        {"www", "www.shop.example"},
        {"www.shop.example", "www.shop.example"},
        {"www.shop.example.", "www.shop.example"},
        {"shop.example.", d},
        {"shop.example", d},
        {"a.b", "a.b.shop.example"},
        {"api.v2.", "api.v2.shop.example"},
        {"xshop.example", "xshop.example.shop.example"}, // not a label boundary
        {"Www.Shop.Example", "Www.Shop.Example.shop.example"}, // comparisons are exact
    };
    for (const auto &c : cases) {
        DnsEntry r;
        r.type = "A";
        r.name = c.name;
        EXPECT_EQ(hostFor(r, d), c.host) << "name '" << c.name.toStdString() << "'";
    }
}

TEST(DeployCenterRules, OnlyAddressRecordsAreHostsInTheirOrder) {
    QList<DnsEntry> in;
    for (const char *t : {"MX", "CNAME", "TXT", "A", "aaaa", "AAAA", "A"}) {
        DnsEntry e;
        e.type = t;
        e.name = QString::number(in.size());
        in << e;
    }
    QStringList kept;
    for (const DnsEntry &e : hostRecords(in)) kept << e.type + e.name;
    EXPECT_EQ(kept, (QStringList{"CNAME1", "A3", "AAAA5", "A6"}));
}

TEST(DeployCenterRules, WatchIntervalFallsBackAndClamps) {
    const struct {
        QString text;
        int minutes;
    } cases[] = {{"abc", 5}, {"", 5}, {"  ", 5}, {"0", 1}, {"-3", 1}, {"5000", 1440}, {" 30 ", 30},
                 {"1440", 1440}, {"1", 1}, {"12.5", 5}, {"99999999999", 1440}};
    for (const auto &c : cases) EXPECT_EQ(watchInterval(c.text), c.minutes) << c.text.toStdString();
}

TEST(DeployCenterRules, BranchesPutTheDefaultFirstThenCharacterOrder) {
    EXPECT_EQ(sortBranches({"b", "a", "main", "Z", "dev"}, "main"), (QStringList{"main", "Z", "a", "b", "dev"}));
    EXPECT_EQ(sortBranches({"release", "develop"}, "trunk"), (QStringList{"develop", "release"}));
    EXPECT_EQ(sortBranches({}, "main"), QStringList());
}

TEST(DeployCenterRules, RepositorySearchIsTrimmedAndCaseBlind) {
    QList<GitRepo> repos;
    for (const char *n : {"acme/shop-api", "acme/blog", "me/Shop-Front"}) {
        GitRepo r;
        r.fullName = n;
        repos << r;
    }
    const struct {
        QString search;
        QStringList names;
    } cases[] = {{"", {"acme/shop-api", "acme/blog", "me/Shop-Front"}},
                 {"  SHOP ", {"acme/shop-api", "me/Shop-Front"}},
                 {"ACME/", {"acme/shop-api", "acme/blog"}},
                 {"nothing", {}}};
    for (const auto &c : cases) {
        QStringList got;
        for (const GitRepo &r : filterRepos(repos, c.search)) got << r.fullName;
        EXPECT_EQ(got, c.names) << c.search.toStdString();
    }
}

TEST(DeployCenterRules, LabelFollowsTheProviderUntilTheUserNamesIt) {
    EXPECT_EQ(labelAfterSwitch("GitHub", GitProvider::gitlab), "GitLab");
    EXPECT_EQ(labelAfterSwitch("GitLab", GitProvider::github), "GitHub");
    EXPECT_EQ(labelAfterSwitch("", GitProvider::gitlab), "GitLab");
    EXPECT_EQ(labelAfterSwitch("Work", GitProvider::gitlab), "Work");
    EXPECT_EQ(labelAfterSwitch("github", GitProvider::gitlab), "github"); // not exactly the name
}

TEST(DeployCenterRules, TokensGoOnlyToSafeAddresses) {
    const struct {
        QString url;
        bool allowed;
    } cases[] = {{"", true},
                 {"https://git.example.com", true},
                 {"http://127.0.0.1:8080", true},
                 {"http://localhost:3000", true},
                 {"http://[::1]:81", true},
                 {"http://git.example.com", false},
                 {"http://10.0.0.5", false},
                 {"ftp://git.example.com", false},
                 {"git.example.com", false},
                 {"https://", false}};
    for (const auto &c : cases) EXPECT_EQ(baseUrlAllowed(c.url), c.allowed) << c.url.toStdString();
}

TEST(DeployCenterRules, UptimeDotToolTips) {
    AppStrings::setLanguage("en");
    const struct {
        std::optional<UptimeState> state;
        QString tip;
    } cases[] = {{std::nullopt, "Not checked yet"},
                 {UptimeState{UptimeStatus::up, 182, 0}, "UP · 182ms"},
                 {UptimeState{UptimeStatus::up, std::nullopt, 0}, "UP"},
                 {UptimeState{UptimeStatus::down, 10000, 2}, "DOWN · 10000ms"},
                 {UptimeState{UptimeStatus::unknown, std::nullopt, 1}, "Not checked yet"}};
    for (const auto &c : cases) EXPECT_EQ(uptimeDot(c.state).toolTip, c.tip);
    EXPECT_NE(uptimeDot(UptimeState{UptimeStatus::up, 1, 0}).color, uptimeDot(UptimeState{UptimeStatus::down, 1, 0}).color);
}

TEST(DeployCenterRules, CardSubtitle) {
    AppStrings::setLanguage("en");
    DeployConfig c;
    c.branch = "prod";
    c.preset = DeployStackPreset::nodePm2;
    SshProfile p;
    p.username = "deploy";
    p.host = "10.1.2.3";
    EXPECT_EQ(cardSubtitle(c, p), "deploy@10.1.2.3 · prod · Node.js (PM2)");
    EXPECT_EQ(cardSubtitle(c, std::nullopt), "⚠️ SSH profile missing");
}

} // namespace deploy_center_rules_test
