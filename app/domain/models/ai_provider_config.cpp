#include "domain/models/ai_provider_config.h"

namespace AiProviders {

const QList<AiProviderType> &all() {
    static const QList<AiProviderType> kinds{AiProviderType::gemini, AiProviderType::claude, AiProviderType::openai,
                                             AiProviderType::groq};
    return kinds;
}

QString name(AiProviderType type) {
    switch (type) {
    case AiProviderType::claude: return QStringLiteral("claude");
    case AiProviderType::openai: return QStringLiteral("openai");
    case AiProviderType::groq: return QStringLiteral("groq");
    case AiProviderType::gemini: break;
    }
    return QStringLiteral("gemini");
}

AiProviderType fromName(const QString &text) {
    for (AiProviderType t : all())
        if (name(t) == text) return t;
    return AiProviderType::gemini;
}

QString displayName(AiProviderType type) {
    switch (type) {
    case AiProviderType::claude: return QStringLiteral("Anthropic Claude");
    case AiProviderType::openai: return QStringLiteral("OpenAI / ChatGPT");
    case AiProviderType::groq: return QStringLiteral("Groq (LLaMA / Gemma)");
    case AiProviderType::gemini: break;
    }
    return QStringLiteral("Google Gemini");
}

QString glyph(AiProviderType type) {
    switch (type) {
    case AiProviderType::claude: return QStringLiteral("◆");
    case AiProviderType::openai: return QStringLiteral("⬡");
    case AiProviderType::groq: return QStringLiteral("⚡");
    case AiProviderType::gemini: break;
    }
    return QStringLiteral("✦");
}

QRgb accentColor(AiProviderType type) {
    switch (type) {
    case AiProviderType::claude: return 0xFFD97706;
    case AiProviderType::openai: return 0xFF10A37F;
    case AiProviderType::groq: return 0xFFF97316;
    case AiProviderType::gemini: break;
    }
    return 0xFF4285F4;
}

const QStringList &builtInModels(AiProviderType type) {
    static const QStringList gemini{"gemini-2.0-flash", "gemini-1.5-pro", "gemini-1.5-flash"};
    static const QStringList claude{"claude-3-5-sonnet-20241022", "claude-3-5-haiku-20241022", "claude-3-opus-20240229"};
    static const QStringList openai{"gpt-4o", "gpt-4o-mini", "gpt-4-turbo", "gpt-3.5-turbo"};
    static const QStringList groq{"meta-llama/llama-4-scout-17b-16e-instruct",
                                  "meta-llama/llama-4-maverick-17b-128e-instruct",
                                  "llama-3.3-70b-versatile",
                                  "llama-3.1-8b-instant",
                                  "gemma2-9b-it",
                                  "mixtral-8x7b-32768"};
    switch (type) {
    case AiProviderType::claude: return claude;
    case AiProviderType::openai: return openai;
    case AiProviderType::groq: return groq;
    case AiProviderType::gemini: break;
    }
    return gemini;
}

QString defaultModel(AiProviderType type) { return builtInModels(type).first(); }

} // namespace AiProviders

AiProviderConfig::AiProviderConfig(AiProviderType t) : type(t), model(AiProviders::defaultModel(t)) {}

AiProviderConfig AiProviderConfig::copyWith(std::optional<QString> newKey, std::optional<QString> newModel,
                                            std::optional<QStringList> newCustom) const {
    AiProviderConfig c = *this;
    if (newKey) c.apiKey = *newKey;
    if (newModel) c.model = *newModel;
    if (newCustom) c.customModels = *newCustom;
    return c;
}

QStringList AiProviderConfig::availableModels() const {
    QStringList out = AiProviders::builtInModels(type);
    for (const QString &m : customModels)
        if (!out.contains(m)) out << m;
    if (!model.isEmpty() && !out.contains(model)) out << model;
    return out;
}

Json AiProviderConfig::toJson() const {
    Json j = Json::object();
    j["type"] = AiProviders::name(type);
    j["apiKey"] = apiKey;
    j["model"] = model;
    j["temperature"] = temperature;
    j["customModels"] = customModels;
    return j;
}

AiProviderConfig AiProviderConfig::fromJson(const Json &j) {
    AiProviderConfig c(AiProviders::fromName(json::str(j, "type")));
    c.apiKey = json::str(j, "apiKey");
    if (j.is_object() && j.contains("model") && j["model"].is_string())
        c.model = QString::fromStdString(j["model"].get<std::string>());
    c.temperature = json::number(j, "temperature", 0.7);
    c.customModels.clear();
    if (j.is_object() && j.contains("customModels") && j["customModels"].is_array()) {
        for (const Json &e : j["customModels"]) {
            const QString text = e.is_string() ? QString::fromStdString(e.get<std::string>()) : QString::fromStdString(e.dump());
            if (!text.trimmed().isEmpty()) c.customModels << text;
        }
    }
    return c;
}
