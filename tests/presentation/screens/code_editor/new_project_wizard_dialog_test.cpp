// The new-project wizard offscreen over a window of its own: its opening state, the Create
// rules, the template sections, saved starters, the default folder under an injected home, and
// the database section against the harness's servers and a closed port.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/project_db_service.h"
#include "domain/services/db/session_factory.h"
#include "platform/preferences.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/code_editor/new_project_db_section.h"
#include "presentation/screens/code_editor/new_project_wizard_dialog.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/loopback_peers.h"
#include "support/mongo_wire_server.h"

namespace new_project_wizard_dialog_test {

using namespace NewProject;
using testawait::await;

namespace {

QString text(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

class WizardTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        ASSERT_TRUE(tmp.isValid());
        home = tmp.filePath("home");
        ASSERT_TRUE(QDir().mkpath(home));
        NewProjectWizardDialog::setFadeMsForTesting(0);
        host = new QWidget;
        host->resize(1000, 900);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    }
    void TearDown() override {
        delete host.data();
        FilePicker::setAnswerForTesting({});
        ProjectDbService::setProgramRoot(QString());
        ProjectDbService::setLimitsForTesting(900, 12000);
        AppStoresTest::TearDown();
    }
    // The dialog, and where its answer lands.
    NewProjectWizardDialog *open() {
        settle();
        answer = NewProjectWizardDialog::ask(host, Places::withHome(home));
        dialog = host->findChild<NewProjectWizardDialog *>();
        settle();
        return dialog;
    }
    std::optional<WizardResult> created() {
        dialog->create();
        settle();
        if (!answer.isFinished()) return std::nullopt;
        return answer.result();
    }
    // Queued shows of new rows and deletions of closed dialogs.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QPushButton *button(const QString &name) const { return dialog->findChild<QPushButton *>(name); }
    QStringList chipTexts(const QString &name, bool chosenOnly = false) const {
        settle();
        QStringList out;
        for (QPushButton *b : dialog->findChildren<QPushButton *>(name)) {
            if (!b->isVisibleTo(dialog) || (chosenOnly && !b->property("chosen").toBool())) continue;
            if (QLabel *l = b->findChild<QLabel *>("npVersionLabel"))
                out << l->text();
            else
                out << b->text();
        }
        return out;
    }
    NewProjectDbSection *db() const { return dialog->dbSection(); }
    QString probeAndPrepare(ProjectDbEngine engine, const QString &host, int port, const QString &user, const QString &password);
    // The shown widgets of the name (rows of an earlier rebuild wait for their deletion).
    template <typename T = QWidget> QList<T *> shown(const QString &name) const {
        settle();
        QList<T *> out;
        for (T *w : dialog->findChildren<T *>(name))
            if (w->isVisibleTo(dialog)) out << w;
        return out;
    }

    QTemporaryDir tmp;
    QString home;
    QPointer<QWidget> host;
    QPointer<NewProjectWizardDialog> dialog;
    QFuture<std::optional<WizardResult>> answer;
};

} // namespace

