#pragma once
// The login of the simple SFTP browser when it connects by itself rather than through
// SshConnector: endpoint host and port for "SSH Only", else sshHost (else host) and sshPort;
// user and password likewise (sshUsername/sshPassword, else username/password). The password
// is answered whenever the server asks, also when it is empty. The key as for every SSH user
// (SshLogin: a path or pasted text, encrypted or not), read once the TCP connection stands.
// 15 s for the TCP connect and each wait of the handshake and login.
#include "domain/services/ssh/ssh_client.h"

class ConnectionProfile;

class SftpBrowserParams {
public:
    static SshConnectParams fromProfile(const ConnectionProfile &profile);
};
