#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/quick_utils/csv_viewer_screen.h"
#include "presentation/screens/quick_utils/csv_viewer_view.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/qt_printers.h"
#include "support/screenshot_folder.h"

namespace csv_viewer_view_test {

namespace {

using namespace QuickUtils;

// A shown screen over a file the test writes; the file picker answers with `answer`.
class CsvViewerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        AppStrings::setLanguage(QStringLiteral("en"));
        screen.resize(1280, 860);
        screen.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
        FilePicker::setRequestAnswerForTesting([this](const FilePicker::Request &r) -> std::optional<QStringList> {
            suggested = QFileInfo(r.options.startIn).fileName();
            filters << r.options.filter;
            const std::optional<QString> &answer = r.kind == FilePicker::Kind::saveFile ? savePath : openPath;
            if (!answer) return std::nullopt;
            return QStringList{*answer};
        });
    }
    void TearDown() override { FilePicker::setRequestAnswerForTesting({}); }

    QString writeFile(const QString &name, const QByteArray &bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
        return path;
    }
    void open(const QString &name, const QByteArray &bytes) {
        openPath = writeFile(name, bytes);
        testawait::await(view()->pickFile());
    }
    CsvViewerView *view() const { return screen.view(); }
    CsvTableModel *model() const { return view()->model(); }
    QString heading(int column) const { return model()->headerData(column + 1, Qt::Horizontal, Qt::DisplayRole).toString(); }
    QString cell(int line, int column) const { return model()->index(line, column + 1).data().toString(); }
    bool badgeShown() const { return view()->findChild<QLabel *>("csvUnsaved")->isVisible(); }
    QStringList column(int c) const {
        QStringList out;
        for (int i = 0; i < model()->lineCount(); ++i) out << cell(i, c);
        return out;
    }

    QTemporaryDir dir;
    CsvViewerScreen screen;
    std::optional<QString> openPath, savePath;
    QString suggested;
    QStringList filters;
};

} // namespace

TEST_F(CsvViewerFixture, HeaderSwitchFallbackHeadingsAndRaggedRows) {
    EXPECT_TRUE(view()->findChild<QWidget *>("csvEmpty")->isVisible());
    open("one.csv", "name,age\n");
    EXPECT_EQ(heading(0), "name");
    EXPECT_EQ(model()->lineCount(), 1); // a lone row is heading and data row
    EXPECT_EQ(view()->countsText(), "1 rows · 2 columns");

    view()->setHasHeader(false);
    EXPECT_EQ(heading(0), "Col 1");
    EXPECT_EQ(heading(1), "Col 2");
    view()->editHeading(0);
    EXPECT_EQ(testdialogs::cardNamed("csvHeadingEditor", 200), nullptr);

    open("ragged.csv", "a\n1,2,3\n4\n");
    view()->setHasHeader(true);
    EXPECT_EQ(model()->dataColumns(), 3);
    EXPECT_EQ(heading(0), "a");
    EXPECT_EQ(heading(2), "Col 3");
    EXPECT_EQ(cell(1, 2), "");
    view()->editHeading(2);
    QWidget *card = testdialogs::cardNamed("csvHeadingEditor", 5000);
    ASSERT_TRUE(card);
    auto *field = card->findChild<QLineEdit *>("csvHeadingField");
    EXPECT_TRUE(field->text().isEmpty());
    field->setText("third");
    card->findChild<QPushButton *>("csvHeadingOk")->click();
    EXPECT_EQ(view()->table().rows[0], QStringList({"a", "", "third"}));
    EXPECT_EQ(heading(2), "third");
    EXPECT_TRUE(badgeShown());
}

TEST_F(CsvViewerFixture, FilterKeepsHeadingsAndCountsMatches) {
    open("f.csv", "h1,h2\nAlpha,one two\nbeta,x\ngamma,ALPHA z\n");
    auto *search = view()->findChild<QLineEdit *>("csvSearch");
    QTest::keyClicks(search, " ");
    EXPECT_EQ(column(0), QStringList({"Alpha", "gamma"}));
    search->setText("alpha");
    EXPECT_EQ(column(0), QStringList({"Alpha", "gamma"}));
    EXPECT_EQ(view()->countsText(), "2 rows · 2 columns");
    search->setText("nothing here");
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_EQ(model()->columnCount(), 4); // "#", two data columns, delete
    EXPECT_EQ(heading(1), "h2");
    EXPECT_EQ(view()->countsText(), "0 rows · 2 columns");
}

