#include <QTimeZone>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/models/kanban_column.h"
#include "domain/models/project.h"
#include "domain/models/task_item.h"
#include "support/qt_printers.h"

namespace board_records_test {

namespace {

Json cardWith(std::initializer_list<std::pair<const char *, Json>> extra, bool withCreatedAt = true) {
    Json j = Json::object();
    j["id"] = "c1";
    j["title"] = "Write";
    if (withCreatedAt) j["createdAt"] = "2025-03-01T09:05:07.123";
    for (const auto &[k, v] : extra) j[k] = v;
    return j;
}

BoardTime at(int y, int mo, int d, int h = 0, int mi = 0) { return {QDateTime(QDate(y, mo, d), QTime(h, mi)), 0}; }

TEST(BoardRecordsTest, ACardReadsByItsTable) {
    struct Case {
        const char *name;
        Json input;
        bool fails;
        std::function<void(const TaskItem &)> check;
    };
    const std::vector<Case> cases = {
        {"urgent is medium", cardWith({{"priority", "urgent"}}), false,
         [](const TaskItem &t) { EXPECT_EQ(t.priority, TaskPriority::medium); }},
        {"missing priority is medium", cardWith({}), false, [](const TaskItem &t) { EXPECT_EQ(t.priority, TaskPriority::medium); }},
        {"a number priority is medium", cardWith({{"priority", 3}}), false,
         [](const TaskItem &t) { EXPECT_EQ(t.priority, TaskPriority::medium); }},
        {"critical", cardWith({{"priority", "critical"}}), false,
         [](const TaskItem &t) { EXPECT_EQ(t.priority, TaskPriority::critical); }},
        {"defaults", cardWith({}), false,
         [](const TaskItem &t) {
             EXPECT_FALSE(t.isCompleted);
             EXPECT_EQ(t.order, 0);
             EXPECT_TRUE(t.labels.isEmpty());
             EXPECT_TRUE(t.subTasks.isEmpty());
             EXPECT_TRUE(t.attachments.isEmpty());
             EXPECT_FALSE(t.description || t.projectId || t.columnId || t.dueDate || t.deletedAt);
         }},
        {"nulls are absent", cardWith({{"description", nullptr}, {"order", nullptr}, {"labels", nullptr}}), false,
         [](const TaskItem &t) {
             EXPECT_FALSE(t.description);
             EXPECT_EQ(t.order, 0);
         }},
        {"a date alone", cardWith({{"dueDate", "2025-03-07"}}), false,
         [](const TaskItem &t) { EXPECT_EQ(t.dueDate->time, QDateTime(QDate(2025, 3, 7), QTime(0, 0))); }},
        {"a zone designator", cardWith({{"dueDate", "2025-03-07T10:00:00+02:00"}}), false,
         [](const TaskItem &t) { EXPECT_EQ(t.dueDate->time.toUTC(), QDateTime(QDate(2025, 3, 7), QTime(8, 0), Qt::UTC)); }},
        {"checklist and files",
         cardWith({{"subTasks", Json::parse(R"([{"id":"s","title":"a","isCompleted":true},{"id":"t","title":"b"}])")},
                   {"attachments", Json::parse(R"([{"name":"n","path":"/p"}])")}}),
         false,
         [](const TaskItem &t) {
             EXPECT_EQ(t.completedSubTasks(), 1);
             EXPECT_FALSE(t.subTasks[1].isCompleted);
             EXPECT_EQ(t.attachments[0].size, 0);
         }},
        {"no createdAt", cardWith({}, false), true, {}},
        {"a dueDate that is not ISO", cardWith({{"dueDate", "next friday"}}), true, {}},
        {"a createdAt that is a number", cardWith({{"createdAt", 12}}), true, {}},
        {"order as text", cardWith({{"order", "2"}}), true, {}},
        {"order as a fraction", cardWith({{"order", 1.5}}), true, {}},
        {"isCompleted as text", cardWith({{"isCompleted", "yes"}}), true, {}},
        {"labels with a number", cardWith({{"labels", Json::parse(R"(["#fff000", 3])")}}), true, {}},
        {"a checklist item without title", cardWith({{"subTasks", Json::parse(R"([{"id":"s"}])")}}), true, {}},
        {"an attachment size as text", cardWith({{"attachments", Json::parse(R"([{"name":"n","path":"p","size":"1"}])")}}),
         true, {}},
        {"no id", Json::parse(R"({"title":"x","createdAt":"2025-01-01"})"), true, {}},
        {"not an object", Json::array(), true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fails) {
            EXPECT_THROW(TaskItem::fromJson(c.input), AppException);
        } else {
            c.check(TaskItem::fromJson(c.input));
        }
    }
    EXPECT_THROW(TaskItem::fromJsonString("[1]"), AppException);
    EXPECT_THROW(TaskItem::fromJsonString("{"), AppException);
}

TEST(BoardRecordsTest, ACardWritesItsFourteenKeysInOrderAndReadsBack) {
    TaskItem bare;
    bare.id = "c1";
    bare.title = "T";
    bare.createdAt = {QDateTime(QDate(2025, 3, 1), QTime(9, 5, 7, 123)), 456};
    EXPECT_EQ(bare.toJsonString(),
              R"({"id":"c1","title":"T","description":null,"priority":"medium","isCompleted":false,"dueDate":null,)"
              R"("createdAt":"2025-03-01T09:05:07.123456","projectId":null,"columnId":null,"order":0,"labels":[],)"
              R"("subTasks":[],"attachments":[],"deletedAt":null})");

    TaskItem full = bare;
    full.description = "d";
    full.priority = TaskPriority::high;
    full.dueDate = BoardTime{QDateTime(QDate(2025, 3, 7), QTime(8, 0), Qt::UTC), 0};
    full.projectId = "p";
    full.columnId = "k";
    full.order = 4;
    full.labels = {"#3B82F6"};
    full.subTasks = {SubTask{"s", "a", true}};
    full.attachments = {Attachment{"n", "/p", 12}};
    full.deletedAt = BoardTime{QDateTime(QDate(2025, 3, 2), QTime(1, 2, 3, 4)), 0};
    const Json j = full.toJson();
    EXPECT_EQ(j["dueDate"], "2025-03-07T08:00:00.000Z");
    EXPECT_EQ(j["deletedAt"], "2025-03-02T01:02:03.004");
    const TaskItem back = TaskItem::fromJsonString(full.toJsonString());
    EXPECT_EQ(back.toJson(), j);
    EXPECT_EQ(back.createdAt.micros, 456);
}

TEST(BoardRecordsTest, OverdueAndDueSoonCountWholeDaysTowardZero) {
    const BoardTime now = at(2025, 3, 10, 12);
    struct Case {
        const char *name;
        qint64 dueInMinutes;
        bool completed;
        bool overdue, soon;
    };
    const Case cases[] = {
        {"5 hours ago", -5 * 60, false, true, true},
        {"25 hours ago", -25 * 60, false, true, false},
        {"3 days 23 hours ahead", (3 * 24 + 23) * 60, false, false, true},
        {"exactly 4 days ahead", 4 * 24 * 60, false, false, false},
        {"completed and past", -5 * 60, true, false, false},
        {"completed and soon", 60, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TaskItem t;
        t.isCompleted = c.completed;
        t.dueDate = BoardTime{now.time.addSecs(c.dueInMinutes * 60), 0};
        EXPECT_EQ(t.isOverdue(now), c.overdue);
        EXPECT_EQ(t.isDueSoon(now), c.soon);
    }
    TaskItem none;
    EXPECT_FALSE(none.isOverdue(now) || none.isDueSoon(now));
}

TEST(BoardRecordsTest, ProjectsAndColumnsReadWithTheirDefaults) {
    const Project p = Project::fromJson(Json::parse(R"({"id":"p","name":"A","createdAt":"2025-03-01T09:05:07.123"})"));
    EXPECT_EQ(p.description, "");
    EXPECT_EQ(p.colorIndex, 0);
    EXPECT_EQ(p.toJson().dump(),
              R"({"id":"p","name":"A","description":"","colorIndex":0,"createdAt":"2025-03-01T09:05:07.123"})");
    const KanbanColumn c = KanbanColumn::fromJson(Json::parse(R"({"id":"k","name":"N","projectId":"p"})"));
    EXPECT_EQ(c.order, 0);
    EXPECT_EQ(c.colorValue, 0xFF6366F1);
    EXPECT_EQ(c.toJson().dump(), R"({"id":"k","name":"N","projectId":"p","order":0,"colorValue":4284704497})");

    for (const char *bad : {R"({"id":"p","name":"A"})", R"({"id":"p","name":"A","createdAt":"soon"})",
                            R"({"id":"p","name":1,"createdAt":"2025-01-01"})",
                            R"({"id":"p","name":"A","createdAt":"2025-01-01","colorIndex":"2"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Project::fromJson(Json::parse(bad)), AppException);
    }
    for (const char *bad : {R"({"id":"k","name":"N"})", R"({"id":"k","name":"N","projectId":"p","order":"1"})",
                            R"({"id":"k","name":"N","projectId":"p","colorValue":1.5})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(KanbanColumn::fromJson(Json::parse(bad)), AppException);
    }
}

TEST(BoardRecordsTest, ThePaletteClampsTheIndexAndTheDefaultColumnsAreFixed) {
    const struct {
        int index;
        quint32 argb;
    } palette[] = {{-1, 0xFF6366F1}, {0, 0xFF6366F1}, {3, 0xFF10B981}, {7, 0xFF3B82F6}, {9, 0xFF3B82F6}, {12, 0xFF3B82F6}};
    for (const auto &c : palette) EXPECT_EQ(projectColor(c.index).rgba(), c.argb) << c.index;
    EXPECT_EQ(projectPalette[1], 4287323382u);
    EXPECT_EQ(projectPalette[5], 4293870660u);

    int n = 0;
    const auto cols = defaultColumns("p", [&] { return QStringLiteral("id%1").arg(n++); });
    ASSERT_EQ(cols.size(), 5);
    const QStringList names = {"Backlog", "To Do", "In Progress", "Review", "Done"};
    const qint64 colours[] = {4285231744, 4282090230, 4294286859, 4287323382, 4279286145};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cols[i].id, QStringLiteral("id%1").arg(i));
        EXPECT_EQ(cols[i].name, names[i]);
        EXPECT_EQ(cols[i].order, i);
        EXPECT_EQ(cols[i].colorValue, colours[i]);
        EXPECT_EQ(cols[i].projectId, "p");
    }
}

TEST(BoardRecordsTest, AChecklistItemIdIsTheClockInBaseThirtySix) {
    const SubTaskHelper item("Check", false, [] { return qint64(1735689600123456); });
    EXPECT_EQ(item.id, QString::number(1735689600123456LL, 36));
    EXPECT_EQ(SubTask::fromJson(item.toJson()), static_cast<const SubTask &>(item));
    EXPECT_EQ(SubTaskHelper::_generateId([] { return qint64(35); }), "z");
}

} // namespace

} // namespace board_records_test
