#include "domain/services/db/project_db_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QTcpSocket>
#include <atomic>

#include "core/utils/async.h"
#include "core/utils/log.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/database_service.h"
#include "domain/services/db/env_file.h"
#include "domain/services/db/service_threads.h"
#include "domain/services/db/session_factory.h"
#include "platform/durable_file.h"
#include "platform/process_runner.h"

namespace {

std::atomic<int> g_probeMs{900};
std::atomic<int> g_connectMs{12000};

QMutex g_rootMutex;
QString g_programRoot; // empty: "/"

QString rooted(const QString &path) {
    QMutexLocker lock(&g_rootMutex);
    if (g_programRoot.isEmpty() || !path.startsWith(QLatin1Char('/'))) return path;
    return g_programRoot + path;
}

QString hostAndPort(const QString &host, int port) { return host + QLatin1Char(':') + QString::number(port); }

QString sqlitePath(const ProjectDbConfig &config) {
    const QString path = config.dbDatabase.trimmed();
    return path.isEmpty() ? QStringLiteral("database/database.sqlite") : path;
}

void quietDispose(BaseSession *session) {
    try {
        auto f = session->dispose();
        if (!ServiceThreads::waitLimited(f, 10000)) throw AppException(QStringLiteral("dispose tidak selesai"));
        async::take(f);
    } catch (const std::exception &e) {
        wfLog("ProjectDbService") << "ProjectDbService: dispose gagal —" << displayMessage(e);
    }
}

// Waits for a session future within the limit; the text of a time-out says "timeout".
template <typename T> T awaitWithin(QFuture<T> f, int ms) {
    if (!ServiceThreads::waitLimited(f, ms))
        throw AppException(QStringLiteral("timeout: tidak ada jawaban dalam %1 detik").arg(ms / 1000.0));
    return async::take(f);
}

DbProvisionResult ensureSqlite(const ProjectDbConfig &config, const std::optional<QString> &projectPath) {
    DbProvisionResult r;
    const QString path = sqlitePath(config);
    if (!projectPath || projectPath->isEmpty()) {
        r.connected = r.ready = true;
        r.message = QStringLiteral("File SQLite akan dibuat di ") + path + QStringLiteral(" setelah project jadi.");
        return r;
    }
    const QString file = ProjectDbService::isAbsolute(path) ? path : *projectPath + QLatin1Char('/') + path;
    try {
        if (QFileInfo::exists(file)) {
            r.connected = r.ready = true;
            r.message = QStringLiteral("File SQLite sudah ada: ") + file;
            return r;
        }
        if (!QDir().mkpath(QFileInfo(file).absolutePath()))
            throw AppException(QStringLiteral("folder tidak bisa dibuat: ") + QFileInfo(file).absolutePath());
        QFile f(file);
        // NewOnly: never truncates a file that appeared meanwhile.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) throw AppException(f.errorString());
        f.close();
        r.connected = r.ready = r.created = true;
        r.message = QStringLiteral("File SQLite dibuat: ") + file;
    } catch (const std::exception &e) {
        r = DbProvisionResult();
        r.message = QStringLiteral("Gagal membuat file SQLite: ") + ProjectDbService::shortText(displayMessage(e));
    }
    return r;
}

DbProvisionResult ensureOnServer(const ProjectDbConfig &config) {
    DbProvisionResult r;
    std::unique_ptr<BaseSession> session;
    try {
        session = SessionFactory::create(ProjectDbEngines::sessionEngine(config.engine));
        awaitWithin(session->connect(config.toProfile()), g_connectMs.load());
    } catch (const std::exception &e) {
        if (session) quietDispose(session.get());
        r.message = ProjectDbService::friendlyConnectError(config, displayMessage(e));
        return r;
    }
    r.connected = true;
    try {
        const QStringList names = awaitWithin(session->getDatabases(), g_connectMs.load());
        const QString name = config.dbDatabase.trimmed();
        const QString quote = QStringLiteral("\"");
        if (name.isEmpty()) {
            r.message = QStringLiteral("Koneksi berhasil (%1 database).").arg(names.size());
            r.databases = names;
        } else if (std::any_of(names.begin(), names.end(),
                               [&](const QString &n) { return n.compare(name, Qt::CaseInsensitive) == 0; })) {
            r.ready = true;
            r.message = QStringLiteral("Database ") + quote + name + quote + QStringLiteral(" sudah ada — dipakai apa adanya.");
            r.databases = names;
        } else {
            awaitWithin(session->createDatabase(name), g_connectMs.load());
            r.ready = r.created = true;
            r.message = QStringLiteral("Database ") + quote + name + quote + QStringLiteral(" berhasil dibuat.");
            r.databases = names;
            r.databases << name;
        }
    } catch (const std::exception &e) {
        r.ready = r.created = false;
        r.databases.clear();
        r.message =
            QStringLiteral("Koneksi berhasil, tapi gagal menyiapkan database: ") + ProjectDbService::shortText(displayMessage(e));
    }
    quietDispose(session.get());
    return r;
}

} // namespace