TEST_F(CsvViewerFixture, EditAndDeleteUnderAFilterAndASortActOnTheStoredRow) {
    open("e.csv", "k,v\nc,3\na,1\nb,2\n");
    view()->setSearch("a");
    view()->headingTapped(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->table().sortColumn == 0; }, 3000));
    EXPECT_EQ(column(0), QStringList({"a"}));
    view()->editCell(0, 1);
    QWidget *card = testdialogs::cardNamed("csvCellEditor", 5000);
    ASSERT_TRUE(card);
    bool titled = false;
    for (QLabel *l : card->findChildren<QLabel *>()) titled |= l->text() == "Edit Cell [row 3, col 2]";
    EXPECT_TRUE(titled) << "the title counts the header row";
    card->findChild<QPlainTextEdit *>("csvCellField")->setPlainText("one\nline two");
    card->findChild<QPushButton *>("csvCellSave")->click();
    EXPECT_EQ(view()->table().rows[2], QStringList({"a", "one\nline two"}));

    view()->setSearch("");
    EXPECT_EQ(column(0), QStringList({"a", "b", "c"}));
    view()->deleteLine(1); // "b", the fourth stored row
    EXPECT_EQ(view()->table().rows, Csv::Table({{"k", "v"}, {"c", "3"}, {"a", "one\nline two"}}));
    EXPECT_TRUE(badgeShown());
}

TEST_F(CsvViewerFixture, SortOrderTapsAndADoubleTapThatOnlyEdits) {
    open("s.csv", "n,w\n10,b\n,a\n9,c\n");
    auto tap = [&](int column) {
        const int before = view()->table().sortColumn * 2 + view()->table().sortAscending;
        view()->headingTapped(column);
        return QTest::qWaitFor([&] { return view()->table().sortColumn * 2 + view()->table().sortAscending != before; }, 3000);
    };
    ASSERT_TRUE(tap(0));
    EXPECT_EQ(column(0), QStringList({"", "9", "10"}));
    EXPECT_TRUE(heading(0).endsWith(" ↑"));
    ASSERT_TRUE(tap(0));
    EXPECT_EQ(column(0), QStringList({"10", "9", ""}));
    EXPECT_TRUE(heading(0).endsWith(" ↓"));
    ASSERT_TRUE(tap(1));
    EXPECT_EQ(column(1), QStringList({"a", "b", "c"}));
    EXPECT_EQ(heading(0), "n");

    open("s2.csv", "n,w\n2,x\n1,y\n");
    EXPECT_EQ(view()->table().sortColumn, -1);
    QHeaderView *heads = view()->tableView()->horizontalHeader();
    const QPoint at(heads->sectionViewportPosition(1) + 10, heads->height() / 2);
    QTest::mouseDClick(heads->viewport(), Qt::LeftButton, {}, at);
    QWidget *card = testdialogs::cardNamed("csvHeadingEditor", 5000);
    ASSERT_TRUE(card);
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    EXPECT_EQ(view()->table().sortColumn, -1) << "a double tap edits and does not sort";
    card->findChild<QPushButton *>("csvHeadingCancel")->click();
    EXPECT_FALSE(badgeShown());
}

TEST_F(CsvViewerFixture, CancelledEditorLengthensTheRowAndAddingUnderAFilter) {
    open("c.csv", "a,b,c\nx\n");
    view()->editCell(0, 2);
    ASSERT_TRUE(testdialogs::answerCard("csvCellEditor", "csvCellCancel", 5000));
    EXPECT_EQ(view()->table().rows[1], QStringList({"x", "", ""}));
    EXPECT_FALSE(badgeShown());

    view()->setSearch("x");
    view()->addRow();
    EXPECT_EQ(model()->lineCount(), 1);
    EXPECT_EQ(view()->table().rows.last(), QStringList({"", "", ""}));
    EXPECT_TRUE(badgeShown());
}

TEST_F(CsvViewerFixture, DeletingTheOnlyRowLeavesTheEmptyStateWithTheBadge) {
    open("only.csv", "solo,row");
    view()->deleteLine(0);
    EXPECT_TRUE(view()->findChild<QWidget *>("csvEmpty")->isVisible());
    EXPECT_TRUE(badgeShown());
    EXPECT_FALSE(view()->findChild<QPushButton *>("csvSave")->isVisible());
}

TEST_F(CsvViewerFixture, NamesCancelsFailuresAndTheBackupCopy) {
    // Suggested names: data.csv, then the opened file's, then the one saved to.
    savePath.reset();
    EXPECT_FALSE(testawait::await(view()->save()));
    EXPECT_EQ(suggested, "data.csv");
    open("people.csv", "n\nAda\n");
    EXPECT_EQ(filters.last(), "CSV (*.csv *.tsv *.txt)");
    view()->addRow();
    EXPECT_FALSE(testawait::await(view()->save()));
    EXPECT_EQ(suggested, "people.csv");
    EXPECT_EQ(filters.last(), "CSV (*.csv)");
    savePath = dir.filePath("out.csv");
    {
        QFile old(*savePath);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous content");
    }
    ASSERT_TRUE(testawait::await(view()->save()));
    EXPECT_FALSE(badgeShown());
    savePath.reset();
    EXPECT_FALSE(testawait::await(view()->save()));
    EXPECT_EQ(suggested, "out.csv");
    savePath = dir.filePath("out.csv");
    QFile saved(*savePath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("n\nAda\n"));
    QFile backup(*savePath + ".bak");
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), QByteArray("previous content"));
    EXPECT_EQ(FloatingMessage::current(view()), "✅ Saved: " + *savePath);

    // Cancelled dialogs change nothing, also not the badge.
    view()->addRow();
    openPath.reset();
    savePath.reset();
    testawait::await(view()->pickFile());
    EXPECT_FALSE(testawait::await(view()->save()));
    EXPECT_EQ(view()->table().rows.size(), 4);
    EXPECT_TRUE(badgeShown());

    // A folder as the target: the notice with the reason, the state kept.
    savePath = dir.path();
    EXPECT_FALSE(testawait::await(view()->save()));
    EXPECT_TRUE(FloatingMessage::current(view()).startsWith("Could not save the file: ")) << FloatingMessage::current(view()).toStdString();
    EXPECT_TRUE(badgeShown());
    EXPECT_EQ(view()->table().filePath, dir.filePath("out.csv"));
    openPath = dir.path();
    testawait::await(view()->pickFile());
    EXPECT_TRUE(FloatingMessage::current(view()).startsWith("Could not open the file: "));
    EXPECT_EQ(view()->table().rows.size(), 4);

    // Opening another file replaces unsaved changes at once and clears the badge.
    open("second.csv", "z\n");
    EXPECT_FALSE(badgeShown());
    EXPECT_EQ(view()->table().suggestedName(), "second.csv");
}

