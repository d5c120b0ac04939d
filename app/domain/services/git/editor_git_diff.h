#pragma once
// The code editor git panel's diff rows: one file's unified diff as numbered rows, and the
// side-by-side pairing. The panel's viewer draws these; the git client has its own parser with
// other numbering and header rules.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace EditorGitDiff {

enum class DKind { context, add, del, hunk, meta };

struct DRow {
    DKind kind = DKind::context;
    QString text; // without its marker; for a hunk, the trimmed section heading
    std::optional<int> oldNo;
    std::optional<int> newNo;
    bool operator==(const DRow &) const = default;
};

struct SplitRow {
    std::optional<DRow> left;
    std::optional<DRow> right;
    std::optional<QString> hunk; // set: a hunk band, both sides empty
    bool operator==(const SplitRow &) const = default;
};

// Counters start at 0 and follow every "@@ -a +b @@" header. File headers and "\" lines give no
// row, but inside a hunk (its "@@" line up to the next "diff " line) a "+" or "-" line is a
// change even when it reads "+++ " or "--- ". Any other line is context.
QList<DRow> parseDiff(const QStringList &lines);
// Each run of changes between context rows or hunk bands paired by position: the n-th removed
// line beside the n-th added one, the longer side continuing against empty cells.
QList<SplitRow> pair(const QList<DRow> &rows);

} // namespace EditorGitDiff
