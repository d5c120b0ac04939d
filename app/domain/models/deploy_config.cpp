#include "domain/models/deploy_config.h"

#include <QRandomGenerator>
#include <chrono>

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"
#include "domain/models/iso_date_time.h"

namespace {

QString deployTextOr(const Json &j, const char *key, const QString &def) { return json::strict::optionalText(j, key).value_or(def); }

int deployIntOr(const Json &j, const char *key, int def) { return json::strict::optionalInt(j, key).value_or(def); }

std::optional<QList<DeployStep>> deployStepList(const Json &j, const char *key) {
    const Json *v = json::strict::find(j, key);
    if (!v) return std::nullopt;
    if (!v->is_array()) json::strict::typeError(key, "a list");
    QList<DeployStep> steps;
    for (const Json &e : *v) steps << DeployStep::fromJson(e);
    return steps;
}

Json deployStepsJson(const QList<DeployStep> &steps) {
    Json a = Json::array();
    for (const DeployStep &s : steps) a.push_back(s.toJson());
    return a;
}

void deployRequireObject(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("type error: not an object"));
}

DeployStep deployStep(const char *label, const char *command, bool continueOnError = false) {
    return DeployStep{QString::fromUtf8(label), QString::fromUtf8(command), true, continueOnError};
}

} // namespace

Json DeployStep::toJson() const {
    Json j = Json::object();
    j["label"] = label;
    j["command"] = command;
    j["enabled"] = enabled;
    j["continueOnError"] = continueOnError;
    return j;
}

DeployStep DeployStep::fromJson(const Json &j) {
    deployRequireObject(j);
    DeployStep s;
    s.label = deployTextOr(j, "label", {});
    s.command = deployTextOr(j, "command", {});
    s.enabled = json::strict::boolOr(j, "enabled", true);
    s.continueOnError = json::strict::boolOr(j, "continueOnError", false);
    return s;
}

QList<DeployStackPreset> DeployStackPresetX::all() {
    return {DeployStackPreset::laravel, DeployStackPreset::nodePm2, DeployStackPreset::nextjs, DeployStackPreset::dockerCompose,
            DeployStackPreset::custom};
}

QString DeployStackPresetX::name(DeployStackPreset p) {
    switch (p) {
    case DeployStackPreset::laravel: return QStringLiteral("laravel");
    case DeployStackPreset::nodePm2: return QStringLiteral("nodePm2");
    case DeployStackPreset::nextjs: return QStringLiteral("nextjs");
    case DeployStackPreset::dockerCompose: return QStringLiteral("dockerCompose");
    case DeployStackPreset::custom: break;
    }
    return QStringLiteral("custom");
}

DeployStackPreset DeployStackPresetX::fromName(const QString &text) {
    for (DeployStackPreset p : all())
        if (name(p) == text) return p;
    return DeployStackPreset::custom;
}

QString DeployStackPresetX::label(DeployStackPreset p) {
    switch (p) {
    case DeployStackPreset::laravel: return QStringLiteral("Laravel / PHP");
    case DeployStackPreset::nodePm2: return QStringLiteral("Node.js (PM2)");
    case DeployStackPreset::nextjs: return QStringLiteral("Next.js");
    case DeployStackPreset::dockerCompose: return QStringLiteral("Docker Compose");
    case DeployStackPreset::custom: break;
    }
    return QStringLiteral("Custom");
}

QList<DeployStep> DeployStackPresetX::defaultSteps(DeployStackPreset p) {
    const DeployStep pull = deployStep("Pull kode", "git pull origin {branch}");
    switch (p) {
    case DeployStackPreset::laravel:
        return {pull, deployStep("Composer install", "composer install --no-dev --optimize-autoloader"),
                deployStep("Migrate DB", "php artisan migrate --force"),
                deployStep("Cache config", "php artisan config:cache && php artisan route:cache"),
                deployStep("Restart queue", "php artisan queue:restart", true)};
    case DeployStackPreset::nodePm2:
    case DeployStackPreset::nextjs:
        return {pull, deployStep("Install deps", "npm ci"), deployStep("Build", "npm run build"),
                deployStep("Restart PM2", "pm2 reload all --update-env")};
    case DeployStackPreset::dockerCompose:
        return {pull, deployStep("Build image", "docker compose build"), deployStep("Up (recreate)", "docker compose up -d"),
                deployStep("Prune image lama", "docker image prune -f", true)};
    case DeployStackPreset::custom: break;
    }
    return {pull};
}

DeployConfig DeployConfig::create(const QString &sshProfileId) {
    DeployConfig c;
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    c.id = QStringLiteral("dep_%1_%2").arg(micros).arg(QRandomGenerator::global()->bounded(99999));
    c.alias = QStringLiteral("Deploy baru");
    c.sshProfileId = sshProfileId;
    c.steps = DeployStackPresetX::defaultSteps(DeployStackPreset::custom);
    return c;
}

QString DeployConfig::resolvedEnvPath() const {
    if (envFilePath.startsWith(u'/')) return envFilePath;
    QString base = projectPath;
    if (base.endsWith(u'/')) base.chop(1);
    return base + u'/' + envFilePath;
}

