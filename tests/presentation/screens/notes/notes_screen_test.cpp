#include "presentation/screens/notes/notes_screen.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

#include <functional>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/screens/notes/block_page_editor.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/await.h"
#include "support/manual_pool_timers.h"
#include "support/notes_files.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace notes_screen_test {

using testawait::await;

Note page(const char *id, const char *title, const char *parent = nullptr, int order = 0) {
    Note n;
    n.id = QString::fromLatin1(id);
    n.title = QString::fromUtf8(title);
    if (parent) n.parentId = QString::fromLatin1(parent);
    n.sortOrder = order;
    n.createdAt = n.updatedAt = NoteTime::now();
    return n;
}

class NotesScreenTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        testnotes::clearNotesFiles();
        fs = std::make_unique<testnotes::CountingNotesFs>();
        provider = std::make_unique<NotesProvider>(std::make_shared<NotesStorageService>(fs.get()));
        timers = std::make_shared<testenv::ManualPoolTimers>();
        await(provider->load());
    }
    void TearDown() override {
        delete screen;
        screen = nullptr;
        settle();
        AppStrings::setLanguage(QStringLiteral("en"));
    }
    void seed(QList<Note> pages) { await(provider->restoreAll(std::move(pages))); }
    NotesScreen *open(QSize size = QSize(1000, 700)) {
        screen = new NotesScreen(*provider, false, timers);
        screen->resize(size);
        screen->show();
        (void)QTest::qWaitForWindowExposed(screen, 2000);
        QCoreApplication::processEvents();
        return screen;
    }
    void settle() {
        await(provider->flush());
        for (int i = 0; i < 5; ++i) QTest::qWait(5);
    }
    template <typename T = QWidget> T *part(const QString &name) const {
        return qobject_cast<T *>(screen->part(name));
    }
    // The ids of a parent's children in the store's order.
    QStringList kids(const char *parent) const {
        QStringList out;
        for (const Note &n : provider->children(parent ? std::optional<QString>(QString::fromLatin1(parent)) : std::nullopt))
            out << n.id;
        return out;
    }
    void drop(QWidget *target, const QString &id) {
        ASSERT_NE(target, nullptr);
        QMimeData mime;
        mime.setData(QString::fromLatin1(NotesScreen::kDragMime), id.toUtf8());
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) return;
        QDropEvent dropped(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        settle();
    }
    bool accepts(QWidget *target, const QString &id) {
        QMimeData mime;
        mime.setData(QString::fromLatin1(NotesScreen::kDragMime), id.toUtf8());
        QDragEnterEvent enter(target->rect().center(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
        return enter.isAccepted();
    }
    // Presses a button of the question askConfirm shows now.
    QString answerConfirm(bool yes) {
        OverlayPanel *q = activeConfirm();
        if (!q) return {};
        auto *text = q->findChild<QLabel *>(QStringLiteral("confirmText"));
        const QString body = text ? text->text() : QString();
        q->findChild<QPushButton *>(yes ? QStringLiteral("confirmOk") : QStringLiteral("confirmCancel"))->click();
        settle();
        return body;
    }
    QString rowTitle(const QString &rowName) {
        QWidget *row = part(rowName);
        return row ? row->findChild<QLabel *>(QStringLiteral("rowTitle"))->text() : QString();
    }

    std::unique_ptr<testnotes::CountingNotesFs> fs;
    std::unique_ptr<NotesProvider> provider;
    std::shared_ptr<testenv::ManualPoolTimers> timers;
    NotesScreen *screen = nullptr;
};

// --- helpers ------------------------------------------------------------------------------------

TEST(NotesFormatDate, BothLanguages) {
    const QDateTime now(QDate(2024, 3, 12), QTime(12, 0));
    auto at = [&](qint64 secondsAgo) { return NoteTime::fromUtcMicros(now.addSecs(-secondsAgo).toMSecsSinceEpoch() * 1000); };
    const struct {
        qint64 ago;
        const char *en, *id;
    } cases[] = {
        {59 * 60, "Just now", "Baru saja"}, {3 * 3600 + 5, "3h ago", "3j lalu"}, {23 * 3600, "23h ago", "23j lalu"},
        {25 * 3600, "Yesterday", "Kemarin"}, {4 * 86400, "4d ago", "4h lalu"}, {7 * 86400, "5/3", "5/3"},
    };
    for (const auto &c : cases) {
        AppStrings::setLanguage(QStringLiteral("en"));
        EXPECT_EQ(NotesScreen::_formatDate(at(c.ago), now), QString::fromUtf8(c.en)) << c.ago;
        AppStrings::setLanguage(QStringLiteral("id"));
        EXPECT_EQ(NotesScreen::_formatDate(at(c.ago), now), QString::fromUtf8(c.id)) << c.ago;
    }
    AppStrings::setLanguage(QStringLiteral("en"));
}

// --- sidebar ------------------------------------------------------------------------------------

TEST_F(NotesScreenTest, SelectionFallsBackInBothLayouts) {
    seed({page("a", "A"), page("b", "B")});
    const QString first = provider->notes().first().id;
    open(QSize(1000, 700));
    EXPECT_EQ(screen->selectedId(), first);
    ASSERT_NE(screen->editor(), nullptr);
    screen->_select(QStringLiteral("b"));
    await(provider->deletePage(QStringLiteral("b")));
    settle();
    EXPECT_EQ(screen->selectedId(), provider->notes().first().id);
    delete screen;
    screen = nullptr;

    // Narrow: nothing until the user picks; a page that leaves falls back to the first one.
    open(QSize(500, 700));
    EXPECT_FALSE(screen->selectedId());
    EXPECT_NE(part("welcomeArea"), nullptr);
    screen->_select(QStringLiteral("a"));
    EXPECT_NE(screen->editor(), nullptr);
    await(provider->restoreAll({page("c", "C")}));
    settle();
    EXPECT_EQ(screen->selectedId(), QStringLiteral("c"));
    await(provider->restoreAll({}));
    settle();
    EXPECT_FALSE(screen->selectedId());
    EXPECT_NE(part("welcomeArea"), nullptr);
}

// A change that keeps the tree's shape (typed text, a new title or icon) updates the one row in
// place; a change of the shape (a new page, a move, a favourite) builds the tree again.
TEST_F(NotesScreenTest, EditsUpdateTheirRowAndOnlyShapeChangesRebuildTheTree) {
    seed({page("a", "A"), page("b", "B"), page("c", "C", "a")});
    open();
    QPointer<QWidget> rowB = part("treeRow_b"), body = part("sidebarContent");
    ASSERT_TRUE(rowB && body);
    NoteBlock typed;
    typed.id = newNoteId();
    typed.content = QStringLiteral("typed");
    const struct {
        const char *what;
        std::function<QFuture<void>()> change;
        bool rebuilds;
        const char *titleOfB;
    } steps[] = {
        {"typing into b", [&] { return provider->updateBlocks("b", {typed}, {"B", provider->byId(QStringLiteral("b"))->icon, std::nullopt, false}); }, false, "B"},
        {"retitling b", [&] { return provider->rename("b", "Bee"); }, false, "Bee"},
        {"a new page", [&] { return provider->create(std::nullopt).then([](const Note &) {}); }, true, "Bee"},
        {"b made a favourite", [&] { return provider->toggleFavorite("b"); }, true, "Bee"},
    };
    for (const auto &step : steps) {
        rowB = part("treeRow_b");
        body = part("sidebarContent");
        await(step.change());
        settle();
        EXPECT_EQ(rowB.isNull(), step.rebuilds) << step.what;
        EXPECT_EQ(body.isNull() || body != part("sidebarContent"), step.rebuilds) << step.what;
        EXPECT_EQ(rowTitle("treeRow_b"), step.titleOfB) << step.what;
    }
}

// A store of many pages shows its first rows at once and makes the others as the list scrolls
// to its end, in the tree's order; a rename reaches a row not made yet. Nothing is built before
// the screen has its size, so a wide screen builds its tree once, not narrow first.
TEST_F(NotesScreenTest, ManyPagesComeInAsTheListScrolls) {
    QList<Note> pages;
    for (int i = 0; i < 300; ++i) pages << page(QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1().constData(), "P", nullptr, i);
    seed(pages);
    screen = new NotesScreen(*provider, false, timers);
    EXPECT_EQ(part("sidebarContent"), nullptr);
    int builds = 0;
    QObject::connect(screen, &NotesScreen::rebuilt, [&] { ++builds; });
    screen->resize(1000, 700);
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen, 2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(screen->selectedId(), provider->notes().first().id);
    const auto rows = [&] {
        QStringList out;
        for (QWidget *w : part("sidebarContent")->findChildren<QWidget *>(QRegularExpression("^treeRow_")))
            out << w->objectName();
        return out;
    };
    const qsizetype first = rows().size();
    EXPECT_GT(first, 20);
    EXPECT_LT(first, 300);
    await(provider->rename("p299", "Last one"));
    settle();
    QScrollBar *bar = part<QScrollArea>("sidebarBody")->verticalScrollBar();
    for (int i = 0; i < 20 && rows().size() < 300; ++i) {
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
    }
    QStringList made = rows();
    ASSERT_EQ(made.size(), 300);
    EXPECT_EQ(rowTitle("treeRow_p299"), "Last one");
    QList<int> tops;
    for (int i = 0; i < 300; ++i) tops << part(QStringLiteral("treeRow_p%1").arg(i, 3, 10, QLatin1Char('0')))->y();
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end())) << "rows in the tree's order";
}

