#include "domain/models/query_history.h"

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"
#include "domain/models/iso_date_time.h"

namespace {
using json::strict::optionalText;

// Counts beyond an int are kept at its limit rather than making the entry unreadable.
int historyCount(const Json &j, const char *key) {
    const Json *v = json::strict::find(j, key);
    if (!v) return 0;
    if (!v->is_number_integer()) json::strict::typeError(key, "an integer");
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
    const QString id = json::strict::requiredText(j, "id");
    const bool success = json::strict::boolOr(j, "success", false);
    const auto when = optionalText(j, "executedAt");
    const auto parsed = when ? isoTime::parse(*when) : std::nullopt;
    if (!parsed) json::strict::typeError("executedAt", "an ISO-8601 time");
    QueryHistory h(id, optionalText(j, "query").value_or(QString()), optionalText(j, "schema").value_or(QString()), success,
                   optionalText(j, "errorMsg"), historyCount(j, "rowsAffected"), historyCount(j, "durationMs"), parsed->time);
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
