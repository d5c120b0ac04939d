#include "presentation/screens/quick_commands/quick_command_servers.h"

#include "core/utils/store_registry.h"
#include "domain/models/ssh_profile.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/ssh_profile_provider.h"

namespace QuickCommandServers {

QList<ConnectionProfile> list() {
    QList<ConnectionProfile> out;
    for (const SshProfile &p : stores<SshProfileProvider>().profiles()) out.append(p.toConnectionProfile());
    for (const ConnectionProfile &p : stores<ConnectionProvider>().profiles())
        if (p.isSshOnly() || p.useSsh) out.append(p);
    return out;
}

QString shownHost(const ConnectionProfile &server) {
    if (server.isSshOnly() || !server.sshHost) return server.host;
    return *server.sshHost;
}

int shownPort(const ConnectionProfile &server) { return server.isSshOnly() ? server.port : server.sshPort; }

QString title(const ConnectionProfile &server) { return server.alias.isEmpty() ? shownHost(server) : server.alias; }

QString address(const ConnectionProfile &server) {
    return shownHost(server) + QLatin1Char(':') + QString::number(shownPort(server));
}

} // namespace QuickCommandServers
