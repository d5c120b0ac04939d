#pragma once
// Reads the lines an FTP server sends for LIST: the Unix "ls -l" form (most servers, vsftpd
// among them) and the DOS form (IIS and others). The server decides the text, so every line
// is outside input: a line that cannot be read is skipped and the rest still count.
//
// Unix: "drwxr-xr-x 2 1000 1000 4096 Dec 17 23:04 A", with the date either "Mon DD HH:MM"
// (this year, or the last one when that would lie more than a day ahead of `now`) or
// "Mon DD YYYY"; the group column may be missing; a link's " -> target" is cut from the
// name. A line with the size but no date gives an entry without a time.
// DOS: "12-17-26  11:04PM  <DIR>  A" or "12-17-2026  11:04PM  1024 b.txt".
// Times are read as UTC, which vsftpd sends unless told otherwise.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

struct FtpListEntry {
    enum class Type { file, folder, link, other };
    QString name;
    Type type = Type::other;
    std::optional<quint64> size;
    std::optional<qint64> mtime; // seconds since 1970-01-01 UTC
};

namespace FtpListing {
// Every readable line of a LIST answer, "." and ".." included.
QList<FtpListEntry> parse(const QByteArray &text, const QDateTime &now = QDateTime::currentDateTimeUtc());
// One line (without its line end); none when it cannot be read.
std::optional<FtpListEntry> parseLine(const QString &line, const QDateTime &now = QDateTime::currentDateTimeUtc());
} // namespace FtpListing
