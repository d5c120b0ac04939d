#include <gtest/gtest.h>

#include "presentation/widgets/json_viewer/json_view_model.h"
#include "support/qt_printers.h"

namespace json_view_model_test {

namespace {
using jsonview::JsonViewModel;
using jsonview::Row;
using jsonview::RowKind;
using jsonview::Tone;

const QString kExample = QStringLiteral(R"({"a":1,"b":[true,null]})");

QString textOf(const Row &row, const QString &query = {}) {
    QString out;
    for (const auto &s : JsonViewModel::rowSpans(row, query)) out += s.text;
    return out;
}

QStringList texts(const QList<Row> &rows) {
    QStringList out;
    for (const Row &r : rows) out << textOf(r);
    return out;
}

QStringList paths(const QList<Row> &rows) {
    QStringList out;
    for (const Row &r : rows) out << r.path;
    return out;
}

JsonViewModel modelOf(const QString &body) {
    JsonViewModel m;
    m.setBody(body);
    return m;
}

// n objects of one member each (2 values apiece), plus `extra` numbers.
QString nested(int objects, int extra) {
    QStringList items;
    for (int i = 0; i < objects; ++i) items << QStringLiteral("{\"k\":%1}").arg(i);
    for (int i = 0; i < extra; ++i) items << QString::number(i);
    return "[" + items.join(',') + "]";
}
} // namespace

TEST(JsonViewModelTest, TheSevenRowsOfTheExample) {
    JsonViewModel m;
    m.setBody(kExample);
    ASSERT_TRUE(m.isJson());
    const auto rows = m.buildRows();
    EXPECT_EQ(texts(rows), QStringList({"{", "\"a\": 1,", "\"b\": [", "true,", "null", "]", "}"}));
    const QList<RowKind> kinds{RowKind::mapOpen, RowKind::leaf,      RowKind::listOpen, RowKind::leaf,
                               RowKind::leaf,    RowKind::listClose, RowKind::mapClose};
    QList<RowKind> gotKinds;
    QList<int> depths, counts;
    for (const Row &r : rows) gotKinds << r.kind, depths << r.depth, counts << r.childCount;
    EXPECT_EQ(gotKinds, kinds);
    EXPECT_EQ(depths, QList<int>({0, 1, 1, 2, 2, 1, 0}));
    EXPECT_EQ(counts, QList<int>({2, 0, 2, 0, 0, 0, 0}));
    EXPECT_EQ(paths(rows), QStringList({"$", "$.a", "$.b", "$.b[0]", "$.b[1]", "$.b", "$"}));
    EXPECT_EQ(rows[1].keyText(), "a");
    EXPECT_EQ(rows[3].key, nullptr);
    EXPECT_EQ(rows[5].key, nullptr);
    EXPECT_EQ(m.prettyText(), "{\n  \"a\": 1,\n  \"b\": [\n    true,\n    null\n  ]\n}");

    m.toggle("$.b");
    const auto closed = m.buildRows();
    EXPECT_EQ(texts(closed), QStringList({"{", "\"a\": 1,", "\"b\": [ … ]", "}"}));
    EXPECT_TRUE(closed[2].collapsed);
    EXPECT_EQ(closed[2].childCount, 2);
    m.toggle("$.b");
    EXPECT_EQ(m.buildRows().size(), 7);
}

TEST(JsonViewModelTest, AnEmptyContainerIsOneClosedRowWhateverTheToggle) {
    JsonViewModel m = modelOf(R"({"e":{},"l":[],"x":"last"})");
    const QStringList expected{"{", "\"e\": { … },", "\"l\": [ … ],", "\"x\": \"last\"", "}"};
    EXPECT_EQ(texts(m.buildRows()), expected);
    m.toggle("$.e");
    EXPECT_EQ(texts(m.buildRows()), expected);
    EXPECT_EQ(m.buildRows()[1].childCount, 0);
}

TEST(JsonViewModelTest, MoreThanFourThousandValuesStartWithOnlyTheRootOpen) {
    JsonViewModel exact = modelOf(nested(2000, 0));
    EXPECT_EQ(JsonViewModel::countNodes(*exact.decoded(), 0), 4000);
    EXPECT_FALSE(exact.large());
    EXPECT_EQ(exact.buildRows().size(), 2 + 2000 * 3);

    JsonViewModel big = modelOf(nested(2000, 1));
    EXPECT_TRUE(big.large());
    auto rows = big.buildRows();
    ASSERT_EQ(rows.size(), 2 + 2001);
    EXPECT_TRUE(rows[1].collapsed);
    big.toggle("$[5]");
    EXPECT_EQ(big.buildRows().size(), 2 + 2001 + 2);
    big.toggle("$");
    EXPECT_EQ(big.buildRows().size(), 1) << "the root closes too";
    big.toggle("$");
    big.expandAll();
    EXPECT_FALSE(big.large());
    EXPECT_EQ(big.buildRows().size(), 2 + 2000 * 3 + 1);
    big.collapseAll();
    EXPECT_FALSE(big.large()) << "the marker does not come back";
    EXPECT_EQ(big.buildRows().size(), 2 + 2001);

    // Counting stops once the answer is certain.
    EXPECT_LE(JsonViewModel::countNodes(*modelOf(nested(100000, 0)).decoded(), 0), 4003);
}

TEST(JsonViewModelTest, SearchCountsHitsAndOpensTheirAncestors) {
    JsonViewModel m = modelOf(kExample);
    m.runSearch(" A ");
    EXPECT_EQ(m.query(), "a");
    EXPECT_EQ(m.matchCount(), 1);

    JsonViewModel deep = modelOf(R"({"outer":{"inner":{"Needle":"needle"},"other":[1]},"z":"no"})");
    deep.collapseAll();
    EXPECT_EQ(deep.buildRows().size(), 4);
    deep.runSearch("NEED");
    EXPECT_EQ(deep.matchCount(), 1) << "name and value hit once";
    EXPECT_EQ(deep.searchOpenPaths(), QSet<QString>({"$", "$.outer", "$.outer.inner"}));
    QList<Row> rows = deep.buildRows();
    EXPECT_EQ(texts(rows), QStringList({"{", "\"outer\": {", "\"inner\": {", "\"Needle\": \"needle\"", "},", "\"other\": [ … ]",
                                        "},", "\"z\": \"no\"", "}"}));
    // The hit's spans keep the text's own case.
    QStringList hits;
    for (const auto &s : JsonViewModel::rowSpans(rows[3], deep.query()))
        if (s.hit) hits << s.text;
    EXPECT_EQ(hits, QStringList({"Need", "need"}));

    // "Collapse all" closed $.outer: the first tap takes it off the closed list (it stays open),
    // the second closes it although the search holds it open.
    deep.toggle("$.outer");
    EXPECT_EQ(deep.buildRows().size(), 9);
    deep.toggle("$.outer");
    EXPECT_EQ(deep.buildRows().size(), 4);
    deep.toggle("$.outer");
    deep.toggle("$.outer.inner");
    EXPECT_EQ(deep.buildRows().size(), 9) << "inner was closed by collapse all: the first tap keeps it open";
    deep.runSearch("  ");
    EXPECT_EQ(deep.matchCount(), 0);
    EXPECT_TRUE(deep.searchOpenPaths().isEmpty());

    JsonViewModel values = modelOf(R"([{"n":12.5},{"n":null},{"n":true},"ÄBC"])");
    const std::pair<const char *, int> queries[] = {{"12.5", 1}, {"null", 1}, {"tru", 1}, {"äb", 1}, {"n", 3}, {"[0]", 0}};
    for (const auto &[q, n] : queries) {
        values.runSearch(q);
        EXPECT_EQ(values.matchCount(), n) << q;
    }
}

TEST(JsonViewModelTest, PathsNameOneValueEachAndCopyingResolvesThem) {
    JsonViewModel m = modelOf(R"({"a.b":{"c":1},"a":{"b":2},"q\"[x]":"str","list":[[10,{"k":"v"}]],"plain name":"s"})");
    EXPECT_EQ(JsonViewModel::memberPath("$", "a.b"), R"($["a.b"])");
    EXPECT_EQ(JsonViewModel::memberPath("$", "q\"[x]"), R"($["q\"[x]"])");
    EXPECT_EQ(JsonViewModel::memberPath("$.data.items[0]", "name"), "$.data.items[0].name");
    const std::pair<QString, QString> table[] = {
        {"$[\"a.b\"].c", "1"},
        {"$.a.b", "2"},
        {"$[\"q\\\"[x]\"]", "str"},
        {"$.list[0][1].k", "v"},
        {"$.list[0][0]", "10"},
        {"$.plain name", "s"},
        {"$.nope", "null"},
        {"$.list[9]", "null"},
        {"$.list[x]", "null"},
        {"$.list[0", "null"},
        {"$.a.b.c", "null"},
        {"$a", "null"},
        {"$.list[0][1]", "{\n  \"k\": \"v\"\n}"},
    };
    for (const auto &[path, copied] : table) EXPECT_EQ(m.copyValueText(path), copied) << path.toStdString();
    const QStringList rowPaths = paths(m.buildRows());
    EXPECT_TRUE(rowPaths.contains(R"($["a.b"].c)"));
    m.toggle(R"($["a.b"])");
    EXPECT_TRUE(m.isOpen("$.a"));
    EXPECT_FALSE(m.isOpen(R"($["a.b"])"));

    JsonViewModel example = modelOf(kExample);
    EXPECT_EQ(example.copyValueText("$.b"), "[\n  true,\n  null\n]");
    EXPECT_EQ(example.copyValueText("$.b[1]"), "null");
    EXPECT_EQ(example.copyValueText("$"), "{\n  \"a\": 1,\n  \"b\": [\n    true,\n    null\n  ]\n}");
}