TEST_F(NotesScreenTest, SearchKeepsTheCountAndFindsOrphans) {
    Note orphan = page("o", "Orphan note", "gone");
    NoteBlock b;
    b.id = QStringLiteral("ob");
    b.content = QStringLiteral("needle inside");
    orphan.blocks = {b};
    seed({page("a", "Alpha"), page("b", "Beta"), orphan});
    open();
    EXPECT_EQ(part<QLabel>("pageCount")->text(), "3");
    // In no level of the tree.
    EXPECT_EQ(part("treeRow_o"), nullptr);
    EXPECT_NE(part("treeRow_a"), nullptr);
    screen->searchField()->setText(QStringLiteral("NEEDLE"));
    EXPECT_EQ(screen->query(), "NEEDLE");
    EXPECT_EQ(screen->resultTitles(), QStringList({"Orphan note"}));
    EXPECT_EQ(part<QLabel>("pageCount")->text(), "3");
    // Only spaces: the flat list of every page, kept as typed.
    screen->searchField()->setText(QStringLiteral("   "));
    EXPECT_EQ(screen->query(), "   ");
    EXPECT_EQ(screen->resultTitles().size(), 3);
    screen->searchField()->setText(QStringLiteral("zzz"));
    EXPECT_NE(part("sidebarEmpty"), nullptr);
    part<QToolButton>("clearSearch")->click();
    EXPECT_EQ(screen->query(), "");
    EXPECT_NE(part("treeRow_a"), nullptr);
    // Its breadcrumb holds the page alone.
    screen->_select(QStringLiteral("o"));
    QStringList crumbs;
    for (QPushButton *c : screen->breadcrumb()->findChildren<QPushButton *>()) crumbs << c->objectName();
    EXPECT_EQ(crumbs, QStringList({"crumb_o"}));
}

