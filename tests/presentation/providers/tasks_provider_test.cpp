#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/preferences.h"
#include "presentation/providers/tasks_provider.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace tasks_provider_test {

namespace {

TaskItem card(const QString &id, const QString &column, int order, TaskPriority priority = TaskPriority::medium,
              bool completed = false) {
    TaskItem t;
    t.id = id;
    t.title = "Card " + id;
    t.priority = priority;
    t.isCompleted = completed;
    t.createdAt = {QDateTime(QDate(2025, 1, 1), QTime(8, 0)), 0};
    t.projectId = QStringLiteral("p");
    t.columnId = column;
    t.order = order;
    return t;
}

TaskItem trashed(TaskItem t, int minute = 0) {
    t.deletedAt = BoardTime{QDateTime(QDate(2025, 2, 1), QTime(9, minute)), 0};
    return t;
}

void storeCards(const QList<TaskItem> &cards) {
    QStringList texts;
    for (const TaskItem &t : cards) texts << t.toJsonString();
    Preferences::instance().setStringList(TasksProvider::kTasksKey, texts);
}

QStringList storedIds() {
    QStringList out;
    for (const QString &text : Preferences::instance().getStringList(TasksProvider::kTasksKey).value_or(QStringList{}))
        out << TaskItem::fromJsonString(text).id;
    return out;
}

QStringList ids(const QList<TaskItem> &cards) {
    QStringList out;
    for (const TaskItem &t : cards) out << t.id;
    return out;
}

QList<int> orders(const QList<TaskItem> &cards) {
    QList<int> out;
    for (const TaskItem &t : cards) out << t.order;
    return out;
}

class TasksProviderTest : public testenv::PreferencesTest {
protected:
    BoardTime now{QDateTime(QDate(2025, 3, 10), QTime(12, 0)), 250};
    int nextId = 0;

