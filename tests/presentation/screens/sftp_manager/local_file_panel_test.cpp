// The local panel: its rules as tables, and the widget on a folder made at test time.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "presentation/widgets/file_picker.h"
#include <QPushButton>
#include "presentation/screens/sftp_manager/local_file_panel.h"
#include "presentation/screens/sftp_manager/local_panel_model.h"
#include "presentation/screens/sftp_manager/sftp_drop_overlay.h"
#include "presentation/screens/sftp_manager/sftp_transfers.h"

namespace local_file_panel_test {
namespace {

void touch(const QString &path, const QByteArray &data = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
}

QStringList names(const QList<LocalPanel::Entry> &entries) {
    QStringList out;
    for (const auto &e : entries) out << e.name;
    return out;
}

TEST(LocalPanelRules, RootFolderByUserAndHome) {
    const struct {
        const char *user, *home;
        bool usersFolder;
        const char *root;
    } cases[] = {
        {"me", "/home/me", true, "/Users/me"}, {"me", "/home/me", false, "/home/me"}, {"", "", false, "/"},
        {"me", "", false, "/"},                {"", "/srv", true, "/srv"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.root);
        const bool has = c.usersFolder;
        EXPECT_EQ(LocalPanel::rootDir(c.user, c.home, [has](const QString &p) { return has && p.startsWith("/Users/"); }), c.root);
    }
}

TEST(LocalPanelRules, SortsFoldersFirstHiddenLastCaseIgnored) {
    QList<LocalPanel::Entry> entries;
    for (const auto &[name, dir] : std::vector<std::pair<QString, bool>>{{"b", false}, {".a", false}, {"A", false}, {"Z", true}, {".git", true}})
        entries.append({"/x/" + name, name, dir, false, dir ? -1 : 1});
    EXPECT_EQ(names(LocalPanel::sorted(entries)), (QStringList{"Z", ".git", "A", "b", ".a"}));
}

TEST(LocalPanelRules, DragDataNamesAndAccessFailures) {
    QList<LocalPanel::Entry> entries;
    for (const char *n : {"a", "b", "c", "d"}) entries.append({QString("/x/") + n, n, false, false, 1});
    const QStringList three{"/x/c", "/x/a", "/x/b"};
    EXPECT_EQ(LocalPanel::dragPaths(entries, 0, three), three);
    EXPECT_EQ(LocalPanel::dragPaths(entries, 3, three), QStringList{"/x/d"});
    EXPECT_EQ(LocalPanel::dragPaths(entries, 1, {}), QStringList{"/x/b"});

    for (const char *bad : {"a/b", "a\\b"}) EXPECT_TRUE(LocalPanel::invalidName(bad));
    EXPECT_TRUE(LocalPanel::invalidName(QString("a") + QChar(0)));
    EXPECT_FALSE(LocalPanel::invalidName("notes.txt"));

    EXPECT_TRUE(LocalPanel::isAccessFailure("Permission denied (errno = 13): /root"));
    EXPECT_TRUE(LocalPanel::isAccessFailure("Operation not permitted (errno = 1): /x"));
    EXPECT_FALSE(LocalPanel::isAccessFailure("No such file or directory (errno = 2): /x"));
    EXPECT_THROW(LocalPanel::list("/definitely/not/here"), AppException);
}

class LocalPanelWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        for (const char *f : {"doc.txt", "dog.txt", "apple", "banana", "cherry", "quince", "zeta"}) touch(root + "/" + f);
        QDir().mkpath(root + "/folder/inner");
        QFile::link(root + "/folder", root + "/linked");
        QFile::link(root + "/nowhere", root + "/broken");
    }
    QTemporaryDir dir;
    QString root;
    SftpTransfers transfers{[] {}};
};

TEST_F(LocalPanelWidgetTest, SelectionTypeAheadAndLinks) {
    LocalFilePanel panel(&transfers, [] {}, nullptr, root);
    EXPECT_EQ(panel.currentPath(), root);
    EXPECT_EQ(names(panel.entries()),
              (QStringList{"folder", "linked", "apple", "banana", "broken", "cherry", "doc.txt", "dog.txt", "quince", "zeta"}));

    // Shift from row 7 to 3 adds rows 3..7 to what was selected; the anchor moves to 3.
    panel.clickRow(0, Qt::NoModifier);
    panel.clickRow(7, Qt::ControlModifier);
    panel.clickRow(3, Qt::ShiftModifier);
    QStringList expected{panel.entries()[0].path};
    for (int i = 7; i >= 3; --i)
        if (!expected.contains(panel.entries()[i].path)) expected << panel.entries()[i].path;
    QStringList got = panel.selection().selected();
    got.sort();
    expected.sort();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(panel.selection().anchor(), 3);
    EXPECT_EQ(panel.dragPaths(3).size(), 6);

    // Type-ahead by a fake clock: "do" within 800 ms, "dq" restarts with "q", a pause starts anew.
    qint64 now = 0;
    panel.setTypeAheadClock([&now] { return now; });
    const struct {
        char c;
        qint64 at;
        const char *focused;
    } keys[] = {{'d', 1000, "doc.txt"}, {'o', 1200, "doc.txt"}, {'g', 1300, "dog.txt"}, {'q', 1400, "quince"}, {'c', 3000, "cherry"}};
    for (const auto &k : keys) {
        now = k.at;
        panel.typeAhead(QChar(k.c));
        EXPECT_EQ(panel.selection().focused(), root + "/" + k.focused) << k.c;
    }

    panel.selectAll();
    EXPECT_EQ(panel.selection().selected().size(), panel.entries().size());
    EXPECT_EQ(panel.selection().anchor(), int(panel.entries().size()) - 1);

    // A link to a folder opens its target path; a broken link does not open anything.
    panel.clearSelection();
    panel.doubleClickRow(1);
    EXPECT_EQ(panel.currentPath(), QFileInfo(root + "/folder").canonicalFilePath());
    EXPECT_EQ(panel.pathFieldText(), panel.currentPath());
    EXPECT_EQ(panel.history().size(), 2);
    panel.navigateUp();
    EXPECT_EQ(panel.currentPath(), root);
    panel.submitPath(root);
    EXPECT_EQ(panel.history().size(), 1);
}

