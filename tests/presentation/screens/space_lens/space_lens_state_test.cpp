// The explorer's measuring engine with GNU du over trees made in a temporary home (HOME and
// XDG_DATA_HOME there, guarded by CleanerHome): levels sized from one index, the cache, a name
// that is not UTF-8, a missing du, Stop in the middle of a tree, and navigation while du runs.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/l10n/app_strings.h"
#include "domain/services/cleaner/cleaner_home.h"
#include "presentation/screens/space_lens/space_lens_state.h"
#include "support/await.h"

namespace space_lens_state_test {

using testawait::spinUntil;

// du's own answer for one path, in bytes (the engine reads the same program).
qint64 duBytes(const QString &path) {
    QProcess p;
    p.start(QStringLiteral("du"), {QStringLiteral("-sk"), path});
    if (!p.waitForFinished(20000)) return -1;
    return QString::fromUtf8(p.readAllStandardOutput()).section(QLatin1Char('\t'), 0, 0).toLongLong() * 1024;
}

// du processes that are children of this test, zombies included.
int duChildren() {
    int n = 0;
    const QString me = QString::number(::getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromLatin1(stat.readAll());
        const qsizetype close = text.lastIndexOf(QLatin1Char(')'));
        const QStringList rest = text.mid(close + 2).split(QLatin1Char(' '));
        if (text.contains(QStringLiteral("(du)")) && rest.size() > 1 && rest[1] == me) ++n;
    }
    return n;
}

class SpaceLensStateTest : public cleanerhome::CleanerHome {
protected:
    void SetUp() override {
        CleanerHome::SetUp();
        AppStrings::setLanguage(QStringLiteral("en"));
    }
    bool scan(::SpaceLensState &s, const QString &path, bool force = false) {
        return async::waitFor(s._scan(path, force), 60000);
    }
    // `folders` folders of `files` files of 4 KiB each below home/`name`.
    void tree(const QString &name, int folders, int files) {
        for (int d = 0; d < folders; ++d)
            for (int f = 0; f < files; ++f) file(QStringLiteral("%1/d%2/f%3.txt").arg(name).arg(d, 3, 10, QLatin1Char('0')).arg(f), QByteArray(10, 'x'));
    }
    static LensEntryPtr named(const ::SpaceLensState &s, const QString &name) {
        for (const LensEntryPtr &e : s.entries)
            if (e->name == name) return e;
        return nullptr;
    }
};

TEST_F(SpaceLensStateTest, OneDuRunSizesEveryLevelBelowTheRoot) {
    file(QStringLiteral("docs/a/report.pdf"), QByteArray(300000, 'r'));
    file(QStringLiteral("docs/a/big.iso"), QByteArray(2 * 1048576, 'b'));
    file(QStringLiteral("docs/notes.md"), QByteArray(5000, 'n'));
    folder(QStringLiteral("docs/clip.mov")); // an empty folder, named like a video
    file(QStringLiteral("top.txt"), QByteArray(123, 't'));
    QFile::link(at(QStringLiteral("docs")), at(QStringLiteral("docs-link")));

    ::SpaceLensState s;
    ASSERT_TRUE(scan(s, home));
    EXPECT_FALSE(s.loading);
    EXPECT_EQ(s.duStarts(), 1);
    EXPECT_EQ(s.total, duBytes(home));
    EXPECT_FALSE(named(s, QStringLiteral("docs-link"))) << "links are left out";
    ASSERT_TRUE(named(s, QStringLiteral("docs")));
    EXPECT_EQ(named(s, QStringLiteral("docs"))->size, duBytes(at(QStringLiteral("docs"))));
    EXPECT_TRUE(named(s, QStringLiteral("docs"))->isDir);
    ASSERT_TRUE(named(s, QStringLiteral("top.txt")));
    EXPECT_EQ(named(s, QStringLiteral("top.txt"))->size, 123) << "a file's own length, not its blocks";
    ASSERT_EQ(s.index.largestFiles.size(), 1);
    EXPECT_EQ(s.index.largestFiles[0]->name, QStringLiteral("big.iso"));
    EXPECT_EQ(s.index.typeStats.value(QStringLiteral("Video")).count, 1) << "the empty folder counts as a file of its name";
    EXPECT_EQ(s.index.typeStats.value(QStringLiteral("Video")).bytes, duBytes(at(QStringLiteral("docs/clip.mov"))));

    // Inside the root: from memory, no second du; "a/" and "a" share one size but not one key.
    ASSERT_TRUE(scan(s, at(QStringLiteral("docs/a/"))));
    const qint64 withSlash = s.total;
    ASSERT_TRUE(scan(s, at(QStringLiteral("docs/a"))));
    EXPECT_EQ(s.total, withSlash);
    EXPECT_EQ(s.total, duBytes(at(QStringLiteral("docs/a"))));
    EXPECT_EQ(s.duStarts(), 1);
    EXPECT_TRUE(s.levelCache.contains(at(QStringLiteral("docs/a/"))));
    EXPECT_TRUE(s.levelCache.contains(at(QStringLiteral("docs/a"))));
    EXPECT_EQ(s.levelCache.size(), 3);

    // The cached level is the same rows (shared objects), so a highlight survives going back.
    ASSERT_TRUE(scan(s, home));
    const LensEntryPtr docs = named(s, QStringLiteral("docs"));
    ASSERT_TRUE(scan(s, at(QStringLiteral("docs"))));
    ASSERT_TRUE(scan(s, home));
    EXPECT_EQ(named(s, QStringLiteral("docs")), docs);

    // A forced scan indexes again, rooted at the shown folder, and empties the cache.
    ASSERT_TRUE(scan(s, at(QStringLiteral("docs")), true));
    EXPECT_EQ(s.duStarts(), 2);
    EXPECT_EQ(s.index.root, at(QStringLiteral("docs")));
    EXPECT_EQ(s.levelCache.size(), 1);
    ASSERT_TRUE(scan(s, home)) << "above the new root: du again";
    EXPECT_EQ(s.duStarts(), 3);
}

TEST_F(SpaceLensStateTest, ANameThatIsNotUtf8IsSkippedAndTheIndexCompletes) {
    const QString inner = folder(QStringLiteral("mixed"));
    const QByteArray latin1 = QFile::encodeName(inner) + "/caf\xe9.bin";
    {
        // Written through the raw bytes: the name must reach the disk as Latin-1.
        FILE *raw = ::fopen(latin1.constData(), "wb");
        ASSERT_TRUE(raw);
        const QByteArray body(3 * 1048576, 'z');
        ::fwrite(body.constData(), 1, size_t(body.size()), raw);
        ::fclose(raw);
    }
    file(QStringLiteral("mixed/after.txt"), "ok");
    file(QStringLiteral("zzz/last.txt"), "ok");

    ::SpaceLensState s;
    ASSERT_TRUE(scan(s, home));
    EXPECT_EQ(s.index.undecodedLines, 1);
    EXPECT_EQ(s.total, duBytes(home)) << "the root's line, after the bad one, was read";
    ASSERT_TRUE(named(s, QStringLiteral("mixed")));
    EXPECT_GE(named(s, QStringLiteral("mixed"))->size, 3 * 1048576) << "its bytes count in the folder";
    EXPECT_TRUE(s.index.largestFiles.isEmpty()) << "the skipped file is not listed";
    ::unlink(latin1.constData()); // the temporary folder's removal cannot name it
}

TEST_F(SpaceLensStateTest, WithoutDuTheIndexIsEmptyAndTheTotalIsTheFilesSum) {
    file(QStringLiteral("sub/inner.txt"), QByteArray(4000, 'i'));
    file(QStringLiteral("a.txt"), QByteArray(700, 'a'));
    file(QStringLiteral("b.txt"), QByteArray(300, 'b'));
    QTemporaryDir emptyPath;
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(emptyPath.path()));
    ::SpaceLensState s;
    const bool done = scan(s, home);
    qputenv("PATH", savedPath);
    ASSERT_TRUE(done);
    EXPECT_EQ(s.duStarts(), 0);
    ASSERT_TRUE(named(s, QStringLiteral("sub")));
    EXPECT_EQ(named(s, QStringLiteral("sub"))->size, 0);
    EXPECT_EQ(s.total, 1000);
    EXPECT_TRUE(s.index.largestFiles.isEmpty());
    EXPECT_TRUE(s.index.typeStats.isEmpty());
}

