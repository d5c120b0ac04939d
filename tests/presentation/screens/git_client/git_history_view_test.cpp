#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_history_actions.h"
#include "domain/services/git/git_screen_rules.h"
#include "presentation/screens/git_client/git_client_screen.h"
#include "presentation/screens/git_client/git_commit_detail.h"
#include "presentation/screens/git_client/git_history_dialogs.h"
#include "presentation/screens/git_client/git_history_view.h"
#include "presentation/screens/git_client/git_sidebar.h"
#include "presentation/screens/git_client/git_staging_panel.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/git_repo.h"
#include "support/qt_printers.h"

namespace git_history_view_test {

namespace {

using testawait::await;
using testgit::Repo;

QString commitAs(const Repo &repo, const QString &author, const QString &message) {
    repo.run({"add", "-A"});
    repo.run({"-c", "user.name=" + author, "-c", "user.email=x@wrenfold.invalid", "commit", "-q", "--allow-empty", "-m", message});
    return repo.head();
}

// `count` commits on main, each touching one file, written in one go.
void manyCommits(const Repo &repo, int count) {
    QByteArray s;
    for (int i = 1; i <= count; ++i) {
        s += "commit refs/heads/main\nmark :" + QByteArray::number(i) + "\ncommitter T <t@wrenfold.invalid> " +
             QByteArray::number(1600000000 + i) + " +0000\ndata 9\nChange " + QByteArray::number(i % 10) + "\n";
        if (i > 1) s += "from :" + QByteArray::number(i - 1) + "\n";
        s += "M 100644 inline f.txt\ndata " + QByteArray::number(QByteArray::number(i).size() + 1) + "\n" + QByteArray::number(i) + "\n\n";
    }
    repo.run({"fast-import", "--quiet"}, s);
    repo.run({"checkout", "-q", "-f", "main"});
}

class HistoryScreen : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        screen = std::make_unique<GitClientScreen>();
        screen->resize(1400, 900);
        screen->show();
        await(screen->booted());
    }
    void TearDown() override {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu *>(w)) w->close();
        screen.reset();
        AppTheme::apply(false);
        AppStoresTest::TearDown();
    }
    GitClientScreenState &state() { return screen->state(); }
    void open(const Repo &repo) {
        await(state().openPath(repo.path), 60000);
        settle();
    }
    // Lets queued redraws and menu choices run.
    void settle() {
        QApplication::processEvents();
        screen->refreshNow();
        QApplication::processEvents();
    }
    GitHistoryView *view() { return screen->historyView(); }
    GitHistoryCanvas *graph() { return view()->graph(); }
    const Commit &bySubject(const QString &subject) {
        for (const Commit &c : state().commits)
            if (c.subject == subject) return c;
        throw std::runtime_error("no commit " + subject.toStdString());
    }
    int rowOf(const QString &hash) { return state().rowOfHash.value(hash, -1); }
    QPoint centreOf(int row) { return graph()->layoutOf(row).subject.center(); }
    void press(QWidget *w, const QPoint &at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(w, button, Qt::NoModifier, at);
        QTest::mouseRelease(w, button, Qt::NoModifier, at);
        QApplication::processEvents();
    }
    QMenu *menuNamed(const QString &name, int timeoutMs = 3000) {
        QMenu *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *m = qobject_cast<QMenu *>(w); m && m->objectName() == name && m->isVisible()) found = m;
                return found != nullptr;
            },
            timeoutMs);
        return found;
    }
    static QStringList texts(QMenu *menu) {
        QStringList out;
        for (QAction *a : menu->actions()) out << (a->isSeparator() ? QString() : a->text());
        return out;
    }
    // Picks an entry as a press on it does: the action fires and the menu closes.
    void choose(QMenu *menu, const QString &id) {
        for (QAction *a : menu->actions())
            if (a->data().toString() == id) {
                a->trigger();
                menu->hide();
                settle();
                return;
            }
        ADD_FAILURE() << "no entry " << id.toStdString();
    }
    // Presses a button of the question once it shows; its text goes to `text`, the button's style to `style`.
    void answerConfirm(const char *button, QString *text, QString *style = nullptr) {
        QTimer::singleShot(0, [=, this] {
            OverlayPanel *dialog = activeConfirm();
            if (!dialog || !dialog->isVisible()) return answerConfirm(button, text, style);
            *text = dialog->findChild<QLabel *>("confirmText")->text();
            if (style) *style = dialog->findChild<QPushButton *>("confirmOk")->styleSheet();
            dialog->findChild<QPushButton *>(button)->click();
        });
    }
    // The dialog of that type now shown (a closed one may linger until deleted).
    template <typename T> T *dialogOf() {
        T *d = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (T *each : screen->findChildren<T *>())
                    if (each->isVisible()) d = each;
                return d != nullptr;
            },
            10000);
        return d;
    }

    std::unique_ptr<GitClientScreen> screen;
};

