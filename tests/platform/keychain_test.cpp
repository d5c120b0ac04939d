#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "platform/keychain.h"
#include "support/await.h"
#include "support/failing_file_system.h"

namespace keychain_test {

namespace {
// The key file stands in for the keychain, so it must be as private as one.
TEST(FileKeychainTest, KeepsItemsInUserOnlyFilesAndReportsMissingOnes) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("keychain");
    FileKeychain keys(folder);
    EXPECT_EQ(async::take(keys.read("item")), std::nullopt);

    async::take(keys.write("item", "c2VjcmV0"));
    EXPECT_EQ(async::take(keys.read("item")), std::optional<QByteArray>("c2VjcmV0"));
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const auto anyone =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(keys.pathOf("item")).permissions() & (ownerOnly | anyone), ownerOnly);
    EXPECT_EQ(QFileInfo(folder).permissions() & anyone, QFileDevice::Permissions());

    // Item names cannot reach outside the folder.
    EXPECT_EQ(QFileInfo(keys.pathOf("../../etc/x")).absolutePath(), QDir(folder).absolutePath());

    async::take(keys.write("item", "bmV3"));
    EXPECT_EQ(async::take(keys.read("item")), std::optional<QByteArray>("bmV3"));
    async::take(keys.remove("item"));
    EXPECT_EQ(async::take(keys.read("item")), std::nullopt);
}

// A key the disk did not take must not count as saved: data locked with it would be lost.
TEST(FileKeychainTest, ASaveTheDiskRefusesFailsAndKeepsTheStoredKey) {
    QTemporaryDir dir;
    FileKeychain keys(dir.filePath("keychain"));
    async::take(keys.write("item", "b2xk"));
    testfs::FailingFileSystem fs;
    fs.failCommit = true;
    EXPECT_EQ(testawait::failureOf(keys.write("item", "bmV3")), "No space left on device");
    EXPECT_EQ(async::take(keys.read("item")), std::optional<QByteArray>("b2xk"));
    EXPECT_EQ(QDir(dir.filePath("keychain")).entryList(QDir::Files), QStringList{"item.key"});
}

TEST(FileKeychainTest, TheKeyFileStoreIsTheMainOneWhenThatIsAKeyFile) {
    QTemporaryDir dir;
    Keychain::setInstance(std::make_unique<FileKeychain>(dir.path()));
    EXPECT_EQ(&Keychain::keyFile(), &Keychain::instance());
    Keychain::setInstance(nullptr);
}
} // namespace

} // namespace keychain_test
