// The hosts file's text functions of HostBlockerService, kept apart from the writes so the
// parsers library (and with it the fuzz target) carries them without the platform layer.
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <vector>

#include "services/focus/host_blocker_service.h"

const QString HostBlockerService::kStartMarker = QStringLiteral("# === TESSMARK_FOCUS_START (managed — do not edit) ===");
const QString HostBlockerService::kEndMarker = QStringLiteral("# === TESSMARK_FOCUS_END ===");

namespace {

QString withoutTrailingSpace(QString text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    text.truncate(end);
    return text;
}

QStringList uniqueSorted(const QStringList &names) {
    QStringList out;
    QSet<QString> seen;
    for (const QString &n : names)
        if (!seen.contains(n)) {
            seen.insert(n);
            out << n;
        }
    std::sort(out.begin(), out.end());
    return out;
}

struct MarkerPair {
    qsizetype start = -1; // the start marker's position
    qsizetype end = -1;   // the end marker's position; -1: a start marker without an end
};

// Every start marker in order. One pairs with the next end marker only when no other start
// marker stands between them: a start left behind by a damaged block never reaches past the
// next block, so the user's lines between the two stay.
std::vector<MarkerPair> markerPairs(const QString &hosts) {
    const QString &startMarker = HostBlockerService::kStartMarker;
    const QString &endMarker = HostBlockerService::kEndMarker;
    std::vector<MarkerPair> pairs;
    for (qsizetype at = hosts.indexOf(startMarker); at >= 0; at = hosts.indexOf(startMarker, at + startMarker.size())) {
        pairs.push_back({at, -1});
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
        const qsizetype end = hosts.indexOf(endMarker, pairs[i].start + startMarker.size());
        const qsizetype next = i + 1 < pairs.size() ? pairs[i + 1].start : hosts.size();
        if (end >= 0 && end < next) pairs[i].end = end;
    }
    return pairs;
}

} // namespace

QStringList HostBlockerService::_normalize(const QStringList &raw) {
    static const QRegularExpression scheme(QStringLiteral("^https?://"));
    static const QRegularExpression outside(QStringLiteral("[^a-z0-9.-]"));
    QStringList cleaned;
    for (const QString &entry : raw) {
        QString d = entry.trimmed().toLower();
        if (d.isEmpty()) continue;
        d.remove(scheme);
        const qsizetype slash = d.indexOf(QLatin1Char('/'));
        if (slash >= 0) d.truncate(slash);
        if (d.startsWith(QLatin1String("www."))) d.remove(0, 4);
        d.remove(outside);
        if (!d.contains(QLatin1Char('.')) || d.startsWith(QLatin1Char('.')) || d.endsWith(QLatin1Char('.'))) continue;
        cleaned << d;
    }
    return uniqueSorted(cleaned);
}

std::optional<QString> HostBlockerService::_extractBlock(const QString &hosts) {
    for (const MarkerPair &p : markerPairs(hosts)) {
        if (p.end < 0) continue;
        const qsizetype from = p.start + kStartMarker.size();
        return hosts.mid(from, p.end - from);
    }
    return std::nullopt;
}

QString HostBlockerService::_stripBlock(const QString &hosts) {
    QString out;
    qsizetype pos = 0;
    for (const MarkerPair &p : markerPairs(hosts)) {
        if (p.start < pos) continue; // inside what a lone marker's line already took
        if (p.end >= 0) {
            out = withoutTrailingSpace(out + hosts.mid(pos, p.start - pos)) + QLatin1Char('\n');
            pos = p.end + kEndMarker.size();
            while (pos < hosts.size() && hosts.at(pos).isSpace()) ++pos;
            continue;
        }
        // A start marker without its end: that one line goes, the lines after it stay.
        const qsizetype lineStart = std::max(pos, hosts.lastIndexOf(QLatin1Char('\n'), p.start) + 1);
        const qsizetype lineBreak = hosts.indexOf(QLatin1Char('\n'), p.start);
        out += hosts.mid(pos, lineStart - pos);
        pos = lineBreak < 0 ? hosts.size() : lineBreak + 1;
    }
    out += hosts.mid(pos);
    return withoutTrailingSpace(out) + QLatin1Char('\n');
}

QString HostBlockerService::_buildBlock(const QStringList &domains) {
    QString block = kStartMarker + QLatin1Char('\n');
    for (const QString &d : domains) {
        block += QStringLiteral("127.0.0.1\t") + d + QLatin1Char('\n');
        block += QStringLiteral("127.0.0.1\twww.") + d + QLatin1Char('\n');
        block += QStringLiteral("::1\t") + d + QLatin1Char('\n');
        block += QStringLiteral("::1\twww.") + d + QLatin1Char('\n');
    }
    return block + kEndMarker;
}

QStringList HostBlockerService::_parseDomains(const QString &block) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList names;
    for (const QString &raw : block.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList fields = line.split(blanks, Qt::SkipEmptyParts);
        if (fields.size() < 2) continue;
        QString name = fields.at(1).toLower();
        if (name.startsWith(QLatin1String("www."))) name.remove(0, 4);
        names << name;
    }
    return uniqueSorted(names);
}

QString HostBlockerService::_appliedText(const QString &hosts, const QStringList &normalizedDomains) {
    return withoutTrailingSpace(_stripBlock(hosts)) + QStringLiteral("\n\n") + _buildBlock(normalizedDomains) +
           QLatin1Char('\n');
}
