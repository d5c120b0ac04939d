#include "domain/services/ssh/ssh_login.h"

#include "domain/models/connection_profile.h"

namespace SshLogin {

SshConnectParams record(const SshLoginAddress &address, const ConnectionProfile &profile, SshPasswordUse passwordUse,
                        SshKeyLoading keyLoading) {
    SshConnectParams p;
    p.host = address.host;
    p.port = address.port;
    p.username = address.username;
    p.password = address.password;
    p.passwordUse = passwordUse;
    if (profile.useSshKey && profile.sshPrivateKey && !profile.sshPrivateKey->isEmpty()) {
        p.privateKey = *profile.sshPrivateKey;
        p.keyPassphrase = profile.sshKeyPassphrase.value_or(QString());
    }
    p.keyDecoding = SshKeyDecoding::resolve;
    p.keyLoading = keyLoading;
    p.connectTimeoutSeconds = 15;
    return p;
}

SshConnectParams record(const SshLoginAddress &address, const std::optional<QString> &pemKey) {
    SshConnectParams p;
    p.host = address.host;
    p.port = address.port;
    p.username = address.username;
    p.password = address.password;
    p.passwordUse = SshPasswordUse::always;
    if (pemKey && !pemKey->isEmpty()) p.privateKey = *pemKey;
    p.keyDecoding = SshKeyDecoding::pemTextOnly;
    p.keyLoading = SshKeyLoading::beforeConnect;
    p.connectTimeoutSeconds = 15;
    return p;
}

} // namespace SshLogin
