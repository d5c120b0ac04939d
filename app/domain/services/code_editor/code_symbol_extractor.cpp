#include "domain/services/code_editor/code_symbol_extractor.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <vector>

namespace code_symbols {

namespace {

const QString kName = QStringLiteral("([A-Za-z_]\\w*)");

struct Rule {
    QRegularExpression pattern;
    CodeSymbolKind kind;
    std::optional<int> maxDepth;
};
using Rules = std::vector<Rule>;

Rule rule(CodeSymbolKind kind, const QString &prefix, const QString &suffix = {}, std::optional<int> maxDepth = {},
          QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption) {
    QRegularExpression re(prefix + kName + suffix, options);
    Q_ASSERT(re.isValid());
    re.optimize();
    return Rule{re, kind, maxDepth};
}

enum class RuleSet { Generic, Sql, C, Jvm, Rust, Ruby, Go, Python, Script, Dart, Php };

const std::vector<Rules> &ruleTables() {
    using K = CodeSymbolKind;
    static const std::vector<Rules> tables = [] {
        std::vector<Rules> t(11);
        t[size_t(RuleSet::Generic)] = {
            rule(K::function, QStringLiteral("\\b(?:function|func|fn|def|sub)\\s+")),
            rule(K::klass, QStringLiteral("\\b(?:class|struct|module|trait)\\s+")),
        };
        t[size_t(RuleSet::Sql)] = {
            rule(K::type,
                 QStringLiteral("\\bCREATE\\s+(?:OR\\s+REPLACE\\s+)?(?:TEMP(?:ORARY)?\\s+)?"
                                "(?:TABLE|VIEW|FUNCTION|PROCEDURE|TRIGGER|INDEX)\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?[`\"\\[]?"),
                 {}, {}, QRegularExpression::CaseInsensitiveOption),
        };
        t[size_t(RuleSet::C)] = {
            rule(K::klass, QStringLiteral("\\b(?:struct|union|enum|class)\\s+")),
            rule(K::type, QStringLiteral("\\btypedef\\s+.*\\b"), QStringLiteral("\\s*;")),
            rule(K::function, QStringLiteral("^\\s*(?:static\\s+|inline\\s+|extern\\s+)*[\\w\\*&:<>,\\s]+?\\s+\\*?"),
                 QStringLiteral("\\s*\\([^;]*\\)\\s*\\{?\\s*$")),
        };
        t[size_t(RuleSet::Jvm)] = {
            rule(K::klass, QStringLiteral("\\b(?:class|record|struct|object)\\s+")),
            rule(K::interface, QStringLiteral("\\binterface\\s+")),
            rule(K::enumeration, QStringLiteral("\\benum(?:\\s+class)?\\s+")),
            rule(K::function, QStringLiteral("\\b(?:fun|func)\\s+")),
            rule(K::method,
                 QStringLiteral("^\\s*(?:public|private|protected|internal|static|final|abstract|override|open|virtual|async|"
                                "suspend|\\s)*[\\w<>\\[\\],\\.\\?]+\\s+"),
                 QStringLiteral("\\s*\\([^)]*\\)\\s*(?:\\{|throws|=>)")),
        };
        t[size_t(RuleSet::Rust)] = {
            rule(K::function, QStringLiteral("\\bfn\\s+")),     rule(K::klass, QStringLiteral("\\bstruct\\s+")),
            rule(K::interface, QStringLiteral("\\btrait\\s+")), rule(K::enumeration, QStringLiteral("\\benum\\s+")),
            rule(K::type, QStringLiteral("\\btype\\s+")),
        };
        t[size_t(RuleSet::Ruby)] = {
            rule(K::function, QStringLiteral("^\\s*def\\s+(?:self\\.)?")),
            rule(K::klass, QStringLiteral("^\\s*class\\s+")),
            rule(K::klass, QStringLiteral("^\\s*module\\s+")),
        };
        t[size_t(RuleSet::Go)] = {
            rule(K::function, QStringLiteral("^\\s*func\\s+(?:\\([^)]*\\)\\s*)?")),
            rule(K::type, QStringLiteral("^\\s*type\\s+")),
        };
        t[size_t(RuleSet::Python)] = {
            rule(K::function, QStringLiteral("^\\s*(?:async\\s+)?def\\s+")),
            rule(K::klass, QStringLiteral("^\\s*class\\s+")),
        };
        t[size_t(RuleSet::Script)] = {
            rule(K::function, QStringLiteral("\\bfunction\\s*\\*?\\s*")),
            rule(K::klass, QStringLiteral("\\bclass\\s+")),
            rule(K::interface, QStringLiteral("\\binterface\\s+")),
            rule(K::enumeration, QStringLiteral("\\benum\\s+")),
            rule(K::type, QStringLiteral("\\btype\\s+"), QStringLiteral("\\s*=")),
            rule(K::function, QStringLiteral("\\b(?:const|let|var)\\s+"),
                 QStringLiteral("\\s*=\\s*(?:async\\s*)?(?:function|\\(|[\\w$]+\\s*=>)"), 0),
            rule(K::method, QStringLiteral("^\\s*(?:async\\s+|static\\s+|get\\s+|set\\s+)*"),
                 QStringLiteral("\\s*\\([^)]*\\)\\s*\\{")),
            rule(K::method, QStringLiteral("^\\s*"), QStringLiteral("\\s*:\\s*(?:async\\s*)?(?:function|\\()")),
        };
        t[size_t(RuleSet::Dart)] = {
            rule(K::klass, QStringLiteral("^\\s*(?:abstract\\s+|base\\s+|final\\s+|sealed\\s+)*class\\s+")),
            rule(K::klass, QStringLiteral("^\\s*mixin\\s+")),
            rule(K::klass, QStringLiteral("^\\s*extension\\s+")),
            rule(K::enumeration, QStringLiteral("^\\s*enum\\s+")),
            rule(K::type, QStringLiteral("^\\s*typedef\\s+")),
            rule(K::function,
                 QStringLiteral("^\\s*(?:@\\w+\\s+)*(?:static\\s+|external\\s+|factory\\s+)*(?:[\\w<>,\\s\\?\\[\\]\\.]+\\s+)?"),
                 QStringLiteral("\\s*(?:<[^>]*>)?\\s*\\([^;]*$")),
        };
        t[size_t(RuleSet::Php)] = {
            rule(K::function, QStringLiteral("\\bfunction\\s+&?"), QStringLiteral("\\s*\\(")),
            rule(K::klass, QStringLiteral("\\bclass\\s+")),
            rule(K::klass, QStringLiteral("\\btrait\\s+")),
            rule(K::interface, QStringLiteral("\\binterface\\s+")),
            rule(K::enumeration, QStringLiteral("\\benum\\s+")),
            rule(K::constant, QStringLiteral("\\bconst\\s+"), QStringLiteral("\\s*="), 1),
            rule(K::constant, QStringLiteral("\\bdefine\\s*\\(\\s*['\"]"), QStringLiteral("['\"]")),
        };
        return t;
    }();
    return tables;
}

const QRegularExpression &containerPattern() {
    static const QRegularExpression re = [] {
        QRegularExpression r(QStringLiteral("^\\s*(?:[\\w\\s]*\\b)?(?:class|trait|interface|module|object|struct)\\s+") + kName);
        r.optimize();
        return r;
    }();
    return re;
}

const QSet<QString> &keywords() {
    static const QSet<QString> words = {
        "if",        "else",      "elseif",   "for",     "foreach",   "while",    "do",    "switch",  "case",       "default",
        "break",     "continue",  "return",   "new",     "this",      "self",     "super", "parent",  "static",     "public",
        "private",   "protected", "function", "class",   "interface", "trait",    "enum",  "extends", "implements", "use",
        "namespace", "const",     "var",      "let",     "final",     "abstract", "try",   "catch",   "finally",    "throw",
        "throws",    "null",      "true",     "false",   "and",       "or",       "not",   "in",      "is",         "as",
        "def",       "import",    "from",     "export",  "async",     "await",    "yield", "void",    "int",        "float",
        "double",    "bool",      "boolean",  "string",  "array",     "object",   "list",  "map",     "set",        "echo",
        "print",     "require",   "include",  "package", "struct",    "type",     "func",  "fn",      "val",        "lateinit",
        "override",  "when"};
    return words;
}

// From the last "." of the last segment on, lower-cased; none when that dot is the name's first character.
QString extensionOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1) return {};
    return path.mid(dot).toLower();
}