TEST_F(WizardTest, OpensOnLaravelAndCreateReturnsWhatIsShown) {
    open();
    ASSERT_TRUE(dialog);
    EXPECT_LE(dialog->panel()->width(), 580);
    EXPECT_LE(dialog->panel()->height(), 680);
    EXPECT_EQ(dialog->framework().id, "laravel");
    EXPECT_EQ(dialog->nameField()->text(), "my-laravel-app");
    EXPECT_EQ(chipTexts("npOptionChip", true), QStringList{"Blank"});
    EXPECT_EQ(chipTexts("npVersionChip"), (QStringList{"13.x", "12.x", "11.x", "10.x", "9.x"}));
    EXPECT_TRUE(chipTexts("npVersionChip", true).isEmpty());
    // Only the newest chip carries the badge.
    EXPECT_EQ(dialog->findChildren<QLabel *>("npLatestBadge").size(), 1);
    EXPECT_EQ(dialog->findChild<ElidedLabel *>("npHeaderCommand")->fullText(), "composer create-project laravel/laravel");
    EXPECT_EQ(dialog->previewCommand(), "$ composer create-project laravel/laravel my-laravel-app");
    EXPECT_EQ(dialog->createButton()->text(), text("ce_create_project"));
    EXPECT_TRUE(db()->isVisibleTo(dialog));
    EXPECT_EQ(db()->engine(), ProjectDbEngine::none);

    const auto r = created();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->projectName, "my-laravel-app");
    EXPECT_EQ(r->parentPath, home);
    EXPECT_EQ(r->frameworkId, "laravel");
    EXPECT_EQ(r->option, "blank");
    EXPECT_EQ(r->version, "");
    EXPECT_FALSE(r->boilerplateUrl || r->customCommand);
    EXPECT_EQ(r->dbConfig.engine, ProjectDbEngine::none);
    EXPECT_EQ(Preferences::instance().getString("last_project_parent_path").value_or(""), home);
    EXPECT_FALSE(dialog); // closed
}

TEST_F(WizardTest, CreateRefusesSilentlyExceptForTheFolderAndTheName) {
    open();
    dialog->nameField()->clear();
    dialog->folderField()->clear();
    EXPECT_FALSE(created());
    EXPECT_FALSE(dialog->folderError());

    dialog->nameField()->setText("shop");
    dialog->folderField()->setText("   ");
    EXPECT_FALSE(created());
    EXPECT_EQ(dialog->folderError().value_or(""), text("ce_parent_folder_required"));
    EXPECT_TRUE(dialog->findChild<QWidget *>("npFolderError")->isVisibleTo(dialog));
    dialog->folderField()->setText(tmp.path());
    EXPECT_FALSE(dialog->folderError());

    // A name that is not one folder name is refused, and says why under the field.
    for (const char *bad : {"../outside", "a/b", "..", "-rf", "two\nlines"}) {
        dialog->nameField()->setText(QString::fromUtf8(bad));
        EXPECT_FALSE(created()) << bad;
        EXPECT_TRUE(dialog->nameError().has_value()) << bad;
        EXPECT_TRUE(dialog->findChild<QWidget *>("npNameError")->isVisibleTo(dialog));
    }
    dialog->nameField()->setText("fine");
    EXPECT_FALSE(dialog->nameError());

    // A folder of that name is there already: its files would be overwritten.
    ASSERT_TRUE(QDir(tmp.path()).mkdir("taken"));
    dialog->nameField()->setText("taken");
    EXPECT_FALSE(created());
    EXPECT_TRUE(dialog->nameError().has_value());
    dialog->nameField()->setText("fine");

    dialog->selectFramework(*findFramework("custom"));
    EXPECT_EQ(dialog->nameField()->text(), "my-project");
    dialog->customCommandField()->setText("   ");
    EXPECT_FALSE(created());
    dialog->customCommandField()->setText("  rails new ");
    EXPECT_EQ(dialog->previewCommand(), "$   rails new  my-project");
    const auto r = created();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->customCommand.value_or(""), "rails new");
    EXPECT_EQ(r->option, "");
}