// ---- the graph ----

TEST_F(HistoryScreen, AnEmptyHistoryShowsOnlyItsText) {
    Repo repo;
    open(repo);
    ASSERT_NE(view(), nullptr);
    EXPECT_TRUE(view()->toolbar()->isHidden());
    EXPECT_EQ(view()->currentPage(), view()->emptyLabel());
    EXPECT_EQ(view()->emptyLabel()->text(), tr_("gitc_no_commits"));
    // A filter that found nothing keeps the toolbar, so it can be reset.
    commitAs(repo, "Ada", "one");
    state().logRef = "gone";
    await(state().reload());
    settle();
    EXPECT_TRUE(state().commits.isEmpty());
    EXPECT_FALSE(view()->toolbar()->isHidden());
    EXPECT_EQ(view()->currentPage(), view()->emptyLabel());
}

TEST_F(HistoryScreen, RowsShowRefsSubjectAndDetails) {
    Repo repo;
    repo.write("a.txt", "a\n");
    const QString base = commitAs(repo, "Ada Byron", "base");
    for (const char *b : {"one", "two"}) repo.run({"branch", b});
    for (const char *t : {"v1", "v2", "v3"}) repo.run({"tag", t});
    repo.write("a.txt", "b\n");
    commitAs(repo, "Bo", "tip");
    repo.write("a.txt", "c\n");
    open(repo);
    ASSERT_EQ(state().commits.size(), 3);
    const GitCommitRowLayout wip = graph()->layoutOf(0), tip = graph()->layoutOf(1), old = graph()->layoutOf(rowOf(base));
    EXPECT_EQ(bySubject("base").refs.size(), 5);
    EXPECT_EQ(old.chips.size(), 3);
    EXPECT_TRUE(tip.bold);
    EXPECT_FALSE(old.bold);
    EXPECT_TRUE(wip.italic && !wip.details && wip.chips.isEmpty());
    EXPECT_TRUE(wip.subjectText.startsWith("● "));
    EXPECT_EQ(wip.hashText, "••••••");
    EXPECT_TRUE(wip.selected); // changes: the uncommitted row is selected
    EXPECT_TRUE(tip.details);
    EXPECT_EQ(tip.hashText, state().headHash.left(7));
    EXPECT_EQ(tip.date.width(), 78);
    EXPECT_EQ(tip.row.height(), 46);
    EXPECT_EQ(graph()->height(), 46 * 3);
    EXPECT_GE(tip.subject.left(), graph()->graphWidth() + 4);
    EXPECT_LT(tip.subject.right(), tip.avatar.left());
    // From the narrowest canvas where the subject's minimum fits upwards, every width keeps it
    // whole while the hash, the date, the avatar and the chips give way in turn.
    const int kept = graph()->width();
    for (int w = graph()->graphWidth() + 4 + GitRules::kSubjectMin + 38; w <= 1000; ++w) {
        graph()->setFixedWidth(w);
        for (int row = 0; row < 3; ++row)
            ASSERT_GE(graph()->layoutOf(row).subject.width(), GitRules::kSubjectMin) << "width " << w << ", row " << row;
    }
    graph()->setMinimumWidth(0);
    graph()->setMaximumWidth(QWIDGETSIZE_MAX);
    graph()->resize(kept, graph()->height());

    // The uncommitted row has no menu; a real one opens it at the pointer.
    press(graph(), centreOf(0), Qt::RightButton);
    EXPECT_EQ(menuNamed("gitCommitMenu", 300), nullptr);
    press(graph(), centreOf(rowOf(base)), Qt::RightButton);
    QMenu *menu = menuNamed("gitCommitMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(texts(menu).contains("Reword (HEAD only)"));
    EXPECT_FALSE(texts(menu).contains("Amend (HEAD)"));
    menu->close();
    settle();
    press(graph(), tip.more.center());
    menu = menuNamed("gitCommitMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(texts(menu).contains("Amend (HEAD)"));
    EXPECT_TRUE(texts(menu).contains("Reword"));
    EXPECT_EQ(state().selectedCommit, kWipHash); // the more button does not select
    menu->close();

    press(graph(), centreOf(rowOf(base)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().commitFiles.size() == 1; }, 10000));
    settle();
    EXPECT_EQ(state().selectedCommit, base);
    EXPECT_TRUE(graph()->layoutOf(rowOf(base)).selected);
    ASSERT_NE(screen->commitDetail(), nullptr);
    press(graph(), centreOf(0));
    settle();
    EXPECT_EQ(state().selectedCommit, kWipHash);
    EXPECT_NE(screen->stagingPanel(), nullptr);
}

TEST_F(HistoryScreen, ARowIsPaintedOnlyWhenItIsInView) {
    Repo repo;
    manyCommits(repo, 300);
    open(repo);
    ASSERT_EQ(state().commits.size(), 300);
    EXPECT_EQ(graph()->height(), 300 * 46);
    graph()->repaint();
    const int visible = view()->graphScroll()->viewport()->height() / 46 + 2;
    EXPECT_GT(graph()->paintedRows(), 0);
    EXPECT_LE(graph()->paintedRows(), visible);
    view()->graphScroll()->verticalScrollBar()->setValue(150 * 46);
    QApplication::processEvents();
    graph()->repaint();
    EXPECT_LE(graph()->paintedRows(), visible);
}

TEST_F(HistoryScreen, SearchThroughTheField) {
    Repo repo;
    commitAs(repo, "Ada", "Add parser");
    repo.run({"branch", "feature/login"});
    commitAs(repo, "Bo", "Fix README");
    open(repo);
    const QString head = state().headHash;
    enum class Page { graph, none, list };
    const struct {
        QString typed;
        Page page;
        QStringList subjects;
    } cases[] = {
        {"   ", Page::graph, {}},
        {" zzz ", Page::none, {}},
        {"feature/log", Page::list, {"Add parser"}},
        {head.mid(3, 8).toUpper(), Page::list, {"Fix README"}},
        {"a", Page::list, {"Fix README", "Add parser"}},
    };
    for (const auto &c : cases) {
        view()->searchField()->setText(c.typed);
        settle();
        EXPECT_EQ(state().searchQuery, c.typed);
        switch (c.page) {
        case Page::graph: EXPECT_EQ(view()->currentPage(), view()->graphScroll()) << c.typed.toStdString(); break;
        case Page::none:
            EXPECT_EQ(view()->currentPage(), view()->noMatchLabel());
            EXPECT_EQ(view()->noMatchLabel()->text(), tr_("gitc_no_commit_match") + " \"" + c.typed + "\"");
            break;
        case Page::list: {
            QStringList got;
            for (const Commit &r : view()->searchList()->results()) got << r.subject;
            EXPECT_EQ(got, c.subjects) << c.typed.toStdString();
            break;
        }
        }
    }
    // A tap on a result selects it; the search stays until cleared.
    press(view()->searchList(), QPoint(50, 52 + 26));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().selectedCommit == bySubject("Add parser").hash; }, 5000));
    settle();
    EXPECT_EQ(view()->searchField()->text(), "a");
    view()->searchField()->findChild<QAction *>("gitCommitSearchClear")->trigger();
    settle();
    EXPECT_TRUE(state().searchQuery.isEmpty());
    EXPECT_EQ(view()->currentPage(), view()->graphScroll());
}

