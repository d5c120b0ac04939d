#pragma once
// The files of a card: copies in the one attachment folder (the documents folder's
// "kanban_attachments"), their size text and icon, and opening one with the desktop's program.
// Nothing here deletes a copy: removing an attachment or cancelling the editor keeps the file.
#include <QFuture>
#include <QList>
#include <QString>
#include <functional>

#include "domain/models/sub_task.h"

class QWidget;

namespace CardAttachments {

QString folder();
// Microseconds since the epoch; tests give their own.
using MicrosClock = std::function<qint64()>;
// Several files of any type through FilePicker, each copied into folder() as the clock's
// microseconds (read per file), "_" and its name; its size is the picked file's. An empty list
// on a cancel or any failure (copies made before it stay). Never fails.
QFuture<QList<Attachment>> _pickAttachments(QWidget *parent, const MicrosClock &clock = {});
// "" for 0 and below; "N B", "N KB" (halves up, up to 1024 KB), "N.N MB".
QString _fmtBytes(qint64 bytes);
// The Material icon name for a file name, by its ending.
QString _attachmentIcon(const QString &name);
// Whether the path, resolved, names an existing file inside folder().
bool isOpenable(const QString &path);
// Hands an openable file to the desktop's opener without waiting or reading its result; any
// other path (missing, outside the folder, "..") does nothing: paths come from imported boards
// and backups, and the opener would start whatever they name.
void _openAttachment(const QString &path);

} // namespace CardAttachments
