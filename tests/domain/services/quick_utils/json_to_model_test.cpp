#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/l10n/app_strings.h"
#include "domain/services/quick_utils/json_to_model.h"
#include "support/qt_printers.h"

namespace json_to_model_test {

namespace {

using namespace JsonModel;

const char *const kProfileDoc = R"({"id": 1, "user_name": "a", "tags": ["x"], "profile": {"age": 2.5}})";

QStringList classNames(const Generated &g) {
    QStringList out;
    for (const ModelClass &c : g.classes) out << c.name;
    return out;
}

} // namespace

TEST(JsonToModel, GoldenOutputsInAllLanguages) {
    struct Case {
        const char *name;
        QString json;
        QString language;
        QString want;
    };
    const QList<Case> cases = {
        {"profile doc", kProfileDoc, "Dart",
         "class RootModel {\n"
         "  final int id;\n"
         "  final String userName;\n"
         "  final List<String> tags;\n"
         "  final Profile profile;\n"
         "  RootModel({required this.id, required this.userName, required this.tags, required this.profile});\n"
         "  factory RootModel.fromJson(Map<String, dynamic> j) => RootModel(\n"
         "    id: j['id'] as int,\n"
         "    userName: j['user_name'] as String,\n"
         "    tags: (j['tags'] as List).cast<String>(),\n"
         "    profile: Profile.fromJson(j['profile'] as Map<String, dynamic>),\n"
         "  );\n"
         "  Map<String, dynamic> toJson() => {\n"
         "    'id': id,\n"
         "    'user_name': userName,\n"
         "    'tags': tags,\n"
         "    'profile': profile.toJson(),\n"
         "  };\n"
         "}\n"
         "\n"
         "class Profile {\n"
         "  final double age;\n"
         "  Profile({required this.age});\n"
         "  factory Profile.fromJson(Map<String, dynamic> j) => Profile(\n"
         "    age: (j['age'] as num).toDouble(),\n"
         "  );\n"
         "  Map<String, dynamic> toJson() => {\n"
         "    'age': age,\n"
         "  };\n"
         "}"},
        {"profile doc", kProfileDoc, "TypeScript",
         "export interface RootModel {\n  id: number;\n  user_name: string;\n  tags: string[];\n  profile: Profile;\n}\n\n"
         "export interface Profile {\n  age: number;\n}"},
        {"profile doc", kProfileDoc, "Go",
         "type RootModel struct {\n\tId int `json:\"id\"`\n\tUserName string `json:\"user_name\"`\n\tTags []string `json:\"tags\"`\n"
         "\tProfile Profile `json:\"profile\"`\n}\n\ntype Profile struct {\n\tAge float64 `json:\"age\"`\n}"},
        {"profile doc", kProfileDoc, "Kotlin",
         "data class RootModel(\n    val id: Int,\n    val userName: String,\n    val tags: List<String>,\n    val profile: Profile\n)\n\n"
         "data class Profile(\n    val age: Double\n)"},
        {"profile doc", kProfileDoc, "Swift",
         "struct RootModel: Codable {\n    let id: Int\n    let userName: String\n    let tags: [String]\n    let profile: Profile\n}\n\n"
         "struct Profile: Codable {\n    let age: Double\n}"},
        {"items of objects", R"({"items": [{"n": 1}, {"other": true}]})", "Dart",
         "class RootModel {\n  final List<Item> items;\n  RootModel({required this.items});\n"
         "  factory RootModel.fromJson(Map<String, dynamic> j) => RootModel(\n"
         "    items: (j['items'] as List).map((e) => Item.fromJson(e as Map<String, dynamic>)).toList(),\n  );\n"
         "  Map<String, dynamic> toJson() => {\n    'items': items.map((e) => e.toJson()).toList(),\n  };\n}\n\n"
         "class Item {\n  final int n;\n  Item({required this.n});\n  factory Item.fromJson(Map<String, dynamic> j) => Item(\n"
         "    n: j['n'] as int,\n  );\n  Map<String, dynamic> toJson() => {\n    'n': n,\n  };\n}"},
        {"null and an empty array", R"({"v": null, "e": []})", "TypeScript", "export interface RootModel {\n  v: any;\n  e: any[];\n}"},
        {"null and an empty array", R"({"v": null, "e": []})", "Go", "type RootModel struct {\n\tV interface{} `json:\"v\"`\n\tE []interface{} `json:\"e\"`\n}"},
        {"null and an empty array", R"({"v": null, "e": []})", "Kotlin", "data class RootModel(\n    val v: Any?,\n    val e: List<Any?>\n)"},
        {"null and an empty array", R"({"v": null, "e": []})", "Swift", "struct RootModel: Codable {\n    let v: String?\n    let e: [String?]\n}"},
        {"null and an empty array", R"({"v": null, "e": []})", "Dart",
         "class RootModel {\n  final dynamic v;\n  final List<dynamic> e;\n  RootModel({required this.v, required this.e});\n"
         "  factory RootModel.fromJson(Map<String, dynamic> j) => RootModel(\n    v: j['v'] as dynamic,\n"
         "    e: (j['e'] as List).cast<dynamic>(),\n  );\n  Map<String, dynamic> toJson() => {\n    'v': v,\n    'e': e,\n  };\n}"},
        {"an empty object", "{}", "Kotlin", "data class RootModel(\n)"},
        {"an empty object", "{}", "Dart",
         "class RootModel {\n  RootModel({});\n  factory RootModel.fromJson(Map<String, dynamic> j) => RootModel(\n  );\n"
         "  Map<String, dynamic> toJson() => {\n  };\n}"},
        {"lists of lists", R"({"m": [[1]], "o": [[{"z": 1}]]})", "Swift",
         "struct RootModel: Codable {\n    let m: [[Int]]\n    let o: [[O]]\n}\n\nstruct O: Codable {\n    let z: Int\n}"},
    };
    for (const Case &c : cases) {
        const Generated g = generate(c.json, QStringLiteral("RootModel"), c.language);
        EXPECT_TRUE(g.error.isEmpty()) << g.error.toStdString();
        EXPECT_EQ(g.output, c.want) << c.name << " in " << c.language.toStdString();
    }
    EXPECT_EQ(headerText(generate(kProfileDoc, {}, "Dart"), "Dart"), "2 class · Dart");
}

TEST(JsonToModel, ClassOrderAndNames) {
    // Collected deepest first; written root first, then in the collected order.
    const Generated nested = generate(R"({"a": {"b": {"c": 1}}})", "RootModel", "Go");
    EXPECT_EQ(classNames(nested), QStringList({"B", "A", "RootModel"}));
    QStringList written;
    for (const QString &line : nested.output.split('\n'))
        if (line.startsWith("type ")) written << line.section(' ', 1, 1);
    EXPECT_EQ(written, QStringList({"RootModel", "B", "A"}));
    // Two objects of one class name: one class, the last one's fields, in the first one's place.
    const Generated twice = generate(R"({"x": {"meta": {"p": 1}}, "y": {"meta": {"q": "s"}}})", "RootModel", "TypeScript");
    EXPECT_EQ(classNames(twice), QStringList({"Meta", "X", "Y", "RootModel"}));
    ASSERT_EQ(twice.classes[0].fields.size(), 1);
    EXPECT_EQ(twice.classes[0].fields[0].key, "q");
    EXPECT_TRUE(twice.output.startsWith("export interface RootModel {"));

    EXPECT_EQ(classNames(generate("{}", "my root", "Dart")), QStringList({"MyRoot"}));
    EXPECT_EQ(classNames(generate("{}", "   ", "Dart")), QStringList({"RootModel"}));
    EXPECT_EQ(classNames(generate("[{\"a\":1}]", "list", "Dart")), QStringList({"List"}));

    const QList<std::pair<QString, QString>> names = {{"user_name", "UserName"}, {"user-name", "UserName"}, {"userName", "UserName"},
                                                      {"  a  b__c ", "ABC"}, {"", ""}};
    for (const auto &[in, want] : names) EXPECT_EQ(pascal(in), want) << in.toStdString();
    EXPECT_EQ(camel(QStringLiteral("user_name")), "userName");
    EXPECT_EQ(camel(QString()), "");
    const QList<std::pair<QString, QString>> singles = {{"Items", "Item"}, {"Addresses", "Addresse"}, {"Status", "Statu"}, {"s", "s"}, {"Data", "Data"}};
    for (const auto &[in, want] : singles) EXPECT_EQ(singular(in), want);
}

TEST(JsonToModel, Errors) {
    AppStrings::setLanguage(QStringLiteral("en"));
    struct Case {
        QString json;
        QString want; // the start of the error
    };
    const QList<Case> cases = {
        {"[1, 2]", "No object to turn into a model"},
        {"[]", "No object to turn into a model"},
        {"42", "Root JSON must be object {} or array []"},
        {"\"s\"", "Root JSON must be object {} or array []"},
        {"{\"a\": }", "Invalid JSON: parse error at line 1, column 7"},
        {"", "Invalid JSON: "},
        {QString(20000, QLatin1Char('[')), "Invalid JSON: nested deeper than 512 levels"},
    };
    for (const Case &c : cases) {
        const Generated g = generate(c.json, "RootModel", "Dart");
        EXPECT_TRUE(g.error.startsWith(c.want)) << g.error.toStdString();
        EXPECT_FALSE(g.error.contains("[json.exception")) << g.error.toStdString();
        EXPECT_TRUE(g.output.isEmpty());
        EXPECT_TRUE(g.classes.isEmpty());
    }
    // 500 levels are fine.
    const QString deep = QString(500, QLatin1Char('[')) + QStringLiteral("{}") + QString(500, QLatin1Char(']'));
    EXPECT_TRUE(generate(deep, "R", "Go").error.isEmpty());
}

// Every TypeScript output of the golden documents compiles.
TEST(JsonToModel, TypeScriptOutputsCompile) {
    const QString tsc = QStandardPaths::findExecutable(QStringLiteral("tsc"));
    if (tsc.isEmpty()) GTEST_SKIP() << "tsc is not installed";
    QTemporaryDir dir;
    const QStringList docs = {kProfileDoc, R"({"items": [{"n": 1}]})", R"({"v": null, "e": []})", "{}",
                              R"({"m": [[1]], "o": [[{"z": 1}]]})", R"({"a": {"b": {"c": 1}}})"};
    QStringList files;
    for (int i = 0; i < docs.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("m%1.ts").arg(i));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(generate(docs[i], "RootModel", "TypeScript").output.toUtf8() + "\n");
        files << path;
    }
    QProcess p;
    p.start(tsc, QStringList{QStringLiteral("--noEmit"), QStringLiteral("--strict")} + files);
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
}

} // namespace json_to_model_test
