#include "presentation/providers/notes_provider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <gtest/gtest.h>

#include "platform/keychain.h"
#include "platform/preferences.h"
#include "support/await.h"
#include "support/notes_files.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace notes_provider_test {

using testawait::await;
using testawait::failureOf;

Note treePage(const QString &id, std::optional<QString> parent, int sortOrder, const char *updated = "2024-01-01T00:00:00") {
    Note n;
    n.id = id;
    n.title = id;
    n.parentId = std::move(parent);
    n.sortOrder = sortOrder;
    n.createdAt = n.updatedAt = *NoteTime::parse(updated);
    return n;
}

QStringList idsOf(const QList<Note> &pages) {
    QStringList out;
    for (const Note &n : pages) out << n.id;
    return out;
}

class NotesProviderTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        testnotes::clearNotesFiles();
        fs = std::make_unique<testnotes::CountingNotesFs>();
        notes = makeProvider();
    }
    std::unique_ptr<NotesProvider> makeProvider() {
        auto p = std::make_unique<NotesProvider>(std::make_shared<NotesStorageService>(fs.get()));
        QObject::connect(p.get(), &Store::changed, [this] { ++notifications; });
        return p;
    }
    // A store holding these pages, written once; counters start from zero after it.
    void seed(QList<Note> pages) {
        await(notes->restoreAll(std::move(pages)));
        fs->writes = 0;
        notifications = 0;
    }
    // What the file holds, read by a store of its own.
    QList<Note> onDisk(QList<Note> *trash = nullptr) {
        NotesStorageService reader;
        const NotesLoadResult r = await(reader.load({}));
        if (trash) *trash = r.trash;
        return r.notes;
    }
    std::unique_ptr<testnotes::CountingNotesFs> fs;
    std::unique_ptr<NotesProvider> notes;
    int notifications = 0;
};

TEST_F(NotesProviderTest, CreateNumbersSiblingsAndPutsNewPagesFirst) {
    const Note a = await(notes->create()), b = await(notes->create());
    EXPECT_EQ(a.sortOrder, 0);
    EXPECT_EQ(b.sortOrder, 1);
    EXPECT_EQ(idsOf(notes->notes()), QStringList({b.id, a.id}));
    const Note child = await(notes->create(a.id));
    EXPECT_EQ(child.sortOrder, 0);
    EXPECT_EQ(child.parentId, a.id);
    EXPECT_EQ(a.icon, "📄");
    ASSERT_EQ(a.blocks.size(), 1);
    EXPECT_EQ(a.blocks[0].type, BlockType::paragraph);
    EXPECT_EQ(a.createdAt, a.updatedAt);
    EXPECT_EQ(fs->writes, 3);
    EXPECT_EQ(notifications, 3);
    EXPECT_EQ(onDisk().size(), 3);
}

TEST_F(NotesProviderTest, DeleteMovesTheSubtreeAsOneBatch) {
    seed({treePage("old", std::nullopt, 5), treePage("p", std::nullopt, 0), treePage("c1", "p", 0), treePage("c2", "p", 1),
          treePage("g", "c1", 0), treePage("other", std::nullopt, 1)});
    ASSERT_TRUE(await(notes->deletePage("old")).has_value());
    const auto batch = await(notes->deletePage("p"));
    ASSERT_TRUE(batch.has_value());
    EXPECT_EQ(batch->pageCount, 4);
    const QList<Note> trash = notes->trash();
    ASSERT_EQ(trash.size(), 5);
    EXPECT_EQ(trash[0].id, "old");
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(trash[i].deletionBatchId, batch->batchId);
        EXPECT_EQ(trash[i].deletedAt, trash[1].deletedAt);
    }
    EXPECT_EQ(idsOf(notes->notes()), QStringList{"other"});
    EXPECT_EQ(notes->descendantCount("p"), 0) << "the trash is not part of the tree";

    const int writes = fs->writes, told = notifications;
    EXPECT_FALSE(await(notes->deletePage("c1")).has_value());
    EXPECT_FALSE(await(notes->deletePage("nobody")).has_value());
    EXPECT_EQ(fs->writes, writes);
    EXPECT_EQ(notifications, told);
    QList<Note> diskTrash;
    EXPECT_EQ(idsOf(onDisk(&diskTrash)), QStringList{"other"});
    EXPECT_EQ(diskTrash.size(), 5);
}

