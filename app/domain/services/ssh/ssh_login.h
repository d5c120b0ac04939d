#pragma once
// The one builder of SSH login records from a saved profile, for every user of SSH: the SSH
// terminal (and the forwards on its client), the SFTP manager's panels, the SFTP browser, the
// connector (SFTP picker sheet, remote workspace), the hub and the database tunnels. Each user
// says where it connects and as whom (its own address rule, SshLoginAddress); the builder adds
// the credentials the same way for all of them, so a login that works in one works in every
// other: the key whenever useSshKey and sshPrivateKey is not empty, as a key file path or
// pasted text, encrypted or not, with sshKeyPassphrase (SshKeyResolver::resolveForSsh), and
// 15 s for the TCP connect and each wait of the handshake and login.
#include <QString>
#include <optional>

#include "domain/services/ssh/ssh_connect_params.h"

class ConnectionProfile;

struct SshLoginAddress {
    QString host;
    int port = 22;
    QString username;
    QString password;
};

namespace SshLogin {

SshConnectParams record(const SshLoginAddress &address, const ConnectionProfile &profile, SshPasswordUse passwordUse,
                        SshKeyLoading keyLoading);

// A remote desktop entry's own SSH fields: the password offered always (also when empty), the
// PEM key text without passphrase imported before any network traffic, so a key that does not
// import fails the attempt without opening a connection.
SshConnectParams record(const SshLoginAddress &address, const std::optional<QString> &pemKey);

} // namespace SshLogin
