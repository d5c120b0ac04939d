#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "domain/models/connection_profile.h"
#include "domain/models/project_db_config.h"
#include "domain/services/db/project_db_service.h"
#include "domain/services/db/session_factory.h"
#include "support/await.h"
#include "support/failing_file_system.h"
#include "support/loopback_peers.h"
#include "support/mongo_wire_server.h"
#include "support/test_env.h"

namespace project_db_service_test {

using testawait::await;

namespace {

using Env = QList<QPair<QString, QString>>;

// A small dotenv reader as the frameworks read the files: KEY=value, double-quoted values with
// backslash escapes, "#" lines are comments.
Env readDotenv(const QString &content) {
    Env out;
    for (const QString &line : content.split('\n')) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith('#')) continue;
        const int eq = t.indexOf('=');
        if (eq < 0) continue;
        const QString key = t.left(eq).trimmed();
        QString v = t.mid(eq + 1).trimmed();
        if (v.startsWith('"')) {
            QString value;
            for (int i = 1; i < v.size(); ++i) {
                if (v[i] == '\\' && i + 1 < v.size()) {
                    const QChar n = v[++i];
                    value += n == 'n' ? QChar('\n') : n == 'r' ? QChar('\r') : n;
                } else if (v[i] == '"') {
                    break;
                } else {
                    value += v[i];
                }
            }
            v = value;
        }
        out << qMakePair(key, v);
    }
    return out;
}

ProjectDbConfig config(ProjectDbEngine engine, const QString &host, int port, const QString &user, const QString &password,
                       const QString &database) {
    ProjectDbConfig c;
    c.engine = engine;
    c.dbHost = host;
    c.port = port;
    c.dbUsername = user;
    c.dbPassword = password;
    c.dbDatabase = database;
    return c;
}

using testpeers::closedPort;

TEST(ProjectDbService, NamesFrameworksAndEngineFacts) {
    const struct {
        const char *project, *db;
    } names[] = {{"My Shop 2.0!", "my_shop_2_0"},
                 {"2024 app", "db_2024_app"},
                 {"!!! ...", "app_db"},
                 {"__x__", "x"},
                 {"Toko__Kue", "toko_kue"},
                 {"Été", "t"},
                 {"", "app_db"}};
    for (const auto &c : names) EXPECT_EQ(ProjectDbService::suggestDbName(c.project), c.db) << c.project;

    for (const char *f : {"laravel", "nodejs", "nextjs", "nuxtjs", "python", "golang", "rust"})
        EXPECT_TRUE(ProjectDbService::supportsDb(f)) << f;
    for (const char *f : {"flutter", "Laravel", "", "static"}) EXPECT_FALSE(ProjectDbService::supportsDb(f)) << f;

    QStringList facts;
    for (ProjectDbEngine e : ProjectDbEngines::all())
        facts << ProjectDbEngines::toString(e) + '/' + ProjectDbEngines::label(e) + '/' +
                     QString::number(ProjectDbEngines::defaultPort(e)) + '/' + ProjectDbEngines::profileEngine(e);
    EXPECT_EQ(facts, (QStringList{"ProjectDbEngine.none/Tanpa DB/3306/MySQL", "ProjectDbEngine.mysql/MySQL/3306/MySQL",
                                  "ProjectDbEngine.postgres/PostgreSQL/5432/PostgreSQL",
                                  "ProjectDbEngine.mongo/MongoDB/27017/MongoDB", "ProjectDbEngine.sqlite/SQLite/3306/SQLite"}));

    const ConnectionProfile p = config(ProjectDbEngine::postgres, "db.local", 5433, "ana", "pw", "shop").toProfile();
    EXPECT_EQ(p.id, "project-wizard-tmp");
    EXPECT_EQ(p.alias, "Project Wizard");
    EXPECT_EQ(p.engine, "PostgreSQL");
    EXPECT_EQ(p.host + ':' + QString::number(p.port) + ' ' + p.username + '/' + p.password, "db.local:5433 ana/pw");
    EXPECT_FALSE(p.dbName.has_value());
    EXPECT_FALSE(p.useSsh);
}