TEST_F(WizardTest, TemplatesShowTheirOptionsVersionsAndStarters) {
    open();
    dialog->selectFramework(*findFramework("python"));
    EXPECT_EQ(chipTexts("npOptionChip"), (QStringList{"venv", "FastAPI", "Django", "Flask"}));
    EXPECT_EQ(chipTexts("npOptionChip", true), QStringList{"venv"});
    EXPECT_EQ(dialog->version(), "3.14 (Latest)");
    EXPECT_EQ(chipTexts("npVersionChip", true), QStringList{"3.14"});
    for (QPushButton *b : dialog->findChildren<QPushButton *>("npOptionChip"))
        if (b->text() == "FastAPI") b->click();
    dialog->nameField()->setText("api");

    // Another template, and the same one again, puts the default name back.
    dialog->selectFramework(*findFramework("rust"));
    dialog->nameField()->setText("typed");
    dialog->selectFramework(*findFramework("rust"));
    EXPECT_EQ(dialog->nameField()->text(), "my-rust-app");
    for (QPushButton *b : dialog->findChildren<QPushButton *>("npVersionChip"))
        if (b->property("version") == "Nightly") b->click();
    EXPECT_EQ(dialog->previewCommand(), "$ cargo new +nightly my-rust-app");

    dialog->selectFramework(*findFramework("python"));
    for (QPushButton *b : dialog->findChildren<QPushButton *>("npOptionChip"))
        if (b->text() == "FastAPI") b->click();
    auto r = created();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->option, "fastapi");
    EXPECT_EQ(r->version, "3.14 (Latest)");

    open();
    dialog->selectFramework(*findFramework("golang"));
    EXPECT_FALSE(dialog->findChild<QWidget *>("npStarterHint")->isHidden());
    dialog->findChild<QAbstractButton *>("npStarterSwitch")->click();
    ASSERT_TRUE(dialog->starter());
    const Boilerplate first = findFramework("golang")->boilerplates.first();
    EXPECT_EQ(dialog->starter()->name, "Go Clean Architecture");
    EXPECT_EQ(shown("npStarterRow").size(), 4);
    EXPECT_FALSE(dialog->findChild<QWidget *>("npVersionScroll")->isVisibleTo(dialog));
    EXPECT_EQ(chipTexts("npVersionChip"), QStringList());
    EXPECT_EQ(dialog->createButton()->text(), text("ce_clone_boilerplate"));
    EXPECT_EQ(dialog->previewCommand(), "$ git clone " + first.url + " my-go-app");
    EXPECT_EQ(dialog->findChild<ElidedLabel *>("npHeaderCommand")->fullText(), "git clone " + first.url);
    EXPECT_EQ(shown<ElidedLabel>("npStarterUrl").first()->fullText(), shortUrl(first.url));
    r = created();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->boilerplateUrl.value_or(""), first.url);

    // Templates without starters or a database hide those sections.
    open();
    dialog->selectFramework(*findFramework("custom"));
    EXPECT_FALSE(dialog->findChild<QAbstractButton *>("npStarterSwitch")->isVisibleTo(dialog));
    EXPECT_FALSE(db()->isVisibleTo(dialog));
}

TEST_F(WizardTest, SavedStartersLoadSaveAndDelete) {
    (void)Preferences::instance().setStringList("custom_bp_golang", {"Bare entry", "Mine|||https://github.com/me/api.git|||"});
    open();
    dialog->selectFramework(*findFramework("golang"));
    ASSERT_EQ(dialog->savedStarters().size(), 2);
    EXPECT_EQ(dialog->savedStarters()[0], (Boilerplate{"Bare entry", "", ""}));
    dialog->setStarterMode(true);
    EXPECT_EQ(shown("npSavedRow").size(), 2);

    // A second save of a stored address stores nothing and shows the stored row as chosen.
    dialog->openAddForm(true);
    EXPECT_TRUE(dialog->findChild<QWidget *>("npAddForm")->isVisibleTo(dialog));
    EXPECT_FALSE(dialog->findChild<QWidget *>("npAddTile")->isVisibleTo(dialog));
    dialog->addNameField()->setText("  Again ");
    dialog->addUrlField()->setText(" https://github.com/me/api.git ");
    button("npAddSave")->click();
    EXPECT_EQ(Preferences::instance().getStringList("custom_bp_golang")->size(), 2);
    EXPECT_EQ(dialog->starter()->url, "https://github.com/me/api.git");
    EXPECT_FALSE(dialog->addFormOpen());
    EXPECT_TRUE(dialog->addUrlField()->text().isEmpty());

    dialog->openAddForm(true);
    dialog->addNameField()->setText("New");
    dialog->addUrlField()->setText("https://github.com/me/new.git");
    dialog->addDescriptionField()->setText(" short ");
    button("npAddSave")->click();
    EXPECT_EQ(Preferences::instance().getStringList("custom_bp_golang")->last(), "New|||https://github.com/me/new.git|||short");
    EXPECT_EQ(dialog->savedStarters().size(), 3);

    // Deleting the chosen one leaves starter mode on with nothing chosen: Create waits.
    dialog->deleteCustomBoilerplate(*dialog->starter());
    EXPECT_EQ(dialog->savedStarters().size(), 2);
    EXPECT_TRUE(dialog->starterMode());
    EXPECT_FALSE(dialog->starter());
    EXPECT_FALSE(created());
    dialog->deleteCustomBoilerplate(dialog->savedStarters()[0]);
    EXPECT_EQ(Preferences::instance().getStringList("custom_bp_golang").value(), QStringList{"Mine|||https://github.com/me/api.git|||"});
    dialog->setStarterMode(false);
    EXPECT_TRUE(created());
}

