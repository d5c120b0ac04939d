#include "domain/models/pomodoro_session.h"

#include "core/utils/app_exception.h"
#include "domain/models/iso_date_time.h"

namespace {

const Json &pomodoroField(const Json &j, const char *key) {
    const auto it = j.find(key);
    if (it == j.end()) throw AppException(QStringLiteral("a pomodoro session has no \"%1\"").arg(QLatin1String(key)));
    return *it;
}

QString pomodoroText(const Json &j, const char *key) {
    const Json &v = pomodoroField(j, key);
    if (!v.is_string()) throw AppException(QStringLiteral("a pomodoro session's \"%1\" is not a text").arg(QLatin1String(key)));
    return QString::fromStdString(v.get<std::string>());
}

} // namespace

Json PomodoroSession::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["timestamp"] = isoTime::format(timestamp.toLocalTime(), micros);
    j["durationSeconds"] = durationSeconds;
    j["type"] = type;
    return j;
}

PomodoroSession PomodoroSession::fromJson(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("a pomodoro session is not an object"));
    PomodoroSession s;
    s.id = pomodoroText(j, "id");
    const auto parsed = isoTime::parse(pomodoroText(j, "timestamp"));
    if (!parsed) throw AppException(QStringLiteral("a pomodoro session's timestamp does not parse"));
    s.timestamp = parsed->time.toLocalTime();
    s.micros = parsed->micros;
    const Json &d = pomodoroField(j, "durationSeconds");
    if (!d.is_number_integer()) throw AppException(QStringLiteral("a pomodoro session's \"durationSeconds\" is not an integer"));
    s.durationSeconds = d.get<int>();
    s.type = pomodoroText(j, "type");
    return s;
}
