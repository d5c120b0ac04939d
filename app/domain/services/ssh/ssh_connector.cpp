#include "domain/services/ssh/ssh_connector.h"

#include "domain/models/connection_profile.h"

SshConnectParams SshConnector::paramsFor(const ConnectionProfile &profile) {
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
    p.passwordUse = SshPasswordUse::whenNotEmpty;
    if (profile.useSshKey && profile.sshPrivateKey && !profile.sshPrivateKey->isEmpty()) {
        p.privateKey = *profile.sshPrivateKey;
        p.keyPassphrase = profile.sshKeyPassphrase.value_or(QString());
    }
    p.keyLoading = SshKeyLoading::beforeConnect;
    p.connectTimeoutSeconds = 15;
    return p;
}

QFuture<std::shared_ptr<SshClient>> SshConnector::connectFromProfile(const ConnectionProfile &profile) {
    return SshClient::connectTo(paramsFor(profile));
}
