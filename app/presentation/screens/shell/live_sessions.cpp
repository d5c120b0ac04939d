#include "presentation/screens/shell/live_sessions.h"

#include "presentation/providers/active_session_provider.h"

namespace LiveSessions {

PaletteSessions forPalette(ActiveSessionProvider &registry) {
    PaletteSessions out;
    for (const ActiveDbSession &s : registry.sessions()) out.db.push_back(s.profile);
    for (const QString &id : registry.activeSshProfileIds()) {
        const auto tabs = registry.getSshTabs(id);
        if (!tabs || tabs->isEmpty()) continue;
        bool connected = false;
        for (const auto &t : *tabs) connected = connected || (t && t->isConnected());
        out.ssh.push_back({tabs->first()->profile(), connected});
    }
    return out;
}

int liveCount(ActiveSessionProvider &registry) {
    int sshHosts = 0;
    for (const QString &id : registry.activeSshProfileIds()) {
        const auto tabs = registry.getSshTabs(id);
        if (tabs && !tabs->isEmpty()) ++sshHosts;
    }
    return registry.databaseSessionCount() + sshHosts + registry.sftpSessionCount();
}

} // namespace LiveSessions
