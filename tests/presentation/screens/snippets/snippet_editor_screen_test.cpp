#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "platform/preferences.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/screens/snippets/snippet_chip.h"
#include "presentation/screens/snippets/snippet_editor_screen.h"
#include "presentation/screens/snippets/snippet_screen_fixture.h"
#include "presentation/screens/snippets/snippets_screen.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/qt_printers.h"

namespace snippet_editor_screen_test {

namespace {

TEST(SnippetEditorTags, SplitAtCommasTrimmedWithoutEmptyPieces) {
    struct Case {
        const char *text;
        QStringList tags;
    };
    const Case cases[] = {
        {"", {}}, {" , ,", {}}, {" mysql , PG,, mysql ,,", {"mysql", "PG", "mysql"}}, {"#a,b c", {"#a", "b c"}}, {"one", {"one"}},
    };
    for (const Case &c : cases) EXPECT_EQ(SnippetEditorScreen::parsedTags(c.text), c.tags) << c.text;
}

class SnippetEditorTest : public SnippetScreenTest {
protected:
    void TearDown() override {
        delete editor;
        SnippetScreenTest::TearDown();
    }
    SnippetEditorScreen *open(std::optional<Snippet> s = std::nullopt) {
        editor = new SnippetEditorScreen(std::move(s));
        editor->resize(700, 1000);
        editor->show();
        QCoreApplication::processEvents();
        return editor;
    }
    void type(const char *field, const QString &text) {
        if (auto *line = editor->findChild<QLineEdit *>(field))
            line->setText(text);
        else
            editor->findChild<QPlainTextEdit *>(field)->setPlainText(text);
    }
    QPushButton *saveButton() const { return editor->findChild<QPushButton *>("snippetEditorSave"); }
    SnippetChip *chipNamed(const char *name, const QString &label) const {
        for (auto *c : editor->findChildren<SnippetChip *>(name))
            if (c->text() == label) return c;
        return nullptr;
    }
    Snippet builtIn(const QString &key) {
        for (const Snippet &s : store().snippets())
            if (s.builtInKey == key) return s;
        throw std::runtime_error("no such built-in");
    }
    SnippetEditorScreen *editor = nullptr;
};

TEST_F(SnippetEditorTest, ValidationNamesTheFirstMissingFieldAndStoresNothing) {
    struct Case {
        const char *title;
        const char *code;
        const char *message;
    };
    const Case cases[] = {
        {"", "SELECT 1;", "Snippet title cannot be empty"}, {"   ", "SELECT 1;", "Snippet title cannot be empty"},
        {"   ", "", "Snippet title cannot be empty"},       {"a", "  \n\n  ", "Snippet code cannot be empty"},
        {"a", "", "Snippet code cannot be empty"},
    };
    open();
    for (const Case &c : cases) {
        type("snippetTitleField", c.title);
        type("snippetCodeField", c.code);
        saveButton()->click();
        EXPECT_EQ(FloatingMessage::current(editor), c.message) << c.title << "/" << c.code;
        EXPECT_TRUE(saveButton()->isEnabled());
        EXPECT_FALSE(editor->isSaving());
        EXPECT_EQ(editor->findChild<QLineEdit *>("snippetTitleField")->text(), c.title);
    }
    EXPECT_EQ(store().snippets().size(), 16);
}

TEST_F(SnippetEditorTest, ANewSnippetIsSavedTrimmedAndUntouchedPickersGiveSqlAndOther) {
    open();
    EXPECT_EQ(editor->findChild<QLabel *>("snippetEditorTitle")->text(), "NEW SNIPPET");
    EXPECT_EQ(saveButton()->text(), "Create");
    EXPECT_EQ(editor->findChild<QLabel *>("snippetPreview")->text(), "— code will be shown here —");
    QSignalSpy closed(editor, &SnippetEditorScreen::backRequested);
    type("snippetTitleField", "  Recent orders ");
    type("snippetCodeField", "  SELECT *\n  FROM orders;  \n");
    type("snippetDescField", " newest first \n");
    type("snippetTagsField", "orders, , report,");
    EXPECT_EQ(editor->findChild<QLabel *>("snippetPreview")->text(), "  SELECT *\n  FROM orders;  \n");
    saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 3000));
    const Snippet s = store().snippets().first();
    EXPECT_EQ(s.title, "Recent orders");
    EXPECT_EQ(s.code, "SELECT *\n  FROM orders;");
    EXPECT_EQ(s.description, "newest first");
    EXPECT_EQ(s.tags, (QStringList{"orders", "report"}));
    EXPECT_EQ(s.snippetType, SnippetType::sql);
    EXPECT_EQ(s.category, SnippetCategory::other);
    EXPECT_FALSE(s.builtInKey.has_value());
}

