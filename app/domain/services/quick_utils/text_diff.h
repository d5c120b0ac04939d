#pragma once
// The hub's line diff. Lines split at line feeds only (an empty text is one empty line, a
// carriage return stays in its line); comparison is exact. The common leading lines are
// paired first. When the rest fits a table of 64 MiB, the longest-common-subsequence table and
// its walk run as the tool always did (on a tie the removal comes first). Above that, Myers'
// linear-space algorithm (middle snake, divide and conquer) gives an edit script of the same,
// minimal length in O(N+M) memory, removals before additions within each change; it may pair
// other equal lines than the table would. An edit distance above the bound stops the work:
// `tooDifferent`, no rows. Runs on any thread; `cancel` is polled.
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>

namespace TextDiff {

struct DiffRow {
    QChar op; // ' ' both, '-' only in A, '+' only in B
    QString line;
    bool operator==(const DiffRow &o) const { return op == o.op && line == o.line; }
};

struct DiffResult {
    QList<DiffRow> rows;
    int added = 0;
    int removed = 0;
    bool tooDifferent = false;
    bool cancelled = false;
};

struct DiffLimits {
    qint64 tableBytes = qint64(64) << 20;
    int maxEditDistance = 20000;
};

QStringList splitLines(const QString &text);
DiffResult diffTexts(const QString &a, const QString &b, const std::atomic_bool *cancel = nullptr, DiffLimits limits = {});
// Whether the rest after the common leading lines goes to the table (else to Myers).
bool fitsTable(qsizetype restA, qsizetype restB, const DiffLimits &limits);

} // namespace TextDiff