TEST_F(NotesProviderTest, DescendantWalkEndsOnParentLoops) {
    seed({treePage("a", "c", 0), treePage("b", "a", 0), treePage("c", "b", 0), treePage("d", "b", 1)});
    QStringList below = notes->descendantIds("a");
    below.sort();
    EXPECT_EQ(below, QStringList({"b", "c", "d"}));
    const auto batch = await(notes->deletePage("a"));
    ASSERT_TRUE(batch.has_value());
    EXPECT_EQ(batch->pageCount, 4);
}

TEST_F(NotesProviderTest, FailedSaveSetsTheErrorUntilTheNextGoodOne) {
    fs->fail = true;
    const Note page = await(notes->create());
    EXPECT_EQ(notes->saveError(), NotesProvider::kSaveFailed);
    EXPECT_EQ(notes->notes().size(), 1) << "the change stays in memory";
    EXPECT_EQ(notifications, 1);
    fs->fail = false;
    await(notes->rename(page.id, "kept"));
    EXPECT_FALSE(notes->saveError().has_value());
    const QList<Note> disk = onDisk();
    ASSERT_EQ(disk.size(), 1);
    EXPECT_EQ(disk[0].title, "kept");
}

TEST_F(NotesProviderTest, FlushWaitsForTheLastQueuedWrite) {
    EXPECT_TRUE(notes->flush().isFinished()) << "nothing to wait for";
    const Note page = await(notes->create());
    fs->writes = 0;
    (void)notes->rename(page.id, "one");
    (void)notes->rename(page.id, "two");
    (void)notes->rename(page.id, "three");
    ASSERT_TRUE(async::waitFor(notes->flush(), 30000));
    EXPECT_EQ(fs->writes, 3);
    ASSERT_EQ(onDisk().size(), 1);
    EXPECT_EQ(onDisk()[0].title, "three");
}

