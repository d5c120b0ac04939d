// Literals, fixed lines, file names and compression of the backup screen's native dump.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include "domain/services/db/io/native_backup_format.h"
#include "platform/process_runner.h"
#include "support/qt_printers.h"

namespace native_backup_format_test {

using namespace native_backup;

TEST(NativeBackupFormat, QuotesTextByEngine) {
    struct Case {
        QString text;
        bool pg;
        QString expected;
    };
    const QString nul(QChar(0));
    const QString sub(QChar(0x1A));
    const Case cases[] = {
        {"it's", false, "'it\\'s'"},
        {"it's", true, "'it''s'"},
        {"a\\b", true, "E'a\\\\b'"},
        {"a\\b", false, "'a\\\\b'"},
        {"r\rn\n", false, "'r\\rn\\n'"},
        {"r\rn\n", true, "'r\rn\n'"},
        {"z" + sub + "0" + nul, false, "'z\\Z0\\0'"},
        {"o'" + nul, true, "E'o''\\0'"},
        // the backslash goes first, so an escaped quote is not escaped again
        {"\\'", false, "'\\\\\\''"},
        {"", false, "''"},
        {"", true, "''"},
    };
    for (const Case &c : cases) EXPECT_EQ(quoteSqlString(c.text, c.pg), c.expected) << c.text.toStdString() << " pg=" << c.pg;
}

TEST(NativeBackupFormat, WritesDateTimesInUtcWithTheirFraction) {
    const QDateTime base(QDate(2024, 3, 1), QTime(10, 20, 30, 500), QTimeZone::utc());
    struct Case {
        QDateTime time;
        int micros;
        QString expected;
    };
    const Case cases[] = {
        {base, 0, "2024-03-01 10:20:30.500"},
        {base, 1, "2024-03-01 10:20:30.500001"},
        {QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30), QTimeZone::utc()), 0, "2024-03-01 10:20:30"},
        {QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30), QTimeZone::utc()), 7, "2024-03-01 10:20:30.000007"},
        {QDateTime(QDate(2024, 3, 1), QTime(1, 0, 0, 5), QTimeZone(7 * 3600)), 0,
         "2024-02-29 18:00:00.005"},
    };
    for (const Case &c : cases) EXPECT_EQ(formatSqlDatetime(c.time, c.micros), c.expected);
}

TEST(NativeBackupFormat, SizesAcrossTheUnitBorders) {
    const QPair<qint64, QString> cases[] = {{0, "0 B"},         {1023, "1023 B"},      {1024, "1.0 KB"},
                                            {1536, "1.5 KB"},    {1048575, "1024.0 KB"}, {1048576, "1.00 MB"},
                                            {5 * 1048576 + 5000, "5.00 MB"}, {5 * 1048576 + 5243, "5.01 MB"}};
    for (const auto &[bytes, text] : cases) EXPECT_EQ(formatBytes(bytes), text) << bytes;
}

TEST(NativeBackupFormat, ValueLiteralsByKindAndEngine) {
    struct Case {
        QVariant value;
        QString mysql;
        QString pg;
    };
    const Case cases[] = {
        {QVariant(), "NULL", "NULL"},
        {QVariant(QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30, 500), QTimeZone::utc())), "'2024-03-01 10:20:30.500'",
         "'2024-03-01 10:20:30.500'"},
        {true, "1", "TRUE"},
        {false, "0", "FALSE"},
        {42, "42", "42"},
        {qlonglong(-9007199254740993LL), "-9007199254740993", "-9007199254740993"},
        {2.5, "2.5", "2.5"},
        {QByteArray("\x00\xff\x0a", 3), "0x00ff0a", "'\\x00ff0a'::bytea"},
        {QByteArray(), "X''", "'\\x'::bytea"},
        {QString("it's"), "'it\\'s'", "'it''s'"},
        {QString("007"), "'007'", "'007'"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sqlValue(c.value, SqlDialect::mySql), c.mysql) << c.mysql.toStdString();
        EXPECT_EQ(sqlValue(c.value, SqlDialect::postgreSql), c.pg) << c.pg.toStdString();
    }
}

