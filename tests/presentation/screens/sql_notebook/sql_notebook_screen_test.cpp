// The notebook screen against its store: save through the name dialog, open and delete
// through the sheet (for its database and its connection only), the cell operations, and a
// screen closed with an edited cell, which asks, and saves, discards or stays as answered.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/services/sql_notebook/sql_notebook_store.h"
#include "platform/preferences.h"
#include "presentation/screens/sql_notebook/cell_view.h"
#include "presentation/screens/sql_notebook/sql_notebook_screen.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/route_stack.h"
#include "support/dialogs.h"
#include "support/stub_session.h"
#include "support/test_env.h"

namespace sql_notebook_screen_test {

namespace {

template <typename T> T await(QFuture<T> f) {
    EXPECT_TRUE(async::waitFor(f, 5000)) << "timed out";
    return async::take(f);
}

QStringList names(const QList<SqlNotebook> &list) {
    QStringList out;
    for (const SqlNotebook &nb : list) out << nb.name;
    return out;
}

QWidget *visibleNamed(const QString &name) {
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

class NotebookScreenTest : public testenv::PreferencesTest {
protected:
    std::unique_ptr<SqlNotebookScreen> open(const QString &connection, const QString &database = "shop") {
        auto s = std::make_unique<SqlNotebookScreen>(std::make_shared<StubSession>(), database, "PostgreSQL", connection);
        s->resize(1280, 860);
        s->show();
        return s;
    }
    // Saves the screen's notebook under `name` through the dialog.
    void saveAs(SqlNotebookScreen &s, const QString &name) {
        const QFuture<bool> saved = s._saveNotebook();
        QWidget *card = testdialogs::cardNamed("notebookNameDialog", 5000);
        ASSERT_TRUE(card);
        auto *field = card->findChild<QLineEdit *>("notebookNameField");
        field->setText(name);
        QTest::keyClick(field, Qt::Key_Return); // Enter saves
        EXPECT_TRUE(await(saved));
    }
};

} // namespace

TEST_F(NotebookScreenTest, TitleAndTheCellOperations) {
    auto s = open("c1");
    EXPECT_EQ(s->findChild<QLabel *>("notebookSubtitle")->text(), "PostgreSQL · shop");
    EXPECT_EQ(s->findChild<QLabel *>("notebookTitle")->text(), "New Notebook");
    EXPECT_FALSE(s->hasUnsavedChanges());
    SqlNotebook &nb = s->notebook();
    const QString heading = nb.cells[0].id, sql = nb.cells[1].id;

    s->_addCellBelow(0, NotebookCellType::markdown);
    ASSERT_EQ(nb.cells.size(), 3);
    EXPECT_EQ(nb.cells[1].type, NotebookCellType::markdown);
    EXPECT_FALSE(s->cellView(nb.cells[1].id)->preview());
    QPointer<_CellView> view = s->cellView(sql);
    view->pickX("kept"); // display state that must move with the cell
    s->_moveCell(2, -1);
    s->_moveCell(0, -1); // out of range: nothing
    EXPECT_EQ(nb.cells[1].id, sql);
    EXPECT_EQ(s->cellView(sql), view.data());
    EXPECT_EQ(view->xColumn(), QString("kept"));

    nb.cells[1].lastResult = notebookResult({}, 0, 1);
    s->_toggleType(sql);
    EXPECT_EQ(nb.cells[1].type, NotebookCellType::markdown);
    EXPECT_FALSE(nb.cells[1].lastResult);
    EXPECT_TRUE(s->hasUnsavedChanges());

    s->_deleteCell(sql);
    s->_deleteCell(heading);
    s->_deleteCell(nb.cells[0].id);
    QTest::qWait(1);
    EXPECT_TRUE(nb.cells.isEmpty());
    EXPECT_TRUE(visibleNamed("notebookEmptyText"));
    static_cast<QPushButton *>(visibleNamed("notebookEmptyAdd"))->click();
    ASSERT_EQ(nb.cells.size(), 1);
    EXPECT_EQ(nb.cells[0].type, NotebookCellType::sql);
    static_cast<QPushButton *>(visibleNamed("notebookAddCell"))->click(); // the floating button appends
    EXPECT_EQ(nb.cells.size(), 2);

    // Blank text: no spinner, no result.
    nb.cells[1].source = "  \n\t";
    EXPECT_TRUE(s->_runCell(nb.cells[1].id).isFinished());
    EXPECT_TRUE(s->runningCells().isEmpty());
    EXPECT_FALSE(nb.cells[1].lastResult);
    EXPECT_TRUE(s->_runAll().isFinished()); // nothing to run: the flag clears at once
    EXPECT_FALSE(s->runningAll());
}

TEST_F(NotebookScreenTest, SaveOpenAndDeleteThroughTheSheet) {
    auto mine = open("c1");
    mine->notebook().cells[1].source = "SELECT 1";
    saveAs(*mine, "  Revenue  ");
    EXPECT_EQ(mine->notebook().name, "Revenue");
    EXPECT_EQ(FloatingMessage::current(mine.get()), "Notebook \"Revenue\" saved");
    EXPECT_FALSE(mine->hasUnsavedChanges());
    saveAs(*mine, "Revenue 2"); // renames: same id
    EXPECT_EQ(names(await(SqlNotebookStore::loadAll())), QStringList{"Revenue 2"});

    // Cancel and a blank name save nothing.
    const QFuture<bool> cancelled = mine->_saveNotebook();
    ASSERT_TRUE(testdialogs::answerCard("notebookNameDialog", "dialogCancel", 5000));
    EXPECT_FALSE(await(cancelled));
    const QFuture<bool> blank = mine->_saveNotebook();
    testdialogs::cardNamed("notebookNameDialog", 5000)->findChild<QLineEdit *>()->setText("   ");
    ASSERT_TRUE(testdialogs::answerCard("notebookNameDialog", "dialogConfirm", 5000));
    EXPECT_FALSE(await(blank));
    EXPECT_EQ(names(await(SqlNotebookStore::loadAll())), QStringList{"Revenue 2"});

    // Another connection with a database of the same name sees none of it.
    auto other = open("c2");
    saveAs(*other, "Theirs");
    const QFuture<void> opened = mine->_openNotebook();
    QWidget *sheet = testdialogs::cardNamed("notebookOpenSheet", 5000);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QLabel *>("notebookSheetTitle")->text(), "Saved Notebooks");
    auto rows = [&] {
        QStringList out;
        for (QLabel *l : sheet->findChildren<QLabel *>("notebookRowName"))
            if (l->isVisible()) out << l->text();
        return out;
    };
    EXPECT_EQ(rows(), QStringList{"Revenue 2"});
    EXPECT_EQ(sheet->findChild<QLabel *>("notebookRowInfo")->text(), "2 cell · shop");

