#pragma once
// One kanban card and its JSON form: fourteen keys in a fixed order, every one always written
// (absent values as null). Reading follows the card's table: a priority that names none reads
// as medium; any other wrong type, or a date that is not ISO-8601, is an error.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/utils/json.h"
#include "domain/models/board_time.h"
#include "domain/models/sub_task.h"

enum class TaskPriority { low, medium, high, critical };

QString taskPriorityName(TaskPriority p);
// std::nullopt for a text that names no priority.
std::optional<TaskPriority> taskPriorityFromName(const QString &name);
// The store sort's rank: critical 0, high 1, medium 2, low 3.
int taskPriorityRank(TaskPriority p);

struct TaskItem {
    QString id;
    QString title;
    std::optional<QString> description;
    TaskPriority priority = TaskPriority::medium;
    bool isCompleted = false;
    std::optional<BoardTime> dueDate;
    BoardTime createdAt;
    std::optional<QString> projectId;
    std::optional<QString> columnId;
    int order = 0;
    QStringList labels;
    QList<SubTask> subTasks;
    QList<Attachment> attachments;
    std::optional<BoardTime> deletedAt;

    bool isTrashed() const { return deletedAt.has_value(); }
    int completedSubTasks() const;
    // Both false without a due date or on a completed card.
    bool isOverdue(const BoardTime &now = BoardTime::now()) const;
    // Whole days until the due date, truncated toward zero, between 0 and 3.
    bool isDueSoon(const BoardTime &now = BoardTime::now()) const;

    Json toJson() const;
    QString toJsonString() const;
    // Throws AppException on a value the table does not accept.
    static TaskItem fromJson(const Json &j);
    static TaskItem fromJsonString(const QString &text);
};
