#pragma once
// The code editor's completion entries and the three pure operations on them: which built-in
// snippets match a typed word and in what order, which words of the text itself to offer, and
// the text and caret after inserting one. These are the control's own entries (a data file
// compiled into the library), not the user's snippet library.
//
// A body is a template: its later lines take the current line's indentation, and "$1", "$2", ...
// are removed, the caret going where "$1" stood. A word of the text is an entry whose prefix,
// label and body are the word and whose description is "di file".
#include <QList>
#include <QString>

class QRegularExpression;

struct CodeSnippet {
    QString prefix;
    QString label;
    QString body;
    QString description;

    bool isBufferWord() const;
    bool operator==(const CodeSnippet &o) const {
        return prefix == o.prefix && label == o.label && body == o.body && description == o.description;
    }
};

class SnippetEngine {
public:
    static const QString kBufferWordDescription; // "di file"

    // At most 7 built-in entries for the language, best first; none below 2 typed characters.
    static QList<CodeSnippet> getSuggestions(const QString &language, const QString &typed);
    // At most 8 identifiers of the text that start with the typed word (any case), best first.
    static QList<CodeSnippet> getBufferSuggestions(const QString &text, const QString &typed);

    struct Applied {
        int caret = 0;
        QString text;
        bool operator==(const Applied &o) const { return caret == o.caret && text == o.text; }
    };
    // `typed` is the word ending at `caret` that the entry replaces.
    static Applied applySnippet(int caret, const QString &text, const CodeSnippet &snippet, const QString &typed);

    // The built-in list of a language: "php" and "blade" (Laravel then PHP), "javascript" and
    // "typescript" (JavaScript then Node), "python", "dart", "go"; empty for any other.
    static QList<CodeSnippet> snippetsFor(const QString &language);
    // One built-in table by its name in the data file ("laravel", "php", "javascript", "node",
    // "python", "go", "dart").
    static const QList<CodeSnippet> &table(const QString &name);
    // Identifiers of two or more characters: [A-Za-z_][A-Za-z0-9_]+.
    static const QRegularExpression &identRe();
};
