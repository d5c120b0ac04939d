#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "domain/services/ssh/ssh_snippet_store.h"
#include "platform/preferences.h"
#include "presentation/widgets/terminal/snippets_panel.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace snippets_panel_test {

namespace {

using List = QList<SshSnippet>;

TEST(SnippetsPanelRulesTest, FiltersAndGroupsByTrimmedCategory) {
    const List library{
        {"Tail", "tail -f x", "  Logs "}, {"Ps", "ps aux", ""},          {"Df", "df -h", "Logs"},
        {"Up", "docker up", "Docker"},    {"Low", "docker ps", "docker"}, {"Mine", "echo LOGS", "Own"},
    };
    EXPECT_EQ(SnippetsPanel::filtered(library, "  "), (QList<qsizetype>{0, 1, 2, 3, 4, 5}));
    // Title, command or category, lower-cased, against the trimmed lower-cased query.
    EXPECT_EQ(SnippetsPanel::filtered(library, " LOGS "), (QList<qsizetype>{0, 2, 5}));
    EXPECT_EQ(SnippetsPanel::filtered(library, "PS"), (QList<qsizetype>{1, 4}));

    const auto groups = SnippetsPanel::grouped(library, SnippetsPanel::filtered(library, ""));
    QStringList names;
    for (const auto &g : groups) names << g.name;
    // In the order of each group's first snippet; names compare exactly.
    EXPECT_EQ(names, (QStringList{"Logs", "Other", "Docker", "docker", "Own"}));
    EXPECT_EQ(groups[0].members, (QList<qsizetype>{0, 2}));
    EXPECT_EQ(snippetCategoryIcon("Docker"), snippetCategoryIcon("docker"));
    EXPECT_EQ(snippetCategoryIcon("PHP/Laravel"), "web");
    EXPECT_EQ(snippetCategoryIcon("Other"), "folder");
    EXPECT_EQ(snippetCategoryIcon("Own"), "folder");
}

class SnippetsPanelTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        AppStrings::setLanguage("en");
        host.resize(900, 800);
        host.show();
    }
    // The sheet over a library stored at the current version.
    SnippetsPanel *open(const std::optional<List> &library = std::nullopt) {
        if (library) {
            testawait::await(SshSnippetStore::save(*library), 5000);
            Preferences::instance().setInt(SshSnippetStore::versionKey(), SshSnippetStore::kSeedVersion);
        }
        result = showSnippetsSheet(&host, Qt::blue);
        auto *panel = host.findChild<SnippetsPanel *>();
        EXPECT_TRUE(QTest::qWaitFor([panel] { return !panel->isLoading(); }, 5000));
        return panel;
    }
    QList<QWidget *> shown(SnippetsPanel *panel, const char *name) {
        QCoreApplication::processEvents(); // rows added to a shown list appear on the next turn
        QList<QWidget *> out;
        for (QWidget *w : panel->findChildren<QWidget *>(name))
            if (w->isVisibleTo(panel)) out << w;
        return out;
    }
    QStringList shownTitles(SnippetsPanel *panel) {
        QStringList out;
        for (QWidget *row : shown(panel, "snippetsRow")) out << row->findChild<QLabel *>("snippetsRowTitle")->text();
        return out;
    }
    QWidget *visibleCard(const char *name) {
        for (QWidget *w : host.findChildren<QWidget *>(name))
            if (w->isVisible()) return w;
        return nullptr;
    }
    List stored() { return testawait::await(SshSnippetStore::load(), 5000); }

    QWidget host;
    QFuture<std::optional<QString>> result;
};