TEST_F(NotesScreenTest, FavouriteRowsAreFlatAndTakeNoDrag) {
    Note fav = page("c", "Child", "a");
    fav.favorite = true;
    seed({page("a", "A"), fav, page("b", "B", nullptr, 1)});
    open();
    screen->toggleExpanded(QStringLiteral("a"));
    QWidget *favRow = part("favRow_c");
    QWidget *treeRow = part("treeRow_c");
    ASSERT_NE(favRow, nullptr);
    ASSERT_NE(treeRow, nullptr);
    EXPECT_NE(favRow->findChild<QLabel *>(QStringLiteral("favStar")), nullptr);
    EXPECT_EQ(favRow->layout()->contentsMargins().left(), 4);
    EXPECT_EQ(treeRow->layout()->contentsMargins().left(), 14 + 4);
    EXPECT_FALSE(favRow->acceptDrops());
    EXPECT_TRUE(accepts(part("treeRow_b"), QStringLiteral("c")));
    // A long press on a favourite row starts nothing.
    int drags = 0;
    screen->setDragRunnerForTesting([&](QDrag *) { ++drags; });
    QTest::mousePress(favRow, Qt::LeftButton);
    timers->advance(std::chrono::milliseconds(600));
    QTest::mouseRelease(favRow, Qt::LeftButton);
    EXPECT_EQ(drags, 0);
    // The favourites section folds.
    screen->setFavoritesExpanded(false);
    EXPECT_EQ(part("favRow_c"), nullptr);
}

