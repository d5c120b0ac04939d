#pragma once
#include <QString>
#include <memory>
#include <utility>

#include "core/utils/app_exception.h"

class KnownHostsStore;

// A failure of an SSH step; the stage lets callers word their own messages (the connection
// test tells an unreachable host from a failed login).
class SshException : public AppException {
public:
    enum class Stage { Connect, KeyResolution, HostKey, Authentication, Channel, Session };
    SshException(Stage stage, QString message) : AppException(std::move(message)), m_stage(stage) {}
    Stage stage() const { return m_stage; }
    void raise() const override { throw *this; }
    SshException *clone() const override { return new SshException(*this); }

private:
    Stage m_stage;
};

// What a changed host key refusal knows: both keys and the store that holds the old one, so a
// screen can offer to forget it (KnownHostsStore::forget) and connect again.
struct SshHostKeyChange {
    QString host;
    int port = 22;
    QString storedType, storedFingerprint;
    QString offeredType, offeredFingerprint;
    std::shared_ptr<KnownHostsStore> store;
};

// The refusal of a host whose key differs from the stored one; the connection ended before login.
class SshHostKeyChanged : public SshException {
public:
    SshHostKeyChanged(QString message, SshHostKeyChange change)
        : SshException(Stage::HostKey, std::move(message)), m_change(std::move(change)) {}
    const SshHostKeyChange &change() const { return m_change; }
    void raise() const override { throw *this; }
    SshHostKeyChanged *clone() const override { return new SshHostKeyChanged(*this); }

private:
    SshHostKeyChange m_change;
};