TEST_F(SpaceLensStateTest, StopShowsWhatWasMeasuredAndUnmeasuredFoldersAtZero) {
    tree(QStringLiteral("big"), 40, 50);
    ::SpaceLensState s;
    QObject::connect(&s, &::SpaceLensState::progressed, &s, [&s] { s._stopScan(); });
    ASSERT_TRUE(scan(s, at(QStringLiteral("big"))));
    EXPECT_FALSE(s.loading);
    EXPECT_FALSE(s.duRunning());
    EXPECT_EQ(duChildren(), 0);
    EXPECT_FALSE(s.index.folderSize(at(QStringLiteral("big")))) << "the root's own line never came";
    int measured = 0, zero = 0;
    for (const LensEntryPtr &e : s.entries) (e->size > 0 ? measured : zero)++;
    EXPECT_GT(measured, 0);
    EXPECT_GT(zero, 0);
    qint64 sum = 0;
    for (const LensEntryPtr &e : s.entries) sum += e->size;
    EXPECT_EQ(s.total, sum);
    EXPECT_TRUE(s.levelCache.contains(at(QStringLiteral("big")))) << "the partial level is shown and cached";
    EXPECT_TRUE(s._indexCovers(at(QStringLiteral("big/d001")))) << "the root stays until a rescan";
}

