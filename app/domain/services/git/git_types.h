#pragma once
// The records of the git client: what one git run gave, status entries, diff rows, hunks,
// commits and ref labels. Plain values, no widget, no process.
//
// These are the git client screen's own records; the names are the screen's (a leading "_" of
// the design names dropped). Where the editor git panel's design says otherwise the client's
// names hold: GitResult.exitCode/stdOut/stdErr (panel: code/out/err), GitRef::current (isHead),
// ChangedFile::added/deleted (additions/deletions).
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The outcome of one git run. exitCode -1: git did not start (or crashed, or hit its time
// limit); stdErr then holds the reason and stdOut is empty.
struct GitResult {
    int exitCode = -1;
    QString stdOut; // the whole standard output, UTF-8
    QString stdErr; // the whole standard error, UTF-8; the start failure when exitCode is -1
    bool ok() const { return exitCode == 0; }
};

// One entry of the working-tree status.
struct FileStatus {
    QString path; // repository-relative, as a real file name (never quoted); a rename's new path
    QString x;    // one character: index side ("M", "A", "D", "R", "C", "U", "?", " ", ...)
    QString y;    // one character: work-tree side

    // x or y is "U", or both are "A", or both are "D".
    bool conflicted() const;
    // x and y are both "?".
    bool untracked() const { return x == u'?' && y == u'?'; }
    bool operator==(const FileStatus &) const = default;
};

enum class DiffKind { context, add, del, hunk, meta };

// One line of a diff text.
struct DiffRow {
    DiffKind kind = DiffKind::context;
    QString text;               // add, del and a context line that began with a blank: without its first character
    std::optional<int> oldLine; // context and del rows
    std::optional<int> newLine; // context and add rows
    int rawIndex = 0;           // index of the line in the diff text split at "\n"
    bool operator==(const DiffRow &) const = default;
};

// One row of the side-by-side view.
struct SplitRow {
    std::optional<int> leftLine, rightLine;
    std::optional<QString> leftText, rightText; // absent: that side is empty
    DiffKind leftKind = DiffKind::context;      // del, context (also an empty side), hunk (header row)
    DiffKind rightKind = DiffKind::context;     // add, context, hunk
    bool isHeader = false;
    QString header; // the hunk header line; empty for other rows
    bool operator==(const SplitRow &) const = default;
};

// One file of a commit.
struct ChangedFile {
    QString path;
    int added = 0;
    int deleted = 0;
    QString oldPath; // a rename's former name; empty otherwise
    bool operator==(const ChangedFile &) const = default;
};

// One hunk of a diff text; indexes are into the text split at "\n" (DiffRow::rawIndex).
struct Hunk {
    int headerIndex = 0;
    QList<int> changeIndexes; // lines starting with "+" or "-", in order
    bool operator==(const Hunk &) const = default;
};

enum class RefKind { head, local, remote, tag };

// A ref label of a graph row, and an entry of the branch and tag lists.
struct GitRef {
    QString name;
    RefKind kind = RefKind::local;
    bool current = false; // the branch HEAD points at
    bool operator==(const GitRef &) const = default;
};

// The hash of the uncommitted-changes row and of its selection.
inline const QString kWipHash = QStringLiteral("__WIP__");

// One graph row.
struct Commit {
    QString hash; // full hash, or kWipHash
    QStringList parents;
    QString author;
    QString date; // relative, in git's words ("3 days ago")
    QString subject;
    QList<GitRef> refs;
    bool isWip = false;
    int lane = 0; // set by layoutGraph
    QList<int> edgeLanes; // set by layoutGraph: the lane each parent's edge runs down
    bool operator==(const Commit &) const = default;
};

// The side panels of the git client: the projects rail, the sidebar (branches, tags, stashes)
// and the right panel (staging or commit detail).
enum class GitPanel { none, rail, sidebar, right };

namespace GitPalette {
// The lane colours, lane L taking colour L modulo 10.
inline constexpr std::array<unsigned, 10> kLaneColors = {0xFF2EA8E6, 0xFF34C759, 0xFFFF9500, 0xFFAF52DE, 0xFFFF375F,
                                                         0xFF5AC8FA, 0xFFFFCC00, 0xFF30B0C7, 0xFFFF6B35, 0xFF8E8E93};
inline QColor lane(int lane) { return QColor::fromRgba(kLaneColors[size_t(((lane % 10) + 10) % 10)]); }
// The git client's accent and its error red.
inline const QColor kTeal = QColor::fromRgba(0xFF179287);
inline const QColor kRed = QColor::fromRgba(0xFFEF4444);
} // namespace GitPalette
