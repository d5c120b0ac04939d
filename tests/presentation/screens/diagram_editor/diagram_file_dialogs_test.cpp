// The widgets behind the file commands on a shown editor: the name dialog, the open list with
// its delete question and the message after it, the discard question and the Mermaid dialogs.
// With WF_DIAGRAM_SHOTS set to a folder, the dialogs are also saved there as pictures.
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/utils/json.h"
#include "platform/preferences.h"
#include "presentation/screens/diagram_editor/diagram_exchange.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/elided_label.h"
#include "support/test_env.h"
#include "diagram_screen_fixture.h"

namespace diagram_file_dialogs_test {

namespace {

using diagram_fixture::node;
using diagram_fixture::ShownEditor;

template <typename T = QWidget> T *shownChild(QWidget *root, const char *name) {
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
        for (T *w : root->findChildren<T *>(QLatin1String(name)))
            if (w->isVisible()) return w;
        QTest::qWait(5);
    }
    return nullptr;
}

void shot(QWidget *w, const char *name) {
    const QString folder = qEnvironmentVariable("WF_DIAGRAM_SHOTS");
    if (folder.isEmpty() || !w) return;
    QDir().mkpath(folder);
    w->grab().save(QDir(folder).filePath(QLatin1String(name) + ".png"));
}

class DiagramFileDialogs : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        if (!qEnvironmentVariable("WF_DIAGRAM_SHOTS").isEmpty()) AppTheme::apply(qEnvironmentVariableIsSet("WF_DIAGRAM_SHOTS_DARK"));
    }
    void TearDown() override {
        if (!qEnvironmentVariable("WF_DIAGRAM_SHOTS").isEmpty()) AppTheme::apply(false);
    }
};

} // namespace

TEST_F(DiagramFileDialogs, NameDialogSavesTheTrimmedName) {
    ShownEditor w;
    w.show({node("a", 0, 0)}, {}, {}, std::nullopt);
    w.screen->files()._saveAs();
    auto *dialog = shownChild<QDialog>(w.screen.get(), "diagramNameDialog");
    ASSERT_TRUE(dialog);
    auto *field = dialog->findChild<QLineEdit *>("diagramNameField");
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(field->placeholderText(), "Diagram name");
    field->setText("  Mine  ");
    shot(dialog, "name_dialog");
    dialog->findChild<QPushButton *>("diagramNameSave")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.s().doc.name, "Mine");
    EXPECT_EQ(w.screen->findChild<ElidedLabel *>("diagramName")->fullText(), "· Mine");
}

TEST_F(DiagramFileDialogs, OpenListDeletesWithItsQuestion) {
    ShownEditor w;
    for (const char *name : {"Alpha", "Beta"}) {
        w.show({node("a", 0, 0)}, {}, {}, std::nullopt);
        w.s().doc.name = name;
        w.screen->files()._saveAs();
    }
    w.screen->files()._openDiagram();
    auto *dialog = shownChild<QDialog>(w.screen.get(), "diagramOpenDialog");
    ASSERT_TRUE(dialog);
    shot(dialog, "open_dialog");
    for (int left = 2; left > 0; --left) {
        QList<QPushButton *> deletes;
        for (QPushButton *b : dialog->findChildren<QPushButton *>("diagramOpenDelete"))
            if (!b->property("discarded").toBool() && b->isVisibleTo(dialog)) deletes.append(b);
        ASSERT_FALSE(deletes.isEmpty());
        deletes.first()->click();
        auto *ask = shownChild<QDialog>(dialog, "diagramDeleteDialog");
        ASSERT_TRUE(ask);
        if (left == 2) {
            shot(ask, "delete_question");
            ask->findChild<QPushButton *>("diagramDeleteCancel")->click();
            QCoreApplication::processEvents();
            EXPECT_EQ(diagram::_readLibrary().members.size(), 2u);
            deletes.first()->click();
            ask = shownChild<QDialog>(dialog, "diagramDeleteDialog");
            ASSERT_TRUE(ask);
        }
        ask->findChild<QPushButton *>("diagramDeleteConfirm")->click();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(diagram::_readLibrary().members.empty());
    auto *none = shownChild<QLabel>(dialog, "diagramOpenNone");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), "Semua diagram tersimpan sudah dihapus.");
    dialog->reject();
    QCoreApplication::processEvents();
    EXPECT_EQ(FloatingMessage::current(w.screen.get()), "2 diagram dihapus");
}

TEST_F(DiagramFileDialogs, DiscardQuestionAndMermaidDialogs) {
    ShownEditor w;
    w.show({node("a", 0, 0)}, {}, {}, std::nullopt);
    bool answered = false, go = true;
    w.screen->files()._confirmDiscardCurrent([&](bool ok) {
        answered = true;
        go = ok;
    });
    auto *ask = shownChild<QDialog>(w.screen.get(), "diagramDiscardDialog");
    ASSERT_TRUE(ask);
    shot(ask, "discard_question");
    ask->findChild<QPushButton *>("diagramDiscardDiscard")->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(go);

    w.screen->files()._importMermaid();
    auto *import = shownChild<QDialog>(w.screen.get(), "diagramMermaidImport");
    ASSERT_TRUE(import);
    auto *field = import->findChild<QPlainTextEdit *>("diagramMermaidField");
    EXPECT_EQ(field->width(), 520);
    EXPECT_EQ(field->placeholderText(), "flowchart TD\n  A[Client] --> B[(Database)]");
    field->setPlainText("flowchart LR\nA[Web] --> B[(DB)]");
    shot(import, "mermaid_import");
    import->findChild<QPushButton *>("diagramMermaidImportButton")->click();
    QCoreApplication::processEvents();
    // One node on the canvas: the discard question comes first.
    ask = shownChild<QDialog>(w.screen.get(), "diagramDiscardDialog");
    ASSERT_TRUE(ask);
    ask->findChild<QPushButton *>("diagramDiscardDiscard")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.s().doc.name, "Mermaid");
    EXPECT_EQ(w.s().doc.nodes.size(), 2);
    w.s().frameDrawn(); // the fit after the layout
    shot(w.screen.get(), "after_import");

    w.screen->files()._exportMermaid();
    auto *show = shownChild<QDialog>(w.screen.get(), "diagramMermaidExport");
    ASSERT_TRUE(show);
    EXPECT_EQ(show->findChild<QPlainTextEdit *>("diagramMermaidText")->toPlainText(), diagram::_toMermaid(w.s().doc));
    shot(show, "mermaid_export");
    show->findChild<QPushButton *>("diagramMermaidClose")->click();
    QCoreApplication::processEvents();
}

} // namespace diagram_file_dialogs_test
