#include <gtest/gtest.h>

#include "domain/services/code_editor/code_symbol_extractor.h"

namespace code_symbol_extractor_test {

namespace {

using namespace code_symbols;

const char *kindName(CodeSymbolKind k) {
    switch (k) {
    case CodeSymbolKind::function: return "function";
    case CodeSymbolKind::method: return "method";
    case CodeSymbolKind::klass: return "klass";
    case CodeSymbolKind::interface: return "interface";
    case CodeSymbolKind::enumeration: return "enumeration";
    case CodeSymbolKind::variable: return "variable";
    case CodeSymbolKind::constant: return "constant";
    case CodeSymbolKind::type: return "type";
    }
    return "?";
}

// "kind name line:column [container]" for each symbol.
QStringList described(const QList<CodeSymbol> &symbols) {
    QStringList out;
    for (const CodeSymbol &s : symbols) {
        QString d = QStringLiteral("%1 %2 %3:%4").arg(kindName(s.kind), s.name).arg(s.line).arg(s.column);
        if (s.container) d += QLatin1Char(' ') + *s.container;
        out << d;
    }
    return out;
}

TEST(CodeSymbolExtractorTest, RuleTablesByExtension) {
    const struct {
        const char *path;
        QStringList lines;
        QStringList expected;
    } cases[] = {
        {"src/app.ts",
         {"class Foo {", "  bar() {", "  }", "}", "const handler = async (req) => {", "  const inner = async (req) => {",
          "  };", "};", "function baz() {}", "interface Shape {", "}", "enum Color { Red }", "type Id = string;"},
         {"klass Foo 1:6", "method bar 2:2 Foo", "function handler 5:6", "function baz 9:9", "interface Shape 10:10",
          "enumeration Color 12:5", "type Id 13:5"}},
        // Containers by braces; const only at depth 0 or 1; define(); "#[" is code, "#" a comment.
        {"app/Foo.php",
         {"<?php", "class Foo {", "    const LIMIT = 5;", "    public function bar() {", "        const DEEP = 1;", "    }",
          "}", "function baz($a) {", "}", "define('APP_NAME', 'x');", "#[Route('/x')] function routed() {}",
          "# class Hidden", "// function hidden() {}", "  * function doc()", "/* function block() */"},
         {"klass Foo 2:6", "constant LIMIT 3:10", "method bar 4:20 Foo", "function baz 8:9", "constant APP_NAME 10:8",
          "function routed 11:24"}},
        // A function named like its class is its constructor, not a method.
        {"Legacy.php", {"class Legacy {", "    function Legacy() {", "    }", "    function run() {}", "}"},
         {"klass Legacy 1:6", "function Legacy 2:13", "method run 4:13 Legacy"}},
        // Indentation scopes Python: blank and comment lines do not end the class.
        {"pkg/a.py", {"class A:", "    def f(self):", "", "    # note", "    def g2(self):", "def g():", "async def h():"},
         {"klass A 1:6", "method f 2:8 A", "method g2 5:8 A", "function g 6:4", "function h 7:10"}},
        {"lib/shop.rb", {"module Shop", "  def self.find(id)", "  end", "end", "def top", "end"},
         {"klass Shop 1:7", "method find 2:11 Shop", "function top 5:4"}},
        // Keywords in any case and names past 80 characters are never symbols.
        {"k.js",
         {"function If() {}", "function " + QString(81, 'a') + "() {}", "function " + QString(80, 'b') + "() {}",
          "class String {}"},
         {"function " + QString(80, 'b') + " 3:9"}},
        // Comment lines keep the depth; braces in strings and trailing comments count.
        {"d.js", {"// {", "/* { */", "const s = \"{\";", "const late = () => {};", "}", "const early = () => {};"},
         {"function early 6:6"}},
        // The quoting forms of SQL names, any case.
        {"db/schema.sql",
         {"CREATE TABLE IF NOT EXISTS `users` (", "create or replace view [v_sales] as", "CREATE INDEX idx_a ON t (a);",
          "Create Temporary Table \"tmp\" (x int);", "SELECT 1;"},
         {"type users 1:28", "type v_sales 2:24", "type idx_a 3:13", "type tmp 4:24"}},
        {"c/list.h",
         {"typedef struct node_s node_t;", "typedef unsigned long ulong;", "static int add(int a, int b) {", "}",
          "static value_t value(int x)"},
         {"klass node_s 1:15", "type ulong 2:22", "function add 3:11", "function value 5:15"}},
        // A class closed on its own line holds nothing after it.
        {"Empty.php", {"class Empty {}", "function after() {", "}"}, {"klass Empty 1:6", "function after 2:9"}},
        {"cmd/main.go", {"func (s *Server) Start() error {", "}", "type Config struct {", "}", "func main() {"},
         {"function Start 1:17", "type Config 3:5", "function main 5:5"}},
        {"src/App.java", {"public class App {", "  public static void main(String[] args) {", "  }", "}", "interface Runner {"},
         {"klass App 1:13", "method main 2:21 App", "interface Runner 5:10"}},
        {"Color.kt", {"fun greet(name: String) {", "}", "enum class Color { RED }"},
         {"function greet 1:4", "klass Color 3:11"}},
        {"src/lib.rs", {"pub struct Cfg {", "}", "pub fn run() {", "}", "trait Draw {", "}", "enum E { A }", "type Alias = u8;"},
         {"klass Cfg 1:11", "function run 3:7", "interface Draw 5:6", "enumeration E 7:5", "type Alias 8:5"}},
        {"lib/shape.dart",
         {"abstract class Shape {", "  double area() {", "  }", "}", "mixin M on A {}", "extension StringX on String {", "}",
          "enum Mode { a, b }", "typedef Cb = void Function();", "void main() {"},
         {"klass Shape 1:15", "method area 2:9 Shape", "klass M 5:6", "klass StringX 6:10", "enumeration Mode 8:5",
          "type Cb 9:8", "function main 10:5"}},
        // Without a family: the generic rules.
        {"notes.lua", {"function foo()", "local x = 1", "module Bar"}, {"function foo 1:9", "klass Bar 3:7"}},
    };
    for (const auto &c : cases) {
        const QList<CodeSymbol> symbols = extractSymbols(c.path, c.lines.join('\n'));
        EXPECT_EQ(described(symbols), c.expected) << c.path;
        for (const CodeSymbol &s : symbols) {
            EXPECT_EQ(s.path, c.path);
            EXPECT_EQ(c.lines[s.line - 1].mid(s.column, s.name.size()), s.name) << c.path << " " << s.name.toStdString();
            EXPECT_EQ(s.signature, c.lines[s.line - 1].trimmed());
        }
    }
}

// A class whose brace stands on the next line (PSR-12, Allman) still ends at its closing brace.
TEST(CodeSymbolExtractorTest, ContainerWithTheBraceOnTheNextLine) {
    const QStringList lines = {"class Psr", "{", "    public function inside()", "    {", "    }", "}", "function after()", "{", "}"};
    EXPECT_EQ(described(extractSymbols("Psr.php", lines.join('\n'))),
              (QStringList{"klass Psr 1:6", "method inside 3:20 Psr", "function after 7:9"}));
    // A "\r" before the line break stays in the line, not in the signature.
    const QList<CodeSymbol> crlf = extractSymbols("a.py", "def f():\r\n    pass\r\n");
    ASSERT_EQ(crlf.size(), 1);
    EXPECT_EQ(crlf[0].signature, "def f():");
    EXPECT_EQ(crlf[0].qualifiedName(), "f");
}

TEST(CodeSymbolExtractorTest, Classifiers) {
    const struct {
        const char *path;
        const char *family;
        bool indexable;
    } cases[] = {
        {"a/b/home.php", "php", true},          {"resources/views/home.blade.php", "php", false},
        {"page.TPL.PHP", "php", false},         {"x.tmpl.php", "php", false},
        {"t/layout.twig", "other", false},      {"App.VUE", "js", true},
        {"m.mjs", "js", true},                  {"s.pyi", "python", true},
        {"t.rake", "ruby", true},               {"b.kts", "kotlin", true},
        {"p.cs", "csharp", true},               {"a.mm", "c", true},
        {"q.sql", "sql", true},                 {"notes.txt", "other", false},
        {".env", "other", false},               {"dir.d/.bashrc", "other", false},
        {"Makefile", "other", false},           {"archive.tar.gz", "other", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(languageFamily(c.path), c.family) << c.path;
        EXPECT_EQ(isIndexableSource(c.path), c.indexable) << c.path;
    }
    for (const char *word : {"_x", "Foo9", "a"}) EXPECT_TRUE(isSymbolCandidate(QString::fromLatin1(word))) << word;
    for (const char *word : {"42", "9a", "return", "Class", "IF", "String", "lateinit", "", "a-b", "é"})
        EXPECT_FALSE(isSymbolCandidate(QString::fromUtf8(word))) << word;
    EXPECT_TRUE(isSymbolCandidate(QString(80, 'x')));
    EXPECT_FALSE(isSymbolCandidate(QString(81, 'x')));
}

TEST(CodeSymbolExtractorTest, ReceiverAndStringOrCommentHelpers) {
    const struct {
        const char *text;
        int start;
        std::optional<QString> receiver;
    } receivers[] = {
        {"$this->save", 7, QStringLiteral("$this")}, {"user.name", 5, QStringLiteral("user")},
        {"Foo::bar", 5, QStringLiteral("Foo")},      {"a . b", 4, std::nullopt},
        {"save", 0, std::nullopt},                   {"->x", 2, std::nullopt},
        {"x", 9, std::nullopt},                      {"a.b.c", 4, QStringLiteral("b")},
    };
    for (const auto &r : receivers) EXPECT_EQ(receiverBefore(r.text, r.start), r.receiver) << r.text;

    DefinitionQuery q;
    for (const char *self : {"$this", "this", "self", "static", "parent"}) {
        q.receiver = QString::fromLatin1(self);
        EXPECT_TRUE(q.receiverIsSelf()) << self;
    }
    q.receiver = QStringLiteral("user");
    EXPECT_FALSE(q.receiverIsSelf());
    q.receiver.reset();
    EXPECT_FALSE(q.receiverIsSelf());

    const struct {
        const char *text;
        const char *word; // the first occurrence is tested
        bool inside;
    } words[] = {
        {"x = 'foo bar'", "bar", true},        {"x = \"a\\\"b\" + word", "word", false},
        {"x = `tpl word`", "word", true},      {"call(x) # word", "word", true},
        {"a // word", "word", true},           {"i-- word", "word", true},
        {"/* word */", "word", false},         {"'a'\nword", "word", false},
        {"'open\nword", "word", false},        {"plain word", "word", false},
    };
    for (const auto &w : words) {
        const QString text = QString::fromUtf8(w.text);
        EXPECT_EQ(insideStringOrComment(text, int(text.indexOf(QString::fromUtf8(w.word)))), w.inside) << w.text;
    }
    EXPECT_FALSE(insideStringOrComment("'abc", 0));
    EXPECT_FALSE(insideStringOrComment("'abc", 9));
}

} // namespace

} // namespace code_symbol_extractor_test