bool ProjectDbService::supportsDb(const QString &framework) {
    static const QStringList ids{"laravel", "nodejs", "nextjs", "nuxtjs", "python", "golang", "rust"};
    return ids.contains(framework);
}

QString ProjectDbService::suggestDbName(const QString &projectName) {
    static const QRegularExpression other(QStringLiteral("[^a-z0-9_]+"));
    static const QRegularExpression underscores(QStringLiteral("_+"));
    QString name = projectName.toLower();
    name.replace(other, QStringLiteral("_"));
    name.replace(underscores, QStringLiteral("_"));
    if (name.startsWith(QLatin1Char('_'))) name.remove(0, 1);
    if (name.endsWith(QLatin1Char('_'))) name.chop(1);
    if (name.isEmpty()) return QStringLiteral("app_db");
    if (name.front().isDigit()) return QStringLiteral("db_") + name;
    return name;
}

QStringList ProjectDbService::knownPrograms(ProjectDbEngine engine) {
    QStringList out;
    switch (engine) {
    case ProjectDbEngine::mysql:
        out = {"/opt/homebrew/bin/mysql", "/usr/local/bin/mysql", "/usr/local/mysql/bin/mysql", "/usr/bin/mysql",
               "/Applications/XAMPP/xamppfiles/bin/mysql", "C:\\xampp\\mysql\\bin\\mysql.exe",
               // MariaDB, the MySQL of Debian and most Linux systems
               "/usr/bin/mariadb", "/usr/sbin/mariadbd", "/usr/sbin/mysqld"};
        break;
    case ProjectDbEngine::postgres: {
        out = {"/opt/homebrew/bin/psql", "/usr/local/bin/psql", "/usr/bin/psql",
               "/Applications/Postgres.app/Contents/Versions/latest/bin/psql"};
        // Debian keeps one folder per major version.
        const QDir versions(rooted(QStringLiteral("/usr/lib/postgresql")));
        for (const QString &v : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            out << QStringLiteral("/usr/lib/postgresql/%1/bin/psql").arg(v);
        break;
    }
    case ProjectDbEngine::mongo: out = {"/opt/homebrew/bin/mongod", "/usr/local/bin/mongod", "/usr/bin/mongod"}; break;
    default: break;
    }
    return out;
}

QString ProjectDbService::startCommand(ProjectDbEngine engine) {
#ifdef Q_OS_MACOS
    switch (engine) {
    case ProjectDbEngine::mysql: return QStringLiteral("brew services start mysql");
    case ProjectDbEngine::postgres: return QStringLiteral("brew services start postgresql@16");
    case ProjectDbEngine::mongo: return QStringLiteral("brew services start mongodb-community");
    default: return QString();
    }
#else
    switch (engine) {
    case ProjectDbEngine::mysql: return QStringLiteral("sudo systemctl start mariadb");
    case ProjectDbEngine::postgres: return QStringLiteral("sudo systemctl start postgresql");
    case ProjectDbEngine::mongo: return QStringLiteral("sudo systemctl start mongod");
    default: return QString();
    }
#endif
}

QString ProjectDbService::installCommand(ProjectDbEngine engine) {
#ifdef Q_OS_MACOS
    switch (engine) {
    case ProjectDbEngine::mysql: return QStringLiteral("brew install mysql");
    case ProjectDbEngine::postgres: return QStringLiteral("brew install postgresql@16");
    case ProjectDbEngine::mongo: return QStringLiteral("brew tap mongodb/brew && brew install mongodb-community");
    default: return QString();
    }
#else
    switch (engine) {
    case ProjectDbEngine::mysql: return QStringLiteral("sudo apt install mariadb-server");
    case ProjectDbEngine::postgres: return QStringLiteral("sudo apt install postgresql");
    // Not in the Debian archive: the package of MongoDB's own repository.
    case ProjectDbEngine::mongo: return QStringLiteral("sudo apt install mongodb-org");
    default: return QString();
    }
#endif
}

QFuture<LocalDbStatus> ProjectDbService::probe(ProjectDbEngine engine, const QString &host, std::optional<int> port) {
    if (engine == ProjectDbEngine::none) return async::ready(LocalDbStatus{});
    if (engine == ProjectDbEngine::sqlite)
        return async::ready(
            LocalDbStatus{true, true, QStringLiteral("SQLite tidak perlu server — cukup satu file di project."), {}});
    const int p = port.value_or(ProjectDbEngines::defaultPort(engine));
    const int limit = g_probeMs.load();
    return ServiceThreads::run<LocalDbStatus>([engine, host, p, limit] {
        LocalDbStatus s;
        for (const QString &file : knownPrograms(engine))
            if (QFileInfo::exists(rooted(file))) {
                s.installed = true;
                break;
            }
        const QString label = ProjectDbEngines::label(engine);
        QTcpSocket socket;
        socket.connectToHost(host, quint16(p));
        s.running = socket.waitForConnected(limit);
        socket.abort();
        if (s.running) {
            s.message = label + QStringLiteral(" jalan di ") + hostAndPort(host, p);
        } else if (s.installed) {
            s.message = label + QStringLiteral(" terpasang tapi tidak menerima koneksi di ") + hostAndPort(host, p);
            s.hint = startCommand(engine);
        } else {
            s.message = label + QStringLiteral(" tidak terdeteksi di ") + hostAndPort(host, p);
            s.hint = installCommand(engine);
        }
        return s;
    });
}

QFuture<DbProvisionResult> ProjectDbService::ensureDatabase(const ProjectDbConfig &config,
                                                            const std::optional<QString> &projectPath) {
    if (config.engine == ProjectDbEngine::none) {
        DbProvisionResult r;
        r.message = QStringLiteral("Tanpa database.");
        return async::ready(r);
    }
    return ServiceThreads::run<DbProvisionResult>([config, projectPath] {
        if (config.engine == ProjectDbEngine::sqlite) return ensureSqlite(config, projectPath);
        return ensureOnServer(config);
    });
}

QString ProjectDbService::shortText(const QString &error) {
    QString text = error;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (text.size() > 200) text = text.left(200) + QStringLiteral("…");
    return text;
}

QString ProjectDbService::friendlyConnectError(const ProjectDbConfig &config, const QString &error) {
    const QString label = ProjectDbEngines::label(config.engine);
    const QString text = shortText(error);
    const QString lower = text.toLower();
    // "can't connect" is how the MySQL client reports a refused connection.
    if (lower.contains(QLatin1String("refused")) || lower.contains(QLatin1String("timeout")) ||
        lower.contains(QLatin1String("timed out")) || lower.contains(QLatin1String("can't connect"))) {
        QString out = label + QStringLiteral(" di ") + hostAndPort(config.dbHost, config.port) + QStringLiteral(" tidak merespons.");
        const QString start = startCommand(config.engine);
        if (!start.isEmpty()) out += QStringLiteral(" Coba nyalakan dulu: ") + start;
        return out;
    }
    if (lower.contains(QLatin1String("access denied")) || lower.contains(QLatin1String("authentication")) ||
        lower.contains(QLatin1String("password")))
        return QStringLiteral("User/password ditolak oleh ") + label + QStringLiteral(". Detail: ") + text;
    return QStringLiteral("Gagal terhubung ke ") + label + QStringLiteral(": ") + text;
}

bool ProjectDbService::isAbsolute(const QString &path) {
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    return path.startsWith(QLatin1Char('/')) || drive.match(path).hasMatch();
}

QString ProjectDbService::databaseUrl(const ProjectDbConfig &config) {
    QString credentials;
    if (!config.dbUsername.isEmpty()) {
        credentials = DatabaseService::uriComponent(config.dbUsername);
        if (!config.dbPassword.isEmpty()) credentials += QLatin1Char(':') + DatabaseService::uriComponent(config.dbPassword);
        credentials += QLatin1Char('@');
    }
    const QString scheme = config.engine == ProjectDbEngine::postgres ? QStringLiteral("postgresql://")
                           : config.engine == ProjectDbEngine::mongo  ? QStringLiteral("mongodb://")
                                                                      : QStringLiteral("mysql://");
    return scheme + credentials + hostAndPort(config.dbHost, config.port) + QLatin1Char('/') + config.dbDatabase;
}

ProjectDbService::EnvVars ProjectDbService::envVars(const ProjectDbConfig &config, const QString &framework,
                                                    const QString &projectPath) {
    QString sqlite = sqlitePath(config);
    if (!projectPath.isEmpty() && !isAbsolute(sqlite)) sqlite = projectPath + QLatin1Char('/') + sqlite;
    const bool isSqlite = config.engine == ProjectDbEngine::sqlite;
    EnvVars vars;
    auto server = [&] {
        vars << qMakePair(QStringLiteral("DB_HOST"), config.dbHost)
             << qMakePair(QStringLiteral("DB_PORT"), QString::number(config.port))
             << qMakePair(QStringLiteral("DB_DATABASE"), config.dbDatabase)
             << qMakePair(QStringLiteral("DB_USERNAME"), config.dbUsername)
             << qMakePair(QStringLiteral("DB_PASSWORD"), config.dbPassword);
    };
    if (framework == QLatin1String("laravel")) {
        if (isSqlite) {
            vars << qMakePair(QStringLiteral("DB_CONNECTION"), QStringLiteral("sqlite"))
                 << qMakePair(QStringLiteral("DB_DATABASE"), sqlite);
        } else {
            const QString connection = config.engine == ProjectDbEngine::postgres ? QStringLiteral("pgsql")
                                       : config.engine == ProjectDbEngine::mongo  ? QStringLiteral("mongodb")
                                                                                  : QStringLiteral("mysql");
            vars << qMakePair(QStringLiteral("DB_CONNECTION"), connection);
            server();
        }
    } else if (isSqlite) {
        vars << qMakePair(QStringLiteral("DATABASE_URL"), QStringLiteral("file:") + sqlite)
             << qMakePair(QStringLiteral("DB_DATABASE"), sqlite);
    } else {
        server();
        vars << qMakePair(config.engine == ProjectDbEngine::mongo ? QStringLiteral("MONGODB_URI")
                                                                  : QStringLiteral("DATABASE_URL"),
                          databaseUrl(config));
    }
    return vars;
}

QString ProjectDbService::setEnvKey(const QString &content, const QString &key, const QString &value) {
    return envFileWithKey(content, key, value);
}

QFuture<QStringList> ProjectDbService::applyToProject(const ProjectDbConfig &config, const QString &framework,
                                                      const QString &projectPath) {
    if (config.engine == ProjectDbEngine::none) return async::ready(QStringList{});
    return ServiceThreads::run<QStringList>([config, framework, projectPath] {
        QStringList report;
        const QString name = framework == QLatin1String("nextjs") ? QStringLiteral(".env.local") : QStringLiteral(".env");
        const QString file = projectPath + QLatin1Char('/') + name;
        const QString example = projectPath + QStringLiteral("/.env.example");
        auto readText = [](const QString &path) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) throw AppException(QStringLiteral("%1: %2").arg(path, f.errorString()));
            return QString::fromUtf8(f.readAll());
        };
        QString content;
        const bool existed = QFileInfo::exists(file);
        if (existed) {
            content = readText(file);
        } else if (QFileInfo::exists(example)) {
            content = readText(example);
            report << QStringLiteral("📄 ") + name + QStringLiteral(" dibuat dari .env.example");
        } else {
            report << QStringLiteral("📄 ") + name + QStringLiteral(" dibuat baru");
        }
        QStringList keys;
        for (const auto &[key, value] : envVars(config, framework, projectPath)) {
            content = setEnvKey(content, key, value);
            keys << key;
        }
        // The file holds a password: a new one is readable by its owner only.
        const QFileDevice::Permissions permissions =
            existed ? QFile::permissions(file) : (QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QString error;
        if (DurableFile::write(file, content.toUtf8(), &error, permissions))
            report << QStringLiteral("✅ ") + name + QStringLiteral(" diisi: ") + keys.join(QStringLiteral(", "));
        else
            report << QStringLiteral("⚠ Gagal menulis ") + name + QStringLiteral(": ") + shortText(error);
        return report;
    });
}