TEST_F(NotesScreenTest, LongPressDragsWithTheRowDimmed) {
    seed({page("a", "A")});
    open();
    double opacity = 1;
    QString carried;
    screen->setDragRunnerForTesting([&](QDrag *d) {
        carried = QString::fromUtf8(d->mimeData()->data(QString::fromLatin1(NotesScreen::kDragMime)));
        auto *fx = qobject_cast<QGraphicsOpacityEffect *>(part("treeRow_a")->graphicsEffect());
        opacity = fx ? fx->opacity() : 1;
        EXPECT_FALSE(d->pixmap().isNull());
    });
    QWidget *row = part("treeRow_a");
    QTest::mousePress(row, Qt::LeftButton);
    timers->advance(std::chrono::milliseconds(499));
    EXPECT_TRUE(carried.isEmpty());
    timers->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(carried, "a");
    EXPECT_DOUBLE_EQ(opacity, 0.4);
    EXPECT_EQ(part("treeRow_a")->graphicsEffect(), nullptr);
}

TEST_F(NotesScreenTest, DropsOnRowsAndGaps) {
    seed({page("a", "A", nullptr, 0), page("b", "B", nullptr, 1), page("c", "C", nullptr, 2), page("d", "D", "a", 0)});
    open();
    // Onto its own row: refused by the row.
    EXPECT_FALSE(accepts(part("treeRow_b"), QStringLiteral("b")));
    // Onto a row: the last child, the row opens.
    drop(part("treeRow_a"), QStringLiteral("c"));
    EXPECT_EQ(kids("a"), QStringList({"d", "c"}));
    EXPECT_TRUE(screen->expanded().contains("a"));
    EXPECT_NE(part("treeRow_c"), nullptr);
    // Onto a descendant's row: the tree stays, the row still opens.
    screen->toggleExpanded(QStringLiteral("a"));
    screen->toggleExpanded(QStringLiteral("a"));
    drop(part("treeRow_d"), QStringLiteral("a"));
    EXPECT_EQ(kids(nullptr), QStringList({"a", "b"}));
    EXPECT_EQ(kids("a"), QStringList({"d", "c"}));
    EXPECT_TRUE(screen->expanded().contains("d"));
    // Gaps: the reorder cases of three roots.
    await(provider->move(QStringLiteral("c"), std::nullopt, 2));
    settle();
    ASSERT_EQ(kids(nullptr), QStringList({"a", "b", "c"}));
    const struct {
        const char *dragged;
        const char *gap;
        QStringList after;
    } cases[] = {
        {"a", "gap_root_2", {"b", "a", "c"}},
        {"c", "gap_root_0", {"c", "b", "a"}},
        {"c", "gap_root_3", {"b", "a", "c"}},
        {"b", "gap_root_1", {"b", "a", "c"}},
    };
    for (const auto &c : cases) {
        QWidget *gap = part(QString::fromLatin1(c.gap));
        ASSERT_NE(gap, nullptr) << c.gap;
        EXPECT_EQ(gap->height(), QString::fromLatin1(c.gap) == "gap_root_3" ? 14 : 4);
        drop(gap, QString::fromLatin1(c.dragged));
        EXPECT_EQ(kids(nullptr), c.after) << c.dragged << " " << c.gap;
    }
    // A page cannot go into its own subtree through a gap either.
    if (!screen->expanded().contains("a")) screen->toggleExpanded(QStringLiteral("a"));
    drop(part("gap_a_0"), QStringLiteral("a"));
    EXPECT_EQ(kids(nullptr), QStringList({"b", "a", "c"}));
}