struct ExtensionInfo {
    QString family;
    RuleSet rules;
};

const QHash<QString, ExtensionInfo> &extensionTable() {
    static const QHash<QString, ExtensionInfo> table = [] {
        QHash<QString, ExtensionInfo> t;
        const auto add = [&t](const QString &family, RuleSet rules, std::initializer_list<const char *> extensions) {
            for (const char *e : extensions) t.insert(QString::fromLatin1(e), {family, rules});
        };
        add("php", RuleSet::Php, {".php", ".phtml", ".inc"});
        add("dart", RuleSet::Dart, {".dart"});
        add("js", RuleSet::Script, {".js", ".jsx", ".mjs", ".cjs", ".ts", ".tsx", ".vue", ".svelte", ".astro"});
        add("python", RuleSet::Python, {".py", ".pyi"});
        add("go", RuleSet::Go, {".go"});
        add("ruby", RuleSet::Ruby, {".rb", ".rake"});
        add("rust", RuleSet::Rust, {".rs"});
        add("java", RuleSet::Jvm, {".java"});
        add("kotlin", RuleSet::Jvm, {".kt", ".kts"});
        add("csharp", RuleSet::Jvm, {".cs"});
        add("scala", RuleSet::Jvm, {".scala"});
        add("swift", RuleSet::Jvm, {".swift"});
        add("c", RuleSet::C, {".c", ".cpp", ".cc", ".cxx", ".h", ".hpp", ".m", ".mm"});
        add("sql", RuleSet::Sql, {".sql"});
        return t;
    }();
    return table;
}