TEST_F(NotesProviderTest, QueuedChangesEachNotifyAndEndWhileFlushIsAwaited) {
    const Note page = await(notes->create());
    int changes = 0;
    QObject::connect(notes.get(), &Store::changed, [&] { ++changes; });
    // Each change starts while the one before is still writing, and flush is asked meanwhile.
    QFuture<void> one = notes->rename(page.id, "one");
    QFuture<void> flushed = notes->flush();
    QFuture<void> two = notes->rename(page.id, "two");
    (void)notes->toggleFavorite(page.id);
    ASSERT_TRUE(async::waitFor(flushed, 30000));
    ASSERT_TRUE(async::waitFor(notes->flush(), 30000));
    ASSERT_TRUE(async::waitFor(one, 30000));
    ASSERT_TRUE(async::waitFor(two, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 3);
}

// Each write holds the pages as they were when its change was asked for, not as they are when
// the worker reaches it: changes queued behind a write that is held write each their own state.
TEST_F(NotesProviderTest, EachQueuedWriteHoldsThePagesOfItsOwnChange) {
    const Note page = await(notes->create());
    std::mutex written;
    QList<QByteArray> envelopes;
    const QString temporary = notes->storage().primaryFile() + QStringLiteral(".tmp");
    notes->storage().setBeforeRenameHookForTesting([&] {
        QFile f(temporary);
        if (!f.open(QIODevice::ReadOnly)) return;
        std::lock_guard lock(written);
        envelopes << f.readAll();
    });
    NoteBlock typed;
    typed.id = QStringLiteral("typed");
    typed.content = QStringLiteral("first words");
    fs->hold(true);
    (void)notes->rename(page.id, "one");
    (void)notes->updateBlocks(page.id, {typed}, {"two", page.icon, std::nullopt, false});
    typed.content = QStringLiteral("first words and more");
    (void)notes->updateBlocks(page.id, {typed}, {"three", page.icon, std::nullopt, false});
    (void)notes->emptyTrash(); // nothing to do: no write
    fs->hold(false);
    ASSERT_TRUE(async::waitFor(notes->flush(), 30000));
    notes->storage().setBeforeRenameHookForTesting({});

    const QByteArray key = QByteArray::fromBase64(*async::take(Keychain::instance().read(NotesStorageService::kKeyItem)));
    QStringList states;
    std::lock_guard lock(written);
    for (const QByteArray &envelope : std::as_const(envelopes)) {
        const NotesLoadResult r = NotesStorageService::parseDocument(NotesStorageService::openEnvelope(key, envelope));
        ASSERT_EQ(r.notes.size(), 1);
        QStringList blocks;
        for (const NoteBlock &b : r.notes[0].blocks) blocks << b.content;
        states << r.notes[0].title + QStringLiteral(": ") + blocks.join(QLatin1Char('|'));
    }
    EXPECT_EQ(states, QStringList({"one: ", "two: first words", "three: first words and more"}));
}

TEST_F(NotesProviderTest, RestoreAllOfNothingWritesAnEmptyStore) {
    seed({treePage("a", std::nullopt, 0)});
    ASSERT_TRUE(await(notes->deletePage("a")).has_value());
    await(notes->restoreAll({}));
    EXPECT_TRUE(notes->notes().isEmpty());
    EXPECT_TRUE(notes->trash().isEmpty());
    QList<Note> trash;
    EXPECT_TRUE(onDisk(&trash).isEmpty());
    EXPECT_TRUE(trash.isEmpty());
}

// Sync's replace: the trash survives, a page back from another device leaves it, and the live
// pages missing from the list become one restorable batch.
TEST_F(NotesProviderTest, ReplaceLivePagesKeepsTheTrashAndTrashesWhatLeaves) {
    seed({treePage("kept", std::nullopt, 0, "2024-01-01T00:00:00"), treePage("gone", std::nullopt, 1),
          treePage("child", QString("gone"), 0), treePage("binned", std::nullopt, 2), treePage("back", std::nullopt, 3)});
    ASSERT_TRUE(await(notes->deletePage("binned")).has_value());
    ASSERT_TRUE(await(notes->deletePage("back")).has_value());
    notifications = 0;
    fs->writes = 0;

    Note edited = treePage("kept", std::nullopt, 0, "2024-03-01T00:00:00");
    edited.title = "edited elsewhere";
    await(notes->replaceLivePages({treePage("back", std::nullopt, 3, "2024-02-01T00:00:00"), edited,
                                   treePage("new", std::nullopt, 4, "2023-01-01T00:00:00")}));

    EXPECT_EQ(idsOf(notes->notes()), QStringList({"kept", "back", "new"})); // newest first
    EXPECT_EQ(notes->notes()[0].title, "edited elsewhere");
    EXPECT_EQ(idsOf(notes->trash()), QStringList({"binned", "gone", "child"}));
    const QList<Note> trash = notes->trash();
    ASSERT_TRUE(trash[1].deletedAt && trash[1].deletionBatchId);
    EXPECT_EQ(trash[1].deletionBatchId, trash[2].deletionBatchId);
    EXPECT_NE(trash[0].deletionBatchId, trash[1].deletionBatchId);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(fs->writes, 1);
    QList<Note> onDiskTrash;
    EXPECT_EQ(idsOf(onDisk(&onDiskTrash)), QStringList({"kept", "back", "new"}));
    EXPECT_EQ(idsOf(onDiskTrash), QStringList({"binned", "gone", "child"}));

    // The batch of pages that left comes back whole.
    await(notes->restoreDeletedBatch(*trash[1].deletionBatchId));
    EXPECT_EQ(idsOf(notes->trash()), QStringList{"binned"});
    EXPECT_TRUE(notes->byId(QString("gone")) && notes->byId(QString("child")));
}

TEST_F(NotesProviderTest, ReplaceLivePagesWithTheSameListTrashesNothing) {
    seed({treePage("a", std::nullopt, 0), treePage("b", std::nullopt, 1)});
    ASSERT_TRUE(await(notes->deletePage("b")).has_value());
    await(notes->replaceLivePages(notes->notes()));
    EXPECT_EQ(idsOf(notes->notes()), QStringList{"a"});
    EXPECT_EQ(idsOf(notes->trash()), QStringList{"b"});
    await(notes->replaceLivePages({}));
    EXPECT_TRUE(notes->notes().isEmpty());
    EXPECT_EQ(idsOf(notes->trash()), QStringList({"b", "a"}));
}

TEST_F(NotesProviderTest, PagesSurviveARestartNewestFirst) {
    seed({treePage("older", std::nullopt, 0, "2024-01-01T00:00:00"),
          treePage("newer", std::nullopt, 1, "2024-02-01T00:00:00.000007")});
    await(notes->flush());
    auto again = makeProvider();
    await(again->load());
    EXPECT_EQ(idsOf(again->notes()), QStringList({"newer", "older"}));
    EXPECT_EQ(again->notes()[0].updatedAt.toIso(), "2024-02-01T00:00:00.000007");
    EXPECT_FALSE(again->loadNotice().has_value());
}

TEST_F(NotesProviderTest, LegacyEntryIsRemovedAfterMigration) {
    Preferences::instance().setStringList(
        NotesProvider::kLegacyKey,
        {R"({"id":"l","content":"x","createdAt":"2023-01-01T00:00:00","updatedAt":"2023-01-01T00:00:00"})"});
    await(notes->load());
    EXPECT_EQ(idsOf(notes->notes()), QStringList{"l"});
    EXPECT_FALSE(Preferences::instance().getStringList(NotesProvider::kLegacyKey).has_value());
    EXPECT_EQ(notifications, 1);
}

// Unreadable files are renamed aside by the first save and never written over.
TEST_F(NotesProviderTest, FailedLoadSetsBothFilesAsideBeforeSaving) {
    seed({treePage("a", std::nullopt, 0)});
    await(notes->rename("a", "b")); // a backup copy now exists
    const QString primary = notes->storage().primaryFile(), backup = notes->storage().backupFile();
    for (const QString &path : {primary, backup}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{\"v\":1}");
    }
    auto again = makeProvider();
    await(again->load());
    EXPECT_EQ(again->loadNotice(), NotesProvider::kLoadFailedNotice);
    EXPECT_TRUE(again->notes().isEmpty());
    await(again->create());
    await(again->create());
    const QStringList aside = QDir(QFileInfo(primary).path()).entryList({"notes-v1.unreadable-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 2) << aside.join(",").toStdString();
    for (const QString &name : aside) {
        QFile f(QFileInfo(primary).path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "{\"v\":1}");
    }
    EXPECT_EQ(onDisk().size(), 2);
    EXPECT_EQ(again->loadNotice(), NotesProvider::kLoadFailedNotice) << "the notice stays";
}

TEST_F(NotesProviderTest, RecoveredLoadKeepsTheGoodBackupCopy) {
    seed({treePage("good", std::nullopt, 0)});
    await(notes->rename("good", "good2"));
    const QString primary = notes->storage().primaryFile(), backup = notes->storage().backupFile();
    QFile good(backup);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = good.readAll();
    good.close();
    {
        QFile f(primary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("damaged");
    }
    auto again = makeProvider();
    await(again->load());
    EXPECT_EQ(again->loadNotice(), NotesProvider::kRecoveredNotice);
    EXPECT_EQ(idsOf(again->notes()), QStringList{"good"});
    await(again->rename("good", "after"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    EXPECT_EQ(good.readAll(), goodBytes) << "the damaged primary was not copied over it";
    const QStringList aside = QDir(QFileInfo(primary).path()).entryList({"notes-v1.unreadable-*"}, QDir::Files);
    EXPECT_EQ(aside.size(), 1);
}

TEST_F(NotesProviderTest, MoveAmongSiblings) {
    struct Case {
        int index;
        QStringList order;
    } cases[] = {{0, {"A", "B", "C"}}, {1, {"A", "B", "C"}},  {2, {"B", "A", "C"}},
                 {3, {"B", "C", "A"}}, {-4, {"A", "B", "C"}}, {9, {"B", "C", "A"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        seed({treePage("A", "P", 0), treePage("B", "P", 1), treePage("C", "P", 2), treePage("P", std::nullopt, 0)});
        await(notes->move("A", "P", c.index));
        const QList<Note> kids = notes->children("P");
        EXPECT_EQ(idsOf(kids), c.order);
        for (int i = 0; i < kids.size(); ++i) EXPECT_EQ(kids[i].sortOrder, i);
        EXPECT_EQ(fs->writes, 1);
        EXPECT_EQ(notifications, 1);
    }
}

TEST_F(NotesProviderTest, MoveToAnotherParentRenumbersOnlyTheNewSiblings) {
    seed({treePage("A", "P", 0), treePage("B", "P", 1), treePage("C", "P", 2), treePage("P", std::nullopt, 0),
          treePage("Q", std::nullopt, 1), treePage("X", "Q", 4), treePage("Y", "Q", 7)});
    const NoteTime before = notes->byId("B")->updatedAt;
    await(notes->move("B", "Q", 1));
    EXPECT_EQ(idsOf(notes->children("Q")), QStringList({"X", "B", "Y"}));
    EXPECT_EQ(notes->byId("X")->sortOrder, 0);
    EXPECT_EQ(notes->byId("B")->sortOrder, 1);
    EXPECT_EQ(notes->byId("Y")->sortOrder, 2);
    EXPECT_EQ(notes->byId("A")->sortOrder, 0);
    EXPECT_EQ(notes->byId("C")->sortOrder, 2) << "old siblings keep their gap";
    EXPECT_EQ(notes->byId("B")->updatedAt, before);
    await(notes->move("Q", std::nullopt, 0));
    EXPECT_EQ(idsOf(notes->roots()), QStringList({"Q", "P"}));
}

TEST_F(NotesProviderTest, RefusedMovesWriteNothing) {
    seed({treePage("P", std::nullopt, 0), treePage("C", "P", 0), treePage("G", "C", 0)});
    await(notes->move("P", "G", 0));
    await(notes->move("P", "C", 0));
    await(notes->move("P", "P", 0));
    await(notes->move("nobody", std::nullopt, 0));
    EXPECT_EQ(fs->writes, 0);
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(notes->byId("P")->parentId, std::nullopt);
}

TEST_F(NotesProviderTest, SiblingOrderBreaksTiesByNewestUpdate) {
    seed({treePage("old", std::nullopt, 1, "2024-01-01T00:00:00"), treePage("new", std::nullopt, 1, "2024-01-01T00:00:00.000001"),
          treePage("first", std::nullopt, 0, "2020-01-01T00:00:00")});
    EXPECT_EQ(idsOf(notes->roots()), QStringList({"first", "new", "old"}));
    await(notes->toggleFavorite("old"));
    await(notes->toggleFavorite("new"));
    EXPECT_EQ(idsOf(notes->favorites()), QStringList({"new", "old"}));
    EXPECT_TRUE(notes->hasChildren("first") == false);
}

TEST_F(NotesProviderTest, Ancestry) {
    seed({treePage("r", std::nullopt, 0), treePage("c", "r", 0), treePage("g", "c", 0), treePage("x", "y", 0),
          treePage("y", "x", 0), treePage("orphan", "gone", 0)});
    EXPECT_EQ(idsOf(notes->ancestry("g")), QStringList({"r", "c", "g"}));
    EXPECT_EQ(idsOf(notes->ancestry("r")), QStringList{"r"});
    EXPECT_TRUE(notes->ancestry("nobody").isEmpty());
    EXPECT_TRUE(notes->ancestry(std::nullopt).isEmpty());
    EXPECT_EQ(idsOf(notes->ancestry("x")), QStringList({"y", "x"}));
    EXPECT_EQ(idsOf(notes->ancestry("orphan")), QStringList{"orphan"});
    EXPECT_FALSE(notes->roots().contains(*notes->byId("orphan")));
    EXPECT_EQ(notes->descendantCount("r"), 2);
}

TEST_F(NotesProviderTest, DuplicateCopiesThePageAlone) {
    Note source = treePage("s", "P", 3);
    source.icon = "🧪";
    source.colorIndex = 4;
    source.cover = "g:2";
    source.favorite = true;
    NoteBlock text, sub;
    text.id = "t";
    text.type = BlockType::code;
    text.content = "select 1";
    text.language = "sql";
    text.indent = 1;
    sub.id = "sp";
    sub.type = BlockType::subpage;
    sub.content = "k1";
    source.blocks = {text, sub};
    seed({treePage("P", std::nullopt, 0), source, treePage("k1", "s", 0), treePage("k2", "s", 1), treePage("after", "P", 4)});
    const Note copy = await(notes->duplicate("s"));
    EXPECT_EQ(copy.title, "s (copy)");
    EXPECT_NE(copy.id, "s");
    EXPECT_EQ(copy.sortOrder, 4);
    EXPECT_EQ(copy.parentId, "P");
    EXPECT_FALSE(copy.favorite);
    EXPECT_EQ(copy.cover, "g:2");
    EXPECT_EQ(copy.icon, "🧪");
    EXPECT_EQ(copy.colorIndex, 4);
    ASSERT_EQ(copy.blocks.size(), 1);
    EXPECT_NE(copy.blocks[0].id, "t");
    EXPECT_EQ(copy.blocks[0].copyWith({.id = "t"}), text);
    EXPECT_FALSE(notes->hasChildren(copy.id));
    EXPECT_EQ(notes->notes()[0].id, copy.id);
    EXPECT_EQ(idsOf(notes->children("P")), QStringList({"s", copy.id, "after"}));
    EXPECT_FALSE(failureOf(notes->duplicate("nobody")).isEmpty());
}

TEST_F(NotesProviderTest, RestoreDeletedBatchPutsPagesBack) {
    seed({treePage("P", std::nullopt, 0), treePage("a", "P", 0), treePage("b", "a", 0), treePage("c", "a", 1),
          treePage("z", std::nullopt, 1)});
    const auto batch = await(notes->deletePage("a"));
    ASSERT_TRUE(batch.has_value());
    EXPECT_EQ(batch->pageCount, 3);
    await(notes->restoreDeletedBatch(batch->batchId));
    EXPECT_TRUE(notes->trash().isEmpty());
    EXPECT_EQ(idsOf(notes->children("P")), QStringList{"a"});
    EXPECT_EQ(idsOf(notes->children("a")), QStringList({"b", "c"}));
    EXPECT_FALSE(notes->byId("b")->deletedAt.has_value());
    EXPECT_FALSE(notes->byId("b")->deletionBatchId.has_value());

    fs->writes = 0;
    notifications = 0;
    await(notes->restoreDeletedBatch(batch->batchId));
    await(notes->emptyTrash());
    EXPECT_EQ(fs->writes, 0);
    EXPECT_EQ(notifications, 0);
}

TEST_F(NotesProviderTest, TrashedPageWithoutBatchIdIsRestoredByItsId) {
    Note loose = treePage("loose", std::nullopt, 0);
    loose.deletedAt = NoteTime::now();
    seed({treePage("live", std::nullopt, 0)});
    // A trash written by an older version: pages without a batch id.
    QList<Note> trash{loose};
    NotesStorageService writer(fs.get());
    await(writer.save(notes->notes(), true, trash));
    await(notes->load());
    ASSERT_EQ(idsOf(notes->trash()), QStringList{"loose"});
    await(notes->restoreDeletedBatch("loose"));
    EXPECT_TRUE(notes->byId("loose").has_value());
    await(notes->emptyTrash());
    EXPECT_EQ(notes->notes().size(), 2);
}

TEST_F(NotesProviderTest, EmptyTrashClearsIt) {
    seed({treePage("a", std::nullopt, 0), treePage("b", std::nullopt, 1)});
    ASSERT_TRUE(await(notes->deletePage("a")).has_value());
    fs->writes = 0;
    await(notes->emptyTrash());
    EXPECT_TRUE(notes->trash().isEmpty());
    EXPECT_EQ(fs->writes, 1);
    QList<Note> trash;
    EXPECT_EQ(idsOf(onDisk(&trash)), QStringList{"b"});
    EXPECT_TRUE(trash.isEmpty());
}

TEST_F(NotesProviderTest, StoreOrderOfRenameFavoriteAndUpdate) {
    seed({treePage("new", std::nullopt, 0, "2024-03-01T00:00:00"), treePage("mid", std::nullopt, 1, "2024-02-01T00:00:00"),
          treePage("old", std::nullopt, 2, "2024-01-01T00:00:00")});
    await(notes->rename("old", "  Renamed "));
    await(notes->toggleFavorite("mid"));
    EXPECT_EQ(idsOf(notes->notes()), QStringList({"new", "mid", "old"}));
    EXPECT_EQ(notes->byId("old")->title, "  Renamed ");
    const NoteTime midUpdated = notes->byId("mid")->updatedAt;
    EXPECT_EQ(midUpdated.toIso(), "2024-02-01T00:00:00.000") << "a favourite is no edit";

    NoteBlock b;
    b.id = "b";
    b.content = "hello";
    await(notes->updateBlocks("mid", {b}, {.title = "Mid", .icon = "🧭", .cover = "g:1", .coverSet = false}));
    EXPECT_EQ(idsOf(notes->notes()), QStringList({"mid", "old", "new"}));
    EXPECT_EQ(notes->byId("mid")->blocks, QList<NoteBlock>{b});
    EXPECT_EQ(notes->byId("mid")->cover, std::nullopt) << "cover only with coverSet";
    await(notes->updateBlocks("mid", {b}, {.title = "Mid", .icon = "🧭", .cover = "g:1", .coverSet = true}));
    EXPECT_EQ(notes->byId("mid")->cover, "g:1");
    await(notes->updateBlocks("mid", {b}, {.title = "Mid", .icon = "🧭", .cover = std::nullopt, .coverSet = true}));
    EXPECT_EQ(notes->byId("mid")->cover, std::nullopt);

    fs->writes = 0;
    await(notes->rename("nobody", "x"));
    await(notes->toggleFavorite("nobody"));
    await(notes->updateBlocks("nobody", {}, {}));
    EXPECT_EQ(fs->writes, 0);
}

std::vector<char32_t> codePoints(const QString &s) {
    std::vector<char32_t> out;
    for (char32_t c : s.toUcs4()) out.push_back(c);
    return out;
}

TEST_F(NotesProviderTest, TemplatesAreCopiedExactly) {
    struct Expected {
        const char *key;
        QString title;
        std::vector<char32_t> icon;
        std::vector<std::pair<BlockType, QString>> blocks;
    };
    using T = BlockType;
    const Expected table[] = {
        {"notulen",
         "Notulen Rapat",
         {0x1F4DD},
         {{T::h1, "Notulen Rapat"},
          {T::callout, "Tanggal: \nWaktu: \nPeserta: "},
          {T::h2, "Agenda"},
          {T::bullet, ""},
          {T::bullet, ""},
          {T::h2, "Keputusan"},
          {T::bullet, ""},
          {T::h2, "Action Items"},
          {T::todo, ""},
          {T::todo, ""}}},
        {"standup",
         "Daily Standup",
         {0x2600, 0xFE0F},
         {{T::h2, "Kemarin"}, {T::bullet, ""}, {T::h2, "Hari ini"}, {T::bullet, ""}, {T::h2, "Blocker"}, {T::bullet, ""}}},
        {"prd",
         "PRD",
         {0x1F4CB},
         {{T::h1, "PRD: "},
          {T::h2, "Problem"},
          {T::paragraph, ""},
          {T::h2, "Goals"},
          {T::paragraph, ""},
          {T::h2, "Non-Goals"},
          {T::paragraph, ""},
          {T::h2, "Requirements"},
          {T::paragraph, ""},
          {T::h2, "Timeline"},
          {T::paragraph, ""}}},
        {"blank", "", {0x1F4C4}, {{T::paragraph, ""}}},
        {"Notulen", "", {0x1F4C4}, {{T::paragraph, ""}}},
    };
    int order = 0;
    for (const Expected &e : table) {
        SCOPED_TRACE(e.key);
        const Note page = await(notes->createFromTemplate(e.key));
        EXPECT_EQ(page.sortOrder, order++);
        EXPECT_EQ(page.parentId, std::nullopt);
        EXPECT_EQ(codePoints(page.title), codePoints(e.title));
        EXPECT_EQ(codePoints(page.icon), e.icon);
        ASSERT_EQ(page.blocks.size(), qsizetype(e.blocks.size()));
        for (size_t i = 0; i < e.blocks.size(); ++i) {
            const NoteBlock &b = page.blocks[qsizetype(i)];
            EXPECT_EQ(b.type, e.blocks[i].first) << i;
            EXPECT_EQ(codePoints(b.content), codePoints(e.blocks[i].second)) << i;
            EXPECT_FALSE(b.checked || b.indent || b.language || b.data);
            EXPECT_EQ(b.calloutIcon.has_value(), b.type == T::callout);
        }
        if (e.key == std::string("notulen")) {
            EXPECT_EQ(page.blocks[1].content.size(), 27);
            EXPECT_EQ(codePoints(*page.blocks[1].calloutIcon), (std::vector<char32_t>{0x1F5D3, 0xFE0F}));
        }
        EXPECT_EQ(notes->notes()[0].id, page.id);
    }
}

} // namespace notes_provider_test