    // Open it into a new notebook: the cells are made anew, their text kept.
    mine->_newNotebook();
    EXPECT_EQ(mine->notebook().cells[1].source, "");
    const QString savedId = await(SqlNotebookStore::loadForDatabase("c1", "shop")).first().id;
    QWidget *row = sheet->findChild<QWidget *>("notebookRow:" + savedId);
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, 10));
    ASSERT_TRUE(async::waitFor(opened, 5000));
    EXPECT_EQ(mine->notebook().name, "Revenue 2");
    EXPECT_EQ(mine->notebook().cells[1].source, "SELECT 1");
    EXPECT_FALSE(mine->hasUnsavedChanges());

    // Delete from the sheet, without a question; the open notebook stays as it is.
    const QFuture<void> again = mine->_openNotebook();
    sheet = testdialogs::cardNamed("notebookOpenSheet", 5000);
    ASSERT_TRUE(sheet);
    sheet->findChild<QPushButton *>("notebookRowDelete")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->findChild<QLabel *>("notebookSheetEmpty") != nullptr; }, 5000));
    EXPECT_EQ(sheet->findChild<QLabel *>("notebookSheetEmpty")->text(), "No saved notebooks yet.");
    static_cast<OverlayPanel *>(sheet)->close();
    ASSERT_TRUE(async::waitFor(again, 5000));
    EXPECT_EQ(mine->notebook().name, "Revenue 2");
    EXPECT_EQ(names(await(SqlNotebookStore::loadAll())), QStringList{"Theirs"});
}

