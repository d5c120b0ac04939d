#include "domain/services/db/io/db_io_files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace db_io_files_test {

using namespace db_io;

// Database and table names come from the server; whatever they hold, the export file is
// created directly inside the folder the user chose, under a name that still tells them.
TEST(DbIoFiles, ServerNamesNeverLeaveTheChosenFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).canonicalPath();
    struct Case {
        QString database, table;
    };
    const QList<Case> cases = {
        {"shop", "orders"},
        {"..", ".."},
        {"../../etc", "passwd"},
        {"shop", "../../../tmp/evil"},
        {"a\\b", "c\\..\\d"},
        {QString("nul") + QChar(0) + "x", "tab\tline\nfeed"},
        {".hidden", ".profile"},
        {"", ""},
        {"toko ünïcödé", "pesanan/2024"},
    };
    for (const Case &c : cases) {
        const QStringList paths = {
            sqlDumpPath(folder, c.database, "2026-03-05T14-07-09", false),
            sqlDumpPath(folder, c.database, "2026-03-05T14-07-09", true),
            tableFilePath(folder, c.database, c.table, "2026-03-05T14-07-09", "csv"),
            tableFilePath(folder, c.database, c.table, "2026-03-05T14-07-09", "json"),
        };
        for (const QString &p : paths) {
            const QString name = p.mid(folder.size() + 1);
            EXPECT_TRUE(p.startsWith(folder + "/")) << p.toStdString();
            EXPECT_FALSE(name.contains('/')) << p.toStdString();
            EXPECT_FALSE(name.contains('\\')) << p.toStdString();
            EXPECT_FALSE(name.startsWith('.')) << p.toStdString();
            for (const QChar ch : name) EXPECT_GE(ch.unicode(), 0x20) << p.toStdString();
            EXPECT_EQ(QFileInfo(p).absolutePath(), folder) << p.toStdString();
            // Creating it really lands in the folder.
            QFile f(p);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << p.toStdString();
            f.close();
            EXPECT_EQ(QFileInfo(f).canonicalFilePath().section('/', 0, -2), folder);
            f.remove();
        }
    }
    // Ordinary names are kept as they are.
    EXPECT_EQ(sqlDumpPath("/out", "shop", "2026-03-05T14-07-09", false), "/out/shop_2026-03-05T14-07-09.sql");
    EXPECT_EQ(sqlDumpPath("/out", "shop", "2026-03-05T14-07-09", true), "/out/shop_2026-03-05T14-07-09.sql.gz");
    EXPECT_EQ(tableFilePath("/out", "shop", "order items", "2026-03-05T14-07-09", "csv"),
              "/out/shop_order items_2026-03-05T14-07-09.csv");
    EXPECT_EQ(safeFileComponent("toko ünïcödé"), "toko ünïcödé");
}

TEST(DbIoFiles, StampsSizesAndBaseNames) {
    EXPECT_EQ(exportTimestamp(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 987))), "2026-03-05T14-07-09");
    EXPECT_EQ(kbText(0), "0.0");
    EXPECT_EQ(kbText(1536), "1.5");
    EXPECT_EQ(kbText(1024 * 1024 * 3), "3072.0");
    EXPECT_EQ(baseName("/a/b/shop_users.csv"), "shop_users.csv");
    EXPECT_EQ(baseName("users.json"), "users.json");
}

} // namespace db_io_files_test
