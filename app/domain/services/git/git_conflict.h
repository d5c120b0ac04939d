#pragma once
// Conflict blocks of a file that git left with markers: the split into context segments and
// blocks, the shown form of a long context segment, and the rebuild of the file from each
// block's chosen text. Pure functions; the resolver dialog holds the editable results.
//
// Split: the text at "\n" (a final break gives a last, empty line). A line beginning with
// "<<<<<<<" opens a block: its "ours" lines run to a line beginning "|||||||" or "=======";
// a common-ancestor section ("|||||||" up to "=======") is dropped; "theirs" runs from after
// "=======" to a line beginning ">>>>>>>". The end of the text ends an open block (never a
// failure). Markers count only from a line's first character, so an indented marker is text;
// marker lines are never kept, and an empty context segment is never made.
#include <QList>
#include <QString>
#include <QStringList>

struct ConflictSeg {
    bool isConflict = false;
    QStringList lines;  // a context segment's lines
    QStringList ours;   // a block's two sides
    QStringList theirs;
    bool operator==(const ConflictSeg &) const = default;
};

namespace GitConflict {

QList<ConflictSeg> parse(const QString &text);
// A block's text for each pick: ours, theirs, both (ours then theirs); lines joined with "\n".
QString oursText(const ConflictSeg &seg);
QString theirsText(const ConflictSeg &seg);
QString bothText(const ConflictSeg &seg);
// The file again: context lines as they were, each block's result (in block order) split at
// "\n", all joined with "\n".
QString rebuild(const QList<ConflictSeg> &segs, const QStringList &results);
// The lines shown for a context segment: up to 6 as they are, else the first 3, the line
// "  ⋯ " + (count − 6) + " " + linesWord + " ⋯", and the last 3. An empty line shows as " ".
QStringList shownContext(const QStringList &lines, const QString &linesWord);
// The number of blocks among segments 0..index (blocks are numbered from 1 in file order).
int blockNumber(const QList<ConflictSeg> &segs, int index);
int blockCount(const QList<ConflictSeg> &segs);

} // namespace GitConflict
