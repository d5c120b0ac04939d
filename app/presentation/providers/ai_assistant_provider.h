#pragma once
// The application-wide AI settings: one configuration per provider kind and the kind in use,
// saved under "ai_active_provider" and "ai_provider_configs" with every API key protected by
// SecureStore. The assistant chat and its sessions ("ai_chat_sessions_v2") belong to the chat
// screen, which is not built yet; this store neither reads nor writes them.
#include <QFuture>
#include <QList>
#include <QMap>
#include <QString>

#include "core/utils/store.h"
#include "domain/models/ai_provider_config.h"

class AiAssistantProvider : public Store {
    Q_OBJECT
public:
    AiAssistantProvider();

    // Loads the active kind and the configurations; protected keys are revealed, plain keys
    // are accepted and saved again protected. Never fails.
    QFuture<void> init();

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

private:
    QFuture<void> persist();
    QFuture<void> writeNow();

    QList<AiProviderConfig> m_configs; // one per kind, in declaration order
    AiProviderType m_active = AiProviderType::groq;
    QFuture<void> m_saveTail;
};
