#include "domain/models/request_history_entry.h"

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"

Json RequestHistoryEntry::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["method"] = method;
    j["url"] = url;
    j["headers"] = headers;
    j["body"] = body;
    j["statusCode"] = statusCode;
    j["responseBody"] = responseBody;
    j["responseTimeMs"] = responseTimeMs;
    j["timestamp"] = timestamp.toIso();
    if (responseTruncated) {
        j["responseSize"] = responseSize;
        j["responseTruncated"] = true;
    }
    return j;
}

RequestHistoryEntry RequestHistoryEntry::fromJson(const Json &j) {
    using namespace json::strict;
    if (!j.is_object()) throw AppException(QStringLiteral("type error: a history entry is not a map"));
    RequestHistoryEntry e;
    e.id = requiredText(j, "id");
    e.method = requiredText(j, "method");
    e.url = requiredText(j, "url");
    e.headers = optionalText(j, "headers").value_or(QString());
    e.body = optionalText(j, "body").value_or(QString());
    e.statusCode = requiredInt(j, "statusCode");
    e.responseBody = optionalText(j, "responseBody").value_or(QString());
    e.responseTimeMs = optionalInt(j, "responseTimeMs").value_or(0);
    const auto stamp = ApiTime::parse(requiredText(j, "timestamp"));
    if (!stamp) typeError("timestamp", "an ISO-8601 time");
    e.timestamp = *stamp;
    if (const auto truncated = j.find("responseTruncated"); truncated != j.end() && truncated->is_boolean())
        e.responseTruncated = truncated->get<bool>();
    if (const auto size = j.find("responseSize"); size != j.end() && size->is_number_integer()) e.responseSize = size->get<qint64>();
    return e;
}

bool RequestHistoryEntry::boundResponse(qint64 fullBytes) {
    // Up to a third of the limit in characters cannot pass it in UTF-8.
    if (responseBody.size() <= kMaxResponseBytes / 3) return false;
    QByteArray head = responseBody.left(qsizetype(kMaxResponseBytes)).toUtf8();
    if (head.size() <= kMaxResponseBytes && responseBody.size() <= kMaxResponseBytes) return false;
    if (head.size() > kMaxResponseBytes) {
        head.truncate(qsizetype(kMaxResponseBytes));
        // A last character cut short goes whole.
        qsizetype lead = head.size() - 1;
        while (lead > 0 && (quint8(head[lead]) & 0xC0) == 0x80) --lead;
        const quint8 first = quint8(head[lead]);
        const qsizetype length = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
        if (lead + length > head.size()) head.truncate(lead);
    }
    responseSize = fullBytes >= 0 ? fullBytes : qint64(QStringView(responseBody).toUtf8().size());
    responseBody = QString::fromUtf8(head);
    responseTruncated = true;
    return true;
}
