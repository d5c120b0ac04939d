// New projects created through the workspace: the wizard answered in place, the scaffolding run
// by the real shell with real git, go, python3 and cargo (offline, everything under the test's
// folder), recording stand-ins for composer, npm and php, the harness's MariaDB, and Stop and
// the screen's end in the middle of a run.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

#include "../../../domain/services/local_terminal/local_terminal_fakes.h"
#include "code_editor_test_hooks.h"
#include "core/l10n/app_strings.h"
#include "domain/services/db/project_db_service.h"
#include "domain/services/db/session_factory.h"
#include "new_project_test_files.h"
#include "platform/preferences.h"
#include "platform/streaming_process.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/screens/code_editor/new_project_db_section.h"
#include "presentation/screens/code_editor/new_project_progress_dialog.h"
#include "presentation/screens/code_editor/new_project_wizard_dialog.h"
#include "presentation/widgets/code_editor_control/editor_theme.h"
#include "presentation/widgets/floating_message.h"
#include "support/await.h"
#include "support/loopback_peers.h"
#include "support/test_env.h"

namespace new_project_run_test {

using namespace NewProject;

namespace {

using new_project_test_files::readAll;
using new_project_test_files::writeScript;

// Runs a program to its end (at most 120 s); its standard output, or "<failed: ...>".
QString run(const QString &program, const QStringList &args, const QString &folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return "<failed: " + QString::fromUtf8(p.readAllStandardError()) + ">";
    return QString::fromUtf8(p.readAllStandardOutput());
}

class NewProjectRunTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        ASSERT_TRUE(tmp.isValid());
        editor_theme_testing::reset();
        NewProjectWizardDialog::setFadeMsForTesting(0);
        parent = tmp.filePath("parent");
        ASSERT_TRUE(QDir().mkpath(parent));
        const QString bin = tmp.filePath("bin");
        log = tmp.filePath("calls.log");
        // composer makes the folder it is asked to create; php answers like a migration.
        composer = bin + "/composer";
        writeScript(composer, "echo \"composer $*\" >> '" + log.toUtf8() +
                                  "'\n[ \"$1\" = create-project ] && eval \"mkdir -p -- \\\"\\${$#}\\\"\"\nexit 0\n");
        php = bin + "/php";
        writeScript(php,
                    "echo \"php@$(basename \"$PWD\") $*\" >> '" + log.toUtf8() + "'\necho 'Migrated: 2024_01_01_create_users'\n");
        npm = bin + "/npm";
        writeScript(npm, "echo \"npm@$(basename \"$PWD\") $*\" >> '" + log.toUtf8() + "'\n");
        places = Places::withHome(tmp.filePath("home"));
        places.path = bin + ":" + kFixedPath;
        places.composer.prepend(composer);
        places.php.prepend(php);
        places.npm.prepend(npm);
        // Go and cargo work offline with every cache in the test's folder.
        for (const char *name : {"GOPATH", "GOCACHE", "GOFLAGS", "GOPROXY", "CARGO_HOME", "CARGO_NET_OFFLINE"})
            saved.append({name, qgetenv(name)});
        qputenv("GOPATH", tmp.filePath("go").toUtf8());
        qputenv("GOCACHE", tmp.filePath("gocache").toUtf8());
        qputenv("GOFLAGS", "-mod=mod");
        qputenv("GOPROXY", "off");
        qputenv("CARGO_HOME", tmp.filePath("cargo").toUtf8());
        qputenv("CARGO_NET_OFFLINE", "true");
        fakeLog = std::make_shared<ltermtest::FakePtyLog>();
    }
    void TearDown() override {
        delete screen.data();
        for (const auto &[name, value] : saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
        editor_theme_testing::reset();
        ProjectDbService::setLimitsForTesting(900, 12000);
    }
    CodeEditorScreen *open() {
        CodeEditorScreen::Hooks hooks;
        hooks.stopGraceMs = 300;
        hooks = codeeditortest::quietHooks(std::move(hooks), fakeLog);
        hooks.newProjectPlaces = places;
        screen = new CodeEditorScreen(std::move(hooks));
        screen->resize(1100, 820);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen));
        return screen;
    }
    // The wizard, filled in by `fill`, then Create: the run's future.
    QFuture<void> create(const QString &framework, const QString &name,
                         const std::function<void(NewProjectWizardDialog *)> &fill = {}) {
        QFuture<void> f = screen->showNewProjectWizard();
        settle();
        auto *w = screen->findChild<NewProjectWizardDialog *>();
        EXPECT_TRUE(w);
        if (!w) return f;
        w->selectFramework(*findFramework(framework));
        w->nameField()->setText(name);
        w->folderField()->setText(parent);
        if (fill) fill(w);
        w->create();
        settle();
        return f;
    }
    QFuture<void> custom(const QString &name, const QString &command) {
        return create("custom", name, [command](NewProjectWizardDialog *w) { w->customCommandField()->setText(command); });
    }
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    NewProjectProgressDialog *progress() const {
        NewProjectProgressDialog *last = nullptr;
        for (auto *d : screen->findChildren<NewProjectProgressDialog *>()) last = d;
        return last;
    }
    QStringList lines() const { return progress() ? progress()->lines() : QStringList{"<no dialog>"}; }
    QString title() const { return progress()->findChild<QLabel *>("npProgressTitle")->text(); }
    QStringList runLog() const {
        QStringList out;
        for (const TermLine &l : screen->state().runLog) out << l.text;
        return out;
    }
    bool waitDone(QFuture<void> f, int ms = 120000) { return async::waitFor(f, ms) && progress() && progress()->isDone(); }

    QTemporaryDir tmp;
    QString parent, log, composer, php, npm;
    Places places;
    QList<QPair<const char *, QByteArray>> saved;
    QPointer<CodeEditorScreen> screen;
    std::shared_ptr<ltermtest::FakePtyLog> fakeLog;
};

} // namespace

