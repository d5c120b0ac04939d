#include "domain/services/ssh/sftp_browser_params.h"

#include "domain/models/connection_profile.h"
#include "domain/services/ssh/ssh_connector.h"

SshConnectParams SftpBrowserParams::fromProfile(const ConnectionProfile &profile) {
    // The same address and login as every other entry; the browser's own rules for the rest.
    SshConnectParams p = SshConnector::paramsFor(profile);
    p.passwordUse = SshPasswordUse::always;
    p.keyPassphrase.clear();
    if (!p.privateKey.isEmpty()) {
        p.privateKey = SshKeyResolver::normalizePem(p.privateKey);
        p.keyDecoding = SshKeyDecoding::pemTextOnly;
    }
    p.keyLoading = SshKeyLoading::afterConnect;
    return p;
}