TEST_F(WizardTest, TheDefaultFolderComesFromTheRememberedOneOrTheHome) {
    // A remembered folder that exists wins.
    const QString remembered = tmp.filePath("projects");
    ASSERT_TRUE(QDir().mkpath(remembered));
    (void)Preferences::instance().setString("last_project_parent_path", remembered);
    open();
    EXPECT_EQ(dialog->folderField()->text(), remembered);
    dialog->close();

    // Gone: the first home candidate that exists.
    ASSERT_TRUE(QDir(remembered).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(home + "/Developer"));
    open();
    EXPECT_EQ(dialog->folderField()->text(), home + "/Developer");
    dialog->close();
    ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
    open();
    EXPECT_EQ(dialog->folderField()->text(), home + "/Documents");
    dialog->close();

    // None but the home itself: the home.
    ASSERT_TRUE(QDir(home + "/Documents").removeRecursively());
    ASSERT_TRUE(QDir(home + "/Developer").removeRecursively());
    open();
    EXPECT_EQ(dialog->folderField()->text(), home);
    dialog->close();
    // Nothing at all: Sites is made.
    ASSERT_TRUE(QDir(home).removeRecursively());
    open();
    EXPECT_EQ(dialog->folderField()->text(), home + "/Sites");
    EXPECT_TRUE(QFileInfo(home + "/Sites").isDir());
}

TEST_F(WizardTest, BrowseSetsTheFolderAndACancelLeavesIt) {
    open();
    const QString before = dialog->folderField()->text();
    FilePicker::setAnswerForTesting([](FilePicker::Kind kind, const QString &title) -> std::optional<QString> {
        EXPECT_EQ(kind, FilePicker::Kind::chooseFolder);
        EXPECT_EQ(title, text("ce_choose_parent_folder"));
        return std::nullopt;
    });
    await(dialog->pickParentFolder());
    EXPECT_EQ(dialog->folderField()->text(), before);
    EXPECT_FALSE(dialog->picking());
    FilePicker::setAnswerForTesting([](FilePicker::Kind, const QString &) { return std::optional<QString>("/chosen/place"); });
    button("npBrowse")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->folderField()->text() == "/chosen/place"; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->picking() && button("npBrowse")->isEnabled(); }, 5000));
}

// The database section.

