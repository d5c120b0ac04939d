// The LIST reader against the forms servers really send, and the lines it must step over.
#include <QTimeZone>
#include <gtest/gtest.h>

#include "core/utils/utf8.h"
#include "domain/services/sftp/ftp_listing.h"
#include "support/qt_printers.h"

namespace ftp_listing_test {

namespace {

using Type = FtpListEntry::Type;

qint64 utc(int y, int mo, int d, int h = 0, int mi = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toSecsSinceEpoch();
}

const QDateTime kNow = QDateTime(QDate(2026, 12, 17), QTime(23, 30), Qt::UTC);

TEST(FtpListing, ReadsEachLineForm) {
    struct Case {
        const char *line;
        QString name;
        Type type;
        std::optional<quint64> size;
        std::optional<qint64> mtime;
    } cases[] = {
        {"drwxr-xr-x    2 1000     1000         4096 Dec 17 23:04 A", "A", Type::folder, 4096, utc(2026, 12, 17, 23, 4)},
        {"-rw-r--r--    1 1000     1000      1572864 Jan 02  2024 big.bin", "big.bin", Type::file, 1572864, utc(2024, 1, 2)},
        // A date without a year that would lie ahead of now is last year's.
        {"-rw-r--r--    1 1000     1000            1 Dec 25 10:00 later", "later", Type::file, 1, utc(2025, 12, 25, 10, 0)},
        {"-rw-r--r--    1 ftp      ftp             0 Mar  3 09:07 my file  two.txt", "my file  two.txt", Type::file, 0,
         utc(2026, 3, 3, 9, 7)},
        {"lrwxrwxrwx    1 0        0               1 Dec 17 23:04 tolink -> A", "tolink", Type::link, 1, utc(2026, 12, 17, 23, 4)},
        // No group column (some servers).
        {"-rw-r--r--   1 owner        1023 Jul  4  2020 nogroup.txt", "nogroup.txt", Type::file, 1023, utc(2020, 7, 4)},
        // No date at all: the entry is kept without a time.
        {"-rw-r--r-- 1 owner group 55 nodate.txt", "nodate.txt", Type::file, 55, std::nullopt},
        {"12-17-26  11:04PM       <DIR>          Some Folder", "Some Folder", Type::folder, std::nullopt, utc(2026, 12, 17, 23, 4)},
        {"01-02-2024  12:15AM              1024 b c.txt", "b c.txt", Type::file, 1024, utc(2024, 1, 2, 0, 15)},
        {"07-04-99  09:00", "", Type::other, std::nullopt, std::nullopt}, // DOS form without size and name
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const auto e = FtpListing::parseLine(QString::fromUtf8(c.line), kNow);
        if (c.name.isEmpty()) {
            EXPECT_FALSE(e.has_value());
            continue;
        }
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->name, c.name);
        EXPECT_EQ(e->type, c.type);
        EXPECT_EQ(e->size, c.size);
        EXPECT_EQ(e->mtime, c.mtime);
    }
}

// A name that is not UTF-8 (a Latin-1 byte) keeps its bytes in both line forms, so the server
// is sent the same name back.
TEST(FtpListing, NamesThatAreNotUtf8KeepTheirBytes) {
    const QByteArray name = "caf\xE9 menu.txt";
    const QByteArray lines[] = {
        "-rw-r--r--    1 1000     1000           12 Dec 17 23:04 " + name,
        "12-17-26  11:04PM                   12 " + name,
    };
    for (const QByteArray &line : lines) {
        SCOPED_TRACE(line.toStdString());
        const QList<FtpListEntry> entries = FtpListing::parse(line + "\r\n", kNow);
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(utf8::bytesOfName(entries[0].name), name);
        EXPECT_EQ(entries[0].size, 12u);
    }
}

TEST(FtpListing, SkipsWhatItCannotReadAndKeepsTheRest) {
    const QByteArray text = "total 12\r\n"
                            "drwxr-xr-x    2 1000 1000 4096 Dec 17 23:04 .\r\n"
                            "garbage without form\r\n"
                            "-rw-r--r--    1 1000 1000 9 Feb 30 10:00 impossible-date\r\n"
                            "-rw-r--r--    1 1000 1000 12 Dec 17 23:04 \r\n"
                            "\r\n"
                            "-rw-r--r--    1 1000 1000 3 Dec 01 08:00 kept.txt\n";
    const auto entries = FtpListing::parse(text, kNow);
    QStringList names;
    for (const auto &e : entries) names << e.name;
    EXPECT_EQ(names, QStringList({".", "kept.txt"}));
}

} // namespace

} // namespace ftp_listing_test