TEST_F(HistoryScreen, TheBranchFilterPicksALocalBranchThenAll) {
    Repo repo;
    commitAs(repo, "Ada", "base");
    repo.run({"checkout", "-q", "-b", "dev"});
    commitAs(repo, "Bo", "dev only");
    repo.run({"checkout", "-q", "main"});
    commitAs(repo, "Ada", "main only");
    open(repo);
    view()->filterButton()->click();
    QMenu *menu = menuNamed("gitBranchFilterMenu");
    ASSERT_NE(menu, nullptr);
    QStringList entries = texts(menu);
    EXPECT_EQ(entries.mid(0, 2), QStringList({tr_("gitc_all_branches"), ""}));
    entries = entries.mid(2);
    entries.sort();
    EXPECT_EQ(entries, QStringList({"dev", "main"}));
    choose(menu, "branch:dev");
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().logRef == "dev" && !state().loading; }, 10000));
    settle();
    EXPECT_EQ(state().commits.size(), 2);
    EXPECT_EQ(view()->filterButton()->findChild<QLabel *>("gitBranchFilterLabel")->text(), "dev");
    view()->filterButton()->click();
    menu = menuNamed("gitBranchFilterMenu");
    ASSERT_NE(menu, nullptr);
    choose(menu, "all");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state().logRef && !state().loading && state().commits.size() == 3; }, 10000));
    settle();
    EXPECT_EQ(view()->filterButton()->findChild<QLabel *>("gitBranchFilterLabel")->text(), tr_("gitc_all_branches"));
}

