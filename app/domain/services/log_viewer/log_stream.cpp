#include "domain/services/log_viewer/log_stream.h"

#include <QVarLengthArray>
#include <algorithm>
#include <cstring>
#include <string_view>

namespace LogStream {

const QList<_LogPreset> &presets() {
    static const QList<_LogPreset> all{
        {QStringLiteral("Nginx Access"), QStringLiteral("/var/log/nginx/access.log"), QStringLiteral("public")},
        {QStringLiteral("Nginx Error"), QStringLiteral("/var/log/nginx/error.log"), QStringLiteral("error_outline")},
        {QStringLiteral("Syslog"), QStringLiteral("/var/log/syslog"), QStringLiteral("computer")},
        {QStringLiteral("PM2 Log"), QStringLiteral("pm2 logs --raw"), QStringLiteral("memory")},
        {QStringLiteral("Laravel Log"), QStringLiteral("tail -f storage/logs/laravel.log"), QStringLiteral("code")},
        {QStringLiteral("Auth Log"), QStringLiteral("/var/log/auth.log"), QStringLiteral("lock")},
    };
    return all;
}

_LogLevel detectLevel(const QString &line) {
    struct Row {
        _LogLevel level;
        QList<std::string_view> words;
    };
    static const QList<Row> rows{
        {_LogLevel::error, {"error", "fatal", "critical", "exception", "fail"}},
        {_LogLevel::warn, {"warn", "warning", "deprecated"}},
        {_LogLevel::info, {"info", "notice", "success"}},
    };
    // The words are ASCII, and no other character lower-cases into one of them (the dotted
    // capital I brings a combining dot along), so the line's ASCII letters lowered, each other
    // character a byte no word holds, find the same rows as the whole line lower-cased. Bytes
    // are searched many times faster than QString's search, which a busy stream feels.
    QVarLengthArray<char, 256> lower(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = line.at(i).unicode();
        lower[i] = c < 0x80 ? char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) : '\x80';
    }
    for (const Row &row : rows)
        for (const auto &word : row.words)
            if (::memmem(lower.constData(), size_t(lower.size()), word.data(), word.size())) return row.level;
    return _LogLevel::normal;
}

QString remoteCommand(const QString &pathText) {
    if (!pathText.startsWith(QLatin1Char('/'))) return pathText;
    QString quoted = pathText;
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QStringLiteral("tail -n 50 -f '") + quoted + QLatin1Char('\'');
}

QList<_LogLine> filtered(const QList<_LogLine> &lines, const QString &filter) {
    if (filter.isEmpty()) return lines;
    QList<_LogLine> out;
    for (const _LogLine &l : lines)
        if (l.text.contains(filter, Qt::CaseInsensitive)) out.append(l);
    return out;
}

int countOf(const QList<_LogLine> &lines, _LogLevel level) {
    return int(std::count_if(lines.begin(), lines.end(), [level](const _LogLine &l) { return l.level == level; }));
}

QString aiContext(const QList<_LogLine> &lines) {
    QStringList texts;
    for (qsizetype i = std::max<qsizetype>(0, lines.size() - kAiLines); i < lines.size(); ++i)
        texts.append(lines.at(i).text);
    return QStringLiteral("```log\n") + texts.join(QLatin1Char('\n')) + QStringLiteral("\n```");
}

namespace {

// How many bytes the sequence a lead byte starts takes; 0 for a byte that starts none.
int logUtf8Length(uchar lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Whether `second` may follow `lead` in a well-formed sequence.
bool logUtf8SecondFits(uchar lead, uchar second) {
    switch (lead) {
    case 0xE0: return second >= 0xA0 && second <= 0xBF;
    case 0xED: return second >= 0x80 && second <= 0x9F;
    case 0xF0: return second >= 0x90 && second <= 0xBF;
    case 0xF4: return second >= 0x80 && second <= 0x8F;
    default: return second >= 0x80 && second <= 0xBF;
    }
}

// The length of the well-formed but unfinished sequence at the end of `bytes` (0..3).
qsizetype logUnfinishedTail(const QByteArray &bytes) {
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const auto lead = uchar(bytes[n - back]);
        if (lead >= 0x80 && lead <= 0xBF) continue; // a continuation byte: look further back
        const int need = logUtf8Length(lead);
        if (need <= back) return 0;
        for (qsizetype i = n - back + 1; i < n; ++i) {
            const auto b = uchar(bytes[i]);
            if (i == n - back + 1 ? !logUtf8SecondFits(lead, b) : (b < 0x80 || b > 0xBF)) return 0;
        }
        return back;
    }
    return 0;
}

} // namespace

QString decodeUtf8Chunk(QByteArray &carry, const QByteArray &chunk) {
    QByteArray bytes = carry + chunk;
    const qsizetype tail = logUnfinishedTail(bytes);
    carry = bytes.right(tail);
    bytes.chop(tail);
    return QString::fromUtf8(bytes);
}

qsizetype firstMatch(const QString &text, const QString &filter) {
    if (filter.isEmpty()) return -1;
    return text.indexOf(filter, 0, Qt::CaseInsensitive);
}

} // namespace LogStream

int LogStreamBuffer::onData(const QByteArray &chunk, bool isErr) {
    m_pending += LogStream::decodeUtf8Chunk(isErr ? m_errCarry : m_outCarry, chunk);
    int added = 0;
    qsizetype start = 0;
    for (qsizetype nl = m_pending.indexOf(QLatin1Char('\n')); nl >= 0; nl = m_pending.indexOf(QLatin1Char('\n'), start)) {
        const QString line = m_pending.mid(start, nl - start);
        start = nl + 1;
        if (line.trimmed().isEmpty()) continue;
        addLine(line, isErr ? _LogLevel::error : LogStream::detectLevel(line));
        ++added;
    }
    if (start > 0) m_pending.remove(0, start);
    return added;
}

void LogStreamBuffer::addLine(const QString &text, _LogLevel level) {
    if (m_lines.size() >= LogStream::kMaxLines) m_lines.remove(0, m_lines.size() - LogStream::kMaxLines + 1);
    m_lines.append({text, level});
}

void LogStreamBuffer::clear() {
    m_lines.clear();
    m_pending.clear();
}

void LogStreamBuffer::resetDecoders() {
    m_outCarry.clear();
    m_errCarry.clear();
}
