#pragma once
// A saved vibe session: which SSH host to log in to, the project folder there, the AI coding
// tool to start in it, the local ports forwarded to the same ports on the host, and how the
// preview of the tool's web application is shown. The list of them is kept whole under
// "vibe_session_profiles" as one JSON array text that the backup file carries unchanged, so
// the layout toJson writes is a contract with it.
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/utils/json.h"

enum class VibeAiProvider { claude, codex, gemini, custom };

namespace VibeAi {
const QList<VibeAiProvider> &all();
QString id(VibeAiProvider provider);      // the stored form
QString label(VibeAiProvider provider);   // what screens show
QString command(VibeAiProvider provider); // typed into the remote shell; empty for custom
// The first provider whose id equals the text exactly; anything else, none too, is claude.
VibeAiProvider fromId(const std::optional<QString> &id);
} // namespace VibeAi

class VibeSessionProfile {
public:
    QString id;
    QString alias;
    QString sshProfileId;
    QString projectPath; // empty: stay in the login folder
    VibeAiProvider aiProvider = VibeAiProvider::claude;
    QString customCommand; // what custom types
    QList<int> forwardPorts{3000};
    std::optional<int> previewPort; // none: the first forward port
    std::optional<QString> customPreviewUrl;
    bool autoOpenPreview = true;
    bool useEmbeddedPreview = false;
    int sortOrder = 0;
    int usageCount = 0;
    std::optional<QDateTime> lastUsedAt; // local time
    int lastUsedMicros = 0;              // 0..999 beyond lastUsedAt's millisecond

    // A new profile with a fresh version-4 id for the given SSH host.
    static VibeSessionProfile create(const QString &sshProfileId);

    bool hasCustomPreviewUrl() const;
    int effectivePreviewPort() const;
    QString previewUrl() const;

    // The 14 keys in their fixed order, each present (null for none).
    Json toJson() const;
    // Throws AppException for a record that breaks the stored layout: no string id, or a key
    // holding another JSON type than the one written.
    static VibeSessionProfile fromJson(const Json &j);
};

// The store's own object: a live session and the screens read the one the form edits.
using VibeProfileRef = std::shared_ptr<VibeSessionProfile>;
