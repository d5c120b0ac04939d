// The open-project sheet offscreen as a user drives it: the Local tab's path field, folder
// chooser, selected-folder card and recent rows; the SSH Server tab's search, count line, tiles
// and their indices in the full list; and the ways it closes with nothing.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "presentation/screens/code_editor/code_editor_action_btn.h"
#include "presentation/screens/code_editor/code_editor_open_project_sheet.h"
#include "presentation/widgets/file_picker.h"
#include "support/await.h"
#include "support/qt_printers.h"

namespace code_editor_open_project_sheet_test {

namespace {

ConnectionProfile sshOnly(const QString &id, const QString &alias, const QString &host, int port, const QString &user) {
    return ConnectionProfile(id, alias, QStringLiteral("SSH Only"), host, port, user, QString());
}

QList<ConnectionProfile> threeProfiles() {
    ConnectionProfile db("db", "Shop DB", "MySQL", "db.internal", 3306, "root", "");
    db.useSsh = true;
    db.sshHost = QStringLiteral("bastion.local");
    db.sshPort = 2200;
    return {sshOnly("web", "Prod Web", "web.example", 2222, "deploy"), db, sshOnly("jump", "", "jump.local", 22, "ops")};
}

class OpenProjectSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(900, 760);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void TearDown() override {
        FilePicker::setAnswerForTesting({});
        if (sheet) sheet->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void show(const QStringList &recent, const QList<ConnectionProfile> &profiles = {}) {
        result = OpenProjectSheet::show(&host, false, recent, profiles);
        for (QWidget *w : QApplication::allWidgets())
            if (auto *s = qobject_cast<OpenProjectSheet *>(w); s && s->isVisible()) sheet = s;
        ASSERT_TRUE(sheet);
    }
    std::optional<QString> closedWith() { return testawait::await(result, 5000); }
    // The sheet is still open after a short turn of the event loop.
    bool stillOpen() {
        QCoreApplication::processEvents();
        return sheet && sheet->isVisible() && !result.isFinished();
    }
    QPushButton *button(const char *name) const { return sheet->findChild<QPushButton *>(name); }
    void search(const QString &text) {
        sheet->tabs()->setCurrentIndex(1);
        sheet->searchField()->setText(text);
    }
    QStringList tileTitles() const {
        QStringList out;
        for (ServerTile *t : sheet->tiles()) out << t->title();
        return out;
    }

