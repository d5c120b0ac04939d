#include "domain/services/ssh/ssh_terminal_params.h"

#include "domain/models/connection_profile.h"

SshConnectParams SshTerminalParams::fromProfile(const ConnectionProfile &profile) {
    SshConnectParams p;
    if (profile.useSsh) {
        if (!profile.sshHost) throw AppException(QStringLiteral("SSH host tidak terkonfigurasi."));
        p.host = *profile.sshHost;
        p.port = profile.sshPort;
    } else {
        p.host = profile.host;
        p.port = profile.port;
    }
    p.username = profile.sshUsername.value_or(profile.username);
    p.password = profile.sshPassword.value_or(profile.password);
    p.passwordUse = SshPasswordUse::always;
    if (profile.useSshKey) {
        p.privateKey = profile.sshPrivateKey.value_or(QString());
        p.keyPassphrase = profile.sshKeyPassphrase.value_or(QString());
    }
    p.keyLoading = SshKeyLoading::afterConnect;
    p.connectTimeoutSeconds = 15;
    return p;
}
