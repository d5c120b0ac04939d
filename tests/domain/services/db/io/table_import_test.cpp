#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

#include "core/utils/app_exception.h"
#include "domain/services/db/io/table_import.h"

namespace table_import_test {

using namespace table_import;

namespace {

// An XLSX package with the given members, built with libzip in memory.
QByteArray makeZip(const QList<QPair<QString, QByteArray>> &members) {
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xlsx");
    int error = 0;
    zip_t *zip = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(zip, nullptr);
    QList<QByteArray> keep; // libzip reads the buffers when the archive is closed
    for (const auto &[name, bytes] : members) {
        keep << bytes;
        zip_source_t *src = zip_source_buffer(zip, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        zip_file_add(zip, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE);
    }
    zip_close(zip);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QString show(const Rows &rows) {
    QStringList out;
    for (const Row &r : rows) {
        QStringList parts;
        for (const auto &[k, v] : r.entries()) parts << k + "=" + (v.isNull() ? QString("NULL") : v.toString());
        out << parts.join(",");
    }
    return out.join(" | ");
}

const QByteArray kSharedStrings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<si><t>id</t></si><si><t>name</t></si><si><r><t>Ada </t></r><r><t>Lovelace</t></r></si><si><t> city </t></si>"
    "</sst>";

} // namespace

TEST(TableImport, CsvLines) {
    const QList<QPair<QString, QStringList>> cases = {
        {"a,b,c", {"a", "b", "c"}},
        {"\"x, y\",\"say \"\"hi\"\"\"", {"x, y", "say \"hi\""}},
        {"a,", {"a", ""}},
        {"", {""}},
        {" a , b ", {" a ", " b "}},
        {"ab\"c,d\"e", {"abc,de"}},
        {"\"open, never closed", {"open, never closed"}},
    };
    for (const auto &[line, expected] : cases) EXPECT_EQ(parseCsvLine(line), expected) << line.toStdString();
}

TEST(TableImport, CsvAndJsonFiles) {
    struct Case {
        const char *name;
        QString text;
        QString kind;
        QString expected;
    };
    const QList<Case> cases = {
        {"header and rows, CRLF and blank lines", "id, name\r\n1,Ann\r\n\r\n   \n2,Bo\r3,\"C, D\"", "csv",
         "id=1, name=Ann | id=2, name=Bo | id=3, name=C, D"},
        {"short line lacks keys, long line is cut", "a,b\n1\n1,2,3", "csv", "a=1 | a=1,b=2"},
        {"duplicate header keeps the later field", "a,a\n1,2", "csv", "a=2"},
        {"header only", "a,b\n", "csv", ""},
        {"json array of objects", R"([{"id": 1, "ok": true, "n": null}, {"id": 2.5, "tags": ["x", 1], "o": {"k": "v"}}, 3, "s"])",
         "json", "id=1,ok=true,n=NULL | id=2.5,tags=[x, 1],o={k: v}"},
        {"json single object", R"({"b": "2", "a": "1"})", "json", "b=2,a=1"},
        {"json array of numbers", "[1, 2]", "json", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(show(parseImportFile(c.text, c.kind)), c.expected) << c.name;

    EXPECT_THROW(parseImportFile("[{", "json"), AppException);
    EXPECT_THROW(decodeUtf8(QByteArray("\xff\xfe\x41", 3)), AppException);
    EXPECT_EQ(kindForPath("/x/Data.JSON"), "json");
    EXPECT_EQ(kindForPath("/x/book.XLSX"), "xlsx");
    EXPECT_EQ(kindForPath("/x/noext"), "csv");
}

TEST(TableImport, ColumnMatching) {
    const Rows parsed = parseImportFile("id, name,extra\n1,x,y", "csv");
    const ColumnMatch m = matchColumns(parsed, {"id", "name"});
    EXPECT_EQ(m.mapped, QStringList{"id"});
    EXPECT_EQ(m.ignored, (QStringList{" name", "extra"}));
    const Rows json = parseImportFile(R"([{"a": "1"}, {"a": "2", "b": "3"}, {"c": "4"}])", "json");
    const ColumnMatch j = matchColumns(json, {"a", "b", "c"});
    EXPECT_EQ(j.mapped, QStringList{"a"}) << "keys only later rows have are never imported";
    EXPECT_TRUE(insertValues(json[2], j.mapped).isNull("a"));
    EXPECT_EQ(insertValues(json[2], j.mapped).size(), 1);
}

TEST(TableImport, CellReferences) {
    const QList<QPair<QString, int>> cases = {{"A1", 0},  {"Z9", 25}, {"AA10", 26},   {"ab3", 27},
                                              {"1A", -1}, {"", -1},   {"XFD1", 16383}};
    for (const auto &[ref, expected] : cases) EXPECT_EQ(colRefToIndex(ref), expected) << ref.toStdString();
}

TEST(TableImport, XlsxReadsTheFirstSheetWithSharedAndInlineStrings) {
    const QByteArray sheet1 =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"D1\" t=\"s\"><v>3</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v> 42 </v></c><c r=\"B2\" t=\"s\"><v>2</v></c><c r=\"D2\" t=\"inlineStr\"><is><t> "
        "Paris</t></is></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>99</v></c><c t=\"s\"><v>1</v></c><c r=\"B3\"><f>1+1</f><v>2</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>  </t></is></c></row>"
        "<row r=\"6\"><c r=\"A6\"><v>7</v></c></row>"
        "</sheetData></worksheet>";
    const QByteArray sheet2 = "<worksheet><sheetData><row><c r=\"A1\" t=\"inlineStr\"><is><t>other</t></is></c></row>"
                              "<row><c r=\"A2\"><v>1</v></c></row></sheetData></worksheet>";
    const QByteArray book = makeZip(
        {{"xl/sharedStrings.xml", kSharedStrings}, {"xl/worksheets/sheet2.xml", sheet2}, {"xl/worksheets/sheet1.xml", sheet1}});
    EXPECT_EQ(show(parseXlsx(book)), "id=42,name=Ada Lovelace,city= Paris | id=,name=2,city= | id=7,name=,city=");

    // Without sheet1.xml the first worksheet part in name order is read.
    const QByteArray other = makeZip({{"xl/worksheets/sheetB.xml", sheet1}, {"xl/worksheets/sheetA.xml", sheet2}});
    EXPECT_EQ(show(parseXlsx(other)), "other=1");

    EXPECT_TRUE(parseXlsx(makeZip({{"xl/workbook.xml", "<workbook/>"}})).isEmpty());
    EXPECT_THROW(parseXlsx("not a zip at all"), AppException);
    EXPECT_THROW(parseXlsx(makeZip({{"xl/worksheets/sheet1.xml", "<worksheet><row><c r=\"A1\">"}})), AppException);
}

// A small archive whose sheet unpacks past the cap is refused instead of being read whole.
TEST(TableImport, XlsxMemberOverTheUnpackedCapIsRefused) {
    QByteArray sheet = "<worksheet><sheetData><row><c r=\"A1\" t=\"inlineStr\"><is><t>id</t></is></c></row>";
    sheet += QByteArray(2 << 20, ' ');
    sheet += "<row><c r=\"A2\"><v>1</v></c></row></sheetData></worksheet>";
    const QByteArray book = makeZip({{"xl/worksheets/sheet1.xml", sheet}});
    ASSERT_LT(book.size(), 64 << 10);
    EXPECT_EQ(show(parseXlsx(book, 4 << 20)), "id=1");
    try {
        (void)parseXlsx(book, 1 << 20);
        ADD_FAILURE() << "read past the cap";
    } catch (const AppException &e) {
        EXPECT_TRUE(e.message().contains("sheet1.xml")) << e.message().toStdString();
    }
    const QByteArray strings = makeZip({{"xl/sharedStrings.xml", sheet}, {"xl/worksheets/sheet1.xml", "<worksheet/>"}});
    EXPECT_THROW(parseXlsx(strings, 1 << 20), AppException);
}

// A cell reference far to the right costs nothing: rows are kept by the cells they have, and a
// reference beyond the sheet's last column (XFD) names no cell. Each row below used to take a
// value for every column up to its reference, about 27 million of them.
TEST(TableImport, XlsxFarCellReferencesDoNotPadRows) {
    QByteArray sheet = "<worksheet><sheetData><row><c r=\"A1\" t=\"inlineStr\"><is><t>id</t></is></c>"
                       "<c r=\"XFD1\" t=\"inlineStr\"><is><t>last</t></is></c>"
                       "<c r=\"XFE1\" t=\"inlineStr\"><is><t>beyond</t></is></c></row>";
    for (int i = 2; i < 66; ++i)
        sheet += "<row><c r=\"A" + QByteArray::number(i) + "\"><v>" + QByteArray::number(i) + "</v></c><c r=\"ZZZZZZZ" +
                 QByteArray::number(i) + "\"><v>x</v></c></row>";
    sheet += "<row><c r=\"XFD99\"><v>end</v></c></row></sheetData></worksheet>";
    const Rows rows = parseXlsx(makeZip({{"xl/worksheets/sheet1.xml", sheet}}));
    ASSERT_EQ(rows.size(), 65);
    EXPECT_EQ(rows.first().columns(), (QStringList{"id", "last"}));
    EXPECT_EQ(show({rows.first()}), "id=2,last=");
    EXPECT_EQ(show({rows.last()}), "id=,last=end");
}

} // namespace table_import_test
