// The order and the size text every view of a remote folder shows.
#include <gtest/gtest.h>

#include "domain/services/sftp/remote_entries.h"
#include "support/qt_printers.h"

namespace remote_entries_test {

namespace {

SftpEntry entry(const QString &name, bool folder) {
    SftpEntry e;
    e.name = name;
    e.attrs.permissions = folder ? 040755u : 0100644u;
    return e;
}

QStringList namesOf(const QList<SftpEntry> &list) {
    QStringList out;
    for (const auto &e : list) out << e.name;
    return out;
}

TEST(RemoteEntries, SortsFoldersFirstByCodeUnitsAndDropsDotEntries) {
    SftpEntry link = entry("tolink", false);
    link.attrs.permissions = 0120777u; // a symbolic link counts as a file
    SftpEntry noMode;
    noMode.name = "Zfile";
    const QList<SftpEntry> listing = {entry("b.txt", false), entry("a", true),    entry(".env", false), entry("..", true),
                                      entry(".", true),      entry("A", true),    link,                 noMode,
                                      entry("B", false)};
    EXPECT_EQ(namesOf(RemoteEntries::sorted(listing)), QStringList({"A", "a", ".env", "B", "Zfile", "b.txt", "tolink"}));
}

TEST(RemoteEntries, FormatsSizesWithAndWithoutTheGigabyteStep) {
    constexpr quint64 MiB = 1024 * 1024, GiB = 1024 * MiB;
    const struct {
        quint64 bytes;
        const char *withGb, *withoutGb;
    } cases[] = {
        {0, "0 B", "0 B"},
        {1023, "1023 B", "1023 B"},
        {1024, "1.0 KB", "1.0 KB"},
        {1075, "1.0 KB", "1.0 KB"},
        {1076, "1.1 KB", "1.1 KB"}, // 1.05078: the tie rounds up
        {1048575, "1024.0 KB", "1024.0 KB"},
        {MiB, "1.0 MB", "1.0 MB"},
        {GiB - 1, "1024.0 MB", "1024.0 MB"},
        {GiB, "1.0 GB", "1024.0 MB"},
        {2 * GiB, "2.0 GB", "2048.0 MB"},
        {5 * GiB, "5.0 GB", "5120.0 MB"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(RemoteEntries::fmtSize(c.bytes, true), c.withGb) << c.bytes;
        EXPECT_EQ(RemoteEntries::fmtSize(c.bytes, false), c.withoutGb) << c.bytes;
    }
}

} // namespace

} // namespace remote_entries_test
