// The notebook's cell view offscreen: the numeric test and the axes as tables, the chart's
// result set, what the result view shows, the move buttons, the Markdown body's modes, and the
// SQL editor (typing reaches the cell; completion offers SQL words and words of the text).
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "presentation/screens/sql_notebook/cell_view.h"
#include "presentation/screens/sql_notebook/sql_notebook_screen.h"
#include "presentation/widgets/code_editor_control/code_completion.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/dbi_chart/dbi_chart_view.h"
#include "presentation/widgets/markdown_view.h"

namespace cell_view_test {

namespace {

// A result of one or more columns from a list of rows written as {column, value} pairs; a
// null QVariant is SQL NULL.
NotebookCellResult result(const QList<Row> &rows, qint64 total = -1) {
    return notebookResult(rows, total < 0 ? rows.size() : total, 5);
}

QList<Row> column(const QString &name, const QList<QVariant> &values) {
    QList<Row> rows;
    for (const QVariant &v : values) rows << Row{{name, v}};
    return rows;
}

// Widgets added to a shown view show on the next turn of the event loop.
QWidget *shown(QWidget *root, const char *name) {
    QCoreApplication::processEvents();
    for (QWidget *w : root->findChildren<QWidget *>(name))
        if (w->isVisibleTo(root)) return w;
    return nullptr;
}

struct Host {
    std::unique_ptr<_CellView> view;
    int runs = 0;
    QString text;
};

std::unique_ptr<Host> host(NotebookCell cell, int position = 0, int count = 1) {
    auto h = std::make_unique<Host>();
    _CellView::Ops ops;
    Host *raw = h.get();
    ops.run = [raw] { ++raw->runs; };
    ops.textChanged = [raw](const QString &t) { raw->text = t; };
    ops.moveUp = [] {};
    ops.moveDown = [] {};
    h->view = std::make_unique<_CellView>(cell, ops);
    h->view->resize(900, 600);
    h->view->refresh(cell, position, count, false);
    h->view->show();
    return h;
}

} // namespace

TEST(CellViewRulesTest, NumericColumns) {
    QList<QVariant> twentyThenWord;
    for (int i = 0; i < 20; ++i) twentyThenWord << QString::number(i);
    twentyThenWord << "word";
    const struct {
        const char *what;
        QList<QVariant> values;
        bool numeric;
    } cases[] = {
        {"twenty numbers, then a word", twentyThenWord, true},
        {"all null", {QVariant(), QVariant()}, false},
        {"blanks around", {" 42 ", "\t-7\n"}, true},
        {"hexadecimal", {"0x1F", "-0xff"}, true},
        {"NaN and Infinity", {"NaN", "-Infinity", "1e5", ".5", "3."}, true},
        {"nulls skipped", {QVariant(), "3", QVariant()}, true},
        {"a word", {"1", "abc"}, false},
        {"empty text", {""}, false},
        {"a lone sign", {"-"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(_CellView::_numericColumns(result(column("v", c.values))).contains("v"), c.numeric);
    }
    // The word after the twentieth reaches the chart as null.
    const DbiResultSet set = _CellView::_buildResultSet(result(column("v", twentyThenWord)), "v", "v");
    EXPECT_TRUE(set.rows().last()["f1"].is_null());
}

TEST(CellViewRulesTest, AxesAndTheChartsResultSet) {
    const NotebookCellResult r = result({Row{{"name", "a"}, {"qty", "1"}, {"price", "2.5"}},
                                         Row{{"name", QVariant()}, {"qty", " 0x10 "}, {"price", "x"}}});
    const NotebookCellResult firstNumeric = result({Row{{"n", "1"}, {"label", "a"}}});
    const NotebookCellResult noX = result({Row{{"other", "a"}, {"qty", "3"}}});
    using Axes = std::pair<std::optional<QString>, std::optional<QString>>;
    const struct {
        const char *what;
        const NotebookCellResult &result;
        std::optional<QString> x, y;
        Axes expected;
    } cases[] = {
        {"none chosen", r, {}, {}, {QString("name"), QString("qty")}},
        {"a numeric Y stays", r, QString("name"), QString("qty"), {QString("name"), QString("qty")}},
        {"a Y that is not numeric goes", r, QString("qty"), QString("name"), {QString("qty"), QString("qty")}},
        {"a numeric first column on both axes", firstNumeric, {}, {}, {QString("n"), QString("n")}},
        {"X falls back when the result lacks it", noX, QString("name"), QString("qty"), {QString("other"), QString("qty")}},
        {"no columns", result({}), {}, {}, {std::nullopt, std::nullopt}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(_CellView::chooseAxes(c.result, c.x, c.y), c.expected);
    }

    const DbiResultSet set = _CellView::_buildResultSet(r, "name", "qty");
    ASSERT_EQ(set.dimensions().size(), 1);
    EXPECT_EQ(set.dimensions()[0], (DbiResolvedField{"f0", "name", DbiShelfSlot::columns}));
    EXPECT_EQ(set.measures()[0], (DbiResolvedField{"f1", "qty", DbiShelfSlot::rows}));
    EXPECT_FALSE(set.truncated());
    ASSERT_EQ(set.rows().size(), 2);
    EXPECT_EQ(set.rows()[0]["f0"], "a");
    EXPECT_EQ(set.rows()[0]["f1"], 1);
    EXPECT_EQ(set.rows()[1]["f0"], ""); // null X
    EXPECT_EQ(set.rows()[1]["f1"], 16);
    const DbiResultSet prices = _CellView::_buildResultSet(r, "name", "price");
    EXPECT_DOUBLE_EQ(prices.rows()[0]["f1"].get<double>(), 2.5);
    EXPECT_TRUE(prices.rows()[1]["f1"].is_null());
}

TEST(CellViewTest, TheResultView) {
    NotebookCell cell = NotebookCell::sql();
    cell.source = "SELECT 1";
    QList<Row> rows;
    for (int i = 0; i < 200; ++i) rows << Row{{"k", QString("r%1").arg(i)}, {"v", QString::number(i)}, {"n", QVariant()}};
    cell.lastResult = result(rows, 250);
    auto h = host(cell);
    _CellView &v = *h->view;
    EXPECT_EQ(static_cast<QLabel *>(shown(&v, "cellStatus"))->text(), "250 rows · 5 ms · showing 200");
    auto *table = static_cast<QTableWidget *>(shown(&v, "cellTable"));
    ASSERT_TRUE(table);
    EXPECT_LE(table->height(), _CellView::kTableMax);
    EXPECT_EQ(table->item(3, 2)->text(), "NULL");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "v");

    // Chart: the axes picked, the four kinds, the chart view over the cell's own result set.
    auto *toggle = static_cast<QPushButton *>(shown(&v, "cellChartToggle"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), "Chart");
    toggle->click();
    EXPECT_TRUE(v.chartShown());
    EXPECT_EQ(v.xColumn(), QString("k"));
    EXPECT_EQ(v.yColumn(), QString("v"));
    for (const char *kind : {"cellKind:Bar", "cellKind:Line", "cellKind:Area", "cellKind:Pie"}) EXPECT_TRUE(shown(&v, kind)) << kind;
    auto *chart = v.findChild<DbiChartView *>("cellChart");
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->resolvedType(), DbiChartType::bar);
    static_cast<QPushButton *>(shown(&v, "cellKind:Pie"))->click();
    EXPECT_EQ(v.chartKind(), DbiChartType::pie);
    EXPECT_EQ(static_cast<QComboBox *>(shown(&v, "cellYPicker"))->currentText(), "v");

    // A failed run shows the error box only.
    cell.lastResult = NotebookCellResult::failure("relation \"x\" does not exist", 9);
    v.refresh(cell, 0, 1, false);
    EXPECT_TRUE(shown(&v, "cellError"));
    EXPECT_EQ(static_cast<QLabel *>(shown(&v, "cellErrorText"))->text(), "relation \"x\" does not exist");
    EXPECT_FALSE(shown(&v, "cellStatus"));

    // No rows; then rows without a numeric column: no Chart button either way.
    cell.lastResult = result({}, 0);
    v.refresh(cell, 0, 1, false);
    EXPECT_EQ(static_cast<QLabel *>(shown(&v, "cellStatus"))->text(), "0 rows · 5 ms");
    EXPECT_TRUE(shown(&v, "cellNoRows"));
    EXPECT_FALSE(shown(&v, "cellChartToggle"));
    cell.lastResult = result(column("w", {"a", "b"}));
    v.refresh(cell, 0, 1, false);
    EXPECT_FALSE(shown(&v, "cellChartToggle"));
    EXPECT_TRUE(shown(&v, "cellTable"));
}

TEST(CellViewTest, MoveButtonsAndTheRunningMark) {
    NotebookCell cell = NotebookCell::sql();
    auto h = host(cell);
    auto enabled = [&](const char *name) { return static_cast<QPushButton *>(shown(h->view.get(), name))->isEnabled(); };
    const struct {
        int position, count;
        bool up, down;
    } cases[] = {{0, 1, false, false}, {0, 3, false, true}, {1, 3, true, true}, {2, 3, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position * 10 + c.count);
        h->view->refresh(cell, c.position, c.count, false);
        EXPECT_EQ(enabled("cellMoveUp"), c.up);
        EXPECT_EQ(enabled("cellMoveDown"), c.down);
        EXPECT_EQ(static_cast<QLabel *>(shown(h->view.get(), "cellPosition"))->text(), QString("  #%1").arg(c.position + 1));
    }
    static_cast<QPushButton *>(shown(h->view.get(), "cellRun"))->click();
    EXPECT_EQ(h->runs, 1);
    h->view->refresh(cell, 0, 1, true);
    EXPECT_TRUE(shown(h->view.get(), "cellSpinner"));
    EXPECT_FALSE(shown(h->view.get(), "cellRun"));
}

TEST(CellViewTest, MarkdownBodies) {
    // A new Markdown cell opens in the edit field; emptied and previewed it says so.
    auto fresh = host(NotebookCell::markdown());
    EXPECT_FALSE(fresh->view->preview());
    auto *field = static_cast<QTextEdit *>(shown(fresh->view.get(), "cellMarkdownField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText(), "# Heading, **markdown**, - list …");
    EXPECT_GE(field->height(), 3 * QFontMetrics(field->font()).lineSpacing());
    field->setPlainText("*hi*");
    EXPECT_EQ(fresh->text, "*hi*");
    field->clear();
    static_cast<QPushButton *>(shown(fresh->view.get(), "cellPreview"))->click();
    EXPECT_EQ(static_cast<QLabel *>(shown(fresh->view.get(), "cellMarkdownEmpty"))->text(),
              "Markdown is empty — tap edit to write");

    // The blank notebook's heading opens rendered.
    const SqlNotebook blank = SqlNotebook::blank(QString("c"), "shop", "MySQL");
    auto heading = host(blank.cells[0], 0, 2);
    EXPECT_TRUE(heading->view->preview());
    auto *md = heading->view->findChild<MarkdownView *>();
    ASSERT_TRUE(md);
    EXPECT_EQ(md->document()->begin().blockFormat().headingLevel(), 1);
    EXPECT_EQ(md->document()->toPlainText().trimmed(), "New Notebook");
    static_cast<QPushButton *>(shown(heading->view.get(), "cellEdit"))->click();
    EXPECT_TRUE(shown(heading->view.get(), "cellMarkdownField"));
}

TEST(CellViewTest, TheSqlEditor) {
    NotebookCell cell = NotebookCell::sql();
    cell.source = "SELECT customer_name FROM orders;\n";
    auto h = host(cell);
    SyntaxCodeEditor *editor = h->view->editor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->params().language, "sql");
    EXPECT_FALSE(editor->params().snippetLanguage);
    EXPECT_EQ(editor->params().accentColor, QColor(0xF5, 0x9E, 0x0B));
    QWidget *box = shown(h->view.get(), "cellEditorBox");
    EXPECT_GE(box->height(), _CellView::kEditorMin);
    EXPECT_LE(box->height(), _CellView::kEditorMax);

    QPlainTextEdit *area = editor->textArea();
    area->setFocus();
    QTextCursor end = area->textCursor();
    end.movePosition(QTextCursor::End);
    area->setTextCursor(end);
    QTest::keyClicks(area, "cust");
    (void)QTest::qWaitFor([&] { return !editor->completion()->suggestions().isEmpty(); }, 3000); // the list comes after a pause
    EXPECT_EQ(h->text, "SELECT customer_name FROM orders;\ncust");
    QStringList labels;
    for (const CodeSnippet &s : editor->completion()->suggestions()) labels << s.label;
    EXPECT_TRUE(labels.contains("customer_name")) << labels.join(",").toStdString();

    QTest::keyClick(area, Qt::Key_Escape); // Enter would take the shown suggestion
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClicks(area, "SEL");
    (void)QTest::qWaitFor([&] { return !editor->completion()->suggestions().isEmpty(); }, 3000);
    labels.clear();
    for (const CodeSnippet &s : editor->completion()->suggestions()) labels << s.label;
    EXPECT_TRUE(labels.contains("SELECT") || labels.contains("select")) << labels.join(",").toStdString();

    // A long text grows the box up to its limit.
    QString lines;
    for (int i = 0; i < 60; ++i) lines += "SELECT 1;\n";
    h->view->controller()->setText(lines);
    EXPECT_EQ(box->height(), _CellView::kEditorMax);
}

} // namespace cell_view_test
