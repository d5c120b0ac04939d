#pragma once
// Prepares the local database of a new code project: whether the wizard offers a database for
// a framework, a database name from the project name, whether a local server runs, creating
// the database (or the SQLite file), the project's environment file and the commands that
// install the driver or run the migrations. Static operations, no state; sessions are made
// with SessionFactory (never the pool) and disposed here on every path.
#include <QFuture>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/project_db_config.h"

class ProjectDbService {
public:
    using EnvVars = QList<QPair<QString, QString>>; // in key order

    static bool supportsDb(const QString &framework);
    static QString suggestDbName(const QString &projectName);

    // Never fails; an unreachable or closed port is the normal negative answer.
    static QFuture<LocalDbStatus> probe(ProjectDbEngine engine, const QString &host, std::optional<int> port = {});
    // Never fails.
    static QFuture<DbProvisionResult> ensureDatabase(const ProjectDbConfig &config,
                                                     const std::optional<QString> &projectPath = std::nullopt);
    // Writes the connection settings into ".env" (".env.local" for Next.js); answers report
    // lines. A write failure is a line; a failure to read an existing file fails the future.
    static QFuture<QStringList> applyToProject(const ProjectDbConfig &config, const QString &framework,
                                               const QString &projectPath);

    static EnvVars envVars(const ProjectDbConfig &config, const QString &framework, const QString &projectPath);
    static QString databaseUrl(const ProjectDbConfig &config);
    // The content with key set to value. A value that needs quoting is written in double
    // quotes with backslash, double quote and line breaks escaped, so it stays one value.
    static QString setEnvKey(const QString &content, const QString &key, const QString &value);

    // tools: tool name -> program ("php", "npm"; "composer" is not read).
    static QList<PostCreateCommand> postCreateCommands(const QMap<QString, QString> &tools, const ProjectDbConfig &config,
                                                       const QString &framework);
    // Runs one command in the project folder (an argument list, no shell). An optional
    // command whose program is missing is skipped (exit code 0); its failure counts as done.
    static QFuture<int> runPostCreateCommand(const PostCreateCommand &command, const QString &projectPath);

    // The known program files, the start and the install command of an engine on this system.
    static QStringList knownPrograms(ProjectDbEngine engine);
    static QString startCommand(ProjectDbEngine engine);
    static QString installCommand(ProjectDbEngine engine);

    // Pieces, public for tests.
    static QString shortText(const QString &error);
    static QString friendlyConnectError(const ProjectDbConfig &config, const QString &error);
    static bool isAbsolute(const QString &path);
    // Known program files are looked up under this folder instead of "/" (tests).
    static void setProgramRoot(const QString &root);
    // The limits of probe (900 ms) and of the session connect (12 s).
    static void setLimitsForTesting(int probeMs, int connectMs);
};
