// The filter editor offscreen: the kind chips each data type offers, and what "Terapkan"
// makes of the typed fields (a cleared or unreadable bound, NaN and Infinity, the N field, a
// top-N filter switched to picking values, no measures), and "Batal".
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "presentation/screens/dbi/dbi_filter_editor.h"

namespace dbi_filter_editor_test {

namespace {

DbiField fieldOf(DbiDataType type) {
    const bool number = type == DbiDataType::number;
    return DbiField{"col", "t", number ? DbiRole::measure : DbiRole::dimension, type};
}

DbiFilterDef filterOf(DbiDataType type, DbiFilterKind kind) {
    DbiFilterDef f;
    f.field = fieldOf(type);
    f.kind = kind;
    return f;
}

const QList<DbiField> kMeasures{{"amount", "decimal", DbiRole::measure, DbiDataType::number},
                                {"qty", "int", DbiRole::measure, DbiDataType::number}};

class FilterEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(1280, 860);
        host.show();
    }
    _FilterEditorDialog *editor(const DbiFilterDef &f, const QStringList &values = {}, const QList<DbiField> &measures = kMeasures) {
        auto *d = new _FilterEditorDialog(&host, f, values, measures);
        d->open();
        return d;
    }
    void type(_FilterEditorDialog *d, const char *field, const QString &text) {
        auto *edit = d->findChild<QLineEdit *>(field);
        ASSERT_TRUE(edit) << field;
        edit->setText(text);
    }
    QWidget host;
};

} // namespace

