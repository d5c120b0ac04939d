#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/screens/snippets/snippet_card.h"
#include "presentation/screens/snippets/snippet_chip.h"
#include "presentation/screens/snippets/snippet_editor_screen.h"
#include "presentation/screens/snippets/snippet_screen_fixture.h"
#include "presentation/screens/snippets/snippets_screen.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/route_stack.h"
#include "support/await.h"
#include "support/qt_printers.h"

namespace snippets_screen_test {

namespace {

class SnippetsScreenTest : public SnippetScreenTest {
protected:
    void TearDown() override {
        stack.reset();
        SnippetScreenTest::TearDown();
    }
    SnippetsScreen *open() {
        screen = new SnippetsScreen;
        stack = std::make_unique<RouteStack>(screen);
        stack->resize(700, 900);
        stack->show();
        QCoreApplication::processEvents();
        return screen;
    }
    QStringList shownTitles() const {
        QStringList out;
        for (SnippetCard *card : screen->cards()) out << card->shownTitle();
        return out;
    }
    QString text(const char *name) const { return screen->findChild<QLabel *>(name)->text(); }
    SnippetChip *chip(const QString &label) const {
        for (auto *c : screen->findChildren<SnippetChip *>("snippetsFilterChip"))
            if (c->text() == label) return c;
        return nullptr;
    }
    SnippetCard *card(const QString &title) const {
        for (SnippetCard *c : screen->cards())
            if (c->shownTitle() == title) return c;
        return nullptr;
    }
    // Answers the delete question once it shows.
    void answerDelete(bool yes, QString *asked = nullptr) {
        ASSERT_TRUE(QTest::qWaitFor([] { return activeConfirm() && activeConfirm()->isVisible(); }, 3000));
        if (asked) *asked = activeConfirm()->findChild<QLabel *>("confirmText")->text();
        activeConfirm()->findChild<QPushButton *>(yes ? "confirmOk" : "confirmCancel")->click();
        QTest::qWait(1);
    }
    SnippetsScreen *screen = nullptr;
    std::unique_ptr<RouteStack> stack;
};

TEST_F(SnippetsScreenTest, SearchAndCategoryFilterOverTheBuiltIns) {
    open();
    EXPECT_EQ(text("snippetsTitle"), "SNIPPETS");
    EXPECT_EQ(text("snippetsCount"), "16 snippets");
    EXPECT_EQ(screen->cards().size(), 16);
    EXPECT_TRUE(chip("ALL")->isSelected());

    struct Case {
        const char *query;
        const char *category; // chip label, nullptr for ALL
        int count;
        const char *firstTitle = nullptr;
    };
    const Case cases[] = {
        {"", "OTHER", 8, "Check Disk Usage"}, // the eight SSH built-ins
        {"", "JOIN", 1, "Inner Join"},
        {"", "AGGR", 2, "Count Rows"},
        {"   ", nullptr, 16},                            // blanks only: every snippet
        {"nginx", nullptr, 2, "Nginx Restart & Status"}, // title and code
        {"SELECT", "SELECT", 1, "Select All"},
        {"ambil", nullptr, 1, "Select All"},        // the stored Indonesian description
        {"fetch all", nullptr, 0},                  // the string table's English text is not searched
        {"monitor", "OTHER", 2, "Check RAM & CPU"}, // tags
    };
    auto *search = screen->findChild<QLineEdit *>("snippetsSearch");
    for (const Case &c : cases) {
        search->setText(c.query);
        chip(c.category ? c.category : "ALL")->click();
        if (c.category) {
            ASSERT_TRUE(screen->categoryFilter().has_value()) << c.query;
        }
        EXPECT_EQ(screen->cards().size(), c.count) << c.query << " / " << (c.category ? c.category : "ALL");
        if (c.firstTitle && !screen->cards().isEmpty()) {
            EXPECT_EQ(shownTitles().first(), c.firstTitle) << c.query;
        }
        EXPECT_EQ(text("snippetsCount"), "16 snippets");
        if (c.count == 0) {
            EXPECT_TRUE(screen->findChild<QWidget *>("snippetsEmpty")->isVisible());
            EXPECT_EQ(text("snippetsEmptyTitle"), "Snippet not found");
            EXPECT_EQ(text("snippetsEmptySub"), "Try another keyword");
        }
        chip("ALL")->click();
    }

    // Typing and filtering keep the cards; only a change of the store makes new ones.
    search->setText("");
    SnippetCard *kept = card("Select All");
    ASSERT_NE(kept, nullptr);
    search->setText("select");
    chip("SELECT")->click();
    chip("SELECT")->click();
    search->setText("");
    EXPECT_EQ(card("Select All"), kept);

    // The selected chip clears the filter again.
    chip("JOIN")->click();
    EXPECT_TRUE(chip("JOIN")->isSelected());
    chip("JOIN")->click();
    EXPECT_FALSE(screen->categoryFilter().has_value());
    EXPECT_TRUE(chip("ALL")->isSelected());

    // The clear control is there only while the query is not empty.
    auto *clear = search->findChild<QAction *>("snippetsSearchClear");
    search->setText("ufw");
    EXPECT_TRUE(clear->isVisible());
    clear->trigger();
    EXPECT_EQ(screen->query(), "");
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(screen->cards().size(), 16);
}

TEST_F(SnippetsScreenTest, EmptyLibraryAndOnlyAFilterShowTheNoSnippetsState) {
    open();
    chip("DELETE")->click();
    chip("DELETE")->click();
    testawait::await(store().restoreAll({}), 5000);
    EXPECT_EQ(text("snippetsCount"), "0 snippets");
    EXPECT_TRUE(screen->findChild<QWidget *>("snippetsEmpty")->isVisible());
    EXPECT_EQ(text("snippetsEmptyTitle"), "No snippets yet");
    EXPECT_EQ(text("snippetsEmptySub"), "Tap + to create a new snippet");
    screen->findChild<QLineEdit *>("snippetsSearch")->setText("  ");
    EXPECT_EQ(text("snippetsEmptyTitle"), "Snippet not found");
}

TEST_F(SnippetsScreenTest, CardsShowTheStringTableTextsOfBuiltInsInBothLanguages) {
    const QDateTime t = QDateTime::currentDateTime();
    QList<Snippet> list = store().snippets();
    list << Snippet("u", "Mine", "a\nb\nc\nd", "my words", SnippetCategory::ddl, t.addSecs(-10), t.addSecs(-10), SnippetType::sql,
                    {"one", "two"})
         << Snippet("k", "Stored title", "x", "Stored desc", SnippetCategory::other, t, t, SnippetType::sql, {},
                    QString("snip_nope"));
    testawait::await(store().restoreAll(list), 5000);
    open();
    SnippetCard *unknown = card("snip_nope_title");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->findChild<ElidedLabel *>("snippetCardDesc")->fullText(), "snip_nope_desc");

