// The migration generator's five targets over schema rows: each target's mapping table, its
// fixed lines, the escaping of quoted texts, and real parsers (php, node, tsc) on the output.
#include <gtest/gtest.h>

#include "domain/services/codegen/migration_generators.h"
#include "support/source_checkers.h"

namespace migration_generators_test {

namespace {

using namespace MigrationGenerators;

// A DESCRIBE row (MySQL names); a null default is left out.
Row describe(const QString &field, const QString &type, const QString &null = "YES", const QString &key = "",
             const std::optional<QString> &def = std::nullopt, const QString &extra = "") {
    Row r{{"Field", field}, {"Type", type}, {"Null", null}, {"Key", key}, {"Extra", extra}};
    r.set("Default", def ? QVariant(*def) : QVariant());
    return r;
}

// An information-schema row (PostgreSQL names).
Row info(const QString &name, const QString &type, const QString &nullable, const QString &key = "",
         const std::optional<QString> &def = std::nullopt) {
    Row r{{"column_name", name}, {"data_type", type}, {"is_nullable", nullable}, {"column_key", key}};
    if (def) r.set("column_default", *def);
    return r;
}

QStringList linesOf(const QString &text) {
    QStringList l = text.split('\n');
    EXPECT_EQ(l.last(), QString()) << "the text ends with a line feed";
    l.removeLast();
    return l;
}

struct LineCase {
    const char *label;
    Rows rows;
    QStringList present; // lines the output holds
    QStringList absent;  // lines it must not hold
};

void expectLines(const QString &framework, const std::vector<LineCase> &cases) {
    for (const LineCase &c : cases) {
        const QStringList lines = linesOf(buildMigrationCode("t", c.rows, framework));
        for (const QString &l : c.present) EXPECT_TRUE(lines.contains(l)) << c.label << ": missing [" << l.toStdString() << "]\n" << lines.join('\n').toStdString();
        for (const QString &l : c.absent) EXPECT_FALSE(lines.contains(l)) << c.label << ": unexpected [" << l.toStdString() << "]";
    }
}

} // namespace

TEST(MigrationGenerators, PascalCaseTable) {
    const std::vector<std::pair<const char *, const char *>> cases{
        {"user_roles", "UserRoles"}, {"order-items", "OrderItems"}, {"APIKeys", "Apikeys"},
        {"_tmp", "Tmp"},             {"public.user_roles", "Public.userRoles"}, {"", ""}};
    for (const auto &[in, out] : cases) EXPECT_EQ(toPascalCase(in), QString(out)) << in;
}

TEST(MigrationGenerators, EmptyRowListGivesTheFixedFrame) {
    EXPECT_EQ(toTypeOrm("t", {}), "import { Entity, PrimaryGeneratedColumn, Column } from 'typeorm';\n\n@Entity('t')\nexport class T {\n}\n");
    EXPECT_EQ(toPrisma("t", {}), "model T {\n\n  @@map(\"t\")\n}\n");
    EXPECT_EQ(toLaravel("t", {}),
              "<?php\n\nuse Illuminate\\Database\\Migrations\\Migration;\nuse Illuminate\\Database\\Schema\\Blueprint;\n"
              "use Illuminate\\Support\\Facades\\Schema;\n\nreturn new class extends Migration {\n    public function up(): void {\n"
              "        Schema::create('t', function (Blueprint $table) {\n        });\n    }\n\n    public function down(): void {\n"
              "        Schema::dropIfExists('t');\n    }\n};\n");
    EXPECT_EQ(toRawSql("t", {}), "CREATE TABLE `t` (\n) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;\n");
    EXPECT_EQ(buildMigrationCode("t", {describe("a", "int")}, "Doctrine"), QString());
}

TEST(MigrationGenerators, RawSqlFiveLines) {
    const Rows rows{describe("id", "int", "NO", "PRI", std::nullopt, "auto_increment"), describe("name", "varchar(20)", "YES", "", "x")};
    EXPECT_EQ(toRawSql("t", rows), "CREATE TABLE `t` (\n"
                                   "  `id` INT NOT NULL AUTO_INCREMENT,\n"
                                   "  `name` VARCHAR(20) DEFAULT 'x',\n"
                                   "  PRIMARY KEY (`id`)\n"
                                   ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;\n");
}

TEST(MigrationGenerators, RawSqlDefaultsAndNames) {
    const struct {
        const char *def;
        const char *clause; // what follows the type, or "" for none
    } cases[]{{"null", ""},
              {"", ""},
              {"O'Brien", " DEFAULT 'O''Brien'"},
              {"0", " DEFAULT '0'"},
              {"CURRENT_TIMESTAMP", " DEFAULT CURRENT_TIMESTAMP"},
              {"current_timestamp(6)", " DEFAULT current_timestamp(6)"},
              {"CURRENT_DATE", " DEFAULT CURRENT_DATE"},
              {"CURRENT_TIME", " DEFAULT CURRENT_TIME"},
              {"uuid()", " DEFAULT uuid()"},
              {"now() + 1", " DEFAULT 'now() + 1'"}};
    for (const auto &c : cases) {
        const QStringList lines = linesOf(toRawSql("t", {describe("c", "datetime", "YES", "", QString(c.def))}));
        EXPECT_EQ(lines[1], QString("  `c` DATETIME") + c.clause) << c.def;
    }
    EXPECT_EQ(linesOf(toRawSql("we`ird", {describe("a`b", "int", "YES", "PRI")}))[0], "CREATE TABLE `we``ird` (");
    EXPECT_EQ(linesOf(toRawSql("t", {describe("a`b", "int", "YES", "PRI")}))[2], "  PRIMARY KEY (`a``b`)");
}

TEST(MigrationGenerators, SequelizeTypeTable) {
    const struct {
        const char *type;
        const char *sequelize;
    } cases[]{{"bigint unsigned", "DataTypes.BIGINT"},
              {"tinyint(1)", "DataTypes.INTEGER"},
              {"smallint", "DataTypes.INTEGER"},
              {"varchar(64)", "DataTypes.STRING(64)"},
              {"varchar", "DataTypes.STRING(255)"},
              {"character varying(40)", "DataTypes.STRING"},
              {"longtext", "DataTypes.TEXT"},
              {"decimal(8,3)", "DataTypes.DECIMAL(10, 2)"},
              {"float", "DataTypes.FLOAT"},
              {"double", "DataTypes.DOUBLE"},
              {"boolean", "DataTypes.BOOLEAN"},
              {"datetime(6)", "DataTypes.DATE"},
              {"timestamp without time zone", "DataTypes.DATE"},
              {"date", "DataTypes.DATEONLY"},
              {"jsonb", "DataTypes.JSON"},
              {"enum('a','b')", "DataTypes.ENUM('a', 'b')"},
              {"ENUM('Active','Inactive')", "DataTypes.ENUM('active', 'inactive')"},
              {"uuid", "DataTypes.STRING"}};
    for (const auto &c : cases) {
        const QStringList lines = linesOf(toSequelize("t", {describe("c", c.type)}));
        EXPECT_EQ(lines[5], QString("      type: ") + c.sequelize + ",") << c.type;
    }
}

TEST(MigrationGenerators, SequelizeModel) {
    const QString text = toSequelize("order_items", {describe("id", "int", "NO", "PRI"), describe("note", "text")});
    EXPECT_EQ(text, "const { DataTypes } = require('sequelize');\n\n"
                    "module.exports = (sequelize) => {\n"
                    "  const OrderItems = sequelize.define('OrderItems', {\n"
                    "    id: {\n      type: DataTypes.INTEGER,\n      primaryKey: true,\n      autoIncrement: true,\n      allowNull: false,\n    },\n"
                    "    note: {\n      type: DataTypes.TEXT,\n    },\n"
                    "  }, {\n    tableName: 'order_items',\n    timestamps: true,\n    underscored: true,\n  });\n\n"
                    "  return OrderItems;\n};\n");
    EXPECT_TRUE(toSequelize("it's\\", {}).contains("    tableName: 'it\\'s\\\\',\n"));
}

TEST(MigrationGenerators, TypeOrmColumns) {
    expectLines("TypeORM", {
        {"int key", {describe("id", "int(11)", "NO", "PRI")}, {"  @PrimaryGeneratedColumn()", "  id: number;"}, {}},
        {"varchar key", {describe("code", "varchar(36)", "NO", "PRI")}, {"  @Column({ type: 'varchar' })", "  code: string;"}, {"  @PrimaryGeneratedColumn()"}},
        {"tinyint(1)", {describe("on", "tinyint(1)", "NO")}, {"  @Column({ type: 'boolean' })", "  on: boolean;"}, {}},
        {"nullable text", {describe("body", "mediumtext")}, {"  @Column({ type: 'text', nullable: true })"}, {}},
        {"decimal", {describe("p", "double", "NO")}, {"  @Column({ type: 'decimal' })", "  p: number;"}, {}},
        {"date", {describe("d", "date", "NO")}, {"  @Column({ type: 'timestamp' })", "  d: Date;"}, {}},
        {"json", {describe("j", "json", "NO")}, {"  @Column({ type: 'json' })", "  j: object;"}, {}},
        {"character varying", {info("n", "character varying", "NO")}, {"  @Column({ type: 'varchar' })", "  n: string;"}, {}},
        {"no Null, no Key", {Row{{"Field", "x"}, {"Type", "int"}}}, {"  @Column({ type: 'int', nullable: true })"}, {"  @PrimaryGeneratedColumn()"}},
    });
}

TEST(MigrationGenerators, PrismaColumns) {
    expectLines("Prisma", {
        {"int key", {describe("id", "int(11)", "NO", "PRI")}, {"  id  Int  @id  @default(autoincrement())  @map(\"id\")"}, {}},
        {"varchar key", {describe("code", "varchar(36)", "NO", "PRI")}, {"  code  String  @id  @map(\"code\")"}, {}},
        {"tinyint(1)", {describe("on", "tinyint(1)", "NO")}, {"  on  Boolean  @map(\"on\")"}, {}},
        {"created_at default", {describe("created_at", "timestamp", "NO", "", "CURRENT_TIMESTAMP")},
         {"  created_at  DateTime  @default(now())  @map(\"created_at\")"}, {}},
        {"null and empty defaults", {describe("a", "int", "NO", "", "null"), describe("b", "int", "NO", "", "")},
         {"  a  Int  @map(\"a\")", "  b  Int  @map(\"b\")"}, {}},
        {"quoted default", {describe("n", "varchar(9)", "YES", "", "say \"hi\"\\")}, {"  n  String?  @default(\"say \\\"hi\\\"\\\\\")  @map(\"n\")"}, {}},
        {"character varying", {info("n", "character varying", "YES")}, {"  n  String?  @map(\"n\")"}, {}},
        {"no Null, no Key", {Row{{"Field", "x"}, {"Type", "numeric"}}}, {"  x  Decimal?  @map(\"x\")"}, {}},
        {"json and float", {describe("j", "json", "NO"), describe("f", "float", "NO")}, {"  j  Json  @map(\"j\")", "  f  Float  @map(\"f\")"}, {}},
    });
}

TEST(MigrationGenerators, LaravelColumns) {
    const QString pre = "            $table->";
    expectLines("Laravel", {
        {"int id key", {describe("id", "int(11)", "NO", "PRI")}, {pre + "id();"}, {}},
        {"user_id key", {describe("user_id", "int(11)", "NO", "PRI")}, {pre + "integer('user_id');"}, {pre + "id();"}},
        {"varchar key", {describe("code", "varchar(36)", "NO", "PRI")}, {pre + "string('code', 36);"}, {}},
        {"tinyint(1)", {describe("on", "tinyint(1)", "NO")}, {pre + "boolean('on');"}, {}},
        {"timestamps", {describe("created_at", "timestamp", "YES"), describe("updated_at", "timestamp", "YES")},
         {pre + "timestamps();"}, {pre + "timestamp('created_at')->nullable();"}},
        {"created_at as date", {describe("created_at", "date", "NO")}, {pre + "date('created_at');", pre + "timestamps();"}, {}},
        {"enum lower-cased", {describe("status", "enum('Active','Inactive')", "NO")}, {pre + "enum('status', ['active', 'inactive']);"}, {}},
        {"varchar without length", {describe("s", "varchar", "NO")}, {pre + "string('s', 255);"}, {}},
        {"datetime(6)", {describe("at", "datetime(6)", "NO")}, {pre + "timestamp('at');"}, {}},
        {"pg timestamp", {info("at", "timestamp without time zone", "NO")}, {pre + "timestamp('at');"}, {}},
        {"pg time", {info("t", "time without time zone", "NO")}, {pre + "string('t');"}, {}},
        {"time", {info("t", "time", "NO")}, {pre + "time('t');"}, {}},
        {"character varying", {info("n", "character varying", "NO")}, {pre + "string('n');"}, {}},
        {"long text", {describe("b", "longtext", "YES")}, {pre + "longText('b')->nullable();"}, {}},
        {"decimal", {describe("p", "decimal(12,4)", "NO")}, {pre + "decimal('p', 10, 2);"}, {}},
        {"blob", {describe("b", "blob", "NO")}, {pre + "binary('b');"}, {}},
        {"uuid", {info("u", "uuid", "NO")}, {pre + "uuid('u');"}, {}},
        {"defaults", {describe("a", "int", "NO", "", "null"), describe("b", "int", "NO", "", ""), describe("c", "int", "NO", "", "7")},
         {pre + "integer('a');", pre + "integer('b');", pre + "integer('c')->default('7');"}, {}},
        {"escaped default", {describe("n", "varchar(20)", "NO", "", "O'Brien\\")}, {pre + "string('n', 20)->default('O\\'Brien\\\\');"}, {}},
        {"no Null, no Key", {Row{{"Field", "id"}, {"Type", "bigint"}}}, {pre + "bigInteger('id')->nullable();"}, {}},
    });
}

// A table with every awkward text: real parsers must accept each framework's file.
TEST(MigrationGenerators, OutputParsesWithTheLanguagesTools) {
    const Rows rows{describe("id", "bigint(20) unsigned", "NO", "PRI", std::nullopt, "auto_increment"),
                    describe("name", "varchar(100)", "YES", "", "O'Brien \\ \"x\""),
                    describe("status", "enum('Active','Inactive')", "NO", "", "Active"),
                    describe("price", "decimal(10,2)", "NO", "", "0.00"),
                    describe("meta", "json", "YES"),
                    describe("created_at", "timestamp", "NO", "", "current_timestamp()"),
                    describe("updated_at", "timestamp", "YES")};
    const QString table = "it's_orders";
    WF_EXPECT_PARSES(sourcecheck::php(toLaravel(table, rows)), toLaravel(table, rows));
    // Class names come from the table name unquoted, so the scripts get a plain one.
    WF_EXPECT_PARSES(sourcecheck::node(toSequelize("shop_orders", rows)), toSequelize("shop_orders", rows));
    WF_EXPECT_PARSES(sourcecheck::typeScript(toTypeOrm("shop_orders", rows), true), toTypeOrm("shop_orders", rows));
}

} // namespace migration_generators_test
