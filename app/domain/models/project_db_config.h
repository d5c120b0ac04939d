#pragma once
// The database choice of the new-project wizard and the answers of the provisioning service.
#include <QList>
#include <QString>
#include <QStringList>

class ConnectionProfile;

enum class ProjectDbEngine { none, mysql, postgres, mongo, sqlite };

namespace ProjectDbEngines {
const QList<ProjectDbEngine> &all();
QString name(ProjectDbEngine e);     // "mysql"
QString toString(ProjectDbEngine e); // "ProjectDbEngine.mysql"
QString label(ProjectDbEngine e);    // "Tanpa DB", "MySQL", "PostgreSQL", "MongoDB", "SQLite"
int defaultPort(ProjectDbEngine e);  // 5432 postgres, 27017 mongo, 3306 every other
// The session engine name; empty for none and sqlite.
QString sessionEngine(ProjectDbEngine e);
// The engine name of the temporary connection profile ("MySQL" also for none).
QString profileEngine(ProjectDbEngine e);
} // namespace ProjectDbEngines

struct ProjectDbConfig {
    ProjectDbEngine engine = ProjectDbEngine::none;
    QString dbHost = QStringLiteral("127.0.0.1");
    int port = 3306;
    QString dbUsername;
    QString dbPassword;
    QString dbDatabase; // SQLite: the file path, relative to the project or absolute
    bool runMigrations = false;
    bool installDriver = false;

    // The temporary profile "project-wizard-tmp" / "Project Wizard" for the chosen engine.
    ConnectionProfile toProfile() const;
};

struct LocalDbStatus {
    bool running = false;   // a server accepted a TCP connection
    bool installed = false; // a known program file of the engine exists
    QString message;
    QString hint; // a shell command to try, possibly empty
};

struct DbProvisionResult {
    bool connected = false; // the server (SQLite: the file system) could be used
    bool ready = false;     // the database or file exists now
    bool created = false;   // this call created it
    QString message;
    QStringList databases; // the server's database names when known
};

// A command to run after the project was created: a program and its arguments, never a
// shell line. optional: run only when the program file exists; a failure is ignored.
struct PostCreateCommand {
    QString program;
    QStringList arguments;
    bool optional = false;
    // The command as one line for showing, every part quoted for a POSIX shell when needed.
    QString displayText() const;
    bool operator==(const PostCreateCommand &o) const {
        return program == o.program && arguments == o.arguments && optional == o.optional;
    }
};