TEST(JsonViewModelTest, BodiesThatAreNotJsonGoToRawAndStayThere) {
    for (const QString &body : {QString(), QStringLiteral("42"), QStringLiteral("\"text\""), QStringLiteral("{broken"),
                                QStringLiteral("[").repeated(1001) + QStringLiteral("]").repeated(1001)}) {
        JsonViewModel m = modelOf(body);
        EXPECT_FALSE(m.isJson()) << body.left(20).toStdString();
        EXPECT_EQ(m.mode(), JsonViewMode::raw);
        EXPECT_EQ(m.prettyText(), body);
        EXPECT_TRUE(m.buildRows().isEmpty());
    }
    JsonViewModel m = modelOf(QStringLiteral("[").repeated(1000) + QStringLiteral("]").repeated(1000));
    EXPECT_TRUE(m.isJson()) << "deep but within the limit";

    JsonViewModel kept = modelOf(kExample);
    kept.setMode(JsonViewMode::pretty);
    kept.toggle("$.b");
    kept.runSearch("a");
    EXPECT_FALSE(kept.setBody(kExample)) << "the same body changes nothing";
    EXPECT_EQ(kept.query(), "a");
    EXPECT_TRUE(kept.setBody(R"({"c":[1]})"));
    EXPECT_EQ(kept.mode(), JsonViewMode::pretty);
    EXPECT_EQ(kept.query(), "");
    EXPECT_TRUE(kept.isOpen("$.b"));
    kept.setBody("plain text");
    EXPECT_EQ(kept.mode(), JsonViewMode::raw);
    kept.setBody(kExample);
    EXPECT_TRUE(kept.isJson());
    EXPECT_EQ(kept.mode(), JsonViewMode::raw);
}