TEST_F(SnippetsPanelTest, SearchOpensEveryGroupAndPickReturnsTheStoredCommand) {
    SnippetsPanel *panel = open();
    EXPECT_EQ(panel->library(), SshSnippetStore::seed());
    EXPECT_EQ(shown(panel, "snippetsGroup").size(), 19);
    EXPECT_TRUE(shown(panel, "snippetsRow").isEmpty()); // every group starts closed
    panel->searchField()->setText("DOCKER");
    const auto groups = shown(panel, "snippetsGroup");
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.first()->property("group").toString(), "Docker");
    EXPECT_EQ(shown(panel, "snippetsRow").size(), 12);
    EXPECT_TRUE(panel->expanded().isEmpty()); // searching leaves the set alone
    EXPECT_EQ(panel->findChild<QLabel *>("snippetsCount")->text(), "12");

    panel->searchField()->setText("no such snippet");
    EXPECT_EQ(shown(panel, "snippetsEmpty").size(), 1);
    panel->searchField()->setText("exec shell");
    QWidget *row = shown(panel, "snippetsRow").first(); // Docker's comes first
    row->findChild<QPushButton *>("snippetsRowRun")->click();
    ASSERT_TRUE(async::waitFor(result, 2000));
    EXPECT_EQ(result.result(), std::optional<QString>("docker exec -it {{container}} bash"));
}

TEST_F(SnippetsPanelTest, ExpandAndCollapseAllFollowTheShownGroups) {
    SnippetsPanel *panel = open(List{{"a", "echo a", "A"}, {"b", "echo b", "B"}});
    auto *toggle = panel->findChild<QPushButton *>("snippetsToggleAll");
    EXPECT_EQ(toggle->toolTip(), "Expand all categories");
    panel->toggleGroup("A");
    EXPECT_EQ(shownTitles(panel), QStringList{"a"});
    EXPECT_EQ(toggle->toolTip(), "Expand all categories"); // B is still closed
    toggle->click();
    EXPECT_EQ(shownTitles(panel), (QStringList{"a", "b"}));
    EXPECT_EQ(toggle->toolTip(), "Collapse all categories");
    toggle->click();
    EXPECT_TRUE(panel->expanded().isEmpty());
    panel->searchField()->setText("nothing matches");
    EXPECT_EQ(toggle->toolTip(), "Collapse all categories"); // no group shown
    panel->close();
    ASSERT_TRUE(async::waitFor(result, 2000));
    EXPECT_EQ(result.result(), std::nullopt);
}

TEST_F(SnippetsPanelTest, ChangesWorkOnLibraryPositionsAndAreSaved) {
    const List library{{"one", "echo 1", "X"}, {"two", "echo 2", "X"}, {"three", "echo 3", "Y"}};
    SnippetsPanel *panel = open(library);
    // Deleting while searching removes that snippet, not the filtered view's position.
    panel->searchField()->setText("three");
    QWidget *row = shown(panel, "snippetsRow").first();
    EXPECT_EQ(row->property("position").toLongLong(), 2);
    panel->deleteSnippet(row->property("position").toLongLong());
    EXPECT_EQ(panel->library(), (List{library[0], library[1]}));
    QTest::qWait(20);
    EXPECT_EQ(stored(), (List{library[0], library[1]}));

    // Adding: a blank title does nothing; the new group shows open, at the end.
    panel->searchField()->clear();
    auto added = panel->addSnippet();
    QWidget *card = visibleCard("snippetEditDialog");
    ASSERT_NE(card, nullptr);
    card->findChild<QLineEdit *>("snippetEditTitle")->setText("   ");
    card->findChild<QPlainTextEdit *>("snippetEditCommand")->setPlainText("uptime");
    card->findChild<QPushButton *>("dialogConfirm")->click();
    QTest::qWait(20);
    EXPECT_TRUE(card->isVisible());
    card->findChild<QLineEdit *>("snippetEditTitle")->setText(" Up ");
    card->findChild<QLineEdit *>("snippetEditCategory")->setText(" Custom ");
    card->findChild<QPushButton *>("dialogConfirm")->click();
    ASSERT_TRUE(async::waitFor(added, 2000));
    EXPECT_EQ(panel->library().last(), (SshSnippet{"Up", "uptime", "Custom"}));
    const auto groups = shown(panel, "snippetsGroup");
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups.last()->property("group").toString(), "Custom");
    EXPECT_TRUE(groups.last()->property("open").toBool());
    EXPECT_EQ(shownTitles(panel), QStringList{"Up"});

    // Editing replaces the element at its position.
    auto edited = panel->editSnippet(0);
    card = visibleCard("snippetEditDialog");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild<QPlainTextEdit *>("snippetEditCommand")->toPlainText(), "echo 1");
    card->findChild<QPlainTextEdit *>("snippetEditCommand")->setPlainText("echo {{n}}");
    card->findChild<QPushButton *>("dialogConfirm")->click();
    ASSERT_TRUE(async::waitFor(edited, 2000));
    QTest::qWait(20);
    EXPECT_EQ(stored(), (List{{"one", "echo {{n}}", "X"}, library[1], {"Up", "uptime", "Custom"}}));
}