TEST_F(NotesScreenTest, FooterCreatesBlankAndTemplatePages) {
    open();
    EXPECT_NE(part("welcomeArea"), nullptr);
    part<QPushButton>("createFirstPage")->click();
    settle();
    ASSERT_EQ(provider->notes().size(), 1);
    EXPECT_EQ(screen->selectedId(), provider->notes().first().id);
    auto *menu = part<QToolButton>("templateMenu")->menu();
    QStringList labels;
    for (QAction *a : menu->actions())
        if (!a->isSeparator()) labels << a->text();
    EXPECT_EQ(labels, QStringList({"📝  Meeting Notes", "☀️  Daily Standup", "📋  PRD (Product Requirement)", "📄  Blank"}));
    for (QAction *a : menu->actions())
        if (a->data().toString() == "standup") a->trigger();
    settle();
    ASSERT_EQ(provider->notes().size(), 2);
    const std::optional<Note> chosen = provider->byId(screen->selectedId());
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(chosen->blocks.isEmpty());
    part<QPushButton>("newPage")->click();
    settle();
    EXPECT_EQ(provider->notes().size(), 3);
    EXPECT_TRUE(provider->byId(screen->selectedId())->title.isEmpty());
}

TEST_F(NotesScreenTest, NarrowDrawerOpensAndCloses) {
    seed({page("a", "A")});
    open(QSize(500, 700));
    EXPECT_FALSE(screen->isDrawerOpen());
    part<QToolButton>("openDrawer")->click();
    EXPECT_TRUE(screen->isDrawerOpen());
    EXPECT_EQ(screen->drawerPanel()->width(), 340);
    QTest::mouseClick(part("treeRow_a"), Qt::LeftButton);
    EXPECT_FALSE(screen->isDrawerOpen());
    EXPECT_EQ(screen->selectedId(), QStringLiteral("a"));
    screen->resize(300, 700);
    screen->openDrawer();
    EXPECT_EQ(screen->drawerPanel()->width(), 260);
    screen->resize(350, 700);
    EXPECT_EQ(screen->drawerPanel()->width(), 297);
}

// --- editor area --------------------------------------------------------------------------------

TEST_F(NotesScreenTest, DeleteWithDescendantsAndUndo) {
    seed({page("p", "Parent", nullptr, 0), page("k1", "K1", "p", 0), page("k2", "K2", "p", 1), page("g", "G", "k1", 0),
          page("other", "Other", nullptr, 1)});
    open();
    screen->_select(QStringLiteral("p"));
    const QList<Note> before = provider->notes();
    screen->_confirmDelete(QStringLiteral("p"));
    const QString body = answerConfirm(true);
    EXPECT_EQ(body, "\"Parent\" and 3 sub-pages will be moved to Trash. You can undo this.");
    EXPECT_EQ(provider->notes().size(), 1);
    EXPECT_EQ(screen->selectedId(), QStringLiteral("other"));
    EXPECT_EQ(FloatingMessage::current(screen), "4 pages moved to Trash");
    EXPECT_NE(part("trashButton"), nullptr);
    EXPECT_EQ(part<QLabel>("trashBadge")->text(), "4");
    auto *undo = screen->window()->findChild<QPushButton *>(QStringLiteral("floatingMessageAction"));
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), "UNDO");
    undo->click();
    settle();
    for (const char *id : {"p", "k1", "k2", "g"}) {
        const std::optional<Note> n = provider->byId(QString::fromLatin1(id));
        ASSERT_TRUE(n) << id;
        const auto was = std::find_if(before.begin(), before.end(), [&](const Note &b) { return b.id == n->id; });
        EXPECT_EQ(n->parentId, was->parentId) << id;
        EXPECT_EQ(n->sortOrder, was->sortOrder) << id;
    }
    EXPECT_EQ(part("trashButton"), nullptr);
}

