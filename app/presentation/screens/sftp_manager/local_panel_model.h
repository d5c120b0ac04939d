#pragma once
// The local panel's rules without a widget: the start folder, one folder's listing with links
// followed (LocalEntrySource), its order, the drag data and the create-name checks. The
// selection, focus mark and type-ahead are every file panel's (FilePanelModel, over paths).
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "domain/services/files/file_entry_source.h"

namespace LocalPanel {

using Entry = FileEntry; // path absolute; size -1 for folders and unreadable files

// "/Users/" + user when that folder exists, else home, else "/".
QString rootDir(const QString &user, const QString &home, const std::function<bool(const QString &)> &exists);
// Folders first, hidden names after the others of their kind, then lower-cased names.
QList<Entry> sorted(QList<Entry> entries);
// The folder's direct children, hidden ones too, in that order; throws AppException with the
// system's reason (e.g. "Permission denied").
QList<Entry> list(const QString &folder);
// The failure text asks for the folder-access dialog: a lack of permission.
bool isAccessFailure(const QString &text);
// The paths a drag of row index carries: the selection when the row is selected, else the row.
QStringList dragPaths(const QList<Entry> &entries, int index, const QStringList &selected);
// Why a name typed into a create dialog is refused ("/", "\" or NUL), or none.
bool invalidName(const QString &name);
// The "12 B" / "1.5 KB" column of a file, "<DIR>" of a folder, empty without a size.
QString sizeColumn(const Entry &e);

} // namespace LocalPanel