bool isNameStart(QChar c) { return isWordChar(c) && !(c.unicode() >= '0' && c.unicode() <= '9'); }

bool startsComment(QStringView trimmed) {
    if (trimmed.startsWith(u"//") || trimmed.startsWith(u"/*") || trimmed.startsWith(u'*')) return true;
    return trimmed.startsWith(u'#') && !trimmed.startsWith(u"#[");
}

// JavaScript's trim: every Unicode white space character and the line terminators.
bool isTrimmedSpace(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }

struct Container {
    std::optional<QString> name;
    int closeDepth = -1;
    bool opened = false;
    int indentation = -1;

    void end() { *this = Container{}; }
};

} // namespace

QString languageFamily(const QString &path) {
    const auto it = extensionTable().constFind(extensionOf(path));
    return it == extensionTable().cend() ? QStringLiteral("other") : it->family;
}

bool isTemplateFile(const QString &path) {
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toLower();
    for (const char *suffix : {".blade.php", ".twig", ".tpl.php", ".tmpl.php"})
        if (name.endsWith(QLatin1String(suffix))) return true;
    return false;
}

bool isIndexableSource(const QString &path) { return !isTemplateFile(path) && languageFamily(path) != QLatin1String("other"); }

bool isSymbolCandidate(QStringView word) {
    if (word.isEmpty() || word.size() > 80 || !isNameStart(word.front())) return false;
    for (QChar c : word)
        if (!isWordChar(c)) return false;
    return !keywords().contains(word.toString().toLower());
}

