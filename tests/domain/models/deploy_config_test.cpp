#include <QRegularExpression>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/models/deploy_config.h"
#include "support/qt_printers.h"

namespace deploy_config_test {

namespace {

Json parsed(const char *text) { return Json::parse(text); }

TEST(DeployConfigRecord, RoundTripKeepsEveryFieldAndTheKeyOrder) {
    DeployConfig c = DeployConfig::create("ssh-1");
    c.alias = "Shop";
    c.projectPath = "/srv/o'brien app";
    c.branch = "release/1.2";
    c.preset = DeployStackPreset::laravel;
    c.steps = DeployStackPresetX::defaultSteps(DeployStackPreset::laravel);
    c.steps[1].enabled = false;
    c.preflightCommands = {DeployStep{"Tests", "php artisan test", true, true}};
    c.healthCheckUrl = "https://shop.example/health";
    c.envFilePath = "/etc/shop.env";
    c.gitRepoFullName = "acme/shop";
    c.gitRepoUrl = "git@github.com:acme/shop.git";
    c.preCheckDiskSpace = false;
    c.watchEnabled = true;
    c.watchIntervalMin = 10;
    c.sortOrder = 3;
    c.usageCount = 7;
    c.lastUsedAt = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 890));

    const Json j = c.toJson();
    QStringList keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{"id", "alias", "sshProfileId", "projectPath", "branch", "preset", "steps", "preflightCommands",
                                 "healthCheckUrl", "envFilePath", "gitRepoFullName", "gitRepoUrl", "preCheckBranch",
                                 "preCheckGitClean", "preCheckEnvExists", "preCheckDiskSpace", "watchEnabled", "watchIntervalMin",
                                 "sortOrder", "usageCount", "lastUsedAt"}));
    EXPECT_EQ(j["preset"], "laravel");
    EXPECT_EQ(j["lastUsedAt"], "2026-03-04T05:06:07.890"); // local time, no zone
    EXPECT_EQ(j["steps"][0].dump(), R"({"label":"Pull kode","command":"git pull origin {branch}","enabled":true,"continueOnError":false})");

    const DeployConfig back = DeployConfig::fromJson(Json::parse(j.dump()));
    EXPECT_EQ(back.toJson(), j);
    EXPECT_EQ(back.lastUsedAt, c.lastUsedAt);

    DeployConfig never = DeployConfig::create("ssh-2");
    EXPECT_TRUE(never.toJson()["lastUsedAt"].is_null());
    EXPECT_FALSE(DeployConfig::fromJson(never.toJson()).lastUsedAt.has_value());
}

TEST(DeployConfigRecord, CreateGivesAFreshIdAndCustomSteps) {
    const DeployConfig a = DeployConfig::create("p");
    const DeployConfig b = DeployConfig::create("p");
    EXPECT_TRUE(QRegularExpression("^dep_\\d{16}_\\d{1,5}$").match(a.id).hasMatch()) << a.id.toStdString();
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.alias, "Deploy baru");
    EXPECT_EQ(a.sshProfileId, "p");
    EXPECT_EQ(a.steps, DeployStackPresetX::defaultSteps(DeployStackPreset::custom));
}

TEST(DeployConfigRecord, ReadDefaults) {
    // No "steps" reads custom's single step whatever the preset; an unknown preset reads as custom.
    const DeployConfig laravel = DeployConfig::fromJson(parsed(R"({"id":"a","preset":"laravel"})"));
    EXPECT_EQ(laravel.preset, DeployStackPreset::laravel);
    ASSERT_EQ(laravel.steps.size(), 1);
    EXPECT_EQ(laravel.steps[0], (DeployStep{"Pull kode", "git pull origin {branch}", true, false}));
    EXPECT_EQ(DeployConfig::fromJson(parsed(R"({"id":"a","preset":"rails"})")).preset, DeployStackPreset::custom);

    const DeployConfig bare = DeployConfig::fromJson(parsed(
        R"({"id":"a","alias":null,"preflightCommands":null,"healthCheckUrl":null,"steps":[{"command":"make"}]})"));
    EXPECT_EQ(bare.alias, "Deploy");
    EXPECT_EQ(bare.projectPath, "/var/www/app");
    EXPECT_EQ(bare.branch, "main");
    EXPECT_TRUE(bare.preflightCommands.isEmpty());
    EXPECT_EQ(bare.healthCheckUrl, "");
    EXPECT_EQ(bare.watchIntervalMin, 5);
    EXPECT_TRUE(bare.preCheckBranch && bare.preCheckGitClean && bare.preCheckEnvExists && bare.preCheckDiskSpace);
    EXPECT_FALSE(bare.watchEnabled);
    EXPECT_EQ(bare.steps, (QList<DeployStep>{DeployStep{"", "make", true, false}}));
    EXPECT_EQ(bare.resolvedEnvPath(), "/var/www/app/.env");

    EXPECT_TRUE(DeployConfig::fromJson(parsed(R"({"id":"a","steps":[]})")).steps.isEmpty()); // an empty list stays empty

    const DeployRun run = DeployRun::fromJson(parsed(R"({"id":"r","startedAt":"yesterday"})"));
    EXPECT_EQ(run.startedAt, DeployRun::epochStart());
    EXPECT_EQ(run.status, "unknown");
    EXPECT_FALSE(run.newSha.has_value());
    EXPECT_EQ(run.durationMs, 0);
}

