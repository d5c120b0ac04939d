// Moving to the freedesktop Trash (cross-checked with trash-cli) and deleting for good, in a
// home made in a temporary folder.
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <tuple>

#include "core/l10n/app_strings.h"
#include "domain/services/cleaner/cleaner.h"
#include "domain/services/cleaner/scanner_service.h"
#include "support/await.h"
#include "domain/services/cleaner/cleaner_home.h"

namespace cleaner_test {

using cleanerhome::CleanerHome;
using testawait::await;

using Call = std::tuple<int, int, QString>;

// Collects the progress calls (they come from the worker thread).
struct Calls {
    QMutex mutex;
    QList<Call> list;
    CleanProgress callback() {
        return [this](int done, int total, const QString &label) {
            QMutexLocker lock(&mutex);
            list.append({done, total, label});
        };
    }
};

class CleanerTest : public CleanerHome {
protected:
    QStringList files(int n, const QString &folderName) {
        QStringList out;
        for (int i = 0; i < n; ++i) out << file(folderName + QStringLiteral("/f%1").arg(i, 2, 10, QLatin1Char('0')));
        return out;
    }
    QString trashFiles() const { return ScannerService::trashRoot() + QStringLiteral("/files"); }
    QString trashInfo() const { return ScannerService::trashRoot() + QStringLiteral("/info"); }
    static QString run(const QString &program, const QStringList &args, const QByteArray &input = {}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(30000)) p.kill();
        return QString::fromLocal8Bit(p.readAll());
    }
};

TEST_F(CleanerTest, SixtyFivePathsGoInBatchesOfThirty) {
    const QStringList paths = files(65, QStringLiteral("many"));
    Calls calls;
    const CleanOutcome out = await(Cleaner::moveToTrash(paths, calls.callback()));
    EXPECT_TRUE(out.ok()) << out.failures.join(QLatin1Char('\n')).toStdString();
    const QList<Call> expected{{0, 65, "f00"}, {30, 65, "f00"}, {30, 65, "f30"}, {60, 65, "f30"}, {60, 65, "f60"}, {65, 65, "f60"}};
    EXPECT_EQ(calls.list, expected);
    for (const QString &p : paths) EXPECT_FALSE(QFileInfo::exists(p));
    EXPECT_EQ(cleanerhome::listing(trashFiles()).size(), 65);
    EXPECT_EQ(cleanerhome::listing(trashInfo()).size(), 65);
    EXPECT_TRUE(await(Cleaner::moveToTrash({})).ok());
}

TEST_F(CleanerTest, AMissingDataFolderIsMadeBeforeTrashing) {
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_TRUE(QDir(data).removeRecursively());
    const QStringList before = cleanerhome::listing(QDir::currentPath());
    const QString a = file(QStringLiteral("notes.txt"));
    EXPECT_TRUE(await(Cleaner::moveToTrash({a})).ok());
    EXPECT_EQ(cleanerhome::listing(trashFiles()), QStringList{QStringLiteral("notes.txt")});
    EXPECT_EQ(cleanerhome::listing(QDir::currentPath()), before);
}

TEST_F(CleanerTest, MissingPathsAreSkippedWithoutFailures) {
    QStringList paths = files(29, QStringLiteral("some"));
    paths.insert(3, at(QStringLiteral("some/vanished")));
    const QString lastMissing = at(QStringLiteral("gone/last"));
    paths << lastMissing; // a last batch with no existing path
    Calls calls;
    CleanOutcome out = await(Cleaner::moveToTrash(paths, calls.callback()));
    EXPECT_TRUE(out.ok());
    ASSERT_EQ(calls.list.size(), 3);
    EXPECT_EQ(calls.list.at(1), Call(29, 31, "f00"));
    EXPECT_EQ(calls.list.at(2), Call(30, 31, "last"));

    Calls deletes;
    out = await(Cleaner::deletePermanent({at(QStringLiteral("nothing")), lastMissing}, deletes.callback()));
    EXPECT_TRUE(out.ok());
    EXPECT_EQ(deletes.list.size(), 3);
}