TEST(ProjectDbService, UrlsAndEnvironmentKeys) {
    EXPECT_EQ(ProjectDbService::databaseUrl(config(ProjectDbEngine::mysql, "127.0.0.1", 3306, "a@b", "", "app")),
              "mysql://a%40b@127.0.0.1:3306/app");
    EXPECT_EQ(ProjectDbService::databaseUrl(config(ProjectDbEngine::postgres, "h", 5432, "u", "p:w/d", "app")),
              "postgresql://u:p%3Aw%2Fd@h:5432/app");
    EXPECT_EQ(ProjectDbService::databaseUrl(config(ProjectDbEngine::mongo, "h", 27017, "", "ignored", "app")),
              "mongodb://h:27017/app");

    auto keys = [](const Env &env) {
        QStringList out;
        for (const auto &[k, v] : env) out << k + '=' + v;
        return out.join(' ');
    };
    const auto pg = config(ProjectDbEngine::postgres, "127.0.0.1", 5432, "u", "pw", "shop");
    EXPECT_EQ(keys(ProjectDbService::envVars(pg, "laravel", "/p")),
              "DB_CONNECTION=pgsql DB_HOST=127.0.0.1 DB_PORT=5432 DB_DATABASE=shop DB_USERNAME=u DB_PASSWORD=pw");
    EXPECT_EQ(keys(ProjectDbService::envVars(config(ProjectDbEngine::mongo, "h", 27017, "", "", "shop"), "nextjs", "/p")),
              "DB_HOST=h DB_PORT=27017 DB_DATABASE=shop DB_USERNAME= DB_PASSWORD= MONGODB_URI=mongodb://h:27017/shop");
    EXPECT_EQ(keys(ProjectDbService::envVars(config(ProjectDbEngine::mysql, "h", 3306, "u", "", "shop"), "golang", "")),
              "DB_HOST=h DB_PORT=3306 DB_DATABASE=shop DB_USERNAME=u DB_PASSWORD= DATABASE_URL=mysql://u@h:3306/shop");
    const auto lite = config(ProjectDbEngine::sqlite, "", 3306, "", "", "");
    EXPECT_EQ(keys(ProjectDbService::envVars(lite, "laravel", "/p")),
              "DB_CONNECTION=sqlite DB_DATABASE=/p/database/database.sqlite");
    EXPECT_EQ(keys(ProjectDbService::envVars(config(ProjectDbEngine::sqlite, "", 0, "", "", "/var/app.db"), "python", "/p")),
              "DATABASE_URL=file:/var/app.db DB_DATABASE=/var/app.db");
    EXPECT_EQ(keys(ProjectDbService::envVars(config(ProjectDbEngine::sqlite, "", 0, "", "", "data\\x.db"), "rust", "")),
              "DATABASE_URL=file:data\\x.db DB_DATABASE=data\\x.db");
    EXPECT_TRUE(ProjectDbService::isAbsolute("C:\\db\\x.sqlite"));
    EXPECT_TRUE(ProjectDbService::isAbsolute("d:/x"));
    EXPECT_FALSE(ProjectDbService::isAbsolute("db/x"));
}

