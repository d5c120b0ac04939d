#include "domain/models/vibe_session_profile.h"

#include <QUuid>
#include <limits>

#include "core/utils/json_strict.h"
#include "domain/models/iso_date_time.h"

namespace {
struct VibeAiRow {
    VibeAiProvider value;
    const char *id;
    const char *label;
    const char *command;
};
constexpr VibeAiRow kVibeAiRows[] = {
    {VibeAiProvider::claude, "claude", "Claude Code", "claude"},
    {VibeAiProvider::codex, "codex", "Codex", "codex"},
    {VibeAiProvider::gemini, "gemini", "Gemini", "gemini"},
    {VibeAiProvider::custom, "custom", "Custom", ""},
};
const VibeAiRow &vibeAiRow(VibeAiProvider p) {
    for (const auto &r : kVibeAiRows)
        if (r.value == p) return r;
    return kVibeAiRows[0];
}

QList<int> vibePorts(const Json &j) {
    const Json *v = json::strict::find(j, "forwardPorts");
    if (!v) return {3000};
    if (!v->is_array()) json::strict::typeError("forwardPorts", "an array");
    QList<int> out;
    for (const auto &e : *v) {
        if (!e.is_number_integer()) json::strict::typeError("forwardPorts", "an array of integers");
        const bool tooBig = e.is_number_unsigned() && e.get<quint64>() > quint64(std::numeric_limits<int>::max());
        const qint64 n = tooBig ? 0 : e.get<qint64>();
        if (tooBig || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            json::strict::typeError("forwardPorts", "an array of whole numbers");
        out << int(n);
    }
    return out;
}
} // namespace

const QList<VibeAiProvider> &VibeAi::all() {
    static const QList<VibeAiProvider> list{VibeAiProvider::claude, VibeAiProvider::codex, VibeAiProvider::gemini,
                                            VibeAiProvider::custom};
    return list;
}
QString VibeAi::id(VibeAiProvider p) { return QString::fromUtf8(vibeAiRow(p).id); }
QString VibeAi::label(VibeAiProvider p) { return QString::fromUtf8(vibeAiRow(p).label); }
QString VibeAi::command(VibeAiProvider p) { return QString::fromUtf8(vibeAiRow(p).command); }

VibeAiProvider VibeAi::fromId(const std::optional<QString> &id) {
    if (id)
        for (const auto &r : kVibeAiRows)
            if (*id == QLatin1String(r.id)) return r.value;
    return VibeAiProvider::claude;
}

VibeSessionProfile VibeSessionProfile::create(const QString &sshProfileId) {
    VibeSessionProfile p;
    p.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    p.sshProfileId = sshProfileId;
    return p;
}

bool VibeSessionProfile::hasCustomPreviewUrl() const { return customPreviewUrl && !customPreviewUrl->trimmed().isEmpty(); }

int VibeSessionProfile::effectivePreviewPort() const {
    if (previewPort) return *previewPort;
    if (!forwardPorts.isEmpty()) return forwardPorts.first();
    return 3000;
}

QString VibeSessionProfile::previewUrl() const {
    if (hasCustomPreviewUrl()) return customPreviewUrl->trimmed();
    return QStringLiteral("http://localhost:") + QString::number(effectivePreviewPort());
}

Json VibeSessionProfile::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["alias"] = alias;
    j["sshProfileId"] = sshProfileId;
    j["projectPath"] = projectPath;
    j["aiProvider"] = VibeAi::id(aiProvider);
    j["customCommand"] = customCommand;
    Json ports = Json::array();
    for (int p : forwardPorts) ports.push_back(p);
    j["forwardPorts"] = ports;
    j["previewPort"] = previewPort ? Json(*previewPort) : Json(nullptr);
    j["customPreviewUrl"] = customPreviewUrl ? Json(*customPreviewUrl) : Json(nullptr);
    j["autoOpenPreview"] = autoOpenPreview;
    j["useEmbeddedPreview"] = useEmbeddedPreview;
    j["sortOrder"] = sortOrder;
    j["usageCount"] = usageCount;
    // Local wall-clock time without a zone, as the stored layout has it.
    if (lastUsedAt && lastUsedAt->isValid()) {
        j["lastUsedAt"] = isoTime::format(lastUsedAt->toLocalTime(), lastUsedMicros);
    } else {
        j["lastUsedAt"] = nullptr;
    }
    return j;
}

VibeSessionProfile VibeSessionProfile::fromJson(const Json &j) {
    namespace s = json::strict;
    if (!j.is_object()) throw AppException(QStringLiteral("type error: a vibe session is not an object"));
    VibeSessionProfile p;
    p.id = s::requiredText(j, "id");
    p.alias = s::optionalText(j, "alias").value_or(QString());
    p.sshProfileId = s::optionalText(j, "sshProfileId").value_or(QString());
    p.projectPath = s::optionalText(j, "projectPath").value_or(QString());
    p.aiProvider = VibeAi::fromId(s::optionalText(j, "aiProvider"));
    p.customCommand = s::optionalText(j, "customCommand").value_or(QString());
    p.forwardPorts = vibePorts(j);
    p.previewPort = s::optionalInt(j, "previewPort");
    p.customPreviewUrl = s::optionalText(j, "customPreviewUrl");
    p.autoOpenPreview = s::boolOr(j, "autoOpenPreview", true);
    p.useEmbeddedPreview = s::boolOr(j, "useEmbeddedPreview", false);
    p.sortOrder = s::optionalInt(j, "sortOrder").value_or(0);
    p.usageCount = s::optionalInt(j, "usageCount").value_or(0);
    if (const auto text = s::optionalText(j, "lastUsedAt")) {
        if (const auto parsed = isoTime::parse(*text)) {
            p.lastUsedAt = parsed->time.toLocalTime();
            p.lastUsedMicros = parsed->micros;
        }
    }
    return p;
}