TEST_F(NotesScreenTest, DeleteDialogTextsAndCancel) {
    seed({page("a", ""), page("b", "B")});
    open();
    screen->_confirmDelete(QStringLiteral("a"));
    EXPECT_EQ(answerConfirm(false), "\"Untitled\" will be moved to Trash. You can undo this.");
    EXPECT_EQ(provider->notes().size(), 2);
    AppStrings::setLanguage(QStringLiteral("id"));
    await(provider->create(QStringLiteral("b")));
    screen->_confirmDelete(QStringLiteral("b"));
    EXPECT_EQ(answerConfirm(true), "\"B\" dan 1 sub-halaman akan dipindahkan ke Sampah. Anda dapat membatalkannya.");
    screen->_select(QStringLiteral("a"));
    screen->_confirmDelete(QStringLiteral("a"));
    answerConfirm(true);
    EXPECT_EQ(FloatingMessage::current(screen), "Halaman dipindahkan ke Sampah");
    EXPECT_FALSE(screen->selectedId());
    EXPECT_NE(part("welcomeArea"), nullptr);
}

TEST_F(NotesScreenTest, TrashSheetGroupsRestoresAndEmpties) {
    seed({page("p", "Parent", nullptr, 0), page("c", "Child", "p", 0), page("x", "X", nullptr, 1), page("y", "Y", nullptr, 2),
          page("z", "Z", nullptr, 3)});
    await(provider->deletePage(QStringLiteral("p")));
    open();
    OverlayPanel *sheet = screen->_showTrashSheet();
    ASSERT_NE(sheet, nullptr);
    QStringList titles, subs;
    for (QLabel *l : sheet->findChildren<QLabel *>(QStringLiteral("trashTitle"))) titles << l->text();
    for (QLabel *l : sheet->findChildren<QLabel *>(QStringLiteral("trashSub"))) subs << l->text();
    EXPECT_EQ(titles, QStringList({"Parent"}));
    EXPECT_EQ(subs, QStringList({"2 pages including sub-pages"}));
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("trashCount"))->text(), "2 pages");
    QPointer<OverlayPanel> guard(sheet);
    sheet->findChild<QPushButton *>(QStringLiteral("trashRestore"))->click();
    settle();
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(provider->byId(QStringLiteral("c")));
    EXPECT_TRUE(provider->trash().isEmpty());

    for (const char *id : {"p", "x", "y", "z"}) await(provider->deletePage(QString::fromLatin1(id)));
    settle();
    sheet = screen->_showTrashSheet();
    EXPECT_EQ(sheet->findChildren<QWidget *>(QStringLiteral("trashGroup")).size(), 4);
    guard = sheet;
    sheet->findChild<QPushButton *>(QStringLiteral("emptyTrash"))->click();
    EXPECT_EQ(answerConfirm(true), "All 5 pages will be permanently deleted and cannot be restored.");
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(provider->trash().isEmpty());
    EXPECT_EQ(part("trashButton"), nullptr);
}

TEST_F(NotesScreenTest, TrashGroupWithoutBatchIdAndHeadRule) {
    Note loose = page("loose", "Loose");
    loose.deletedAt = NoteTime::now();
    Note child = page("kid", "Kid", "top");
    child.deletedAt = NoteTime::now();
    child.deletionBatchId = QStringLiteral("batch");
    Note top = page("top", "Top");
    top.deletedAt = NoteTime::now();
    top.deletionBatchId = QStringLiteral("batch");
    // Trashed pages without a batch id come from older files: written straight to the store's file.
    {
        NotesStorageService storage(fs.get());
        await(storage.save({page("live", "Live")}, false, {loose, child, top}));
    }
    provider = std::make_unique<NotesProvider>(std::make_shared<NotesStorageService>(fs.get()));
    await(provider->load());
    open();
    OverlayPanel *sheet = screen->_showTrashSheet();
    QStringList titles, subs;
    for (QLabel *l : sheet->findChildren<QLabel *>(QStringLiteral("trashTitle"))) titles << l->text();
    for (QLabel *l : sheet->findChildren<QLabel *>(QStringLiteral("trashSub"))) subs << l->text();
    EXPECT_EQ(titles, QStringList({"Loose", "Top"}));
    EXPECT_EQ(subs, QStringList({"Deleted recently", "2 pages including sub-pages"}));
    sheet->findChildren<QPushButton *>(QStringLiteral("trashRestore")).first()->click();
    settle();
    EXPECT_TRUE(provider->byId(QStringLiteral("loose")));
    EXPECT_EQ(provider->trash().size(), 2);
}