TEST(ProjectDbService, EnvValuesStayOneValueWhateverTheyHold) {
    struct Case {
        const char *what;
        QString content, key, value, expected;
    } cases[] = {
        {"empty content", "", "DB_HOST", "127.0.0.1", "DB_HOST=127.0.0.1\n"},
        {"appended after a last line without line feed", "APP=1", "DB_PORT", "5432", "APP=1\nDB_PORT=5432\n"},
        {"commented-out assignment becomes active", "APP=1\n# DB_HOST=localhost\nX=2\n", "DB_HOST", "db",
         "APP=1\nDB_HOST=db\nX=2\n"},
        {"blank lines in front go with it", "APP=1\n\n\n  DB_HOST = old\n", "DB_HOST", "new", "APP=1\nDB_HOST=new\n"},
        {"every assignment is replaced", "DB_HOST=a\nDB_HOST=b\n", "DB_HOST", "c", "DB_HOST=c\nDB_HOST=c\n"},
        {"a longer key is another key", "DB_HOSTNAME=x\n", "DB_HOST", "y", "DB_HOSTNAME=x\nDB_HOST=y\n"},
        {"regex characters in the key", "A.B=1\nAXB=2\n", "A.B", "3", "A.B=3\nAXB=2\n"},
        {"a space is quoted", "", "APP_NAME", "My App", "APP_NAME=\"My App\"\n"},
        {"a hash is quoted", "", "DB_PASSWORD", "pa#ss", "DB_PASSWORD=\"pa#ss\"\n"},
        {"quotes and backslashes are escaped", "", "DB_PASSWORD", "a\"b\\c d'", "DB_PASSWORD=\"a\\\"b\\\\c d'\"\n"},
        {"a line break cannot start another key", "", "DB_PASSWORD", "x\nAPP_KEY=stolen", "DB_PASSWORD=\"x\\nAPP_KEY=stolen\"\n"},
        {"replacement text is literal", "DB_PASSWORD=old\n", "DB_PASSWORD", "\\1$&\\0", "DB_PASSWORD=\\1$&\\0\n"},
        {"empty value", "DB_PASSWORD=old\n", "DB_PASSWORD", "", "DB_PASSWORD=\n"},
    };
    for (const Case &c : cases) {
        const QString out = ProjectDbService::setEnvKey(c.content, c.key, c.value);
        EXPECT_EQ(out, c.expected) << c.what;
        // Read back as an application would: the key holds the value, and nothing else appeared.
        auto keysOf = [](const Env &env, const QString &extra = {}) {
            QStringList keys;
            for (const auto &kv : env) keys << kv.first;
            if (!extra.isEmpty()) keys << extra;
            keys.removeDuplicates();
            std::sort(keys.begin(), keys.end());
            return keys;
        };
        const Env after = readDotenv(out);
        EXPECT_EQ(keysOf(after), keysOf(readDotenv(c.content), c.key)) << c.what;
        for (const auto &kv : after)
            if (kv.first == c.key) {
                EXPECT_EQ(kv.second, c.value) << c.what;
            }
    }
}