TEST_F(SnippetEditorTest, SwitchingToSshKeepsTheChosenCategoryAndShowsTheNote) {
    open();
    chipNamed("snippetCategoryChip", "JOIN")->click();
    EXPECT_EQ(editor->category(), SnippetCategory::join);
    chipNamed("snippetTypeChip", "SSH")->click();
    EXPECT_EQ(editor->snippetType(), SnippetType::ssh);
    EXPECT_TRUE(editor->findChild<QLabel *>("snippetSshNote")->isVisible());
    EXPECT_FALSE(chipNamed("snippetCategoryChip", "JOIN")->isVisible());
    QStringList captions;
    for (auto *l : editor->findChildren<QLabel *>("snippetEditorCaption")) captions << l->text();
    EXPECT_TRUE(captions.contains("SSH COMMAND"));
    EXPECT_FALSE(captions.contains("CODE / SQL"));

    QSignalSpy closed(editor, &SnippetEditorScreen::backRequested);
    type("snippetTitleField", "Join over ssh");
    type("snippetCodeField", "psql -c 'select 1'");
    saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 3000));
    EXPECT_EQ(store().snippets().first().snippetType, SnippetType::ssh);
    EXPECT_EQ(store().snippets().first().category, SnippetCategory::join);
}

TEST_F(SnippetEditorTest, EditingABuiltInShowsStoredTextsAndKeepsItsKey) {
    const Snippet select = builtIn("snip_select_all");
    open(select);
    EXPECT_EQ(editor->findChild<QLabel *>("snippetEditorTitle")->text(), "EDIT SNIPPET");
    EXPECT_EQ(saveButton()->text(), "Save");
    EXPECT_EQ(editor->findChild<QLineEdit *>("snippetTitleField")->text(), "Select All");
    EXPECT_EQ(editor->findChild<QPlainTextEdit *>("snippetDescField")->toPlainText(), "Ambil semua kolom dari tabel");
    EXPECT_TRUE(chipNamed("snippetCategoryChip", "SELECT")->isSelected());

    QSignalSpy closed(editor, &SnippetEditorScreen::backRequested);
    type("snippetTitleField", "All rows");
    saveButton()->click();
    EXPECT_TRUE(editor->isSaving());
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 3000));
    const Snippet saved = store().snippets().first();
    EXPECT_EQ(saved.id, select.id);
    EXPECT_EQ(saved.title, "All rows");
    EXPECT_EQ(saved.builtInKey, QString("snip_select_all"));
    EXPECT_EQ(saved.createdAt, select.createdAt);
    EXPECT_EQ(store().snippets().size(), 16);
    EXPECT_EQ(SnippetsScreen::localizedTitle(saved), "Select All");
}

TEST_F(SnippetEditorTest, ASnippetDeletedMeanwhileChangesNothingAndTheEditorCloses) {
    const Snippet ports = builtIn("snip_ports");
    open(ports);
    testawait::await(store().remove(ports.id), 5000);
    QSignalSpy closed(editor, &SnippetEditorScreen::backRequested);
    saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 3000));
    EXPECT_EQ(store().snippets().size(), 15);
}

TEST_F(SnippetEditorTest, AFailedWriteKeepsTheEditorOpenWithSaveEnabled) {
    open();
    type("snippetTitleField", "Kept");
    type("snippetCodeField", "SELECT 1;");
    QFile blocker(m_prefsDir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences::setInstanceFile(m_prefsDir.filePath("blocked/prefs.ini"));
    QSignalSpy closed(editor, &SnippetEditorScreen::backRequested);
    saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isSaving(); }, 3000));
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(saveButton()->isEnabled());
    EXPECT_EQ(saveButton()->text(), "Create");
    EXPECT_FALSE(FloatingMessage::current(editor).isEmpty());
    EXPECT_EQ(editor->findChild<QLineEdit *>("snippetTitleField")->text(), "Kept");

    // The next try, with a writable store, saves and closes.
    Preferences::setInstanceFile(m_prefsDir.filePath("prefs2.ini"));
    saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 3000));
}

TEST_F(SnippetEditorTest, TheCodeFieldGrowsFromSixToTwentyLines) {
    open();
    auto *code = editor->findChild<QPlainTextEdit *>("snippetCodeField");
    const int six = code->height();
    type("snippetCodeField", QString("x\n").repeated(9));
    const int ten = code->height();
    EXPECT_GT(ten, six);
    type("snippetCodeField", QString("x\n").repeated(40));
    const int twenty = code->height();
    type("snippetCodeField", QString("x\n").repeated(80));
    EXPECT_EQ(code->height(), twenty);
    EXPECT_NEAR(double(twenty - six), double(ten - six) * 14 / 4, 4);

    QSignalSpy closed(editor, &SnippetEditorScreen::backRequested);
    editor->findChild<QToolButton *>("snippetEditorClose")->click();
    // The typed code is unsaved work: the close asks, and dropping it closes.
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedDiscard", 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() > 0; }, 3000));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(store().snippets().size(), 16); // closing saves nothing
}

} // namespace

} // namespace snippet_editor_screen_test