TEST_F(WizardTest, EnginesFillTheFieldsAndTheNameFollowsTheProject) {
    ProjectDbService::setLimitsForTesting(300, 12000);
    open();
    const struct {
        ProjectDbEngine engine;
        const char *port, *user, *name;
    } engines[] = {{ProjectDbEngine::mysql, "3306", "root", "my_laravel_app"},
                   {ProjectDbEngine::postgres, "5432", "postgres", "my_laravel_app"},
                   {ProjectDbEngine::mongo, "27017", "", "my_laravel_app"},
                   {ProjectDbEngine::sqlite, "3306", "", "database/database.sqlite"}};
    for (const auto &e : engines) {
        db()->passwordField()->setText("typed");
        button("npDbChip_" + ProjectDbEngines::name(e.engine))->click();
        EXPECT_EQ(db()->engine(), e.engine);
        EXPECT_EQ(db()->portField()->text(), e.port);
        EXPECT_EQ(db()->userField()->text(), e.user);
        EXPECT_TRUE(db()->passwordField()->text().isEmpty());
        EXPECT_EQ(db()->nameField()->text(), e.name);
        EXPECT_EQ(db()->dbNameEdited(), e.engine == ProjectDbEngine::sqlite);
        // A probe started (it may have answered already).
        EXPECT_EQ(db()->probing() || db()->localStatus().has_value(), e.engine != ProjectDbEngine::sqlite);
        EXPECT_EQ(db()->findChild<QWidget *>("npDbStatus")->isVisibleTo(dialog), e.engine != ProjectDbEngine::sqlite);
    }
    // SQLite keeps its file when the project is renamed; the preview names it.
    dialog->nameField()->setText("renamed");
    EXPECT_EQ(db()->nameField()->text(), "database/database.sqlite");
    EXPECT_EQ(dialog->previewDbLine(), "🗄 SQLite · database/database.sqlite");
    EXPECT_TRUE(db()->findChild<QWidget *>("npDbMigrations")->isVisibleTo(dialog));

    button("npDbChip_mysql")->click();
    dialog->nameField()->setText("My Shop 2");
    EXPECT_EQ(db()->nameField()->text(), "my_shop_2");
    dialog->nameField()->setText("2fast");
    EXPECT_EQ(db()->nameField()->text(), "db_2fast");
    dialog->nameField()->clear();
    EXPECT_EQ(db()->nameField()->text(), "my_laravel_app");
    db()->nameField()->setText("mine");
    EXPECT_TRUE(db()->dbNameEdited());
    dialog->nameField()->setText("My Shop 2");
    EXPECT_EQ(db()->nameField()->text(), "mine");
    // Choosing the same engine again resets the fields and the following.
    db()->portField()->setText("1");
    button("npDbChip_mysql")->click();
    EXPECT_EQ(db()->nameField()->text(), "my_shop_2");
    EXPECT_EQ(db()->portField()->text(), "3306");
    EXPECT_FALSE(db()->dbNameEdited());

    db()->portField()->setText("abc");
    db()->hostField()->setText("   ");
    db()->passwordField()->setText(" pw with blanks ");
    const ProjectDbConfig c = db()->dbConfig();
    EXPECT_EQ(c.port, 3306);
    EXPECT_EQ(c.dbHost, "127.0.0.1");
    EXPECT_EQ(c.dbPassword, " pw with blanks ");
    EXPECT_EQ(c.dbUsername, "root");
    EXPECT_TRUE(c.runMigrations);
    EXPECT_EQ(dialog->previewDbLine(), "🗄 MySQL · my_shop_2 @    :abc");

    // Golang: the section without a switch; a template without a database drops the choice.
    dialog->selectFramework(*findFramework("golang"));
    EXPECT_EQ(db()->nameField()->text(), "my_go_app");
    EXPECT_TRUE(db()->isVisibleTo(dialog));
    EXPECT_FALSE(db()->findChild<QWidget *>("npDbMigrations")->isVisibleTo(dialog));
    EXPECT_FALSE(db()->findChild<QWidget *>("npDbDriver")->isVisibleTo(dialog));
    dialog->selectFramework(*findFramework("vuejs"));
    EXPECT_FALSE(db()->isVisibleTo(dialog));
    EXPECT_EQ(db()->engine(), ProjectDbEngine::none);
    EXPECT_FALSE(db()->localStatus() || db()->prepareResult());
    // A label with "&" shows it, as an ampersand rather than a mnemonic.
    EXPECT_EQ(button("npDbTest")->text(), Kit::buttonText(text("ce_db_test_prepare")));
    // The eye shows the password.
    dialog->selectFramework(*findFramework("nodejs"));
    button("npDbChip_postgres")->click();
    EXPECT_EQ(db()->passwordField()->echoMode(), QLineEdit::Password);
    button("npDbEye")->click();
    EXPECT_EQ(db()->passwordField()->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(db()->findChild<QWidget *>("npDbDriver")->isVisibleTo(dialog));
}

TEST_F(WizardTest, TheProbeTellsRunningInstalledOrMissingAndTheNewestProbeWins) {
    ProjectDbService::setProgramRoot(tmp.filePath("root"));
    open();
    const int closed = testpeers::closedPort();
    button("npDbChip_postgres")->click();
    db()->portField()->setText(QString::number(closed));
    await(db()->probeLocalDb());
    ASSERT_TRUE(db()->localStatus());
    EXPECT_FALSE(db()->localStatus()->installed);
    EXPECT_EQ(db()->localStatus()->message, QStringLiteral("PostgreSQL tidak terdeteksi di 127.0.0.1:%1").arg(closed));
    EXPECT_EQ(db()->findChild<QLabel *>("npDbStatusHint")->text(),
              text("ce_db_run_cmd") + " " + ProjectDbService::installCommand(ProjectDbEngine::postgres));
    const QString program = tmp.filePath("root") + ProjectDbService::knownPrograms(ProjectDbEngine::postgres).first();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(program).absolutePath()));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    button("npDbRecheck")->click();
    EXPECT_EQ(button("npDbRecheck")->isEnabled(), !db()->probing()); // a quick probe may have answered already
    EXPECT_TRUE(QTest::qWaitFor([&] { return !db()->probing(); }, 5000));
    EXPECT_TRUE(db()->localStatus()->installed);
    EXPECT_EQ(db()->findChild<QLabel *>("npDbStatusHint")->text(),
              text("ce_db_run_cmd") + " " + ProjectDbService::startCommand(ProjectDbEngine::postgres));

    // A probe that takes its whole limit, overtaken by a quick one for another engine: the
    // status stays the quick one's.
    testpeers::FullBacklogPort full;
    ASSERT_GT(full.port(), 0);
    button("npDbChip_mysql")->click();
    db()->portField()->setText(QString::number(full.port()));
    auto slow = db()->probeLocalDb();
    button("npDbChip_mongo")->click();
    db()->portField()->setText(QString::number(closed));
    await(db()->probeLocalDb());
    await(slow);
    ASSERT_TRUE(db()->localStatus());
    EXPECT_TRUE(db()->localStatus()->message.startsWith("MongoDB")) << db()->localStatus()->message.toStdString();
    EXPECT_FALSE(db()->probing());
}