TEST(ProjectDbService, CommandsAreArgumentLists) {
    auto cfg = config(ProjectDbEngine::postgres, "h", 5432, "u", "p", "d");
    cfg.runMigrations = true;
    cfg.installDriver = true;
    const QMap<QString, QString> tools{{"php", "/opt/my php/bin/php"}, {"npm", ""}, {"composer", "/x/composer"}};
    struct Case {
        ProjectDbEngine engine;
        const char *framework;
        QStringList lines;
    } cases[] = {
        {ProjectDbEngine::postgres, "laravel", {"'/opt/my php/bin/php' artisan migrate --force --no-interaction"}},
        {ProjectDbEngine::postgres, "nodejs", {"npm install pg"}},
        {ProjectDbEngine::mongo, "nextjs", {"npm install mongodb"}},
        {ProjectDbEngine::sqlite, "nuxtjs", {"npm install better-sqlite3"}},
        {ProjectDbEngine::mysql, "nodejs", {"npm install mysql2"}},
        {ProjectDbEngine::postgres, "python", {".venv/bin/pip install psycopg2-binary"}},
        {ProjectDbEngine::mongo, "python", {".venv/bin/pip install pymongo"}},
        {ProjectDbEngine::mysql, "python", {".venv/bin/pip install pymysql"}},
        {ProjectDbEngine::sqlite, "python", {}},
        {ProjectDbEngine::none, "laravel", {}},
        {ProjectDbEngine::postgres, "golang", {}},
    };
    for (const Case &c : cases) {
        auto x = cfg;
        x.engine = c.engine;
        QStringList lines;
        for (const PostCreateCommand &cmd : ProjectDbService::postCreateCommands(tools, x, c.framework))
            lines << cmd.displayText();
        EXPECT_EQ(lines, c.lines) << c.framework << " " << ProjectDbEngines::name(c.engine).toStdString();
    }
    auto quiet = cfg;
    quiet.runMigrations = quiet.installDriver = false;
    EXPECT_TRUE(ProjectDbService::postCreateCommands(tools, quiet, "laravel").isEmpty());
    EXPECT_TRUE(ProjectDbService::postCreateCommands(tools, quiet, "nodejs").isEmpty());
    const auto python = ProjectDbService::postCreateCommands(tools, cfg, "python");
    ASSERT_EQ(python.size(), 1);
    EXPECT_TRUE(python.first().optional);

    // Run: the program gets exactly its arguments; nothing passes through a shell.
    QTemporaryDir dir;
    const QString toolDir = dir.filePath("tools; touch hacked");
    ASSERT_TRUE(QDir().mkpath(toolDir));
    const QString npm = toolDir + "/npm";
    {
        QFile f(npm);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> \"$PWD/args.txt\"; done\nexit 3\n");
    }
    QFile::setPermissions(npm, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString project = dir.filePath("app");
    ASSERT_TRUE(QDir().mkpath(project));
    const auto commands = ProjectDbService::postCreateCommands({{"npm", npm}}, cfg, "nodejs");
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(await(ProjectDbService::runPostCreateCommand(commands.first(), project)), 3);
    QFile args(project + "/args.txt");
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll(), "install\npg\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("hacked")));
    EXPECT_FALSE(QFile::exists(project + "/hacked"));

    // Without a virtual environment the optional pip command does nothing.
    EXPECT_EQ(await(ProjectDbService::runPostCreateCommand(python.first(), project)), 0);
}

class ProvisionTest : public ::testing::Test {
protected:
    void TearDown() override {
        ProjectDbService::setProgramRoot(QString());
        ProjectDbService::setLimitsForTesting(900, 12000);
    }
    QTemporaryDir dir;
};

TEST_F(ProvisionTest, ProbeTellsRunningInstalledAndMissing) {
    ASSERT_TRUE(dir.isValid());
    const LocalDbStatus none = await(ProjectDbService::probe(ProjectDbEngine::none, "127.0.0.1"));
    EXPECT_FALSE(none.running || none.installed || !none.message.isEmpty() || !none.hint.isEmpty());
    const LocalDbStatus lite = await(ProjectDbService::probe(ProjectDbEngine::sqlite, "127.0.0.1"));
    EXPECT_TRUE(lite.running && lite.installed);
    EXPECT_EQ(lite.message, "SQLite tidak perlu server — cukup satu file di project.");

    ProjectDbService::setProgramRoot(dir.path());
    const int closed = closedPort();
    auto missing = await(ProjectDbService::probe(ProjectDbEngine::postgres, "127.0.0.1", closed));
    EXPECT_FALSE(missing.running);
    EXPECT_FALSE(missing.installed);
    EXPECT_EQ(missing.message, QStringLiteral("PostgreSQL tidak terdeteksi di 127.0.0.1:%1").arg(closed));
    EXPECT_EQ(missing.hint, ProjectDbService::installCommand(ProjectDbEngine::postgres));

    ASSERT_TRUE(QDir().mkpath(dir.filePath("opt/homebrew/bin")));
    QFile psql(dir.filePath("opt/homebrew/bin/psql"));
    ASSERT_TRUE(psql.open(QIODevice::WriteOnly));
    psql.close();
    auto stopped = await(ProjectDbService::probe(ProjectDbEngine::postgres, "127.0.0.1", closed));
    EXPECT_FALSE(stopped.running);
    EXPECT_TRUE(stopped.installed);
    EXPECT_EQ(stopped.message, QStringLiteral("PostgreSQL terpasang tapi tidak menerima koneksi di 127.0.0.1:%1").arg(closed));
    EXPECT_EQ(stopped.hint, ProjectDbService::startCommand(ProjectDbEngine::postgres));
#ifdef Q_OS_MACOS
    EXPECT_EQ(stopped.hint, "brew services start postgresql@16");
#endif

    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
    auto running = await(ProjectDbService::probe(ProjectDbEngine::mongo, "127.0.0.1", listening.serverPort()));
    EXPECT_TRUE(running.running);
    EXPECT_FALSE(running.installed);
    EXPECT_EQ(running.message, QStringLiteral("MongoDB jalan di 127.0.0.1:%1").arg(listening.serverPort()));
    EXPECT_TRUE(running.hint.isEmpty());

    // A port whose accept queue is full drops new connections unanswered: the probe gives up
    // after its limit.
    testpeers::FullBacklogPort full;
    ASSERT_GT(full.port(), 0);
    const int fullPort = full.port();
    QElapsedTimer clock;
    clock.start();
    auto silent = await(ProjectDbService::probe(ProjectDbEngine::mysql, "127.0.0.1", fullPort));
    const qint64 took = clock.elapsed();
    EXPECT_FALSE(silent.running);
    EXPECT_GE(took, 850);
    EXPECT_LT(took, 3000);
}

