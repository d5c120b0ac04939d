#pragma once
// Declarations found line by line, without parsing: each line of a file is tested against a
// short table of regular expressions chosen by the file's extension, and a line that declares
// something gives one CodeSymbol. Brace depth (or indentation, for Python and Ruby) tells
// which class-like container a function belongs to. Pure functions, safe on any thread.
//
// Patterns are QRegularExpression without Unicode properties, so \w and \b are ASCII as the
// rules mean them. A match that ends in an error (the engine's backtracking limit, on a long
// minified line, or a text with broken surrogates) counts as no symbol on that line.
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

#include "domain/services/code_editor/code_symbol.h"

namespace code_symbols {

// A word character as the rules, the hover link and completion mean it: [A-Za-z0-9_].
inline bool isWordChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// "php", "dart", "js", "python", "go", "ruby", "rust", "java", "kotlin", "csharp", "scala",
// "swift", "c", "sql", or "other" for every other extension and none.
QString languageFamily(const QString &path);
// Blade, Twig and PHP templates: never indexed.
bool isTemplateFile(const QString &path);
// Not a template, and of a family other than "other".
bool isIndexableSource(const QString &path);
// 1 to 80 characters of [A-Za-z_][A-Za-z0-9_]*, and not one of the 82 keywords in any case.
bool isSymbolCandidate(QStringView word);

// The symbols of a file's text, in line order. Lines are split at "\n" only; a "\r" before it
// stays in the line (and in the signature's trim).
QList<CodeSymbol> extractSymbols(const QString &path, const QString &text);

// The identifier written right before `start` with ".", "->" or "::" (a "$" in front kept), or
// nothing; no space is allowed between receiver, operator and word.
std::optional<QString> receiverBefore(const QString &text, int start);
// Whether `offset` lies in a quote opened earlier on its line, or after "#", "//" or "--" on it.
// Block comments are not recognised.
bool insideStringOrComment(const QString &text, int offset);

} // namespace code_symbols
