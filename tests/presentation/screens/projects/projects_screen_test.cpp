// The projects list offscreen on boards made in the test: counts, badge, bar, colours, the add
// sheet, the swipe and its confirmation in both languages.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/screens/projects/projects_screen.h"
#include "presentation/screens/projects/project_detail_screen.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/route_stack.h"
#include "support/screenshot_folder.h"
#include "support/board_fixture.h"

namespace projects_screen_test {

namespace {

using namespace boardfixture;

class ProjectsScreenTest : public BoardTest {
protected:
    std::unique_ptr<ProjectsScreen> open(QSize size = {1280, 860}) {
        auto s = std::make_unique<ProjectsScreen>();
        s->resize(size);
        s->show();
        s->activateWindow();
        settle();
        return s;
    }
    ProjectCard *cardOf(ProjectsScreen &s, const QString &id) {
        for (ProjectCard *c : s.cards())
            if (c->project().id == id) return c;
        return nullptr;
    }
    CardDialog *dialog(ProjectsScreen &s) { return s.window()->findChild<CardDialog *>(); }
};

TEST_F(ProjectsScreenTest, WithoutProjectsTheEmptyStateAndZeroProjectsShow) {
    auto s = open();
    EXPECT_TRUE(s->showsEmptyState());
    EXPECT_TRUE(s->cards().isEmpty());
    EXPECT_EQ(find<QLabel>(s.get(), "projectsCount")->text(), "0 projects");
    EXPECT_EQ(find<QLabel>(s.get(), "projectsTitle")->text(), "PROJECTS");
    EXPECT_EQ(find<QPushButton>(s.get(), "projectsImport")->toolTip(), "Import Board dari URL");
    EXPECT_TRUE(s->newProjectButton()->isVisible());
}

TEST_F(ProjectsScreenTest, CardsShowPendingDoneAndTheirColour) {
    QList<TaskItem> cards;
    for (int i = 0; i < 5; ++i) cards << card(QStringLiteral("a%1").arg(i), "five", "k", i, i < 2);
    cards << inTrash(card("t1", "trash", "k2", 0)) << card("t2", "trash", "k2", 1, true);
    seed({project("five", "Five", 3, "first line\nsecond line"), project("none", "None", 12), project("trash", "Trash")}, {},
         cards);
    auto s = open();
    ASSERT_EQ(s->cards().size(), 3);
    EXPECT_EQ(find<QLabel>(s.get(), "projectsCount")->text(), "3 projects");
    struct Case {
        const char *id;
        QString badge, fraction;
        int percent;
        quint32 colour;
    };
    for (const Case &c : {Case{"five", "3 pending", "2/5", 40, 0xFF10B981}, Case{"none", "", "0/0", 0, 0xFF3B82F6},
                          Case{"trash", "1 pending", "1/2", 50, 0xFF6366F1}}) {
        SCOPED_TRACE(c.id);
        ProjectCard *pc = cardOf(*s, c.id);
        ASSERT_NE(pc, nullptr);
        EXPECT_EQ(pc->badgeText(), c.badge);
        EXPECT_EQ(pc->findChild<QLabel *>("projectCardBadge") != nullptr, !c.badge.isEmpty());
        EXPECT_EQ(pc->findChild<QLabel *>("projectCardFraction")->text(), c.fraction);
        EXPECT_EQ(pc->findChild<QProgressBar *>("projectCardProgress")->value(), c.percent);
        EXPECT_EQ(pc->color().rgba(), c.colour);
    }
    EXPECT_EQ(cardOf(*s, "five")->descriptionLine(), "first line");
    EXPECT_EQ(cardOf(*s, "none")->findChild<QLabel *>("projectCardDescription"), nullptr);
    // A card finished elsewhere redraws the list.
    testawait::await(tasks().deleteByProject("five"), 5000);
    settle();
    EXPECT_EQ(cardOf(*s, "five")->fractionText(), "0/0");
}

TEST_F(ProjectsScreenTest, TheAddSheetRefusesABlankNameAndTrimsTheRest) {
    auto s = open();
    ProjectAddSheet *sheet = s->_showAddDialog();
    settle();
    EXPECT_TRUE(sheet->nameField()->hasFocus());
    sheet->nameField()->setText("   ");
    QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(projects().projects().isEmpty());
    ASSERT_NE(s->findChild<ProjectAddSheet *>(), nullptr) << "the sheet stays open";

    sheet->nameField()->setText(" Alpha ");
    sheet->descriptionField()->setPlainText("  about it \n");
    sheet->chooseColor(4);
    QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(s->findChild<ProjectAddSheet *>(), nullptr);
    ASSERT_EQ(projects().projects().size(), 1);
    const Project made = projects().projects()[0];
    EXPECT_EQ(made.name, "Alpha");
    EXPECT_EQ(made.description, "about it");
    EXPECT_EQ(made.colorIndex, 4);
    testawait::await(projects().whenSaved(), 5000);
    settle();
    EXPECT_EQ(projects().columnsOf(made.id).size(), 5);
    EXPECT_EQ(s->cards().size(), 1);
    // A new sheet starts empty with the first colour.
    ProjectAddSheet *again = s->_showAddDialog();
    EXPECT_TRUE(again->nameField()->text().isEmpty());
    EXPECT_EQ(again->chosenColor(), 0);
}

TEST_F(ProjectsScreenTest, ASwipeAsksFirstAndOnlyYesDeletesTheBoardItsColumnsAndCards) {
    seed({project("p", "Alpha"), project("q", "Beta")}, {column("k", "p", "To Do", 0), column("m", "q", "To Do", 0)},
         {card("c1", "p", "k", 0), inTrash(card("c2", "p", "k", 1)), card("c3", "q", "m", 0)});
    auto s = open();
    ProjectCard *pc = cardOf(*s, "p");
    // Short swipes slide back without asking.
    pc->swipe(-int(pc->width() * 0.3));
    settle();
    EXPECT_EQ(dialog(*s), nullptr);

    pc->swipe(-int(pc->width() * 0.6));
    settle();
    CardDialog *d = dialog(*s);
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(d->findChild<QPushButton *>("projectDeleteCancel"), Qt::LeftButton);
    settle();
    QTest::qWait(250); // the slide back
    EXPECT_EQ(pc->offset(), 0);
    EXPECT_EQ(projects().projects().size(), 2);

    // A real drag by mouse past 40 %.
    QTest::mousePress(pc, Qt::LeftButton, {}, QPoint(pc->width() - 10, 20));
    QTest::mouseMove(pc, QPoint(pc->width() / 3, 20));
    QTest::mouseRelease(pc, Qt::LeftButton, {}, QPoint(pc->width() / 3, 20));
    settle();
    d = dialog(*s);
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(d->findChild<QPushButton *>("projectDeleteConfirm"), Qt::LeftButton);
    settle();
    testawait::await(projects().whenSaved(), 5000);
    testawait::await(tasks().whenSaved(), 5000);
    EXPECT_EQ(projects().projects().size(), 1);
    EXPECT_TRUE(projects().columnsOf("p").isEmpty());
    EXPECT_EQ(tasks().totalCountFor("p"), 0);
    EXPECT_EQ(tasks().totalCountFor("q"), 1);
    settle();
    EXPECT_EQ(s->cards().size(), 1);
}

TEST_F(ProjectsScreenTest, TheConfirmationNamesTheBoardOnlyInIndonesian) {
    testawait::await(registry->get<LocaleProvider>().setLanguage("id"), 5000);
    EXPECT_EQ(ProjectsScreen::deleteConfirmationText("Alpha"), "Semua task dalam \"Alpha\" juga akan dihapus.");
    testawait::await(registry->get<LocaleProvider>().setLanguage("en"), 5000);
    EXPECT_EQ(ProjectsScreen::deleteConfirmationText("Alpha"), "All tasks in this project will also be deleted.");
}

TEST_F(ProjectsScreenTest, ATapOpensTheBoardOnTheToolsOwnStackAndBackClosesIt) {
    seed({project("p", "Alpha")}, {column("k", "p", "To Do", 0)}, {});
    RouteStack stack(new ProjectsScreen);
    stack.resize(1280, 860);
    stack.show();
    settle();
    auto *list = static_cast<ProjectsScreen *>(stack.firstPage());
    ASSERT_EQ(list->cards().size(), 1);
    QTest::mouseClick(list->cards()[0], Qt::LeftButton, {}, QPoint(30, 20));
    settle();
    auto *board = stack.top()->findChild<ProjectDetailScreen *>();
    if (!board) board = qobject_cast<ProjectDetailScreen *>(stack.top());
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(stack.depth(), 2);
    Q_EMIT board->backRequested();
    settle();
    EXPECT_EQ(stack.depth(), 1);
}

// By hand: WF_SCREENSHOT=/tmp/x.png gives the list in both themes.
TEST_F(ProjectsScreenTest, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    QList<TaskItem> cards;
    for (int i = 0; i < 7; ++i) cards << card(QStringLiteral("a%1").arg(i), "web", "k", i, i < 3);
    cards << card("b0", "api", "k2", 0);
    seed({project("web", "Website relaunch", 0, "Landing page, blog and docs\nsecond line"), project("api", "Public API", 3),
          project("ops", "Ops runbook", 5, "On-call checklists")},
         {}, cards);
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        auto s = open();
        QTest::qWait(200);
        shotfolder::save(*s, dark ? "projects-dark" : "projects-light");
        s->_showAddDialog();
        QTest::qWait(200);
        shotfolder::save(*s, dark ? "projects-sheet-dark" : "projects-sheet-light");
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace projects_screen_test