    SnippetCard *select = card("Select All");
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->findChild<ElidedLabel *>("snippetCardDesc")->fullText(), "Fetch all columns from a table");
    EXPECT_EQ(select->findChild<QLabel *>("snippetCardBadge")->text(), "SELECT");

    SnippetCard *mine = card("Mine");
    ASSERT_NE(mine, nullptr);
    QStringList tags;
    for (auto *l : mine->findChildren<QLabel *>("snippetTag")) tags << l->text();
    EXPECT_EQ(tags, (QStringList{"#one", "#two"}));
    const QStringList preview = mine->findChild<SnippetCodePreview *>()->shownLines();
    ASSERT_EQ(preview.size(), 3);
    EXPECT_EQ(preview[0], "a");
    EXPECT_TRUE(preview[2].endsWith(QStringLiteral("…")));
    EXPECT_TRUE(select->findChildren<QLabel *>("snippetTag").isEmpty());

    AppStrings::setLanguage("id");
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(screen, &change);
    QTest::qWait(1);
    select = card("Select All");
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->findChild<ElidedLabel *>("snippetCardDesc")->fullText(), "Ambil semua kolom dari tabel");
    EXPECT_EQ(text("snippetsCount"), "18 snippets");
    EXPECT_EQ(screen->findChild<QLineEdit *>("snippetsSearch")->placeholderText(), "Cari snippet...");
}