TEST_F(HistoryScreen, HardResetAsksInRedWithTheWarningAndSoftInTeal) {
    Repo repo;
    commitAs(repo, "Ada", "one");
    commitAs(repo, "Ada", "two");
    open(repo);
    const Commit one = bySubject("one");
    QString text, style;
    answerConfirm("confirmCancel", &text, &style);
    await(screen->history().runCommitMenu("reset_hard", one));
    EXPECT_TRUE(text.contains(tr_("gitc_hard_reset_warn")));
    EXPECT_TRUE(style.contains(AppTheme::css(AppTheme::colors().error))) << style.toStdString();
    answerConfirm("confirmCancel", &text, &style);
    await(screen->history().runCommitMenu("reset_soft", one));
    EXPECT_FALSE(text.contains(tr_("gitc_hard_reset_warn")));
    EXPECT_TRUE(style.contains(AppTheme::css(GitPalette::kTeal))) << style.toStdString();
    EXPECT_EQ(state().headHash, bySubject("two").hash);
}

// ---- the commit detail ----

TEST_F(HistoryScreen, TheDetailListsFilesWithTheirCounts) {
    Repo repo;
    repo.write("gone.txt", "1\n2\n3\n");
    repo.write("edit.txt", "a\n");
    commitAs(repo, "Ada", "base");
    QFile::remove(repo.file("gone.txt"));
    repo.write("edit.txt", "b\nc\n");
    repo.write("pic.bin", QByteArray("\x00\x01\x02\x00", 4));
    const QString hash = commitAs(repo, "Bo", "mixed change");
    open(repo);
    ASSERT_NE(screen->commitDetail(), nullptr);
    auto rowOfPath = [&](const QString &path) -> QPushButton * {
        for (QPushButton *b : screen->commitDetail()->findChildren<QPushButton *>("gitCommitFileRow"))
            if (b->property("path") == path) return b;
        return nullptr;
    };
    const struct {
        QString path, added, deleted;
    } cases[] = {{"edit.txt", "+2", "-1"}, {"gone.txt", "", "-3"}, {"pic.bin", "", ""}};
    for (const auto &c : cases) {
        QPushButton *row = rowOfPath(c.path);
        ASSERT_NE(row, nullptr) << c.path.toStdString();
        auto *plus = row->findChild<QLabel *>("gitFileAdded");
        auto *minus = row->findChild<QLabel *>("gitFileDeleted");
        EXPECT_EQ(plus ? plus->text() : QString(), c.added) << c.path.toStdString();
        EXPECT_EQ(minus ? minus->text() : QString(), c.deleted) << c.path.toStdString();
    }
    EXPECT_EQ(screen->commitDetail()->findChild<QLabel *>("gitDetailHash")->text(), hash);
    EXPECT_EQ(screen->commitDetail()->findChild<QLabel *>("gitGroupLabel")->text(), "FILES CHANGED (3)");

    // While another commit's files load: "—" and 0.
    auto loading = screen->history().selectCommit(bySubject("base").hash);
    screen->refreshNow();
    EXPECT_NE(screen->commitDetail()->findChild<QLabel *>("gitCommitFilesEmpty"), nullptr);
    EXPECT_EQ(screen->commitDetail()->findChild<QLabel *>("gitGroupLabel")->text(), "FILES CHANGED (0)");
    await(loading);
    settle();
    EXPECT_EQ(screen->commitDetail()->findChild<QLabel *>("gitGroupLabel")->text(), "FILES CHANGED (2)");
    await(screen->history().selectCommit(hash));
    settle();

    screen->commitDetail()->menuButton()->click();
    QMenu *menu = menuNamed("gitDetailMenu");
    ASSERT_NE(menu, nullptr);
    const QString here = " " + tr_("gitc_here");
    EXPECT_EQ(texts(menu), QStringList({"Checkout commit", "Cherry-pick " + tr_("gitc_to_this_branch"), tr_("gitc_create_tag_here"),
                                        "Revert commit", "", "Reset --soft" + here, "Reset --mixed" + here, "Reset --hard" + here, "",
                                        "Copy hash"}));
    choose(menu, "copy");
    EXPECT_EQ(QApplication::clipboard()->text(), hash);
    EXPECT_EQ(QApplication::clipboard()->text().size(), 40);

    rowOfPath("edit.txt")->findChild<QPushButton *>("gitFileHistMenu")->click();
    menu = menuNamed("gitFileHistoryMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(menu), QStringList({"File History", "Blame"}));
    EXPECT_GE(menu->minimumWidth(), 160);
    menu->close();
    settle();

    rowOfPath("edit.txt")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().diffTitle == "edit.txt"; }, 10000));
    EXPECT_EQ(state().diffCommit, hash);
}

