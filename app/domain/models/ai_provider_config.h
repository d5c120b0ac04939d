#pragma once
// The AI provider kinds and the settings of one kind (key, model, temperature and the model
// ids the user added). Stored as the members of "ai_provider_configs".
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/utils/json.h"

enum class AiProviderType { gemini, claude, openai, groq };

namespace AiProviders {
const QList<AiProviderType> &all();
QString name(AiProviderType type); // the value name, "gemini"
// A name of no kind reads as gemini.
AiProviderType fromName(const QString &name);
QString displayName(AiProviderType type); // "Google Gemini"
QString glyph(AiProviderType type);       // "✦"
QRgb accentColor(AiProviderType type);
// The built-in model ids; the first is the kind's default model.
const QStringList &builtInModels(AiProviderType type);
QString defaultModel(AiProviderType type);
} // namespace AiProviders

class AiProviderConfig {
public:
    explicit AiProviderConfig(AiProviderType type = AiProviderType::gemini);

    AiProviderType type;
    QString apiKey;
    QString model;
    double temperature = 0.7;
    QStringList customModels;

    AiProviderConfig copyWith(std::optional<QString> apiKey, std::optional<QString> model = std::nullopt,
                              std::optional<QStringList> customModels = std::nullopt) const;
    // Built-in models, then the custom ones not yet listed, then the current model when not empty
    // and not yet listed.
    QStringList availableModels() const;
    QRgb accentColor() const { return AiProviders::accentColor(type); }

    Json toJson() const;
    static AiProviderConfig fromJson(const Json &j);
    bool operator==(const AiProviderConfig &o) const = default;
};