TEST_F(NewProjectRunTest, GoPythonAndRustProjectsAreCreatedOfflineAndEnterTheRecentList) {
    open();
    ASSERT_TRUE(waitDone(create("golang", "hello-go")));
    EXPECT_EQ(progress()->status(), 0) << lines().join('\n').toStdString();
    EXPECT_EQ(screen->state().mode, EditorMode::local);
    const QString go = parent + "/hello-go";
    EXPECT_EQ(run("/usr/bin/go", {"run", "."}, go), "Hello, hello-go!\n");

    ASSERT_TRUE(waitDone(create("python", "py app")));
    EXPECT_EQ(progress()->status(), 0) << lines().join('\n').toStdString();
    EXPECT_EQ(readAll(parent + "/py app/README.md"), "# py app\n");
    EXPECT_EQ(run(parent + "/py app/.venv/bin/python", {"main.py"}, parent + "/py app"), "Hello from py app\n");

    ASSERT_TRUE(waitDone(create("rust", "rbin")));
    EXPECT_EQ(progress()->status(), 0) << lines().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(parent + "/rbin/src/main.rs").isFile());
    ASSERT_TRUE(waitDone(create("rust", "rlib", [](NewProjectWizardDialog *w) { w->setOption("lib"); })));
    EXPECT_EQ(progress()->status(), 0) << lines().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(parent + "/rlib/src/lib.rs").isFile());

    const QStringList header = lines().mid(0, 5);
    EXPECT_EQ(header[0], "🚀 Membuat project: rlib");
    EXPECT_EQ(header[1], "📁 Parent: " + parent);
    EXPECT_TRUE(header[2].startsWith("🔧 Command: ")) << header[2].toStdString(); // "Stable (Latest)" shows no version line
    EXPECT_EQ(header[3], QString(52, QChar(0x2500)));
    EXPECT_EQ(lines().last(), "✅ Selesai! Project berhasil dibuat.");
    EXPECT_EQ(title(), "✅ " + AppStrings::of("ce_project_created"));
    const QStringList recents = {parent + "/rlib", parent + "/rbin", parent + "/py app", parent + "/hello-go"};
    EXPECT_EQ(screen->state().recentLocal, recents);
    EXPECT_EQ(Preferences::instance().getStringList("local_dev_recents").value_or(QStringList()), recents);
    // Every line also went to the run log.
    EXPECT_TRUE(runLog().contains("🚀 Membuat project: hello-go"));
}

TEST_F(NewProjectRunTest, TheRecentListKeepsTenAndDoesNotMoveAKnownProject) {
    QStringList before;
    for (int i = 0; i < 10; ++i) before << QStringLiteral("/elsewhere/p%1").arg(i);
    before[2] = parent + "/kept";
    (void)Preferences::instance().setStringList("local_dev_recents", before);
    open();
    ASSERT_TRUE(waitDone(custom("kept", "mkdir -p")));
    EXPECT_EQ(screen->state().recentLocal, before);
    ASSERT_TRUE(waitDone(custom("fresh", "mkdir -p")));
    QStringList after = QStringList{parent + "/fresh"} + before.mid(0, 9);
    EXPECT_EQ(screen->state().recentLocal, after);
    EXPECT_EQ(Preferences::instance().getStringList("local_dev_recents").value_or(QStringList()), after);
}

