#pragma once
// The run sheet's rules without a widget: the options a project folder offers, how a command
// line becomes the shell's words, the child's environment, and how output bytes become run-log
// lines.
#include <QColor>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <functional>

namespace CodeEditorRun {

inline constexpr int kMaxLogLines = 1000;
inline const QString kCustomCommand = QStringLiteral("__custom__");
// Replaces the inherited PATH, so the shell finds the usual tool folders whatever the start.
inline const QString kRunPath = QStringLiteral("/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin:/opt/homebrew/bin");

struct RunOption {
    QString label;
    QString command; // the command line, or kCustomCommand
    QString tag;
    QString description; // already looked up in the string table
    QString icon;        // Material icon name
    QColor color;
};

// The options of a project folder, from its marker files ("/artisan", "/package.json",
// "/composer.json", "/index.php"); the custom entry always comes last.
QList<RunOption> runOptions(const QString &folder, const std::function<bool(const QString &path)> &exists);

// The command split at every single blank: program first, then its arguments; two blanks in a
// row give an empty argument.
QStringList splitCommand(const QString &command);
// Each word in single quotes (an inner quote as '\''), joined by blanks: the shell runs the
// program with exactly these words, and operators in them stay plain text.
QString quotedCommandLine(const QStringList &words);
// A copy of `base` with PATH replaced by kRunPath.
QProcessEnvironment runEnvironment(const QProcessEnvironment &base);

// The text without colour and cursor-move sequences (ESC "[" digits/";" then m, G, K, H or F);
// other escape sequences stay.
QString stripAnsi(const QString &text);
// The pieces of a decoded chunk, split at "\n", that are not blank, untrimmed.
QStringList chunkLines(const QString &chunk);
// The same pieces handed to `line` one by one, without a list.
void forEachChunkLine(const QString &chunk, const std::function<void(QStringView line)> &line);

// Decodes one output stream as UTF-8 across its chunks: a character split between two chunks
// stays whole, invalid bytes become U+FFFD.
class StreamDecoder {
public:
    QString decode(const QByteArray &chunk) { return m_decoder.decode(chunk); }

private:
    QStringDecoder m_decoder{QStringDecoder::Utf8};
};

} // namespace CodeEditorRun
