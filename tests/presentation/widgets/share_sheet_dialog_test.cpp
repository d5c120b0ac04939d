// The share sheet's card: what it names and offers, that it returns when closed, and a test
// host for a person to look at (WF_SCREENSHOT).
#include "presentation/widgets/share_sheet_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "platform/url_launcher.h"
#include "presentation/widgets/file_picker.h"
#include "support/await.h"

namespace share_sheet_dialog_test {

class ShareSheetDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1280, 860);
        window.show();
        path = dir.filePath("wrenfold_backup_2025-03-07T09-15-42.json");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{}");
        request.files << ShareSheet::SharedFile{path, "application/json"};
        request.subject = QString("Wrenfold Backup — 2025-03-07T09-15-42");
    }
    void TearDown() override {
        UrlLauncher::setOpenerForTesting({});
        FilePicker::setAnswerForTesting({});
    }
    template <typename T> T *find(const char *name) { return window.findChild<T *>(name); }

    QWidget window;
    QTemporaryDir dir;
    QString path;
    ShareSheet::Request request;
};

TEST_F(ShareSheetDialogTest, NamesTheFileOffersItsFolderAndACopyAndReturnsWhenClosed) {
    QList<QUrl> opened;
    UrlLauncher::setOpenerForTesting([&opened](const QUrl &u) {
        opened << u;
        return true;
    });
    const QString copy = dir.filePath("elsewhere.json");
    FilePicker::setAnswerForTesting([copy](FilePicker::Kind kind, const QString &) -> std::optional<QString> {
        EXPECT_EQ(kind, FilePicker::Kind::saveFile);
        return copy;
    });
    const QFuture<void> shown = ShareSheetDialog::open(request, &window);
    ASSERT_NE(find<QWidget>("shareSheetDialog"), nullptr);
    EXPECT_EQ(find<QLabel>("shareSheetFile")->text(), QDir::toNativeSeparators(path));
    EXPECT_EQ(find<QPushButton>("shareSheetOpenFolder")->text().contains(AppStrings::of("share_open_folder")), true);

    find<QPushButton>("shareSheetOpenFolder")->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(dir.path()));
    find<QPushButton>("shareSheetSaveCopy")->click();
    EXPECT_TRUE(testawait::spinUntil([&] { return QFile::exists(copy); }, 5000));
    EXPECT_FALSE(shown.isFinished());

    find<QPushButton>("shareSheetClose")->click();
    EXPECT_TRUE(async::waitFor(shown, 5000));
}

TEST_F(ShareSheetDialogTest, TestHostForScreenshots) {
    const QString target = qEnvironmentVariable("WF_SCREENSHOT");
    if (target.isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT is not set";
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QFuture<void> shown = ShareSheetDialog::open(request, &window);
        QApplication::processEvents();
        QString out = target;
        out.replace(".png", dark ? "-dark.png" : "-light.png");
        window.grab().save(out);
        find<QPushButton>("shareSheetClose")->click();
        EXPECT_TRUE(async::waitFor(shown, 5000));
        EXPECT_TRUE(testawait::spinUntil([this] { return find<QWidget>("shareSheetDialog") == nullptr; }, 5000));
    }
    AppTheme::apply(false);
}

} // namespace share_sheet_dialog_test
