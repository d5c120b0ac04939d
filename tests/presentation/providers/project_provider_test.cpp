#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/preferences.h"
#include "presentation/providers/project_provider.h"
#include "presentation/providers/tasks_provider.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace project_provider_test {

namespace {

Project project(const QString &id, const QString &name = {}) {
    return {id, name.isEmpty() ? "P " + id : name, "", 0, {QDateTime(QDate(2025, 1, 1), QTime(8, 0)), 0}};
}

void storeJson(const char *key, const Json &value) { Preferences::instance().setString(key, json::dump(value)); }

template <typename T> Json arrayOf(const QList<T> &records) {
    Json a = Json::array();
    for (const T &r : records) a.push_back(r.toJson());
    return a;
}

QStringList names(const QList<KanbanColumn> &cols) {
    QStringList out;
    for (const KanbanColumn &c : cols) out << c.name;
    return out;
}

QStringList storedColumnNames() {
    QStringList out;
    const auto parsed = json::parse(Preferences::instance().getString(ProjectProvider::kColumnsKey).value_or("[]"));
    for (const Json &c : *parsed) out << KanbanColumn::fromJson(c).name;
    return out;
}

int storedProjectCount() {
    const auto parsed = json::parse(Preferences::instance().getString(ProjectProvider::kProjectsKey).value_or("[]"));
    return int(parsed->size());
}

class ProjectProviderTest : public testenv::PreferencesTest {
protected:
    BoardTime now{QDateTime(QDate(2025, 3, 10), QTime(12, 0)), 7};
    int nextId = 0;

