#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "platform/durable_file.h"
#include "support/failing_file_system.h"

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

QStringList filesIn(const QTemporaryDir &dir) { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

void put(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// One failing step of a write.
struct Fault {
    const char *name;
    std::function<void(testfs::FailingFileSystem &fs, const QString &path)> arm;
    bool failsAFirstWrite; // the step comes before the backup, which a first write has none of
};

void PrintTo(const Fault &fault, std::ostream *os) { *os << fault.name; }

class DurableFileFault : public ::testing::TestWithParam<Fault> {};

// Whatever step fails, the write says so, the target keeps its content, the backup holds the
// content it had or the target's, and no temporary file stays.
TEST_P(DurableFileFault, KeepsThePreviousContentAndReportsTheFailure) {
    QTemporaryDir dir;
    const QString path = dir.filePath("data.json");
    ASSERT_TRUE(DurableFile::write(path, "first"));
    ASSERT_TRUE(DurableFile::write(path, "second"));
    testfs::FailingFileSystem fs;
    GetParam().arm(fs, path);

    QString error;
    EXPECT_FALSE(DurableFile::write(path, "third, longer than the others", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(contents(path), "second");
    const QByteArray backup = contents(DurableFile::backupPath(path));
    EXPECT_TRUE(backup == "first" || backup == "second") << backup.toStdString();
    EXPECT_EQ(filesIn(dir), (QStringList{"data.json", "data.json.bak"}));
    EXPECT_EQ(DurableFile::read(path), QByteArray("second"));
}

TEST_P(DurableFileFault, AFirstWriteFailsOnlyBeforeTheBackupStep) {
    QTemporaryDir dir;
    const QString path = dir.filePath("data.json");
    testfs::FailingFileSystem fs;
    GetParam().arm(fs, path);
    if (GetParam().failsAFirstWrite) {
        EXPECT_FALSE(DurableFile::write(path, "first"));
        EXPECT_EQ(filesIn(dir), QStringList());
    } else {
        EXPECT_TRUE(DurableFile::write(path, "first"));
        EXPECT_EQ(filesIn(dir), QStringList{"data.json"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DurableFileFault,
    ::testing::Values(Fault{"CreateRefused", [](auto &fs, auto &) { fs.failCreate = true; }, true},
                      Fault{"NoByteWritten", [](auto &fs, auto &) { fs.writeLimit = 0; }, true},
                      Fault{"WriteStopsPartWay", [](auto &fs, auto &) { fs.writeLimit = 4; }, true},
                      Fault{"FlushToDiskFails", [](auto &fs, auto &) { fs.failCommit = true; }, true},
                      Fault{"BackupLinkAndCopyRefused",
                            [](auto &fs, auto &) {
                                fs.failLink = true;
                                fs.failCopy = true;
                            },
                            false},
                      Fault{"BackupRenameFails",
                            [](auto &fs, const QString &path) { fs.failRenameOnto = DurableFile::backupPath(path); }, false},
                      Fault{"ReplaceFails", [](auto &fs, const QString &path) { fs.failRenameOnto = path; }, true}),
    [](const ::testing::TestParamInfo<Fault> &info) { return std::string(info.param.name); });

TEST(DurableFile, ARefusedHardLinkFallsBackToACopy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("data.json");
    ASSERT_TRUE(DurableFile::write(path, "first"));
    testfs::FailingFileSystem fs;
    fs.failLink = true;
    EXPECT_TRUE(DurableFile::write(path, "second"));
    EXPECT_EQ(contents(path), "second");
    EXPECT_EQ(contents(DurableFile::backupPath(path)), "first");
    EXPECT_EQ(filesIn(dir), (QStringList{"data.json", "data.json.bak"}));
}

struct DamagedRead {
    const char *name;
    std::function<void(testfs::FailingFileSystem &fs, const QString &path)> damage;
    bool withBackup;
    std::optional<QByteArray> expected;
};

void PrintTo(const DamagedRead &damage, std::ostream *os) { *os << damage.name; }

class DurableFileRead : public ::testing::TestWithParam<DamagedRead> {};

TEST_P(DurableFileRead, FallsBackToTheBackupWhenTheTargetCannotBeRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("data.json");
    put(path, "current");
    if (GetParam().withBackup) put(DurableFile::backupPath(path), "previous");
    testfs::FailingFileSystem fs;
    GetParam().damage(fs, path);
    EXPECT_EQ(DurableFile::read(path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, DurableFileRead,
    ::testing::Values(
        DamagedRead{"Readable", [](auto &, auto &) {}, true, QByteArray("current")},
        DamagedRead{"ReadFailsAtOnce", [](auto &fs, const QString &path) { fs.unreadable = path; }, true, QByteArray("previous")},
        DamagedRead{"ReadFailsPartWay",
                    [](auto &fs, const QString &path) {
                        fs.unreadable = path;
                        fs.readableBytes = 3;
                    },
                    true, QByteArray("previous")},
        DamagedRead{"AFolderInItsPlace",
                    [](auto &, const QString &path) {
                        QFile::remove(path);
                        QDir().mkpath(path);
                    },
                    true, QByteArray("previous")},
        DamagedRead{"ReadFailsWithoutBackup", [](auto &fs, const QString &path) { fs.unreadable = path; }, false, std::nullopt}),
    [](const ::testing::TestParamInfo<DamagedRead> &info) { return std::string(info.param.name); });
} // namespace

} // namespace durable_file_test
