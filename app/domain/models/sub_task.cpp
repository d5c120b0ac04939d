#include "domain/models/sub_task.h"

#include <chrono>

#include "core/utils/app_exception.h"

namespace {

QString subTaskText(const Json &j, const char *key, const char *what) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string())
        throw AppException(QStringLiteral("%1 needs a text \"%2\"").arg(QLatin1String(what), QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

Json SubTask::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["title"] = title;
    j["isCompleted"] = isCompleted;
    return j;
}

SubTask SubTask::fromJson(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("a checklist item is not an object"));
    SubTask s;
    s.id = subTaskText(j, "id", "a checklist item");
    s.title = subTaskText(j, "title", "a checklist item");
    const auto it = j.find("isCompleted");
    if (it != j.end() && !it->is_null()) {
        if (!it->is_boolean()) throw AppException(QStringLiteral("a checklist item's \"isCompleted\" is not a boolean"));
        s.isCompleted = it->get<bool>();
    }
    return s;
}

SubTaskHelper::SubTaskHelper(QString title_, bool completed, const MicrosClock &clock) {
    id = _generateId(clock);
    title = std::move(title_);
    isCompleted = completed;
}

QString SubTaskHelper::_generateId(const MicrosClock &clock) {
    const qint64 micros = clock ? clock()
                                : std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count();
    return QString::number(micros, 36);
}

Json Attachment::toJson() const {
    Json j = Json::object();
    j["name"] = name;
    j["path"] = path;
    j["size"] = size;
    return j;
}

Attachment Attachment::fromJson(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("an attachment is not an object"));
    Attachment a;
    a.name = subTaskText(j, "name", "an attachment");
    a.path = subTaskText(j, "path", "an attachment");
    const auto it = j.find("size");
    if (it != j.end() && !it->is_null()) {
        if (!it->is_number_integer()) throw AppException(QStringLiteral("an attachment's \"size\" is not an integer"));
        a.size = it->get<qint64>();
    }
    return a;
}