TEST_F(SpaceLensStateTest, NavigationWhileIndexingLeavesOneDu) {
    tree(QStringLiteral("big"), 60, 50);
    tree(QStringLiteral("other"), 2, 2);
    ::SpaceLensState s;
    QFuture<void> first = s._scan(at(QStringLiteral("big")));
    ASSERT_TRUE(s.duRunning());

    // Inside the root being indexed: at once from the partial index, du goes on.
    QFuture<void> inside = s._scan(at(QStringLiteral("big/d001")));
    EXPECT_TRUE(inside.isFinished());
    EXPECT_EQ(s._current, at(QStringLiteral("big/d001")));
    EXPECT_EQ(s.duStarts(), 1);
    EXPECT_TRUE(s.loading);

    // Outside it: the running du is stopped first.
    QFuture<void> outside = s._scan(at(QStringLiteral("other")));
    EXPECT_EQ(s.duStarts(), 2);
    EXPECT_EQ(duChildren(), 1);
    ASSERT_TRUE(async::waitFor(outside, 60000));
    ASSERT_TRUE(spinUntil([&] { return first.isFinished(); }));
    spinUntil([] { return false; }, 50); // a late continuation of the first scan would land now
    EXPECT_EQ(s._current, at(QStringLiteral("other")));
    EXPECT_EQ(s.index.root, at(QStringLiteral("other")));
    EXPECT_EQ(s.total, duBytes(at(QStringLiteral("other"))));
    EXPECT_FALSE(s.loading);
    EXPECT_EQ(duChildren(), 0);
}

TEST_F(SpaceLensStateTest, TheShownFolderIsMeasuredWhenTheRunEnds) {
    tree(QStringLiteral("big"), 30, 30);
    ::SpaceLensState s;
    QFuture<void> first = s._scan(at(QStringLiteral("big")));
    s._scan(at(QStringLiteral("big/d002")));
    ASSERT_TRUE(async::waitFor(first, 60000));
    spinUntil([] { return false; }, 50);
    EXPECT_FALSE(s.loading);
    EXPECT_EQ(s._current, at(QStringLiteral("big/d002")));
    EXPECT_EQ(s.total, duBytes(at(QStringLiteral("big/d002"))));
    EXPECT_TRUE(s.levelCache.contains(at(QStringLiteral("big/d002"))));
    EXPECT_FALSE(s.levelCache.contains(at(QStringLiteral("big")))) << "never shown whole";
}

TEST_F(SpaceLensStateTest, SelectionFollowsTheShownFolderAndDisposalKillsDu) {
    file(QStringLiteral("a/one.txt"), "1");
    file(QStringLiteral("b/two.txt"), "2");
    auto s = std::make_unique<::SpaceLensState>();
    ASSERT_TRUE(scan(*s, home));
    s->setSelecting(true);
    s->toggleSelected(named(*s, QStringLiteral("a")));
    EXPECT_EQ(s->selected.size(), 1);
    ASSERT_TRUE(scan(*s, at(QStringLiteral("a"))));
    EXPECT_TRUE(s->selected.isEmpty()) << "navigation clears the selection";
    EXPECT_TRUE(s->selecting);
    s->toggleSelected(named(*s, QStringLiteral("one.txt")));
    s->setView(_ViewMode::treemap);
    EXPECT_FALSE(s->selecting);
    EXPECT_TRUE(s->selected.isEmpty()) << "a new view ends selection mode";

    tree(QStringLiteral("big"), 30, 30);
    QFuture<void> running = s->_scan(at(QStringLiteral("big")), true);
    ASSERT_TRUE(s->duRunning());
    s.reset();
    EXPECT_EQ(duChildren(), 0);
    ASSERT_TRUE(spinUntil([&] { return running.isFinished(); }, 5000));
    EXPECT_TRUE(running.isCanceled()) << "no result reaches a state that has gone";
}

} // namespace space_lens_state_test
