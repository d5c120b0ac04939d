#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "platform/durable_file.h"
#include "platform/preferences.h"
#include "presentation/screens/docker_manager/docker_generator_tab.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/failing_file_system.h"
#include "support/qt_printers.h"

namespace docker_generator_tab_test {

namespace {

const QColor kDockerAccent(0x24, 0x96, 0xED);

// Stands in for the Docker manager screen until it exists: a window of the app's size that
// holds the tab.
class GeneratorTabTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Preferences prefs{dir.filePath("prefs.ini")};
    std::unique_ptr<QWidget> host;
    DockerGeneratorTab *tab = nullptr;

    void SetUp() override { open(false); }
    void TearDown() override
    {
        FilePicker::setAnswerForTesting({});
        DurableFile::setFileSystemForTesting(nullptr);
        // Closing with work pending: the tab answers as a holder and lets go when discarded.
        if (tab && tab->hasUnsavedChanges()) {
            const auto holders = Unsaved::holders(host.get());
            EXPECT_TRUE(holders.contains(tab));
            Unsaved::discardAll(holders);
            EXPECT_FALSE(tab->hasUnsavedChanges());
        }
        host.reset();
    }

    void open(bool dark)
    {
        host = std::make_unique<QWidget>();
        host->resize(1280, 860);
        host->setAutoFillBackground(true);
        QPalette pal = host->palette();
        const auto colors = dark ? AppTheme::darkColors() : AppTheme::lightColors();
        pal.setColor(QPalette::Window, colors.pageBackground);
        host->setPalette(pal);
        auto *v = new QVBoxLayout(host.get());
        v->setContentsMargins(0, 0, 0, 0);
        tab = new DockerGeneratorTab(kDockerAccent, dark, DockerCredentials::defaults(prefs), host.get());
        v->addWidget(tab);
        host->show();
    }

    template <typename T> T *child(const QString &name) { return tab->findChild<T *>(name); }
    bool has(const QString &name) { return child<QWidget>(name) != nullptr; }
    void click(const QString &name)
    {
        auto *b = child<QAbstractButton>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
    }
    void forward(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            click("dockerForward");
    }
    void back(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            click("dockerBack");
    }
    void choose(const QString &name, const QString &value)
    {
        auto *box = child<QComboBox>("dockerChoice_" + name);
        ASSERT_NE(box, nullptr) << name.toStdString();
        box->setCurrentText(value);
    }
    void pickFolder(const QString &path)
    {
        FilePicker::setAnswerForTesting([path](FilePicker::Kind kind, const QString &title) -> std::optional<QString> {
            EXPECT_EQ(kind, FilePicker::Kind::chooseFolder);
            EXPECT_EQ(title, tr_("dk_pick_project_folder"));
            return path;
        });
        click("dockerBrowse");
        EXPECT_TRUE(QTest::qWaitFor([&] { return tab->outputFolder() == path; }, 2000));
    }
    // To the save step with a folder chosen.
    void toSave(const QString &folder)
    {
        forward(3);
        pickFolder(folder);
    }
    QString readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<missing>");
    }
};

QStringList names(const QList<GeneratedFile> &files)
{
    QStringList out;
    for (const GeneratedFile &f : files)
        out << f.name;
    return out;
}

TEST_F(GeneratorTabTest, FreshTabStartsOnTheTemplateStepWithLaravel)
{
    EXPECT_EQ(tab->step(), 0);
    EXPECT_EQ(tab->config().template_, DockerTemplate::laravel);
    EXPECT_TRUE(child<QAbstractButton>("dockerTemplate_laravel")->isChecked());
    EXPECT_FALSE(child<QAbstractButton>("dockerTemplate_go")->isChecked());
    forward(2);
    EXPECT_EQ(child<QLabel>("dockerFileCount")->text(), "5 " + tr_("dk_files_to_generate"));
    back(2);
    click("dockerTemplate_custom");
    EXPECT_EQ(tab->config().template_, DockerTemplate::custom);
    forward(2);
    EXPECT_EQ(names(tab->listedFiles()), QStringList({"Dockerfile", "docker-compose.yml", ".env.docker", "nginx.conf"}));
    EXPECT_EQ(child<QLabel>("dockerFileCount")->text(), "4 " + tr_("dk_files_to_generate"));
}

TEST_F(GeneratorTabTest, FooterButtonsByStep)
{
    const struct {
        int step;
        bool back, forward;
        const char *forwardKey;
    } cases[] = {{0, false, true, "dk_next"}, {1, true, true, "dk_next"}, {2, true, true, "dk_pick_folder"}, {3, true, false, nullptr}};
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.step);
        while (tab->step() < tc.step)
            forward();
        EXPECT_EQ(has("dockerBack"), tc.back);
        EXPECT_EQ(has("dockerForward"), tc.forward);
        if (tc.forwardKey) {
            EXPECT_TRUE(child<QPushButton>("dockerForward")->text().contains(tr_(tc.forwardKey)));
        }
    }
}

