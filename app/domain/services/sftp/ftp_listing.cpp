#include "domain/services/sftp/ftp_listing.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>
#include <QTimeZone>

#include "core/utils/utf8.h"

namespace {

int monthOf(const QString &token) {
    static const char *names[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString t = token.toLower();
    for (int i = 0; i < 12; ++i)
        if (t == QLatin1String(names[i])) return i + 1;
    return 0;
}

std::optional<quint64> sizeOf(const QString &token) {
    bool ok = false;
    const quint64 v = token.toULongLong(&ok);
    if (!ok || token.startsWith(QLatin1Char('+')) || token.startsWith(QLatin1Char('-'))) return std::nullopt;
    return v;
}

struct Token {
    QString text;
    qsizetype end = 0; // index just behind the token in the line
};

QList<Token> tokensOf(const QString &line) {
    QList<Token> out;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        while (i < n && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t'))) ++i;
        if (i >= n) break;
        const qsizetype start = i;
        while (i < n && line[i] != QLatin1Char(' ') && line[i] != QLatin1Char('\t')) ++i;
        out.append({line.mid(start, i - start), i});
    }
    return out;
}

// The rest of the line after a token, one separating run of blanks dropped, inner blanks kept.
QString restAfter(const QString &line, qsizetype end) {
    qsizetype i = end;
    while (i < line.size() && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t'))) ++i;
    return line.mid(i);
}

std::optional<qint64> unixTime(int month, const QString &dayText, const QString &yearOrTime, const QDateTime &now) {
    bool ok = false;
    const int day = dayText.toInt(&ok);
    if (!ok || day < 1 || day > 31) return std::nullopt;
    if (yearOrTime.contains(QLatin1Char(':'))) {
        const QTime time = QTime::fromString(yearOrTime, QStringLiteral("H:mm"));
        if (!time.isValid()) return std::nullopt;
        int year = now.date().year();
        QDate date(year, month, day);
        // A date without a year is within the last six months: one "ahead" is last year's.
        if (date.isValid() && QDateTime(date, time, Qt::UTC) > now.addDays(1)) date = QDate(--year, month, day);
        if (!date.isValid()) return std::nullopt;
        return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    }
    const int year = yearOrTime.toInt(&ok);
    if (!ok || yearOrTime.size() != 4) return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid()) return std::nullopt;
    return QDateTime(date, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
}

std::optional<FtpListEntry> parseUnix(const QString &line, const QDateTime &now) {
    static const QRegularExpression modeForm(QStringLiteral("^[-dlbcps][-rwxsStTlL]{9}[.+@]?$"));
    const QList<Token> tokens = tokensOf(line);
    if (tokens.size() < 4 || !modeForm.match(tokens[0].text).hasMatch()) return std::nullopt;
    FtpListEntry e;
    switch (tokens[0].text[0].toLatin1()) {
    case 'd': e.type = FtpListEntry::Type::folder; break;
    case 'l': e.type = FtpListEntry::Type::link; break;
    case '-': e.type = FtpListEntry::Type::file; break;
    default: e.type = FtpListEntry::Type::other; break;
    }
    // The month is the anchor: owner and group columns vary between servers.
    qsizetype nameEnd = -1;
    for (qsizetype i = 2; i + 2 < tokens.size(); ++i) {
        const int month = monthOf(tokens[i].text);
        if (!month) continue;
        const auto size = sizeOf(tokens[i - 1].text);
        const auto time = unixTime(month, tokens[i + 1].text, tokens[i + 2].text, now);
        if (!size || !time || i + 3 >= tokens.size()) continue;
        e.size = size;
        e.mtime = time;
        nameEnd = tokens[i + 2].end;
        break;
    }
    if (nameEnd < 0) {
        // No date: mode, links, owner, group, size, name. A month name means a date that is
        // damaged, and the line is not read.
        for (qsizetype i = 2; i < tokens.size(); ++i)
            if (monthOf(tokens[i].text)) return std::nullopt;
        if (tokens.size() < 6 || !sizeOf(tokens[1].text) || !sizeOf(tokens[4].text)) return std::nullopt;
        e.size = sizeOf(tokens[4].text);
        nameEnd = tokens[4].end;
    }
    e.name = restAfter(line, nameEnd);
    if (e.type == FtpListEntry::Type::link) {
        const qsizetype arrow = e.name.indexOf(QStringLiteral(" -> "));
        if (arrow > 0) e.name.truncate(arrow);
    }
    if (e.name.isEmpty()) return std::nullopt;
    return e;
}

std::optional<FtpListEntry> parseDos(const QString &line) {
    static const QRegularExpression form(
        QStringLiteral("^(\\d{2})-(\\d{2})-(\\d{2}|\\d{4})\\s+(\\d{1,2}):(\\d{2})\\s*([AaPp][Mm])?\\s+(<DIR>|\\d+)\\s+(.+)$"));
    // Matched on the shown form (a pattern never matches text with lone surrogates); it has the
    // same length, so the name is taken from the line itself with its kept bytes.
    const auto m = form.match(utf8::shownName(line));
    if (!m.hasMatch()) return std::nullopt;
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2) year += year < 70 ? 2000 : 1900;
    int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const QString half = m.captured(6).toUpper();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12) return std::nullopt;
        if (hour == 12) hour = 0;
        if (half == QLatin1String("PM")) hour += 12;
    }
    const QDate date(year, m.captured(1).toInt(), m.captured(2).toInt());
    const QTime time(hour, minute);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    FtpListEntry e;
    e.name = line.mid(m.capturedStart(8));
    e.mtime = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    if (m.captured(7) == QLatin1String("<DIR>")) {
        e.type = FtpListEntry::Type::folder;
    } else {
        e.type = FtpListEntry::Type::file;
        e.size = sizeOf(m.captured(7));
        if (!e.size) return std::nullopt;
    }
    return e;
}

} // namespace

namespace FtpListing {

std::optional<FtpListEntry> parseLine(const QString &line, const QDateTime &now) {
    if (line.trimmed().isEmpty()) return std::nullopt;
    if (auto e = parseUnix(line, now)) return e;
    return parseDos(line);
}

QList<FtpListEntry> parse(const QByteArray &text, const QDateTime &now) {
    QList<FtpListEntry> out;
    for (QByteArray raw : text.split('\n')) {
        if (raw.endsWith('\r')) raw.chop(1);
        // Names that are not UTF-8 keep their bytes (utf8::nameOfBytes), as SFTP names do.
        if (auto e = parseLine(utf8::nameOfBytes(raw), now)) out.append(*e);
    }
    return out;
}

} // namespace FtpListing
