#include "domain/services/local_terminal/font_prefs.h"

#include <algorithm>

#include "core/utils/json.h"

namespace lterm {

QString FontPrefs::toText() const {
    Json j = Json::object();
    j["size"] = double(size); // a double, so 14 is written 14.0
    j["font"] = font.toStdString();
    return QString::fromStdString(j.dump());
}

std::optional<FontPrefs> FontPrefs::parse(const QString &text) {
    const Json j = Json::parse(text.toStdString(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    FontPrefs out;
    if (const auto size = j.find("size"); size != j.end()) {
        if (!size->is_number()) return std::nullopt;
        out.size = std::clamp(size->get<double>(), kMinSize, kMaxSize);
    }
    if (const auto font = j.find("font"); font != j.end()) {
        const QString key = font->is_string() ? QString::fromStdString(font->get<std::string>()) : QString::fromStdString(font->dump());
        out.font = isFontKey(key) ? key : kSystem;
    }
    return out;
}

double FontPrefs::stepped(double size, int step) {
    if (step == 0) return kDefaultSize;
    return std::clamp(size + step, kMinSize, kMaxSize);
}

const QList<FontChoice> &fontChoices() {
    static const QList<FontChoice> choices = {
        {QStringLiteral("system"), QStringLiteral("Sistem (Menlo / Consolas)"), QString()},
        {QStringLiteral("jetbrains"), QStringLiteral("JetBrains Mono"), QStringLiteral("JetBrains Mono")},
        {QStringLiteral("source"), QStringLiteral("Source Code Pro"), QStringLiteral("Source Code Pro")},
        {QStringLiteral("fira"), QStringLiteral("Fira Code"), QStringLiteral("Fira Code")},
        {QStringLiteral("ibm"), QStringLiteral("IBM Plex Mono"), QStringLiteral("IBM Plex Mono")},
    };
    return choices;
}

bool isFontKey(const QString &key) {
    const auto &all = fontChoices();
    return std::any_of(all.begin(), all.end(), [&](const FontChoice &c) { return c.key == key; });
}

} // namespace lterm