TEST_F(GeneratorTabTest, FileEnginesHideTheServerRowsAndMysqlBringsThemBack)
{
    forward();
    const QStringList serverRows{"dockerChoice_dbVersion", "dockerField_dbName", "dockerField_dbUser", "dockerField_dbPassword"};
    child<QLineEdit>("dockerField_dbName")->setText("shopdb");
    choose("dbVersion", "8.4");
    for (const char *engine : {"sqlite", "none"}) {
        choose("dbEngine", engine);
        for (const QString &row : serverRows)
            EXPECT_FALSE(has(row)) << engine << " " << row.toStdString();
    }
    choose("dbEngine", "mysql");
    for (const QString &row : serverRows)
        EXPECT_TRUE(has(row)) << row.toStdString();
    EXPECT_EQ(child<QLineEdit>("dockerField_dbName")->text(), "shopdb");
    EXPECT_EQ(child<QComboBox>("dockerChoice_dbVersion")->currentText(), "8.4");
    EXPECT_EQ(child<QLineEdit>("dockerField_dbPassword")->text(), tab->config().dbPassword);
    EXPECT_FALSE(tab->config().dbPassword.isEmpty());
}

TEST_F(GeneratorTabTest, AnEngineChangeResetsAVersionTheNewListLacks)
{
    forward();
    choose("dbEngine", "postgres");
    EXPECT_EQ(tab->config().dbVersion, "16");
    EXPECT_EQ(child<QComboBox>("dockerChoice_dbVersion")->currentText(), "16");
    choose("dbVersion", "14");
    choose("dbEngine", "mariadb");
    EXPECT_EQ(tab->config().dbVersion, "11.4");
    EXPECT_TRUE(DockerFiles::compose(tab->config()).contains("image: mariadb:11.4\n"));
}

TEST_F(GeneratorTabTest, TypedTextIsStoredUntrimmedAndMinioRowsFollowTheSwitch)
{
    forward();
    child<QLineEdit>("dockerField_projectName")->setText(" shop ");
    EXPECT_EQ(tab->config().projectName, " shop ");
    EXPECT_EQ(child<QLineEdit>("dockerField_projectName")->width(), 160);
    EXPECT_FALSE(has("dockerField_minioUser"));
    child<ToggleSwitch>("dockerSwitch_hasMinio")->click();
    ASSERT_TRUE(has("dockerField_minioPassword"));
    EXPECT_EQ(child<QLineEdit>("dockerField_minioUser")->text(), "quvelbrast");
    child<QLineEdit>("dockerField_minioPassword")->setText("s3cret");
    EXPECT_TRUE(DockerFiles::compose(tab->config()).contains("MINIO_ROOT_PASSWORD: s3cret\n"));
    // the Laravel-only switches
    EXPECT_TRUE(has("dockerSwitch_hasQueue"));
    back();
    click("dockerTemplate_go");
    forward();
    EXPECT_FALSE(has("dockerSwitch_hasQueue"));
}

TEST_F(GeneratorTabTest, ChoosingAFolderNamesTheProject)
{
    QTemporaryDir root;
    const QString shop = root.filePath("shop");
    QDir().mkpath(shop);
    forward();
    child<QLineEdit>("dockerField_projectName")->setText("typed-name");
    forward(2);
    pickFolder(shop);
    EXPECT_EQ(tab->config().projectName, "shop");
    EXPECT_EQ(child<QLabel>("dockerFolderPath")->text(), shop);
}

TEST_F(GeneratorTabTest, ThePreviewFallsBackToTheFirstFileWhenItsFileGoes)
{
    forward(2);
    click("dockerFileTab4");
    EXPECT_EQ(child<QLabel>("dockerPreviewName")->text(), "entrypoint.sh");
    EXPECT_EQ(child<QPlainTextEdit>("dockerPreviewText")->toPlainText(), DockerFiles::entrypoint(tab->config()));
    back(2);
    click("dockerTemplate_go");
    forward(2);
    EXPECT_EQ(tab->previewIndex(), 0);
    EXPECT_EQ(child<QLabel>("dockerPreviewName")->text(), "Dockerfile");
}

