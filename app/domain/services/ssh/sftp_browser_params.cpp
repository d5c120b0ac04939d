#include "domain/services/ssh/sftp_browser_params.h"

#include "domain/models/connection_profile.h"
#include "domain/services/ssh/ssh_connector.h"
#include "domain/services/ssh/ssh_login.h"

SshConnectParams SftpBrowserParams::fromProfile(const ConnectionProfile &profile) {
    // The connector's address; the password always answered; the key as for every other user.
    SshConnectParams p = SshConnector::paramsFor(profile);
    const SshLoginAddress a{p.host, p.port, p.username, p.password};
    return SshLogin::record(a, profile, SshPasswordUse::always, SshKeyLoading::afterConnect);
}
