#include "domain/services/git/git_conflict.h"

namespace {
bool startsMarker(const QString &line, const char *marker) { return line.startsWith(QLatin1String(marker)); }
} // namespace

namespace GitConflict {

QList<ConflictSeg> parse(const QString &text) {
    const QStringList lines = text.split(u'\n');
    QList<ConflictSeg> segs;
    QStringList pending;
    qsizetype i = 0;
    const qsizetype n = lines.size();
    while (i < n) {
        const QString &line = lines[i++];
        if (!startsMarker(line, "<<<<<<<")) {
            pending << line;
            continue;
        }
        if (!pending.isEmpty()) {
            segs << ConflictSeg{false, pending, {}, {}};
            pending.clear();
        }
        ConflictSeg block{true, {}, {}, {}};
        while (i < n && !startsMarker(lines[i], "|||||||") && !startsMarker(lines[i], "=======")) block.ours << lines[i++];
        if (i < n && startsMarker(lines[i], "|||||||"))
            while (i < n && !startsMarker(lines[i], "=======")) ++i;
        if (i < n && startsMarker(lines[i], "=======")) ++i;
        while (i < n && !startsMarker(lines[i], ">>>>>>>")) block.theirs << lines[i++];
        if (i < n && startsMarker(lines[i], ">>>>>>>")) ++i;
        segs << block;
    }
    if (!pending.isEmpty()) segs << ConflictSeg{false, pending, {}, {}};
    return segs;
}

QString oursText(const ConflictSeg &seg) { return seg.ours.join(u'\n'); }
QString theirsText(const ConflictSeg &seg) { return seg.theirs.join(u'\n'); }
QString bothText(const ConflictSeg &seg) { return (seg.ours + seg.theirs).join(u'\n'); }

QString rebuild(const QList<ConflictSeg> &segs, const QStringList &results) {
    QStringList out;
    qsizetype block = 0;
    for (const ConflictSeg &s : segs) {
        if (!s.isConflict)
            out << s.lines;
        else
            out << (block < results.size() ? results[block] : QString()).split(u'\n');
        if (s.isConflict) ++block;
    }
    return out.join(u'\n');
}

QStringList shownContext(const QStringList &lines, const QString &linesWord) {
    const auto shown = [](const QString &l) { return l.isEmpty() ? QStringLiteral(" ") : l; };
    QStringList out;
    if (lines.size() <= 6) {
        for (const QString &l : lines) out << shown(l);
        return out;
    }
    for (int k = 0; k < 3; ++k) out << shown(lines[k]);
    out << QStringLiteral("  ⋯ ") + QString::number(lines.size() - 6) + u' ' + linesWord + QStringLiteral(" ⋯");
    for (qsizetype k = lines.size() - 3; k < lines.size(); ++k) out << shown(lines[k]);
    return out;
}

int blockNumber(const QList<ConflictSeg> &segs, int index) {
    int count = 0;
    for (int k = 0; k <= index && k < segs.size(); ++k)
        if (segs[k].isConflict) ++count;
    return count;
}

int blockCount(const QList<ConflictSeg> &segs) { return blockNumber(segs, int(segs.size()) - 1); }

} // namespace GitConflict
