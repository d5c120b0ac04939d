#pragma once
// The login of the simple SFTP browser when it connects by itself rather than through
// SshConnector: endpoint host and port for "SSH Only", else sshHost (else host) and sshPort;
// user and password likewise (sshUsername/sshPassword, else username/password). The password
// is answered whenever the server asks, also when it is empty. A key only when useSshKey and
// sshPrivateKey is not empty, and only as pasted PEM text: the text is put in line form
// (SshKeyResolver::normalizePem, not trimmed first) and decoded without a passphrase once the
// TCP connection stands, so a key file path or an encrypted key fails with the decoder's own
// text. 15 s for the TCP connect and each wait of the handshake and login.
#include "domain/services/ssh/ssh_client.h"

class ConnectionProfile;

class SftpBrowserParams {
public:
    static SshConnectParams fromProfile(const ConnectionProfile &profile);
};
