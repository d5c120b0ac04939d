#pragma once
// One chat message sent to or received from an AI chat model, and a saved chat of them.
//
// Stored JSON (the layout of "ai_chat_sessions_v2" and of the chat export, which the backup
// file carries as it is):
//   message: {"role": "user"|"assistant"|"system", "content": text, "timestamp": ISO-8601}
//   session: {"id": "sess_<ms>", "title": text, "createdAt": ISO-8601, "updatedAt": ISO-8601,
//             "messages": [message, ...]}   oldest first, loading placeholders never written
// Reading is lenient in values (a missing or unknown role reads as assistant, a missing text as
// empty, a missing or unparsable time as now) and strict in shape: a session without a text
// "id", or whose "messages" is not an array of objects, fails with AppException.
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "core/utils/json.h"

enum class AiRole { user, assistant, system };

namespace AiRoles {
QString name(AiRole role); // "user", "assistant", "system"
// A name of no role reads as assistant.
AiRole fromName(const QString &name);
} // namespace AiRoles

struct AiMessage {
    AiRole role = AiRole::user;
    QString content;
    QDateTime timestamp = QDateTime::currentDateTime();
    bool isLoading = false; // only the placeholder shown while an answer is awaited

    static AiMessage user(const QString &text) { return {AiRole::user, text}; }
    static AiMessage assistant(const QString &text) { return {AiRole::assistant, text}; }
    static AiMessage system(const QString &text) { return {AiRole::system, text}; }
    // The placeholder: an empty assistant message that is loading.
    static AiMessage loading() { return {AiRole::assistant, QString(), QDateTime::currentDateTime(), true}; }

    Json toJson() const;
    // Never fails; a read message is never loading.
    static AiMessage fromJson(const Json &j);
    // What chat APIs take: {"role", "content"}.
    Json toApiMap() const;
};

struct AiChatSession {
    QString id;
    QString title; // may be empty: see displayTitle
    QList<AiMessage> messages;
    QDateTime createdAt = QDateTime::currentDateTime();
    QDateTime updatedAt = QDateTime::currentDateTime();

    // A new empty session stamped now, id "sess_" + milliseconds since the epoch.
    static AiChatSession create();
    // The title, or "Chat Baru" when it is empty.
    QString displayTitle() const;

    // Every message that is not loading, or only the newest `newestMessages` of them.
    Json toJson(std::optional<qsizetype> newestMessages = std::nullopt) const;
    static AiChatSession fromJson(const Json &j);
};
