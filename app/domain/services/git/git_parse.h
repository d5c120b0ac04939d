#pragma once
// The git client's readers and builders of git text: pure functions, no process, no widget.
// Every reader takes git's output as it came (any bytes, decoded as UTF-8) and never throws;
// text it cannot read is skipped, never guessed at.
//
// Formats read (the commands that print them are run by git_client_screen_state):
// - status: `status --porcelain -z`: entries "XY path" separated by NUL; after a rename or copy
//   entry its old path is a field of its own (skipped). Paths arrive unquoted.
// - a commit's files: `show --numstat -z --format= <hash>`: "added<TAB>deleted<TAB>path" + NUL,
//   or for a rename "added<TAB>deleted<TAB>" + NUL + old + NUL + new + NUL. "-" (binary) reads 0.
// - unified diffs (parseDiff, computeHunks, buildSelectedPatch).
// - the log: one line per commit of seven fields joined by U+001F (logFormat()), decorations
//   printed with --decorate=full ("HEAD -> refs/heads/main, tag: refs/tags/v1, ...").
// - one ref name per line (for-each-ref), "left<ws>right" counts (rev-list --left-right --count),
//   "stash@{n}: subject" lines.
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/services/git/git_types.h"

namespace GitParse {

// ---- status and names ----

QList<FileStatus> parseStatusZ(const QString &out);
// Undoes git's C-style quoting of a name ("a\"b", "\303\251", "\t"): a text in double quotes
// loses them and its escapes (octal escapes are UTF-8 bytes); any other text comes back as is.
QString unquoteCPath(const QString &text);
// A commit's `--numstat -z` list; a rename (with -M) keeps its old name in oldPath.
QList<ChangedFile> parseNumstatZ(const QString &out);
// The stages (1 base, 2 ours, 3 theirs) `git ls-files -u -z` lists for a conflicted path.
QSet<int> unmergedStages(const QString &out);

// ---- results ----

// stderr (stdout when stderr is blank), trimmed, cut at "\n"; the first two lines that are not
// blank (kept untrimmed) joined with " · ".
QString cleanErr(const GitResult &result);
// stdout + "\n" + stderr holds "CONFLICT", "Automatic merge failed", "needs merge" or
// "after resolving the conflicts" (case-sensitive).
bool resultHasConflict(const GitResult &result);

// ---- diffs ----

// Rows of a unified diff text split at "\n", each with its rawIndex. Both line counters start
// at 1 and follow every "@@ -a,b +c,d @@" header. Inside a hunk (from its "@@" line to the
// next line that begins "diff ") a line beginning "+" or "-" is an add or del row, even when it
// reads like a file header ("--- x", "+++ y"); the header prefixes ("diff ", "index ", "--- ",
// "+++ ", "new file", "deleted file", "similarity ", "rename ", "\ No newline") make meta rows
// outside hunks, and only "\ No newline" inside one. With `wholeFile` the text is one hunk from
// its first line (an untracked file shown as added lines). Empty context rows at the end are
// dropped.
QList<DiffRow> parseDiff(const QString &text, bool wholeFile = false);
// The side-by-side rows: a header per hunk row, meta rows dropped, context on both sides, a run
// of dels then the run of adds that follows it paired line by line (the shorter side empty).
QList<SplitRow> pairDiff(const QList<DiffRow> &rows);
// The hunks of a diff text: "@@" opens one, "diff --git" ends it, "+"/"-" lines are its changes.
QList<Hunk> computeHunks(const QString &text);
// A diff text offers partial staging: some line begins with "@@ ".
bool hasHunkHeader(const QString &text);
// The patch that holds only the picked changes of `lines` (a diff text split at "\n"), or
// absent when it would hold none. forward: the unpicked removals stay as context and unpicked
// additions are dropped (stage, discard); otherwise the other way round (unstage, applied in
// reverse). Each kept hunk is recounted; its starts are copied unchanged. Only the first
// file's header is copied.
std::optional<QString> buildSelectedPatch(const QStringList &lines, const QSet<int> &picked, bool forward);
// The diff text of an untracked file: every piece of its text split at "\n" with "+" before it,
// joined with "\n". Absent when the bytes are not valid UTF-8.
std::optional<QString> untrackedDiffText(const QByteArray &bytes);
// The code editor's language id for the path's extension (after the last ".", lower-cased).
QString langFromExt(const QString &path);

// ---- recent repositories ----

// A stored JSON object of path to number: numbers become integers cut toward zero. Absent or
// empty text, text that is not JSON, not an object, or any value that is not a number: empty.
QMap<QString, qint64> decodeCountMap(const std::optional<QString> &text);
QString encodeCountMap(const QMap<QString, qint64> &map);

// ---- log, refs and graph ----

// "%H" "%P" "%an" "%ar" "%aI" "%s" "%D" joined by U+001F.
QString logFormat();
// The commits of a log printed with logFormat(); lines with fewer than seven fields skipped.
QList<Commit> parseLog(const QString &out);
// The ref labels of one commit's decoration text (pieces separated by ","): "tag: " tags;
// "HEAD -> x" the current branch (kind head); "HEAD" a detached head; then by prefix
// "refs/heads/" local, "refs/remotes/" remote, "refs/tags/" tag, the prefix removed; any other
// piece: remote when it holds "/", else local.
QList<GitRef> parseRefs(const QString &decorations);
// The uncommitted-changes row: parent `headHash`, author "You", date "now", subject
// "Uncommitted changes (" + fileCount + " file)".
Commit wipCommit(int fileCount, const QString &headHash);

struct GraphLayout {
    QMap<QString, int> rowOfHash;
    int laneCount = 0;
};
// Gives every commit its lane in one pass over the rows (lanes only grow): a commit takes the
// first lane waiting for it, else the first free lane, else a new one; other lanes waiting for
// it end; its lane then waits for its first parent and each further parent not yet awaited
// gets the first free lane or a new one. Each commit's edgeLanes name the lane waiting for
// each parent, which no other commit takes until that parent's row.
GraphLayout layoutGraph(QList<Commit> &commits);
// One turn of an edge of the graph: a row and the lane the edge is in there.
struct GraphPoint {
    int row = 0, lane = 0;
    bool operator==(const GraphPoint &) const = default;
};
// The way the edge from row `child` to its parent number `parent` runs, as git draws it: out of
// the child's lane into the lane that waits for the parent (within the first row), down that
// lane, and into the parent's lane within the parent's own row; so it crosses no other dot.
// Empty when the parent is not loaded.
QList<GraphPoint> edgeRoute(const QList<Commit> &commits, const QMap<QString, int> &rowOfHash, int child, int parent);

// ---- branches and stashes ----

// One ref per non-blank line, trimmed; `current` where the name equals currentName. Remote
// lists drop names ending in "/HEAD".
QList<GitRef> parseRefList(const QString &out, RefKind kind, const QString &currentName = {});
// "left right" of rev-list --left-right --count: {left, right}; absent unless exactly two parts
// (a part that is no integer counts 0).
std::optional<std::pair<int, int>> parseLeftRight(const QString &out);
QStringList parseStashList(const QString &out);

} // namespace GitParse
