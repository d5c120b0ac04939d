#pragma once
// The remote panel's rules without a widget: the row texts and icons of a server entry and its
// paths. The order, the selection with its anchor, focus mark and type-ahead are every file
// panel's (FilePanelModel), named here too.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/services/ssh/sftp_packet.h"
#include "presentation/widgets/file_panel_model.h"

namespace RemotePanel {

using FilePanelModel::CommandModifier;
using FilePanelModel::fmtDate;
using FilePanelModel::fmtSize;
using FilePanelModel::Modifier;
using FilePanelModel::NoModifier;
using FilePanelModel::Selection;
using FilePanelModel::ShiftModifier;
using FilePanelModel::TypeAhead;
using FilePanelModel::typeAheadOffset;

// The size column: "<DIR>" for a folder, empty below 1 byte.
QString sizeColumn(const SftpEntry &e);
// The date column: empty without a time.
QString dateColumn(const SftpEntry &e);
// The Material icon name of a file by the last piece after ".".
QString fileIcon(const QString &name);
// "/" + name at the root, else folder + "/" + name.
QString fullPath(const QString &folder, const QString &name);
// The folder above: the pieces less the last one, "/" when none are left.
QString parentOf(const QString &folder);
// The destination of a move up as the notice names it: "srv/", or "/" for the root.
QString parentLabel(const QString &folder);

} // namespace RemotePanel