QList<PostCreateCommand> ProjectDbService::postCreateCommands(const QMap<QString, QString> &tools, const ProjectDbConfig &config,
                                                              const QString &framework) {
    if (config.engine == ProjectDbEngine::none) return {};
    auto tool = [&](const QString &name) {
        const QString program = tools.value(name).trimmed();
        return program.isEmpty() ? name : program;
    };
    if (framework == QLatin1String("laravel")) {
        if (!config.runMigrations) return {};
        return {PostCreateCommand{tool(QStringLiteral("php")), {"artisan", "migrate", "--force", "--no-interaction"}}};
    }
    if (framework == QLatin1String("nodejs") || framework == QLatin1String("nextjs") || framework == QLatin1String("nuxtjs")) {
        if (!config.installDriver) return {};
        const QString driver = config.engine == ProjectDbEngine::postgres ? QStringLiteral("pg")
                               : config.engine == ProjectDbEngine::mongo  ? QStringLiteral("mongodb")
                               : config.engine == ProjectDbEngine::sqlite ? QStringLiteral("better-sqlite3")
                                                                          : QStringLiteral("mysql2");
        return {PostCreateCommand{tool(QStringLiteral("npm")), {"install", driver}}};
    }
    if (framework == QLatin1String("python")) {
        if (!config.installDriver || config.engine == ProjectDbEngine::sqlite) return {};
        const QString driver = config.engine == ProjectDbEngine::postgres ? QStringLiteral("psycopg2-binary")
                               : config.engine == ProjectDbEngine::mongo  ? QStringLiteral("pymongo")
                                                                          : QStringLiteral("pymysql");
        // Only inside the project's own virtual environment; no environment, nothing to do.
        return {PostCreateCommand{QStringLiteral(".venv/bin/pip"), {"install", driver}, true}};
    }
    return {};
}

QFuture<int> ProjectDbService::runPostCreateCommand(const PostCreateCommand &command, const QString &projectPath) {
    QString program = command.program;
    if (program.contains(QLatin1Char('/')) && !isAbsolute(program)) program = projectPath + QLatin1Char('/') + program;
    if (command.optional && !QFileInfo(program).isExecutable()) return async::ready(0);
    ProcessOptions options;
    options.workingDirectory = projectPath;
    const bool optional = command.optional;
    return ProcessRunner::run(program, command.arguments, options)
        .then(QtFuture::Launch::Sync, [optional](const ProcessResult &r) { return optional ? 0 : r.exitCode; });
}

void ProjectDbService::setProgramRoot(const QString &root) {
    QMutexLocker lock(&g_rootMutex);
    g_programRoot = root;
    while (g_programRoot.endsWith(QLatin1Char('/'))) g_programRoot.chop(1);
}

void ProjectDbService::setLimitsForTesting(int probeMs, int connectMs) {
    g_probeMs = probeMs;
    g_connectMs = connectMs;
}
