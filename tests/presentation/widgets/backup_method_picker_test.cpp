#include "presentation/widgets/backup_method_picker.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "platform/preferences.h"
#include "support/test_env.h"

namespace backup_method_picker_test {

namespace {

class BackupMethodPickerTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        async::take(settings.init());
    }
    template <typename T> T *find(QWidget *root, const char *name) {
        T *w = root->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    QString fakeProgram(const QString &path) {
        const QString full = m_root.path() + path;
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return full;
    }
    bool waitForDetection(PathSettingsDialog &dialog) {
        QSignalSpy done(&dialog, &PathSettingsDialog::detectionDone);
        return dialog.detectionFinished() || done.wait(5000);
    }

    QTemporaryDir m_root;
    BackupSettings settings{m_root.path()};
    AppTheme::ColorScheme colors = AppTheme::lightColors();
};

TEST_F(BackupMethodPickerTest, TapReportsAndStoresTheMethodAndTheHostMovesTheHighlight) {
    QList<BackupMethod> reported;
    BackupMethodPicker picker(
        BackupMethod::cliTool, [&](BackupMethod m) { reported << m; }, colors, nullptr, &settings);
    picker.resize(520, 200);
    picker.show();
    auto *cli = find<BackupMethodCard>(&picker, "cliToolCard");
    auto *native = find<BackupMethodCard>(&picker, "nativeQueryCard");
    auto *hint = find<QLabel>(&picker, "methodHint");
    ASSERT_TRUE(cli && native && hint);
    EXPECT_TRUE(cli->isSelected());
    EXPECT_FALSE(native->isSelected());
    EXPECT_EQ(hint->text(), "Butuh mysqldump terinstall. Atur path di ⚙ jika binary tidak ditemukan.");
    EXPECT_EQ(find<QLabel>(&picker, "methodHeader")->text(), "METODE BACKUP");
    EXPECT_EQ(find<QPushButton>(&picker, "pathLink")->text(), "Path CLI");
    EXPECT_EQ(cli->findChild<QLabel *>("cardTitle")->text(), "CLI Tool");
    EXPECT_EQ(cli->findChild<QLabel *>("cardSubtitle")->text(), "mysqldump / pg_dump");
    EXPECT_EQ(native->findChild<QLabel *>("cardTitle")->text(), "Native Query");

    QTest::mouseClick(native, Qt::LeftButton);
    EXPECT_EQ(reported, QList<BackupMethod>{BackupMethod::nativeQuery});
    EXPECT_EQ(Preferences::instance().getString("backup_method"), std::optional<QString>("nativeQuery"));
    EXPECT_TRUE(cli->isSelected()) << "the highlight follows what the host passes in";

    picker.setMethod(BackupMethod::nativeQuery);
    EXPECT_TRUE(native->isSelected());
    EXPECT_FALSE(cli->isSelected());
    EXPECT_EQ(hint->text(), "Tanpa CLI — bekerja di semua platform termasuk release build.");

    cli->setFocus();
    QTest::keyClick(cli, Qt::Key_Space);
    EXPECT_EQ(reported, (QList<BackupMethod>{BackupMethod::nativeQuery, BackupMethod::cliTool}));
    EXPECT_EQ(settings.method(), BackupMethod::cliTool);
}

TEST_F(BackupMethodPickerTest, PathLinkOpensTheDialog) {
    BackupMethodPicker picker(BackupMethod::nativeQuery, {}, colors, nullptr, &settings);
    picker.show();
    QTest::mouseClick(find<QPushButton>(&picker, "pathLink"), Qt::LeftButton);
    auto *dialog = qobject_cast<PathSettingsDialog *>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Pengaturan Path CLI Tool");
    EXPECT_EQ(dialog->width(), 420);
    dialog->reject();
}

TEST_F(BackupMethodPickerTest, DialogShowsDetectionForBothPrograms) {
    struct Case {
        const char *name;
        QStringList programs;
        QString mysqlStatus, pgStatus;
    };
    const Case cases[] = {
        {"none", {}, "❌ Tidak ditemukan", "❌ Tidak ditemukan"},
        {"mysqldump only", {"/usr/bin/mysqldump"}, "✅ @/usr/bin/mysqldump", "❌ Tidak ditemukan"},
        {"both",
         {"/usr/local/bin/mysqldump", "/opt/homebrew/bin/pg_dump"},
         "✅ @/usr/local/bin/mysqldump",
         "✅ @/opt/homebrew/bin/pg_dump"},
    };
    for (const Case &c : cases) {
        for (const QString &p : c.programs) fakeProgram(p);
        PathSettingsDialog dialog(colors, settings);
        dialog.show();
        ASSERT_TRUE(waitForDetection(dialog)) << c.name;
        auto line = [&](const char *name) {
            return find<QLabel>(&dialog, (QByteArray(name) + "Prefix").constData())->text() + find<QLabel>(&dialog, name)->text();
        };
        EXPECT_EQ(line("mysqlDumpStatus"), "Auto-deteksi: " + QString(c.mysqlStatus).replace("@", m_root.path())) << c.name;
        EXPECT_EQ(line("pgDumpStatus"), "Auto-deteksi: " + QString(c.pgStatus).replace("@", m_root.path())) << c.name;
        EXPECT_TRUE(find<QLabel>(&dialog, "mysqlDumpStatus")->isVisible());
    }
}

TEST_F(BackupMethodPickerTest, DialogSavesTrimmedPathsAndCancelKeepsThem) {
    settings.setMysqlDumpPath("/old/mysqldump");
    settings.setPgDumpPath("/old/pg_dump");
    {
        PathSettingsDialog dialog(colors, settings);
        dialog.show();
        auto *mysql = find<QLineEdit>(&dialog, "mysqlDumpField");
        auto *pg = find<QLineEdit>(&dialog, "pgDumpField");
        EXPECT_EQ(mysql->text(), "/old/mysqldump");
        EXPECT_EQ(pg->text(), "/old/pg_dump");
        EXPECT_EQ(mysql->placeholderText(), "/opt/homebrew/bin/mysqldump");
        EXPECT_TRUE(mysql->isClearButtonEnabled());
        mysql->setText("  /new/mysqldump  ");
        pg->clear();
        find<QPushButton>(&dialog, "cancelButton")->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(settings.mysqlDumpPath(), "/old/mysqldump");
    }
    {
        PathSettingsDialog dialog(colors, settings);
        dialog.show();
        QSignalSpy saved(&dialog, &PathSettingsDialog::saved);
        find<QLineEdit>(&dialog, "mysqlDumpField")->setText("  /new/mysqldump  ");
        find<QLineEdit>(&dialog, "pgDumpField")->clear();
        auto *save = find<QPushButton>(&dialog, "saveButton");
        EXPECT_EQ(save->text(), "Simpan");
        save->click();
        EXPECT_FALSE(save->isEnabled()) << "no second save while one runs";
        ASSERT_TRUE(saved.count() == 1 || saved.wait(5000));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(Preferences::instance().getString("backup_mysqldump_path"), std::optional<QString>("/new/mysqldump"));
        EXPECT_EQ(Preferences::instance().getString("backup_pgdump_path"), std::optional<QString>(""));
    }
}

} // namespace

} // namespace backup_method_picker_test