// The page writer reads texts from the rows' cells; its lines must be those sqlValue gives, for
// rows of texts only and for rows that also hold other kinds of values.
TEST(NativeBackupFormat, InsertLinesWriteWhatSqlValueWrites) {
    const QString nul = QString("a") + QChar(0) + "b";
    const QList<QList<QVariant>> rows = {
        {QString("plain"), QString("a'b\\c\r\n") + QChar(0x1A), QVariant(), QString("Grüße ' \\ ✓"), QString()},
        {nul, QString("ü") + nul},
        {QString("x"), QVariant(QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30, 5), QTimeZone::utc())), true,
         QByteArray("\x00\xff", 2), 7, QVariant()},
    };
    for (const SqlDialect dialect : {SqlDialect::mySql, SqlDialect::postgreSql}) {
        for (const QList<QVariant> &values : rows) {
            QStringList names, literals;
            for (qsizetype i = 0; i < values.size(); ++i) names << "c" + QString::number(i);
            Row::Builder builder(names);
            for (const QVariant &v : values) {
                if (v.isNull())
                    builder.addNull();
                else if (v.typeId() == QMetaType::QString)
                    builder.addUtf8(v.toString().toUtf8().constData(), v.toString().toUtf8().size());
                else
                    builder.addValue(v);
                literals << sqlValue(v, dialect);
            }
            const Row row = builder.take();
            InsertLines lines("INSERT INTO t VALUES (", dialect);
            QByteArray out = "before\n";
            lines.append(out, row);
            lines.append(out, row);
            const QByteArray line = ("INSERT INTO t VALUES (" + literals.join(", ") + ");\n").toUtf8();
            EXPECT_EQ(out, "before\n" + line + line) << int(dialect) << ' ' << literals.join(", ").toStdString();
        }
    }
}

TEST(NativeBackupFormat, FileNamesStayInsideTheFolder) {
    const QDateTime at(QDate(2026, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(fileName("shop", at), "shop_2026-03-05_14-07.sql");
    for (const QString hostile : {"../../etc/passwd", "a/b", "..", "x\\y"}) {
        const QString name = fileName(hostile, at);
        EXPECT_FALSE(name.contains('/')) << name;
        EXPECT_FALSE(name.startsWith('.')) << name;
        EXPECT_EQ(QFileInfo(QDir("/tmp/out").filePath(name)).absolutePath(), "/tmp/out") << name;
    }
}

TEST(NativeBackupFormat, HeaderAndPreambleLines) {
    const QStringList header =
        headerLines({"db.local", 3306, "MariaDB", "shop", QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))});
    ASSERT_EQ(header.size(), 14);
    EXPECT_EQ(header[3], " Source Server         : db.local 3306");
    EXPECT_EQ(header[5], " Source Host           : db.local:3306");
    EXPECT_EQ(header[11], " Date: 05/03/2026 14:07:09");
    EXPECT_EQ(header[13], "");

    EXPECT_EQ(preambleLines(SqlDialect::mySql, "sh`op", true),
              QStringList({"SET NAMES utf8mb4;", "SET FOREIGN_KEY_CHECKS = 0;", "",
                           "CREATE DATABASE IF NOT EXISTS `sh``op` /*!40100 DEFAULT CHARACTER SET utf8mb4 COLLATE "
                           "utf8mb4_unicode_ci */;",
                           "USE `sh``op`;", ""}));
    EXPECT_EQ(preambleLines(SqlDialect::mySql, "shop", false),
              QStringList({"SET NAMES utf8mb4;", "SET FOREIGN_KEY_CHECKS = 0;", ""}));
    const QStringList pg = preambleLines(SqlDialect::postgreSql, "sh\"op", true);
    EXPECT_EQ(pg.mid(6), QStringList({"", "-- Database/schema (uncomment baris CREATE DATABASE jika belum ada):",
                                      "-- CREATE DATABASE \"sh\"\"op\" WITH ENCODING = 'UTF8';", ""}));
    EXPECT_EQ(trailerLines(SqlDialect::postgreSql), QStringList({"", "SET session_replication_role = 'origin';"}));
}

TEST(NativeBackupFormat, GzipPassesTheToolAndInflatesToThePlainFile) {
    QTemporaryDir dir;
    const QString plain = dir.filePath("d.sql");
    QByteArray text;
    for (int i = 0; i < 200000; ++i) text += "INSERT INTO t VALUES (" + QByteArray::number(i) + ");\n";
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    ASSERT_EQ(gzipFile(plain, plain + ".gz"), "");
    EXPECT_TRUE(ProcessRunner::runSync("gzip", {"-t", plain + ".gz"}, {.timeoutMs = 30000}).ok());
    const ProcessResult inflated = ProcessRunner::runSync("gzip", {"-dc", plain + ".gz"}, {.timeoutMs = 30000});
    ASSERT_TRUE(inflated.ok());
    EXPECT_EQ(inflated.stdOut.toUtf8(), text);

    // An unwritable target reports why and leaves nothing behind.
    EXPECT_NE(gzipFile(plain, dir.filePath("missing/d.sql.gz")), "");
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/d.sql.gz")));
}

} // namespace native_backup_format_test
