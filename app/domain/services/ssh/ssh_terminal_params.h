#pragma once
// The login of an SSH terminal session, which connects by itself rather than through
// SshConnector: endpoint sshHost and sshPort when useSsh (no sshHost: AppException
// "SSH host tidak terkonfigurasi."), else host and port, whatever the engine; user
// sshUsername, else username; the password sshPassword, else password, answered whenever the
// server asks, also when it is empty; keys whenever useSshKey, read once the TCP connection
// stands. 15 s for the TCP connect and each wait of the handshake and login.
#include "domain/services/ssh/ssh_client.h"

class ConnectionProfile;

class SshTerminalParams {
public:
    static SshConnectParams fromProfile(const ConnectionProfile &profile);
};
