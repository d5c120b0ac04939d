#pragma once
// A deploy target (DeployConfig) with its shell steps and stack preset, and one recorded deploy
// attempt (DeployRun). Saved as JSON maps in field order; a missing or null key takes its
// default, a value of another JSON type (or an id that is not a text) makes the record
// unreadable (AppException). No field holds a credential: those stay in the SSH profile.
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "core/utils/json.h"

struct DeployStep {
    QString label;
    QString command; // "{branch}" stands for the target's branch
    bool enabled = true;
    bool continueOnError = false;

    Json toJson() const;
    static DeployStep fromJson(const Json &j);
    bool operator==(const DeployStep &) const = default;
};

enum class DeployStackPreset { laravel, nodePm2, nextjs, dockerCompose, custom };

namespace DeployStackPresetX {
QList<DeployStackPreset> all();
QString name(DeployStackPreset p);
// custom for a name that matches no preset.
DeployStackPreset fromName(const QString &name);
QString label(DeployStackPreset p);
// A new list of new steps on every call.
QList<DeployStep> defaultSteps(DeployStackPreset p);
} // namespace DeployStackPresetX

class DeployConfig {
public:
    QString id;
    QString alias = QStringLiteral("Deploy");
    QString sshProfileId;
    QString projectPath = QStringLiteral("/var/www/app");
    QString branch = QStringLiteral("main");
    DeployStackPreset preset = DeployStackPreset::custom;
    // custom's steps whatever the preset: a stored empty list stays empty.
    QList<DeployStep> steps = DeployStackPresetX::defaultSteps(DeployStackPreset::custom);
    QList<DeployStep> preflightCommands;
    QString healthCheckUrl;
    QString envFilePath = QStringLiteral(".env");
    QString gitRepoFullName;
    QString gitRepoUrl;
    bool preCheckBranch = true;
    bool preCheckGitClean = true;
    bool preCheckEnvExists = true;
    bool preCheckDiskSpace = true;
    bool watchEnabled = false;
    int watchIntervalMin = 5;
    int sortOrder = 0;
    int usageCount = 0;
    std::optional<QDateTime> lastUsedAt; // stored as local ISO-8601 text, or null

    // "dep_" + microseconds + "_" + 0..99998, alias "Deploy baru".
    static DeployConfig create(const QString &sshProfileId);

    // envFilePath when absolute, else inside projectPath.
    QString resolvedEnvPath() const;

    Json toJson() const;
    static DeployConfig fromJson(const Json &j);
};

class DeployRun {
public:
    static constexpr int kLogLimit = 102400;

    QString id;
    QString configId;
    QDateTime startedAt = epochStart();
    QString previousSha;
    std::optional<QString> newSha;
    QString status = QStringLiteral("unknown");
    QString summary;
    QString log;
    qint64 durationMs = 0;

    static QDateTime epochStart();
    // The text itself up to kLogLimit characters; otherwise a marker line and the last
    // kLogLimit characters, one fewer when the cut would split a surrogate pair.
    static QString capLog(const QString &text);

    Json toJson() const;
    static DeployRun fromJson(const Json &j);
};
