#pragma once
// The explorer's rules without a widget: which row a name gets, the order of a listing, the
// width of the tree, where a dragged file may land, how paths follow a rename, the texts the
// context menu copies, and the recent remote folder list.
//
// Paths are texts joined with "/"; the name of an entry is the text after its last "/".
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class ConnectionProfile;

struct LocalEntry {
    QString path;
    bool isDir = false; // a link to a folder is a folder; a broken link is a file
};

// One row of a file tree as it is drawn.
struct FileTreeRow {
    enum class Kind { folder, excluded, file, spinner };
    Kind kind = Kind::file;
    QString path;
    QString name;
    int depth = 0;         // a spinner row: the depth of its folder
    bool expanded = false; // folders
    bool selected = false; // local folders: the folder tapped last
    bool open = false;     // files: a tab of the tree's mode has exactly this path
    bool active = false;   // files: the current file
    bool operator==(const FileTreeRow &) const = default;
};

struct RemoteEntry;

namespace CodeEditorTree {

inline constexpr int kIndent = 14;
inline constexpr int kBaseTreeWidth = 220 + 360;

enum class NameRule { hidden, excluded, folder, file };
// A leading "." hides a name, except ".env" and ".env.example"; "vendor" and "node_modules"
// are excluded rows, files included.
NameRule classify(const QString &name, bool isDir);

// folder + "/" + name (no doubled "/" after a folder that ends in one).
QString joinPath(const QString &folder, const QString &name);
// The text before the last "/".
QString parentOf(const QString &path);

// Folders first, then by the full path in code-unit order (case-sensitive: "Z" before "a").
void sortEntries(QList<LocalEntry> &entries);
// The folder's entries, not recursively, following symbolic links, sorted. Throws AppException
// with the system's reason when the folder cannot be read.
QList<LocalEntry> listFolder(const QString &path);

// 14 × the deepest expanded depth below root + 580 logical pixels.
int neededTreeWidth(const QString &root, const QSet<QString> &expanded);

// A dragged file may land on a folder unless it lies in that folder or below it.
bool canDropOn(const QString &draggedPath, const QString &folderPath);

// The path after `oldPath` became `newPath`: the path itself or anything below it follows; any
// other path (a sibling such as /p/src2 for /p/src) stays as it is.
std::optional<QString> followRename(const QString &path, const QString &oldPath, const QString &newPath);

// The path without the project folder and its "/", when the root is set, not empty and the path
// begins with it; else the whole path.
QString relativePath(const QString &path, const std::optional<QString> &root);

// What a tap in the rename field selects: from the start up to, not including, the last "."; the
// whole name without a "." or when its only "." is the first character. (start, length).
std::pair<int, int> renameSelection(const QString &name);

// Why a name typed for a new entry, a rename or a move would leave its folder or the project:
// an absolute path, a "." or ".." segment, a line break or NUL, and for a rename or a move any
// "/" (a new entry may name subfolders: "src/app.js"); none when safe.
enum class NameUse { create, rename };
std::optional<QString> unsafeName(const QString &name, NameUse use);
// The check of a rename.
std::optional<QString> unsafeNewName(const QString &name);
// True when `target` is `folder` or lies inside it (moving a folder there is refused).
bool isInside(const QString &target, const QString &folder);

// What the local tree shows: the root listing, and below every expanded folder the last listing
// it had (none yet or a failed one: no children). Hidden names take no row at any depth.
struct LocalTreeInput {
    QList<LocalEntry> rootEntries;
    QHash<QString, QList<LocalEntry>> listings;
    QSet<QString> expanded;
    std::optional<QString> selected;
    QSet<QString> openPaths;
    std::optional<QString> activePath;
};
QList<FileTreeRow> localRows(const LocalTreeInput &input);

// The remote tree of root from the cached listings: under an expanded folder its listing, or one
// spinner row while it has none.
struct RemoteTreeInput {
    QString root;
    QHash<QString, QList<RemoteEntry>> cache;
    QSet<QString> expanded;
    QSet<QString> openPaths;
    QString activePath;
};
QList<FileTreeRow> remoteRows(const RemoteTreeInput &input);

// "ssh|" + profile id + "|" + path + "|" + the alias, or the host when the alias is empty.
QString recentRemoteEntry(const ConnectionProfile &profile, const QString &path);
// The entry first, no other copy of it, at most 10.
QStringList pushRecentRemote(QStringList recents, const QString &entry);

} // namespace CodeEditorTree
