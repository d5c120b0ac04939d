#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "core/utils/json.h"
#include "domain/services/quick_utils/csv_table.h"
#include "support/python_oracle.h"
#include "support/qt_printers.h"

namespace csv_table_test {

namespace {

using namespace Csv;

Table tableOf(std::initializer_list<QStringList> rows) { return Table(rows); }

} // namespace

TEST(CsvReader, TextsToTables) {
    struct Case {
        const char *name;
        QString text;
        Table want;
    };
    const QString feff = QString(QChar(0xFEFF));
    const QList<Case> cases = {
        {"LF", "a,b\nc,d", tableOf({{"a", "b"}, {"c", "d"}})},
        {"CR LF", "a,b\r\nc,d\r\n", tableOf({{"a", "b"}, {"c", "d"}})},
        {"lone CR", "a,b\rc,d\r", tableOf({{"a", "b"}, {"c", "d"}})},
        {"blank and white-space lines anywhere", "\n  \t\na,b\n\n \nc,d\n\t\n", tableOf({{"a", "b"}, {"c", "d"}})},
        {"a leading byte-order mark", feff + "x,y\n1,2", tableOf({{"x", "y"}, {"1", "2"}})},
        {"outer blanks dropped, inner kept", "  a , b  \n", tableOf({{"a ", " b"}})},
        {"a line of one comma", ",", tableOf({{"", ""}})},
        {"a trailing comma", "a,b,", tableOf({{"a", "b", ""}})},
        {"two commas give an empty cell", "a,,b", tableOf({{"a", "", "b"}})},
        {"doubled quotes inside quotes", "\"say \"\"hi\"\"\",x", tableOf({{"say \"hi\"", "x"}})},
        {"a lone quote mid-field opens quoting", "ab\"c,d\"e,f", tableOf({{"abc,de", "f"}})},
        {"text after a closing quote continues", "\"a\"b,c", tableOf({{"ab", "c"}})},
        {"an unclosed quote takes its line only", "a,\"b,c\nd,e", tableOf({{"a", "b,c"}, {"d", "e"}})},
        {"a quoted line feed stays in the cell", "a,\"x\ny\",b\nc", tableOf({{"a", "x\ny", "b"}, {"c"}})},
        {"blank lines and blanks inside a quoted cell", "\"x \n\n  y\"", tableOf({{"x \n\n  y"}})},
        {"ragged rows", "a\nb,c,d\ne,f", tableOf({{"a"}, {"b", "c", "d"}, {"e", "f"}})},
        {"tabs and semicolons are no separators", "a\tb;c", tableOf({{"a\tb;c"}})},
        {"empty text", "", Table()},
        {"invalid UTF-8 reads as U+FFFD", QString::fromUtf8("a,\xff"), tableOf({{"a", QString(QChar(0xFFFD))}})},
    };
    for (const Case &c : cases) EXPECT_EQ(parseCsv(c.text), c.want) << c.name;
    EXPECT_EQ(readCsvBytes(QByteArray("x,\xc3\xa9\n")), tableOf({{"x", QString(QChar(0xE9))}}));
}

TEST(CsvWriter, QuotesOnlyWhatNeedsIt) {
    struct Case {
        Table table;
        QString want;
    };
    const QList<Case> cases = {
        {tableOf({{"a", "b"}, {"c"}}), "a,b\nc"},
        {tableOf({{"x,y", "say \"hi\"", "l1\nl2"}}), "\"x,y\",\"say \"\"hi\"\"\",\"l1\nl2\""},
        {tableOf({{"cr\rhere", " outer ", ""}}), "cr\rhere, outer ,"},
        {Table(), ""},
    };
    for (const Case &c : cases) EXPECT_EQ(encodeCsv(c.table), c.want);
    const QByteArray bytes = csvBytes(tableOf({{QString(QChar(0xE9))}, {"z"}}));
    EXPECT_EQ(bytes, QByteArray("\xc3\xa9\nz")); // no byte-order mark, no final line feed
}

// Cells with commas, quotes and line feeds (no outer blanks) come back equal, and Python's
// csv module reads our writer's output to the same rows.
TEST(CsvWriter, RandomTablesRoundTripAndPythonAgrees) {
    QRandomGenerator rng(154);
    const QString alphabet = QStringLiteral("ab ,\"\nzé");
    Table table;
    for (int r = 0; r < 300; ++r) {
        Row row;
        const int cells = 1 + int(rng.bounded(5));
        for (int c = 0; c < cells; ++c) {
            QString cell;
            const int len = 1 + int(rng.bounded(8));
            for (int i = 0; i < len; ++i) cell += alphabet.at(int(rng.bounded(alphabet.size())));
            cell = cell.trimmed();
            if (cell.isEmpty()) cell = QStringLiteral("v");
            row << cell;
        }
        table << row;
    }
    const QString text = encodeCsv(table);
    EXPECT_EQ(parseCsv(text), table);

    const auto out = testpy::runPython(QStringLiteral("import sys, csv, json, io\n"
                                                      "data = sys.stdin.buffer.read().decode('utf-8')\n"
                                                      "print(json.dumps(list(csv.reader(io.StringIO(data, newline='')))))\n"),
                                       text.toUtf8());
    if (!out) GTEST_SKIP() << "python3 is not installed";
    const Json rows = Json::parse(out->toStdString());
    ASSERT_EQ(rows.size(), size_t(table.size()));
    for (qsizetype r = 0; r < table.size(); ++r) {
        QStringList got;
        for (const auto &cell : rows[size_t(r)]) got << QString::fromStdString(cell.get<std::string>());
        EXPECT_EQ(got, table[r]) << r;
    }
}

TEST(CsvNumbers, DecimalReadings) {
    const QList<std::pair<QString, std::optional<double>>> cases = {
        {"10", 10},     {" -2.5 ", -2.5}, {"+3", 3},       {"1e3", 1000}, {"2.5E-1", 0.25},
        {".5", 0.5},    {"5.", 5},        {"", std::nullopt}, {"abc", std::nullopt}, {"1e", std::nullopt},
        {"--1", std::nullopt}, {"1 2", std::nullopt}, {"0x10", std::nullopt}, {"NaN", std::nullopt}, {".", std::nullopt},
    };
    for (const auto &[text, want] : cases) EXPECT_EQ(readNumber(text), want) << text.toStdString();
}

TEST(CsvTableState, HeaderFilterAndSortShapeOnlyTheView) {
    CsvTable t;
    t.rows = tableOf({{"name", "n"}, {"b", "10"}, {"a", "9"}, {"C", ""}, {"d e", "x"}});
    EXPECT_EQ(t.colCount(), 2);
    EXPECT_EQ(t.headers(), QStringList({"name", "n"}));
    EXPECT_EQ(t.displayRows(), (std::vector<int>{1, 2, 3, 4}));

    t.tapHeading(1); // blanks first, numbers by value, a number against a word as text
    EXPECT_EQ(t.displayRows(), (std::vector<int>{3, 2, 1, 4}));
    t.tapHeading(1);
    EXPECT_FALSE(t.sortAscending);
    EXPECT_EQ(t.displayRows(), (std::vector<int>{4, 1, 2, 3}));
    t.tapHeading(0);
    EXPECT_TRUE(t.sortAscending);
    EXPECT_EQ(t.displayRows(), (std::vector<int>{2, 1, 3, 4})); // lower-cased: a, b, c, d e

    t.search = QStringLiteral(" ");
    EXPECT_EQ(t.displayRows(), (std::vector<int>{4}));
    t.search = QStringLiteral("zzz");
    EXPECT_TRUE(t.displayRows().empty());
    t.search = QStringLiteral("B");
    EXPECT_EQ(t.displayRows(), (std::vector<int>{1}));

    t.hasHeader = false;
    t.search.clear();
    t.sortColumn = -1;
    EXPECT_TRUE(t.headers().isEmpty());
    EXPECT_EQ(t.displayRows().size(), size_t(5));

    CsvTable lone;
    lone.rows = tableOf({{"only", "row"}});
    EXPECT_EQ(lone.headers(), QStringList({"only", "row"}));
    EXPECT_EQ(lone.displayRows(), (std::vector<int>{0}));
}

TEST(CsvTableState, EditsAndFiles) {
    CsvTable t;
    EXPECT_EQ(t.suggestedName(), "data.csv");
    t.sortColumn = 1;
    t.sortAscending = false;
    t.open(QStringLiteral("/tmp/x/people.csv"), tableOf({{"h1"}, {"a", "b", "c"}}));
    EXPECT_EQ(t.sortColumn, -1);
    EXPECT_FALSE(t.sortAscending); // kept
    EXPECT_EQ(t.suggestedName(), "people.csv");

    t.ensureCell(0, 2);
    EXPECT_EQ(t.rows[0].size(), 3);
    EXPECT_FALSE(t.modified);
    t.setHeading(4, QStringLiteral("e"));
    EXPECT_EQ(t.rows[0], QStringList({"h1", "", "", "", "e"}));
    EXPECT_TRUE(t.modified);

    t.addRow();
    EXPECT_EQ(t.rows.last().size(), 5);
    t.deleteRow(1);
    EXPECT_EQ(t.rows.size(), 2);
    t.savedTo(QStringLiteral("/y/out.csv"));
    EXPECT_FALSE(t.modified);
    EXPECT_EQ(t.suggestedName(), "out.csv");

    t.hasHeader = false;
    EXPECT_FALSE(t.canEditHeading());
    t.setHeading(0, QStringLiteral("no"));
    EXPECT_EQ(t.rows[0][0], "h1");
}

} // namespace csv_table_test