Json DeployConfig::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["alias"] = alias;
    j["sshProfileId"] = sshProfileId;
    j["projectPath"] = projectPath;
    j["branch"] = branch;
    j["preset"] = DeployStackPresetX::name(preset);
    j["steps"] = deployStepsJson(steps);
    j["preflightCommands"] = deployStepsJson(preflightCommands);
    j["healthCheckUrl"] = healthCheckUrl;
    j["envFilePath"] = envFilePath;
    j["gitRepoFullName"] = gitRepoFullName;
    j["gitRepoUrl"] = gitRepoUrl;
    j["preCheckBranch"] = preCheckBranch;
    j["preCheckGitClean"] = preCheckGitClean;
    j["preCheckEnvExists"] = preCheckEnvExists;
    j["preCheckDiskSpace"] = preCheckDiskSpace;
    j["watchEnabled"] = watchEnabled;
    j["watchIntervalMin"] = watchIntervalMin;
    j["sortOrder"] = sortOrder;
    j["usageCount"] = usageCount;
    if (lastUsedAt)
        j["lastUsedAt"] = isoTime::format(lastUsedAt->toLocalTime());
    else
        j["lastUsedAt"] = nullptr;
    return j;
}

DeployConfig DeployConfig::fromJson(const Json &j) {
    deployRequireObject(j);
    DeployConfig c;
    c.id = json::strict::requiredText(j, "id");
    c.alias = deployTextOr(j, "alias", c.alias);
    c.sshProfileId = deployTextOr(j, "sshProfileId", {});
    c.projectPath = deployTextOr(j, "projectPath", c.projectPath);
    c.branch = deployTextOr(j, "branch", c.branch);
    c.preset = DeployStackPresetX::fromName(deployTextOr(j, "preset", QStringLiteral("custom")));
    if (auto steps = deployStepList(j, "steps")) c.steps = *steps;
    c.preflightCommands = deployStepList(j, "preflightCommands").value_or(QList<DeployStep>());
    c.healthCheckUrl = deployTextOr(j, "healthCheckUrl", {});
    c.envFilePath = deployTextOr(j, "envFilePath", c.envFilePath);
    c.gitRepoFullName = deployTextOr(j, "gitRepoFullName", {});
    c.gitRepoUrl = deployTextOr(j, "gitRepoUrl", {});
    c.preCheckBranch = json::strict::boolOr(j, "preCheckBranch", true);
    c.preCheckGitClean = json::strict::boolOr(j, "preCheckGitClean", true);
    c.preCheckEnvExists = json::strict::boolOr(j, "preCheckEnvExists", true);
    c.preCheckDiskSpace = json::strict::boolOr(j, "preCheckDiskSpace", true);
    c.watchEnabled = json::strict::boolOr(j, "watchEnabled", false);
    c.watchIntervalMin = deployIntOr(j, "watchIntervalMin", 5);
    c.sortOrder = deployIntOr(j, "sortOrder", 0);
    c.usageCount = deployIntOr(j, "usageCount", 0);
    if (const auto text = json::strict::optionalText(j, "lastUsedAt")) {
        if (const auto parsed = isoTime::parse(*text)) c.lastUsedAt = parsed->time; // else never used
    }
    return c;
}

QDateTime DeployRun::epochStart() { return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC); }

QString DeployRun::capLog(const QString &text) {
    if (text.size() <= kLogLimit) return text;
    qsizetype from = text.size() - kLogLimit;
    if (text.at(from).isLowSurrogate()) ++from; // never half a pair
    return QStringLiteral("…(log dipotong, menampilkan %1KB terakhir)…\n").arg(kLogLimit / 1024) + text.mid(from);
}

Json DeployRun::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["configId"] = configId;
    j["startedAt"] = isoTime::format(startedAt);
    j["previousSha"] = previousSha;
    if (newSha)
        j["newSha"] = *newSha;
    else
        j["newSha"] = nullptr;
    j["status"] = status;
    j["summary"] = summary;
    j["log"] = log;
    j["durationMs"] = durationMs;
    return j;
}

DeployRun DeployRun::fromJson(const Json &j) {
    deployRequireObject(j);
    DeployRun r;
    r.id = json::strict::requiredText(j, "id");
    r.configId = deployTextOr(j, "configId", {});
    if (const auto text = json::strict::optionalText(j, "startedAt")) {
        const auto parsed = isoTime::parse(*text);
        r.startedAt = parsed ? parsed->time : epochStart();
    }
    r.previousSha = deployTextOr(j, "previousSha", {});
    r.newSha = json::strict::optionalText(j, "newSha");
    r.status = deployTextOr(j, "status", r.status);
    r.summary = deployTextOr(j, "summary", {});
    r.log = deployTextOr(j, "log", {});
    if (const Json *d = json::strict::find(j, "durationMs")) {
        if (!d->is_number_integer()) json::strict::typeError("durationMs", "an integer");
        r.durationMs = d->get<qint64>();
    }
    return r;
}
