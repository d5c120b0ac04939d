#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <ctime>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "presentation/screens/object_storage/object_storage_support.h"
#include "support/qt_printers.h"
#include "support/time_zone_for_test.h"

namespace object_storage_support_test {

using namespace ObjectStorage;

namespace {

void touch(const QString &path, int bytes = 0) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
}

QStringList namesOf(const QList<LocalEntry> &entries) {
    QStringList out;
    for (const LocalEntry &e : entries) out << e.name;
    return out;
}

QStringList keysOf(const QList<S3Entry> &entries) {
    QStringList out;
    for (const S3Entry &e : entries) out << e.key;
    return out;
}


struct ScopedEnv {
    ScopedEnv(const char *name, const std::optional<QByteArray> &value)
        : name(name), had(qEnvironmentVariableIsSet(name)), old(qgetenv(name)) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv() {
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }
    const char *name;
    bool had;
    QByteArray old;
};

} // namespace

TEST(ObjectStorageSupport, SizesAndDatesFollowTheirTables) {
    const QList<QPair<qint64, QString>> sizes = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {qint64(99.9 * 1024), "99.9 KB"},
        {102400, "100 KB"},
        {1048576, "1.0 MB"},
        {qint64(1) << 30, "1.0 GB"},
        {qint64(2048) << 40, "2048 TB"},
    };
    for (const auto &[bytes, text] : sizes) EXPECT_EQ(fmtSize(bytes), text) << bytes;

    EXPECT_EQ(fmtDate(std::nullopt), "");
    TimeZoneForTest tz("Asia/Jakarta");
    EXPECT_EQ(fmtDate(QDateTime(QDate(2024, 3, 5), QTime(2, 7), Qt::UTC)), "05/03/2024 09:07");
}

TEST(ObjectStorageSupport, IconsCompareExtensionsLowerCased) {
    const QList<QPair<QString, QString>> cases = {
        {"archive.TAR.GZ", "folder_zip"},
        {"Photo.JPG", "image"},
        {"Makefile", "insert_drive_file"},
        {"clip.mkv", "movie"},
        {"song.FLAC", "audio_file"},
        {"doc.pdf", "picture_as_pdf"},
        {"dump.sqlite", "storage"},
        {"conf.yml", "data_object"},
        {"main.rs", "code"},
        {"trailing.", "insert_drive_file"},
    };
    for (const auto &[name, icon] : cases) EXPECT_EQ(fileIcon(name), icon) << name.toStdString();
}

