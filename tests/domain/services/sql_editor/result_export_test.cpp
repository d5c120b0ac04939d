// The query editor's CSV and JSON copies of a result, and the text a value shows as.
#include <QVariantMap>
#include <gtest/gtest.h>

#include "domain/services/sql_editor/result_export.h"
#include "support/qt_printers.h"

namespace result_export_test {

namespace {

TEST(ResultExportTest, CsvCellQuotesOnlyWhatNeedsIt) {
    const struct {
        QVariant value;
        QString field;
    } cases[] = {
        {QVariant(), ""},
        {QString("plain"), "plain"},
        {QString("a,b"), "\"a,b\""},
        {QString("say \"hi\""), "\"say \"\"hi\"\"\""},
        {QString("two\nlines"), "\"two\nlines\""},
        {QString("cr\rhere"), "\"cr\rhere\""},
        {QString("  padded\t"), "  padded\t"},
        {QString(""), ""},
        {42, "42"},
        {true, "true"},
        {QByteArray("\x00\xff", 2), "0x00ff"},
        {QVariantList{1, "a,b"}, "\"[1,\"\"a,b\"\"]\""},
    };
    for (const auto &c : cases) EXPECT_EQ(ResultExport::csvCell(c.value), c.field) << c.value.toString().toStdString();
}

TEST(ResultExportTest, CsvHasAHeaderAndEmptyFieldsForMissingColumnsAndOnlyLineFeeds) {
    const Rows rows = {Row{{"id", 1}, {"name, full", QString("Ann")}}, Row{{"id", 2}}, Row{{"id", QVariant()}, {"name, full", QString("x\r\ny")}}};
    const QString text = ResultExport::csv(rows, {"id", "name, full"});
    EXPECT_EQ(text, "id,\"name, full\"\n1,Ann\n2,\n,\"x\r\ny\"\n");
    EXPECT_FALSE(text.contains("\r\n1")) << "lines end with a line feed only";
}

TEST(ResultExportTest, JsonKeepsEachRowsOwnKeysAndNestsValues) {
    QVariantMap nested;
    nested["k"] = QVariantList{1, QVariant(), "s"};
    const Rows rows = {Row{{"b", 1}, {"a", QString("q\"\n")}}, Row{{"a", QVariant()}, {"n", nested}, {"t", true}}};
    EXPECT_EQ(ResultExport::json(rows), "[\n"
                                        "  {\n"
                                        "    \"b\": 1,\n"
                                        "    \"a\": \"q\\\"\\n\"\n"
                                        "  },\n"
                                        "  {\n"
                                        "    \"a\": null,\n"
                                        "    \"n\": {\n"
                                        "      \"k\": [\n"
                                        "        1,\n"
                                        "        null,\n"
                                        "        \"s\"\n"
                                        "      ]\n"
                                        "    },\n"
                                        "    \"t\": true\n"
                                        "  }\n"
                                        "]");
    EXPECT_EQ(ResultExport::json({}), "[]");
}

TEST(ResultExportTest, BytesAreTextNotRawBytes) {
    const Rows rows = {Row{{"b", QByteArray("\x01\x02", 2)}}};
    EXPECT_EQ(ResultExport::json(rows), "[\n  {\n    \"b\": \"0x0102\"\n  }\n]");
    EXPECT_TRUE(ResultExport::isNull(QVariant()));
    EXPECT_FALSE(ResultExport::isNull(QString("")));
}

} // namespace

} // namespace result_export_test