// The probe, Test & Prepare and a stopped server against one running server of the engine;
// answers the name of the database it created.
QString WizardTest::probeAndPrepare(ProjectDbEngine engine, const QString &host, int port, const QString &user,
                                    const QString &password) {
    open();
    button("npDbChip_" + ProjectDbEngines::name(engine))->click();
    db()->hostField()->setText(host);
    db()->portField()->setText(QString::number(port));
    db()->userField()->setText(user);
    db()->passwordField()->setText(password);
    await(db()->probeLocalDb());
    EXPECT_TRUE(db()->localStatus() && db()->localStatus()->running);
    EXPECT_EQ(db()->localStatus().value_or(LocalDbStatus{}).message,
              ProjectDbEngines::label(engine) + " jalan di " + host + ":" + QString::number(port));
    EXPECT_TRUE(db()->findChild<QLabel *>("npDbStatusHint")->isHidden());

    const QString name = QStringLiteral("wf_wiz_%1").arg(QRandomGenerator::global()->generate() % 1000000);
    db()->nameField()->setText(name);
    button("npDbTest")->click();
    EXPECT_TRUE(db()->preparing());
    EXPECT_FALSE(button("npDbTest")->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !db()->preparing(); }, 30000));
    EXPECT_TRUE(db()->prepareResult() && db()->prepareResult()->created);
    EXPECT_EQ(db()->findChild<QLabel *>("npDbResultText")->text(), "Database \"" + name + "\" berhasil dibuat.");

    // A stopped server: the red box with the friendly text and its start command.
    db()->portField()->setText(QString::number(testpeers::closedPort()));
    await(db()->checkAndPrepareDb());
    EXPECT_FALSE(db()->prepareResult().value_or(DbProvisionResult{}).connected);
    EXPECT_TRUE(db()->prepareResult().value_or(DbProvisionResult{}).message.endsWith(ProjectDbService::startCommand(engine)));
    dialog->close();
    return name;
}

