#include "domain/models/project_db_config.h"

#include "core/utils/shell_quote.h"
#include "domain/models/connection_profile.h"
#include "domain/models/engine_names.h"

const QList<ProjectDbEngine> &ProjectDbEngines::all() {
    static const QList<ProjectDbEngine> list{ProjectDbEngine::none, ProjectDbEngine::mysql, ProjectDbEngine::postgres,
                                             ProjectDbEngine::mongo, ProjectDbEngine::sqlite};
    return list;
}

QString ProjectDbEngines::name(ProjectDbEngine e) {
    switch (e) {
    case ProjectDbEngine::none: return QStringLiteral("none");
    case ProjectDbEngine::mysql: return QStringLiteral("mysql");
    case ProjectDbEngine::postgres: return QStringLiteral("postgres");
    case ProjectDbEngine::mongo: return QStringLiteral("mongo");
    case ProjectDbEngine::sqlite: return QStringLiteral("sqlite");
    }
    return QString();
}

QString ProjectDbEngines::toString(ProjectDbEngine e) { return QStringLiteral("ProjectDbEngine.") + name(e); }

QString ProjectDbEngines::label(ProjectDbEngine e) {
    switch (e) {
    case ProjectDbEngine::none: return QStringLiteral("Tanpa DB");
    case ProjectDbEngine::mysql: return QStringLiteral("MySQL");
    case ProjectDbEngine::postgres: return QStringLiteral("PostgreSQL");
    case ProjectDbEngine::mongo: return QStringLiteral("MongoDB");
    case ProjectDbEngine::sqlite: return QStringLiteral("SQLite");
    }
    return QString();
}

int ProjectDbEngines::defaultPort(ProjectDbEngine e) {
    switch (e) {
    case ProjectDbEngine::postgres: return 5432;
    case ProjectDbEngine::mongo: return 27017;
    default: return 3306;
    }
}

QString ProjectDbEngines::sessionEngine(ProjectDbEngine e) {
    switch (e) {
    case ProjectDbEngine::mysql: return EngineNames::mysql;
    case ProjectDbEngine::postgres: return EngineNames::postgresql;
    case ProjectDbEngine::mongo: return EngineNames::mongodb;
    default: return QString();
    }
}

QString ProjectDbEngines::profileEngine(ProjectDbEngine e) {
    switch (e) {
    case ProjectDbEngine::postgres: return EngineNames::postgresql;
    case ProjectDbEngine::mongo: return EngineNames::mongodb;
    case ProjectDbEngine::sqlite: return EngineNames::sqlite;
    default: return EngineNames::mysql;
    }
}

ConnectionProfile ProjectDbConfig::toProfile() const {
    return ConnectionProfile(QStringLiteral("project-wizard-tmp"), QStringLiteral("Project Wizard"),
                             ProjectDbEngines::profileEngine(engine), dbHost, port, dbUsername, dbPassword);
}

QString PostCreateCommand::displayText() const { return shellCommand(QStringList{program} + arguments); }