TEST_F(NewProjectRunTest, AFailingScaffoldEndsFailedWithTheTipAndRecordsNothing) {
    open();
    auto f = create("custom", "broken",
                    [](NewProjectWizardDialog *w) { w->customCommandField()->setText("sh -c 'echo broken tool >&2; exit 7'"); });
    // Outside taps and Escape leave the dialog open.
    ASSERT_TRUE(progress());
    EXPECT_FALSE(progress()->isDismissible());
    EXPECT_LE(progress()->panel()->width(), 580);
    EXPECT_LE(progress()->panel()->height(), 480);
    ASSERT_TRUE(waitDone(f));
    EXPECT_EQ(progress()->status(), 7);
    const QStringList l = lines();
    EXPECT_TRUE(l.contains("broken tool"));
    EXPECT_EQ(l.mid(l.size() - 3), (QStringList{QString(52, QChar(0x2500)), "❌ Gagal (exit code: 7)",
                                                "⚠ Tip: Pastikan composer/node/go tersedia di sistem."}));
    EXPECT_EQ(title(), "❌ " + AppStrings::of("ce_project_create_failed"));
    EXPECT_TRUE(progress()->findChild<QPushButton *>("npProgressClose")->isVisibleTo(progress()));
    EXPECT_FALSE(progress()->findChild<QPushButton *>("npProgressOpen")->isVisibleTo(progress()));
    EXPECT_TRUE(screen->state().recentLocal.isEmpty());
    EXPECT_FALSE(Preferences::instance().getStringList("local_dev_recents").has_value());
    EXPECT_FALSE(screen->state().serverRunning);
    QTest::keyClick(progress(), Qt::Key_Escape);
    QTest::mouseClick(progress(), Qt::LeftButton, {}, QPoint(3, 3));
    settle();
    ASSERT_TRUE(progress());
    progress()->findChild<QPushButton *>("npProgressClose")->click();
    settle();
    EXPECT_FALSE(progress());
}