// A small folder: two folders (one a link), files of different sizes and times, a hidden one.
class LocalFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        d = QDir(root.path());
        ASSERT_TRUE(d.mkdir("zeta"));
        ASSERT_TRUE(d.mkdir(".hidden_dir"));
        touch(d.filePath("zeta/inner.txt"), 1);
        touch(d.filePath("b.txt"), 300);
        touch(d.filePath("A.txt"), 10);
        touch(d.filePath("c.txt"), 20);
        touch(d.filePath(".secret"), 5);
        ASSERT_TRUE(QFile::link(d.filePath("zeta"), d.filePath("alink")));
        setTime("b.txt", 2020);
        setTime("A.txt", 2022);
        setTime("c.txt", 2021);
    }
    void setTime(const QString &name, int year) {
        QFile f(d.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(year, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
    }
    QTemporaryDir root;
    QDir d;
};

TEST_F(LocalFolder, HiddenEntriesAreLeftOutAndFoldersStayFirstInEverySort) {
    const QList<LocalEntry> entries = readLocal(root.path());
    QStringList all = namesOf(entries);
    all.sort();
    EXPECT_EQ(all, (QStringList{"A.txt", "alink", "b.txt", "c.txt", "zeta"}));

    struct Case {
        SortBy by;
        bool ascending;
        QStringList files;
    };
    const QList<Case> cases = {
        {SortBy::name, true, {"A.txt", "b.txt", "c.txt"}}, {SortBy::name, false, {"c.txt", "b.txt", "A.txt"}},
        {SortBy::size, true, {"A.txt", "c.txt", "b.txt"}}, {SortBy::size, false, {"b.txt", "c.txt", "A.txt"}},
        {SortBy::date, true, {"b.txt", "c.txt", "A.txt"}}, {SortBy::date, false, {"A.txt", "c.txt", "b.txt"}},
    };
    for (const Case &c : cases) {
        const QStringList shown = namesOf(shownLocal(entries, "", c.by, c.ascending));
        ASSERT_EQ(shown.size(), 5);
        QStringList folders = shown.mid(0, 2);
        folders.sort();
        EXPECT_EQ(folders, (QStringList{"alink", "zeta"})) << int(c.by) << c.ascending;
        EXPECT_EQ(shown.mid(2), c.files) << int(c.by) << c.ascending;
    }
    EXPECT_EQ(namesOf(shownLocal(entries, "TXT", SortBy::name, true)), (QStringList{"A.txt", "b.txt", "c.txt"}));
}

TEST_F(LocalFolder, ALinkToAFolderOpensAsAFolderAndDeletingItKeepsTheTarget) {
    const QList<LocalEntry> entries = readLocal(root.path());
    const auto link = std::find_if(entries.begin(), entries.end(), [](const LocalEntry &e) { return e.name == "alink"; });
    ASSERT_NE(link, entries.end());
    EXPECT_TRUE(link->isFolder);
    EXPECT_EQ(namesOf(readLocal(link->path)), QStringList{"inner.txt"});

    deleteLocal({d.filePath("missing"), link->path, d.filePath("b.txt")});
    EXPECT_FALSE(QFileInfo(d.filePath("alink")).exists() || QFileInfo(d.filePath("alink")).isSymLink());
    EXPECT_TRUE(QFile::exists(d.filePath("zeta/inner.txt"))) << "the link's target stays";
    EXPECT_FALSE(QFile::exists(d.filePath("b.txt")));

    deleteLocal({d.filePath("zeta")});
    EXPECT_FALSE(QFileInfo::exists(d.filePath("zeta"))) << "a folder goes with everything in it";
}

TEST_F(LocalFolder, NewFoldersNeedANameAndNoParents) {
    EXPECT_FALSE(newLocalFolder(root.path(), "   "));
    EXPECT_EQ(d.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
    EXPECT_TRUE(newLocalFolder(root.path(), "  made "));
    EXPECT_TRUE(QFileInfo(d.filePath("made")).isDir());
    EXPECT_TRUE(newLocalFolder(root.path(), "made")) << "an existing folder is accepted";
    EXPECT_THROW(newLocalFolder(root.path(), "no/parents"), AppException);
    EXPECT_THROW(readLocal(d.filePath("gone")), AppException);
}

TEST_F(LocalFolder, AnUnreadableEntryShowsTheEpochInEveryZone) {
    for (const char *zone : {"Asia/Jakarta", "America/New_York"}) {
        TimeZoneForTest tz(zone);
        EXPECT_EQ(fmtDate(statDate(d.filePath("vanished"))), "01/01/1970 00:00") << zone;
    }
    EXPECT_EQ(statSize(d.filePath("vanished")), 0);
    EXPECT_EQ(statSize(d.filePath("zeta")), 0);
    EXPECT_EQ(statSize(d.filePath("b.txt")), 300);
}

TEST(ObjectStorageSupport, TheDefaultFolderFollowsTheHome) {
    QTemporaryDir home, withDownloads;
    ASSERT_TRUE(QDir(withDownloads.path()).mkdir("Downloads"));
    const ScopedEnv profile("USERPROFILE", std::nullopt);
    {
        const ScopedEnv env("HOME", withDownloads.path().toUtf8());
        EXPECT_EQ(defaultLocalPath(), QDir(withDownloads.path()).filePath("Downloads"));
    }
    {
        const ScopedEnv env("HOME", home.path().toUtf8());
        EXPECT_EQ(defaultLocalPath(), home.path());
    }
    {
        const ScopedEnv env("HOME", (home.path() + "/missing").toUtf8());
        EXPECT_EQ(defaultLocalPath(), QDir::currentPath());
    }
    {
        const ScopedEnv env("HOME", std::nullopt);
        EXPECT_EQ(defaultLocalPath(), QDir::currentPath());
        const ScopedEnv other("USERPROFILE", home.path().toUtf8());
        EXPECT_EQ(defaultLocalPath(), home.path());
    }
}

TEST(ObjectStorageSupport, RemoteListsFilterAndSortOnShownNames) {
    const QDateTime t1(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC);
    const QList<S3Entry> entries = {
        {"p/zz/", true, 0, std::nullopt, {}, {}},         {"p/Photo.JPG", false, 50, t1, {}, {}},
        {"p/apple.txt", false, 10, std::nullopt, {}, {}}, {"p/aa/", true, 0, std::nullopt, {}, {}},
        {"p/q.txt", false, 70, t1.addDays(1), {}, {}},
    };
    struct Case {
        SortBy by;
        bool ascending;
        QStringList keys;
    };
    const QList<Case> cases = {
        {SortBy::name, true, {"p/aa/", "p/zz/", "p/apple.txt", "p/Photo.JPG", "p/q.txt"}},
        {SortBy::name, false, {"p/zz/", "p/aa/", "p/q.txt", "p/Photo.JPG", "p/apple.txt"}},
        {SortBy::size, true, {"p/apple.txt", "p/Photo.JPG", "p/q.txt"}},
        {SortBy::size, false, {"p/q.txt", "p/Photo.JPG", "p/apple.txt"}},
        // An absent time counts as 1970.
        {SortBy::date, true, {"p/apple.txt", "p/Photo.JPG", "p/q.txt"}},
        {SortBy::date, false, {"p/q.txt", "p/Photo.JPG", "p/apple.txt"}},
    };
    for (const Case &c : cases) {
        const QStringList shown = keysOf(shownRemote(entries, "p/", "", c.by, c.ascending));
        ASSERT_EQ(shown.size(), 5);
        EXPECT_TRUE(shown[0].endsWith('/') && shown[1].endsWith('/')) << int(c.by) << c.ascending;
        EXPECT_EQ(shown.mid(5 - c.keys.size()), c.keys) << int(c.by) << c.ascending;
    }
    // The filter looks at the shown name, not the prefix every key has.
    EXPECT_EQ(keysOf(shownRemote(entries, "p/", "P", SortBy::name, true)), (QStringList{"p/apple.txt", "p/Photo.JPG"}));
    EXPECT_TRUE(shownRemote(entries, "p/", "nothing", SortBy::name, true).isEmpty());
    const QList<S3Bucket> buckets = {{"Logs", std::nullopt}, {"media", std::nullopt}, {"backlog", std::nullopt}};
    const QList<S3Bucket> logs = shownBuckets(buckets, "LOG");
    ASSERT_EQ(logs.size(), 2);
    EXPECT_EQ(logs[0].name, "Logs");
    EXPECT_EQ(logs[1].name, "backlog");
}

TEST(ObjectStorageSupport, FoldersGoUpAndCrumbsEnterTheirPrefix) {
    const QList<QPair<QString, QString>> up = {{"a/b/", "a/"}, {"a/", ""}, {"", ""}, {"a/b/c/", "a/b/"}};
    for (const auto &[from, to] : up) EXPECT_EQ(parentPrefix(from), to) << from.toStdString();
    const auto c = crumbs("bkt", "a/b/c/");
    ASSERT_EQ(c.size(), 4);
    EXPECT_EQ(c[0], (QPair<QString, QString>{"bkt", ""}));
    EXPECT_EQ(c[2], (QPair<QString, QString>{"b", "a/b/"}));
    EXPECT_EQ(c[3], (QPair<QString, QString>{"c", "a/b/c/"}));
}

TEST(ObjectStorageSupport, TextsOfTheDeletionAndOfFailures) {
    const QString was = AppStrings::language();
    AppStrings::setLanguage("id");
    EXPECT_EQ(deleteQuestion(3), "Yakin hapus 3 item?");
    AppStrings::setLanguage("en");
    EXPECT_EQ(deleteQuestion(3), "Delete 3 item?");
    AppStrings::setLanguage(was);
    EXPECT_EQ(shownError(std::make_exception_ptr(S3Exception(403, "AccessDenied", "No.", "Check the key."))),
              "AccessDenied: No.\nCheck the key.");
    EXPECT_EQ(shownError(std::make_exception_ptr(S3Exception(404, "NoSuchBucket", "Gone.", ""))), "NoSuchBucket: Gone.");
    EXPECT_EQ(shownError(std::make_exception_ptr(AppException("boom"))), "Exception: boom");
}

} // namespace object_storage_support_test
