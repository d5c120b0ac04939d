#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

#include "domain/services/docker/docker_config.h"
#include "domain/services/docker/docker_templates.h"
#include "platform/preferences.h"
#include "support/qt_printers.h"

namespace docker_templates_test {

namespace {

using C = DockerConfig::Changes;

// Fixed credentials, so the expected files can hold them.
DockerConfig base()
{
    DockerConfig c;
    c.dbPassword = QStringLiteral("Fixed0db0Password");
    c.minioPassword = QStringLiteral("Fixed0minio0Password");
    return c;
}

DockerConfig with(std::function<void(C &)> edit)
{
    C c;
    edit(c);
    return base().copyWith(c);
}

struct GoldenRow {
    const char *name;
    DockerConfig config;
    const char *expected; // folder under golden/
};

std::vector<GoldenRow> goldenRows()
{
    return {
        {"defaults", base(), "defaults"},
        {"sqlite", with([](C &c) { c.dbEngine = "sqlite"; }), "sqlite"},
        {"none without redis", with([](C &c) { c.dbEngine = "none"; c.hasRedis = false; }), "none_without_redis"},
        {"mariadb 10.11", with([](C &c) { c.dbEngine = "mariadb"; c.dbVersion = "10.11"; }), "mariadb"},
        {"postgres 16", with([](C &c) { c.dbEngine = "postgres"; c.dbVersion = "16"; }), "postgres"},
        {"python My-Shop with Mailpit and MinIO", with([](C &c) {
             c.template_ = DockerTemplate::python;
             c.projectName = "My-Shop";
             c.hasMailpit = true;
             c.hasMinio = true;
         }),
         "python_shop"},
        {"queue worker under go", with([](C &c) { c.template_ = DockerTemplate::go; c.hasQueue = true; }), "go_queue"},
        {"reverb on port 8080", with([](C &c) { c.hasReverb = true; c.appPort = "8080"; }), "reverb"},
        {"scheduler writes pcntl twice", with([](C &c) { c.hasScheduler = true; }), "laravel_scheduler"},
        {"react", with([](C &c) { c.template_ = DockerTemplate::react; }), "frontend"},
        {"nextjs", with([](C &c) { c.template_ = DockerTemplate::nextjs; }), "frontend"},
        {"nuxtjs", with([](C &c) { c.template_ = DockerTemplate::nuxtjs; }), "frontend"},
        {"custom", with([](C &c) { c.template_ = DockerTemplate::custom; }), "custom"},
    };
}

QString goldenPath(const char *folder, const QString &file)
{
    return QStringLiteral(WF_TEST_SOURCE_DIR "/domain/services/docker/golden/") + QLatin1String(folder) + QLatin1Char('/') + file;
}

// The expected text, or empty when the row's folder has no such file (entrypoint.sh).
QString expectedText(const char *folder, const QString &file)
{
    QFile f(goldenPath(folder, file));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

TEST(DockerTemplates, EveryGoldenRowGivesTheExpectedFiles)
{
    for (const GoldenRow &row : goldenRows()) {
        SCOPED_TRACE(row.name);
        const QList<GeneratedFile> files = DockerFiles::all(row.config);
        ASSERT_EQ(files.size(), 5);
        for (const GeneratedFile &f : files) {
            SCOPED_TRACE(f.name.toStdString());
            EXPECT_EQ(f.text, expectedText(row.expected, f.name));
        }
    }
}

QString run(const QString &program, const QStringList &args, const QString &folder, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(2000);
        return QStringLiteral("timed out");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("exit %1: %2").arg(p.exitCode()).arg(QString::fromUtf8(p.readAll()));
    return {};
}

void writeText(const QString &path, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// The programs that read these files check what a hand-copied expected file would share with
// the code: an indentation or quoting slip.
TEST(DockerTemplates, RealProgramsAcceptEveryGoldenRow)
{
    const QString compose = QStandardPaths::findExecutable(QStringLiteral("docker-compose"));
    const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"), {"/usr/sbin", "/usr/bin"});
    const QString shellcheck = QStandardPaths::findExecutable(QStringLiteral("shellcheck"));
    if (compose.isEmpty() || nginx.isEmpty() || shellcheck.isEmpty())
        GTEST_SKIP() << "docker-compose, nginx or shellcheck is not installed";
    for (const GoldenRow &row : goldenRows()) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString d = dir.path();
        for (const GeneratedFile &f : DockerFiles::listed(row.config))
            writeText(d + QLatin1Char('/') + f.name, f.text);

        // Nothing listens on this socket, so no call could reach an engine.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DOCKER_HOST"), QStringLiteral("unix://") + d + QStringLiteral("/no-engine.sock"));
        EXPECT_EQ(run(compose, {"-f", "docker-compose.yml", "config", "-q"}, d, env), QString());

        // Its own prefix and wrapper, so nothing of the system's configuration is read.
        QDir(d).mkpath(QStringLiteral("logs"));
        writeText(d + QStringLiteral("/fastcgi_params"), {});
        writeText(d + QStringLiteral("/wrapper.conf"), QStringLiteral("pid %1/nginx.pid;\nerror_log %1/logs/error.log;\nevents {}\n"
                                                                      "http {\n  access_log off;\n  client_body_temp_path %1/body;\n"
                                                                      "  include %1/nginx.conf;\n}\n")
                                                           .arg(d));
        EXPECT_EQ(run(nginx, {"-t", "-q", "-p", d, "-c", d + "/wrapper.conf", "-e", d + "/logs/error.log"}, d), QString());

        if (QFile::exists(d + QStringLiteral("/entrypoint.sh"))) {
            EXPECT_EQ(run(QStringLiteral("sh"), {"-n", "entrypoint.sh"}, d), QString());
            EXPECT_EQ(run(shellcheck, {"entrypoint.sh"}, d), QString());
        }
    }
}

TEST(DockerTemplates, ListedFilesLeaveOutTheBlankEntrypoint)
{
    const struct {
        DockerTemplate t;
        QStringList names;
    } cases[] = {
        {DockerTemplate::laravel, {"Dockerfile", "docker-compose.yml", ".env.docker", "nginx.conf", "entrypoint.sh"}},
        {DockerTemplate::laravelApi, {"Dockerfile", "docker-compose.yml", ".env.docker", "nginx.conf", "entrypoint.sh"}},
        {DockerTemplate::go, {"Dockerfile", "docker-compose.yml", ".env.docker", "nginx.conf"}},
        {DockerTemplate::custom, {"Dockerfile", "docker-compose.yml", ".env.docker", "nginx.conf"}},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(DockerTemplates::textForm(tc.t).toStdString());
        QStringList names;
        for (const GeneratedFile &f : DockerFiles::listed(with([&](C &c) { c.template_ = tc.t; })))
            names << f.name;
        EXPECT_EQ(names, tc.names);
    }
}

TEST(DockerTemplates, PlaceholdersInTypedValuesStayAsTyped)
{
    // A value is inserted unchanged, even one that looks like a placeholder.
    const DockerConfig c = with([](C &c) { c.projectName = "{{appPort}}"; });
    EXPECT_TRUE(DockerFiles::compose(c).contains("container_name: {{appPort}}-app\n"));
}

TEST(DockerTemplates, TemplateNamesAndOrder)
{
    QStringList forms;
    for (DockerTemplate t : DockerTemplates::all())
        forms << DockerTemplates::textForm(t);
    EXPECT_EQ(forms, QStringList({"DockerTemplate.laravel", "DockerTemplate.laravelApi", "DockerTemplate.nodejs", "DockerTemplate.nextjs",
                                  "DockerTemplate.nuxtjs", "DockerTemplate.react", "DockerTemplate.go", "DockerTemplate.python",
                                  "DockerTemplate.custom"}));
    EXPECT_EQ(DockerTemplates::label(DockerTemplate::laravel), QString("Laravel (Full Stack)"));
    EXPECT_EQ(DockerTemplates::emoji(DockerTemplate::go), QString::fromUtf8("🐹"));
}

TEST(DockerTemplates, LineCountAndFileIcons)
{
    EXPECT_EQ(DockerFiles::lineCount("a\nb"), 2);
    EXPECT_EQ(DockerFiles::lineCount("a\nb\n"), 3); // a closing line break counts one more
    EXPECT_EQ(DockerFiles::lineCount(""), 1);
    using I = DockerFiles::FileIcon;
    const struct {
        const char *name;
        I icon;
    } icons[] = {{"Dockerfile", I::package}, {"docker-compose.yml", I::tree}, {"nginx.conf", I::globe},
                 {"entrypoint.sh", I::terminal}, {".env.docker", I::padlock}, {"compose.env", I::tree}, {"README", I::document}};
    for (const auto &tc : icons)
        EXPECT_EQ(DockerFiles::iconFor(tc.name), tc.icon) << tc.name;
}

TEST(DockerConfig, CopyWithReplacesOnlyWhatIsGiven)
{
    const DockerConfig a = base();
    const DockerConfig b = a.copyWith({.projectName = QString("shop"), .hasMinio = true});
    EXPECT_EQ(b.projectName, QString("shop"));
    EXPECT_TRUE(b.hasMinio);
    DockerConfig back = b;
    back.projectName = a.projectName;
    back.hasMinio = a.hasMinio;
    EXPECT_EQ(back, a);
    EXPECT_EQ(b.networkName(), QString("app-network"));
}

TEST(DockerConfig, EngineChangeResetsAVersionTheNewListLacks)
{
    const struct {
        const char *from, *fromVersion, *to, *expected;
    } cases[] = {
        {"mysql", "8.0", "postgres", "16"},
        {"mysql", "8.4", "mariadb", "11.4"},
        {"mariadb", "10.11", "mariadb", "10.11"},
        {"postgres", "15", "mysql", "8.0"},
        // a file engine writes no version; the server's stays for the way back
        {"mysql", "8.4", "sqlite", "8.4"},
        {"mysql", "8.4", "none", "8.4"},
    };
    for (const auto &tc : cases) {
        const DockerConfig c = with([&](C &c) { c.dbEngine = tc.from; c.dbVersion = tc.fromVersion; });
        EXPECT_EQ(DockerDatabase::withEngine(c, tc.to).dbVersion, QString(tc.expected)) << tc.from << " -> " << tc.to;
    }
    EXPECT_EQ(DockerDatabase::versions("sqlite"), QStringList{"latest"});
}

class DockerCredentialsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Preferences prefs{dir.filePath("prefs.ini")};
};

TEST_F(DockerCredentialsTest, ShippedSettingsDrawFreshPasswords)
{
    const DockerConfig a = DockerCredentials::defaults(prefs);
    const DockerConfig b = DockerCredentials::defaults(prefs);
    EXPECT_NE(a.dbPassword, b.dbPassword);
    EXPECT_NE(a.minioPassword, b.minioPassword);
    EXPECT_EQ(a.dbUser, QString("appuser"));
    EXPECT_EQ(a.minioUser, QString("quvelbrast"));
    for (const QString &p : {a.dbPassword, a.minioPassword}) {
        EXPECT_EQ(p.size(), 20);
        for (QChar ch : p)
            EXPECT_TRUE(ch.isLetterOrNumber() && ch.unicode() < 128) << p.toStdString();
    }
    EXPECT_NE(a.minioPassword, QString("quvelbrast"));
    const DockerConfig all = a.copyWith({.hasMailpit = true, .hasMinio = true});
    for (const GeneratedFile &f : DockerFiles::all(all))
        EXPECT_FALSE(f.text.contains("quokka")) << f.name.toStdString();
}

TEST_F(DockerCredentialsTest, ConfiguredSettingsAreUsedAsTheyAre)
{
    prefs.setString(DockerCredentials::kDbUserKey, "shopuser");
    prefs.setString(DockerCredentials::kDbPasswordKey, "our-own pass");
    prefs.setString(DockerCredentials::kMinioUserKey, "store");
    prefs.setString(DockerCredentials::kMinioPasswordKey, "store-secret");
    const DockerConfig c = DockerCredentials::defaults(prefs);
    EXPECT_EQ(c.dbUser, QString("shopuser"));
    EXPECT_EQ(c.dbPassword, QString("our-own pass"));
    EXPECT_EQ(c.minioUser, QString("store"));
    EXPECT_EQ(c.minioPassword, QString("store-secret"));
}

} // namespace

} // namespace docker_templates_test