TEST_F(GeneratorTabTest, LineCountsCountTheClosingLineBreak)
{
    forward(3);
    for (const GeneratedFile &f : tab->listedFiles()) {
        ASSERT_TRUE(f.text.endsWith('\n'));
        const int n = int(f.text.count('\n')) + 1;
        EXPECT_EQ(child<QLabel>("dockerLines_" + f.name)->text(), QString::number(n) + " " + tr_("dk_lines")) << f.name.toStdString();
    }
}

TEST_F(GeneratorTabTest, SaveReplacesAFileAndKeepsItsOldContentAsBackup)
{
    QTemporaryDir project;
    const QString old = "FROM scratch\n# the project's own\n";
    {
        QFile f(project.filePath("Dockerfile"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old.toUtf8());
    }
    toSave(project.path());
    EXPECT_TRUE(tab->hasUnsavedChanges());
    click("dockerSave");
    for (const GeneratedFile &f : tab->listedFiles())
        EXPECT_EQ(readFile(project.filePath(f.name)), f.text) << f.name.toStdString();
    EXPECT_EQ(readFile(DurableFile::backupPath(project.filePath("Dockerfile"))), old);
    const QString expected = "5 " + tr_("dk_files_saved_to") + " " + project.path();
    EXPECT_EQ(tab->saveMessage().value_or(QString()), expected);
    EXPECT_EQ(child<QLabel>("dockerSaveMessage")->text(), expected);
    EXPECT_FALSE(has("dockerSave"));
    EXPECT_FALSE(tab->hasUnsavedChanges());

    // Going forward again clears the message and brings the button back.
    back();
    forward();
    EXPECT_FALSE(tab->saveMessage().has_value());
    EXPECT_TRUE(has("dockerSave"));
    EXPECT_FALSE(has("dockerSaveMessage"));
}

TEST_F(GeneratorTabTest, AFailedWriteStopsTheSaveAndKeepsTheEarlierFiles)
{
    QTemporaryDir project;
    toSave(project.path());
    testfs::FailingFileSystem fs;
    fs.failRenameOnto = project.filePath(".env.docker"); // the third file
    click("dockerSave");
    const QString bar = FloatingMessage::current(tab);
    EXPECT_TRUE(bar.startsWith(tr_("dk_save_failed") + ": ")) << bar.toStdString();
    EXPECT_GT(bar.size(), (tr_("dk_save_failed") + ": ").size());
    EXPECT_TRUE(QFile::exists(project.filePath("Dockerfile")));
    EXPECT_TRUE(QFile::exists(project.filePath("docker-compose.yml")));
    EXPECT_FALSE(QFile::exists(project.filePath(".env.docker")));
    EXPECT_FALSE(QFile::exists(project.filePath("nginx.conf")));
    EXPECT_FALSE(QFile::exists(project.filePath("entrypoint.sh")));
    EXPECT_FALSE(tab->saveMessage().has_value());
    ASSERT_TRUE(has("dockerSave"));
    EXPECT_TRUE(child<QPushButton>("dockerSave")->isEnabled());
    EXPECT_TRUE(tab->hasUnsavedChanges());
}

TEST_F(GeneratorTabTest, ClosingWithWorkPendingSavesIntoTheChosenFolder)
{
    forward();
    child<QLineEdit>("dockerField_dbName")->setText("shopdb");
    ASSERT_TRUE(tab->hasUnsavedChanges());
    EXPECT_EQ(Unsaved::summaries(Unsaved::holders(host.get())).size(), 1);
    // No folder yet: nothing is written, and the step that asks for one shows.
    EXPECT_FALSE(tab->saveUnsavedChanges().result());
    EXPECT_EQ(tab->step(), 3);
    QTemporaryDir project;
    pickFolder(project.path());
    EXPECT_TRUE(tab->saveUnsavedChanges().result());
    EXPECT_TRUE(readFile(project.filePath(".env.docker")).contains("DB_DATABASE=shopdb\n"));
    EXPECT_FALSE(tab->hasUnsavedChanges());
}

// The four steps in light and dark (by hand: WF_SCREENSHOT=/tmp/x.png).
TEST_F(GeneratorTabTest, EachStepAsShown)
{
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT"))
        GTEST_SKIP() << "WF_SCREENSHOT not set";
    const QString path = qEnvironmentVariable("WF_SCREENSHOT");
    QDir().mkpath(QFileInfo(path).absolutePath());
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        open(dark);
        for (int step = 0; step < 4; ++step) {
            if (step == 3)
                pickFolder("/home/dev/shop");
            QTest::qWait(100);
            host->grab().save(QString(path).replace(".png", QString("-step%1-%2.png").arg(step).arg(dark ? "dark" : "light")));
            if (step < 3)
                forward();
        }
        FilePicker::setAnswerForTesting({});
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace docker_generator_tab_test
