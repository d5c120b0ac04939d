#pragma once
// The query editor's typing help without widgets: the colouring of a whole SQL text and the
// completion rules (the word being typed, the qualifier before a dot, the tables and aliases the
// text names, the suggestions, and what applying one does to the text).
//
// Colouring walks one precompiled token pattern over the whole text, so a block comment without
// a closer and a quote without its partner start nothing: the text after them is coloured as if
// they were plain characters.
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace SqlAssist {

enum class Token { comment, string, number, keyword };

// One coloured run of the text; the text between runs keeps the field's own style.
struct Span {
    int start = 0;
    int length = 0;
    Token token = Token::keyword;
    bool operator==(const Span &) const = default;
};

// The 78 keyword entries as suggestions offer them ("NOT NULL" is one entry).
const QStringList &keywords();
// The upper-cased words of the entries (77 distinct), for the colouring's set lookup.
const QSet<QString> &keywordWords();
// The token pattern: comment | string | number | word, the dot matching line breaks.
const QRegularExpression &tokenPattern();

QList<Span> spans(const QString &text);
// The same runs through QRegularExpression, match by match (the reference the fast path is
// checked against).
QList<Span> spansByRegularExpression(const QString &text);

// A separator of words: blanks, line feeds, backtick, comma, parentheses, dot, star, = < > ! ;
bool isSeparator(QChar c);
// The word typed before the caret; empty for a caret outside 0 … text length.
QString currentWord(const QString &text, int caret);
// The name before the dot that precedes the caret (u for "… u.na|"), else none.
std::optional<QString> dottedQualifier(const QString &text, int caret);
// Lower-cased table names and aliases after FROM and JOIN → the table as written.
QHash<QString, QString> aliasMap(const QString &text);
// The alias's table, else the first table of the list equal ignoring case, else none.
std::optional<QString> resolveTable(const QString &name, const QHash<QString, QString> &aliases, const QStringList &tables);

struct Suggestions {
    QStringList items;
    QStringList needColumns; // tables the text names whose columns are not cached yet
};
// The rules of the list: after a resolving qualifier the table's columns (at most 12);
// otherwise, for a word of two characters or more, tables, then the columns of the tables the
// text names, then keywords, distinct ignoring case, at most 10.
Suggestions suggest(const QString &text, int caret, const QStringList &tables, const QHash<QString, QStringList> &columns);
bool isKeyword(const QString &suggestion);

struct Edit {
    QString text;
    int caret = 0;
    int replaceFrom = 0; // the changed range of the old text: [replaceFrom, replaceTo)
    int replaceTo = 0;
    QString inserted;
};
// The word before the caret replaced by the suggestion and one blank; the rest of the word
// after the caret stays. None for a caret outside the text.
std::optional<Edit> applySuggestion(const QString &text, int caret, const QString &suggestion);
// A snippet's code inserted at the caret (-1: no caret, at the end): first in the text when
// nothing stands before the caret, else after a line feed; the caret after the code.
Edit insertSnippet(const QString &text, int caret, const QString &code);

} // namespace SqlAssist
