#include "domain/services/ssh/ssh_terminal_params.h"

#include "domain/models/connection_profile.h"
#include "domain/services/ssh/ssh_login.h"

SshConnectParams SshTerminalParams::fromProfile(const ConnectionProfile &profile) {
    SshLoginAddress a;
    if (profile.useSsh) {
        if (!profile.sshHost) throw AppException(QStringLiteral("SSH host tidak terkonfigurasi."));
        a.host = *profile.sshHost;
        a.port = profile.sshPort;
    } else {
        a.host = profile.host;
        a.port = profile.port;
    }
    a.username = profile.sshUsername.value_or(profile.username);
    a.password = profile.sshPassword.value_or(profile.password);
    return SshLogin::record(a, profile, SshPasswordUse::always, SshKeyLoading::afterConnect);
}