// A snippet typed into the edit card is asked about when the window closes: save stores it and
// closes the card, discard and cancel store nothing and leave the card to the window.
TEST_F(SnippetsPanelTest, TheEditCardJoinsTheWindowsCloseQuestion) {
    const List library{{"one", "echo 1", "X"}};
    const struct {
        const char *button;
        bool goesOn;
        List stored;
    } cases[] = {
        {"unsavedCancel", false, library},
        {"unsavedDiscard", true, library},
        {"unsavedSave", true, List{library[0], {"Up", "uptime", ""}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        SnippetsPanel *panel = open(library);
        auto added = panel->addSnippet();
        QWidget *card = visibleCard("snippetEditDialog");
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(Unsaved::holders(&host).isEmpty()) << "an untouched card holds nothing";
        card->findChild<QLineEdit *>("snippetEditTitle")->setText("Up");
        card->findChild<QPlainTextEdit *>("snippetEditCommand")->setPlainText("uptime");
        const auto holders = Unsaved::holders(&host);
        ASSERT_EQ(holders.size(), 1);
        auto goOn = Unsaved::settle(&host, holders, Unsaved::Question{});
        ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, c.button, 5000));
        EXPECT_EQ(testawait::await(goOn, 5000), c.goesOn);
        EXPECT_EQ(stored(), c.stored);
        if (c.button == std::string("unsavedSave")) {
            ASSERT_TRUE(async::waitFor(added, 2000));
            EXPECT_EQ(panel->library(), c.stored);
        } else {
            EXPECT_TRUE(card->isVisible());
            card->findChild<QPushButton *>("dialogCancel")->click();
            ASSERT_TRUE(async::waitFor(added, 2000));
        }
        panel->close();
        ASSERT_TRUE(async::waitFor(result, 2000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the next round opens its own sheet
    }
}

TEST_F(SnippetsPanelTest, TheVariablePromptAnswersEveryNameAsTypedOrNone) {
    auto answered = showVariablePromptDialog(&host, {"src", "dest"});
    QWidget *card = visibleCard("snippetVarsDialog");
    ASSERT_NE(card, nullptr);
    card->findChild<QLineEdit *>("snippetVar_src")->setText(" a b ");
    card->findChild<QPushButton *>("dialogConfirm")->click();
    ASSERT_TRUE(async::waitFor(answered, 2000));
    EXPECT_EQ(answered.result(), std::optional<SnippetVarValues>(SnippetVarValues{{"src", " a b "}, {"dest", ""}}));

    auto cancelled = showVariablePromptDialog(&host, {"x"});
    QTest::qWait(20);
    visibleCard("snippetVarsDialog")->findChild<QPushButton *>("dialogCancel")->click();
    ASSERT_TRUE(async::waitFor(cancelled, 2000));
    EXPECT_EQ(cancelled.result(), std::nullopt);
}

} // namespace

} // namespace snippets_panel_test
