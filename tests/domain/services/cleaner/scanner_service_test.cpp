// The scanners run the real find and du over a home made in a temporary folder.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "domain/services/cleaner/category.h"
#include "domain/services/cleaner/scanner_service.h"
#include "support/await.h"
#include "domain/services/cleaner/cleaner_home.h"

namespace scanner_service_test {

using cleanerhome::CleanerHome;
using testawait::await;

class ScannerServiceTest : public CleanerHome {};

// The find children of this process still alive.
int findChildren() {
    int n = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(task) + QStringLiteral("/children"));
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray &pid : f.readAll().split(' ')) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid.trimmed())));
            if (!pid.trimmed().isEmpty() && comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "find") ++n;
        }
    }
    return n;
}

QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

TEST_F(ScannerServiceTest, ScannersFindTheirPathsInAGeneratedHome) {
    struct Case {
        const char *what;
        std::function<QFuture<QStringList>()> scanner;
        std::function<void(ScannerServiceTest &)> make;
        QStringList expected; // relative to home
        bool ordered;         // the expected order matters
    };
    const QList<Case> cases{
        {"node_modules inside node_modules is pruned", &ScannerService::nodeModules,
         [](ScannerServiceTest &t) {
             t.folder("Projects/app/node_modules/left-pad/node_modules/inner");
             t.folder("Code/lib/node_modules");
             t.folder("Elsewhere/node_modules"); // not a developer root
         },
         {"Projects/app/node_modules", "Code/lib/node_modules"}, true},
        {"flutter build before .dart_tool, each only when there", &ScannerService::flutterBuild,
         [](ScannerServiceTest &t) {
             t.file("Documents/one/pubspec.yaml");
             t.folder("Documents/one/build");
             t.folder("Documents/one/.dart_tool");
             t.file("Projects/two/pubspec.yaml");
             t.folder("Projects/two/.dart_tool");
             t.file("Code/three/pubspec.yaml");
             t.file("Code/three/build"); // a file, not a folder
             t.file("Desktop/x/node_modules/dep/pubspec.yaml");
             t.folder("Desktop/x/node_modules/dep/build");
         },
         {"Documents/one/build", "Documents/one/.dart_tool", "Projects/two/.dart_tool"}, true},
        {"android build and .gradle to depth 4", &ScannerService::androidBuild,
         [](ScannerServiceTest &t) {
             t.folder("Projects/droid/app/build");
             t.folder("Projects/droid/.gradle");
             t.folder("Projects/a/b/c/d/build"); // depth 5
         },
         {"Projects/droid/app/build", "Projects/droid/.gradle"}, true},
        {"apk and ipa in any case, a root linked to another adds nothing", &ScannerService::apkIpaBuilds,
         [](ScannerServiceTest &t) {
             t.file("Documents/out/App.APK");
             t.file("Downloads/Runner.IPA");
             t.file("Downloads/notes.apk.txt");
             t.file("Projects/web/node_modules/x/bundled.apk");
             t.file("Projects/mac/Library/cache.ipa");
             QFile::link(t.at("Downloads"), t.at("Desktop"));
         },
         {"Documents/out/App.APK", "Downloads/Runner.IPA"}, true},
        {"__pycache__", &ScannerService::pythonCaches,
         [](ScannerServiceTest &t) {
             t.folder("workspace/tool/__pycache__");
             t.folder("workspace/tool/__pycache__/nested/__pycache__");
         },
         {"workspace/tool/__pycache__"}, true},
        {"large files over 100 MB in the Linux roots", &ScannerService::largeFiles,
         [](ScannerServiceTest &t) {
             for (const char *p : {"Videos/film.mkv", "Downloads/disk.img", "Movies/old.mov", "Documents/build/big.o",
                                   "Pictures/.git/pack"})
                 QProcess::execute(QStringLiteral("truncate"), {QStringLiteral("-s"), QStringLiteral("101M"), t.file(QString::fromUtf8(p), {})});
             QProcess::execute(QStringLiteral("truncate"), {QStringLiteral("-s"), QStringLiteral("99M"), t.file(QStringLiteral("Desktop/small.bin"), {})});
         },
         {"Downloads/disk.img", "Videos/film.mkv"}, true},
        {"installers older than 30 days", &ScannerService::oldInstallers,
         [](ScannerServiceTest &t) {
             age(t.file("Downloads/old.dmg"), QStringLiteral("40 days ago"));
             age(t.file("Downloads/sub/old.pkg"), QStringLiteral("40 days ago"));
             age(t.file("Downloads/sub/deeper/old.iso"), QStringLiteral("40 days ago"));
             age(t.file("Downloads/old.zip"), QStringLiteral("40 days ago"));
             t.file("Downloads/new.iso");
         },
         {"Downloads/old.dmg", "Downloads/sub/old.pkg"}, false},
        {"downloads not read for six months", &ScannerService::oldDownloads,
         [](ScannerServiceTest &t) {
             age(t.file("Downloads/a/b/stale.pdf"), QStringLiteral("200 days ago"), true);
             age(t.file("Downloads/a/b/c/deep.pdf"), QStringLiteral("200 days ago"), true);
             age(t.file("Downloads/.DS_Store"), QStringLiteral("200 days ago"), true);
             t.file("Downloads/fresh.pdf");
         },
         {"Downloads/a/b/stale.pdf"}, false},
        {".DS_Store outside the excluded folders", &ScannerService::dsStore,
         [](ScannerServiceTest &t) {
             for (const char *p : {".DS_Store", "Documents/.DS_Store", "Library/Prefs/.DS_Store", "w/node_modules/.DS_Store",
                                   ".Trash/.DS_Store", "repo/.git/.DS_Store", "ios/Pods/.DS_Store", "x/DerivedData/.DS_Store"})
                 t.file(QString::fromUtf8(p));
         },
         {".DS_Store", "Documents/.DS_Store"}, false},
        {"application caches in ~/.cache", &ScannerService::userCaches,
         [](ScannerServiceTest &t) {
             t.folder(".cache/fontconfig");
             t.file(".cache/thumb.db");
             t.folder("Library/Caches/mac");
         },
         {".cache/fontconfig", ".cache/thumb.db"}, false},
        {"yarn in ~/.cache/yarn, then ~/.yarn/cache", &ScannerService::yarnCache,
         [](ScannerServiceTest &t) {
             t.folder(".cache/yarn/v6");
             t.folder(".yarn/cache/pkg");
         },
         {".cache/yarn/v6", ".yarn/cache/pkg"}, true},
        {"pip in ~/.cache/pip", &ScannerService::pipCache, [](ScannerServiceTest &t) { t.folder(".cache/pip/http"); },
         {".cache/pip/http"}, false},
        {"CocoaPods in ~/.cache/CocoaPods, then ~/.cocoapods/repos", &ScannerService::cocoaPodsCache,
         [](ScannerServiceTest &t) {
             t.folder(".cache/CocoaPods/Pods");
             t.folder(".cocoapods/repos/trunk");
         },
         {".cache/CocoaPods/Pods", ".cocoapods/repos/trunk"}, true},
        {"npm and gradle caches", &ScannerService::npmCache, [](ScannerServiceTest &t) { t.folder(".npm/_cacache/index-v5"); },
         {".npm/_cacache/index-v5"}, false},
        {"gradle caches", &ScannerService::gradleCache, [](ScannerServiceTest &t) { t.folder(".gradle/caches/modules-2"); },
         {".gradle/caches/modules-2"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        c.make(*this);
        QStringList expected;
        for (const QString &rel : c.expected) expected << at(rel);
        const QStringList got = await(c.scanner());
        if (c.ordered)
            EXPECT_EQ(got, expected);
        else
            EXPECT_EQ(sorted(got), sorted(expected));
    }
}

TEST_F(ScannerServiceTest, TheTrashIsListedFromXdgDataHome) {
    const QString files = ScannerService::trashRoot() + QStringLiteral("/files");
    QDir().mkpath(files + QStringLiteral("/old folder"));
    EXPECT_EQ(ScannerService::trashRoot(), QDir::cleanPath(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash")));
    EXPECT_EQ(await(ScannerService::trash()), QStringList{files + QStringLiteral("/old folder")});
}

TEST_F(ScannerServiceTest, MacOnlyCategoriesComeOutEmptyOnLinux) {
    folder(QStringLiteral(".cache/something"));
    folder(QStringLiteral("Library/Developer/Xcode"));
    for (const auto &scanner : {&ScannerService::logs, &ScannerService::xcodeDerivedData, &ScannerService::xcodeArchives,
                                &ScannerService::iosDeviceSupport, &ScannerService::simulatorCaches})
        EXPECT_TRUE(await(scanner()).isEmpty());
}

TEST_F(ScannerServiceTest, FindLinesStopsAtItsLimitAndLeavesNoFind) {
    const QString dir = folder(QStringLiteral("many"));
    for (int i = 0; i < 3500; ++i) {
        QFile f(dir + QStringLiteral("/f%1").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QStringList lines = await(ScannerService::_findLines({dir, QStringLiteral("-type"), QStringLiteral("f")}, 3000, 30000));
    EXPECT_EQ(lines.size(), 3000);
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), 3000);
    EXPECT_EQ(ScannerService::activeProcessCount(), 0);
    EXPECT_EQ(findChildren(), 0);
}

TEST_F(ScannerServiceTest, TheCancelSwitchStopsFindScannersButNotListings) {
    folder(QStringLiteral("Projects/app/node_modules"));
    file(QStringLiteral(".DS_Store"));
    folder(QStringLiteral(".cache/fontconfig"));
    ScannerService::requestCancel();
    const ScanProcessResult r = await(ScannerService::_run(QStringLiteral("find"), {home}, 5000));
    EXPECT_EQ(r.exitCode, 130);
    EXPECT_EQ(r.stdErr, QStringLiteral("cancelled"));
    for (const auto &scanner : {&ScannerService::nodeModules, &ScannerService::dsStore, &ScannerService::flutterBuild,
                                &ScannerService::apkIpaBuilds, &ScannerService::largeFiles})
        EXPECT_TRUE(await(scanner()).isEmpty());
    EXPECT_EQ(await(ScannerService::userCaches()), QStringList{at(QStringLiteral(".cache/fontconfig"))});
    ScannerService::resetCancel();
    EXPECT_EQ(await(ScannerService::nodeModules()), QStringList{at(QStringLiteral("Projects/app/node_modules"))});
}

TEST_F(ScannerServiceTest, RequestCancelKillsARunningFind) {
    const QString dir = folder(QStringLiteral("slow"));
    file(QStringLiteral("slow/a"));
    QElapsedTimer clock;
    clock.start();
    auto f = ScannerService::_findLines({dir, QStringLiteral("-exec"), QStringLiteral("sleep"), QStringLiteral("20"), QStringLiteral(";")},
                                        100, 60000);
    for (int i = 0; i < 200 && (ScannerService::activeProcessCount() == 0 || findChildren() == 0); ++i) QThread::msleep(10);
    ASSERT_EQ(ScannerService::activeProcessCount(), 1);
    ScannerService::requestCancel();
    EXPECT_EQ(ScannerService::activeProcessCount(), 0);
    EXPECT_TRUE(await(f, 5000).isEmpty());
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST_F(ScannerServiceTest, TimeOutsEndTheRun) {
    QElapsedTimer clock;
    clock.start();
    const ScanProcessResult r = await(ScannerService::_run(QStringLiteral("sleep"), {QStringLiteral("20")}, 300));
    EXPECT_EQ(r.exitCode, 124);
    EXPECT_LT(clock.elapsed(), 5000);

    const QString dir = folder(QStringLiteral("slow"));
    for (const char *n : {"a", "b", "c", "d"}) file(QStringLiteral("slow/") + QLatin1String(n));
    clock.restart();
    const QStringList lines = await(ScannerService::_findLines(
        {dir, QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-exec"), QStringLiteral("sleep"), QStringLiteral("1"),
         QStringLiteral(";"), QStringLiteral("-print")},
        100, 1500));
    EXPECT_LT(lines.size(), 4);
    for (const QString &l : lines) EXPECT_TRUE(l.startsWith(dir)) << l.toStdString();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(findChildren(), 0);
}

TEST_F(ScannerServiceTest, ANameThatIsNotUtf8IsSkippedAndItsNeighboursFound) {
    const QString dir = folder(QStringLiteral("Projects/mixed"));
    file(QStringLiteral("Projects/mixed/before.txt"));
    file(QStringLiteral("Projects/mixed/after.txt"));
    const QByteArray bad = QFile::encodeName(dir) + "/caf\xe9.txt"; // Latin-1, not UTF-8
    const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QStringList good{dir + QStringLiteral("/after.txt"), dir + QStringLiteral("/before.txt")};
    EXPECT_EQ(sorted(await(ScannerService::_findLines({dir, QStringLiteral("-type"), QStringLiteral("f")}, 100, 30000))), good);
    const ScanProcessResult r = await(ScannerService::_run(QStringLiteral("find"), {dir, QStringLiteral("-type"), QStringLiteral("f")}, 30000));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(sorted(r.stdOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts)), good);
    EXPECT_EQ(sorted(await(ScannerService::_children(dir))), good);

    int skipped = 0;
    EXPECT_EQ(ScannerService::decodeLines("a\n\xff\xfe\nb\xc3\xa9\n\xc3", &skipped),
              (QStringList{QStringLiteral("a"), QStringLiteral("b\u00e9")}));
    EXPECT_EQ(skipped, 2);
    ::unlink(bad.constData()); // QTemporaryDir cannot name it either
}

TEST(ScannerServiceHome, HomeComesFromHomeElseUser) {
    struct Case {
        QString homeVar, userVar, expected;
    };
    const QList<Case> cases{
        {QStringLiteral("/srv/me"), QStringLiteral("alice"), QStringLiteral("/srv/me")},
        {QString(), QStringLiteral("alice"), QStringLiteral("/home/alice")},
        {QString(), QString(), QStringLiteral("/home/")},
    };
    for (const Case &c : cases) EXPECT_EQ(ScannerService::homeFrom(c.homeVar, c.userVar), c.expected) << c.expected.toStdString();
    const QStringList roots = ScannerService::devRoots();
    ASSERT_EQ(roots.size(), 6);
    EXPECT_EQ(roots.first(), ScannerService::home() + QStringLiteral("/Documents"));
    EXPECT_EQ(roots.last(), ScannerService::home() + QStringLiteral("/Desktop"));
}

TEST_F(ScannerServiceTest, SizeOfMeasuresEachKindOfEntry) {
    const QString f = file(QStringLiteral("one.bin"), QByteArray(1234, 'x'));
    const QString dir = folder(QStringLiteral("tree"));
    file(QStringLiteral("tree/a"), QByteArray(70000, 'a'));
    file(QStringLiteral("tree/sub/b"), QByteArray(5000, 'b'));
    QFile::link(at(QStringLiteral("gone")), at(QStringLiteral("dangling")));
    QFile::link(f, at(QStringLiteral("to-file")));
    QProcess du;
    du.start(QStringLiteral("du"), {QStringLiteral("-sk"), dir});
    ASSERT_TRUE(du.waitForFinished(30000));
    const qint64 duBytes = du.readAll().split('\t').value(0).toLongLong() * 1024;
    ASSERT_GT(duBytes, 70000);
    const QList<std::pair<QString, qint64>> cases{
        {at(QStringLiteral("missing")), 0}, {f, 1234},         {dir, duBytes},
        {at(QStringLiteral("dangling")), 0}, {at(QStringLiteral("to-file")), 1234},
    };
    for (const auto &[path, size] : cases) EXPECT_EQ(await(ScannerService::sizeOf(path)), size) << path.toStdString();
}

// Root reads every folder, so these run again as the harness's unprivileged user.
TEST_F(ScannerServiceTest, UnreadableFoldersMeasureZeroAndEmptyOldDownloads) {
    if (::geteuid() == 0) {
        if (!::getpwnam("wftest")) GTEST_SKIP() << "the harness's user wftest is not there";
        QString output;
        EXPECT_TRUE(cleanerhome::rerunUnprivileged(QStringLiteral("*UnreadableFoldersMeasureZeroAndEmptyOldDownloads"), &output))
            << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        return;
    }
    const QString dir = folder(QStringLiteral("tree"));
    file(QStringLiteral("tree/a"), QByteArray(9000, 'a'));
    const QString locked = folder(QStringLiteral("tree/locked"));
    file(QStringLiteral("tree/locked/b"));
    age(file(QStringLiteral("Downloads/stale.pdf")), QStringLiteral("200 days ago"), true);
    const QString lockedDownloads = folder(QStringLiteral("Downloads/private"));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(lockedDownloads).constData(), 0), 0);
    EXPECT_EQ(await(ScannerService::sizeOf(dir)), 0);
    EXPECT_TRUE(await(ScannerService::oldDownloads()).isEmpty());
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    ::chmod(QFile::encodeName(lockedDownloads).constData(), 0755);
    EXPECT_GT(await(ScannerService::sizeOf(dir)), 0);
    EXPECT_EQ(await(ScannerService::oldDownloads()), QStringList{at(QStringLiteral("Downloads/stale.pdf"))});
}

TEST(CleanerCatalog, TwentyOneFreshCategoriesInDisplayOrder) {
    QList<Category> list = buildCatalog();
    ASSERT_EQ(list.size(), 21);
    QStringList groups;
    for (const Category &c : list) {
        if (groups.isEmpty() || groups.last() != c.group) groups << c.group;
        EXPECT_EQ(c.includeInScanAll, c.id != QLatin1String("apk_ipa_builds")) << c.id.toStdString();
        EXPECT_TRUE(bool(c.scanner)) << c.id.toStdString();
        EXPECT_FALSE(c.scanned || c.scanning || c.totalSize || !c.items.isEmpty());
    }
    EXPECT_EQ(groups, (QStringList{QStringLiteral("System"), QStringLiteral("Developer"), QStringLiteral("Package Managers"),
                                   QStringLiteral("Files & Media")}));
    EXPECT_EQ(list.first().id, QStringLiteral("user_caches"));
    EXPECT_EQ(list.first().description, QStringLiteral("~/.cache"));
    EXPECT_EQ(list.at(2).description, QStringLiteral("Kosongkan ~/.local/share/Trash"));
    EXPECT_EQ(list.last().id, QStringLiteral("old_downloads"));
    list.first().scanned = true;
    list.first().items << CleanItem{QStringLiteral("/x"), 1, true};
    EXPECT_FALSE(buildCatalog().first().scanned);
    EXPECT_TRUE(buildCatalog().first().items.isEmpty());

    const QList<std::pair<const char *, const char *>> icons{
        {"hammer", "handyman"}, {"storage", "storage"}, {"flutter_dash", "flutter_dash"}, {"whatever", "folder"}, {"", "folder"}};
    for (const auto &[key, name] : icons) EXPECT_EQ(categoryIconName(QLatin1String(key)), QLatin1String(name));
    for (const Category &c : list) EXPECT_NE(categoryIconName(c.icon), QStringLiteral("folder")) << c.icon.toStdString();
}

} // namespace scanner_service_test