    std::unique_ptr<ProjectProvider> loaded() {
        auto s = std::make_unique<ProjectProvider>([this] { return now; }, [this] { return QStringLiteral("id%1").arg(nextId++); });
        testawait::await(s->whenLoaded(), 5000);
        return s;
    }
};

TEST_F(ProjectProviderTest, ANewStoreIsEmptyAndAddGivesFiveColumnsWithOneNotification) {
    auto s = loaded();
    EXPECT_TRUE(s->projects().isEmpty() && s->columns().isEmpty());
    EXPECT_TRUE(s->columnsOf("x").isEmpty());
    EXPECT_FALSE(s->firstColumnOf("x"));

    QSignalSpy changed(s.get(), &Store::changed);
    auto f = s->add("Alpha", "desc", 3);
    EXPECT_EQ(s->projects().size(), 1); // in memory before the writes
    const Project p = testawait::await(f, 5000);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(p.id, "id0");
    EXPECT_EQ(p.createdAt, now);
    EXPECT_EQ(names(s->columnsOf(p.id)), (QStringList{"Backlog", "To Do", "In Progress", "Review", "Done"}));
    EXPECT_EQ(s->firstColumnOf(p.id)->name, "Backlog");
    EXPECT_EQ(s->columnsOf(p.id)[4].id, "id5");
    EXPECT_EQ(storedColumnNames().size(), 5);
    EXPECT_EQ(storedProjectCount(), 1);
    auto again = loaded();
    EXPECT_EQ(again->projects()[0].toJson(), p.toJson());
}

TEST_F(ProjectProviderTest, ColumnOrdersCountTheBoardsColumnsAndRenameFindsById) {
    auto s = loaded();
    const Project p = testawait::await(s->add("A", "", 0), 5000);
    const KanbanColumn extra = testawait::await(s->createColumn(p.id, "QA", 0xFFEC4899), 5000);
    EXPECT_EQ(extra.order, 5);
    const QString review = s->columnsOf(p.id)[3].id;
    testawait::await(s->deleteColumn(review), 5000);
    EXPECT_EQ(testawait::await(s->createColumn(p.id, "Again", 0xFF3B82F6), 5000).order, 5);
    QSignalSpy changed(s.get(), &Store::changed);
    testawait::await(s->renameColumn("nobody", "x"), 5000);
    testawait::await(s->update(project("nobody")), 5000);
    EXPECT_EQ(changed.count(), 0);
    testawait::await(s->renameColumn(extra.id, "Testing"), 5000);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(storedColumnNames().contains("Testing"));
    testawait::await(s->deleteColumn("nobody"), 5000); // always notifies
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ProjectProviderTest, MigrationFillsOnlyBoardsWithoutColumnsAndTellsNobody) {
    storeJson(ProjectProvider::kProjectsKey, arrayOf<Project>({project("old1"), project("has"), project("old2")}));
    storeJson(ProjectProvider::kColumnsKey, arrayOf<KanbanColumn>({{"k", "Mine", "has", 0, 0xFF000000}}));
    auto s = loaded();
    QSignalSpy changed(s.get(), &Store::changed);
    testawait::await(s->migrateOldProjects(), 5000);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(s->columnsOf("old1").size(), 5);
    EXPECT_EQ(s->columnsOf("old2").size(), 5);
    EXPECT_EQ(names(s->columnsOf("has")), (QStringList{"Mine"}));
    EXPECT_EQ(storedColumnNames().size(), 11);
}

TEST_F(ProjectProviderTest, RemoveTakesTheColumnsAndLeavesTheCards) {
    TasksProvider tasks;
    testawait::await(tasks.load(), 5000);
    auto s = loaded();
    const Project p = testawait::await(s->add("A", "", 0), 5000);
    const Project q = testawait::await(s->add("B", "", 0), 5000);
    testawait::await(tasks.addCard({.title = "c", .projectId = p.id, .columnId = s->firstColumnOf(p.id)->id}), 5000);
    QSignalSpy changed(s.get(), &Store::changed);
    testawait::await(s->remove(p.id), 5000);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(s->projects().size(), 1);
    EXPECT_EQ(s->columns().size(), 5);
    EXPECT_EQ(s->columns()[0].projectId, q.id);
    EXPECT_EQ(tasks.totalCountFor(p.id), 1);
    EXPECT_EQ(storedProjectCount(), 1);
    EXPECT_EQ(storedColumnNames().size(), 5);
}

TEST_F(ProjectProviderTest, AppendsSkipExistingIds) {
    auto s = loaded();
    s->addManually(project("imp", "Imported"));
    EXPECT_EQ(s->projects().size(), 1);
    EXPECT_TRUE(s->columnsOf("imp").isEmpty());
    QSignalSpy changed(s.get(), &Store::changed);
    s->addManually(project("imp", "Other"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(s->projects()[0].name, "Imported");

    testawait::await(s->restoreColumns({{"k", "Keep", "imp", 0, 1}}), 5000);
    testawait::await(s->restoreColumnsAppend({{"k", "Other", "imp", 1, 2}, {"n", "New", "imp", 1, 3}, {"n", "Dup", "imp", 2, 4}}),
                     5000);
    EXPECT_EQ(names(s->columns()), (QStringList{"Keep", "New"}));
    testawait::await(s->restoreColumnsAppend({}), 5000);
    EXPECT_EQ(changed.count(), 3);
    testawait::await(s->restoreAll({project("r1"), project("r2")}), 5000);
    EXPECT_EQ(storedProjectCount(), 2);
}

TEST_F(ProjectProviderTest, AFailedColumnWriteFailsAddAndWritesNeitherList) {
    auto s = loaded();
    QSignalSpy changed(s.get(), &Store::changed);
    QFile blocker(m_prefsDir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences::setInstanceFile(m_prefsDir.filePath("blocked/prefs.ini"));
    EXPECT_FALSE(testawait::failureOf(s->add("A", "", 0), 5000).isEmpty());
    EXPECT_EQ(s->projects().size(), 1);
    EXPECT_EQ(s->columns().size(), 5);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ProjectProviderTest, UnreadableStoredRecordsAreSkippedAndKept) {
    struct Case {
        const char *name;
        const char *projects;
        const char *columns;
        int projectCount, columnCount;
        const char *backupKey;
    };
    const Case cases[] = {
        {"projects not an array", R"({"id":"p"})", R"([{"id":"k","name":"N","projectId":"p"}])", 0, 1,
         "saved_projects_unreadable_backup"},
        {"a column without projectId", R"([{"id":"p","name":"A","createdAt":"2025-01-01"}])",
         R"([{"id":"k","name":"N","projectId":"p"},{"id":"bad","name":"N"}])", 1, 1, "kanban_columns_unreadable_backup"},
        {"a project with a bad date", R"([{"id":"p","name":"A","createdAt":"2025-01-01"},{"id":"q","name":"B","createdAt":"x"}])",
         "[]", 1, 0, "saved_projects_unreadable_backup"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &k : Preferences::instance().keys()) Preferences::instance().remove(k);
        Preferences::instance().setString(ProjectProvider::kProjectsKey, c.projects);
        Preferences::instance().setString(ProjectProvider::kColumnsKey, c.columns);
        auto s = std::make_unique<ProjectProvider>();
        QSignalSpy changed(s.get(), &Store::changed);
        ASSERT_TRUE(testawait::spinUntil([&] { return changed.count() > 0; }, 5000));
        EXPECT_EQ(s->projects().size(), c.projectCount);
        EXPECT_EQ(s->columns().size(), c.columnCount);
        const QString kept = QString::fromLatin1(c.backupKey);
        EXPECT_EQ(Preferences::instance().getString(kept),
                  QString::fromLatin1(kept.startsWith("saved") ? c.projects : c.columns));
    }
}

} // namespace

} // namespace project_provider_test
