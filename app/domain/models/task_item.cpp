#include "domain/models/task_item.h"

#include <climits>

#include "core/utils/app_exception.h"

namespace {

const Json *taskField(const Json &j, const char *key) {
    const auto it = j.find(key);
    return it == j.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void taskWrongType(const char *key, const char *what) {
    throw AppException(QStringLiteral("a card's \"%1\" is not %2").arg(QLatin1String(key), QLatin1String(what)));
}

std::optional<QString> taskOptText(const Json &j, const char *key) {
    const Json *v = taskField(j, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) taskWrongType(key, "a text");
    return QString::fromStdString(v->get<std::string>());
}

QString taskText(const Json &j, const char *key) {
    auto v = taskOptText(j, key);
    if (!v) throw AppException(QStringLiteral("a card has no \"%1\"").arg(QLatin1String(key)));
    return *v;
}

std::optional<BoardTime> taskOptTime(const Json &j, const char *key) {
    const auto text = taskOptText(j, key);
    if (!text) return std::nullopt;
    auto t = BoardTime::parse(*text);
    if (!t) taskWrongType(key, "an ISO-8601 date");
    return t;
}

template <typename T> QList<T> taskObjects(const Json &j, const char *key) {
    QList<T> out;
    const Json *v = taskField(j, key);
    if (!v) return out;
    if (!v->is_array()) taskWrongType(key, "an array");
    for (const Json &e : *v) out << T::fromJson(e);
    return out;
}

Json taskOptJson(const std::optional<QString> &v) { return v ? Json(*v) : Json(nullptr); }
Json taskOptJson(const std::optional<BoardTime> &v) { return v ? Json(v->toIso()) : Json(nullptr); }

} // namespace

QString taskPriorityName(TaskPriority p) {
    switch (p) {
    case TaskPriority::low: return QStringLiteral("low");
    case TaskPriority::medium: return QStringLiteral("medium");
    case TaskPriority::high: return QStringLiteral("high");
    case TaskPriority::critical: return QStringLiteral("critical");
    }
    return QStringLiteral("medium");
}

std::optional<TaskPriority> taskPriorityFromName(const QString &name) {
    for (TaskPriority p : {TaskPriority::low, TaskPriority::medium, TaskPriority::high, TaskPriority::critical})
        if (taskPriorityName(p) == name) return p;
    return std::nullopt;
}

int taskPriorityRank(TaskPriority p) {
    switch (p) {
    case TaskPriority::critical: return 0;
    case TaskPriority::high: return 1;
    case TaskPriority::medium: return 2;
    case TaskPriority::low: return 3;
    }
    return 2;
}

int TaskItem::completedSubTasks() const {
    int n = 0;
    for (const SubTask &s : subTasks) n += s.isCompleted ? 1 : 0;
    return n;
}

bool TaskItem::isOverdue(const BoardTime &now) const {
    if (!dueDate || isCompleted) return false;
    return dueDate->microsSinceEpoch() < now.microsSinceEpoch();
}

bool TaskItem::isDueSoon(const BoardTime &now) const {
    if (!dueDate || isCompleted) return false;
    constexpr qint64 kDayMicros = 86'400'000'000LL;
    const qint64 days = (dueDate->microsSinceEpoch() - now.microsSinceEpoch()) / kDayMicros; // truncates toward zero
    return days >= 0 && days <= 3;
}

Json TaskItem::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["title"] = title;
    j["description"] = taskOptJson(description);
    j["priority"] = taskPriorityName(priority);
    j["isCompleted"] = isCompleted;
    j["dueDate"] = taskOptJson(dueDate);
    j["createdAt"] = createdAt.toIso();
    j["projectId"] = taskOptJson(projectId);
    j["columnId"] = taskOptJson(columnId);
    j["order"] = order;
    j["labels"] = labels;
    Json subs = Json::array();
    for (const SubTask &s : subTasks) subs.push_back(s.toJson());
    j["subTasks"] = std::move(subs);
    Json files = Json::array();
    for (const Attachment &a : attachments) files.push_back(a.toJson());
    j["attachments"] = std::move(files);
    j["deletedAt"] = taskOptJson(deletedAt);
    return j;
}

QString TaskItem::toJsonString() const { return json::dump(toJson()); }

TaskItem TaskItem::fromJson(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("a card is not an object"));
    TaskItem t;
    t.id = taskText(j, "id");
    t.title = taskText(j, "title");
    t.description = taskOptText(j, "description");
    if (const Json *p = taskField(j, "priority"); p && p->is_string())
        t.priority = taskPriorityFromName(QString::fromStdString(p->get<std::string>())).value_or(TaskPriority::medium);
    if (const Json *c = taskField(j, "isCompleted")) {
        if (!c->is_boolean()) taskWrongType("isCompleted", "a boolean");
        t.isCompleted = c->get<bool>();
    }
    t.dueDate = taskOptTime(j, "dueDate");
    const auto created = taskOptTime(j, "createdAt");
    if (!created) throw AppException(QStringLiteral("a card has no \"createdAt\""));
    t.createdAt = *created;
    t.projectId = taskOptText(j, "projectId");
    t.columnId = taskOptText(j, "columnId");
    if (const Json *o = taskField(j, "order")) {
        if (!o->is_number_integer()) taskWrongType("order", "an integer");
        const auto v = o->get<qint64>();
        if (v < INT_MIN || v > INT_MAX) taskWrongType("order", "an integer in range");
        t.order = int(v);
    }
    if (const Json *l = taskField(j, "labels")) {
        if (!l->is_array()) taskWrongType("labels", "an array");
        for (const Json &e : *l) {
            if (!e.is_string()) taskWrongType("labels", "an array of texts");
            t.labels << QString::fromStdString(e.get<std::string>());
        }
    }
    t.subTasks = taskObjects<SubTask>(j, "subTasks");
    t.attachments = taskObjects<Attachment>(j, "attachments");
    t.deletedAt = taskOptTime(j, "deletedAt");
    return t;
}

TaskItem TaskItem::fromJsonString(const QString &text) {
    const auto parsed = json::parse(text);
    if (!parsed) throw AppException(QStringLiteral("a card's text is not JSON"));
    if (!parsed->is_object()) throw AppException(QStringLiteral("a card's text is not an object"));
    return fromJson(*parsed);
}
