#pragma once
// The pure rules of the git client's history, commit detail and sidebar: author initials and
// colours, the commit search, the entries of the commit, detail, branch, remote and stash menus,
// the questions' texts, the menu anchor, the blame porcelain reader and the blame rows' looks,
// the file history reader, and the local name of a remote branch. No process, no widget.
//
// Where a question names the checked-out branch and HEAD is detached, "HEAD" stands for it.
//
// Readers (outside input, decoded as UTF-8, never throwing):
// - blame: `blame --line-porcelain` output: header lines that begin with a 40-hex hash,
//   "author <name>", "author-time <seconds>", other header lines (ignored), and one content
//   line per blamed line that begins with a tab. Per-hash maps carry author and time to later
//   headers of the same commit that do not repeat them.
// - file history: `log --follow` lines of %H, %an, %ar, %s joined by U+001F.
#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

#include "domain/services/git/git_types.h"

// One blamed line.
struct BlameLine {
    QString hash;        // the commit that last changed the line (40 hex characters)
    QString author;      // "" when none was seen
    qint64 authorTime = 0; // seconds since the epoch; 0 when none was seen or not a number
    QString content;     // the line without git's leading tab
    bool operator==(const BlameLine &) const = default;
};

namespace GitHistoryRules {

// ---- rows ----
// "••••••" for the uncommitted row, else the first 7 characters of the hash.
QString shortHash(const Commit &c);
// The trimmed name's parts at runs of white space: none "?", one its first character, more the
// first characters of the first and the last part; upper-cased.
QString initials(const QString &name);
// h = (h * 31 + u) & 0x7FFFFFFF over the UTF-16 code units of the whole text; h modulo 10.
int avatarIndex(const QString &text);
QColor avatarColor(const QString &text);
// The ref kind's colour and Material icon.
QColor refColor(RefKind kind);
QString refIcon(RefKind kind);
// Rows show at most this many ref chips.
constexpr int kMaxChips = 3;
// The row's subject is bold when the checked-out branch points at the commit.
bool boldSubject(const Commit &c);

// ---- search ----
// In row order, every real commit whose lower-cased subject, author, full hash or ref name
// holds the trimmed, lower-cased query; none for a blank query.
QList<Commit> searchResults(const QList<Commit> &commits, const QString &search);

// ---- menus ----
struct MenuEntry {
    enum Tone { normal, danger, dimmed };
    QString value; // empty: a divider
    QString label;
    Tone tone = normal;
    bool operator==(const MenuEntry &) const = default;
};
// The history row's menu; reword is dimmed (and still chosen) on any commit but HEAD, and
// "Amend (HEAD)" is there only for HEAD.
QList<MenuEntry> commitMenu(const Commit &c, const QString &headHash);
// The commit detail's menu: no branch, reword, amend or message copy.
QList<MenuEntry> detailMenu();
// The local branch's menu; `current` is the checked-out branch ("HEAD" when detached).
QList<MenuEntry> branchMenu(const QString &branch, const QString &current, bool isCheckedOut);
// The remote branch's menu; the pull entry only while a branch is checked out.
QList<MenuEntry> remoteMenu(const std::optional<QString> &checkedOut);
QList<MenuEntry> stashMenu();

// Where a menu opens for a point of the window: left = x, top = y, right = width - x,
// bottom = height - y. Absent when the window has no size to measure.
struct MenuAnchor {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const MenuAnchor &) const = default;
};
std::optional<MenuAnchor> menuAnchor(QPoint pos, QSize overlay);

// ---- questions ----
// The checked-out branch, or "HEAD" when detached.
QString branchWord(const std::optional<QString> &branch, bool detached);
// The branch checked out now; absent when detached or unknown.
std::optional<QString> checkedOutBranch(const std::optional<QString> &branch, bool detached);
QString checkoutCommitBody(const QString &hash);
QString cherryPickBody(const QString &hash, const QString &branch);
// "Reset soft" for "--soft".
QString resetTitle(const QString &mode);
QString resetBody(const QString &hash, const QString &mode, const QString &branch);
QString mergeBody(const QString &branch, const QString &current);
QString rebaseBody(const QString &branch, const QString &current);
QString deleteBranchBody(const QString &branch);
QString forceDeleteBody(const QString &branch);
QString stashRef(int position);
QString stashDropBody(int position);
QString pullIntoTitle(const QString &branch);
// Checking out `remote` over a local branch that holds `commits` commits the remote lacks.
QString resetLocalTitle();
QString resetLocalBody(const QString &local, const QString &remote, int commits);

// The three modes of a pull into the checked-out branch: mode ("merge", "rebase", "ff"),
// icon, title and subtitle.
struct PullMode {
    QString mode, icon, title, subtitle;
};
QList<PullMode> pullModes();

// origin/feature/x -> feature/x; a name without "/" stays whole.
QString localNameOf(const QString &remoteBranch);

// ---- blame ----
constexpr int kBlameLimit = 4000;
QList<BlameLine> parseBlamePorcelain(const QString &out);
// The path, or when cut: path + " · first 4000 of " + lineCount + " lines".
QString blameSubtitle(const QString &path, bool cut, int lineCount);
// Row i starts a block when it is the first or its hash differs from the row above.
bool startsBlock(const QList<BlameLine> &lines, int i);
// The first 7 characters (the whole hash when shorter).
QString blameShortHash(const QString &hash);
// The local calendar date as yyyy-MM-dd; empty below 1.
QString blameDate(qint64 authorTime);
// The colour of the author, else of the short hash.
QColor blameColor(const BlameLine &line);
// The number of text lines of a file's bytes ("a\nb" and "a\nb\n" are two); absent when they are
// not UTF-8 text.
std::optional<int> textLineCount(const QByteArray &bytes);

// ---- file history ----
// "%H" "%an" "%ar" "%s" joined by U+001F.
QString fileHistoryFormat();
// Non-blank lines of at least four fields as commits (no parents or refs, lane 0).
QList<Commit> parseFileHistory(const QString &out);

} // namespace GitHistoryRules