TEST_F(HistoryScreen, StagingRowsCarryTheHistoryMenu) {
    Repo repo;
    repo.write("a.txt", "a\n");
    commitAs(repo, "Ada", "one");
    repo.write("a.txt", "b\n");
    open(repo);
    ASSERT_NE(screen->stagingPanel(), nullptr);
    auto *row = screen->stagingPanel()->findChild<QPushButton *>("gitUnstagedRow");
    ASSERT_NE(row, nullptr);
    auto *more = row->findChild<QPushButton *>("gitFileHistMenu");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->toolTip(), tr_("gitc_history_blame"));
    more->click();
    QMenu *menu = menuNamed("gitFileHistoryMenu");
    ASSERT_NE(menu, nullptr);
    choose(menu, "blame");
    auto *blame = dialogOf<GitBlameDialog>();
    ASSERT_NE(blame, nullptr);
    ASSERT_NE(blame->canvas(), nullptr);
    EXPECT_EQ(blame->canvas()->rowInfo(0).text, "b");
    EXPECT_EQ(blame->canvas()->rowInfo(0).hash, "0000000"); // not committed yet
}

// ---- blame and file history dialogs ----

TEST_F(HistoryScreen, TheBlameDialog) {
    Repo repo;
    repo.write("f.txt", "a\nb\nc\n\n");
    commitAs(repo, "Ada Byron", "one");
    repo.write("f.txt", "a\nB\nc\n\n");
    commitAs(repo, "Bo", "two");
    QByteArray big;
    for (int i = 1; i <= 4001; ++i) big += "line " + QByteArray::number(i) + "\n";
    repo.write("big.txt", big);
    commitAs(repo, "Ada Byron", "big");
    open(repo);

    // Each blame ends when its dialog closes.
    auto shown = screen->history().showBlame("f.txt");
    auto *d = dialogOf<GitBlameDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->canvas(), nullptr);
    EXPECT_EQ(d->subtitle(), "f.txt");
    const struct {
        bool start, border;
        QString author, text;
    } rows[] = {{true, false, "Ada Byron", "a"}, {true, true, "Bo", "B"}, {true, true, "Ada Byron", "c"}, {false, false, "", " "}};
    for (int i = 0; i < 4; ++i) {
        const GitBlameCanvas::Row r = d->canvas()->rowInfo(i);
        EXPECT_EQ(r.blockStart, rows[i].start) << i;
        EXPECT_EQ(r.topBorder, rows[i].border) << i;
        EXPECT_EQ(r.author, rows[i].author) << i;
        EXPECT_EQ(r.text, rows[i].text) << i;
        EXPECT_EQ(r.date.isEmpty(), !rows[i].start) << i;
    }
    EXPECT_EQ(d->canvas()->rowInfo(0).color, GitHistoryRules::avatarColor("Ada Byron"));
    d->close();
    await(shown);
    settle();

    shown = screen->history().showBlame("big.txt");
    d = dialogOf<GitBlameDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->subtitle(), "big.txt · first 4000 of 4001 lines");
    EXPECT_EQ(d->canvas()->rowCount(), 4000);
    d->canvas()->repaint();
    EXPECT_LT(d->canvas()->paintedRows(), 100);
    d->close();
    await(shown);
    settle();

    shown = screen->history().showBlame("nothing-here.txt");
    d = dialogOf<GitBlameDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->canvas(), nullptr);
    ASSERT_NE(d->errorLabel(), nullptr);
    EXPECT_TRUE(d->errorLabel()->text().startsWith(tr_("gitc_cannot_blame") + ": fatal:")) << d->errorLabel()->text().toStdString();
    d->close();
    await(shown);
}