TEST_F(ProvisionTest, SqliteFileBesideTheProject) {
    auto lite = config(ProjectDbEngine::sqlite, "", 0, "", "", "");
    auto later = await(ProjectDbService::ensureDatabase(lite));
    EXPECT_TRUE(later.connected && later.ready && !later.created);
    EXPECT_EQ(later.message, "File SQLite akan dibuat di database/database.sqlite setelah project jadi.");

    const QString project = dir.filePath("shop");
    auto made = await(ProjectDbService::ensureDatabase(lite, project));
    EXPECT_TRUE(made.connected && made.ready && made.created) << made.message.toStdString();
    EXPECT_EQ(made.message, "File SQLite dibuat: " + project + "/database/database.sqlite");
    EXPECT_TRUE(QFileInfo(project + "/database/database.sqlite").isFile());
    EXPECT_TRUE(made.databases.isEmpty());
    auto again = await(ProjectDbService::ensureDatabase(lite, project));
    EXPECT_TRUE(again.connected && again.ready && !again.created);
    EXPECT_EQ(again.message, "File SQLite sudah ada: " + project + "/database/database.sqlite");

    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto failed = await(
        ProjectDbService::ensureDatabase(config(ProjectDbEngine::sqlite, "", 0, "", "", dir.filePath("file/x.db")), project));
    EXPECT_FALSE(failed.connected || failed.ready || failed.created);
    EXPECT_TRUE(failed.message.startsWith("Gagal membuat file SQLite: ")) << failed.message.toStdString();
    EXPECT_EQ(await(ProjectDbService::ensureDatabase(config(ProjectDbEngine::none, "", 0, "", "", "x"))).message,
              "Tanpa database.");
}

