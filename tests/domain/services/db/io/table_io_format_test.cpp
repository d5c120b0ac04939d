#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/services/db/io/table_io_format.h"

namespace table_io_format_test {

namespace {

using namespace table_io;

QString show(const QList<CsvRecord> &records) {
    QStringList out;
    for (const CsvRecord &r : records) {
        QStringList fields;
        for (const CsvField &f : r) fields << (f.quoted ? "\"" + f.text + "\"" : f.text);
        out << fields.join('|');
    }
    return out.join(" / ");
}

TEST(TableIoCsv, WritesFieldsSoTheyReadBack) {
    const struct {
        QVariant value;
        QString field;
    } cases[] = {
        {QString("plain"), "plain"},
        {QString("a,b"), "\"a,b\""},
        {QString("say \"hi\""), "\"say \"\"hi\"\"\""},
        {QString("two\nlines"), "\"two\nlines\""},
        {QString("cr\ronly"), "\"cr\ronly\""},
        {QString(""), "\"\""},
        {QVariant(), ""},
        {QByteArray("\x01\xff", 2), "\\x01ff"},
        {qlonglong(7), "7"},
    };
    Row row;
    int i = 0;
    for (const auto &c : cases) {
        EXPECT_EQ(csvField(c.value), c.field) << c.field.toStdString();
        row.set(QString("c%1").arg(i++), c.value);
    }
    // Every value but the bytes (written as text) comes back as it went out.
    const QList<CsvRecord> back = parseCsv(csvHeader(row) + csvRecord(row));
    ASSERT_EQ(back.size(), 2);
    ASSERT_EQ(back[1].size(), row.size());
    for (int c = 0; c < row.size(); ++c) {
        const QVariant v = row.entries()[c].second;
        if (v.typeId() == QMetaType::QByteArray) continue;
        EXPECT_EQ(csvValue(back[1][c]), v.isNull() ? QVariant() : QVariant(v.toString())) << c;
    }
}

TEST(TableIoCsv, ReadsLineEndsQuotesAndEmptyFieldsAsTheFileMeansThem) {
    const struct {
        const char *what;
        QString text;
        QString expected;
    } cases[] = {
        {"CRLF line ends", "a,b\r\n1,2\r\n", "a|b / 1|2"},
        {"CR line ends", "a,b\r1,2\r", "a|b / 1|2"},
        {"no final line end", "a,b\n1,2", "a|b / 1|2"},
        {"blank lines dropped", "a\n\n1\n\n", "a / 1"},
        {"quoted comma and quotes", "x\n\"a,\"\"b\"\"\"\n", "x / \"a,\"b\"\""},
        {"quoted line break", "x,y\n\"1\r\n2\",3\n", "x|y / \"1\r\n2\"|3"},
        {"empty fields kept", "a,b,c\n,\"\",\n", "a|b|c / |\"\"|"},
        {"text around quotes kept", "a\nx\"y\"z\n", "a / \"xyz\""},
    };
    for (const auto &c : cases) EXPECT_EQ(show(parseCsv(c.text)), c.expected) << c.what;
    EXPECT_EQ(csvValue({"", false}), QVariant());
    EXPECT_EQ(csvValue({"", true}), QVariant(QString("")));
}

TEST(TableIoJson, ArrayOfObjectsInColumnOrder) {
    Rows rows{Row{{"z", QString("1")}, {"a", QVariant()}, {"b", QByteArray("\x01\x02", 2)}}, Row{}};
    EXPECT_EQ(jsonArrayText(rows), "[\n  {\n    \"z\": \"1\",\n    \"a\": null,\n    \"b\": [\n      1,\n      2\n    ]\n"
                                   "  },\n  {}\n]");
    EXPECT_EQ(jsonArrayText({}), "[]");

    const Rows back = parseJsonRows(R"([{"name":"O'Reilly","n":7,"x":1.5,"ok":true,"none":null,"tags":[1,"a"]},
                                        {"other":"k"}])");
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].columns(), QStringList({"name", "n", "x", "ok", "none", "tags"}));
    EXPECT_EQ(back[0].value("name"), QVariant(QString("O'Reilly")));
    EXPECT_EQ(back[0].value("n").toLongLong(), 7);
    EXPECT_EQ(back[0].value("x").toDouble(), 1.5);
    EXPECT_EQ(back[0].value("ok"), QVariant(true));
    EXPECT_TRUE(back[0].isNull("none"));
    EXPECT_EQ(back[0].value("tags").toString(), "[1,\"a\"]");
    EXPECT_EQ(back[1].columns(), QStringList({"other"}));

    EXPECT_TRUE(parseJsonRows(R"({"a":1})").isEmpty()) << "a top-level object gives no rows";
    EXPECT_THROW(parseJsonRows("[1]"), AppException);
    EXPECT_THROW(parseJsonRows("[{"), AppException);
}

TEST(TableIoFiles, DefaultImportTableUnderstandsTheExportsNames) {
    const struct {
        QString file, database, table;
    } cases[] = {
        {"/x/shop_order_items_2026-03-05T14-07-09.csv", "shop", "order_items"},
        {"/x/order_items.csv", "shop", "order_items"},
        {"users.json", "", "users"},
        {"/x/other_users_2026-03-05T14-07-09.json", "shop", "other_users"},
        {"/x/data.CSV", "shop", "data.CSV"},
    };
    for (const auto &c : cases) EXPECT_EQ(defaultImportTable(c.file, c.database), c.table) << c.file.toStdString();
}

} // namespace

} // namespace table_io_format_test