    std::unique_ptr<TasksProvider> loaded() {
        auto s = std::make_unique<TasksProvider>([this] { return now; }, [this] { return QStringLiteral("new%1").arg(nextId++); });
        testawait::await(s->load(), 5000);
        return s;
    }
    void blockWrites() {
        QFile blocker(m_prefsDir.filePath("blocked"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Preferences::setInstanceFile(m_prefsDir.filePath("blocked/prefs.ini"));
    }
};

TEST_F(TasksProviderTest, AnEmptyStoreAnswersEveryQueryWithNothing) {
    auto s = loaded();
    EXPECT_TRUE(s->tasks().isEmpty() && s->pending().isEmpty() && s->completed().isEmpty());
    EXPECT_TRUE(s->byColumn("k").isEmpty() && s->byProject("p").isEmpty() && s->trashedByProject("p").isEmpty());
    EXPECT_EQ(s->pendingCountFor("p"), 0);
    EXPECT_EQ(s->totalCountFor("p"), 0);
    EXPECT_TRUE(s->activityOf("p").isEmpty());
}

TEST_F(TasksProviderTest, LoadSortsOpenCardsFirstByPriorityAndCountsTrashedCards) {
    storeCards({card("low", "k", 0, TaskPriority::low), card("done", "k", 1, TaskPriority::critical, true),
                card("crit", "k", 2, TaskPriority::critical), trashed(card("high", "k", 3, TaskPriority::high))});
    auto s = std::make_unique<TasksProvider>();
    QSignalSpy changed(s.get(), &Store::changed);
    testawait::await(s->load(), 5000);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ids(s->tasks()), (QStringList{"crit", "high", "low", "done"}));
    EXPECT_EQ(ids(s->pending()), (QStringList{"crit", "high", "low"}));
    EXPECT_EQ(ids(s->completed()), (QStringList{"done"}));
    EXPECT_EQ(ids(s->byColumn("k")), (QStringList{"low", "done", "crit"}));
    EXPECT_EQ(s->pendingCountFor("p"), 3);
    EXPECT_EQ(s->totalCountFor("p"), 4);
    EXPECT_EQ(ids(s->byProject("p")).size(), 3);
    // Loading again replaces the list whole.
    storeCards({card("only", "k", 0)});
    testawait::await(s->load(), 5000);
    EXPECT_EQ(ids(s->tasks()), (QStringList{"only"}));
}

TEST_F(TasksProviderTest, AddCardNumbersTheCardByTheLiveCardsOfItsColumnAndAppendsIt) {
    storeCards({card("a", "k", 0), card("b", "k", 1), trashed(card("t1", "k", 2)), card("c", "k", 3), trashed(card("t2", "k", 4)),
                card("o", "other", 0)});
    auto s = loaded();
    QSignalSpy changed(s.get(), &Store::changed);
    bool writtenWhenTold = false;
    QObject::connect(s.get(), &Store::changed, [&] { writtenWhenTold = storedIds().contains("new0"); });
    auto f = s->addCard({.title = "New", .projectId = "p", .columnId = "k", .labels = {"#10B981"}});
    // Memory changes at the call, the notification follows the write.
    EXPECT_EQ(s->tasks().last().title, "New");
    const TaskItem made = testawait::await(f, 5000);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(writtenWhenTold);
    EXPECT_EQ(made.id, "new0");
    EXPECT_EQ(made.order, 3);
    EXPECT_EQ(made.createdAt, now);
    EXPECT_FALSE(made.isCompleted || made.isTrashed());
    EXPECT_EQ(storedIds().last(), "new0");
    EXPECT_EQ(TaskItem::fromJsonString(Preferences::instance().getStringList(TasksProvider::kTasksKey)->last()).createdAt, now);
}

TEST_F(TasksProviderTest, MovesToAnotherColumnClampTheIndexAndRenumberOnlyTheTarget) {
    TaskItem x = card("x", "src", 7, TaskPriority::high, true);
    x.attachments = {Attachment{"f.txt", "/tmp/f.txt", 3}};
    const QList<TaskItem> start = {card("a", "dst", 0), card("b", "dst", 4), card("c", "dst", 9), x, card("s1", "src", 3),
                                   card("s2", "src", 12)};
    struct Case {
        int index;
        QStringList target;
    };
    for (const Case &c : {Case{99, {"a", "b", "c", "x"}}, Case{-5, {"x", "a", "b", "c"}}, Case{1, {"a", "x", "b", "c"}}}) {
        SCOPED_TRACE(c.index);
        storeCards(start);
        auto s = loaded();
        QSignalSpy changed(s.get(), &Store::changed);
        const int at = int(ids(s->tasks()).indexOf("x"));
        testawait::await(s->moveCardToPosition("x", "dst", c.index), 5000);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(ids(s->byColumn("dst")), c.target);
        EXPECT_EQ(orders(s->byColumn("dst")), (QList<int>{0, 1, 2, 3}));
        EXPECT_EQ(orders(s->byColumn("src")), (QList<int>{3, 12}));
        const TaskItem moved = s->byColumn("dst")[c.target.indexOf("x")];
        EXPECT_FALSE(moved.isCompleted);
        EXPECT_EQ(moved.attachments, x.attachments);
        EXPECT_EQ(ids(s->tasks()).indexOf("x"), at); // keeps its place in the store
        EXPECT_EQ(storedIds().size(), 6);
    }
}

TEST_F(TasksProviderTest, MovesThatFindNothingWriteAndTellNothing) {
    storeCards({card("a", "k", 0), trashed(card("t", "k", 1))});
    auto s = loaded();
    Preferences::instance().remove(TasksProvider::kTasksKey); // a write would bring it back
    QSignalSpy changed(s.get(), &Store::changed);
    testawait::await(s->moveCardToPosition("t", "k", 0), 5000);
    testawait::await(s->moveCardToPosition("nobody", "k", 0), 5000);
    testawait::await(s->reorderInColumn("k", 1, 0), 5000);
    testawait::await(s->update(card("nobody", "k", 0)), 5000);
    testawait::await(s->trash("nobody"), 5000);
    testawait::await(s->restore("nobody"), 5000);
    testawait::await(s->migrateOrphanCards("p", "k"), 5000); // every card has a column
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(Preferences::instance().contains(TasksProvider::kTasksKey));
    // delete writes and notifies even when it removes nothing.
    testawait::await(s->delete_("nobody"), 5000);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(storedIds().size(), 2);
}

TEST_F(TasksProviderTest, ReorderingAndSameColumnMovesFollowTheDropTable) {
    // Within a column the position is the index the card gets once taken out.
    struct Case {
        QString card;
        int from, to;
        QStringList after;
    };
    const Case cases[] = {
        {"A", 0, 2, {"B", "C", "A", "D"}}, {"D", 3, 0, {"D", "A", "B", "C"}},  {"B", 1, 99, {"A", "C", "D", "B"}},
        {"C", 2, -3, {"C", "A", "B", "D"}}, {"A", 0, 0, {"A", "B", "C", "D"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.card.toStdString() + " to " + std::to_string(c.to));
        storeCards({card("A", "k", 0), card("B", "k", 5), card("C", "k", 6), card("D", "k", 20)});
        auto s = loaded();
        testawait::await(s->reorderInColumn("k", c.from, c.to), 5000);
        EXPECT_EQ(ids(s->byColumn("k")), c.after);
        EXPECT_EQ(orders(s->byColumn("k")), (QList<int>{0, 1, 2, 3}));
        storeCards({card("A", "k", 0), card("B", "k", 5), card("C", "k", 6), card("D", "k", 20)});
        auto t = loaded();
        testawait::await(t->moveCardToPosition(c.card, "k", c.to), 5000);
        EXPECT_EQ(ids(t->byColumn("k")), c.after);
    }
}

TEST_F(TasksProviderTest, TrashRestoreAndRestoreAppend) {
    storeCards({card("a", "k", 0), card("b", "k", 1), card("c", "k", 2)});
    auto s = loaded();
    testawait::await(s->trash("b"), 5000);
    EXPECT_EQ(ids(s->byColumn("k")), (QStringList{"a", "c"}));
    EXPECT_EQ(s->trashedByProject("p")[0].deletedAt, now);
    now.time = now.time.addSecs(60);
    testawait::await(s->trash("a"), 5000);
    EXPECT_EQ(ids(s->trashedByProject("p")), (QStringList{"a", "b"})); // newest trash first
    testawait::await(s->restore("b"), 5000);
    EXPECT_EQ(ids(s->byColumn("k")), (QStringList{"b", "c"}));
    EXPECT_EQ(s->byColumn("k")[0].order, 1);

    TaskItem impostor = card("c", "k", 0, TaskPriority::critical);
    impostor.title = "Impostor";
    QSignalSpy changed(s.get(), &Store::changed);
    testawait::await(s->restoreAppend({impostor, card("n", "k", 5, TaskPriority::critical), card("n", "k", 6)}), 5000);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ids(s->tasks()).count("n"), 1);
    EXPECT_EQ(ids(s->tasks()).first(), "n"); // sorted: critical first
    for (const TaskItem &t : s->tasks())
        if (t.id == "c") {
            EXPECT_EQ(t.title, "Card c");
        }
    testawait::await(s->restoreAppend({}), 5000);
    EXPECT_EQ(changed.count(), 2);

    testawait::await(s->restoreAll({card("z", "k", 0)}), 5000);
    EXPECT_EQ(storedIds(), (QStringList{"z"}));
    testawait::await(s->deleteByProject("p"), 5000);
    EXPECT_TRUE(s->tasks().isEmpty());
}

TEST_F(TasksProviderTest, OrphanAndStrandedCardsGoToTheGivenColumn) {
    TaskItem orphan = card("o", "", 0, TaskPriority::medium, true);
    orphan.columnId.reset();
    TaskItem stranded = card("s", "gone", 3);
    TaskItem strandedTrash = trashed(card("st", "gone", 4));
    TaskItem otherProject = card("q", "", 0);
    otherProject.columnId.reset();
    otherProject.projectId = "other";
    storeCards({card("a", "k", 0), orphan, stranded, strandedTrash, otherProject});
    auto s = loaded();
    const QStringList storeOrder = ids(s->tasks());
    testawait::await(s->migrateOrphanCards("p", "k"), 5000);
    for (const TaskItem &t : s->tasks()) {
        if (t.id == "o") {
            EXPECT_EQ(t.columnId, "k");
            EXPECT_EQ(t.order, storeOrder.indexOf("o")); // its place in the whole list
            EXPECT_TRUE(t.isCompleted);
        }
        if (t.id == "q") {
            EXPECT_FALSE(t.columnId);
        }
        if (t.id == "s") {
            EXPECT_EQ(t.columnId, "gone"); // has a column: not an orphan
        }
    }
    testawait::await(s->rehomeStrandedCards("p", {"k"}, "k"), 5000);
    EXPECT_EQ(ids(s->byColumn("k")).size(), 3);
    for (const TaskItem &t : s->tasks())
        if (t.id == "st") {
            EXPECT_EQ(t.columnId, "gone"); // still in the trash, untouched
        }
}

TEST_F(TasksProviderTest, TheActivityLogKeepsTheNewestHundredAndFiftyPerProject) {
    auto s = loaded();
    QSignalSpy changed(s.get(), &Store::changed);
    for (int i = 0; i < 151; ++i) s->logActivity("p", QStringLiteral("e%1").arg(i));
    s->logActivity("q", "other");
    EXPECT_EQ(changed.count(), 152);
    const auto log = s->activityOf("p");
    ASSERT_EQ(log.size(), 150);
    EXPECT_EQ(log.first().second, "e150");
    EXPECT_EQ(log.last().second, "e1");
    EXPECT_EQ(log.first().first, now);
    auto again = loaded();
    EXPECT_EQ(again->activityOf("p").size(), 150);
    EXPECT_EQ(again->activityOf("q").size(), 1);
}

TEST_F(TasksProviderTest, AnActivityLogThatDoesNotReadIsIgnoredAndABadTimeIsTheTimeOfTheCall) {
    for (const char *bad : {"not json", "[1,2]", R"({"p":[1]})", R"({"p":{"ts":"x"}})"}) {
        SCOPED_TRACE(bad);
        Preferences::instance().setString(TasksProvider::kActivityKey, bad);
        storeCards({card("a", "k", 0)});
        auto s = loaded();
        EXPECT_EQ(s->tasks().size(), 1);
        EXPECT_TRUE(s->activityOf("p").isEmpty());
    }
    Preferences::instance().setString(TasksProvider::kActivityKey,
                                      R"({"p":[{"ts":"garbage","text":"a"},{"ts":"2025-01-02T03:04:05.000"},{"text":"c"}]})");
    auto s = loaded();
    const auto log = s->activityOf("p");
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0].first, now);
    EXPECT_EQ(log[0].second, "c");
    EXPECT_EQ(log[1].first.time, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(log[1].second, "");
    EXPECT_EQ(log[2].first, now);
    s->logActivity("p", "new");
    EXPECT_EQ(loaded()->activityOf("p").size(), 4);
}

TEST_F(TasksProviderTest, AFailedWriteFailsTheCommandKeepsTheChangeAndTellsNobody) {
    storeCards({card("a", "k", 0), card("b", "k", 1)});
    auto s = loaded();
    QSignalSpy changed(s.get(), &Store::changed);
    blockWrites();
    EXPECT_FALSE(testawait::failureOf(s->trash("a"), 5000).isEmpty());
    EXPECT_TRUE(s->tasks()[0].isTrashed() || s->tasks()[1].isTrashed());
    EXPECT_FALSE(testawait::failureOf(s->addCard({.title = "n", .columnId = "k"}), 5000).isEmpty());
    EXPECT_EQ(s->tasks().size(), 3);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(TasksProviderTest, OverlappingCommandsEndWithBothChangesStored) {
    storeCards({card("a", "k", 0), card("b", "k", 1)});
    auto s = loaded();
    QSignalSpy changed(s.get(), &Store::changed);
    auto first = s->trash("a");
    auto second = s->moveCardToPosition("b", "other", 0);
    testawait::await(second, 5000);
    testawait::await(first, 5000);
    testawait::await(s->whenSaved(), 5000);
    EXPECT_EQ(changed.count(), 2);
    auto again = loaded();
    EXPECT_EQ(again->trashedByProject("p").size(), 1);
    EXPECT_EQ(ids(again->byColumn("other")), (QStringList{"b"}));
}

TEST_F(TasksProviderTest, UnreadableCardsAreSkippedAndTheStoredValueIsKept) {
    const QStringList texts = {card("a", "k", 0).toJsonString(), "{not json", R"({"id":"x","title":"no date"})",
                               card("b", "k", 1, TaskPriority::critical).toJsonString()};
    Preferences::instance().setStringList(TasksProvider::kTasksKey, texts);
    auto s = std::make_unique<TasksProvider>();
    QSignalSpy changed(s.get(), &Store::changed);
    testawait::await(s->load(), 5000);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ids(s->tasks()), (QStringList{"b", "a"}));
    EXPECT_EQ(Preferences::instance().getStringList(QStringLiteral("saved_tasks_unreadable_backup")), texts);
    // The next save writes the readable cards; the backup stays.
    testawait::await(s->delete_("a"), 5000);
    EXPECT_EQ(storedIds(), (QStringList{"b"}));
    EXPECT_EQ(Preferences::instance().getStringList(QStringLiteral("saved_tasks_unreadable_backup")), texts);
}

TEST_F(TasksProviderTest, CommandsAskedBeforeTheFirstLoadWaitForIt) {
    storeCards({card("a", "k", 0)});
    auto s = std::make_unique<TasksProvider>();
    auto added = s->addCard({.title = "early", .columnId = "k"});
    testawait::await(s->load(), 5000);
    const TaskItem made = testawait::await(added, 5000);
    EXPECT_EQ(made.order, 1);
    EXPECT_EQ(storedIds().size(), 2);
}

} // namespace

} // namespace tasks_provider_test
