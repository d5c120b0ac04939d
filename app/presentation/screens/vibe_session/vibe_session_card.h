#pragma once
// What one saved vibe session's card shows beyond its profile: the SSH line and the state of
// its live session, the AI tool's icon and colour, and the texts and colour that state takes.
// The card itself is painted by VibeListBody.
#include <QColor>
#include <QString>

#include "domain/models/vibe_session_profile.h"

namespace VibeList {

struct CardState {
    QString sshLabel;
    bool live = false;
    bool connecting = false;
    bool failed = false;
};

// The icon and colour of each AI tool.
struct ProviderVisual {
    QString icon;
    QColor color;
    static ProviderVisual of(VibeAiProvider provider);
};

QColor statusColor(const CardState &state);
QString badgeText(const CardState &state); // empty when not live
QString launchText(const CardState &state);

} // namespace VibeList