TEST_F(NotesScreenTest, RenameReachesTheOpenEditorOnly) {
    seed({page("a", "A", nullptr, 0), page("b", "B", nullptr, 1)});
    open();
    screen->_select(QStringLiteral("a"));
    auto rename = [&](const QString &id, const QString &text) {
        screen->_renamePage(id);
        auto *field = screen->window()->findChild<QLineEdit *>(QStringLiteral("renameField"));
        EXPECT_NE(field, nullptr);
        if (!field) return;
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    };
    rename(QStringLiteral("a"), QStringLiteral("  Plan  "));
    EXPECT_EQ(provider->byId(QStringLiteral("a"))->title, "Plan");
    EXPECT_EQ(screen->editor()->titleField()->text(), "Plan");
    // The user edits the title, then the same title comes again from the sidebar.
    screen->editor()->titleField()->setText(QStringLiteral("Plan 2"));
    rename(QStringLiteral("a"), QStringLiteral("Plan"));
    EXPECT_EQ(screen->editor()->titleField()->text(), "Plan");
    // Another page: the editor is left alone.
    rename(QStringLiteral("b"), QStringLiteral("Other"));
    EXPECT_EQ(screen->editor()->titleField()->text(), "Plan");
    EXPECT_EQ(rowTitle("treeRow_b"), "Other");
    // Blanks: an empty title, "Untitled" everywhere.
    rename(QStringLiteral("a"), QStringLiteral("   "));
    EXPECT_EQ(provider->byId(QStringLiteral("a"))->title, "");
    EXPECT_EQ(rowTitle("treeRow_a"), "Untitled");
    EXPECT_EQ(screen->breadcrumb()->findChild<QLabel *>(QStringLiteral("crumbTitle"))->text(), "Untitled");
    // Cancel changes nothing.
    screen->_renamePage(QStringLiteral("b"));
    screen->window()->findChild<QPushButton *>(QStringLiteral("renameCancel"))->click();
    settle();
    EXPECT_EQ(provider->byId(QStringLiteral("b"))->title, "Other");
}

TEST_F(NotesScreenTest, BreadcrumbAndContextMenu) {
    seed({page("r", "Root"), page("m", "Middle", "r"), page("l", "Leaf", "m")});
    open();
    screen->_select(QStringLiteral("l"));
    EXPECT_TRUE(screen->expanded().contains("r"));
    EXPECT_TRUE(screen->expanded().contains("m"));
    QStringList crumbs;
    for (QPushButton *c : screen->breadcrumb()->findChildren<QPushButton *>()) crumbs << c->objectName();
    EXPECT_EQ(crumbs, QStringList({"crumb_r", "crumb_m", "crumb_l"}));
    EXPECT_NE(screen->breadcrumb()->findChild<QLabel *>(QStringLiteral("crumbRoot")), nullptr);
    EXPECT_FALSE(screen->breadcrumb()->findChild<QPushButton *>(QStringLiteral("crumb_l"))->isEnabled());
    // A chain wider than its room starts scrolled to its end.
    screen->resize(720, 700);
    QTest::qWait(20);
    QScrollBar *hbar = screen->breadcrumb()->horizontalScrollBar();
    EXPECT_EQ(hbar->value(), hbar->maximum());
    screen->breadcrumb()->findChild<QPushButton *>(QStringLiteral("crumb_m"))->click();
    EXPECT_EQ(screen->selectedId(), QStringLiteral("m"));

    // Entries by condition: a child has "Move to Root"; a root does not.
    auto entries = [&](const QString &id) {
        OverlayPanel *menu = screen->_showPageContextMenu(id);
        QStringList out;
        for (QPushButton *b : menu->findChildren<QPushButton *>()) out << b->text();
        menu->close();
        QCoreApplication::processEvents();
        return out;
    };
    EXPECT_EQ(entries(QStringLiteral("m")), QStringList({"Rename", "Add Sub-page", "Add to Favorites", "Move to Root",
                                                          "Duplicate Page", "Delete Page"}));
    EXPECT_EQ(entries(QStringLiteral("r")).size(), 5);
    OverlayPanel *menu = screen->_showPageContextMenu(QStringLiteral("m"));
    menu->findChild<QPushButton *>(QStringLiteral("ctxFavorite"))->click();
    settle();
    EXPECT_TRUE(provider->byId(QStringLiteral("m"))->favorite);
    EXPECT_NE(part("favRow_m"), nullptr);
    menu = screen->_showPageContextMenu(QStringLiteral("m"));
    menu->findChild<QPushButton *>(QStringLiteral("ctxMoveToRoot"))->click();
    settle();
    EXPECT_EQ(kids(nullptr).last(), "m");
    menu = screen->_showPageContextMenu(QStringLiteral("m"));
    menu->findChild<QPushButton *>(QStringLiteral("ctxDuplicate"))->click();
    settle();
    EXPECT_EQ(provider->notes().size(), 4);
    EXPECT_NE(screen->selectedId(), QStringLiteral("m"));
    screen->_addSubpage(QStringLiteral("r"));
    settle();
    EXPECT_EQ(provider->byId(screen->selectedId())->parentId, QStringLiteral("r"));
}