TEST_F(SnippetsScreenTest, DeleteByKeyDragAndMenuAsksFirst) {
    open();
    // Delete key, cancelled: the card stays and nothing is removed.
    SnippetCard *first = card("Select All");
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Delete);
    QString asked;
    answerDelete(false, &asked);
    EXPECT_EQ(asked, "\"Select All\" will be permanently deleted.");
    EXPECT_EQ(store().snippets().size(), 16);
    EXPECT_NE(card("Select All"), nullptr);

    // A leftward drag past a third of the width, confirmed.
    SnippetCard *dragged = card("Count Rows");
    const QPoint start(dragged->width() - 20, 20);
    QTest::mousePress(dragged, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(dragged->width() / 2, 0)),
                     dragged->mapToGlobal(QPointF(start - QPoint(dragged->width() / 2, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(dragged, &move);
    EXPECT_LT(dragged->offset(), 0);
    QTest::mouseRelease(dragged, Qt::LeftButton, {}, start - QPoint(dragged->width() / 2, 0));
    answerDelete(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store().snippets().size() == 15; }, 3000));
    EXPECT_EQ(card("Count Rows"), nullptr);
    EXPECT_EQ(text("snippetsCount"), "15 snippets");

    // A short drag slides back and asks nothing.
    SnippetCard *shortDrag = card("Inner Join");
    QTest::mousePress(shortDrag, Qt::LeftButton, {}, start);
    QMouseEvent nudge(QEvent::MouseMove, QPointF(start - QPoint(30, 0)), shortDrag->mapToGlobal(QPointF(start - QPoint(30, 0))),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shortDrag, &nudge);
    QTest::mouseRelease(shortDrag, Qt::LeftButton, {}, start - QPoint(30, 0));
    EXPECT_FALSE(activeConfirm() && activeConfirm()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shortDrag->offset() == 0; }, 2000));

    // The context menu's entry, confirmed.
    QMenu *menu = card("Insert Row")->contextMenu();
    menu->findChild<QAction *>("snippetMenuDelete")->trigger();
    menu->close();
    answerDelete(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store().snippets().size() == 14; }, 3000));
    EXPECT_EQ(card("Insert Row"), nullptr);
}

TEST_F(SnippetsScreenTest, CopyPutsTheCodeOnTheClipboardAndShowsACheckForTwoSeconds) {
    open();
    auto *copy = card("Delete Row")->findChild<SnippetCopyButton *>("snippetCopy");
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "DELETE FROM table_name\nWHERE id = 1;");
    EXPECT_TRUE(copy->showsCheck());
    EXPECT_TRUE(stack->top() == screen); // copying opens nothing
    ASSERT_TRUE(QTest::qWaitFor([&] { return !copy->showsCheck(); }, 4000));
}

TEST_F(SnippetsScreenTest, TheAddButtonAndATapOpenTheEditorAsAPage) {
    open();
    QTest::mouseClick(screen->findChild<QPushButton *>("snippetsAdd"), Qt::LeftButton);
    auto *created = qobject_cast<SnippetEditorScreen *>(stack->top());
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(created->isEdit());
    created->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(stack->top(), screen);

    QTest::mouseClick(card("UFW Firewall"), Qt::LeftButton, {}, QPoint(40, 40));
    auto *edited = qobject_cast<SnippetEditorScreen *>(stack->top());
    ASSERT_NE(edited, nullptr);
    EXPECT_TRUE(edited->isEdit());
    EXPECT_EQ(edited->findChild<QLineEdit *>("snippetTitleField")->text(), "UFW Firewall");
    EXPECT_EQ(edited->findChild<QLineEdit *>("snippetTagsField")->text(), "firewall, ufw, security");
}

TEST_F(SnippetsScreenTest, BackGoesHomeOnTheDesktopAndPopsAsAPage) {
    int homes = 0;
    SnippetsScreen desktop([&] { ++homes; });
    desktop.findChild<QToolButton *>("snippetsBack")->click();
    EXPECT_EQ(homes, 1);
    SnippetsScreen page;
    QSignalSpy back(&page, &SnippetsScreen::backRequested);
    page.findChild<QToolButton *>("snippetsBack")->click();
    EXPECT_EQ(back.count(), 1);
}

} // namespace

} // namespace snippets_screen_test
