#pragma once
// How projects come into the workspace, without a widget: what a server row of the open-project
// sheet shows and which rows a search keeps, the sheet's result strings, the updates of the
// recent local list and the parts of a recent remote entry.
//
// The sheet closes with nothing, a local path, "__server_file__:" + i or "__server_folder__:" + i,
// i being the position in the full list of SSH-capable profiles; the bare "__server_file__" is
// accepted too. A result is read back with parseSheetResult, and its index is tried against a
// list computed again at that moment (profileAt).
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/connection_profile.h"

namespace CodeEditorOpen {

// Entries the recent local list keeps after an addition through the sheet.
inline constexpr int kRecentLimit = 10;
// Recent rows of the sheet and of the welcome view.
inline constexpr int kRecentRows = 6;

// What a server row shows: "SSH Only" profiles their host and port, any other their SSH host (the
// host without one) and SSH port; the title is the alias, the host when the alias is empty.
struct ServerShown {
    QString title;
    QString host;
    QString user;
    int port = 0;
    bool operator==(const ServerShown &) const = default;
};
ServerShown serverShown(const ConnectionProfile &profile);
// user + "@" + host + " : " + port.
QString serverLine(const ServerShown &shown);
// The positions in `profiles` of those whose alias, shown host or user name contains the query,
// lower-cased and trimmed; an empty query keeps them all. In the list's order.
QList<int> matchingServers(const QList<ConnectionProfile> &profiles, const QString &query);

inline constexpr auto kServerFile = "__server_file__";
inline constexpr auto kServerFolder = "__server_folder__";
QString serverFileResult(int index);
QString serverFolderResult(int index);

struct SheetResult {
    enum class Kind { localPath, serverFile, serverFolder };
    Kind kind = Kind::localPath;
    QString path;             // a local path, exactly as the sheet gave it
    std::optional<int> index; // a server result: the text after its last ":" when that is an integer
};
// "__server_file__" or "__server_file__:…" is a file result, "__server_folder__:…" a folder result,
// anything else a local path.
SheetResult parseSheetResult(const QString &result);
// The profile a server result names, when its index is below the list's length and not negative.
std::optional<ConnectionProfile> profileAt(const QList<ConnectionProfile> &profiles, const std::optional<int> &index);

// The list with `path` first and no other copy of it; cut to kRecentLimit entries when `cut`
// (an addition through the sheet), whole otherwise (re-opening a recent entry).
QStringList pushRecentLocal(QStringList recents, const QString &path, bool cut);

// One "ssh|id|path|label" entry of the recent remote list. The alias is the fourth part, or the
// profile id for an entry of three parts; parts after the fourth are ignored, the tag is not read.
struct RemoteRecent {
    QString profileId;
    QString path;
    QString alias;
    bool operator==(const RemoteRecent &) const = default;
};
// None for an entry of fewer than three parts.
std::optional<RemoteRecent> parseRemoteRecent(const QString &entry);
// The title of a remote recent row: the last "/" segment, the whole path when that is empty.
QString remoteRecentTitle(const QString &path);

} // namespace CodeEditorOpen