    QWidget host;
    QPointer<OpenProjectSheet> sheet;
    QFuture<std::optional<QString>> result;
};

} // namespace

TEST_F(OpenProjectSheetTest, TheNewestRecentFolderIsReadyAndEnterOpensIt) {
    show({"/home/me/newest", "/home/me/older"});
    EXPECT_EQ(sheet->tabs()->currentIndex(), 0) << "Local first";
    EXPECT_EQ(sheet->pathField()->text(), "/home/me/newest");
    EXPECT_EQ(sheet->selectedFolder(), "/home/me/newest");
    EXPECT_EQ(sheet->findChild<QLabel *>("ceOpenSheetSelectedName")->text(), "newest");
    QTest::keyClick(sheet->pathField(), Qt::Key_Return);
    EXPECT_EQ(closedWith(), "/home/me/newest");
}

TEST_F(OpenProjectSheetTest, WithoutRecentFoldersTheFieldIsEmptyAndNoCardOrHeadingShows) {
    show({});
    EXPECT_TRUE(sheet->pathField()->text().isEmpty());
    EXPECT_TRUE(sheet->selectedFolder().isEmpty());
    EXPECT_TRUE(sheet->recentRows().isEmpty());
    EXPECT_FALSE(sheet->findChild<QWidget *>("ceOpenSheetRecent")->isVisibleTo(sheet));
}

TEST_F(OpenProjectSheetTest, ATypedPathComesBackTrimmedAndABlankOneKeepsTheSheetOpen) {
    show({"/home/me/newest"});
    sheet->pathField()->setText("   ");
    button("ceOpenSheetOpen")->click();
    QTest::keyClick(sheet->pathField(), Qt::Key_Return);
    EXPECT_TRUE(stillOpen());
    // The card shows the field as it stood at the last rebuild, not what is typed since.
    EXPECT_EQ(sheet->selectedFolder(), "/home/me/newest");

    sheet->pathField()->setText("  /srv/my site \t");
    button("ceOpenSheetOpen")->click();
    EXPECT_EQ(closedWith(), "/srv/my site");
}

TEST_F(OpenProjectSheetTest, OpenThisActsLikeOpen) {
    show({"/home/me/newest"});
    sheet->pathField()->setText(" /typed/after ");
    button("ceOpenSheetOpenThis")->click();
    EXPECT_EQ(closedWith(), "/typed/after");
}

TEST_F(OpenProjectSheetTest, AtMostSixRecentRowsAndATapGivesTheEntryAsStored) {
    QStringList recent;
    for (int i = 1; i <= 8; ++i) recent << QStringLiteral("/p/project%1").arg(i);
    recent[2] = " /p/odd name ";
    show(recent);
    EXPECT_EQ(sheet->recentRows(), recent.mid(0, 6));
    for (QPushButton *row : sheet->findChildren<QPushButton *>("ceRecentFolderRow"))
        if (row->property("path").toString() == recent[2]) row->click();
    EXPECT_EQ(closedWith(), " /p/odd name ") << "a recent entry is not trimmed";
}

TEST_F(OpenProjectSheetTest, TheFolderChooserFillsTheFieldAndShowsPickingWhileItIsOpen) {
    show({"/home/me/newest"});
    QString title;
    QString shownWhilePicking;
    bool pickingWhileOpen = false;
    int asked = 0;
    FilePicker::setAnswerForTesting([&](FilePicker::Kind kind, const QString &t) -> std::optional<QString> {
        ++asked;
        EXPECT_EQ(kind, FilePicker::Kind::chooseFolder);
        title = t;
        pickingWhileOpen = sheet->isPicking();
        shownWhilePicking = sheet->findChild<QLabel *>("ceOpenSheetPickTitle")->text();
        sheet->pickFolder(); // a second chooser does not open meanwhile
        return QStringLiteral("/chosen/folder");
    });
    QTest::mouseClick(sheet->findChild<QWidget *>("ceOpenSheetPickFolder"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isPicking(); }, 5000));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(title, "Choose Project Folder");
    EXPECT_TRUE(pickingWhileOpen);
    EXPECT_EQ(shownWhilePicking, "Picking folder...");
    EXPECT_EQ(sheet->findChild<QLabel *>("ceOpenSheetPickTitle")->text(), "Choose Project Folder");
    EXPECT_EQ(sheet->pathField()->text(), "/chosen/folder");
    EXPECT_EQ(sheet->selectedFolder(), "/chosen/folder") << "a pick rebuilds the card";
    EXPECT_TRUE(stillOpen()) << "a chosen folder waits for Open";

    // A cancelled and a failing chooser leave the field and clear the picking state.
    FilePicker::setAnswerForTesting([](FilePicker::Kind, const QString &) { return std::nullopt; });
    sheet->pickFolder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isPicking(); }, 5000));
    FilePicker::setAnswerForTesting(
        [](FilePicker::Kind, const QString &) -> std::optional<QString> { throw AppException(QStringLiteral("no portal")); });
    sheet->pickFolder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isPicking(); }, 5000));
    EXPECT_EQ(sheet->pathField()->text(), "/chosen/folder");
    QTest::keyClick(sheet->pathField(), Qt::Key_Return);
    EXPECT_EQ(closedWith(), "/chosen/folder");
}

