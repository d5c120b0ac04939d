#pragma once
// The shared entry to SSH for the tools that need a plain client (commands, SFTP, forwards):
// the loopback tunnel, the remote path picker and the remote tools of other subsystems. It
// takes a saved connection profile: an "SSH Only" host or a database connection that reaches
// its server through an SSH host.
//
//   SshConnector::connectFromProfile(profile).then(this, [](std::shared_ptr<SshClient> c) { ... });
//
// Endpoint: "SSH Only" (exact text): host and port; otherwise sshHost (else host) and sshPort.
// Login: "SSH Only": username and password; otherwise sshUsername (else username) and
// sshPassword (else password). An empty password counts as none. Keys only when useSshKey and
// sshPrivateKey is not empty, resolved before any network traffic, so a bad key never
// reaches the network. 15 s for the TCP connect and each wait of the handshake and login.
// The host key is checked as for every SSH connection. Failures reach the caller unchanged;
// the caller owns and closes the client.
#include <QFuture>
#include <memory>

#include "domain/services/ssh/ssh_client.h"

class ConnectionProfile;

class SshConnector {
public:
    static QFuture<std::shared_ptr<SshClient>> connectFromProfile(const ConnectionProfile &profile);
    // The login connectFromProfile uses.
    static SshConnectParams paramsFor(const ConnectionProfile &profile);
};
