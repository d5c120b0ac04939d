#include "presentation/screens/vibe_session/vibe_session_card.h"

#include "core/theme/app_theme.h"

namespace VibeList {

ProviderVisual ProviderVisual::of(VibeAiProvider provider) {
    switch (provider) {
    case VibeAiProvider::codex: return {QStringLiteral("terminal"), QColor(0x10, 0xA3, 0x7F)};
    case VibeAiProvider::gemini: return {QStringLiteral("auto_awesome_mosaic"), QColor(0x42, 0x85, 0xF4)};
    case VibeAiProvider::custom: return {QStringLiteral("smart_toy"), QColor(0x8B, 0x5C, 0xF6)};
    case VibeAiProvider::claude: break;
    }
    return {QStringLiteral("auto_awesome"), QColor(0xD9, 0x77, 0x57)};
}

QColor statusColor(const CardState &state) {
    if (state.failed) return AppTheme::colors().error;
    if (state.connecting) return QColor(0xF5, 0x9E, 0x0B);
    return QColor(0x10, 0xB9, 0x81);
}

QString badgeText(const CardState &state) {
    if (!state.live) return {};
    if (state.failed) return QStringLiteral("ERROR");
    if (state.connecting) return QStringLiteral("Connecting");
    return QStringLiteral("Active");
}

QString launchText(const CardState &state) { return state.live ? QStringLiteral("Resume") : QStringLiteral("Launch"); }

} // namespace VibeList
