// The code generator's eight targets: goldens for a small table, the Laravel rules on a table
// made to hold every awkward default, the per-column tables of the generators, and the real
// tools (php, gofmt, tsc, python3 with SQLAlchemy) on every output.
#include <gtest/gtest.h>

#include "domain/services/codegen/code_generators.h"
#include "support/source_checkers.h"

namespace code_generators_test {

namespace {

using namespace Codegen;

Row col(const QString &field, const QString &type, const QString &null = "YES", const QString &key = "", const QString &def = "",
        const QString &extra = "") {
    return Row{{"Field", field}, {"Type", type}, {"Null", null}, {"Key", key}, {"Default", def}, {"Extra", extra}};
}

// A bigint auto-increment id, a nullable varchar(100) title, a NOT NULL timestamp created_at.
CodeGenerator posts() {
    return CodeGenerator("posts", columnsFromRows({col("id", "bigint(20)", "NO", "PRI", "", "auto_increment"),
                                                   col("title", "varchar(100)"), col("created_at", "timestamp", "NO")}));
}

// A uuid key, jsonb, a sequence default and timestamp without time zone (information-schema rows).
CodeGenerator devices() {
    const auto pg = [](const QString &n, const QString &t, const QString &nullable, const QString &key, const QString &def) {
        return Row{{"column_name", n}, {"data_type", t}, {"is_nullable", nullable}, {"column_key", key}, {"column_default", def}};
    };
    return CodeGenerator("devices", columnsFromRows({pg("id", "uuid", "NO", "PRI", "gen_random_uuid()"), pg("data", "jsonb", "YES", "", ""),
                                                     pg("seq", "integer", "NO", "", "nextval('devices_seq_seq'::regclass)"),
                                                     pg("seen_at", "timestamp without time zone", "YES", "", "CURRENT_TIMESTAMP")}));
}

// The Laravel rules: soft deletes, foreign ids by suffix, and every kind of default.
CodeGenerator articles(const QString &password = "marigold") {
    return CodeGenerator("articles",
                         columnsFromRows({col("id", "bigint(20) unsigned", "NO", "PRI", "", "auto_increment"),
                                          col("author_id", "bigint(20) unsigned"), col("Author_ID", "int(11)", "NO"),
                                          col("title", "varchar(200)", "NO", "", "O'Brien"), col("is_public", "boolean", "NO", "", "true"),
                                          col("flag", "tinyint(1)", "NO", "", "1"), col("score", "decimal(8,2)", "NO", "", "-1.5"),
                                          col("views", "int(11)", "NO", "", "0"), col("published_at", "datetime", "YES", "", "CURRENT_TIMESTAMP"),
                                          col("synced_at", "timestamp", "YES", "", "now()"), col("note", "text", "YES", "", "NULL"),
                                          col("password", "varchar(60)", "NO"), col("created_at", "timestamp"), col("updated_at", "timestamp"),
                                          col("deleted_at", "timestamp")}),
                         password);
}

Col one(const Row &row) { return Col::fromRow(row); }

} // namespace

TEST(CodeGenerators, PostsGoldens) {
    const CodeGenerator g = posts();
    EXPECT_EQ(g.genEloquent(), "<?php\n\nnamespace App\\Models;\n\nuse Illuminate\\Database\\Eloquent\\Model;\n"
                               "use Illuminate\\Database\\Eloquent\\Factories\\HasFactory;\n\nclass Post extends Model\n{\n"
                               "    use HasFactory;\n\n    protected $table = 'posts';\n    public $timestamps = false;\n\n"
                               "    protected $fillable = [\n        'title',\n    ];\n\n}\n");
    EXPECT_EQ(g.genMigration(), "<?php\n\nuse Illuminate\\Database\\Migrations\\Migration;\nuse Illuminate\\Database\\Schema\\Blueprint;\n"
                                "use Illuminate\\Support\\Facades\\Schema;\n\nreturn new class extends Migration\n{\n"
                                "    public function up(): void\n    {\n        Schema::create('posts', function (Blueprint $table) {\n"
                                "            $table->id();\n            $table->string('title', 100)->nullable();\n        });\n    }\n\n"
                                "    public function down(): void\n    {\n        Schema::dropIfExists('posts');\n    }\n};\n");
    EXPECT_EQ(g.genFactory(), "<?php\n\nnamespace Database\\Factories;\n\nuse App\\Models\\Post;\n"
                              "use Illuminate\\Database\\Eloquent\\Factories\\Factory;\n\nclass PostFactory extends Factory\n{\n"
                              "    protected $model = Post::class;\n\n    public function definition(): array\n    {\n        return [\n"
                              "            'title' => fake()->sentence(3),\n        ];\n    }\n}\n");
    EXPECT_EQ(g.genPrisma(), "model Post {\n  id         BigInt  @id @default(autoincrement())\n  title      String?\n"
                             "  created_at DateTime\n\n  @@map(\"posts\")\n}\n");
    EXPECT_EQ(g.genTypeScript(), "export interface Post {\n  id: number;\n  title?: string | null;\n  created_at: Date;\n}\n");
    EXPECT_EQ(g.genDart(), "class Post {\n  final int id;\n  final String? title;\n  final DateTime createdAt;\n\n  Post({\n"
                           "    required this.id,\n    this.title,\n    required this.createdAt,\n  });\n\n"
                           "  factory Post.fromJson(Map<String, dynamic> json) =>\n      Post(\n"
                           "        id: (json['id'] as num).toInt(),\n        title: json['title']?.toString(),\n"
                           "        createdAt: DateTime.parse(json['created_at'].toString()),\n      );\n\n"
                           "  Map<String, dynamic> toJson() => {\n        'id': id,\n        'title': title,\n"
                           "        'created_at': createdAt.toIso8601String(),\n      };\n}\n");
    EXPECT_EQ(g.genGo(), "package models\n\nimport (\n\t\"time\"\n)\n\ntype Post struct {\n"
                         "\tId        int64     `db:\"id\" json:\"id\"`\n\tTitle     *string   `db:\"title\" json:\"title\"`\n"
                         "\tCreatedAt time.Time `db:\"created_at\" json:\"created_at\"`\n}\n");
    EXPECT_EQ(g.genSqlAlchemy(), "from sqlalchemy import Column, BigInteger, DateTime, String\nfrom sqlalchemy.orm import declarative_base\n\n"
                                 "Base = declarative_base()\n\n\nclass Post(Base):\n    __tablename__ = 'posts'\n\n"
                                 "    id = Column(BigInteger, primary_key=True, autoincrement=True)\n"
                                 "    title = Column(String(100), nullable=True)\n    created_at = Column(DateTime, nullable=False)\n");
}

TEST(CodeGenerators, DevicesKeyLines) {
    const CodeGenerator g = devices();
    const struct {
        QString text;
        QStringList lines;
    } cases[]{{g.genPrisma(), {"  id      String  @id @default(uuid())", "  data    Json?", "  seq     Int", "  seen_at DateTime?  @default(now())"}},
              {g.genGo(), {"import (", "\t\"encoding/json\"", "\t\"time\"", "\tData   json.RawMessage `db:\"data\" json:\"data\"`",
                           "\tSeenAt *time.Time      `db:\"seen_at\" json:\"seen_at\"`"}},
              {g.genEloquent(), {"    public $incrementing = false;", "    protected $keyType = 'string';", "        'data' => 'array',",
                                 "        'seen_at' => 'datetime',"}},
              {g.genMigration(), {"            $table->uuid('id')->primary()->default('gen_random_uuid()');",
                                  "            $table->integer('seq');", "            $table->dateTime('seen_at')->nullable()->useCurrent();"}},
              {g.genDart(), {"  final Map<String, dynamic>? data;", "        data: json['data'] as Map<String, dynamic>?,",
                             "        seenAt: json['seen_at'] == null ? null : DateTime.parse(json['seen_at'].toString()),",
                             "        'seen_at': seenAt?.toIso8601String(),"}},
              {g.genTypeScript(), {"  data?: Record<string, unknown> | null;", "  seen_at?: Date | null;"}},
              {g.genSqlAlchemy(), {"from sqlalchemy import Column, DateTime, Integer, JSON, String", "    id = Column(String, primary_key=True)"}}};
    for (const auto &c : cases)
        for (const QString &l : c.lines) EXPECT_TRUE(c.text.split('\n').contains(l)) << "missing [" << l.toStdString() << "] in\n" << c.text.toStdString();
    EXPECT_FALSE(g.genEloquent().contains("$primaryKey"));
}

TEST(CodeGenerators, ArticlesLaravelGoldens) {
    const CodeGenerator g = articles("it's \\ ok");
    EXPECT_EQ(g.genMigration(), "<?php\n\nuse Illuminate\\Database\\Migrations\\Migration;\nuse Illuminate\\Database\\Schema\\Blueprint;\n"
                                "use Illuminate\\Support\\Facades\\Schema;\n\nreturn new class extends Migration\n{\n"
                                "    public function up(): void\n    {\n        Schema::create('articles', function (Blueprint $table) {\n"
                                "            $table->id();\n"
                                "            $table->foreignId('author_id')->nullable();\n"
                                "            $table->integer('Author_ID');\n"
                                "            $table->string('title', 200)->default('O\\'Brien');\n"
                                "            $table->boolean('is_public')->default(true);\n"
                                "            $table->boolean('flag')->default(1);\n"
                                "            $table->decimal('score', 8, 2)->default(-1.5);\n"
                                "            $table->integer('views')->default(0);\n"
                                "            $table->dateTime('published_at')->nullable()->useCurrent();\n"
                                "            $table->dateTime('synced_at')->nullable()->useCurrent();\n"
                                "            $table->text('note')->nullable();\n"
                                "            $table->string('password', 60);\n"
                                "            $table->timestamps();\n            $table->softDeletes();\n        });\n    }\n\n"
                                "    public function down(): void\n    {\n        Schema::dropIfExists('articles');\n    }\n};\n");
    EXPECT_EQ(g.genFactory(), "<?php\n\nnamespace Database\\Factories;\n\nuse App\\Models\\Article;\n"
                              "use Illuminate\\Database\\Eloquent\\Factories\\Factory;\n\nclass ArticleFactory extends Factory\n{\n"
                              "    protected $model = Article::class;\n\n    public function definition(): array\n    {\n        return [\n"
                              "            'author_id' => fake()->randomNumber(),\n            'Author_ID' => fake()->randomNumber(),\n"
                              "            'title' => fake()->sentence(3),\n            'is_public' => fake()->boolean(),\n"
                              "            'flag' => fake()->boolean(),\n            'score' => fake()->randomFloat(2, 0, 1000),\n"
                              "            'views' => fake()->randomNumber(),\n            'published_at' => fake()->dateTime(),\n"
                              "            'synced_at' => fake()->dateTime(),\n            'note' => fake()->text(),\n"
                              "            'password' => bcrypt('it\\'s \\\\ ok'),\n        ];\n    }\n}\n");
    EXPECT_EQ(g.genEloquent(), "<?php\n\nnamespace App\\Models;\n\nuse Illuminate\\Database\\Eloquent\\Model;\n"
                               "use Illuminate\\Database\\Eloquent\\Factories\\HasFactory;\nuse Illuminate\\Database\\Eloquent\\SoftDeletes;\n\n"
                               "class Article extends Model\n{\n    use HasFactory, SoftDeletes;\n\n    protected $table = 'articles';\n\n"
                               "    protected $fillable = [\n        'author_id',\n        'Author_ID',\n        'title',\n        'is_public',\n"
                               "        'flag',\n        'score',\n        'views',\n        'published_at',\n        'synced_at',\n"
                               "        'note',\n        'password',\n    ];\n\n    protected $casts = [\n        'author_id' => 'integer',\n"
                               "        'Author_ID' => 'integer',\n        'is_public' => 'boolean',\n        'flag' => 'boolean',\n"
                               "        'score' => 'decimal:2',\n        'views' => 'integer',\n        'published_at' => 'datetime',\n"
                               "        'synced_at' => 'datetime',\n    ];\n}\n");
    EXPECT_TRUE(articles().genFactory().contains("'password' => bcrypt('marigold'),"));
}

TEST(CodeGenerators, MigrationLineTable) {
    const struct {
        Row row;
        const char *line;
    } cases[]{{col("user_no", "bigint", "NO", "PRI", "", "auto_increment"), "$table->id('user_no');"},
              {col("id", "int", "NO", "PRI", "5", "auto_increment"), "$table->id();"},
              {col("code", "int", "NO", "PRI"), "$table->integer('code')->primary();"},
              {col("n", "serial", "NO", "", "nextval('s')"), "$table->integer('n');"},
              {col("owner_id", "int", "NO", "PRI"), "$table->integer('owner_id')->primary();"},
              {col("price", "decimal", "NO"), "$table->decimal('price', 8, 2);"},
              {col("ratio", "double precision", "YES"), "$table->double('ratio')->nullable();"},
              {col("on", "boolean", "NO", "", "yes"), "$table->boolean('on')->default(false);"},
              {col("on", "boolean", "NO", "", "TRUE"), "$table->boolean('on')->default(true);"},
              {col("at", "time", "NO"), "$table->time('at');"},
              {col("d", "date", "NO", "", "now()"), "$table->date('d')->useCurrent();"},
              {col("s", "char(2)", "NO", "", " a "), "$table->string('s', 2)->default('a');"},
              {col("s", "enum('a','b')", "NO", "", "a\\"), "$table->string('s')->default('a\\\\');"}};
    for (const auto &c : cases) EXPECT_EQ(CodeGenerator::migrationLine(one(c.row)), QString(c.line)) << c.line;
}

TEST(CodeGenerators, FakeForTable) {
    const CodeGenerator g = posts();
    const struct {
        Row row;
        const char *fake;
    } cases[]{{col("email_verified_at", "timestamp"), "fake()->safeEmail()"}, {col("name", "varchar(9)"), "fake()->name()"},
              {col("last_name", "varchar(9)"), "fake()->name()"},         {col("username", "int"), "fake()->randomNumber()"},
              {col("FullName", "text"), "fake()->name()"},                {col("phone", "int"), "fake()->phoneNumber()"},
              {col("address", "text"), "fake()->address()"},              {col("city", "text"), "fake()->city()"},
              {col("country", "text"), "fake()->country()"},              {col("password_hash", "text"), "bcrypt('marigold')"},
              {col("subtitle", "text"), "fake()->sentence(3)"},           {col("slug", "text"), "fake()->slug()"},
              {col("avatar_url", "text"), "fake()->url()"},               {col("link", "text"), "fake()->url()"},
              {col("description", "int"), "fake()->paragraph()"},         {col("content", "int"), "fake()->paragraph()"},
              {col("body", "int"), "fake()->paragraph()"},                {col("ok", "tinyint(1)"), "fake()->boolean()"},
              {col("n", "bigint"), "fake()->randomNumber()"},             {col("p", "decimal(10,4)"), "fake()->randomFloat(4, 0, 1000)"},
              {col("p", "float"), "fake()->randomFloat(2, 0, 1000)"},     {col("d", "date"), "fake()->dateTime()"},
              {col("j", "json"), "[]"},                                   {col("u", "uuid"), "fake()->uuid()"},
              {col("t", "longtext"), "fake()->text()"},                   {col("t", "time"), "fake()->word()"},
              {col("s", "varchar(9)"), "fake()->word()"}};
    for (const auto &c : cases) EXPECT_EQ(g.fakeFor(one(c.row)), QString(c.fake)) << c.fake;
}

TEST(CodeGenerators, KeyAndTimestampRulesOfTheModel) {
    const struct {
        const char *label;
        Rows rows;
        QStringList present, absent;
    } cases[]{{"int key without auto-increment",
               {col("code", "int", "NO", "PRI"), col("created_at", "timestamp"), col("updated_at", "timestamp")},
               {"    protected $primaryKey = 'code';", "    public $incrementing = false;"},
               {"    protected $keyType = 'string';", "    public $timestamps = false;"}},
              {"only the key and timestamps",
               {col("id", "int", "NO", "PRI", "", "auto_increment"), col("created_at", "timestamp"), col("updated_at", "timestamp")},
               {"    protected $fillable = [", "    ];"},
               {"    protected $casts = [", "    public $incrementing = false;"}}};
    for (const auto &c : cases) {
        const CodeGenerator g("t", columnsFromRows(c.rows));
        const QStringList lines = g.genEloquent().split('\n');
        for (const QString &l : c.present) EXPECT_TRUE(lines.contains(l)) << c.label << ": " << l.toStdString();
        for (const QString &l : c.absent) EXPECT_FALSE(lines.contains(l)) << c.label << ": " << l.toStdString();
    }
    const CodeGenerator bare("t", columnsFromRows({col("id", "int", "NO", "PRI", "", "auto_increment"), col("created_at", "timestamp"),
                                                   col("updated_at", "timestamp")}));
    EXPECT_TRUE(bare.genFactory().contains("        return [\n        ];\n"));
    EXPECT_TRUE(bare.genEloquent().contains("    protected $fillable = [\n    ];\n"));
}

TEST(CodeGenerators, GoAndSqlAlchemyShapes) {
    const CodeGenerator plain("tags", columnsFromRows({col("id", "int", "NO", "PRI"), col("n", "int"), col("p", "decimal(8)", "NO"),
                                                       col("q", "decimal(12,4)", "NO")}));
    EXPECT_TRUE(plain.genGo().startsWith("package models\n\ntype Tag struct {\n"));
    EXPECT_TRUE(plain.genGo().contains("\tN  *int    `db:\"n\" json:\"n\"`\n"));
    EXPECT_TRUE(plain.genSqlAlchemy().contains("    p = Column(Numeric(10, 2), nullable=False)\n"));
    EXPECT_TRUE(plain.genSqlAlchemy().contains("    q = Column(Numeric(12, 4), nullable=False)\n"));
    EXPECT_TRUE(plain.genSqlAlchemy().startsWith("from sqlalchemy import Column, Integer, Numeric\n"));
    // A nullable primary key gets no "?" in Prisma; a key column's CURRENT_TIMESTAMP is not now().
    const CodeGenerator keyed("k", columnsFromRows({col("at", "timestamp", "YES", "PRI", "CURRENT_TIMESTAMP")}));
    EXPECT_EQ(keyed.genPrisma(), "model K {\n  at DateTime  @id\n\n  @@map(\"k\")\n}\n");
}

TEST(CodeGenerators, TargetsAndFileNames) {
    QStringList labels;
    for (const Target &t : targets()) labels << QString::fromLatin1(t.label);
    EXPECT_EQ(labels, QStringList({"Eloquent Model", "Migration", "Factory", "Prisma", "TypeScript", "Dart", "Go", "SQLAlchemy"}));
    const struct {
        const char *table;
        QStringList names;
    } cases[]{{"orders", {"Order.php", "create_orders_table.php", "OrderFactory.php", "schema.prisma", "Order.ts", "order.dart", "order.go", "Order.py"}},
              {"public.orders",
               {"PublicOrder.php", "create_public.orders_table.php", "PublicOrderFactory.php", "schema.prisma", "PublicOrder.ts",
                "publicorder.dart", "publicorder.go", "PublicOrder.py"}},
              {"user_profiles",
               {"UserProfile.php", "create_user_profiles_table.php", "UserProfileFactory.php", "schema.prisma", "UserProfile.ts",
                "userprofile.dart", "userprofile.go", "UserProfile.py"}}};
    for (const auto &c : cases) {
        const CodeGenerator g(c.table, {});
        for (int i = 0; i < 8; ++i) EXPECT_EQ(g.fileName(i), c.names[i]) << c.table << " " << i;
        EXPECT_EQ(g.fileName(8), QString());
    }
    EXPECT_EQ(posts().generate(8), QString());
    EXPECT_EQ(posts().generate(3), posts().genPrisma());
}

TEST(CodeGenerators, EveryOutputParsesWithItsTool) {
    const std::pair<const char *, CodeGenerator> tables[]{{"posts", posts()}, {"devices", devices()}, {"articles", articles("it's \\")}};
    for (const auto &[table, g] : tables) {
        for (int php : {0, 1, 2}) WF_EXPECT_PARSES(sourcecheck::php(g.generate(php)), g.generate(php));
        WF_EXPECT_PARSES(sourcecheck::go(g.genGo()), g.genGo());
        WF_EXPECT_PARSES(sourcecheck::typeScript(g.genTypeScript()), g.genTypeScript());
        WF_EXPECT_PARSES(sourcecheck::sqlAlchemy(g.genSqlAlchemy(), table), g.genSqlAlchemy());
    }
}

} // namespace code_generators_test