QList<CodeSymbol> extractSymbols(const QString &path, const QString &text) {
    const QString ext = extensionOf(path);
    const auto info = extensionTable().constFind(ext);
    const RuleSet set = info == extensionTable().cend() ? RuleSet::Generic : info->rules;
    const Rules &rules = ruleTables()[size_t(set)];
    const bool indentScoped = set == RuleSet::Python || set == RuleSet::Ruby;

    QList<CodeSymbol> symbols;
    Container container;
    int depth = 0;
    int lineNumber = 0;
    qsizetype from = 0;
    while (from <= text.size()) {
        qsizetype to = text.indexOf(QLatin1Char('\n'), from);
        if (to < 0) to = text.size();
        const QStringView line = QStringView(text).mid(from, to - from);
        from = to + 1;
        ++lineNumber;

        int indentation = 0;
        while (indentation < line.size() && isTrimmedSpace(line[indentation])) ++indentation;
        const QStringView trimmed = line.mid(indentation);
        const bool comment = startsComment(trimmed);
        int after = depth;
        if (!comment && !indentScoped) after += int(line.count(u'{')) - int(line.count(u'}'));
        if (comment) {
            depth = after;
            continue;
        }

        const QRegularExpressionMatch opens = containerPattern().match(line);
        if (opens.hasMatch()) {
            container.name = opens.captured(1);
            container.indentation = indentation;
            if (indentScoped) {
                container.closeDepth = -1;
                container.opened = false;
            } else {
                // The body closes when the depth falls back to where it was before this line,
                // whether its brace is on this line or the next.
                container.closeDepth = depth;
                container.opened = after > depth;
                // A body opened and closed on this line, or a declaration without one ("typedef
                // struct s t;"), holds none of the lines after it.
                if (!container.opened && (line.contains(u'{') || line.trimmed().endsWith(u';'))) container.end();
            }
        } else if (container.name) {
            if (!indentScoped) {
                if (!container.opened && after > container.closeDepth)
                    container.opened = true;
                else if (!container.opened && line.trimmed().endsWith(u';'))
                    container.end(); // a statement came before any body
                else if (container.opened && after <= container.closeDepth)
                    container.end();
            } else if (!trimmed.isEmpty() && indentation <= container.indentation) {
                container.end();
            }
        }

        for (const Rule &r : rules) {
            if (r.maxDepth && *r.maxDepth < depth) continue;
            const QRegularExpressionMatch m = r.pattern.match(line);
            if (!m.isValid()) break; // the engine gave up on this line
            if (!m.hasMatch() || !m.hasCaptured(1)) continue;
            const QStringView name = m.capturedView(1);
            if (!isSymbolCandidate(name)) continue;
            CodeSymbol s;
            s.name = name.toString();
            s.kind = r.kind;
            if (s.kind == CodeSymbolKind::function && container.name && s.name != *container.name)
                s.kind = CodeSymbolKind::method;
            s.path = path;
            s.line = lineNumber;
            s.column = int(m.capturedStart(1));
            qsizetype end = line.size();
            while (end > indentation && isTrimmedSpace(line[end - 1])) --end;
            s.signature = trimmed.left(end - indentation).toString();
            if (s.kind == CodeSymbolKind::method) s.container = container.name;
            symbols.append(std::move(s));
            break;
        }
        depth = after;
    }
    return symbols;
}

std::optional<QString> receiverBefore(const QString &text, int start) {
    if (start < 0 || start > text.size()) return std::nullopt;
    int end;
    if (start >= 2 && (QStringView(text).mid(start - 2, 2) == u"->" || QStringView(text).mid(start - 2, 2) == u"::"))
        end = start - 2;
    else if (start >= 1 && text[start - 1] == QLatin1Char('.'))
        end = start - 1;
    else
        return std::nullopt;
    int begin = end;
    while (begin > 0 && isWordChar(text[begin - 1])) --begin;
    if (begin == end) return std::nullopt;
    if (begin > 0 && text[begin - 1] == QLatin1Char('$')) --begin;
    return text.mid(begin, end - begin);
}

bool insideStringOrComment(const QString &text, int offset) {
    if (offset <= 0 || offset > text.size()) return false;
    int i = int(text.lastIndexOf(QLatin1Char('\n'), offset - 1)) + 1;
    QChar quote;
    for (; i < offset; ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
        } else if (c == QLatin1Char('#')) {
            return true;
        } else if (i + 1 < offset && ((c == QLatin1Char('/') && text[i + 1] == QLatin1Char('/')) ||
                                      (c == QLatin1Char('-') && text[i + 1] == QLatin1Char('-')))) {
            return true;
        }
    }
    return !quote.isNull();
}

} // namespace code_symbols
