// The card editor and the card's attachments offscreen, on boards made in the test: new and
// edit mode, what a save keeps and drops, the checklist mapping, labels, delete with undo,
// picked copies in the attachment folder, opening only files inside it, and the question
// when the board's tab closes with typed work.
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/url_launcher.h"
#include "presentation/screens/projects/card_attachments.h"
#include "presentation/screens/projects/board_trash_dialog.h"
#include "presentation/screens/projects/card_editor_dialog.h"
#include "presentation/screens/projects/project_info_dialog.h"
#include "presentation/screens/projects/kanban_column_widget.h"
#include "presentation/screens/projects/project_detail_screen.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "support/board_fixture.h"
#include "support/dialogs.h"
#include "support/screenshot_folder.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/projects/board_share_dialogs.h"
#include "presentation/screens/projects/projects_screen.h"

namespace card_editor_test {

namespace {

using namespace boardfixture;

class CardEditorTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        QDir(CardAttachments::folder()).removeRecursively();
        seed({project("p", "Alpha")}, {column("k", "p", "Doing", 0), column("m", "p", "Done", 1)},
             {card("A", "p", "k", 0), card("B", "p", "k", 1)});
        screen = std::make_unique<ProjectDetailScreen>(*projects().projectById("p"));
        screen->resize(1280, 860);
        screen->show();
        ASSERT_TRUE(testawait::spinUntil([&] { return screen->isStarted(); }, 5000));
        settle();
    }
    void TearDown() override {
        FilePicker::setRequestAnswerForTesting({});
        UrlLauncher::setOpenerForTesting({});
        screen.reset();
        BoardTest::TearDown();
    }
    std::optional<TaskItem> stored(const QString &id) {
        for (const TaskItem &t : tasks().tasks())
            if (t.id == id) return t;
        return std::nullopt;
    }
    CardEditorDialog *edit(const QString &id) {
        CardEditorDialog *e = screen->_showCardDialog(projects().columnsOf("p"), std::nullopt, stored(id));
        settle();
        return e;
    }
    bool saved(CardEditorDialog *e) {
        const bool ok = testawait::await(e->save(), 5000);
        testawait::await(tasks().whenSaved(), 5000);
        settle();
        return ok;
    }
    QString fileAt(const QString &name, const QByteArray &bytes) {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    void picks(const std::optional<QStringList> &paths) {
        FilePicker::setRequestAnswerForTesting([paths](const FilePicker::Request &r) {
            EXPECT_EQ(r.kind, FilePicker::Kind::openFiles);
            EXPECT_TRUE(r.options.filter.isEmpty());
            return paths;
        });
    }
    void upload(CardEditorDialog *e) {
        const auto before = e->attachments().size();
        QTest::mouseClick(e->findChild<QPushButton *>("cardEditorUpload"), Qt::LeftButton);
        testawait::spinUntil([&] { return e->attachments().size() != before; }, 2000);
        settle();
    }
    std::unique_ptr<ProjectDetailScreen> screen;
    QTemporaryDir files;
};

TEST_F(CardEditorTest, ANewCardFromAColumnLandsLastWithTheDefaultsAndItsActivity) {
    QTest::mouseClick(screen->columnViews()[0]->addCardButton(), Qt::LeftButton);
    settle();
    CardEditorDialog *e = screen->cardEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->isEditMode());
    EXPECT_EQ(e->columnBox(), nullptr) << "the column choice is for edit mode only";
    EXPECT_EQ(e->findChild<QPushButton *>("cardEditorDelete"), nullptr);

    // A title of spaces stores nothing and keeps the dialog.
    e->titleField()->setPlainText("   \n ");
    EXPECT_FALSE(saved(e));
    EXPECT_EQ(screen->cardEditor(), e);
    EXPECT_EQ(tasks().tasks().size(), 2);

    e->titleField()->setPlainText("  T  ");
    e->descriptionField()->setPlainText("   ");
    ASSERT_TRUE(saved(e));
    EXPECT_EQ(screen->cardEditor(), nullptr) << "a save closes the dialog";
    const QList<TaskItem> inK = tasks().byColumn("k");
    ASSERT_EQ(inK.size(), 3);
    const TaskItem &t = inK.last();
    EXPECT_EQ(t.title, "T");
    EXPECT_EQ(t.order, 2);
    EXPECT_EQ(t.priority, TaskPriority::medium);
    EXPECT_FALSE(t.description);
    EXPECT_FALSE(t.dueDate);
    EXPECT_TRUE(t.labels.isEmpty());
    EXPECT_EQ(t.projectId, "p");
    const auto log = tasks().activityOf("p");
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].second, "created card \"T\"");

    // The entry is written in the language in use when the card is saved.
    e = screen->_showAddCardDialog(projects().columnsOf("p")[1]);
    e->titleField()->setPlainText("U");
    testawait::await(registry->get<LocaleProvider>().setLanguage("id"), 5000);
    ASSERT_TRUE(saved(e));
    EXPECT_EQ(tasks().activityOf("p")[0].second, "membuat kartu \"U\"");
    EXPECT_EQ(tasks().byColumn("m")[0].title, "U");
}