TEST_F(NotebookScreenTest, ClosingWithAnEditedCellAsks) {
    const struct {
        const char *what;
        const char *button;
        bool closed;
        QStringList stored;
    } cases[] = {
        {"cancel", "unsavedCancel", false, {}},
        {"discard", "unsavedDiscard", true, {}},
        {"save", "unsavedSave", true, {"Kept"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &key : Preferences::instance().keys()) Preferences::instance().remove(key);
        auto *s = open("c1").release();
        RouteStack stack(new QWidget);
        stack.resize(1280, 860);
        stack.show();
        stack.push(s);
        s->cellView(s->notebook().cells[1].id)->controller()->setText("SELECT 42");
        EXPECT_EQ(s->notebook().cells[1].source, "SELECT 42");
        EXPECT_TRUE(s->hasUnsavedChanges());
        QPointer<SqlNotebookScreen> page(s);
        s->findChild<QPushButton *>("notebookBack")->click();
        ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, c.button, 5000));
        if (QString(c.button) == "unsavedSave") {
            QWidget *card = testdialogs::cardNamed("notebookNameDialog", 5000);
            ASSERT_TRUE(card);
            card->findChild<QLineEdit *>()->setText("Kept");
            card->findChild<QPushButton *>("dialogConfirm")->click();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return (stack.depth() == 1) == c.closed; }, 5000));
        QTest::qWait(20);
        EXPECT_EQ(stack.depth() == 1, c.closed);
        EXPECT_EQ(names(await(SqlNotebookStore::loadAll())), c.stored);
        if (!c.closed) {
            EXPECT_TRUE(page && page->hasUnsavedChanges());
        }
    }
}

// With WF_SCREENSHOT set to a file name, a notebook with a heading, a table result, a bar chart
// and an error is saved there at 1,280 × 860, light and dark ("-light" / "-dark" before ".png").
TEST_F(NotebookScreenTest, Screenshots) {
    const QString target = qEnvironmentVariable("WF_SCREENSHOT");
    if (target.isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT not set";
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        auto s = open("c1");
        SqlNotebook &nb = s->notebook();
        nb.cells[0].source = "# Monthly revenue\n\nOrders per **region**, with `SUM(total)`:\n\n| Region | Note |\n|---|---|\n| EU | best |\n";
        nb.cells[1].source = "SELECT region, SUM(total) AS revenue FROM orders GROUP BY region";
        Rows rows;
        const char *regions[] = {"EU", "US", "APAC", "LATAM", "MEA"};
        for (int i = 0; i < 5; ++i) rows << Row{{"region", regions[i]}, {"revenue", QString::number(1200 - i * 170)}, {"note", i == 2 ? QVariant() : QVariant("ok")}};
        nb.cells[1].lastResult = notebookResult(rows, 5, 14);
        NotebookCell chart = NotebookCell::sql();
        chart.source = "SELECT region, SUM(total) AS revenue FROM orders GROUP BY region";
        chart.lastResult = notebookResult(rows, 250, 31);
        NotebookCell failing = NotebookCell::sql();
        failing.source = "SELECT * FROM missing";
        failing.lastResult = NotebookCellResult::failure("relation \"missing\" does not exist", 3);
        nb.cells << chart << failing;
        // Redraw from the filled notebook, then flip the second result to its chart.
        s->_addCellBelow(3, NotebookCellType::markdown);
        s->_deleteCell(nb.cells[4].id);
        s->cellView(chart.id)->setChartShown(true);
        QTest::qWait(200);
        const QString path = QString(target).replace(".png", dark ? "-dark.png" : "-light.png");
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(s->grab().save(path));
        // The lower cells: the chart and the error.
        auto *scroll = s->findChild<QScrollArea *>("notebookScroll");
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(100);
        ASSERT_TRUE(s->grab().save(QString(path).replace(".png", "-lower.png")));
    }
    AppTheme::apply(false);
}

} // namespace sql_notebook_screen_test
