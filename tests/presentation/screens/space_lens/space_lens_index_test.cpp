// The disk-usage index's pure rules: categories, path trimming, covering and shortening, the
// handling of du's lines (fed as synthetic lines: real files come in 4 KiB blocks), and the
// level cut at 40 rows with an "others" row.
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "presentation/screens/space_lens/space_lens_index.h"

namespace space_lens_index_test {

using SpaceLens::_categoryOf;
using SpaceLens::_trimSlash;

TEST(SpaceLensIndex, CategoriesByLastExtension) {
    const struct {
        const char *path, *label;
    } cases[] = {
        {"/h/README", "Lainnya"},           {"/h/.bashrc", "Lainnya"},     {"/h/data.unknownext", "Lainnya"},
        {"/h/IMG_0001.JPG", "Gambar"},      {"/h/a.b/noext", "Lainnya"},   {"/h/x.tar.gz", "Arsip"},
        {"/h/clip.MKV", "Video"},           {"/h/song.flac", "Audio"},     {"/h/notes.md", "Dokumen"},
        {"/h/main.cpp", "Code"},            {"/h/lib.so", "Aplikasi/Biner"}, {"/h/.a.h", "Code"},
        {"/h/trailing.", "Lainnya"},        {"plain.json", "Code"},
    };
    for (const auto &c : cases) EXPECT_EQ(_categoryOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.label)) << c.path;
    EXPECT_EQ(SpaceLens::categoryLabels().size(), 8);
}

TEST(SpaceLensIndex, TrimmingCoveringAndRelativePaths) {
    const struct {
        const char *in, *out;
    } trims[] = {{"/", "/"}, {"", ""}, {"a/", "a"}, {"/a/b/", "/a/b"}, {"/a//", "/a/"}, {"/a", "/a"}};
    for (const auto &t : trims) EXPECT_EQ(_trimSlash(QString::fromUtf8(t.in)), QString::fromUtf8(t.out)) << t.in;

    LensIndex none;
    EXPECT_FALSE(none._indexCovers(QStringLiteral("/home")));
    EXPECT_EQ(none._relPath(QStringLiteral("/home/x")), QStringLiteral("/home/x"));

    const struct {
        const char *root, *path;
        bool covers;
        const char *rel;
    } cases[] = {
        {"/home/u", "/home/u", true, "/home/u"},         {"/home/u/", "/home/u/a/", true, "a/"},
        {"/home/u", "/home/u/a/b", true, "a/b"},         {"/home/u", "/home/user", false, "/home/user"},
        {"/home/u", "/home", false, "/home"},            {"/", "/", true, "/"},
        {"/", "/etc/passwd", true, "/etc/passwd"},        {"/", "relative", false, "relative"},
    };
    for (const auto &c : cases) {
        LensIndex index;
        index.reset(QString::fromUtf8(c.root));
        EXPECT_EQ(index._indexCovers(QString::fromUtf8(c.path)), c.covers) << c.root << " " << c.path;
        EXPECT_EQ(index._relPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.rel)) << c.root << " " << c.path;
    }
}

TEST(SpaceLensIndex, DuLinesFillFoldersTypesAndLargestFiles) {
    LensIndex index;
    index.reset(QStringLiteral("/r/"));
    // Cut mid-line and mid-character: pieces arrive as the pipe gives them.
    const QByteArray out = "4\t/r/a/x.txt\n"
                           "1024\t/r/a/big.mp4\n"
                           "1023\t/r/a/almost.zip\n"
                           "2052\t/r/a\n"
                           "0\t/r/empty\n"
                           "4\t/r/caf\xc3\xa9.md\n"
                           "4\t/r/caf\xe9.txt\n"
                           "no tab\n"
                           "\t/r/tab-first\n"
                           "abc\t/r/not-a-number\n"
                           "-4\t/r/negative\n"
                           "8\t/elsewhere/file\n"
                           "2068\t/r/\n";
    for (qsizetype at = 0; at < out.size(); at += 5) index.feed(QByteArrayView(out).sliced(at, std::min<qsizetype>(5, out.size() - at)));
    index.finish();

    EXPECT_EQ(index.folderSize(QStringLiteral("/r/a")), 2052 * 1024);
    EXPECT_EQ(index.folderSize(QStringLiteral("/r/a/")), 2052 * 1024) << "a trailing slash finds the same folder";
    EXPECT_EQ(index.folderSize(QStringLiteral("/r")), 2068 * 1024) << "the root's own line comes last";
    EXPECT_FALSE(index.folderSize(QStringLiteral("/r/empty"))) << "an empty folder is no known folder";
    ASSERT_EQ(index.largestFiles.size(), 1);
    EXPECT_EQ(index.largestFiles[0]->path, QStringLiteral("/r/a/big.mp4"));
    EXPECT_EQ(index.largestFiles[0]->name, QStringLiteral("big.mp4"));
    EXPECT_EQ(index.largestFiles[0]->size, 1048576);

    EXPECT_EQ(index.typeStats.value(QStringLiteral("Video")).bytes, 1048576);
    EXPECT_EQ(index.typeStats.value(QStringLiteral("Arsip")).bytes, 1023 * 1024);
    EXPECT_EQ(index.typeStats.value(QStringLiteral("Dokumen")).count, 2) << "x.txt and café.md";
    EXPECT_EQ(index.typeStats.value(QStringLiteral("Lainnya")).count, 1) << "the empty folder counts as a file";
    EXPECT_EQ(index.undecodedLines, 1) << "the Latin-1 name is skipped, and the lines after it still count";
    EXPECT_EQ(index.countedLines, 7);
}

