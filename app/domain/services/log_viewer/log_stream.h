#pragma once
// The plain work of the server log viewer: the presets, the remote command built from the
// Path / Command text, the level of a line, and the buffer that turns the byte chunks of a
// command's stdout and stderr into lines.
//
// Decoding. Each stream has its own UTF-8 decoder that keeps its state between chunks, so a
// character split across two chunks arrives whole; malformed bytes become U+FFFD. The state is
// the unfinished sequence at a chunk's end, kept back as bytes: QStringDecoder's own state
// swallows the byte after an unfinished sequence that does not continue it (a "\n" among
// them). Both streams share one pending text: the unfinished last line, whichever stream it
// came from.
//
// Lines. A chunk is split at "\n"; the last piece stays pending, the others are lines ("\r"
// and other spaces kept). A line blank after trimming is skipped. A stderr line is `error`,
// any other takes `detectLevel`. The buffer keeps the last kMaxLines lines, oldest first.
//
// No Qt widgets here: the fuzz target links this file.
#include <QByteArray>
#include <QList>
#include <QString>

enum class _LogLevel { error, warn, info, normal };

struct _LogLine {
    QString text; // without its line break, otherwise as received
    _LogLevel level = _LogLevel::normal;
    bool operator==(const _LogLine &) const = default;
};

struct _LogPreset {
    QString label;
    QString command; // a path or a command line, put into the Path / Command field
    QString icon;    // material icon name
};

namespace LogStream {

inline constexpr int kMaxLines = 2000;
inline constexpr int kAiLines = 100;
inline const QString kDefaultPath = QStringLiteral("/var/log/syslog");

const QList<_LogPreset> &presets();

// The level word table, lower-cased, tested row by row; the first row with a hit wins.
_LogLevel detectLevel(const QString &line);

// "tail -n 50 -f " + the path as one single-quoted word when the text starts with "/"; any
// other text (a leading space included) is a command, run as written.
QString remoteCommand(const QString &pathText);

// Lines whose text contains `filter` in any letter case; all lines for an empty filter.
QList<_LogLine> filtered(const QList<_LogLine> &lines, const QString &filter);
int countOf(const QList<_LogLine> &lines, _LogLevel level);

// The last kAiLines lines (oldest first) as a fenced block marked log.
QString aiContext(const QList<_LogLine> &lines);

// The chunk as text, after the bytes `carry` kept from the chunk before; the unfinished UTF-8
// sequence at its end goes back into `carry`. Gives what decoding the whole stream at once
// gives, whatever the split.
QString decodeUtf8Chunk(QByteArray &carry, const QByteArray &chunk);

// Where the first case-insensitive occurrence of `filter` starts in `text`; -1 when none.
qsizetype firstMatch(const QString &text, const QString &filter);

} // namespace LogStream

class LogStreamBuffer {
public:
    // Decodes a chunk of one stream and adds its complete lines; answers how many were added.
    int onData(const QByteArray &chunk, bool isErr);
    // Appends one line, dropping the oldest when the buffer is full.
    void addLine(const QString &text, _LogLevel level);
    // Empties the lines and the pending text (Clear, a new connection).
    void clear();
    // Starts both decoders afresh (a new stream).
    void resetDecoders();

    const QList<_LogLine> &lines() const { return m_lines; }
    const QString &pending() const { return m_pending; }

private:
    QByteArray m_outCarry; // each stream's unfinished UTF-8 sequence
    QByteArray m_errCarry;
    QString m_pending;
    QList<_LogLine> m_lines;
};
