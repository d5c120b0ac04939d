// The code generator's column model: reading schema rows of any engine, the size split, the
// kinds, the table facts and the naming functions.
#include <gtest/gtest.h>

#include "domain/services/codegen/code_model.h"

namespace code_model_test {

namespace {

using namespace Codegen;

Row typed(const QString &type) { return Row{{"Field", "c"}, {"Type", type}}; }

} // namespace

TEST(CodegenColumn, SizeSplitTable) {
    const struct {
        const char *type;
        const char *base;
        std::optional<int> length, precision, scale;
    } cases[]{{"decimal(10)", "decimal", 10, {}, {}},
              {"decimal(10,2)", "decimal", {}, 10, 2},
              {" DECIMAL ( 12 , 4 ) ", "decimal", {}, 12, 4},
              {"int(11) unsigned", "int", 11, {}, {}},
              {"int unsigned zerofill", "int", {}, {}, {}},
              {"character varying(40)", "character varying", 40, {}, {}},
              {"enum('a','b')", "enum('a','b')", {}, {}, {}},
              {"nvarchar(max)", "nvarchar(max)", {}, {}, {}},
              {"timestamp without time zone", "timestamp without time zone", {}, {}, {}}};
    for (const auto &c : cases) {
        const Col col = Col::fromRow(typed(c.type));
        EXPECT_EQ(col.baseType, QString(c.base)) << c.type;
        EXPECT_EQ(col.length, c.length) << c.type;
        EXPECT_EQ(col.precision, c.precision) << c.type;
        EXPECT_EQ(col.scale, c.scale) << c.type;
    }
}

TEST(CodegenColumn, RowKeysAndFlags) {
    const struct {
        const char *label;
        Row row;
        QString name;
        bool nullable, primary, autoIncrement;
        QString defaultValue;
    } cases[]{
        {"mysql auto_increment", Row{{"Field", "id"}, {"Type", "int"}, {"Null", "NO"}, {"Key", "PRI"}, {"Extra", "AUTO_INCREMENT"}},
         "id", false, true, true, ""},
        {"postgres nextval", Row{{"column_name", "id"}, {"data_type", "integer"}, {"is_nullable", "NO"}, {"column_key", "PRI"},
                                 {"column_default", "nextval('t_id_seq'::regclass)"}},
         "id", false, true, true, "nextval('t_id_seq'::regclass)"},
        {"schema-less placeholder", Row{{"Field", "-"}, {"Type", "-"}, {"Null", "-"}, {"Key", "-"}}, "-", true, false, false, ""},
        {"PRIMARY contains PRI", Row{{"Field", "k"}, {"Key", "primary"}}, "k", true, true, false, ""},
        {"lower-case no", Row{{"name", "n"}, {"Null", "no"}}, "n", false, false, false, ""},
        {"empty text is a value", Row{{"Field", "a"}, {"Default", ""}, {"column_default", "x"}}, "a", true, false, false, ""},
        {"null falls through", Row{{"Field", QVariant()}, {"column_name", "b"}, {"Default", QVariant()}, {"column_default", "5"}},
         "b", true, false, false, "5"},
    };
    for (const auto &c : cases) {
        const Col col = Col::fromRow(c.row);
        EXPECT_EQ(col.name, c.name) << c.label;
        EXPECT_EQ(col.nullable, c.nullable) << c.label;
        EXPECT_EQ(col.primaryKey, c.primary) << c.label;
        EXPECT_EQ(col.autoIncrement, c.autoIncrement) << c.label;
        EXPECT_EQ(col.defaultValue, c.defaultValue) << c.label;
    }
    // Without a type the column is text.
    EXPECT_EQ(Col::fromRow(Row{{"Field", "x"}}).kind(), Kind::Text);
    EXPECT_EQ(Col::fromRow(Row{{"Field", "-"}, {"Type", "-"}}).kind(), Kind::String);
}

TEST(CodegenColumn, KindTable) {
    const std::vector<std::pair<const char *, Kind>> cases{
        {"tinyint(1)", Kind::Bool},      {"tinyint(4)", Kind::Int},         {"tinyint", Kind::Int},
        {"boolean", Kind::Bool},         {"bigint(20) unsigned", Kind::BigInt}, {"int8", Kind::BigInt},
        {"bigserial", Kind::BigInt},     {"smallserial", Kind::Int},        {"serial", Kind::Int},
        {"mediumint", Kind::Int},        {"year", Kind::Int},               {"int4", Kind::Int},
        {"decimal(10,2)", Kind::Decimal}, {"numeric", Kind::Decimal},       {"money", Kind::Decimal},
        {"double precision", Kind::Double}, {"real", Kind::Double},         {"float8", Kind::Double},
        {"timestamp without time zone", Kind::DateTime}, {"timestamptz", Kind::DateTime},
        {"datetime(6)", Kind::DateTime}, {"date", Kind::Date},              {"time with time zone", Kind::Time},
        {"jsonb", Kind::Json},           {"uuid", Kind::Uuid},              {"longtext", Kind::Text},
        {"longblob", Kind::Text},        {"bytea", Kind::Text},             {"character varying", Kind::String},
        {"varchar(255)", Kind::String},  {"char(36)", Kind::String},        {"enum('a','b')", Kind::String},
        {"bit(1)", Kind::String}};
    for (const auto &[type, kind] : cases) EXPECT_EQ(kindName(Col::fromRow(typed(type)).kind()), kindName(kind)) << type;
}

TEST(CodegenColumn, TableFacts) {
    const auto cols = [](std::initializer_list<const char *> names) {
        Rows rows;
        for (const char *n : names) rows << Row{{"Field", n}, {"Key", QString(n) == "code" ? "PRI" : ""}};
        rows << Row{{"Type", "int"}}; // nameless: dropped
        return columnsFromRows(rows);
    };
    EXPECT_EQ(cols({"a"}).size(), 1);
    EXPECT_FALSE(hasTimestamps(cols({"id", "updated_at"})));
    EXPECT_FALSE(hasTimestamps(cols({"created_at"})));
    EXPECT_TRUE(hasTimestamps(cols({"updated_at", "created_at"})));
    EXPECT_FALSE(hasTimestamps(cols({"Created_at", "updated_at"})));
    EXPECT_TRUE(hasSoftDelete(cols({"deleted_at"})));
    EXPECT_EQ(pk(cols({"a"})), nullptr);
    const QList<Col> keyed = cols({"a", "code"});
    ASSERT_NE(pk(keyed), nullptr);
    EXPECT_EQ(pk(keyed)->name, "code");
    EXPECT_TRUE(columnsFromRows({Row{{"Type", "int"}}}).isEmpty());
}

TEST(CodegenNames, StudlyCamelSingularClassName) {
    const std::vector<std::pair<const char *, const char *>> studlies{
        {"user_id", "UserId"}, {"userID", "UserID"}, {"ORDER_items", "ORDERItems"}, {"2fa_codes", "2faCodes"}, {"__--", ""}};
    for (const auto &[in, out] : studlies) EXPECT_EQ(studly(in), QString(out)) << in;
    const std::vector<std::pair<const char *, const char *>> camels{{"created_at", "createdAt"}, {"ID", "iD"}, {"_", ""}};
    for (const auto &[in, out] : camels) EXPECT_EQ(camel(in), QString(out)) << in;
    const std::vector<std::pair<const char *, const char *>> singulars{
        {"categories", "category"}, {"classes", "class"}, {"branches", "branch"}, {"dishes", "dish"}, {"boxes", "box"},
        {"quizzes", "quizz"},       {"address", "address"}, {"users", "user"},    {"status", "statu"}, {"people", "people"},
        {"data", "data"},           {"s", "s"},           {"x", "x"},             {"as", "a"},         {"USERS", "USER"},
        {"Categories", "Category"}};
    for (const auto &[in, out] : singulars) EXPECT_EQ(singular(in), QString(out)) << in;
    const std::vector<std::pair<const char *, const char *>> classes{
        {"order_items", "OrderItem"}, {"categories", "Category"}, {"user-profiles", "UserProfile"}, {"public.users", "PublicUser"}};
    for (const auto &[in, out] : classes) EXPECT_EQ(className(in), QString(out)) << in;
}

} // namespace code_model_test
