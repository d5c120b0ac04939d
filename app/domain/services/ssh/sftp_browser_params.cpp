#include "domain/services/ssh/sftp_browser_params.h"

#include "domain/models/connection_profile.h"

SshConnectParams SftpBrowserParams::fromProfile(const ConnectionProfile &profile) {
    SshConnectParams p;
    if (profile.isSshOnly()) {
        p.host = profile.host;
        p.port = profile.port;
        p.username = profile.username;
        p.password = profile.password;
    } else {
        p.host = profile.sshHost.value_or(profile.host);
        p.port = profile.sshPort;
        p.username = profile.sshUsername.value_or(profile.username);
        p.password = profile.sshPassword.value_or(profile.password);
    }
    p.passwordUse = SshPasswordUse::always;
    if (profile.useSshKey && profile.sshPrivateKey && !profile.sshPrivateKey->isEmpty()) {
        p.privateKey = SshKeyResolver::normalizePem(*profile.sshPrivateKey);
        p.keyDecoding = SshKeyDecoding::pemTextOnly;
    }
    p.keyLoading = SshKeyLoading::afterConnect;
    p.connectTimeoutSeconds = 15;
    return p;
}
