// What the data compare screen shows and copies, from results made by the service's own pairing.
#include <gtest/gtest.h>

#include "presentation/screens/data_diff/data_diff_model.h"

namespace data_diff_model_test {

namespace {

using namespace DataDiffModel;

Row row(std::initializer_list<QPair<QString, QVariant>> values) { return Row(values); }

// id 1 same, 2 different (note null on the source), 3 only in the source, 4 only in the target,
// a row without a key, and keys holding "," and "|".
TableDataDiffResult sample() {
    const Rows source = {row({{"id", 1}, {"note", "a"}}), row({{"id", 2}, {"note", QVariant()}}), row({{"id", 3}, {"note", "c"}}),
                         row({{"id", QVariant()}, {"note", "nokey"}}), row({{"id", "x,y|z"}, {"note", "k"}})};
    const Rows target = {row({{"id", 1}, {"note", "a"}}), row({{"id", 2}, {"note", "b"}}), row({{"id", 4}, {"note", "d"}, {"extra", 9}})};
    return DatabaseDiffService::pairRows(source, target, "id", 500);
}

TEST(DataDiffModel, FilterKeepsOrderAndAnyOtherValueShowsAll) {
    const TableDataDiffResult r = sample();
    auto statuses = [&](const QString &filter) {
        QStringList out;
        for (int i : filteredRows(r, filter)) out << r.rows[i].pk;
        return out.join(' ');
    };
    const struct {
        const char *filter;
        const char *pks;
    } cases[] = {{"different", "2"}, {"source", "3 __null__ x,y|z"}, {"target", "4"}, {"same", "1"},
                 {"all", "1 2 3 4 __null__ x,y|z"}, {"bogus", "1 2 3 4 __null__ x,y|z"}};
    for (const auto &c : cases) EXPECT_EQ(statuses(c.filter).toStdString(), c.pks) << c.filter;
}

TEST(DataDiffModel, ColumnsComeFromTheFirstListedRowAndCellsShowSourceValues) {
    const TableDataDiffResult r = sample();
    // A target-only row lends its own columns: the extra one follows.
    EXPECT_EQ(shownColumns(r, filteredRows(r, "target")), QStringList({"id", "note", "extra"}));
    EXPECT_EQ(shownColumns(r, filteredRows(r, "all")), QStringList({"id", "note"}));
    EXPECT_TRUE(shownColumns(r, {}).isEmpty());
    const RowDiff &different = r.rows[1], &targetOnly = r.rows[3];
    EXPECT_EQ(cellText(different, "note"), "—") << "null on the source";
    EXPECT_EQ(cellText(targetOnly, "note"), "—") << "no source row";
    EXPECT_EQ(cellText(r.rows[0], "note"), "a");
    EXPECT_EQ(detailText(different.source, "note"), "NULL");
    EXPECT_EQ(detailText(different.target, "note"), "b");
    EXPECT_EQ(detailText(std::nullopt, "note"), "NULL");
    EXPECT_EQ(detailText(different.target, "missing"), "NULL");

    const struct {
        int names;
        const char *label;
    } more[] = {{6, ""}, {7, "+1 cols"}, {9, "+3 cols"}};
    for (const auto &m : more) {
        QStringList names;
        for (int i = 0; i < m.names; ++i) names << QString::number(i);
        EXPECT_EQ(moreColumnsLabel(names).toStdString(), m.label);
    }
}

TEST(DataDiffModel, CsvHoldsEveryRowUnescapedWithALineFeedAfterEach) {
    EXPECT_EQ(csvText(TableDataDiffResult{}), "pk,status,changed_columns\n");
    TableDataDiffResult r = sample();
    r.rows[1].changedColumns = {"note", "a|b", "c,d"};
    EXPECT_EQ(csvText(r).toStdString(), "pk,status,changed_columns\n"
                                        "1,same,\n"
                                        "2,different,note|a|b|c,d\n"
                                        "3,onlyInSource,\n"
                                        "4,onlyInTarget,\n"
                                        "__null__,onlyInSource,\n"
                                        "x,y|z,onlyInSource,\n");
}

TEST(DataDiffModel, PartialWarningCarriesTheLimitAndItsExactPunctuation) {
    const QString text = partialWarning(500);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Perbandingan PARSIAL \u2014 hanya 500 baris pertama (urut PK)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("jadi \"Source/Target Only\" bisa keliru. Sync memakai UPSERT (aman dijalankan)")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("bandingkan tabel yang lebih kecil.")));
}

} // namespace

} // namespace data_diff_model_test
