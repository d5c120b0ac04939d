// The board's trash and information dialogs offscreen: emptying and restoring, the stats
// chips, the description stored as typed, and the relative times of the activity log.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "presentation/screens/projects/board_dialog_frame.h"
#include "presentation/screens/projects/board_trash_dialog.h"
#include "presentation/screens/projects/project_detail_screen.h"
#include "presentation/screens/projects/project_info_dialog.h"
#include "support/board_fixture.h"

namespace board_trash_info_test {

namespace {

using namespace boardfixture;

class BoardDialogsTest : public BoardTest {
protected:
    std::unique_ptr<ProjectDetailScreen> open(const QString &id) {
        auto s = std::make_unique<ProjectDetailScreen>(*projects().projectById(id));
        s->resize(1280, 860);
        s->show();
        EXPECT_TRUE(testawait::spinUntil([&] { return s->isStarted(); }, 5000));
        settle();
        return s;
    }
    void waitSaved() {
        testawait::await(tasks().whenSaved(), 5000);
        testawait::await(projects().whenSaved(), 5000);
        settle();
    }
    template <typename D> D *dialog(QWidget *screen) { return screen->findChild<D *>(); }
};

TEST_F(BoardDialogsTest, EmptyingTheTrashRemovesEveryShownCardAndTheBadge) {
    TaskItem c = inTrash(card("C", "p", "k", 2));
    c.deletedAt->time = c.deletedAt->time.addDays(1);
    seed({project("p", "Alpha")}, {column("k", "p", "Doing", 0)},
         {card("A", "p", "k", 0), inTrash(card("B", "p", "k", 1)), c, inTrash(card("D", "p", "k", 3))});
    auto s = open("p");
    EXPECT_EQ(s->trashBadgeText(), "3");
    QTest::mouseClick(s->findChild<QToolButton *>("projectDetailTrash"), Qt::LeftButton);
    settle();
    auto *trash = dialog<BoardTrashDialog>(s.get());
    ASSERT_NE(trash, nullptr);
    EXPECT_EQ(trash->shownIds().first(), "C") << "most recently trashed first";
    EXPECT_EQ(trash->shownIds().size(), 3);
    EXPECT_FALSE(trash->emptyButton()->isHidden());
    testawait::await(trash->emptyTrash(), 5000);
    waitSaved();
    EXPECT_TRUE(trash->shownIds().isEmpty());
    EXPECT_NE(trash->findChild<QLabel *>("boardTrashEmptyText"), nullptr);
    EXPECT_EQ(trash->findChild<QLabel *>("boardTrashEmptyText")->text(), "Trash is empty");
    EXPECT_TRUE(trash->emptyButton()->isHidden());
    EXPECT_EQ(s->trashBadgeText(), "");
    EXPECT_EQ(tasks().tasks().size(), 1) << "the live card stays";
}

TEST_F(BoardDialogsTest, ARestoredCardReturnsWhole) {
    TaskItem b = inTrash(card("B", "p", "k", 1));
    b.labels = {"#EF4444"};
    b.subTasks = {{"s", "x", true}};
    b.attachments = {{"a.pdf", "/a.pdf", 5}};
    seed({project("p", "Alpha")}, {column("k", "p", "Doing", 0)}, {card("A", "p", "k", 0), b, card("C", "p", "k", 2)});
    auto s = open("p");
    s->_showTrash();
    settle();
    auto *trash = dialog<BoardTrashDialog>(s.get());
    QTest::mouseClick(trash->findChild<QPushButton *>("boardTrashRestore"), Qt::LeftButton);
    waitSaved();
    QStringList order;
    for (const TaskItem &t : tasks().byColumn("k")) order << t.id;
    EXPECT_EQ(order, QStringList({"A", "B", "C"}));
    const TaskItem back = tasks().byColumn("k")[1];
    EXPECT_EQ(back.labels, b.labels);
    EXPECT_EQ(back.subTasks, b.subTasks);
    EXPECT_EQ(back.attachments, b.attachments);
    EXPECT_NE(trash->findChild<QLabel *>("boardTrashEmptyText"), nullptr) << "the dialog stays open, rebuilt";
    EXPECT_TRUE(trash->isVisible());

    // Delete permanently asks nothing.
    testawait::await(tasks().trash("A"), 5000);
    settle();
    QTest::mouseClick(trash->findChild<QPushButton *>("boardTrashDeleteForever"), Qt::LeftButton);
    waitSaved();
    EXPECT_EQ(tasks().tasks().size(), 2);
}

TEST_F(BoardDialogsTest, StatsCountTheLiveCardsAndShowTheTrashOnlyWhenItHoldsOne) {
    seed({project("p", "Alpha"), project("q", "Empty")}, {column("k", "p", "Doing", 0), column("m", "p", "Done", 1)}, {});
    auto s = open("q");
    s->_showProjectInfo();
    settle();
    auto *info = dialog<ProjectInfoDialog>(s.get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->findChild<QLabel *>("projectInfoName")->text(), "Empty");
    // The board's start gave the empty project its five default columns.
    EXPECT_EQ(info->statTexts(), QStringList({"0 cards", "0 done", "5 columns", "0 Attachments"}));
    EXPECT_NE(info->findChild<QLabel *>("projectInfoNoActivity"), nullptr);
    s.reset();

    TaskItem a = card("A", "p", "k", 0, true);
    a.attachments = {{"a", "", 1}, {"b", "", 2}};
    TaskItem b = card("B", "p", "m", 0);
    b.attachments = {{"c", "", 1}};
    TaskItem gone = inTrash(card("G", "p", "m", 1));
    gone.attachments = {{"d", "", 1}};
    seed({project("p", "Alpha")}, {column("k", "p", "Doing", 0), column("m", "p", "Done", 1)}, {a, b, gone});
    s = open("p");
    s->_showProjectInfo();
    settle();
    info = dialog<ProjectInfoDialog>(s.get());
    EXPECT_EQ(info->statTexts(), QStringList({"2 cards", "1 done", "2 columns", "3 Attachments", "1 Trash"}));
    // A store's notification rebuilds it.
    testawait::await(tasks().delete_("G"), 5000);
    tasks().logActivity("p", "created card \"Z\"");
    testawait::await(tasks().trash("B"), 5000);
    settle();
    EXPECT_EQ(info->statTexts(), QStringList({"1 cards", "1 done", "2 columns", "2 Attachments", "1 Trash"}));
    EXPECT_EQ(info->activityTexts(), QStringList({"created card \"Z\""}));
}

TEST_F(BoardDialogsTest, TheDescriptionIsStoredAtEveryChangeUntrimmed) {
    seed({project("p", "Alpha", 0, "old")}, {column("k", "p", "Doing", 0)}, {});
    auto s = open("p");
    s->_showProjectInfo();
    settle();
    auto *field = dialog<ProjectInfoDialog>(s.get())->descriptionField();
    EXPECT_EQ(field->toPlainText(), "old");
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    waitSaved();
    EXPECT_EQ(projects().projectById("p")->description, "");
    QTest::keyClicks(field, " x");
    waitSaved();
    EXPECT_EQ(projects().projectById("p")->description, " x");
    QTest::keyClick(field, Qt::Key_Return);
    waitSaved();
    EXPECT_EQ(projects().projectById("p")->description, " x\n") << "Enter starts a line";
}

TEST_F(BoardDialogsTest, TheDialogsGoWithTheBoardThatOpenedThem) {
    seed({project("p", "Alpha")}, {column("k", "p", "Doing", 0)}, {card("A", "p", "k", 0)});
    QWidget window;
    window.resize(1000, 700);
    auto *board = new ProjectDetailScreen(*projects().projectById("p"), &window);
    window.show();
    settle();
    board->_showTrash();
    board->_showProjectInfo();
    board->_showAddCardDialog(projects().columnsOf("p")[0]);
    settle();
    const auto open = [&] {
        int n = 0;
        for (QWidget *w : window.findChildren<BoardDialogFrame *>()) n += w->isVisible() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(open(), 3);
    delete board;
    settle();
    EXPECT_EQ(open(), 0);
}

TEST(ProjectInfoRelTime, WholeUnitsTruncated) {
    const QDateTime now(QDate(2025, 11, 10), QTime(12, 0));
    const struct {
        qint64 secondsAgo;
        const char *text;
    } cases[] = {{-30, "now"},          {59, "now"},         {60, "1m"},           {59 * 60, "59m"},
                 {60 * 60, "1h"},       {(23 * 60 + 59) * 60, "23h"}, {24 * 3600, "1d"}, {(6 * 24 + 23) * 3600, "6d"},
                 {7 * 24 * 3600, "3/11"}};
    for (const auto &c : cases) EXPECT_EQ(ProjectInfoDialog::_relTime(now.addSecs(-c.secondsAgo), now), c.text) << c.secondsAgo;
}

} // namespace

} // namespace board_trash_info_test
