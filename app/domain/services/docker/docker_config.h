#pragma once
// The Docker file generator's options and project templates. DockerConfig is an immutable
// record: every change is a copyWith, and networkName is "app-network" in every copy.
//
// The credentials come from installation settings, never from the code: a project generated
// here must not share a password with every other project generated here. An empty password
// setting (as shipped) means a fresh random password, drawn when the options are made.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Preferences;

enum class DockerTemplate { laravel, laravelApi, nodejs, nextjs, nuxtjs, react, go, python, custom };

namespace DockerTemplates {
// The nine templates in grid order.
const QList<DockerTemplate> &all();
QString label(DockerTemplate t);
QString emoji(DockerTemplate t);
// "DockerTemplate." followed by the value's name.
QString textForm(DockerTemplate t);
// laravel and laravelApi: the PHP section, the Laravel-only switches and entrypoint.sh.
bool isLaravel(DockerTemplate t);
bool isNode(DockerTemplate t);
} // namespace DockerTemplates

struct DockerConfig {
    DockerTemplate template_ = DockerTemplate::laravel;
    QString projectName = QStringLiteral("my-app");
    QString phpVersion = QStringLiteral("8.2");
    QString nodeVersion = QStringLiteral("20");
    QString goVersion = QStringLiteral("1.22");
    QString pythonVersion = QStringLiteral("3.12");
    QString pythonFramework = QStringLiteral("flask");
    QString dbEngine = QStringLiteral("mysql");
    QString dbVersion = QStringLiteral("8.0");
    QString dbName = QStringLiteral("appdb");
    QString dbUser = QStringLiteral("appuser");
    QString dbPassword; // from the settings (DockerCredentials)
    bool hasRedis = true;
    bool hasQueue = false;
    bool hasScheduler = false;
    bool hasReverb = false;
    bool hasMailpit = false;
    bool hasMinio = false;
    QString appPort = QStringLiteral("8080");
    QString networkName() const { return QStringLiteral("app-network"); }
    QString minioUser = QStringLiteral("quvelbrast");
    QString minioPassword; // from the settings (DockerCredentials)

    // The values to replace; every field left empty keeps its value.
    struct Changes {
        std::optional<DockerTemplate> template_;
        std::optional<QString> projectName, phpVersion, nodeVersion, goVersion, pythonVersion, pythonFramework;
        std::optional<QString> dbEngine, dbVersion, dbName, dbUser, dbPassword;
        std::optional<bool> hasRedis, hasQueue, hasScheduler, hasReverb, hasMailpit, hasMinio;
        std::optional<QString> appPort, minioUser, minioPassword;
    };
    DockerConfig copyWith(const Changes &changes) const;

    bool operator==(const DockerConfig &) const = default;
};

namespace DockerDatabase {
// "mysql", "postgres", "mariadb", "sqlite", "none".
const QStringList &engines();
// The engine's versions, default first; ["latest"] for an engine without a list.
QStringList versions(const QString &engine);
// Whether the engine runs as a server (a db service with version, name, user and password).
bool isServer(const QString &engine);
// The options after choosing `engine`: a dbVersion that the engine's list lacks becomes its
// default, so a "postgres" image never gets a MySQL version.
DockerConfig withEngine(const DockerConfig &config, const QString &engine);
} // namespace DockerDatabase

namespace DockerCredentials {
// The setting keys; the user keys default to "appuser" and "quvelbrast", the passwords to empty.
inline constexpr const char *kDbUserKey = "docker_generator_db_user";
inline constexpr const char *kDbPasswordKey = "docker_generator_db_password";
inline constexpr const char *kMinioUserKey = "docker_generator_minio_user";
inline constexpr const char *kMinioPasswordKey = "docker_generator_minio_password";

// 20 letters and digits from the system's random source: safe unquoted in YAML and .env.
QString randomPassword();
// The default options with the credentials of `settings` (an empty password: a random one).
DockerConfig defaults(Preferences &settings);
} // namespace DockerCredentials
