#include "domain/services/ssh/ssh_connector.h"

#include "domain/models/connection_profile.h"
#include "domain/services/ssh/ssh_login.h"

SshConnectParams SshConnector::paramsFor(const ConnectionProfile &profile) {
    SshLoginAddress a;
    if (profile.isSshOnly())
        a = {profile.host, profile.port, profile.username, profile.password};
    else
        a = {profile.sshHost.value_or(profile.host), profile.sshPort, profile.sshUsername.value_or(profile.username),
             profile.sshPassword.value_or(profile.password)};
    return SshLogin::record(a, profile, SshPasswordUse::whenNotEmpty, SshKeyLoading::beforeConnect);
}

QFuture<std::shared_ptr<SshClient>> SshConnector::connectFromProfile(const ConnectionProfile &profile) {
    return SshClient::connectTo(paramsFor(profile));
}