TEST_F(HistoryScreen, TheFileHistoryDialogOpensADiff) {
    Repo repo;
    repo.write("old.txt", "1\n");
    commitAs(repo, "Ada", "add");
    repo.run({"mv", "old.txt", "new.txt"});
    commitAs(repo, "Ada", "rename");
    repo.write("loose.txt", "x\n");
    open(repo);
    auto shown = screen->history().showFileHistory("loose.txt");
    auto *d = dialogOf<GitFileHistoryDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d->findChild<QLabel *>("gitNoHistory"), nullptr);
    d->close();
    await(shown);
    settle();

    shown = screen->history().showFileHistory("new.txt");
    QPointer<GitFileHistoryDialog> chosen = dialogOf<GitFileHistoryDialog>();
    ASSERT_NE(chosen, nullptr);
    const auto entries = chosen->findChildren<QPushButton *>("gitHistoryEntry");
    ASSERT_EQ(entries.size(), 2);
    entries.last()->click();
    await(shown);
    settle();
    EXPECT_FALSE(chosen && chosen->isVisible());
    EXPECT_EQ(state().diffTitle, "new.txt");
    EXPECT_EQ(state().diffText, tr_("gitc_no_text_change"));
}

// ---- the sidebar ----

TEST_F(HistoryScreen, SidebarSectionsAndMenus) {
    Repo origin(true, true), repo(false);
    {
        Repo seed;
        commitAs(seed, "Ada", "base");
        seed.run({"push", "-q", "file://" + origin.path, "main", "main:feature/x"});
    }
    repo.run({"clone", "-q", "file://" + origin.path, "."});
    repo.run({"branch", "dev"});
    repo.write("w.txt", "w\n");
    open(repo);
    GitSidebar *bar = screen->sidebar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->sectionTitles(), QStringList({"WORKSPACE", "LOCAL", "REMOTE"}));
    const auto changes = bar->entries("WORKSPACE");
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0]->findChild<QLabel *>("gitNavBadge")->text(), "1");
    EXPECT_TRUE(changes[0]->property("selected").toBool());
    QStringList remotes;
    for (QPushButton *e : bar->entries("REMOTE")) remotes << e->property("label").toString();
    EXPECT_EQ(remotes, QStringList({"origin/feature/x", "origin/main"}));

    QPushButton *mainTile = nullptr;
    for (QPushButton *e : bar->entries("LOCAL"))
        if (e->property("label") == "main") mainTile = e;
    ASSERT_NE(mainTile, nullptr);
    EXPECT_TRUE(mainTile->findChild<QLabel *>("gitNavLabel")->font().bold());
    bar->openMenu(mainTile);
    QMenu *menu = menuNamed("gitSidebarMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(menu), QStringList({"Checkout", "Rename"}));
    menu->close();
    settle();
    bar->openMenu(bar->entries("REMOTE")[0]);
    menu = menuNamed("gitSidebarMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(menu), QStringList({"Checkout", tr_("gitc_pull_into") + " main"}));
    menu->close();
    settle();

    // Tags and stashes appear; an empty REMOTE shows its dash.
    repo.run({"tag", "v1"});
    for (const char *text : {"1\n", "2\n", "3\n"}) {
        repo.write("s.txt", text);
        repo.run({"stash", "push", "-q", "-u", "-m", QString("stash %1").arg(text).trimmed()});
    }
    repo.run({"remote", "remove", "origin"});
    await(state().reload());
    settle();
    bar = screen->sidebar();
    EXPECT_EQ(bar->sectionTitles(), QStringList({"WORKSPACE", "LOCAL", "REMOTE", "TAGS", "STASHES"}));
    EXPECT_TRUE(bar->entries("REMOTE").isEmpty());
    EXPECT_NE(bar->findChild<QLabel *>("gitSidebarEmpty"), nullptr);
    const auto stashes = bar->entries("STASHES");
    ASSERT_EQ(stashes.size(), 3);
    stashes[2]->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return repo.read("s.txt") == "1\n"; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state().busy && !state().loading; }, 10000));
    EXPECT_EQ(state().stashes.size(), 3);

    // Dropping asks with a red "Drop".
    settle();
    QString text, style;
    answerConfirm("confirmCancel", &text, &style);
    await(screen->history().runStashMenu("drop", 0));
    EXPECT_EQ(text, GitHistoryRules::stashDropBody(0));
    EXPECT_TRUE(style.contains(AppTheme::css(AppTheme::colors().error))) << style.toStdString();
    EXPECT_EQ(state().stashes.size(), 3);
}