TEST_F(CleanerTest, TrashCliListsAndRestoresWhatWasTrashed) {
    if (QStandardPaths::findExecutable(QStringLiteral("trash-list")).isEmpty()) GTEST_SKIP() << "trash-cli is not installed";
    const QString a = file(QStringLiteral("work/report.pdf"), "pdf");
    const QString b = folder(QStringLiteral("work/build"));
    file(QStringLiteral("work/build/out.o"));
    const QString c = at(QStringLiteral("work/link"));
    QFile::link(a, c);
    EXPECT_TRUE(await(Cleaner::moveToTrash({c, a, b})).ok());
    const QString listed = run(QStringLiteral("trash-list"), {});
    for (const QString &p : {a, b, c}) EXPECT_TRUE(listed.contains(p)) << listed.toStdString();
    EXPECT_FALSE(QFileInfo::exists(a));

    run(QStringLiteral("trash-restore"), {a}, "0\n");
    QFile back(a);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly)) << listed.toStdString();
    EXPECT_EQ(back.readAll(), "pdf");
    EXPECT_FALSE(run(QStringLiteral("trash-list"), {}).contains(a + QLatin1Char('\n')));
}

TEST_F(CleanerTest, ManualTrashTakesTheFirstFreeNameAndWritesItsInfo) {
    QDir().mkpath(trashFiles());
    for (const char *n : {"a.txt", "a.txt_1"}) {
        QFile f(trashFiles() + QLatin1Char('/') + QLatin1String(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString original = file(QStringLiteral("docs/a.txt"), "mine");
    EXPECT_TRUE(Cleaner::_manualTrash({original, at(QStringLiteral("docs/missing"))}).ok());
    QFile moved(trashFiles() + QStringLiteral("/a.txt_2"));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "mine");
    QFile info(trashInfo() + QStringLiteral("/a.txt_2.trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = info.readAll().split('\n');
    EXPECT_EQ(lines.value(0), "[Trash Info]");
    EXPECT_EQ(lines.value(1), "Path=" + QUrl::toPercentEncoding(original, "/"));
    EXPECT_TRUE(QDateTime::fromString(QString::fromLatin1(lines.value(2).mid(13)), Qt::ISODate).isValid()) << lines.value(2).constData();
    if (!QStandardPaths::findExecutable(QStringLiteral("trash-list")).isEmpty()) {
        EXPECT_TRUE(run(QStringLiteral("trash-list"), {}).contains(original));
    }
}

TEST_F(CleanerTest, DeletePermanentReportsEachPathThenTheEnd) {
    const QStringList paths{file(QStringLiteral("d/one")), folder(QStringLiteral("d/two")), file(QStringLiteral("d/three"))};
    file(QStringLiteral("d/two/inner/deep"));
    Calls calls;
    EXPECT_TRUE(await(Cleaner::deletePermanent(paths, calls.callback())).ok());
    const QList<Call> expected{{0, 3, "one"}, {1, 3, "two"}, {2, 3, "three"}, {3, 3, ""}};
    EXPECT_EQ(calls.list, expected);
    for (const QString &p : paths) EXPECT_FALSE(QFileInfo::exists(p));
}

TEST_F(CleanerTest, DeletePermanentRemovesLinksAndNeverFollowsThem) {
    const QString outside = file(QStringLiteral("keep/precious.txt"), "safe");
    const QString tree = folder(QStringLiteral("project"));
    file(QStringLiteral("project/src/main.c"));
    QFile::link(at(QStringLiteral("keep")), tree + QStringLiteral("/src/linked-folder"));
    const QString topLink = at(QStringLiteral("shortcut"));
    QFile::link(at(QStringLiteral("keep")), topLink);
    const QString slashLink = at(QStringLiteral("shortcut2"));
    QFile::link(at(QStringLiteral("keep")), slashLink);
    Calls calls;
    EXPECT_TRUE(await(Cleaner::deletePermanent({tree, topLink, slashLink + QLatin1Char('/')}, calls.callback())).ok());
    EXPECT_FALSE(QFileInfo(slashLink).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_FALSE(QFileInfo(topLink).isSymLink());
    QFile kept(outside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "safe");
}

TEST_F(CleanerTest, DeletingATrashEntryRemovesItsInfo) {
    const QString a = file(QStringLiteral("junk.log"));
    ASSERT_TRUE(await(Cleaner::moveToTrash({a})).ok());
    const QStringList entries = await(ScannerService::trash());
    ASSERT_EQ(entries.size(), 1);
    Calls calls;
    EXPECT_TRUE(await(Cleaner::deletePermanent(entries, calls.callback())).ok());
    EXPECT_TRUE(cleanerhome::listing(trashFiles()).isEmpty());
    EXPECT_TRUE(cleanerhome::listing(trashInfo()).isEmpty());
}

TEST_F(CleanerTest, RootHomeAndTheTrashAreRefused) {
    QDir().mkpath(trashFiles());
    QDir().mkpath(trashInfo());
    folder(QStringLiteral("x"));
    const QString inTrash = trashFiles() + QStringLiteral("/kept");
    QFile(inTrash).open(QIODevice::WriteOnly);
    const QString alias = at(QStringLiteral("alias"));
    QFile::link(home, alias);
    const QString root = AppStrings::of(QStringLiteral("maccln_refuse_root"));
    const QString homeText = AppStrings::of(QStringLiteral("maccln_refuse_home"));
    const QString trashText = AppStrings::of(QStringLiteral("maccln_refuse_trash"));
    ASSERT_FALSE(root.startsWith(QLatin1String("maccln_")));
    // "/" only through the check itself: a fault here must not reach a real delete.
    for (const char *p : {"/", "//", "/./", "/tmp/..", "/usr/../."}) EXPECT_EQ(Cleaner::refusalOf(QLatin1String(p)), root) << p;
    EXPECT_TRUE(Cleaner::refusalOf(at(QStringLiteral("anything"))).isEmpty());

    const QList<std::pair<QString, QString>> refused{
        {home, homeText},
        {home + QStringLiteral("/./"), homeText},
        {at(QStringLiteral("x/..")), homeText},
        {alias + QLatin1Char('/'), homeText}, // the home folder through a link
        {ScannerService::trashRoot(), trashText},
        {trashFiles(), trashText},
        {trashInfo() + QLatin1Char('/'), trashText},
    };
    QStringList paths;
    for (const auto &[p, why] : refused) paths << p;
    Calls calls;
    const CleanOutcome deleted = await(Cleaner::deletePermanent(paths, calls.callback()));
    const CleanOutcome trashed = await(Cleaner::moveToTrash(paths));
    for (const CleanOutcome &out : {deleted, trashed}) {
        ASSERT_EQ(out.failures.size(), refused.size()) << out.failures.join(QLatin1Char('\n')).toStdString();
        for (int i = 0; i < refused.size(); ++i) {
            EXPECT_EQ(out.failures.at(i), refused.at(i).first + QStringLiteral(": ") + refused.at(i).second);
            EXPECT_EQ(out.failedPaths.at(i), refused.at(i).first);
        }
    }
    EXPECT_TRUE(QFileInfo::exists(inTrash));
    EXPECT_TRUE(QFileInfo(alias).isSymLink());
    // The link itself is no folder of ours: it goes, home stays.
    EXPECT_TRUE(await(Cleaner::deletePermanent({alias}, calls.callback())).ok());
    EXPECT_TRUE(QFileInfo(home).isDir());
    EXPECT_FALSE(AppStrings::of(QStringLiteral("maccln_refuse_trash"), QStringLiteral("id")).isEmpty());
}

TEST_F(CleanerTest, AFailedDeleteGivesTheSystemsReason) {
    const QString dir = folder(QStringLiteral("ro"));
    const QString victim = file(QStringLiteral("ro/file"));
    // A file made immutable fails even for root.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), victim}) != 0) GTEST_SKIP() << "chattr is refused here";
    Calls calls;
    const CleanOutcome out = await(Cleaner::deletePermanent({victim, dir}, calls.callback()));
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), victim});
    ASSERT_EQ(out.failures.size(), 2);
    EXPECT_EQ(out.failures.first(), victim + QStringLiteral(": Operation not permitted"));
    EXPECT_EQ(out.failedPaths, (QStringList{victim, dir}));
}

TEST(HumanSize, UnitsAndDecimals) {
    const QList<std::pair<qint64, const char *>> cases{
        {0, "0 B"},           {1023, "1023 B"},         {1024, "1.0 KB"},       {1536, "1.5 KB"},
        {153600, "150 KB"},   {1073741824, "1.0 GB"},   {102000, "99.6 KB"},    {102359, "100.0 KB"},
        {1LL << 40, "1.0 TB"}, {1LL << 52, "4096 TB"},
    };
    for (const auto &[bytes, text] : cases) EXPECT_EQ(humanSize(bytes), QLatin1String(text)) << bytes;
}

} // namespace cleaner_test