TEST_F(NewProjectRunTest, AParentFolderIsMadeAndOneThatCannotBeSaysWhy) {
    open();
    parent = tmp.filePath("new/deeper");
    ASSERT_TRUE(waitDone(custom("x", "mkdir -p")));
    EXPECT_TRUE(runLog().contains("📁 Folder dibuat: " + parent));
    EXPECT_TRUE(QFileInfo(parent + "/x").isDir());
    progress()->close();
    settle();

    QFile blocker(tmp.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    parent = tmp.filePath("file/sub");
    auto f = custom("y", "mkdir -p");
    ASSERT_TRUE(async::waitFor(f, 5000));
    EXPECT_FALSE(progress());
    EXPECT_TRUE(FloatingMessage::current(screen).startsWith(AppStrings::of("ce_failed_create_folder") + ": "))
        << FloatingMessage::current(screen).toStdString();
}

TEST_F(NewProjectRunTest, ARefusedMySqlGivesItsWarningTheEnvironmentFileAndTheSkipLine) {
    const int closed = testpeers::closedPort();
    const QString secret = "Pw-S3cret!xyz";
    open();
    auto f = create("nodejs", "api", [&](NewProjectWizardDialog *w) {
        w->dbSection()->selectDbEngine(ProjectDbEngine::mysql);
        w->dbSection()->portField()->setText(QString::number(closed));
        w->dbSection()->passwordField()->setText(secret);
    });
    ASSERT_TRUE(waitDone(f));
    EXPECT_EQ(progress()->status(), 0);
    EXPECT_EQ(title(), "✅ " + AppStrings::of("ce_project_created"));
    const QStringList l = lines();
    const int db = int(l.indexOf("🗄 Menyiapkan database MySQL..."));
    ASSERT_GT(db, 0) << l.join('\n').toStdString();
    EXPECT_EQ(
        l.mid(db + 1),
        (QStringList{"⚠ MySQL di 127.0.0.1:" + QString::number(closed) +
                         " tidak merespons. Coba nyalakan dulu: " + ProjectDbService::startCommand(ProjectDbEngine::mysql),
                     "📄 .env dibuat baru", "✅ .env diisi: DB_HOST, DB_PORT, DB_DATABASE, DB_USERNAME, DB_PASSWORD, DATABASE_URL",
                     "⚠ Migrasi & pemasangan driver dilewati karena database belum siap."}));
    EXPECT_EQ(readAll(log), "npm@api init -y\nnpm@api install express\n");
    EXPECT_TRUE(readAll(parent + "/api/.env").contains("DB_PASSWORD=" + secret.toUtf8()));
    // The password goes into the environment file only.
    for (const QString &line : l + runLog()) EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    EXPECT_EQ(screen->state().recentLocal.value(0), parent + "/api");
}

TEST_F(NewProjectRunTest, LaravelRunsItsMigrationsOnAReadyDatabase) {
    WF_REQUIRE_SERVER(server, "mariadb");
    const QString name = QStringLiteral("wf_np_%1").arg(QRandomGenerator::global()->generate() % 1000000);
    open();
    auto f = create("laravel", "shop", [&](NewProjectWizardDialog *w) {
        w->dbSection()->selectDbEngine(ProjectDbEngine::mysql);
        w->dbSection()->hostField()->setText(server.host);
        w->dbSection()->portField()->setText(QString::number(server.port));
        w->dbSection()->userField()->setText(server.user);
        w->dbSection()->passwordField()->setText(server.password);
        w->dbSection()->nameField()->setText(name);
    });
    ASSERT_TRUE(waitDone(f));
    const QStringList l = lines();
    EXPECT_EQ(progress()->status(), 0) << l.join('\n').toStdString();
    EXPECT_TRUE(l.contains("✅ Database \"" + name + "\" berhasil dibuat.")) << l.join('\n').toStdString();
    const int migrate = int(l.indexOf("▶ " + php + " artisan migrate --force --no-interaction"));
    ASSERT_GT(migrate, 0) << l.join('\n').toStdString();
    EXPECT_EQ(l.mid(migrate + 1), (QStringList{"Migrated: 2024_01_01_create_users", "✅ Selesai"}));
    EXPECT_EQ(readAll(log), "composer create-project laravel/laravel shop\nphp@shop artisan migrate --force --no-interaction\n");
    const QByteArray env = readAll(parent + "/shop/.env");
    EXPECT_TRUE(env.contains("DB_CONNECTION=mysql\n") && env.contains("DB_DATABASE=" + name.toUtf8())) << env.toStdString();
    if (!server.password.isEmpty()) {
        for (const QString &line : l + runLog()) EXPECT_FALSE(line.contains(server.password)) << line.toStdString();
    }

    auto session = SessionFactory::create(ProjectDbEngines::sessionEngine(ProjectDbEngine::mysql));
    ProjectDbConfig admin;
    admin.engine = ProjectDbEngine::mysql;
    admin.dbHost = server.host;
    admin.port = server.port;
    admin.dbUsername = server.user;
    admin.dbPassword = server.password;
    testawait::await(session->connect(admin.toProfile()), 30000);
    testawait::await(session->dropDatabase(name), 30000);
    testawait::await(session->dispose());
}

TEST_F(NewProjectRunTest, AStarterIsClonedAfterTheOptionEnd) {
    // A bare repository with one commit, cloned through a file address.
    const QString work = tmp.filePath("work"), bare = tmp.filePath("starter.git");
    ASSERT_TRUE(QDir().mkpath(work));
    ASSERT_FALSE(run("/usr/bin/git", {"init", "-q", "-b", "main"}, work).startsWith("<failed"));
    QFile readme(work + "/README.md");
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    readme.write("starter\n");
    readme.close();
    ASSERT_FALSE(run("/usr/bin/git", {"add", "."}, work).startsWith("<failed"));
    ASSERT_FALSE(
        run("/usr/bin/git", {"-c", "user.name=t", "-c", "user.email=t@e", "commit", "-qm", "one"}, work).startsWith("<failed"));
    ASSERT_FALSE(run("/usr/bin/git", {"clone", "-q", "--bare", work, bare}, tmp.path()).startsWith("<failed"));
    const QString marker = tmp.filePath("pwned");
    (void)Preferences::instance().setStringList(
        "custom_bp_golang", {"Local|||file://" + bare + "|||", "Evil|||--upload-pack=touch " + marker + "|||"});
    open();
    const auto pick = [](const QString &which) {
        return [which](NewProjectWizardDialog *w) {
            w->setStarterMode(true);
            for (const Boilerplate &b : w->savedStarters())
                if (b.name == which) w->chooseStarter(b);
        };
    };
    ASSERT_TRUE(waitDone(create("golang", "cloned", pick("Local"))));
    EXPECT_EQ(progress()->status(), 0) << lines().join('\n').toStdString();
    EXPECT_EQ(readAll(parent + "/cloned/README.md"), "starter\n");
    EXPECT_TRUE(lines().contains("✅ Boilerplate cloned ke cloned"));
    // An address that looks like an option is only ever an address.
    ASSERT_TRUE(waitDone(create("golang", "evil", pick("Evil"))));
    EXPECT_NE(progress()->status(), 0);
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(NewProjectRunTest, AChildThatReadsItsInputEnds) {
    open();
    auto f = custom("asked", "cat >/dev/null; read answer; mkdir -p");
    ASSERT_TRUE(waitDone(f, 20000));
    EXPECT_EQ(progress()->status(), 0);
    EXPECT_TRUE(QFileInfo(parent + "/asked").isDir());
}

TEST_F(NewProjectRunTest, StopEndsTheScaffoldingStep) {
    open();
    screen->setLocalRoot(tmp.path()); // the workspace's Run button needs an open project
    auto f = custom("slow", "sleep 30; mkdir -p");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().serverRunning; }, 10000));
    const qint64 pid = screen->state().serverProcess->processId();
    settle();
    QPushButton *stop = nullptr;
    for (QPushButton *b : screen->findChildren<QPushButton *>("ceRunButton"))
        if (b->isVisibleTo(screen)) stop = b;
    ASSERT_TRUE(stop);
    EXPECT_TRUE(stop->property("running").toBool());
    stop->click();
    ASSERT_TRUE(waitDone(f, 10000));
    EXPECT_EQ(progress()->status(), -SIGTERM);
    EXPECT_TRUE(lines().contains(QStringLiteral("❌ Gagal (exit code: -%1)").arg(SIGTERM)));
    EXPECT_FALSE(screen->state().serverRunning);
    EXPECT_FALSE(QFileInfo::exists(parent + "/slow"));
    EXPECT_TRUE(screen->state().recentLocal.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(pid_t(pid), 0) != 0; }, 5000));
}