TEST_F(CsvViewerFixture, BackAndClosingAskWithUnsavedChanges) {
    QSignalSpy back(&screen, &CsvViewerScreen::backRequested);
    open("b.csv", "a\n1\n");
    screen.findChild<QToolButton *>("csvBack")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return back.count() == 1; }, 5000)) << "nothing pending: no question";

    view()->addRow();
    screen.findChild<QToolButton *>("csvBack")->click();
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedCancel", 5000));
    QTest::qWait(50);
    EXPECT_EQ(back.count(), 1);
    EXPECT_TRUE(view()->hasUnsavedChanges());

    // Closing the tab: save through the save dialog.
    savePath = dir.filePath("kept.csv");
    QFuture<bool> closing = Unsaved::settle(&screen, Unsaved::holders(&screen), {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedSave", 5000));
    EXPECT_TRUE(testawait::await(closing));
    EXPECT_FALSE(view()->hasUnsavedChanges());
    EXPECT_TRUE(QFile::exists(*savePath));

    view()->addRow();
    screen.findChild<QToolButton *>("csvBack")->click();
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedDiscard", 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return back.count() == 2; }, 5000));
}

TEST(CsvViewerPanel, PanelTextsAndTheRegisteredScreen) {
    AppStrings::setLanguage(QStringLiteral("en"));
    CsvViewerPanel panel;
    panel.resize(1000, 700);
    panel.show();
    EXPECT_EQ(panel.findChild<QToolButton *>("csvBack"), nullptr);
    CsvViewerView *v = panel.view();
    QTemporaryDir dir;
    const QString path = dir.filePath("p.csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a,b\n1,2,3\n");
    f.close();
    FilePicker::setAnswerForTesting([path](FilePicker::Kind, const QString &) -> std::optional<QString> { return path; });
    testawait::await(v->pickFile());
    FilePicker::setAnswerForTesting({});
    EXPECT_EQ(v->model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Col 3");
    v->editCell(0, 0);
    QWidget *card = testdialogs::cardNamed("csvCellEditor", 5000);
    ASSERT_TRUE(card);
    bool titled = false;
    for (QLabel *l : card->findChildren<QLabel *>()) titled |= l->text() == "Edit Cell [row 2, column 1]";
    EXPECT_TRUE(titled);
    card->findChild<QPushButton *>("csvCellCancel")->click();

    std::unique_ptr<QWidget> w(ToolScreens::create("csv_viewer", {}));
    EXPECT_NE(qobject_cast<CsvViewerScreen *>(w.get()), nullptr);
}

// By hand: WF_SCREENSHOT=/tmp/x.png gives the screen and the panel, empty and loaded, in both themes.
TEST(CsvViewerPanel, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    QTemporaryDir dir;
    const QString path = dir.filePath("people.csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("name,city,age,note\nAda Lovelace,London,36,\"wrote, the first program\"\nAlan Turing,Wilmslow,41,\n"
            "Grace Hopper,Arlington,85,COBOL\nLinus Torvalds,Portland,54,kernel\nMargaret Hamilton,Boston,88,Apollo\n");
    f.close();
    FilePicker::setAnswerForTesting([path](FilePicker::Kind, const QString &) -> std::optional<QString> { return path; });
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString tone = dark ? "dark" : "light";
        CsvViewerScreen screen;
        screen.resize(1280, 860);
        screen.show();
        QTest::qWait(100);
        shotfolder::save(screen, "csv-screen-empty-" + tone);
        testawait::await(screen.view()->pickFile());
        screen.view()->headingTapped(2);
        QTest::qWait(QApplication::doubleClickInterval() + 200);
        screen.view()->addRow();
        shotfolder::save(screen, "csv-screen-" + tone);
        CsvViewerPanel panel;
        panel.resize(1280, 860);
        panel.show();
        testawait::await(panel.view()->pickFile());
        QTest::qWait(100);
        shotfolder::save(panel, "csv-panel-" + tone);
    }
    AppTheme::apply(false);
    FilePicker::setAnswerForTesting({});
}

} // namespace csv_viewer_view_test