TEST(SpaceLensIndex, LargestFilesKeepTheTopTwoHundredAndProgressEveryTwoHundredLines) {
    LensIndex index;
    index.reset(QStringLiteral("/r"));
    QByteArray out;
    for (int i = 0; i < 2000; ++i) out += QByteArray::number(1024 + (i * 7919) % 2000) + "\t/r/f" + QByteArray::number(i) + ".iso\n";
    QStringList progress;
    index.feed(out, [&](const QString &path) { progress << path; });
    index.finish();
    ASSERT_EQ(index.largestFiles.size(), 200);
    for (qsizetype i = 1; i < index.largestFiles.size(); ++i)
        EXPECT_GE(index.largestFiles[i - 1]->size, index.largestFiles[i]->size);
    EXPECT_EQ(index.largestFiles.first()->size, qint64(1024 + 1999) * 1024);
    EXPECT_EQ(index.largestFiles.last()->size, qint64(1024 + 1800) * 1024);
    ASSERT_EQ(progress.size(), 10);
    EXPECT_EQ(progress.first(), QStringLiteral("/r/f199.iso"));
}

TEST(SpaceLensIndex, LevelsCutAtFortyRowsAndSizeFoldersFromTheIndex) {
    AppStrings::setLanguage(QStringLiteral("en"));
    auto files = [](int n, qint64 smallest) {
        QList<LensChild> out;
        for (int i = 0; i < n; ++i) out.append({QStringLiteral("/r/f%1").arg(i), false, smallest + i});
        return out;
    };
    {
        LensIndex index; // no index for /r: the total is the sum of the children
        index.reset(QStringLiteral("/elsewhere"));
        const _ScanResult level = index.levelOf(QStringLiteral("/r"), files(41, 100));
        ASSERT_EQ(level.entries.size(), 41);
        const _LensEntry &other = *level.entries.last();
        EXPECT_TRUE(other.isOther && other.path.isEmpty() && !other.isDir);
        EXPECT_EQ(other.name, QStringLiteral("Others (1 item)"));
        EXPECT_EQ(other.size, 100) << "the smallest child";
        EXPECT_EQ(other.color, SpaceLens::othersGrey());
        EXPECT_EQ(level.entries.first()->size, 140);
        for (int i = 0; i < 40; ++i) EXPECT_EQ(level.entries[i]->color, SpaceLens::paletteAt(i));
        EXPECT_EQ(SpaceLens::paletteAt(12), SpaceLens::paletteAt(0));
        EXPECT_EQ(level.total, (100 + 140) * 41 / 2);
    }
    {
        LensIndex index; // a rest of 0 bytes gives no "others" row
        index.reset(QStringLiteral("/r"));
        const _ScanResult level = index.levelOf(QStringLiteral("/r"), files(41, 0));
        EXPECT_EQ(level.entries.size(), 40);
        EXPECT_FALSE(level.entries.last()->isOther);
    }
    {
        LensIndex index;
        index.reset(QStringLiteral("/r"));
        index.feed("40\t/r/d/x\n40\t/r/d\n48\t/r\n");
        index.finish();
        const QList<LensChild> children{{QStringLiteral("/r/d"), true, 0},
                                        {QStringLiteral("/r/unmeasured"), true, 0},
                                        {QStringLiteral("/r/f"), false, 5},
                                        {QStringLiteral("/r/"), true, 0}}; // no name: left out
        for (const char *folder : {"/r", "/r/"}) {
            const _ScanResult level = index.levelOf(QString::fromUtf8(folder), children);
            ASSERT_EQ(level.entries.size(), 3) << folder;
            EXPECT_EQ(level.entries[0]->size, 40 * 1024);
            EXPECT_EQ(level.entries[1]->size, 5);
            EXPECT_EQ(level.entries[2]->path, QStringLiteral("/r/unmeasured"));
            EXPECT_EQ(level.entries[2]->size, 0);
            EXPECT_EQ(level.total, 48 * 1024) << "the folder's own size from du, not the sum";
        }
    }
}

} // namespace space_lens_index_test