TEST_F(OpenProjectSheetTest, ServerRowsShowTheHostTheProfileIsReachedBy) {
    show({}, threeProfiles());
    sheet->tabs()->setCurrentIndex(1);
    QStringList lines;
    for (ServerTile *t : sheet->tiles()) lines << t->title() + " | " + t->line();
    EXPECT_EQ(lines, (QStringList{"Prod Web | deploy@web.example : 2222", "Shop DB | root@bastion.local : 2200",
                                  "jump.local | ops@jump.local : 22"}));
    EXPECT_TRUE(sheet->countLine().isEmpty()) << "no count line without a query";
    ServerTile *first = sheet->tiles().first();
    EXPECT_EQ(first->openFileButton()->toolTip(), "Open File");
    EXPECT_EQ(first->openFolderButton()->toolTip(), "Open Folder");
    EXPECT_LT(first->openFileButton()->tooltipPosition().y(), first->openFileButton()->mapToGlobal(QPoint(0, 0)).y())
        << "the tooltip stands above the button";
}

TEST_F(OpenProjectSheetTest, ASearchInCapitalsWithATrailingBlankMatchesAndCountsAndSaysWhenNothingDoes) {
    show({}, threeProfiles());
    search("PROD ");
    EXPECT_EQ(tileTitles(), QStringList{"Prod Web"});
    EXPECT_EQ(sheet->countLine(), "1 of 3 servers");
    EXPECT_TRUE(sheet->noMatchText().isEmpty());

    search("NOWHERE ");
    EXPECT_TRUE(sheet->tiles().isEmpty());
    EXPECT_EQ(sheet->countLine(), "0 of 3 servers");
    EXPECT_EQ(sheet->noMatchText(), "No servers match \"nowhere\"");
}

TEST_F(OpenProjectSheetTest, AFilteredTileGivesItsIndexInTheFullList) {
    show({}, threeProfiles());
    search("jump");
    ASSERT_EQ(sheet->tiles().size(), 1);
    sheet->tiles().first()->openFileButton()->click();
    EXPECT_EQ(closedWith(), "__server_file__:2");

    show({}, threeProfiles());
    search("OPS");
    ASSERT_EQ(sheet->tiles().size(), 1);
    sheet->tiles().first()->openFolderButton()->click();
    EXPECT_EQ(closedWith(), "__server_folder__:2");
}

TEST_F(OpenProjectSheetTest, TheClearIconShowsOnlyWithAQueryAndListsEveryServerAgain) {
    show({}, threeProfiles());
    sheet->tabs()->setCurrentIndex(1);
    EXPECT_FALSE(sheet->clearSearchAction()->isVisible());
    search("web");
    EXPECT_TRUE(sheet->clearSearchAction()->isVisible());
    EXPECT_EQ(sheet->tiles().size(), 1);
    sheet->clearSearchAction()->trigger();
    EXPECT_TRUE(sheet->searchField()->text().isEmpty());
    EXPECT_FALSE(sheet->clearSearchAction()->isVisible());
    EXPECT_EQ(tileTitles(), (QStringList{"Prod Web", "Shop DB", "jump.local"}));
    EXPECT_TRUE(sheet->countLine().isEmpty());
}

TEST_F(OpenProjectSheetTest, WithoutProfilesTheServerTabSaysHowToAddOne) {
    show({});
    sheet->tabs()->setCurrentIndex(1);
    EXPECT_EQ(sheet->searchField(), nullptr);
    auto *notice = sheet->findChild<QLabel *>("ceOpenSheetNoProfiles");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), "No SSH profiles yet");
}

TEST_F(OpenProjectSheetTest, TheCloseIconAndEscapeCloseWithNothing) {
    show({"/home/me/newest"});
    button("ceOpenSheetClose")->click();
    EXPECT_EQ(closedWith(), std::nullopt);

    show({"/home/me/newest"});
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(closedWith(), std::nullopt);
}

} // namespace code_editor_open_project_sheet_test
