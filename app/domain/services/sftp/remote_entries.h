#pragma once
// What every view of a remote folder does with a listing: the display order and the size text.
#include <QList>
#include <QString>

#include "domain/services/ssh/sftp_packet.h"

namespace RemoteEntries {

// Folders first, then by name code unit by code unit ("B" before "a"); "." and ".." dropped.
QList<SftpEntry> sorted(QList<SftpEntry> entries);
// "1023 B", "1.0 KB", "1.5 MB": one decimal (a tie rounds up), 1 KB = 1024 bytes. Without the
// gigabyte step 5 GiB reads "5120.0 MB".
QString fmtSize(quint64 bytes, bool gigabyteStep);

} // namespace RemoteEntries
