#pragma once
// The new-project run without a widget: the wizard's result, where the scaffolding tools are
// looked for, the one shell line that scaffolds a project, the environment of its commands, the
// rule a project name must meet, and the wizard's preview of the command.
//
// The shell line is built from fixed words, the resolved tool paths and two outside texts: the
// project name and a starter's clone address. Both always enter as single-quoted words (an inner
// quote written '\''), also inside the files the line writes, so the shell never reads anything
// in them; the clone takes them after "--", so an address is never an option of git.
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/project_db_config.h"

namespace NewProject {

struct Framework;

struct WizardResult {
    QString projectName; // trimmed, never empty
    QString parentPath;  // trimmed, never empty
    QString frameworkId;
    QString option;  // lower case, empty when the template has none
    QString version; // as listed, empty when none is chosen
    std::optional<QString> boilerplateUrl;
    std::optional<QString> customCommand;
    ProjectDbConfig dbConfig;
};

// Where the run looks: the home folder, the PATH of every child and, per tool, the candidate
// files in order. Tests replace it whole.
struct Places {
    QString home;
    QString path;
    QStringList composer, npm, pnpm, go, py, php, cargo;

    // This system's: HOME from the environment, else the passwd entry, else "/home/" + USER.
    static Places system();
    // The usual candidates of each tool for the home folder.
    static Places withHome(const QString &home);
};

inline const QString kFixedPath =
    QStringLiteral("/opt/homebrew/bin:/opt/homebrew/sbin:/usr/local/bin:/usr/local/sbin:/usr/bin:/bin:/usr/sbin:/sbin");

// The home folder from an environment: HOME, else the passwd entry of this user, else
// "/home/" + USER (or "user").
QString homeFolder(const QProcessEnvironment &environment);

struct ToolPaths {
    QString composer, npm, pnpm, go, py, php, cargo;
    // The map ProjectDbService::postCreateCommands reads.
    QMap<QString, QString> forDatabase() const;
};
// Each tool's first candidate file that exists, else its fallback word.
ToolPaths resolveTools(const Places &places);

// ":^N.0" for a Laravel version other than the newest; empty for none or the newest.
QString laravelPin(const QString &version, const QStringList &laravelVersions);
// "latest", or the leading digits of a Next.js version.
QString nextTag(const QString &version);
// The scaffolding line, run by "/bin/sh -c" in the parent folder.
QString commandLine(const WizardResult &result, const ToolPaths &tools);

// A copy of `base` with PATH and HOME from the places and COMPOSER_NO_INTERACTION=1.
QProcessEnvironment environment(const QProcessEnvironment &base, const Places &places);

// Why the name is not one folder name ("/", NUL or a line break in it, "." or "..", a leading
// "-"); empty when it is one.
QString nameProblem(const QString &name);

// The wizard's preview pieces.
QString versionSuffix(const Framework &framework, const QString &version);
// name: the field as typed (the template's default name when empty); starterUrl: the chosen
// starter in starter mode.
QString previewCommand(const Framework &framework, const QString &name, const QString &customCommand,
                       const QString &version, const std::optional<QString> &starterUrl);

} // namespace NewProject