TEST(JsonViewModelTest, NumbersAndStringsShowAsTheEncoderWritesThem) {
    JsonViewModel m = modelOf(R"([1.50,1e2,10,"a\"b\\c","line\nbreak"])");
    EXPECT_EQ(texts(m.buildRows()), QStringList({"[", "1.5,", "100.0,", "10,", "\"a\"b\\c\",", "\"line\nbreak\"", "]"}));
}

TEST(JsonViewModelTest, ThePrettyTextIsColouredByTheTokenPattern) {
    struct Expect {
        QString text;
        Tone tone;
    };
    const std::pair<QString, QList<Expect>> table[] = {
        {R"(  "name": 12,)", {{R"("name":)", Tone::key}, {"12", Tone::number}}},
        {R"(  "s" : "v\"x",)", {{R"("s" :)", Tone::key}, {R"("v\"x")", Tone::string}}},
        {"  true, false, null", {{"true", Tone::boolean}, {"false", Tone::boolean}, {"null", Tone::boolean}}},
        {"  -1.5e+3, 2E7, -x, 1.", {{"-1.5e+3", Tone::number}, {"2E7", Tone::number}, {"1", Tone::number}}},
        {"nullx xtrue", {}},
        {R"("open \)", {}},
    };
    for (const auto &[line, expected] : table) {
        const auto tokens = JsonViewModel::colorize(line);
        ASSERT_EQ(tokens.size(), expected.size()) << line.toStdString();
        for (int i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(line.mid(tokens[i].start, tokens[i].length), expected[i].text) << line.toStdString();
            EXPECT_EQ(tokens[i].tone, expected[i].tone) << line.toStdString();
        }
    }
}

} // namespace json_view_model_test