// The creation takes the one process slot: a server still running there is stopped first,
// not left running with no way to stop it.
TEST_F(NewProjectRunTest, ARunningServerIsStoppedBeforeTheCreationTakesTheSlot) {
    open();
    screen->setLocalRoot(tmp.path());
    screen->runServer(QStringLiteral("sleep 30"), tmp.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().serverRunning; }, 10000));
    const qint64 server = screen->state().serverProcess->processId();
    auto f = custom("after", "mkdir -p");
    ASSERT_TRUE(waitDone(f, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(pid_t(server), 0) != 0; }, 5000));
    EXPECT_EQ(progress()->status(), 0);
}

TEST_F(NewProjectRunTest, TheScreenDisposedMidRunEndsItSilently) {
    open();
    auto f = custom("gone", "sleep 30; mkdir -p");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().serverRunning; }, 10000));
    const qint64 pid = screen->state().serverProcess->processId();
    delete screen.data();
    EXPECT_TRUE(async::waitFor(f, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(pid_t(pid), 0) != 0; }, 5000));
    settle();
    EXPECT_FALSE(QFileInfo::exists(parent + "/gone"));
    EXPECT_FALSE(Preferences::instance().getStringList("local_dev_recents").has_value());
}

TEST_F(NewProjectRunTest, OpenProjectOpensTheTree) {
    open();
    auto f = custom("opened", "sh -c 'mkdir -p \"$0\" && echo hi > \"$0/readme.txt\"'");
    ASSERT_TRUE(waitDone(f));
    EXPECT_EQ(progress()->status(), 0);
    QPushButton *openProject = progress()->findChild<QPushButton *>("npProgressOpen");
    ASSERT_TRUE(openProject->isVisibleTo(progress()));
    openProject->click();
    settle();
    EXPECT_FALSE(progress());
    const QString project = parent + "/opened";
    EXPECT_EQ(screen->state().localRoot.value_or(""), project);
    EXPECT_EQ(screen->state().localExpanded, QSet<QString>{project});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const LocalEntry &e : screen->state().localEntries)
                if (e.path.endsWith("/readme.txt")) return true;
            return false;
        },
        10000));
}

} // namespace new_project_run_test
