#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/durable_file.h"

namespace durable_file_test {

namespace {
QByteArray contents(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(DurableFile, ReplacesTheTargetAndKeepsThePreviousCopy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/notes-v1.enc");
    ASSERT_TRUE(DurableFile::write(path, "first"));
    EXPECT_EQ(contents(path), "first");
    EXPECT_FALSE(QFile::exists(DurableFile::backupPath(path)));

    ASSERT_TRUE(DurableFile::write(path, "second"));
    EXPECT_EQ(contents(path), "second");
    EXPECT_EQ(contents(DurableFile::backupPath(path)), "first");

    ASSERT_TRUE(DurableFile::write(path, "third"));
    EXPECT_EQ(contents(DurableFile::backupPath(path)), "second");
    // No temporary files are left behind.
    EXPECT_EQ(QDir(dir.filePath("sub")).entryList(QDir::Files).size(), 2);
}

TEST(DurableFile, ReadFallsBackToTheBackupWhenTheTargetIsGone) {
    QTemporaryDir dir;
    const QString path = dir.filePath("data.json");
    ASSERT_TRUE(DurableFile::write(path, "v1"));
    ASSERT_TRUE(DurableFile::write(path, "v2"));
    QFile::remove(path);
    EXPECT_EQ(DurableFile::read(path), QByteArray("v1"));
    EXPECT_FALSE(DurableFile::read(dir.filePath("never")).has_value());
}

TEST(DurableFile, AFailedReplaceReportsFailureAndLeavesNoTemporaryFile) {
    QTemporaryDir dir;
    // A non-empty folder under the target name cannot be replaced by a rename.
    const QString path = dir.filePath("data.json");
    ASSERT_TRUE(QDir().mkpath(path + "/inside"));
    QString error;
    EXPECT_FALSE(DurableFile::write(path, "new", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(path + "/inside").isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 0);
}
} // namespace

} // namespace durable_file_test
