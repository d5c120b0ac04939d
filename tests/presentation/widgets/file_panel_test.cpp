// The shared file panel over a temporary folder of the disk and over a source the test answers
// by hand: order, type-ahead, selection, the path rule, failed, cancelled and overlapping
// listings.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPromise>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/files/file_entry_source.h"
#include "presentation/widgets/file_panel.h"
#include "support/qt_printers.h"

namespace file_panel_test {

namespace {

using FilePanelModel::SortOrder;

FileEntry entry(const QString &name, bool dir, qint64 size = -1) {
    FileEntry e;
    e.path = "/f/" + name;
    e.name = name;
    e.isDir = dir;
    e.size = size;
    return e;
}

QStringList namesOf(const QList<FileEntry> &entries) {
    QStringList out;
    for (const auto &e : entries) out << e.name;
    return out;
}

// Every listing waits until the test answers it, fails it or drops it.
class HandSource : public FileEntrySource {
public:
    QFuture<QList<FileEntry>> list(const QString &folder) override {
        auto p = std::make_shared<QPromise<QList<FileEntry>>>();
        p->start();
        pending.append({folder, p});
        return p->future();
    }
    void answer(int i, const QList<FileEntry> &entries) {
        pending[i].second->addResult(entries);
        pending[i].second->finish();
    }
    void fail(int i, const QString &why) {
        pending[i].second->setException(AppException(why));
        pending[i].second->finish();
    }
    void drop(int i) { pending[i].second.reset(); } // an unfinished promise ends cancelled

