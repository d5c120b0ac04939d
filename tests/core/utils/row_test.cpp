#include <gtest/gtest.h>

#include <QVariantList>

#include "core/utils/row.h"
#include "domain/services/db/base_session.h"

namespace row_test {

namespace {

// Every kind of value a row holds comes back as it went in: type, null-ness and text.
TEST(Row, ValuesComeBackAsTheyWentIn) {
    const QVariant values[] = {
        QString("plain ascii"),
        QString(""),
        QString(),
        QString::fromUtf8("Grüße 🚀"),
        QString("x") + QChar(0) + "y",
        QVariant(),
        QVariant(QMetaType(QMetaType::QString)),
        QByteArray("\x00\xff", 2),
        qlonglong(42),
        QVariantList{1, "a"},
    };
    QStringList names;
    for (int i = 0; i < int(std::size(values)); ++i) names << "c" + QString::number(i);
    Row::Builder b(names);
    b.addUtf8("z", 1); // a first row, so the builder is reused for the second
    for (int i = 1; i < names.size(); ++i) b.addNull();
    const Row first = b.take();
    for (const QVariant &v : values) b.addValue(v);
    const Row row = b.take();
    ASSERT_EQ(row.size(), names.size());
    EXPECT_EQ(first.value("c0").toString(), "z");
    for (int i = 0; i < names.size(); ++i) {
        const QVariant got = row.value(names[i]);
        SCOPED_TRACE(i);
        EXPECT_EQ(got.typeId(), values[i].typeId());
        EXPECT_EQ(got.isNull(), values[i].isNull());
        EXPECT_EQ(got.isValid(), values[i].isValid());
        EXPECT_EQ(got, values[i]);
        if (values[i].typeId() == QMetaType::QString) {
            EXPECT_EQ(got.toString().isNull(), values[i].toString().isNull());
        }
    }
    EXPECT_TRUE(row.isNull("c5"));
    EXPECT_TRUE(row.isNull("c6"));
    EXPECT_FALSE(row.isNull("c1"));
    EXPECT_TRUE(row.isNull("missing"));
    EXPECT_EQ(row.textOr("c5", "fallback"), "fallback");
    EXPECT_EQ(row.textCellAt(0).ascii ? QString::fromLatin1(row.textCellAt(0).ascii, row.textCellAt(0).size) : QString(),
              "plain ascii");
    EXPECT_NE(row.textCellAt(3).utf16, nullptr) << "non-ASCII text keeps UTF-16";
    EXPECT_EQ(row.textCellAt(7).ascii, nullptr) << "bytes are not text";
}

TEST(Row, EditsKeepColumnOrder) {
    Row row{{"a", "1"}, {"b", QString::fromUtf8("ü")}, {"c", QVariant()}};
    row.set("b", "2");
    row.set("d", QByteArray("x"));
    row.remove("a");
    EXPECT_EQ(row.columns(), QStringList({"b", "c", "d"}));
    EXPECT_EQ(row.text("b"), "2");
    EXPECT_EQ(row.value("d"), QVariant(QByteArray("x")));
    EXPECT_EQ(row, (Row{{"b", "2"}, {"c", QVariant()}, {"d", QByteArray("x")}}));
    const auto entries = row.entries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[2].first, "d");
}

// Two columns of one name: one entry, at the first one's place, with the later value.
TEST(Row, ResultColumnsOfOneNameKeepTheLaterValue) {
    const ResultColumns columns({"id", "name", "id"});
    Row::Builder b = columns.builder();
    b.addAscii("1", 1);
    b.addUtf8("n", 1);
    b.addAscii("2", 1);
    const Row row = columns.take(b);
    EXPECT_EQ(row.columns(), QStringList({"id", "name"}));
    EXPECT_EQ(row.text("id"), "2");
}

} // namespace

} // namespace row_test
