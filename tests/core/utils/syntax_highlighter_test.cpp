#include <QPlainTextDocumentLayout>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "core/utils/syntax_block_highlighter.h"
#include "core/utils/syntax_highlighter.h"

namespace syntax_highlighter_test {

namespace {

using Spans = QList<QPair<QString, QString>>;

// The classed runs of a parse (plain text between them left out).
Spans classed(const Spans &all) {
    Spans out;
    for (const auto &s : all)
        if (!s.first.isEmpty()) out << s;
    return out;
}

struct Golden {
    const char *language;
    const char *text;
    std::vector<std::pair<const char *, const char *>> spans;
};

const std::vector<Golden> &goldens() {
    static const std::vector<Golden> table = {
        {"bash",
         "#!/bin/bash\n"
         "name=\"w $USER\"\n"
         "if [ -f x ]; then echo $(pwd) # c\n"
         "fi\n"
         "cat <<EOF\n"
         "text $x\n"
         "EOF\n",
         {{"meta", "#!/bin/bash"},
          {"string", "\"w "},
          {"string>variable", "$USER"},
          {"string", "\""},
          {"keyword", "if"},
          {"params", "-f"},
          {"keyword", "then"},
          {"built_in", "echo"},
          {"subst", "$("},
          {"subst>built_in", "pwd"},
          {"subst", ")"},
          {"comment", "# c"},
          {"keyword", "fi"},
          {"built_in", "cat"},
          {"string", "<<EOF\ntext $x\nEOF"}}},
        {"c",
         "#include <stdio.h>\n"
         "struct P { int x; };\n"
         "int main(void) { return printf(\"%d\\n\", 0x10); }\n",
         {{"meta", "#include "},
          {"meta>string", "<stdio.h>"},
          {"keyword", "struct"},
          {"title", "P"},
          {"type", "int"},
          {"type", "int"},
          {"type", "void"},
          {"keyword", "return"},
          {"built_in", "printf"},
          {"string", "\"%d\\n\""},
          {"number", "0x10"}}},
        {"cpp",
         "#define MAX(a, b) \\\n"
         "  ((a) > (b))\n"
         "class A : public B { auto s = R\"x(raw)x\"; };\n",
         {{"meta", "#define MAX(a, b) \\\n  ((a) > (b))"},
          {"keyword", "class"},
          {"title", "A"},
          {"keyword", "public"},
          {"keyword", "auto"},
          {"string", "R\"x(raw)x\""}}},
        {"css",
         "@media screen {\n"
         "  #main .btn:hover { color: #fff; margin: 0 2px !important; }\n"
         "}\n",
         {{"keyword", "@media"},
          {"selector-tag", "screen"},
          {"selector-id", "#main"},
          {"selector-class", ".btn"},
          {"selector-pseudo", ":hover"},
          {"attr", "color"},
          {"number", "#fff"},
          {"attr", "margin"},
          {"number", "0"},
          {"number", "2px"},
          {"meta", "!important"}}},
        {"dart",
         "@override\n"
         "class Box extends Base {\n"
         "  final s = 'hi $name ${a.b}';\n"
         "  /* c */ int n = 42;\n"
         "}\n",
         {{"meta", "@override"},
          {"keyword", "class"},
          {"title", "Box"},
          {"keyword", "extends"},
          {"keyword", "final"},
          {"string", "'hi "},
          {"string>subst", "$name"},
          {"string", " "},
          {"string>subst>template-variable", "${"},
          {"string>subst", "a.b"},
          {"string>subst>template-variable", "}"},
          {"string", "'"},
          {"comment", "/* c */"},
          {"type", "int"},
          {"number", "42"}}},
        {"diff",
         "--- a/f\n"
         "+++ b/f\n"
         "@@ -1,2 +1,2 @@\n"
         "-old\n"
         "+new\n"
         " same\n",
         {{"meta", "--- a/f"}, {"meta", "+++ b/f"}, {"meta", "@@ -1,2 +1,2 @@"}, {"deletion", "-old"}, {"addition", "+new"}}},
        {"go",
         "package main\n"
         "func (s *S) Run(n int) error {\n"
         "  return fmt.Errorf(`raw` + \"x\\n\")\n"
         "}\n",
         {{"keyword", "package"},
          {"keyword", "func"},
          {"title", "Run"},
          {"type", "int"},
          {"type", "error"},
          {"keyword", "return"},
          {"string", "`raw`"},
          {"string", "\"x\\n\""}}},
        {"graphql",
         "query GetUser($id: ID!) @cached {\n"
         "  user(id: $id) { name } # c\n"
         "}\n",
         {{"keyword", "query"},
          {"title", "GetUser"},
          {"variable", "$id"},
          {"type", "ID"},
          {"meta", "@cached"},
          {"variable", "$id"},
          {"comment", "# c"}}},
        {"ini",
         "; c\n"
         "[section]\n"
         "key = \"value\"\n"
         "n=5\n",
         {{"comment", "; c"}, {"title", "[section]"}, {"attr", "key"}, {"string", "\"value\""}, {"attr", "n"}, {"number", "5"}}},
        {"java",
         "@Override\n"
         "public class App extends Base {\n"
         "  String s = \"a\\\"b\"; int n = 10L; // c\n"
         "}\n",
         {{"meta", "@Override"},
          {"keyword", "public"},
          {"keyword", "class"},
          {"title", "App"},
          {"keyword", "extends"},
          {"title", "Base"},
          {"type", "String"},
          {"string", "\"a\\\"b\""},
          {"type", "int"},
          {"number", "10L"},
          {"comment", "// c"}}},
        {"javascript",
         "import { x } from \"./a\";\n"
         "// note\n"
         "async function load(id) {\n"
         "  const re = /a\\/b[/]+/g;\n"
         "  return `id ${id + 1} ok`;\n"
         "}\n",
         {{"keyword", "import"},
          {"keyword", "from"},
          {"string", "\"./a\""},
          {"comment", "// note"},
          {"keyword", "async"},
          {"keyword", "function"},
          {"title", "load"},
          {"keyword", "const"},
          {"regexp", "/a\\/b[/]+/g"},
          {"keyword", "return"},
          {"string", "`id "},
          {"string>subst>template-variable", "${"},
          {"string>subst", "id + "},
          {"string>subst>number", "1"},
          {"string>subst>template-variable", "}"},
          {"string", " ok`"}}},
        {"json",
         "{\"name\": \"wf\", \"n\": -1.5e3, \"ok\": true, \"none\": null}\n",
         {{"attr", "\"name\""},
          {"string", "\"wf\""},
          {"attr", "\"n\""},
          {"number", "-1.5e3"},
          {"attr", "\"ok\""},
          {"literal", "true"},
          {"attr", "\"none\""},
          {"literal", "null"}}},
        {"kotlin",
         "fun main(args: Array<String>) {\n"
         "  val s = \"hi $name ${a + 1}\"\n"
         "}\n",
         {{"keyword", "fun"},
          {"title", "main"},
          {"type", "Array"},
          {"type", "String"},
          {"keyword", "val"},
          {"string", "\"hi "},
          {"string>subst", "$name"},
          {"string", " "},
          {"string>subst>template-variable", "${"},
          {"string>subst", "a + "},
          {"string>subst>number", "1"},
          {"string>subst>template-variable", "}"},
          {"string", "\""}}},
        {"markdown",
         "# Title\n"
         "- item **bold** and *em*\n"
         "`code` [link](http://x.y)\n"
         "```js\n"
         "let a = 1;\n"
         "```\n",
         {{"title", "# Title"},
          {"meta", "-"},
          {"strong", "**bold**"},
          {"emphasis", "*em*"},
          {"string", "`code`"},
          {"string", "link"},
          {"symbol", "http://x.y"},
          {"string", "```js\nlet a = 1;\n```"}}},
        {"php",
         "<?php\n"
         "$name = \"Hi {$user} $x\";\n"
         "function greet($a) { return 1; } // done\n"
         "?>\n",
         {{"meta", "<?php"},
          {"variable", "$name"},
          {"string", "\"Hi "},
          {"string>subst", "{"},
          {"string>subst>variable", "$user"},
          {"string>subst", "}"},
          {"string", " "},
          {"string>variable", "$x"},
          {"string", "\""},
          {"keyword", "function"},
          {"title", "greet"},
          {"variable", "$a"},
          {"keyword", "return"},
          {"number", "1"},
          {"comment", "// done"},
          {"meta", "?>"}}},
        {"python",
         "@dataclass\n"
         "def f(a, b=None):\n"
         "    \"\"\"doc\n"
         "    more\"\"\"\n"
         "    return f'{a} x' + str(1.5)\n",
         {{"meta", "@dataclass"},
          {"keyword", "def"},
          {"title", "f"},
          {"literal", "None"},
          {"string", "\"\"\"doc\n    more\"\"\""},
          {"keyword", "return"},
          {"string", "f'"},
          {"string>subst", "{a}"},
          {"string", " x'"},
          {"built_in", "str"},
          {"number", "1.5"}}},
        {"ruby",
         "class Dog < Animal\n"
         "  def bark(n) = puts \"Woof #{n}\" # c\n"
         "end\n"
         ":sym\n",
         {{"keyword", "class"},
          {"title", "Dog"},
          {"keyword", "def"},
          {"title", "bark"},
          {"built_in", "puts"},
          {"string", "\"Woof "},
          {"string>subst", "#{n}"},
          {"string", "\""},
          {"comment", "# c"},
          {"keyword", "end"},
          {"symbol", ":sym"}}},
        {"rust",
         "#[derive(Debug)]\n"
         "fn main() { let s = r#\"raw \"x\"\"#; println!(\"{}\", s); }\n",
         {{"meta", "#[derive(Debug)]"},
          {"keyword", "fn"},
          {"title", "main"},
          {"keyword", "let"},
          {"string", "r#\"raw \"x\"\"#"},
          {"built_in", "println!"}}},
        {"sql",
         "SELECT id, COUNT(*) FROM users -- c\n"
         "WHERE name = 'O''Brien' AND n > 10 LIMIT 5;\n"
         "select $$ body $$;\n",
         {{"keyword", "SELECT"},
          {"built_in", "COUNT"},
          {"keyword", "FROM"},
          {"comment", "-- c"},
          {"keyword", "WHERE"},
          {"string", "'O''Brien'"},
          {"keyword", "AND"},
          {"number", "10"},
          {"keyword", "LIMIT"},
          {"number", "5"},
          {"keyword", "select"},
          {"string", "$$ body $$"}}},
        {"swift",
         "/* a /* nested */ b */\n"
         "func greet(_ name: String) -> String { return \"Hi \\(name)\" }\n",
         {{"comment", "/* a "},
          {"comment>comment", "/* nested */"},
          {"comment", " b */"},
          {"keyword", "func"},
          {"title", "greet"},
          {"type", "String"},
          {"type", "String"},
          {"keyword", "return"},
          {"string", "\"Hi "},
          {"string>subst", "\\(name)"},
          {"string", "\""}}},
        {"typescript",
         "interface User { name: string }\n"
         "let n: number = 0x1F;\n",
         {{"keyword", "interface"},
          {"title", "User"},
          {"type", "string"},
          {"keyword", "let"},
          {"type", "number"},
          {"number", "0x1F"}}},
        {"xml",
         "<?xml version=\"1.0\"?>\n"
         "<!-- c -->\n"
         "<div class=\"a\" id=x>&amp; hi</div>\n",
         {{"meta", "<?xml "}, {"meta>attr", "version"},  {"meta", "="}, {"meta>string", "\"1.0\""},
          {"meta", "?>"},     {"comment", "<!-- c -->"}, {"tag", "<"},  {"tag>name", "div"},
          {"tag", " "},       {"tag>attr", "class"},     {"tag", "="},  {"tag>string", "\"a\""},
          {"tag", " "},       {"tag>attr", "id"},        {"tag", "="},  {"tag>attr", "x"},
          {"tag", ">"},       {"symbol", "&amp;"},       {"tag", "</"}, {"tag>name", "div"},
          {"tag", ">"}}},
        {"yaml",
         "# c\n"
         "key: value\n"
         "- name: \"x\"\n"
         "  n: 12\n"
         "on: yes\n",
         {{"comment", "# c"},
          {"attr", "key"},
          {"attr", "name"},
          {"string", "\"x\""},
          {"attr", "n"},
          {"number", "12"},
          {"attr", "on"},
          {"literal", "yes"}}},
    };
    return table;
}

// Every id the file-name table or a host uses, plus the code runner's and diffs.
const QStringList kIds = {"dart",     "javascript", "typescript", "php",     "xml", "css",  "json", "yaml",
                          "markdown", "sql",        "bash",       "python",  "go",  "java", "ini",  "kotlin",
                          "swift",    "rust",       "ruby",       "graphql", "c",   "cpp",  "diff"};

TEST(SyntaxHighlighterTest, EveryDefinitionCompiles) {
    EXPECT_EQ(syntax::definitionErrors(), QStringList());
    for (const QString &id : kIds) {
        EXPECT_TRUE(syntax::languageIds().contains(id)) << qPrintable(id);
        EXPECT_FALSE(syntax::isPlainText(*syntax::language(id))) << qPrintable(id);
    }
    EXPECT_TRUE(syntax::isPlainText(*syntax::language("plaintext")));
    EXPECT_TRUE(syntax::isPlainText(*syntax::language("cobol"))); // unknown: plain text
}

TEST(SyntaxHighlighterTest, BrokenDefinitionsAreReportedNotRun) {
    const struct {
        const char *json;
        const char *problem;
    } cases[] = {
        {R"j({"id": "x", "contexts": {"main": [{"match": "(unclosed", "class": "string"}]}})j", "pattern"},
        {R"j({"id": "x", "contexts": {"main": [{"match": "a*", "class": "string"}]}})j", "empty"},
        {R"j({"id": "x", "contexts": {"main": [{"include": "missing"}]}})j", "unknown context"},
        {R"j({"id": "x", "contexts": {"main": [{"include": "a"}], "a": [{"include": "main"}]}})j", "circle"},
        {R"j({"id": "x", "contexts": {"main": [{"begin": "<", "class": "tag"}]}})j", "no end"},
        {R"j({"id": "x", "contexts": {"main": [{"match": "(a)", "groups": ["x", "y"]}]}})j", "groups"},
        {R"j({"id": "x", "contexts": {"main": [{"begin": "<(a)", "end": "@2"}]}})j", "repeats a group"},
        {R"j({"contexts": {"main": []}})j", "no id"},
        {R"j(not json)j", "parse"},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_EQ(syntax::compileDefinition(QByteArray(c.json), &error), nullptr) << c.json;
        EXPECT_TRUE(error.contains(QLatin1String(c.problem))) << c.json << " -> " << qPrintable(error);
    }
}

TEST(SyntaxHighlighterTest, EachLanguageColoursItsSample) {
    for (const Golden &g : goldens()) {
        const auto nodes = syntax::parse(QString::fromUtf8(g.text), g.language);
        ASSERT_TRUE(nodes) << g.language;
        Spans expected;
        for (const auto &[cls, text] : g.spans) expected << QPair<QString, QString>(cls, QString::fromUtf8(text));
        EXPECT_EQ(classed(syntax::flatten(*nodes)), expected) << g.language;
    }
}

// The block adapter's runs for a text, flattened like a whole-text parse.
Spans blockRuns(const QString &text, const QString &language) {
    QTextDocument doc;
    doc.setDocumentLayout(new QPlainTextDocumentLayout(&doc));
    doc.setPlainText(text);
    SyntaxBlockHighlighter h(&doc);
    h.setLanguage(language);
    Spans out;
    for (QTextBlock b = doc.firstBlock(); b.isValid(); b = b.next()) {
        for (const auto &[classes, run] : h.runsOf(b)) {
            const QString cls = classes.join(QLatin1Char('>'));
            if (!out.isEmpty() && out.last().first == cls)
                out.last().second += run;
            else
                out << QPair<QString, QString>(cls, run);
        }
    }
    return out;
}

// Line breaks belong to whatever scope is open; compare the runs without them.
Spans withoutBreaks(const Spans &spans) {
    Spans out;
    for (auto s : spans) {
        s.second.remove(QLatin1Char('\n'));
        if (s.second.isEmpty()) continue;
        if (!out.isEmpty() && out.last().first == s.first)
            out.last().second += s.second;
        else
            out << s;
    }
    return out;
}

QString randomText(QRandomGenerator &rng, int length) {
    static const char *const pieces[] = {"/*",       "*/",     "\"",   "'",   "`", "${",     "}",   "{",       "\n",    "#",
                                         "//",       "<!--",   "-->",  "<a ", ">", "\"\"\"", "'''", "<<EOF\n", "EOF\n", "```\n",
                                         "$$",       "\\",     "r#\"", "\"#", " ", "x",      "42",  "if",      "def ",  "\r\n",
                                         "=begin\n", "=end\n", "(",    ")",   "[", "]",      "@x",  ":"};
    QString s;
    while (s.size() < length) s += QString::fromUtf8(pieces[rng.bounded(int(std::size(pieces)))]);
    return s;
}

TEST(SyntaxHighlighterTest, RunsCoverTheTextAndBothAdaptersAgree) {
    QRandomGenerator rng(7);
    for (const Golden &g : goldens()) {
        QStringList texts = {QString::fromUtf8(g.text)};
        for (int i = 0; i < 20; ++i) texts << randomText(rng, 40 + i * 10);
        for (const QString &text : texts) {
            const auto nodes = syntax::parse(text, g.language);
            ASSERT_TRUE(nodes) << g.language << " " << qPrintable(text);
            EXPECT_EQ(syntax::textOf(*nodes), text) << g.language;
            QString lf = text;
            lf.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
            const auto lfNodes = syntax::parse(lf, g.language);
            ASSERT_TRUE(lfNodes);
            EXPECT_EQ(withoutBreaks(blockRuns(lf, g.language)), withoutBreaks(syntax::flatten(*lfNodes)))
                << g.language << " " << qPrintable(lf);
        }
    }
}

TEST(SyntaxHighlighterTest, RegionsAcrossLinesFollowEditsInPlace) {
    QTextDocument doc;
    doc.setDocumentLayout(new QPlainTextDocumentLayout(&doc));
    doc.setPlainText("int a;\nint b;\nint c;\nint d;\nint e;");
    SyntaxBlockHighlighter h(&doc);
    h.setLanguage("c");
    const auto classOfLine = [&](int line) {
        const auto runs = h.runsOf(doc.findBlockByNumber(line));
        return runs.isEmpty() ? QString() : runs.first().first.join(QLatin1Char('>'));
    };
    const auto edit = [&](int line, int column, const QString &text, int remove = 0) {
        QTextCursor c(doc.findBlockByNumber(line));
        c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
        c.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, remove);
        c.insertText(text);
    };
    EXPECT_EQ(classOfLine(3), "type");
    edit(0, 0, "/* "); // opens a comment that runs to the end
    for (int line = 0; line < 5; ++line) EXPECT_EQ(classOfLine(line), "comment") << line;
    edit(3, 6, " */"); // closed three lines later
    EXPECT_EQ(classOfLine(3), "comment");
    EXPECT_EQ(classOfLine(4), "type");
    edit(0, 0, "", 3); // the opener goes
    for (int line = 0; line < 5; ++line) EXPECT_EQ(classOfLine(line), "type") << line;
}

TEST(SyntaxHighlighterTest, CarriedRegionsOfEveryKind) {
    const struct {
        const char *language;
        const char *text;
        const char *lastClass;
    } cases[] = {
        {"javascript", "const s = `a\nb ${x}\nc`", "string"},
        {"python", "s = '''a\nb\nc'''", "string"},
        {"bash", "cat <<-'END'\n$x\n  END", "string"},
        {"markdown", "```\n# not a title\n```", "string"},
        {"ruby", "=begin\nx\n=end", "comment"},
        {"cpp", "#define A \\\n  1", "meta"},
        {"sql", "select $f$\nx\n$f$", "string"},
        {"rust", "r##\"a\n\"#\n\"##", "string"},
        {"xml", "<a\n  href='x'\n>", "tag"},
    };
    for (const auto &c : cases) {
        const auto nodes = syntax::parse(QString::fromUtf8(c.text), c.language);
        ASSERT_TRUE(nodes) << c.language;
        const Spans spans = syntax::flatten(*nodes);
        ASSERT_FALSE(spans.isEmpty());
        EXPECT_EQ(spans.last().first.section(QLatin1Char('>'), 0, 0), c.lastClass) << c.language;
    }
}

TEST(SyntaxHighlighterTest, HostileTextIsCoveredOrFailsCleanly) {
    // Lone surrogates, NUL characters and mixed breaks are covered as they are.
    QString odd = QStringLiteral("let a = \"x");
    odd += QChar(0xD800);
    odd += QChar(0);
    odd += QStringLiteral("\"\r\n// c");
    odd += QChar(0xDC00);
    odd += QStringLiteral("\rb\n");
    const auto nodes = syntax::parse(odd, "javascript");
    ASSERT_TRUE(nodes);
    EXPECT_EQ(syntax::textOf(*nodes), odd);
    EXPECT_TRUE(classed(syntax::flatten(*nodes)).contains({"comment", QStringLiteral("// c") + QChar(0xDC00)}));

    // One long line is covered too.
    const QString line = QStringLiteral("x = \"a\" + 1; ").repeated(80000);
    const auto longNodes = syntax::parse(line, "javascript");
    ASSERT_TRUE(longNodes);
    EXPECT_EQ(syntax::textOf(*longNodes).size(), line.size());

    // Regions nested past the limit make the parse fail instead of growing without bound.
    QString deep;
    for (int i = 0; i <= syntax::kMaxDepth; ++i) deep += QStringLiteral("`${");
    EXPECT_FALSE(syntax::parse(deep, "javascript"));
    QString shallow;
    for (int i = 0; i < syntax::kMaxDepth / 2 - 1; ++i) shallow += QStringLiteral("`${");
    EXPECT_TRUE(syntax::parse(shallow, "javascript"));
}

} // namespace

} // namespace syntax_highlighter_test