void dropOn(ProjectDbEngine engine, const testenv::Server &server, const QString &name) {
    auto session = SessionFactory::create(ProjectDbEngines::sessionEngine(engine));
    ProjectDbConfig admin;
    admin.engine = engine;
    admin.dbHost = server.host;
    admin.port = server.port;
    admin.dbUsername = server.user;
    admin.dbPassword = server.password;
    await(session->connect(admin.toProfile()), 30000);
    await(session->dropDatabase(name), 30000);
    await(session->dispose());
}

TEST_F(WizardTest, TestAndPrepareOnMariaDb) {
    WF_REQUIRE_SERVER(server, "mariadb");
    dropOn(ProjectDbEngine::mysql, server, probeAndPrepare(ProjectDbEngine::mysql, server.host, server.port, server.user, server.password));
}

TEST_F(WizardTest, TestAndPrepareOnPostgreSql) {
    WF_REQUIRE_SERVER(server, "postgres");
    dropOn(ProjectDbEngine::postgres, server,
           probeAndPrepare(ProjectDbEngine::postgres, server.host, server.port, server.user, server.password));
}

TEST_F(WizardTest, TestAndPrepareOnMongoDb) {
    MongoWireServer mongo;
    mongo.addUser("app", "pw-1");
    const QString name = probeAndPrepare(ProjectDbEngine::mongo, "127.0.0.1", mongo.port(), "app", "pw-1");
    EXPECT_TRUE(mongo.databaseNames().contains(name));
}

TEST_F(WizardTest, ASavedConnectionOfTheEngineFillsTheFields) {
    auto &connections = stores<ConnectionProvider>();
    await(connections.load());
    ConnectionProfile maria("m1", "Maria", "MariaDB", "10.0.0.1", 3307, "mu", "mp");
    ConnectionProfile tunnelled("t1", "Tunnel", "MySQL", "10.0.0.2", 3306, "tu", "tp");
    tunnelled.useSsh = true;
    // The store's encrypted save may have no keyring here; the list in memory is what counts.
    (void)testawait::failureOf(connections.addProfile(maria));
    (void)testawait::failureOf(connections.addProfile(tunnelled));
    open();
    button("npDbChip_mysql")->click();
    await(db()->pickSavedConnection());
    EXPECT_EQ(FloatingMessage::current(dialog), "MySQL: " + text("ce_db_no_saved"));

    ConnectionProfile plain("p1", "Local MySQL", "MySQL", "127.0.0.9", 3310, "pu", "pp");
    (void)testawait::failureOf(connections.addProfile(plain));
    db()->nameField()->setText("kept");
    auto picked = db()->pickSavedConnection();
    QWidget *card = nullptr;
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == "npDbSavedDialog" && w->isVisible()) card = w;
    ASSERT_TRUE(card);
    const auto rows = card->findChildren<QPushButton *>("npDbSavedRow");
    ASSERT_EQ(rows.size(), 1);
    rows.first()->click();
    await(picked);
    EXPECT_EQ(db()->hostField()->text(), "127.0.0.9");
    EXPECT_EQ(db()->portField()->text(), "3310");
    EXPECT_EQ(db()->userField()->text(), "pu");
    EXPECT_EQ(db()->passwordField()->text(), "pp");
    EXPECT_EQ(db()->nameField()->text(), "kept");
    // The pick probes the saved connection's address; a refused port may answer at once.
    auto *status = db()->findChild<QLabel *>("npDbStatusText");
    ASSERT_TRUE(status);
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text().contains("127.0.0.9:3310"); }, 5000)) << status->text().toStdString();
}

} // namespace new_project_wizard_dialog_test