TEST_F(FilterEditorTest, EachDataTypeOffersItsKindThenTopN) {
    const struct {
        DbiDataType type;
        DbiFilterKind kind;
        QStringList chips;
    } cases[] = {
        {DbiDataType::number, DbiFilterKind::range, {"Rentang", "Top-N"}},
        {DbiDataType::date, DbiFilterKind::dateRange, {"Rentang tanggal", "Top-N"}},
        {DbiDataType::text, DbiFilterKind::inList, {"Pilih nilai", "Top-N"}},
        {DbiDataType::boolean, DbiFilterKind::inList, {"Pilih nilai", "Top-N"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(dbi::valueName(c.type).toStdString());
        auto *d = editor(filterOf(c.type, c.kind));
        QStringList shown;
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->objectName().startsWith("dbiFilterKind:")) shown << b->text();
        EXPECT_EQ(shown, c.chips);
        EXPECT_TRUE(d->findChild<QPushButton *>("dbiFilterKind:" + dbi::valueName(c.kind))->isChecked());
        d->close();
    }
}

TEST_F(FilterEditorTest, ApplyReadsOnlyTheCurrentKindsFields) {
    DbiFilterDef ranged = filterOf(DbiDataType::number, DbiFilterKind::range);
    ranged.rangeMin = 10;
    ranged.rangeMax = 20;
    ranged.values = {"kept"};
    const struct {
        const char *what;
        const char *min;
        const char *max;
        std::optional<double> lo;
        std::optional<double> hi;
        const char *summary;
    } cases[] = {
        {"both kept", nullptr, nullptr, 10.0, 20.0, "10.0 \u2026 20.0"},
        {"a cleared Min is no lower bound", "", nullptr, {}, 20.0, "\u2212\u221E \u2026 20.0"},
        {"abc in Max is no upper bound", nullptr, "abc", 10.0, {}, "10.0 \u2026 \u221E"},
        {"Infinity and NaN are no bound", "-Infinity", "NaN", {}, {}, "\u2212\u221E \u2026 \u221E"},
        {"Infinity as an upper bound", " 2.5 ", "Infinity", 2.5, {}, "2.5 \u2026 \u221E"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto *d = editor(ranged);
        EXPECT_EQ(d->findChild<QLineEdit *>("dbiFilterMin")->text(), "10.0");
        if (c.min) type(d, "dbiFilterMin", c.min);
        if (c.max) type(d, "dbiFilterMax", c.max);
        const DbiFilterDef out = d->applied();
        EXPECT_EQ(out.kind, DbiFilterKind::range);
        EXPECT_EQ(out.rangeMin, c.lo);
        EXPECT_EQ(out.rangeMax, c.hi);
        EXPECT_EQ(out.summary(), c.summary);
        EXPECT_EQ(out.values, QStringList{"kept"}); // another kind's member stays
        d->close();
    }

    const struct {
        const char *n;
        int topN;
    } ns[] = {{"", 10}, {"5.5", 10}, {"-3", -3}, {"25", 25}};
    for (const auto &c : ns) {
        SCOPED_TRACE(c.n);
        auto *d = editor(ranged);
        d->findChild<QPushButton *>("dbiFilterKind:topN")->click();
        type(d, "dbiFilterTopN", c.n);
        const DbiFilterDef out = d->applied();
        EXPECT_EQ(out.kind, DbiFilterKind::topN);
        EXPECT_EQ(out.topN, c.topN);
        EXPECT_EQ(out.topNMeasure, "amount"); // the first measure when none was set
        EXPECT_EQ(out.rangeMin, 10.0);        // the range stays as it was
        d->close();
    }
}

TEST_F(FilterEditorTest, TextsAndSelectionsSurviveKindSwitches) {
    // A text filter opened as top-N: picking values shows none (none were fetched) and keeps
    // the stored ones.
    DbiFilterDef ranked = filterOf(DbiDataType::text, DbiFilterKind::topN);
    ranked.values = {"North", "South"};
    auto *d = editor(ranked);
    type(d, "dbiFilterTopN", "3");
    d->findChild<QPushButton *>("dbiFilterKind:inList")->click();
    EXPECT_TRUE(d->findChild<QLabel *>("dbiFilterNoValues")->isVisible());
    EXPECT_EQ(d->findChild<QLabel *>("dbiFilterNoValues")->text(), "Tidak ada nilai untuk dipilih.");
    d->findChild<QPushButton *>("dbiFilterKind:topN")->click();
    EXPECT_EQ(d->findChild<QLineEdit *>("dbiFilterTopN")->text(), "3");
    d->findChild<QPushButton *>("dbiFilterKind:inList")->click();
    DbiFilterDef out = d->applied();
    EXPECT_EQ(out.kind, DbiFilterKind::inList);
    EXPECT_EQ(out.values, (QStringList{"North", "South"}));
    EXPECT_EQ(out.topN, 10); // top-N's own field is not read for another kind
    d->close();

    // Checked values: the invisible selection first, then in checking order; re-checking moves
    // a value to the end.
    DbiFilterDef picked = filterOf(DbiDataType::text, DbiFilterKind::inList);
    picked.values = {"Gone", "East"};
    d = editor(picked, {"East", "North", "West"});
    QHash<QString, QCheckBox *> boxes;
    for (QCheckBox *b : d->findChildren<QCheckBox *>("dbiFilterValue")) boxes.insert(b->property("value").toString(), b);
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_TRUE(boxes["East"]->isChecked());
    EXPECT_FALSE(boxes["North"]->isChecked());
    boxes["West"]->setChecked(true);
    boxes["North"]->setChecked(true);
    boxes["East"]->setChecked(false);
    boxes["East"]->setChecked(true);
    EXPECT_EQ(d->applied().values, (QStringList{"Gone", "West", "North", "East"}));
    d->close();
}

TEST_F(FilterEditorTest, WithoutMeasuresTheRankingMeasureStaysAbsent) {
    auto *d = editor(filterOf(DbiDataType::text, DbiFilterKind::topN), {}, {});
    EXPECT_EQ(d->findChild<QComboBox *>("dbiFilterMeasure")->count(), 0);
    auto *agg = d->findChild<QComboBox *>("dbiFilterAgg");
    QStringList aggs;
    for (int i = 0; i < agg->count(); ++i) aggs << agg->itemText(i);
    EXPECT_EQ(aggs, (QStringList{"SUM", "AVG", "COUNT", "MAX", "MIN"}));
    const DbiFilterDef out = d->applied();
    EXPECT_FALSE(out.topNMeasure);
    EXPECT_EQ(out.topNAgg, DbiAgg::sum);
    d->close();
}

TEST_F(FilterEditorTest, CancelAnswersNothingAfterChanges) {
    DbiFilterDef ranged = filterOf(DbiDataType::number, DbiFilterKind::range);
    ranged.rangeMin = 1;
    for (const char *how : {"Batal", "Escape"}) {
        SCOPED_TRACE(how);
        const QFuture<std::optional<DbiFilterDef>> answer = _FilterEditorDialog::ask(&host, ranged, {}, kMeasures);
        _FilterEditorDialog *d = host.findChild<_FilterEditorDialog *>();
        ASSERT_TRUE(d);
        type(d, "dbiFilterMin", "99");
        d->findChild<QPushButton *>("dbiFilterKind:topN")->click();
        if (QString(how) == "Batal") {
            auto *cancel = d->findChild<QPushButton *>("dialogCancel");
            EXPECT_EQ(cancel->text(), "Batal");
            cancel->click();
        } else {
            d->close();
        }
        ASSERT_TRUE(async::waitFor(answer, 5000));
        EXPECT_FALSE(async::take(answer));
        QTest::qWait(10);
        delete host.findChild<_FilterEditorDialog *>();
    }
}

} // namespace dbi_filter_editor_test
