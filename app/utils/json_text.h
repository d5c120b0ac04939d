#pragma once
// A JSON reader and writer over QString for the JSON formatter: RFC 8259, any value at the
// top, members in input order. Written here rather than taken from nlohmann because the
// formatter writes unpaired surrogate escapes back out (nlohmann refuses them) and reports
// positions as line and character, not byte offsets.
//
//   const JsonText::Formatted f = JsonText::format(input, JsonText::Style::Beautify);
//   f.error.isEmpty() ? show(f.output) : showError(f.error);
//
// Reading:
// - a repeated key keeps its first place and takes the last value;
// - the reader keeps its own stack; nesting deeper than maxDepth is an error, never a stack
//   overflow;
// - strings keep lone surrogates given as \u escapes;
// - an error names the fault, its line and character (from 1), quotes the line and puts a
//   caret under the character.
// Writing:
// - Beautify: two spaces per level, one member or element per line, ": " after a name, "{}" and
//   "[]" for empty containers; Minify: no whitespace at all;
// - only the quotation mark, the backslash, control characters and unpaired surrogates are
//   escaped (short escapes where JSON has them);
// - an integer lexeme that fits 64 bits is written as that integer; every other number as
//   ECMAScript writes it, with ".0" on whole values; a number beyond a double fails.
// Pure functions; any thread.
#include <QString>
#include <optional>
#include <vector>

namespace JsonText {

struct Member;

struct Value {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    QString text; // a string's content, or a number's lexeme as written
    std::vector<Value> items;
    std::vector<Member> members;
};

struct Member {
    QString name;
    Value value;
};

struct ReadError {
    QString fault; // "unexpected character", "unexpected end of input", ...
    int line = 0;      // from 1
    int character = 0; // from 1, in UTF-16 code units of the line
    QString lineText;
    // The fault with its position, the quoted line and a caret line under the character.
    QString describe() const;
};

struct ReadResult {
    std::optional<Value> value;
    ReadError error; // set when value is empty
};

inline constexpr int kDefaultMaxDepth = 512;

// Reads exactly one value, with JSON whitespace (space, tab, LF, CR) around it.
ReadResult read(const QString &text, int maxDepth = kDefaultMaxDepth);

enum class Style { Beautify, Minify };

struct WriteResult {
    QString text;
    QString error; // a number that does not fit a double
};

WriteResult write(const Value &value, Style style);

struct Formatted {
    QString output;
    QString error;
};

// What the formatter shows: the input trimmed, read and written; both empty for a blank input.
Formatted format(const QString &input, Style style);

} // namespace JsonText