TEST(DeployConfigRecord, ResolvedEnvPath) {
    const struct {
        const char *project, *env, *want;
    } cases[] = {
        {"/var/www/app", ".env", "/var/www/app/.env"},
        {"/var/www/app/", ".env", "/var/www/app/.env"},
        {"/srv/x", "/etc/x.env", "/etc/x.env"},
        {"/srv/x", "config/.env.prod", "/srv/x/config/.env.prod"},
    };
    for (const auto &c : cases) {
        DeployConfig d;
        d.projectPath = c.project;
        d.envFilePath = c.env;
        EXPECT_EQ(d.resolvedEnvPath(), c.want) << c.project << " + " << c.env;
    }
}

TEST(DeployConfigRecord, StrictTypesMakeTheRecordUnreadable) {
    const char *configs[] = {
        R"({"alias":"no id"})",
        R"({"id":7})",
        R"({"id":"a","watchIntervalMin":"5"})",
        R"({"id":"a","steps":{"label":"x"}})",
        R"({"id":"a","steps":[{"enabled":"yes"}]})",
        R"({"id":"a","preCheckBranch":1})",
        R"(["id"])",
    };
    for (const char *text : configs) EXPECT_THROW(DeployConfig::fromJson(parsed(text)), AppException) << text;
    const char *runs[] = {R"({"configId":"a"})", R"({"id":"r","durationMs":"12"})", R"({"id":"r","newSha":5})"};
    for (const char *text : runs) EXPECT_THROW(DeployRun::fromJson(parsed(text)), AppException) << text;
}

TEST(DeployConfigRecord, PresetsAndTheirSteps) {
    const QStringList labels{"Laravel / PHP", "Node.js (PM2)", "Next.js", "Docker Compose", "Custom"};
    QStringList got;
    for (DeployStackPreset p : DeployStackPresetX::all()) {
        got << DeployStackPresetX::label(p);
        EXPECT_EQ(DeployStackPresetX::fromName(DeployStackPresetX::name(p)), p);
    }
    EXPECT_EQ(got, labels);

    auto rows = [](DeployStackPreset p) {
        QStringList out;
        for (const DeployStep &s : DeployStackPresetX::defaultSteps(p)) {
            EXPECT_TRUE(s.enabled);
            out << s.label + " | " + s.command + (s.continueOnError ? " | go on" : "");
        }
        return out;
    };
    EXPECT_EQ(rows(DeployStackPreset::laravel),
              (QStringList{"Pull kode | git pull origin {branch}", "Composer install | composer install --no-dev --optimize-autoloader",
                           "Migrate DB | php artisan migrate --force",
                           "Cache config | php artisan config:cache && php artisan route:cache",
                           "Restart queue | php artisan queue:restart | go on"}));
    const QStringList node{"Pull kode | git pull origin {branch}", "Install deps | npm ci", "Build | npm run build",
                           "Restart PM2 | pm2 reload all --update-env"};
    EXPECT_EQ(rows(DeployStackPreset::nodePm2), node);
    EXPECT_EQ(rows(DeployStackPreset::nextjs), node);
    EXPECT_EQ(rows(DeployStackPreset::dockerCompose),
              (QStringList{"Pull kode | git pull origin {branch}", "Build image | docker compose build",
                           "Up (recreate) | docker compose up -d", "Prune image lama | docker image prune -f | go on"}));
    EXPECT_EQ(rows(DeployStackPreset::custom), (QStringList{"Pull kode | git pull origin {branch}"}));

    // Each call makes new steps: changing one list leaves the next call alone.
    QList<DeployStep> mine = DeployStackPresetX::defaultSteps(DeployStackPreset::custom);
    mine[0].command = "changed";
    EXPECT_EQ(DeployStackPresetX::defaultSteps(DeployStackPreset::custom)[0].command, "git pull origin {branch}");
}

TEST(DeployConfigRecord, CapLogKeepsTheTail) {
    const QString marker = QStringLiteral("…(log dipotong, menampilkan 100KB terakhir)…\n");
    const QString exact(DeployRun::kLogLimit, u'a');
    EXPECT_EQ(DeployRun::capLog(exact), exact);

    const QString over = QStringLiteral("X") + QString(DeployRun::kLogLimit, u'b');
    EXPECT_EQ(DeployRun::capLog(over), marker + QString(DeployRun::kLogLimit, u'b'));

    // An emoji (two UTF-16 units) on the cut: the tail starts after it, not inside it.
    const QString emoji = QStringLiteral("😀");
    const QString cut = QString(10, u'c') + emoji + QString(DeployRun::kLogLimit - 1, u'd');
    const QString capped = DeployRun::capLog(cut);
    EXPECT_EQ(capped, marker + QString(DeployRun::kLogLimit - 1, u'd'));
    EXPECT_FALSE(capped.at(marker.size()).isSurrogate());
}

TEST(DeployConfigRecord, RunRoundTrip) {
    DeployRun r;
    r.id = "run_1";
    r.configId = "dep_1";
    r.startedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    r.previousSha = "abc";
    r.newSha = "def";
    r.status = "success";
    r.summary = "ok";
    r.log = "line\n";
    r.durationMs = 1234;
    const Json j = r.toJson();
    QStringList keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{"id", "configId", "startedAt", "previousSha", "newSha", "status", "summary", "log", "durationMs"}));
    const DeployRun back = DeployRun::fromJson(Json::parse(j.dump()));
    EXPECT_EQ(back.toJson(), j);
    EXPECT_EQ(back.startedAt, r.startedAt);
    r.newSha.reset();
    EXPECT_TRUE(r.toJson()["newSha"].is_null());
}

} // namespace

} // namespace deploy_config_test