TEST_F(NotesScreenTest, CollapsedSidebarAndRegistration) {
    seed({page("a", "A")});
    open();
    EXPECT_EQ(part("expandSidebar"), nullptr);
    part<QToolButton>("collapseSidebar")->click();
    EXPECT_TRUE(screen->sidebarCollapsed());
    QTest::qWait(260);
    EXPECT_FALSE(screen->sidebar()->isVisible());
    part<QToolButton>("expandSidebar")->click();
    QTest::qWait(260);
    EXPECT_TRUE(screen->sidebar()->isVisible());
    EXPECT_TRUE(ToolScreens::hasScreen(QStringLiteral("notes")));
}

TEST_F(NotesScreenTest, Screenshots) {
    const QByteArray folder = qgetenv("WF_NOTES_SHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "set WF_NOTES_SHOTS to write the pictures";
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        Note plan = page("plan", "Quarter plan", nullptr, 0);
        plan.icon = QStringLiteral("🚀");
        plan.cover = QStringLiteral("g:2");
        plan.favorite = true;
        NoteBlock b1, b2;
        b1.id = QStringLiteral("b1");
        b1.type = BlockType::h2;
        b1.content = QStringLiteral("Goals");
        b2.id = QStringLiteral("b2");
        b2.type = BlockType::bullet;
        b2.content = QStringLiteral("Ship the **Notes** tool");
        plan.blocks = {b1, b2};
        Note ideas = page("ideas", "Ideas", nullptr, 1);
        ideas.icon = QStringLiteral("💡");
        seed({plan, page("m1", "Milestone one", "plan", 0), page("m2", "Milestone two", "plan", 1),
              page("t1", "Tasks", "m1", 0), ideas});
        open(QSize(1100, 760));
        screen->_select(QStringLiteral("t1"));
        screen->_select(QStringLiteral("plan"));
        QTest::qWait(50);
        const QString tag = dark ? "dark" : "light";
        screen->grab().save(QString::fromLatin1(folder) + "/notes_wide_" + tag + ".png");
        await(provider->deletePage(QStringLiteral("ideas")));
        settle();
        screen->_showTrashSheet();
        QTest::qWait(50);
        screen->grab().save(QString::fromLatin1(folder) + "/notes_trash_" + tag + ".png");
        delete screen;
        screen = nullptr;
        open(QSize(480, 760));
        screen->_select(QStringLiteral("plan"));
        screen->openDrawer();
        QTest::qWait(50);
        screen->grab().save(QString::fromLatin1(folder) + "/notes_narrow_" + tag + ".png");
        delete screen;
        screen = nullptr;
    }
    AppTheme::apply(false);
}

} // namespace notes_screen_test