    QList<QPair<QString, std::shared_ptr<QPromise<QList<FileEntry>>>>> pending;
};

class TestPanel : public FilePanel {
public:
    TestPanel(std::shared_ptr<FileEntrySource> source, Look look) : FilePanel(std::move(source), std::move(look)) {
        setEmptyPage(new QLabel("empty"));
    }
    using FilePanel::restartAt;
    QStringList failures;

protected:
    void listingFailed(std::exception_ptr error) override { failures << exceptionText(error); }
};

FilePanel::Look lookOf(SortOrder order, bool byPath) {
    FilePanel::Look look;
    look.order = order;
    look.selectByPath = byPath;
    look.parentRow = !byPath;
    look.selectCountName = "count";
    return look;
}

void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

TEST(FilePanelRules, SortsByEitherOrderWithFoldersFirst) {
    const QList<FileEntry> entries{entry("b", false), entry(".a", false),  entry("A", false),
                                   entry("Z", true),  entry(".git", true), entry("a", false)};
    const struct {
        SortOrder order;
        QStringList names;
    } cases[] = {
        {SortOrder::byCodeUnit, {".git", "Z", ".a", "A", "a", "b"}},
        {SortOrder::hiddenLastCaseless, {"Z", ".git", "A", "a", "b", ".a"}},
    };
    for (const auto &c : cases) EXPECT_EQ(namesOf(FilePanelModel::sorted(entries, c.order)), c.names);
}

TEST(FilePanelRules, PathsNestByTheSourcesRule) {
    const struct {
        FilePathRule rule;
        QString folder, name, child, parentOfChild;
    } cases[] = {
        {{}, "/", "etc", "/etc", "/"},
        {{}, "/srv/www", "a", "/srv/www/a", "/srv/www"},
        {{QLatin1Char('/'), QString()}, "", "bucket-key", "bucket-key", ""}, // an object store's flat root
        {{QLatin1Char('\\'), "C:\\"}, "C:\\Users", "me", "C:\\Users\\me", "C:\\Users"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.child.toStdString());
        EXPECT_EQ(c.rule.child(c.folder, c.name), c.child);
        EXPECT_EQ(c.rule.parent(c.child), c.parentOfChild);
    }
    EXPECT_EQ(FilePathRule().parent("/"), "/");
}

TEST(FilePanelRules, RowTexts) {
    EXPECT_EQ(FilePanelModel::sizeColumn(entry("d", true, 4096)), "<DIR>");
    EXPECT_EQ(FilePanelModel::sizeColumn(entry("none", false)), "");
    EXPECT_EQ(FilePanelModel::sizeColumn(entry("zero", false, 0)), "0 B");
    EXPECT_EQ(FilePanelModel::sizeColumn(entry("big", false, 1536 * 1024)), "1.5 MB");
    FileEntry dated = entry("t", false, 1);
    EXPECT_EQ(FilePanelModel::dateColumn(dated), "");
    dated.modified = 1700000000;
    EXPECT_EQ(FilePanelModel::dateColumn(dated), QDateTime::fromSecsSinceEpoch(1700000000).toString("yyyy-MM-dd HH:mm"));
    const FilePanelModel::IconTable table{{{"md", "txt"}, "article"}};
    for (const auto &[name, icon] : std::vector<std::pair<QString, QString>>{
             {"README.MD", "article"}, {"notes.txt", "article"}, {"md", "article"}, {"archive.tar", "insert_drive_file"}})
        EXPECT_EQ(FilePanelModel::iconByExtension(name, table), icon) << name.toStdString();
}

// The disk: a folder listed at once, in its order, selected by paths.
TEST(FilePanelLocal, ListsAtOnceSelectsByPathAndFindsByTyping) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    for (const char *name : {"beta.txt", "Alpha.txt", ".hidden", "bravo"}) {
        QFile f(root + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("12345");
    }
    QDir().mkpath(root + "/sub");
    QFile::link(root + "/sub", root + "/to-sub");
    QFile::link(root + "/gone", root + "/dangling");

    TestPanel panel(std::make_shared<LocalEntrySource>(), lookOf(SortOrder::hiddenLastCaseless, true));
    panel.restartAt(root);
    EXPECT_FALSE(panel.isLoading()) << "a finished listing is shown before loading returns";
    EXPECT_EQ(panel.currentPath(), root);
    EXPECT_EQ(panel.pathFieldText(), root);
    ASSERT_EQ(namesOf(panel.entries()), (QStringList{"sub", "to-sub", "Alpha.txt", "beta.txt", "bravo", "dangling", ".hidden"}));
    const FileEntry &link = panel.entries()[1];
    EXPECT_TRUE(link.isDir && link.isLink) << "a link to a folder is a folder";
    EXPECT_FALSE(panel.entries()[5].isDir) << "a broken link is a file";
    EXPECT_EQ(FilePanelModel::sizeColumn(panel.entries()[3]), "5 B");
    EXPECT_EQ(panel.entries()[3].path, root + "/beta.txt");

    // Click, Ctrl+click and Shift+click: keys are paths, the range adds to what was selected.
    panel.clickRow(2, Qt::NoModifier);
    panel.clickRow(6, Qt::ControlModifier);
    panel.clickRow(4, Qt::ShiftModifier);
    EXPECT_EQ(panel.selection().selected(),
              (QStringList{root + "/Alpha.txt", root + "/.hidden", root + "/bravo", root + "/dangling"}));
    EXPECT_EQ(panel.findChild<QLabel *>("count")->text(), "4");
    // A reload keeps the selection as it was; the listing drops the entry that went.
    QFile::remove(root + "/bravo");
    EXPECT_TRUE(panel.loadDirectory(root).isFinished());
    EXPECT_EQ(panel.selection().selected().size(), 4);
    EXPECT_FALSE(panel.selection().names().contains(root + "/bravo"));

    // Type-ahead by a fake clock: "b" then "e" within 800 ms finds beta.txt; a pause restarts.
    qint64 now = 5000;
    panel.setTypeAheadClock([&now] { return now; });
    const struct {
        char c;
        qint64 at;
        const char *focused;
    } keys[] = {{'b', 5000, "beta.txt"}, {'e', 5300, "beta.txt"}, {'s', 5400, "sub"}, {'a', 7000, "Alpha.txt"}};
    for (const auto &k : keys) {
        now = k.at;
        panel.typeAhead(QChar(k.c));
        EXPECT_EQ(panel.selection().focused(), root + "/" + k.focused) << k.c;
    }
    panel.typeAhead('q'); // no entry starts with it: the focus stays
    EXPECT_EQ(panel.selection().focused(), root + "/Alpha.txt");

    panel.clearSelection();
    panel.doubleClickRow(0);
    EXPECT_EQ(panel.currentPath(), root + "/sub");
    EXPECT_EQ(panel.history(), (QStringList{root, root + "/sub"}));
    panel.navigateUp();
    EXPECT_EQ(panel.currentPath(), root);
}

class FilePanelHandTest : public ::testing::Test {
protected:
    std::shared_ptr<HandSource> source = std::make_shared<HandSource>();
    TestPanel panel{source, lookOf(SortOrder::byCodeUnit, false)};
    const QList<FileEntry> srv{entry("www", true), entry("b.log", false, 10), entry("A.txt", false, 3)};
};

TEST_F(FilePanelHandTest, ShowsAnAnswerAfterItEndsWithTheParentRowAwayFromTheRoot) {
    const QFuture<void> root = panel.loadDirectory("/");
    EXPECT_TRUE(panel.isLoading());
    EXPECT_FALSE(root.isFinished());
    source->answer(0, {entry("srv", true)});
    settle();
    EXPECT_TRUE(root.isFinished());
    EXPECT_FALSE(panel.isLoading());
    EXPECT_EQ(panel.listView()->model()->rowCount(), 1) << "no .. row at the root";

    panel.submitPath("/srv");
    source->answer(1, srv);
    settle();
    EXPECT_EQ(namesOf(panel.entries()), (QStringList{"www", "A.txt", "b.log"}));
    EXPECT_EQ(panel.listView()->model()->rowCount(), 4);
    // The selection and type-ahead by names.
    panel.clickRow(1, Qt::NoModifier);
    panel.selectAll();
    EXPECT_EQ(panel.selection().selected(), (QStringList{"www", "A.txt", "b.log"}));
    panel.typeAhead('b');
    EXPECT_EQ(panel.selection().focused(), "b.log");
}

TEST_F(FilePanelHandTest, AFailedOrCancelledListingKeepsTheFolderShown) {
    (void)panel.loadDirectory("/srv");
    source->answer(0, srv);
    settle();
    panel.clickRow(0, Qt::NoModifier);

    const struct {
        const char *label;
        bool fails;
        QStringList failures;
    } cases[] = {
        {"a failure is handed to the panel", true, {"Exception: no such folder"}},
        {"a cancelled listing says nothing", false, {"Exception: no such folder"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QFuture<void> done = panel.loadDirectory("/missing");
        const int last = int(source->pending.size()) - 1;
        if (c.fails)
            source->fail(last, "no such folder");
        else
            source->drop(last);
        settle();
        EXPECT_TRUE(done.isFinished());
        EXPECT_FALSE(panel.isLoading());
        EXPECT_EQ(panel.failures, c.failures);
        EXPECT_EQ(panel.currentPath(), "/srv");
        EXPECT_EQ(panel.pathFieldText(), "/srv");
        EXPECT_EQ(namesOf(panel.entries()), (QStringList{"www", "A.txt", "b.log"}));
        EXPECT_EQ(panel.selection().selected(), QStringList{"www"});
    }
}

TEST_F(FilePanelHandTest, AnOlderListingThatEndsLastIsDropped) {
    const QFuture<void> older = panel.loadDirectory("/slow");
    const QFuture<void> newer = panel.loadDirectory("/srv");
    source->answer(1, srv);
    settle();
    EXPECT_EQ(panel.currentPath(), "/srv");
    EXPECT_FALSE(panel.isLoading());
    EXPECT_FALSE(older.isFinished());

    source->answer(0, {entry("stale", false)});
    settle();
    EXPECT_TRUE(older.isFinished()) << "the dropped listing's future still ends";
    EXPECT_EQ(panel.currentPath(), "/srv");
    EXPECT_EQ(namesOf(panel.entries()), (QStringList{"www", "A.txt", "b.log"}));

    // A failure of an older listing is dropped as well, and a newer one still loading stays busy.
    (void)panel.loadDirectory("/gone");
    (void)panel.loadDirectory("/srv/www");
    source->fail(2, "gone");
    settle();
    EXPECT_TRUE(panel.failures.isEmpty());
    EXPECT_TRUE(panel.isLoading());
    source->answer(3, {});
    settle();
    EXPECT_FALSE(panel.isLoading());
    EXPECT_EQ(panel.currentPath(), "/srv/www");
    EXPECT_TRUE(panel.entries().isEmpty());
}

} // namespace

} // namespace file_panel_test