TEST_F(CardEditorTest, AnEditKeepsTheCardsIdentityClearsWhatWasEmptiedAndMovesColumns) {
    TaskItem a = card("A", "p", "k", 7, true);
    a.description = "old text";
    a.dueDate = BoardTime{QDateTime(QDate(2025, 3, 7), QTime(0, 0)), 0};
    a.createdAt = {QDateTime(QDate(2024, 6, 1), QTime(10, 0)), 123};
    seed({project("p", "Alpha")}, {column("k", "p", "Doing", 0), column("m", "p", "Done", 1)}, {a});
    CardEditorDialog *e = edit("A");
    EXPECT_TRUE(e->isEditMode());
    EXPECT_EQ(e->findChild<QLabel *>("cardEditorDueText")->text(), "7/3/2025");
    e->descriptionField()->clear();
    QTest::mouseClick(e->findChild<QPushButton *>("cardEditorDueClear"), Qt::LeftButton);
    settle();
    EXPECT_EQ(e->findChild<QLabel *>("cardEditorDueText")->text(), "Pick a date...");
    e->columnBox()->setCurrentIndex(1);
    Q_EMIT e->columnBox()->activated(1);
    QTest::mouseClick(e->findChild<QWidget *>("cardPriority_high"), Qt::LeftButton);
    ASSERT_TRUE(saved(e));

    const TaskItem t = *stored("A");
    EXPECT_FALSE(t.description);
    EXPECT_FALSE(t.dueDate);
    EXPECT_EQ(t.columnId, "m");
    EXPECT_EQ(t.priority, TaskPriority::high);
    EXPECT_EQ(t.order, 7);
    EXPECT_EQ(t.createdAt, a.createdAt);
    EXPECT_EQ(t.projectId, "p");
    EXPECT_TRUE(t.isCompleted);
    EXPECT_TRUE(tasks().activityOf("p").isEmpty()) << "an edit writes no activity";
}

TEST_F(CardEditorTest, TheDatePickerSetsLocalMidnightAndOpensInsideItsRange) {
    TaskItem a = card("A", "p", "k", 0);
    a.dueDate = BoardTime{QDateTime(QDate(2041, 5, 5), QTime(9, 30)), 0};
    seed({project("p", "Alpha")}, {column("k", "p", "Doing", 0)}, {a});
    CardEditorDialog *e = edit("A");
    QTest::mouseClick(e->findChild<QWidget *>("cardEditorDueBox"), Qt::LeftButton, {}, QPoint(200, 20));
    settle();
    auto *calendar = e->window()->findChild<QCalendarWidget *>("cardDatePickerCalendar");
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2035, 1, 1)) << "a stored date past the range opens at its end";
    EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
    Q_EMIT calendar->clicked(QDate(2026, 2, 9));
    settle();
    ASSERT_TRUE(e->dueDate());
    EXPECT_EQ(e->dueDate()->time, QDateTime(QDate(2026, 2, 9), QTime(0, 0)));
    EXPECT_EQ(e->findChild<QLabel *>("cardEditorDueText")->text(), "9/2/2026");
}

