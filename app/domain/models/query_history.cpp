#include "domain/models/query_history.h"

#include "core/utils/app_exception.h"
#include "domain/models/iso_date_time.h"

namespace {
[[noreturn]] void typeError(const char *key) {
    throw AppException(QStringLiteral("type error: \"%1\" of a history entry has the wrong type").arg(QLatin1String(key)));
}
const Json *find(const Json &j, const char *key) {
    auto it = j.find(key);
    return it == j.end() || it->is_null() ? nullptr : &*it;
}
std::optional<QString> optText(const Json &j, const char *key) {
    const Json *v = find(j, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) typeError(key);
    return QString::fromStdString(v->get<std::string>());
}
int intOr(const Json &j, const char *key) {
    const Json *v = find(j, key);
    if (!v) return 0;
    if (!v->is_number_integer()) typeError(key);
    return int(std::clamp<qint64>(v->get<qint64>(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

QueryHistory::QueryHistory(QString id_, QString query_, QString schema_, bool success_, std::optional<QString> errorMsg_,
                           int rowsAffected_, int durationMs_, QDateTime executedAt_)
    : id(std::move(id_)), query(std::move(query_)), schema(std::move(schema_)), success(success_), errorMsg(std::move(errorMsg_)),
      rowsAffected(rowsAffected_), durationMs(durationMs_), executedAt(std::move(executedAt_)) {}

qint64 QueryHistory::executedAtMicros() const {
    const int micros = m_micros != 0 && m_microsOf == executedAt ? m_micros : 0;
    return isoTime::microsSinceEpoch(executedAt, micros);
}

Json QueryHistory::toJson() const {
    const int micros = m_micros != 0 && m_microsOf == executedAt ? m_micros : 0;
    Json j = Json::object();
    j["id"] = id;
    j["query"] = query;
    j["schema"] = schema;
    j["success"] = success;
    j["errorMsg"] = errorMsg;
    j["rowsAffected"] = rowsAffected;
    j["durationMs"] = durationMs;
    j["executedAt"] = isoTime::format(executedAt, micros);
    return j;
}

QueryHistory QueryHistory::fromJson(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("type error: a history entry is not a map"));
    const Json *id = find(j, "id");
    if (!id || !id->is_string()) typeError("id");
    bool success = false;
    if (const Json *s = find(j, "success")) {
        if (!s->is_boolean()) typeError("success");
        success = s->get<bool>();
    }
    const auto when = optText(j, "executedAt");
    const auto parsed = when ? isoTime::parse(*when) : std::nullopt;
    if (!parsed) typeError("executedAt");
    QueryHistory h(QString::fromStdString(id->get<std::string>()), optText(j, "query").value_or(QString()),
                   optText(j, "schema").value_or(QString()), success, optText(j, "errorMsg"), intOr(j, "rowsAffected"),
                   intOr(j, "durationMs"), parsed->time);
    h.m_microsOf = parsed->time;
    h.m_micros = parsed->micros;
    return h;
}

QString QueryHistory::toJsonString() const { return json::dump(toJson()); }

QueryHistory QueryHistory::fromJsonString(const QString &text) {
    const auto j = json::parse(text);
    if (!j) throw AppException(QStringLiteral("a history entry is not JSON"));
    return fromJson(*j);
}
