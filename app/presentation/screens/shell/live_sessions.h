#pragma once
// What the home shell reads of the registry of live sessions: the sessions the command palette
// lists, and the counts the home pages show.
#include "presentation/screens/shell/command_palette_dialog.h"

class ActiveSessionProvider;

namespace LiveSessions {
// Open database sessions, then one entry per SSH host with terminal tabs (connected when one
// of its tabs is), in registry order.
PaletteSessions forPalette(ActiveSessionProvider &registry);
// Database sessions + SSH hosts with terminal tabs + SFTP clients (vibe sessions not counted).
int liveCount(ActiveSessionProvider &registry);
} // namespace LiveSessions