TEST_F(CardEditorTest, TheChecklistKeepsTheIdsOfUnchangedTitles) {
    TaskItem a = card("A", "p", "k", 0);
    a.subTasks = {{"s1", "write", false}, {"s2", "test", true}};
    seed({project("p", "Alpha")}, {column("k", "p", "Doing", 0)}, {a});
    CardEditorDialog *e = edit("A");
    EXPECT_EQ(e->findChild<QLabel *>("cardEditorChecklistCount")->text(), "1/2");
    QTest::mouseClick(e->findChild<QPushButton *>("cardChecklistRemove1"), Qt::LeftButton);
    settle();
    // Blank text adds nothing; Enter and + both add the trimmed text.
    e->checklistField()->setText("   ");
    QTest::keyClick(e->checklistField(), Qt::Key_Return);
    EXPECT_EQ(e->checklist().size(), 1);
    e->checklistField()->setText("  tests  ");
    QTest::keyClick(e->checklistField(), Qt::Key_Return);
    e->checklistField()->setText("ship");
    QTest::mouseClick(e->findChild<QPushButton *>("cardEditorChecklistAdd"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(e->checklistField()->text().isEmpty());
    QTest::mouseClick(e->findChild<QPushButton *>("cardChecklistToggle0"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(saved(e));
    const QList<SubTask> items = stored("A")->subTasks;
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], (SubTask{"s1", "write", true}));
    EXPECT_EQ(items[1].title, "tests");
    EXPECT_NE(items[1].id, "s2") << "removed and added under another title: a new item";
    EXPECT_EQ(items[2].title, "ship");
}

TEST_F(CardEditorTest, PairsOfOneTitleEachGetAnItemOfTheirOwn) {
    const QList<SubTask> old = {{"1", "a", false}, {"2", "b", false}, {"3", "a", true}};
    const QList<SubTask> out = CardEditorDialog::mapChecklist(old, {{"a", true}, {"c", false}, {"a", false}, {"a", true}});
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(out[0], (SubTask{"1", "a", true}));
    EXPECT_EQ(out[2], (SubTask{"3", "a", false}));
    for (int i : {1, 3}) EXPECT_TRUE(out[i].id != "1" && out[i].id != "2" && out[i].id != "3") << i;
    EXPECT_EQ(out[3].title, "a");
    EXPECT_TRUE(out[3].isCompleted);
}

TEST_F(CardEditorTest, ASwatchTappedTwiceChangesNothingAndAForeignLabelStays) {
    TaskItem a = card("A", "p", "k", 0);
    a.labels = {"#123456", "#3B82F6"};
    seed({project("p", "Alpha")}, {column("k", "p", "Doing", 0)}, {a});
    CardEditorDialog *e = edit("A");
    auto *red = e->findChild<QWidget *>("cardLabel_EF4444");
    QTest::mouseClick(red, Qt::LeftButton);
    EXPECT_EQ(e->labels(), QStringList({"#123456", "#3B82F6", "#EF4444"}));
    QTest::mouseClick(red, Qt::LeftButton);
    EXPECT_EQ(e->labels(), a.labels);
    QTest::mouseClick(e->findChild<QWidget *>("cardLabel_3B82F6"), Qt::LeftButton);
    ASSERT_TRUE(saved(e));
    EXPECT_EQ(stored("A")->labels, QStringList({"#123456"}));
}

TEST_F(CardEditorTest, DeleteTrashesTheStoredCardAndUndoBringsItBack) {
    CardEditorDialog *e = edit("A");
    e->titleField()->setPlainText("edited but not saved");
    QTest::mouseClick(e->findChild<QPushButton *>("cardEditorDelete"), Qt::LeftButton);
    settle();
    EXPECT_EQ(screen->cardEditor(), nullptr);
    EXPECT_TRUE(stored("A")->isTrashed());
    EXPECT_EQ(stored("A")->title, "Card A");
    EXPECT_EQ(FloatingMessage::current(screen.get()), "\"Card A\" moved to trash");
    auto *undo = screen->findChild<QPushButton *>("floatingMessageAction");
    ASSERT_NE(undo, nullptr);
    QTest::qWait(50);
    EXPECT_EQ(FloatingMessage::current(screen.get()), "\"Card A\" moved to trash") << "it stays until dismissed";
    undo->click();
    testawait::await(tasks().whenSaved(), 5000);
    settle();
    EXPECT_FALSE(stored("A")->isTrashed());
    EXPECT_EQ(tasks().byColumn("k")[0].id, "A");
    const auto log = tasks().activityOf("p");
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].second, "deleted card \"Card A\"");
}

