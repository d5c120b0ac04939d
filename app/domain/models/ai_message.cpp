#include "domain/models/ai_message.h"

#include "core/utils/app_exception.h"
#include "domain/models/iso_date_time.h"

namespace {
QDateTime timeOr(const Json &j, const char *key) {
    if (const auto text = json::optStr(j, key))
        if (const auto parsed = isoTime::parse(*text)) return parsed->time;
    return QDateTime::currentDateTime();
}
} // namespace

namespace AiRoles {
QString name(AiRole role) {
    switch (role) {
    case AiRole::user: return QStringLiteral("user");
    case AiRole::system: return QStringLiteral("system");
    case AiRole::assistant: break;
    }
    return QStringLiteral("assistant");
}

AiRole fromName(const QString &text) {
    for (AiRole r : {AiRole::user, AiRole::assistant, AiRole::system})
        if (name(r) == text) return r;
    return AiRole::assistant;
}
} // namespace AiRoles

Json AiMessage::toJson() const {
    Json j = Json::object();
    j["role"] = AiRoles::name(role);
    j["content"] = content;
    j["timestamp"] = isoTime::format(timestamp);
    return j;
}

AiMessage AiMessage::fromJson(const Json &j) {
    AiMessage m;
    m.role = AiRoles::fromName(json::str(j, "role", QStringLiteral("assistant")));
    m.content = json::str(j, "content");
    m.timestamp = timeOr(j, "timestamp");
    return m;
}

Json AiMessage::toApiMap() const {
    Json j = Json::object();
    j["role"] = AiRoles::name(role);
    j["content"] = content;
    return j;
}

AiChatSession AiChatSession::create() {
    AiChatSession s;
    s.id = QStringLiteral("sess_") + QString::number(s.createdAt.toMSecsSinceEpoch());
    s.updatedAt = s.createdAt;
    return s;
}

QString AiChatSession::displayTitle() const { return title.isEmpty() ? QStringLiteral("Chat Baru") : title; }

Json AiChatSession::toJson(std::optional<qsizetype> newestMessages) const {
    QList<const AiMessage *> kept;
    for (const AiMessage &m : messages)
        if (!m.isLoading) kept << &m;
    if (newestMessages && kept.size() > *newestMessages) kept = kept.mid(kept.size() - *newestMessages);
    Json list = Json::array();
    for (const AiMessage *m : kept) list.push_back(m->toJson());
    Json j = Json::object();
    j["id"] = id;
    j["title"] = title;
    j["createdAt"] = isoTime::format(createdAt);
    j["updatedAt"] = isoTime::format(updatedAt);
    j["messages"] = list;
    return j;
}

AiChatSession AiChatSession::fromJson(const Json &j) {
    const auto id = json::optStr(j, "id");
    if (!id) throw AppException(QStringLiteral("type error: \"id\" of a chat session is not a text"));
    AiChatSession s;
    s.id = *id;
    s.title = json::str(j, "title");
    s.createdAt = timeOr(j, "createdAt");
    s.updatedAt = timeOr(j, "updatedAt");
    if (const auto it = j.find("messages"); it != j.end()) {
        if (!it->is_array()) throw AppException(QStringLiteral("type error: \"messages\" of a chat session is not a list"));
        for (const Json &m : *it) {
            if (!m.is_object()) throw AppException(QStringLiteral("type error: a chat message is not a map"));
            s.messages << AiMessage::fromJson(m);
        }
    }
    return s;
}