// One run against a database server: the server's list, an existing name in other letter
// case, a new database, a wrong password and a stopped server.
void provisionAgainst(ProjectDbEngine engine, const testenv::Server &s) {
    const QString name = QStringLiteral("wf_prov_%1").arg(QRandomGenerator::global()->generate() % 1000000);
    auto base = config(engine, s.host, s.port, s.user, s.password, "");
    const auto list = await(ProjectDbService::ensureDatabase(base), 60000);
    EXPECT_TRUE(list.connected && !list.ready && !list.created) << list.message.toStdString();
    EXPECT_EQ(list.message, QStringLiteral("Koneksi berhasil (%1 database).").arg(list.databases.size()));
    EXPECT_FALSE(list.databases.isEmpty());

    auto fresh = base;
    fresh.dbDatabase = "  " + name + " ";
    const auto made = await(ProjectDbService::ensureDatabase(fresh), 60000);
    EXPECT_TRUE(made.connected && made.ready && made.created) << made.message.toStdString();
    EXPECT_EQ(made.message, "Database \"" + name + "\" berhasil dibuat.");
    EXPECT_EQ(made.databases.last(), name);

    auto upper = base;
    upper.dbDatabase = name.toUpper();
    const auto existing = await(ProjectDbService::ensureDatabase(upper), 60000);
    EXPECT_TRUE(existing.connected && existing.ready && !existing.created) << existing.message.toStdString();
    EXPECT_EQ(existing.message, "Database \"" + name.toUpper() + "\" sudah ada — dipakai apa adanya.");
    EXPECT_TRUE(existing.databases.contains(name));

    auto wrong = fresh;
    wrong.dbPassword += "-no";
    const auto denied = await(ProjectDbService::ensureDatabase(wrong), 60000);
    EXPECT_FALSE(denied.connected || denied.ready || denied.created);
    EXPECT_TRUE(denied.message.startsWith("User/password ditolak oleh " + ProjectDbEngines::label(engine) + ". Detail: "))
        << denied.message.toStdString();

    auto stopped = fresh;
    stopped.port = closedPort();
    const auto down = await(ProjectDbService::ensureDatabase(stopped), 60000);
    EXPECT_FALSE(down.connected);
    EXPECT_EQ(down.message, ProjectDbEngines::label(engine) + " di " + s.host + ':' + QString::number(stopped.port) +
                                " tidak merespons. Coba nyalakan dulu: " + ProjectDbService::startCommand(engine));

    // Clean up with a session of the same engine.
    auto session = SessionFactory::create(ProjectDbEngines::sessionEngine(engine));
    await(session->connect(base.toProfile()), 30000);
    await(session->dropDatabase(name), 30000);
    await(session->dispose());
}

TEST_F(ProvisionTest, CreatesTheDatabaseOnMariaDb) {
    WF_REQUIRE_SERVER(db, "mariadb");
    provisionAgainst(ProjectDbEngine::mysql, db);
}

TEST_F(ProvisionTest, CreatesTheDatabaseOnPostgreSql) {
    WF_REQUIRE_SERVER(db, "postgres");
    provisionAgainst(ProjectDbEngine::postgres, db);
}

TEST_F(ProvisionTest, CreatesTheDatabaseOnMongoDb) {
    MongoWireServer mongo;
    mongo.addUser("app", "pw-1");
    mongo.insert("shop", "items", R"({"a": 1})");
    auto base = config(ProjectDbEngine::mongo, "127.0.0.1", mongo.port(), "app", "pw-1", "");
    const auto list = await(ProjectDbService::ensureDatabase(base), 30000);
    EXPECT_EQ(list.message, "Koneksi berhasil (1 database).");
    EXPECT_EQ(list.databases, QStringList{"shop"});
    base.dbDatabase = "Shop";
    EXPECT_EQ(await(ProjectDbService::ensureDatabase(base), 30000).message, "Database \"Shop\" sudah ada — dipakai apa adanya.");
    base.dbDatabase = "blog";
    const auto made = await(ProjectDbService::ensureDatabase(base), 30000);
    EXPECT_TRUE(made.created) << made.message.toStdString();
    EXPECT_EQ(mongo.collectionNames("blog"), QStringList{"_init"});
    base.dbPassword = "nope";
    EXPECT_TRUE(await(ProjectDbService::ensureDatabase(base), 30000).message.startsWith("User/password ditolak oleh MongoDB"));
}