TEST_F(LocalPanelWidgetTest, CreatesWithNameChecksAndPastesLocally) {
    LocalFilePanel panel(&transfers, [] {}, nullptr, root);
    const struct {
        QString name;
        bool folder;
        const char *error; // the key of the message's start, empty: created
    } cases[] = {
        {"  new.txt  ", false, ""},
        {"new.txt", false, "sftp_file"},
        {"a/b", true, "sftp_invalid_folder_name"},
        {"x\\y", false, "sftp_invalid_file_name"},
        {"folder", true, "sftp_folder"},
        {"folder", false, "sftp_create_file_failed"}, // a folder of that name passes the check
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString before = panel.lastError();
        panel.createNamed(c.name, c.folder);
        if (*c.error) EXPECT_TRUE(panel.lastError().startsWith(AppStrings::of(c.error))) << panel.lastError().toStdString();
        else EXPECT_EQ(panel.lastError(), before);
    }
    EXPECT_TRUE(QFileInfo(root + "/new.txt").isFile());

    // Copy a folder, paste it elsewhere twice; a paste of it into itself is refused.
    touch(root + "/folder/inner/f.txt", "data");
    panel.copyToClip(root + "/folder");
    panel.loadDirectory(root + "/folder/inner");
    ASSERT_TRUE(async::waitFor(panel.pasteIntoLocal(), 10000));
    EXPECT_TRUE(panel.lastError().startsWith("Paste: ")) << panel.lastError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(root + "/folder/inner/folder"));
    QDir().mkpath(root + "/else");
    panel.loadDirectory(root + "/else");
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(async::waitFor(panel.pasteIntoLocal(), 10000));
    EXPECT_EQ(SftpClip::count(), 1);
    QFile f(root + "/else/folder/inner/f.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "data");

    // A desktop file dropped on its own folder keeps its content.
    panel.dropDesktopFiles({root + "/else/folder/inner/f.txt"});
    panel.loadDirectory(root + "/else/folder/inner");
    panel.dropDesktopFiles({root + "/else/folder/inner/f.txt"});
    QApplication::processEvents();
    QFile again(root + "/else/folder/inner/f.txt");
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "data");
}

TEST_F(LocalPanelWidgetTest, DropOverlayIsDrawnAboveTheList) {
    LocalFilePanel panel(&transfers, [] {}, nullptr, root);
    panel.resize(500, 400);
    panel.show();
    QApplication::processEvents();
    const QPoint centre = panel.listView()->mapTo(&panel, panel.listView()->rect().center());
    const QColor before = panel.grab().toImage().pixelColor(centre);
    panel.dropOverlay()->showWith(QColor(0xFF0000), 0.9, QString(), QString(), QString());
    QApplication::processEvents();
    const QColor after = panel.grab().toImage().pixelColor(centre);
    EXPECT_NE(before, after);
    EXPECT_GT(after.red(), 200);
    EXPECT_LT(after.green(), 80);
    // The overlay lets the pointer through to the list.
    EXPECT_TRUE(panel.dropOverlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_NE(panel.childAt(centre), panel.dropOverlay());
}


TEST_F(LocalPanelWidgetTest, PermissionFailureAsksForAFolderAndKeepsTheOldOne) {
    QWidget window;
    window.resize(900, 600);
    auto *panel = new LocalFilePanel(&transfers, [] {}, &window, root);
    panel->resize(900, 600);
    window.show();
    panel->setListerForTesting([](const QString &folder) -> QList<LocalPanel::Entry> {
        if (folder.endsWith("/locked")) throw AppException("Permission denied (errno = 13): " + folder);
        if (folder.endsWith("/broken-io")) throw AppException("Input/output error (errno = 5): " + folder);
        return LocalPanel::list(folder);
    });
    FilePicker::setAnswerForTesting([this](FilePicker::Kind kind, const QString &) -> std::optional<QString> {
        EXPECT_EQ(kind, FilePicker::Kind::chooseFolder);
        return root + "/folder";
    });

    // Another failure: an error notice, the folder on screen stays.
    panel->submitPath(root + "/broken-io");
    EXPECT_EQ(panel->currentPath(), root);
    EXPECT_TRUE(panel->lastError().contains("Input/output error"));
    EXPECT_FALSE(window.findChild<QWidget *>("sftpFolderAccess"));

    // A permission failure asks; cancelling keeps the folder, picking one makes it the root.
    for (bool pick : {false, true}) {
        SCOPED_TRACE(pick);
        panel->submitPath(root + "/locked");
        QApplication::processEvents();
        auto *dialog = window.findChild<QWidget *>("sftpFolderAccess");
        ASSERT_TRUE(dialog);
        EXPECT_EQ(panel->currentPath(), root);
        if (pick) {
            auto *button = dialog->findChild<QPushButton *>("sftpPickFolder");
            ASSERT_TRUE(button);
            button->click();
        } else {
            dialog->close();
        }
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        delete window.findChild<QWidget *>("sftpFolderAccess");
    }
    FilePicker::setAnswerForTesting({});
    EXPECT_EQ(panel->currentPath(), root + "/folder");
    EXPECT_EQ(panel->history(), QStringList{root + "/folder"});
}

} // namespace
} // namespace local_file_panel_test
