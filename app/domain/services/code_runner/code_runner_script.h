#pragma once
// What an SSH run sends: one shell script that writes the program into a private folder made by
// mktemp -d, runs the language's command there and removes the folder whatever the result.
// Plain functions without I/O, so the fuzz target and the tests reach them.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

struct SupportedLanguage;

// Six decimal digits, left-padded with "0" (4211 -> "004211").
QString codeRunDigits(int number);

// The program file's name in the run folder: "main." + extension; java's public class Main
// must sit in Main.java for javac, and the typescript fallback's main.js needs main.ts.
QString codeRunFileName(const SupportedLanguage &language);

struct CodeRunScript {
    QString digits; // the {RND} of the run command
    QString marker; // the here-document's end line
    QString text;   // the whole script
};

// `draw` gives numbers in 0..999998; it is asked again while a line of the code equals the
// marker it gives, so the program cannot end the here-document early. Standard input is sent
// when it is given and not empty.
CodeRunScript codeRunScript(const QString &code, const SupportedLanguage &language, const std::optional<QString> &input,
                            const std::function<int()> &draw);

// The run command of a language for a folder variable: "{FILE}" -> the quoted file path,
// every "/tmp" -> the quoted folder, "{RND}" -> the digits.
QString codeRunCommand(const SupportedLanguage &language, const QString &digits);

// A single-quoted shell word (' written as '\'').
QString codeRunQuote(const QString &text);

// Strict UTF-8 over a stream that arrives in chunks: a character split between two chunks is
// joined; a malformed byte anywhere makes the whole stream fail, whatever the split.
class CodeRunUtf8Stream {
public:
    void append(const QByteArray &chunk);
    // The text, or none when the bytes were not UTF-8 (a cut character at the end included).
    std::optional<QString> finish() const;
    bool failed() const { return m_failed; }

private:
    QString m_text;
    QByteArray m_pending; // the start of a character the next chunk completes
    bool m_failed = false;
};
