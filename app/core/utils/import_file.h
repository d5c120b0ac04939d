#pragma once
// Reading a file the user picked to import (another program's export): at most a set number
// of bytes, and only strict UTF-8 text.
#include <QString>

namespace ImportFile {

// The whole file as text. Throws AppException: the file cannot be read ("Gagal membaca file
// <name>: <reason>"), is larger than maxBytes (refused before it is read) or is not UTF-8.
QString readUtf8(const QString &path, qint64 maxBytes);

} // namespace ImportFile