TEST_F(HistoryScreen, DetachedTheRemoteMenuOffersOnlyCheckout) {
    Repo origin(true, true), repo(false);
    {
        Repo seed;
        commitAs(seed, "Ada", "base");
        seed.run({"push", "-q", "file://" + origin.path, "main"});
    }
    repo.run({"clone", "-q", "file://" + origin.path, "."});
    repo.run({"checkout", "-q", "--detach"});
    open(repo);
    const auto remotes = screen->sidebar()->entries("REMOTE");
    ASSERT_EQ(remotes.size(), 1);
    screen->sidebar()->openMenu(remotes[0]);
    QMenu *menu = menuNamed("gitSidebarMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(menu), QStringList{"Checkout"});
    menu->close();
    settle();
    // The branch menus name HEAD.
    screen->sidebar()->openMenu(screen->sidebar()->entries("LOCAL")[0]);
    menu = menuNamed("gitSidebarMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(menu)[1], "Merge " + tr_("gitc_to") + " HEAD");
}

// ---- looking at it (PNG files only when WF_SHOTS_DIR is set) ----

TEST_F(HistoryScreen, Screenshots) {
    const QString dir = qEnvironmentVariable("WF_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set WF_SHOTS_DIR to write the screenshots";
    QDir().mkpath(dir);
    Repo origin(true, true), repo;
    repo.write("README.md", "# Demo\n");
    commitAs(repo, "Ada Byron", "Initial commit");
    for (int b = 0; b < 3; ++b) {
        repo.run({"checkout", "-q", "-b", QString("feature/f%1").arg(b), "main"});
        for (int i = 0; i < 2; ++i) {
            repo.write(QString("f%1.txt").arg(b), QByteArray::number(i) + "\nmore\n");
            commitAs(repo, b == 1 ? "Grace Hopper" : "Bo Dahl", QString("Feature %1 step %2").arg(b).arg(i));
        }
        repo.run({"checkout", "-q", "main"});
        repo.write("main.txt", QByteArray::number(b));
        commitAs(repo, "Ada Byron", QString("Main work %1").arg(b));
        if (b != 1)
            repo.run({"-c", "user.name=Ada Byron", "merge", "-q", "--no-ff", "-m", QString("Merge feature/f%1").arg(b),
                      QString("feature/f%1").arg(b)});
    }
    // A file three authors wrote, for the blame.
    QByteArray notes;
    for (int i = 1; i <= 40; ++i) notes += "    int value" + QByteArray::number(i) + " = compute(" + QByteArray::number(i) + ");\n";
    repo.write("notes.c", "int main() {\n" + notes + "}\n");
    commitAs(repo, "Ada Byron", "Add notes");
    notes.replace("compute(5)", "measure(5)").replace("compute(6)", "measure(6)").replace("compute(7)", "measure(7)");
    repo.write("notes.c", "int main() {\n" + notes + "}\n");
    commitAs(repo, "Bo Dahl", "Measure the first values");
    notes.replace("compute(20)", "guess(20)").replace("compute(21)", "guess(21)");
    repo.write("notes.c", "int main() {\n" + notes + "\n    return 0;\n}\n");
    commitAs(repo, "Grace Hopper", "Guess the middle and return");
    repo.run({"tag", "v1.0"});
    repo.run({"remote", "add", "origin", "file://" + origin.path});
    repo.run({"push", "-q", "origin", "main", "feature/f1"});
    repo.write("main.txt", "stashed\n");
    repo.run({"stash", "push", "-q", "-m", "try something"});
    repo.write("wip.txt", "w\n");
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString mode = dark ? "dark" : "light";
        screen->resize(1300, 760);
        open(repo);
        screen->grab().save(dir + "/history-graph-" + mode + ".png");
        await(screen->history().selectCommit(bySubject("Merge feature/f2").hash));
        settle();
        screen->grab().save(dir + "/history-detail-" + mode + ".png");
        view()->searchField()->setText("feature");
        settle();
        screen->grab().save(dir + "/history-search-" + mode + ".png");
        view()->searchField()->clear();
        settle();
        auto blamed = screen->history().showBlame("notes.c");
        if (auto *d = dialogOf<GitBlameDialog>()) {
            QTest::qWait(100);
            screen->grab().save(dir + "/history-blame-" + mode + ".png");
            d->close();
        }
        await(blamed);
        settle();
        auto hist = screen->history().showFileHistory("notes.c");
        if (auto *d = dialogOf<GitFileHistoryDialog>()) {
            QTest::qWait(100);
            screen->grab().save(dir + "/history-filehistory-" + mode + ".png");
            d->close();
        }
        await(hist);
        settle();
    }
}

} // namespace

} // namespace git_history_view_test
