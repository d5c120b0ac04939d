#pragma once
// What SshClient::connect needs: where, who, how to log in, and the limits.
#include <QList>
#include <QString>
#include <memory>

#include "domain/services/ssh/ssh_key_resolver.h"

class HostKeyPrompt;
class KnownHostsStore;

// When the password is offered to the server (password and keyboard-interactive login).
enum class SshPasswordUse {
    never,
    whenNotEmpty, // an empty password counts as none
    always,       // also the empty text
};

// When privateKey is read and parsed.
enum class SshKeyLoading {
    afterConnect,  // once the server answered, before its host key is checked
    beforeConnect, // before any network traffic: a bad key never reaches the network
};

// How privateKey is read.
enum class SshKeyDecoding {
    resolve,      // SshKeyResolver::resolveForSsh: a key file path or pasted text, with keyPassphrase
    pemTextOnly,  // SshKeyResolver::decodePemText: the text as it is, with keyPassphrase when not empty
};

struct SshConnectParams {
    QString host;
    int port = 22;
    QString username;
    QString password;
    SshPasswordUse passwordUse = SshPasswordUse::whenNotEmpty;
    QString privateKey;         // pasted key text or a key file path; empty: no key
    QString keyPassphrase;      // empty: none
    QList<SshKeyPair> keyPairs; // keys resolved already, offered before privateKey's
    SshKeyLoading keyLoading = SshKeyLoading::afterConnect;
    SshKeyDecoding keyDecoding = SshKeyDecoding::resolve;
    int connectTimeoutSeconds = 15;               // 0: 15
    int requestTimeoutMs = 30000;                 // 0: 30000
    std::shared_ptr<HostKeyPrompt> hostKeyPrompt; // none: HostKeyPrompt::defaultInstance()
    std::shared_ptr<KnownHostsStore> knownHosts;  // none: KnownHostsStore::instance()
};
