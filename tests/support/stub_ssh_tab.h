#pragma once
// A terminal tab that never connects: its connected flag, its disposals and what it writes to
// the shell are the test's.
#include "core/utils/async.h"
#include "domain/services/ssh/ssh_terminal_session.h"

struct StubSshTab : SshTerminalSession {
    explicit StubSshTab(ConnectionProfile profile, bool connected = true, int index = 0)
        : SshTerminalSession(index, std::move(profile)), connected(connected) {
        setAttemptState(false, {});
    }
    void setState(bool connecting, const QString &error) { setAttemptState(connecting, error); }
    void output(const QByteArray &bytes) { receiveOutput(bytes); }
    bool isConnected() const override { return connected; }
    QFuture<void> dispose() override {
        ++disposes;
        return async::ready();
    }
    void writeToShell(const QByteArray &bytes) override {
        if (connected) written += bytes;
    }
    bool connected;
    int disposes = 0;
    QByteArray written; // what reached the shell
};
