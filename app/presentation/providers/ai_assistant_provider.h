#pragma once
// The application-wide AI store: one configuration per provider kind, the kind in use, and the
// assistant chat's sessions, which the AI chat screen and the code editor's AI panel share.
// Every other AI feature reads activeConfig() and calls AiService::sendMessage itself.
//
// Preference entries (the backup file reads and writes them directly, so their layout is fixed):
//   "ai_active_provider"   the name of the active kind
//   "ai_provider_configs"  {"gemini": config, "claude": ..., "openai": ..., "groq": ...}, each
//                          "apiKey" in SecureStore's protected form ("" for none); a plain key
//                          is accepted and written back protected at once
//   "ai_chat_sessions_v2"  SecureStore::protect of the JSON array of sessions (AiChatSession
//                          JSON): the 20 newest created, each with its newest 200 messages. A
//                          plain array is accepted and written back protected; elements that do
//                          not read are skipped, and the whole stored value is first kept under
//                          "ai_chat_sessions_v2_unreadable_backup" (StoredList).
//
// Sessions: newest created first; after loading there is always at least one. Session changes
// made before loading has finished wait for it and then run in order; from then on every
// operation below takes effect before it returns and notifies. Session saves are started, not
// awaited (whenSessionsSaved() waits for them); they run one at a time and the last write
// holds the latest state.
//
// sendMessage: one exchange at a time; a send while one is awaited (isLoading) is refused and
// changes nothing. The answer, or "❌ " + the failure's message, goes to the session the
// question was asked in, in place of that send's own placeholder; when the placeholder is gone
// (the session was cleared or deleted meanwhile) the answer is dropped.
//
// Failures: loading never fails; sendMessage and testConnection never fail (the failure is in
// the chat, lastError() or the result text); exportAllSessionsToJson fails with
// "Export gagal: " + the reason; updateConfig and setActiveType fail when a key cannot be
// protected, and then write nothing.
#include <QFuture>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

#include "core/utils/store.h"
#include "domain/models/ai_message.h"
#include "domain/models/ai_provider_config.h"
#include "domain/services/security/stored_list.h"

class AiAssistantProvider : public Store {
    Q_OBJECT
public:
    static constexpr int kStoredSessions = 20;
    static constexpr int kStoredMessages = 200;

    AiAssistantProvider();
    ~AiAssistantProvider() override;

    // Loads the active kind, the configurations and the sessions, then notifies; started by the
    // application at the store's first lookup. Later calls wait for the same loading.
    QFuture<void> init();
    bool isLoaded() const { return m_gate.isOpen(); }
    // After the first loading: replaces the active kind, the configurations and the sessions
    // with what is stored now (running init again would append the sessions a second time),
    // then notifies; a backup restore calls it after writing the entries.
    QFuture<void> reload();

    AiProviderType activeType() const { return m_active; }
    AiProviderConfig activeConfig() const;
    // Every kind, in declaration order.
    QMap<AiProviderType, AiProviderConfig> allConfigs() const;
    bool hasApiKey() const { return !activeConfig().apiKey.isEmpty(); }

    // Replaces the configuration of its kind, saves, then notifies.
    QFuture<void> updateConfig(const AiProviderConfig &config);
    // Makes the kind active, notifies, then saves.
    QFuture<void> setActiveType(AiProviderType type);
    // "✅ Berhasil! Response: " + the answer, or "❌ " + the failure. Never fails.
    QFuture<QString> testConnection();

    // --- chat sessions ---
    QList<AiChatSession> sessions() const { return m_sessions; }
    QString activeSessionId() const { return m_activeSessionId; }
    // The session named by activeSessionId; the first one when none has that id; none when
    // activeSessionId is empty or there are no sessions.
    std::optional<AiChatSession> activeSession() const;
    // The active session's messages, oldest first (empty without one).
    QList<AiMessage> messages() const;
    bool isLoading() const { return m_sending; }
    QString lastError() const { return m_lastError; }

    // A new empty session in front, made active.
    void createNewSession();
    // Only in memory: after a restart the first session is active again.
    void switchSession(const QString &id);
    // Removes the session; the list is never left empty, and the first session becomes active
    // when the active one was removed.
    void deleteSession(const QString &id);
    // An id that names no session changes nothing and writes nothing.
    void renameSession(const QString &id, const QString &title);
    // Removes the active session's messages and title.
    void clearCurrentSession();
    // Asks the active kind about `text` (a blank text does nothing) with `context` appended
    // after a blank line; the first question of a session titles it (40 characters, then
    // "..."). Finishes when the exchange is over; never fails.
    QFuture<void> sendMessage(const QString &text, const QString &context = {});
    // Writes every session that has messages to Documents/wrenfold_ai_chat_<stamp>.json
    // (readable by the user only); yields the path.
    QFuture<QString> exportAllSessionsToJson();
    // Finishes when loading is over and no session save is waiting or being written.
    QFuture<void> whenSessionsSaved();

private:
    QFuture<void> persist();
    QFuture<void> writeNow();
    void loadConfigs(const std::function<void()> &done);
    void saveSessions();
    void addEmptySession();
    qsizetype indexOfSession(const QString &id) const;
    qsizetype activeIndex() const;
    void finishSend(const QString &sessionId, const QString &answer, bool failed);

    QList<AiProviderConfig> m_configs; // one per kind, in declaration order
    AiProviderType m_active = AiProviderType::groq;
    QFuture<void> m_saveTail;

    QList<AiChatSession> m_sessions;
    QString m_activeSessionId;
    bool m_sending = false;
    QString m_lastError;
    bool m_initStarted = false;
    LoadGate m_gate;
    StoredList<AiChatSession> m_sessionStore;
};
