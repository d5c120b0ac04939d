#pragma once
// The one syntax highlighter. Languages are data: JSON definitions in the ":/syntax" resource
// (core/utils/syntax_languages/), compiled once into QRegularExpression rules (PCRE2 with JIT)
// that every caller and thread shares.
//
// A definition has named contexts, each an ordered list of rules; "main" is where a text starts.
// - A match rule colours one token, optionally per capture group, optionally by looking the
//   token up in the language's keyword tables (a word missing from them keeps the rule's class).
// - A region rule opens a context (block comment, template string, triple-quoted string,
//   heredoc, Markdown fence, markup tag) that runs, across lines if need be, until its end
//   pattern; an end may repeat a capture of its begin ("@1"), as heredocs and fences need.
// - "include" splices the rules of another context; contexts of common.json are in every language.
// At one position the earliest match wins; on a tie the open region's end, then the rule listed
// first. Patterns never see more than one line; "^" and "$" are the line's ends.
//
// Two forms of output over the same tokeniser: runs of text per line, each with a scope (the
// chain of classes around it, interned in a ScopeTable) for the block-by-block adapter, and the
// node tree (optional class, optional text, children) that covers the whole text in order.
// Class names are those of the editor themes' colour maps.
//
// Failures: a text that nests regions deeper than kMaxDepth fails to parse (std::nullopt, or
// false per line); an unknown language id is plain text; a definition that does not compile is
// logged and served as plain text (definitionErrors() lists it, and a test checks it is empty).
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>
#include <memory>
#include <optional>
#include <vector>

namespace syntax {

inline constexpr int kMaxDepth = 32;

struct HighlightNode {
    std::optional<QString> className;
    std::optional<QString> value;
    QList<HighlightNode> children;
};
using Nodes = QList<HighlightNode>;

class Language;

// The compiled language for an id, plain text for an id no definition has. Never null; lives
// for the whole run.
const Language *language(const QString &id);
QString languageId(const Language &lang);
bool isPlainText(const Language &lang);
// Ids of the built-in definitions (common.json excluded), sorted.
QStringList languageIds();
// "id: problem" for every built-in definition that does not compile; empty when all do.
QStringList definitionErrors();
// Compiles a definition from JSON text; null with the reason in *error when it does not compile.
std::shared_ptr<const Language> compileDefinition(const QByteArray &json, QString *error);

// Interned scopes: 0 is the root (no class); every other scope is a class inside a parent scope.
class ScopeTable {
public:
    ScopeTable();
    int child(int parent, const QString &className);
    // The same with the class's run-wide id, which the tokeniser has at hand.
    int child(int parent, int classId, const QString &className);
    int parent(int scope) const { return m_entries[size_t(scope)].parent; }
    const QString &className(int scope) const { return m_entries[size_t(scope)].name; }
    // Classes from the outermost to `scope`.
    QStringList chain(int scope) const;
    int size() const { return int(m_entries.size()); }

private:
    struct Entry {
        int parent;
        QString name;
    };
    std::vector<Entry> m_entries;
    QHash<quint64, int> m_index; // (parent, class id) -> scope
};

struct Token {
    int start;
    int length;
    int scope;
};

// The regions open at the end of a line.
struct LineState {
    struct Frame {
        int rule;           // the region rule that opened it
        QString dynamicEnd; // its end pattern when the end repeats a capture of the begin
        int scope;
        bool operator==(const Frame &o) const { return rule == o.rule && dynamicEnd == o.dynamicEnd; }
    };
    QVector<Frame> frames;
    bool operator==(const LineState &o) const { return frames == o.frames; }
    bool operator!=(const LineState &o) const { return !(*this == o); }
};

// Gives each distinct LineState a small number, so a block state (an int) names it exactly.
class StateTable {
public:
    StateTable();
    int id(const LineState &state);
    // The state of an id; the empty state for an unknown one (-1 included).
    const LineState &state(int id) const;
    int size() const { return int(m_states.size()); }

private:
    std::vector<LineState> m_states;
    QHash<QString, int> m_index;
};

// Tokenises one line (without its line break) from `state` and leaves in `state` the regions
// open at the line's end. Adjacent runs of one scope are merged; the runs cover the line.
// False when the line nests deeper than kMaxDepth: `out` is then one plain run and `state`
// is empty.
bool tokenizeLine(const Language &lang, QStringView line, LineState &state, ScopeTable &scopes, std::vector<Token> &out);

// A whole text, split at "\r\n", "\r" and "\n" (the breaks belong to the scope open at the end
// of their line). nullopt when the parse fails.
struct LineTokens {
    int start;                 // offset of the line in the text
    int length;                // without the break
    int breakEnd;              // offset after the break
    std::vector<Token> tokens; // offsets within the line
    int breakScope;            // scope of the break
    int endState;              // in ParsedText::states
};
struct ParsedText {
    ScopeTable scopes;
    StateTable states;
    std::vector<LineTokens> lines;
};
std::optional<ParsedText> tokenizeText(const QString &text, const Language &lang);

std::optional<Nodes> parse(const QString &text, const QString &languageId);
// The node tree of tokenised text.
Nodes toNodes(const QString &text, const ParsedText &parsed);

// (classes from outer to inner joined by ">", or "" for none; text), adjacent equal classes
// merged: a readable form of a node tree for tests and comparisons.
QList<QPair<QString, QString>> flatten(const Nodes &nodes);
// The text the nodes cover.
QString textOf(const Nodes &nodes);

} // namespace syntax