TEST_F(CardEditorTest, PickedFilesAreCopiedUnderTheirOwnPrefixesAndOutliveACancel) {
    const QString report = fileAt("report.pdf", QByteArray(1536, 'x'));
    picks(QStringList{report});
    CardEditorDialog *e = edit("A");
    upload(e);
    upload(e);
    ASSERT_EQ(e->attachments().size(), 2);
    const Attachment one = e->attachments()[0], two = e->attachments()[1];
    EXPECT_EQ(one.name, "report.pdf");
    EXPECT_EQ(one.size, 1536);
    EXPECT_NE(one.path, two.path);
    for (const Attachment &a : {one, two}) {
        EXPECT_TRUE(QFile::exists(a.path));
        EXPECT_EQ(QFileInfo(a.path).absolutePath(), QFileInfo(CardAttachments::folder()).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(a.path).fileName().endsWith("_report.pdf"));
    }
    EXPECT_EQ(e->findChild<QLabel *>("cardEditorAttachmentCount")->text(), "2");
    QTest::mouseClick(e->findChild<QPushButton *>("cardEditorCancel"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(stored("A")->attachments.isEmpty());
    EXPECT_TRUE(QFile::exists(one.path) && QFile::exists(two.path));

    // A cancelled pick, and one whose file went, add nothing.
    e = edit("A");
    picks(std::nullopt);
    QTest::mouseClick(e->findChild<QPushButton *>("cardEditorUpload"), Qt::LeftButton);
    picks(QStringList{report, files.filePath("gone.txt")});
    QTest::mouseClick(e->findChild<QPushButton *>("cardEditorUpload"), Qt::LeftButton);
    QTest::qWait(50);
    settle();
    EXPECT_TRUE(e->attachments().isEmpty());
}

TEST_F(CardEditorTest, RemovingAnAttachmentCountsOnlyOnSave) {
    TaskItem a = card("A", "p", "k", 0);
    a.attachments = {{"a.txt", "/x/a.txt", 3}, {"b.txt", "/x/b.txt", 0}};
    seed({project("p", "Alpha")}, {column("k", "p", "Doing", 0)}, {a});
    for (const bool save : {false, true}) {
        CardEditorDialog *e = edit("A");
        QTest::mouseClick(e->findChild<QPushButton *>("cardAttachmentRemove0"), Qt::LeftButton);
        settle();
        EXPECT_EQ(e->attachments().size(), 1);
        if (save)
            ASSERT_TRUE(saved(e));
        else
            e->close();
        settle();
        EXPECT_EQ(stored("A")->attachments.size(), save ? 1 : 2) << save;
    }
    EXPECT_EQ(stored("A")->attachments[0].name, "b.txt");
}

TEST(CardAttachmentsText, SizesAndIcons) {
    const struct {
        qint64 bytes;
        const char *text;
    } sizes[] = {{0, ""},         {1023, "1023 B"},        {1024, "1 KB"},          {1536, "2 KB"},
                 {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {5767168, "5.5 MB"}};
    for (const auto &s : sizes) EXPECT_EQ(CardAttachments::_fmtBytes(s.bytes), s.text) << s.bytes;
    const struct {
        const char *name;
        const char *icon;
    } icons[] = {{"Photo.JPG", "image_outlined"},         {"archive.tar.gz", "insert_drive_file_outlined"},
                 {"README", "insert_drive_file_outlined"}, {"a.PDF", "picture_as_pdf_outlined"},
                 {"x.7z", "folder_zip_outlined"},          {"notes.docx", "description_outlined"},
                 {"sheet.csv", "table_chart_outlined"}};
    for (const auto &i : icons) EXPECT_EQ(CardAttachments::_attachmentIcon(i.name), i.icon) << i.name;
}

TEST_F(CardEditorTest, OnlyFilesInsideTheAttachmentFolderReachTheOpener) {
    QList<QUrl> opened;
    UrlLauncher::setOpenerForTesting([&](const QUrl &u) {
        opened << u;
        return true;
    });
    QDir().mkpath(CardAttachments::folder());
    const QString inside = CardAttachments::folder() + "/1_a.txt";
    QFile(inside).open(QIODevice::WriteOnly);
    const QString outside = fileAt("secret.txt", "x");
    QFile::link(outside, CardAttachments::folder() + "/link.txt");
    QFile(CardAttachments::folder() + "/../beside.txt").open(QIODevice::WriteOnly); // a real file just outside
    const QString paths[] = {CardAttachments::folder() + "/missing.txt", outside, CardAttachments::folder() + "/../beside.txt",
                             CardAttachments::folder() + "/../../" + QDir(QDir::homePath()).relativeFilePath(outside),
                             CardAttachments::folder() + "/link.txt", CardAttachments::folder(), QString()};
    for (const QString &p : paths) CardAttachments::_openAttachment(p);
    EXPECT_TRUE(opened.isEmpty()) << opened.value(0).toString().toStdString();

    // Through the editor's row.
    TaskItem a = card("A", "p", "k", 0);
    a.attachments = {{"a.txt", inside, 1}};
    seed({project("p", "Alpha")}, {column("k", "p", "Doing", 0)}, {a});
    CardEditorDialog *e = edit("A");
    QTest::mouseClick(e->findChild<QPushButton *>("cardAttachmentRow0"), Qt::LeftButton, {}, QPoint(40, 10));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QFileInfo(inside).canonicalFilePath()));
}

TEST_F(CardEditorTest, ClosingTheBoardWithTypedWorkAsks) {
    EXPECT_FALSE(screen->hasUnsavedChanges()) << "no editor";
    CardEditorDialog *e = screen->_showAddCardDialog(projects().columnsOf("p")[1]);
    settle();
    EXPECT_FALSE(screen->hasUnsavedChanges()) << "an untouched editor holds nothing";
    e->titleField()->setPlainText("Kept");
    ASSERT_EQ(Unsaved::holders(screen.get()).size(), 1);

    QFuture<bool> cancelled = Unsaved::settle(screen.get(), Unsaved::holders(screen.get()), {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedCancel", 5000));
    EXPECT_FALSE(testawait::await(cancelled));
    EXPECT_EQ(screen->cardEditor(), e);

    QFuture<bool> discarded = Unsaved::settle(screen.get(), Unsaved::holders(screen.get()), {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedDiscard", 5000));
    EXPECT_TRUE(testawait::await(discarded));
    settle();
    EXPECT_EQ(screen->cardEditor(), nullptr);
    EXPECT_EQ(tasks().tasks().size(), 2);

    e = screen->_showAddCardDialog(projects().columnsOf("p")[1]);
    e->titleField()->setPlainText("Kept");
    QFuture<bool> saving = Unsaved::settle(screen.get(), Unsaved::holders(screen.get()), {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedSave", 5000));
    EXPECT_TRUE(testawait::await(saving));
    testawait::await(tasks().whenSaved(), 5000);
    ASSERT_EQ(tasks().byColumn("m").size(), 1);
    EXPECT_EQ(tasks().byColumn("m")[0].title, "Kept");
}

// By hand: WF_SCREENSHOT=/tmp/x.png gives the editor, the trash, the information and the share
// dialogs over the board, in both themes.
TEST_F(CardEditorTest, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    TaskItem a = card("A", "p", "k", 0);
    a.title = "Write the release notes for the board";
    a.description = "Cover the pager and the move menu";
    a.labels = {"#EF4444", "#3B82F6"};
    a.subTasks = {{"1", "Draft", true}, {"2", "Review with the team", false}};
    a.attachments = {{"screenshot-board.png", "/x/1_screenshot-board.png", 1536000}, {"notes.pdf", "/x/2_notes.pdf", 48000}};
    a.dueDate = BoardTime{QDateTime(QDate(2026, 3, 7), QTime(0, 0)), 0};
    a.priority = TaskPriority::high;
    seed({project("p", "Website relaunch", 1, "Landing page, blog and docs")},
         {column("k", "p", "To Do", 0), column("m", "p", "Done", 1)}, {a, inTrash(card("T", "p", "k", 1)), card("B", "p", "m", 0)});
    tasks().logActivity("p", "created card \"Write the release notes for the board\"");
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString theme = dark ? "-dark" : "-light";
        screen = std::make_unique<ProjectDetailScreen>(*projects().projectById("p"));
        screen->resize(1280, 860);
        screen->show();
        testawait::spinUntil([&] { return screen->isStarted(); }, 5000);
        settle();
        auto shot = [&](const QString &name) {
            settle();
            QTest::qWait(250);
            shotfolder::save(*screen, name + theme);
        };
        CardEditorDialog *e = edit("A");
        shot("editor");
        e->close();
        screen->_showAddCardDialog(projects().columnsOf("p")[0]);
        shot("editor-new");
        screen->cardEditor()->close();
        screen->_showTrash();
        shot("trash");
        screen->findChild<BoardTrashDialog *>()->close();
        screen->_showProjectInfo();
        shot("info");
        screen->findChild<ProjectInfoDialog *>()->close();
        screen->_shareBoard();
        shot("share-confirm");
        screen->findChild<QWidget *>("boardShareConfirm")->close();
        BoardShareFlow::showResult(screen.get(), "https://transfer.sh/AbC123/wrenfold-board.txt");
        shot("share-result");
        screen->findChild<QWidget *>("boardShareResult")->close();
        screen.reset();
        ProjectsScreen projectsScreen;
        projectsScreen.resize(1280, 860);
        projectsScreen.show();
        BoardImportDialog *d = projectsScreen._showImportBoardDialog();
        d->urlField()->setText("http://127.0.0.1:9/none");
        settle();
        QTest::qWait(250);
        shotfolder::save(projectsScreen, "import" + theme);
        d->close();
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace card_editor_test
