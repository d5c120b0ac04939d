// The board, its columns and cards offscreen on boards made in the test: the start's
// migrations, the title bar, both layouts, the column dialogs, the move rule and its logging,
// and what a column and a card show.
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "presentation/screens/projects/kanban_card.h"
#include "presentation/screens/projects/kanban_column_widget.h"
#include "presentation/screens/projects/project_detail_screen.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/kit/elided_label.h"
#include "support/board_fixture.h"
#include "support/screenshot_folder.h"

namespace project_board_test {

namespace {

using namespace boardfixture;

QStringList idsIn(const QList<TaskItem> &cards) {
    QStringList out;
    for (const TaskItem &t : cards) out << t.id;
    return out;
}

class ProjectBoardTest : public BoardTest {
protected:
    std::unique_ptr<ProjectDetailScreen> open(const QString &projectId, QSize size = {1280, 860}) {
        auto s = std::make_unique<ProjectDetailScreen>(*projects().projectById(projectId));
        s->resize(size);
        s->show();
        EXPECT_TRUE(testawait::spinUntil([&] { return s->isStarted(); }, 5000));
        settle();
        return s;
    }
    KanbanColumnWidget *columnView(ProjectDetailScreen &s, const QString &id) {
        for (KanbanColumnWidget *c : s.columnViews())
            if (c->column().id == id) return c;
        return nullptr;
    }
    void waitSaved() {
        testawait::await(tasks().whenSaved(), 5000);
        testawait::await(projects().whenSaved(), 5000);
        settle();
    }
    // Board "p" with columns k (A, B, C) and m (X).
    void seedAbc() {
        seed({project("p", "Alpha")}, {column("k", "p", "Doing", 0), column("m", "p", "Done", 1)},
             {card("A", "p", "k", 0), card("B", "p", "k", 1), card("C", "p", "k", 2), card("X", "p", "m", 0)});
    }
};

TEST_F(ProjectBoardTest, AnEmptyBoardOffersAFirstColumnAndALostLastColumnComesBackAsTheDefaults) {
    seed({project("p", "Alpha")}, {column("k", "p", "Only", 0)}, {});
    testawait::await(projects().deleteColumn("k"), 5000);
    auto s = std::make_unique<ProjectDetailScreen>(*projects().projectById("p"));
    s->resize(1280, 860);
    // Before the start runs the board shows the empty state.
    EXPECT_NE(find<QWidget>(s.get(), "projectDetailEmpty"), nullptr);
    s.reset();

    // Reopening migrates: the five default columns.
    s = open("p");
    EXPECT_EQ(s->columnViews().size(), 5);
    EXPECT_EQ(s->columnViews()[0]->column().name, "Backlog");

    for (const KanbanColumn &c : projects().columnsOf("p")) testawait::await(projects().deleteColumn(c.id), 5000);
    settle();
    ASSERT_NE(find<QWidget>(s.get(), "projectDetailEmpty"), nullptr);
    QTest::mouseClick(find<QPushButton>(s.get(), "projectDetailCreateColumn"), Qt::LeftButton);
    settle();
    CardDialog *d = s->findChild<CardDialog *>();
    ASSERT_NE(d, nullptr);
    auto *name = d->findChild<QLineEdit *>("projectColumnName");
    EXPECT_TRUE(name->hasFocus());
    name->setText("  ");
    QTest::mouseClick(d->findChild<QPushButton *>("projectColumnAdd"), Qt::LeftButton);
    EXPECT_TRUE(projects().columnsOf("p").isEmpty());
    name->setText(" Testing ");
    QTest::keyClick(name, Qt::Key_Return); // only the buttons confirm
    EXPECT_TRUE(projects().columnsOf("p").isEmpty());
    QTest::mouseClick(d->findChild<QPushButton *>("projectColumnAdd"), Qt::LeftButton);
    waitSaved();
    ASSERT_EQ(projects().columnsOf("p").size(), 1);
    EXPECT_EQ(projects().columnsOf("p")[0].name, "Testing");
    EXPECT_EQ(projects().columnsOf("p")[0].order, 0);
    EXPECT_EQ(projects().columnsOf("p")[0].colorValue, 0xFF3B82F6); // the second swatch
    EXPECT_EQ(s->columnViews().size(), 1);
}

TEST_F(ProjectBoardTest, OrphansAndRestoredCardsOfADeletedColumnJoinTheFirstColumn) {
    seed({project("p", "Alpha")}, {column("k", "p", "First", 0), column("m", "p", "Second", 1)},
         {card("orphan", "p", std::nullopt, 0), card("lost", "p", "gone", 0), inTrash(card("binned", "p", "gone", 1)),
          card("home", "p", "m", 0)});
    auto s = open("p");
    EXPECT_EQ(idsIn(tasks().byColumn("k")).size(), 2);
    EXPECT_TRUE(idsIn(tasks().byColumn("k")).contains("orphan"));
    EXPECT_TRUE(idsIn(tasks().byColumn("k")).contains("lost"));
    EXPECT_EQ(columnView(*s, "k")->cardViews().size(), 2);
    // Still in the trash: untouched until restored, then placed at the next opening.
    testawait::await(tasks().restore("binned"), 5000);
    s.reset();
    s = open("p");
    EXPECT_EQ(columnView(*s, "k")->cardViews().size(), 3);
}

TEST_F(ProjectBoardTest, TheTrashBadgeAndTheProgressChipCountLiveAndTrashedCardsApart) {
    seed({project("p", "Alpha", 2, "About\nmore"), project("e", "Empty")}, {column("k", "p", "K", 0), column("z", "e", "Z", 0)},
         {card("d1", "p", "k", 0, true), card("d2", "p", "k", 1, true), card("o", "p", "k", 2),
          inTrash(card("t1", "p", "k", 3)), inTrash(card("t2", "p", "k", 4, true)), inTrash(card("t3", "p", "k", 5)),
          inTrash(card("t4", "p", "k", 6))});
    auto s = open("p");
    EXPECT_EQ(s->progressText(), "2/3 done");
    EXPECT_EQ(find<QLabel>(s.get(), "projectDetailProgress")->text(), "2/3 done");
    EXPECT_EQ(s->trashBadgeText(), "4");
    EXPECT_EQ(static_cast<ElidedLabel *>(find<QLabel>(s.get(), "projectDetailDescription"))->fullText(), "About");
    for (const QString id : {"t2", "t3", "t4"}) testawait::await(tasks().delete_(id), 5000);
    settle();
    EXPECT_EQ(s->trashBadgeText(), "1");
    EXPECT_TRUE(find<QLabel>(s.get(), "projectDetailTrashBadge")->isVisibleTo(s.get()));
    testawait::await(tasks().delete_("t1"), 5000);
    settle();
    EXPECT_FALSE(find<QLabel>(s.get(), "projectDetailTrashBadge")->isVisibleTo(s.get()));
    auto e = open("e");
    EXPECT_EQ(e->progressText(), "0/0 done");
}

TEST_F(ProjectBoardTest, SevenHundredPixelsSwitchTheRowAndThePager) {
    seedAbc();
    auto s = open("p", {699, 800});
    EXPECT_TRUE(s->isPaged());
    ASSERT_NE(s->pager(), nullptr);
    EXPECT_EQ(s->pager()->count(), 2);
    EXPECT_EQ(columnView(*s, "k")->width(), 699 - 24);
    QTest::keyClick(s->pager(), Qt::Key_Right);
    EXPECT_EQ(s->pager()->current(), 1);
    s->resize(700, 800);
    settle();
    EXPECT_FALSE(s->isPaged());
    EXPECT_EQ(columnView(*s, "k")->width(), 280);
    EXPECT_EQ(columnView(*s, "k")->cardViews().size(), 3);
    s->resize(640, 800);
    settle();
    EXPECT_TRUE(s->isPaged());
}

TEST_F(ProjectBoardTest, DeletingAColumnRemovesItsLiveCardsForGoodAndLeavesTheTrash) {
    seed({project("p", "Alpha")}, {column("k", "p", "Doomed", 0), column("m", "p", "Stay", 1)},
         {card("a", "p", "k", 0), card("b", "p", "k", 1, true), card("c", "p", "k", 2), inTrash(card("t", "p", "k", 3)),
          card("x", "p", "m", 0)});
    auto s = open("p");
    s->_confirmDeleteColumn(projects().columnsOf("p")[0]);
    settle();
    CardDialog *d = s->findChild<CardDialog *>();
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(d->findChild<QPushButton *>("projectColumnDelete"), Qt::LeftButton);
    ASSERT_TRUE(testawait::spinUntil([&] { return projects().columnsOf("p").size() == 1; }, 5000));
    waitSaved();
    QStringList left = idsIn(tasks().tasks());
    left.sort();
    EXPECT_EQ(left, (QStringList{"t", "x"}));
    EXPECT_EQ(tasks().trashedByProject("p").size(), 1);
    EXPECT_TRUE(tasks().activityOf("p").isEmpty());
}

TEST_F(ProjectBoardTest, RenameTrimsAndRefusesBlank) {
    seedAbc();
    auto s = open("p");
    s->_showEditColumnDialog(projects().columnsOf("p")[0]);
    settle();
    CardDialog *d = s->findChild<CardDialog *>();
    auto *name = d->findChild<QLineEdit *>("projectColumnName");
    EXPECT_EQ(name->text(), "Doing");
    name->setText(" ");
    QTest::mouseClick(d->findChild<QPushButton *>("projectColumnSave"), Qt::LeftButton);
    EXPECT_EQ(projects().columnsOf("p")[0].name, "Doing");
    name->setText(" Active ");
    QTest::mouseClick(d->findChild<QPushButton *>("projectColumnSave"), Qt::LeftButton);
    waitSaved();
    EXPECT_EQ(projects().columnsOf("p")[0].name, "Active");
}

TEST_F(ProjectBoardTest, OnlyWideMovesToAnotherColumnAreLogged) {
    struct Case {
        const char *name;
        QSize size;
        QString cardId, column;
        int slot;
        int logged;
    };
    const Case cases[] = {
        {"wide, across", {1280, 860}, "X", "k", 1, 1},
        {"paged, across", {600, 860}, "X", "k", 1, 0},
        {"wide, within", {1280, 860}, "A", "k", 3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seedAbc();
        auto s = open("p", c.size);
        const int before = int(tasks().activityOf("p").size());
        columnView(*s, c.column)->dropOnSlot(c.cardId, c.slot);
        waitSaved();
        // The log follows the move's own notification; give it the same turns.
        testawait::spinUntil([&] { return int(tasks().activityOf("p").size()) - before == 1; }, c.logged ? 3000 : 300);
        EXPECT_EQ(int(tasks().activityOf("p").size()) - before, c.logged);
        if (c.logged) {
            EXPECT_EQ(tasks().activityOf("p")[0].second, "moved \"Card X\" \u2192 Doing");
        }
    }
    // The card's menu hands 9999 and is logged like a drop.
    seedAbc();
    auto s = open("p");
    KanbanCard *a = columnView(*s, "k")->cardViews()[0];
    ASSERT_NE(a->moveButton(), nullptr);
    const int before = int(tasks().activityOf("p").size());
    Q_EMIT a->moveRequested("m");
    waitSaved();
    testawait::spinUntil([&] { return int(tasks().activityOf("p").size()) == before + 1; }, 3000);
    EXPECT_EQ(idsIn(tasks().byColumn("m")), (QStringList{"X", "A"}));
    EXPECT_EQ(int(tasks().activityOf("p").size()), before + 1);
    EXPECT_EQ(tasks().activityOf("p")[0].second, "moved \"Card A\" \u2192 Done");
}

TEST_F(ProjectBoardTest, DropsFollowThePositionRule) {
    struct Case {
        QString card;
        int slot;
        QStringList after;
    };
    const Case cases[] = {
        {"X", 1, {"A", "X", "B", "C"}}, {"X", 3, {"A", "B", "C", "X"}}, {"A", 1, {"A", "B", "C"}}, {"A", 2, {"B", "A", "C"}},
        {"A", 3, {"B", "C", "A"}},      {"C", 0, {"C", "A", "B"}},      {"C", 2, {"A", "B", "C"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.card + " on " + QString::number(c.slot)).toStdString());
        seedAbc();
        auto s = open("p");
        KanbanColumnWidget *k = columnView(*s, "k");
        ASSERT_EQ(k->dropTargets().size(), 4);
        k->dropOnSlot(c.card, c.slot);
        waitSaved();
        EXPECT_EQ(idsIn(tasks().byColumn("k")), c.after);
    }
    // The empty column's zone makes the card its only one.
    seed({project("p", "Alpha")}, {column("k", "p", "K", 0), column("e", "p", "E", 1)}, {card("A", "p", "k", 0)});
    auto s = open("p");
    KanbanColumnWidget *e = columnView(*s, "e");
    ASSERT_EQ(e->dropTargets().size(), 1);
    EXPECT_EQ(e->dropTargets()[0]->text(), "Drop card here");
    e->dropOnSlot("A", 0);
    waitSaved();
    EXPECT_EQ(idsIn(tasks().byColumn("e")), (QStringList{"A"}));
}

TEST_F(ProjectBoardTest, DropTargetsTakeOnlyCardPayloadsAndShowTheirHoverLooks) {
    seedAbc();
    auto s = open("p");
    KanbanColumnWidget *k = columnView(*s, "k");
    KanbanDropTarget *slot = k->dropTargets()[1];
    EXPECT_EQ(slot->height(), 4);
    QMimeData card;
    card.setData(CardDragData::kMimeType, "X");
    QDragEnterEvent enter(QPoint(5, 2), Qt::MoveAction, &card, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slot, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(slot->isHovered());
    EXPECT_EQ(slot->text(), "Place here");
    QTest::qWait(200); // 120 ms animation
    EXPECT_GE(slot->height(), 40);
    QDragLeaveEvent leave;
    QApplication::sendEvent(slot, &leave);
    QTest::qWait(200);
    EXPECT_EQ(slot->height(), 4);

    QMimeData text;
    text.setText("X");
    QDragEnterEvent other(QPoint(5, 2), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slot, &other);
    EXPECT_FALSE(other.isAccepted());
    EXPECT_FALSE(slot->isHovered());
}

TEST_F(ProjectBoardTest, ColumnsCountTheirLiveCardsAndPagedColumnsDrawDots) {
    seed({project("p", "Alpha"), project("one", "One")},
         {column("a", "p", "A", 0), column("b", "p", "B", 1), column("c", "p", "C", 2), column("solo", "one", "S", 0)},
         {card("x", "p", "b", 0), card("y", "p", "b", 1), inTrash(card("t", "p", "b", 2))});
    auto s = open("p", {600, 800});
    KanbanColumnWidget *b = columnView(*s, "b");
    EXPECT_EQ(b->countText(), "2");
    EXPECT_EQ(b->cardViews().size(), 2);
    ASSERT_NE(b->pageDots(), nullptr);
    EXPECT_EQ(b->pageDots()->barWidths(), (QList<int>{6, 16, 6}));
    // Alone on its board: no dots, no move menus.
    seed({project("p", "Alpha"), project("one", "One")}, {column("solo", "one", "S", 0)}, {card("z", "one", "solo", 0)});
    auto one = open("one", {600, 800});
    KanbanColumnWidget *solo = columnView(*one, "solo");
    EXPECT_EQ(solo->pageDots(), nullptr);
    EXPECT_EQ(solo->cardViews()[0]->moveButton(), nullptr);
}

TEST(KanbanCardLookTest, TheFaceShowsWhatTheCardHolds) {
    const BoardTime now{QDateTime(QDate(2025, 3, 10), QTime(12, 0)), 0};
    auto base = [] { return card("c", "p", "k", 0); };
    TaskItem eight = base();
    eight.labels = {"#111111", "#222222", "#333333", "#444444", "#555555", "#666666", "#777777", "#888888"};
    KanbanCardLook l = KanbanCardLook::of(eight, now);
    ASSERT_EQ(l.labelColors.size(), 5);
    EXPECT_EQ(l.labelColors[4].rgba(), 0xFF555555);
    EXPECT_TRUE(l.excerpt.isEmpty());
    EXPECT_TRUE(l.checklist.isEmpty());
    EXPECT_EQ(l.priority, "Medium");

    TaskItem odd = base();
    odd.labels = {"red", "#12345G", "#3B82F6"};
    odd.description = QString();
    l = KanbanCardLook::of(odd, now);
    EXPECT_EQ(l.labelColors[0], AppTheme::colors().outline);
    EXPECT_EQ(l.labelColors[1], AppTheme::colors().outline);
    EXPECT_EQ(l.labelColors[2].rgba(), 0xFF3B82F6);
    EXPECT_TRUE(l.excerpt.isEmpty());

    TaskItem list = base();
    list.subTasks = {{"1", "a", true}, {"2", "b", false}, {"3", "c", false}};
    list.description = "line one\nline two";
    list.priority = TaskPriority::critical;
    l = KanbanCardLook::of(list, now);
    EXPECT_EQ(l.checklist, "1/3");
    EXPECT_EQ(l.excerpt, "line one");
    EXPECT_EQ(l.priority, "Critical");
    EXPECT_EQ(l.priorityColor.rgba(), 0xFFEF4444);

    struct Due {
        const char *name;
        QDateTime due;
        bool completed;
        QString text;
        KanbanCardLook::DueTone tone;
        bool red;
    };
    const Due dues[] = {
        {"7 March", QDateTime(QDate(2031, 3, 7), QTime(9, 0)), false, "7/3", KanbanCardLook::DueTone::neutral, false},
        {"overdue", now.time.addSecs(-3600), false, "10/3", KanbanCardLook::DueTone::overdue, true},
        {"completed and past", now.time.addDays(-3), true, "7/3", KanbanCardLook::DueTone::neutral, false},
        {"due soon", now.time.addDays(2), false, "12/3", KanbanCardLook::DueTone::soon, false},
    };
    for (const Due &d : dues) {
        SCOPED_TRACE(d.name);
        TaskItem t = base();
        t.dueDate = BoardTime{d.due, 0};
        t.isCompleted = d.completed;
        l = KanbanCardLook::of(t, now);
        EXPECT_EQ(l.due, d.text);
        EXPECT_EQ(l.dueTone, d.tone);
        EXPECT_EQ(l.redBorder, d.red);
    }
    EXPECT_EQ(_hexColor("#3B82F6")->rgba(), 0xFF3B82F6);
    EXPECT_EQ(CardDragData::from(CardDragData{"abc"}.toMime())->id, "abc");
}

// By hand: WF_SCREENSHOT=/tmp/x.png gives the board wide and paged and a drag preview, in both themes.
TEST_F(ProjectBoardTest, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    TaskItem a = card("a", "p", "k", 0);
    a.title = "Write the release notes for the new board view and its drag and drop";
    a.labels = {"#EF4444", "#3B82F6", "#10B981"};
    a.description = "Cover the pager and the move menu";
    a.subTasks = {{"1", "x", true}, {"2", "y", false}, {"3", "z", false}};
    a.priority = TaskPriority::high;
    a.dueDate = BoardTime{QDateTime::currentDateTime().addDays(2), 0};
    TaskItem b = card("b", "p", "k", 1);
    b.title = "Fix the flaky login test";
    b.priority = TaskPriority::critical;
    b.dueDate = BoardTime{QDateTime::currentDateTime().addDays(-1), 0};
    TaskItem c = card("c", "p", "m", 0);
    c.title = "Ship 2.4";
    c.priority = TaskPriority::low;
    seed({project("p", "Website relaunch", 1, "Landing page, blog and docs")},
         {column("k", "p", "To Do", 0), column("m", "p", "In Progress", 1), column("n", "p", "Done", 2)}, {a, b, c});
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        auto s = open("p");
        QTest::qWait(200);
        shotfolder::save(*s, dark ? "board-wide-dark" : "board-wide-light");
        columnView(*s, "k")->cardViews()[0]->preview().save(qEnvironmentVariable("WF_SCREENSHOT").replace(
            ".png", dark ? "-drag-preview-dark.png" : "-drag-preview-light.png"));
        s->resize(420, 860);
        settle();
        QTest::qWait(200);
        shotfolder::save(*s, dark ? "board-paged-dark" : "board-paged-light");
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace project_board_test