TEST_F(ProvisionTest, WritesTheEnvironmentFileOfTheFramework) {
    const QString project = dir.filePath("p");
    ASSERT_TRUE(QDir().mkpath(project));
    auto cfg = config(ProjectDbEngine::postgres, "127.0.0.1", 5432, "ana", "s3cret pass", "shop");

    const QStringList next = await(ProjectDbService::applyToProject(cfg, "nextjs", project));
    EXPECT_EQ(next, (QStringList{"📄 .env.local dibuat baru",
                                 "✅ .env.local diisi: DB_HOST, DB_PORT, DB_DATABASE, DB_USERNAME, DB_PASSWORD, DATABASE_URL"}));
    QFile local(project + "/.env.local");
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    const Env written = readDotenv(QString::fromUtf8(local.readAll()));
    EXPECT_EQ(written.size(), 6);
    EXPECT_EQ(written.value(4), qMakePair(QString("DB_PASSWORD"), QString("s3cret pass")));
    EXPECT_EQ(QFile::permissions(project + "/.env.local") & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    EXPECT_FALSE(QFile::exists(project + "/.env"));

    QFile example(project + "/.env.example");
    ASSERT_TRUE(example.open(QIODevice::WriteOnly));
    example.write("APP_NAME=Shop\n#DB_CONNECTION=mysql\nDB_HOST=localhost\n");
    example.close();
    const QStringList laravel = await(ProjectDbService::applyToProject(cfg, "laravel", project));
    EXPECT_EQ(laravel.first(), "📄 .env dibuat dari .env.example");
    QFile env(project + "/.env");
    ASSERT_TRUE(env.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(env.readAll());
    EXPECT_TRUE(content.startsWith("APP_NAME=Shop\nDB_CONNECTION=pgsql\nDB_HOST=127.0.0.1\n")) << content.toStdString();
    env.close();

    // An existing file keeps its other lines; nothing is written for no database.
    cfg.dbPassword = "other";
    const QStringList update = await(ProjectDbService::applyToProject(cfg, "laravel", project));
    EXPECT_EQ(update.size(), 1);
    ASSERT_TRUE(env.open(QIODevice::ReadOnly));
    const Env after = readDotenv(QString::fromUtf8(env.readAll()));
    EXPECT_EQ(after.first(), qMakePair(QString("APP_NAME"), QString("Shop")));
    EXPECT_TRUE(after.contains(qMakePair(QString("DB_PASSWORD"), QString("other"))));
    EXPECT_TRUE(
        await(ProjectDbService::applyToProject(config(ProjectDbEngine::none, "", 0, "", "", ""), "laravel", project)).isEmpty());

    // A project folder that cannot hold the file: the failure is a report line.
    QFile notAFolder(dir.filePath("plain-file"));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    const QStringList unwritable = await(ProjectDbService::applyToProject(cfg, "python", notAFolder.fileName()));
    ASSERT_EQ(unwritable.size(), 2);
    EXPECT_TRUE(unwritable.last().startsWith("⚠ Gagal menulis .env: ")) << unwritable.last().toStdString();
    // An existing file that cannot be read fails the call instead of being replaced.
    const QString odd = dir.filePath("odd");
    ASSERT_TRUE(QDir().mkpath(odd + "/.env"));
    EXPECT_FALSE(testawait::failureOf(ProjectDbService::applyToProject(cfg, "python", odd)).isEmpty());
}

// The file holds the project's other settings: a write the disk does not finish is reported
// and the file keeps its lines.
TEST_F(ProvisionTest, AnEnvironmentFileTheDiskDoesNotTakeIsReportedAndKept) {
    const QString project = dir.filePath("p");
    ASSERT_TRUE(QDir().mkpath(project));
    const QByteArray before = "APP_NAME=Shop\nDB_PASSWORD=old\n";
    QFile env(project + "/.env");
    ASSERT_TRUE(env.open(QIODevice::WriteOnly));
    env.write(before);
    env.close();
    testfs::FailingFileSystem fs;
    fs.writeLimit = 10;
    const auto cfg = config(ProjectDbEngine::postgres, "127.0.0.1", 5432, "ana", "new", "shop");
    EXPECT_EQ(await(ProjectDbService::applyToProject(cfg, "laravel", project)),
              QStringList{"⚠ Gagal menulis .env: No space left on device"});
    ASSERT_TRUE(env.open(QIODevice::ReadOnly));
    EXPECT_EQ(env.readAll(), before);
    EXPECT_EQ(QDir(project).entryList(QDir::Files | QDir::Hidden), QStringList{".env"});
}

} // namespace

} // namespace project_db_service_test
