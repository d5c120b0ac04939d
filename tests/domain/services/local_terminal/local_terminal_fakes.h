#pragma once
// Test backends of the local terminal: a pseudo-terminal that starts nothing (a fixed process
// id, writes recorded), a shell context that uses it, and an SSH session double whose connect
// the test settles.
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPromise>
#include <memory>

#include "domain/services/local_terminal/local_shell.h"
#include "domain/services/local_terminal/pane_ssh_session.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "domain/services/terminal/terminal_selection_controller.h"
#include "platform/pseudo_terminal.h"

namespace ltermtest {

struct FakePtyLog {
    QList<PtyLaunch> launches;
    QList<qint64> ended;
    qint64 nextPid = 50000;
};

class FakePty : public PseudoTerminal {
public:
    FakePty(qint64 pid, std::shared_ptr<FakePtyLog> log) : m_pid(pid), m_log(std::move(log)) {}
    qint64 processId() const override { return m_pid; }
    void write(const QByteArray &bytes) override { written += bytes; }
    void resize(int columns, int rows) override { size = {columns, rows}; }
    void setReading(bool) override {}
    void end() override { m_log->ended << m_pid; }
    QByteArray written;
    QPair<int, int> size{80, 24};

private:
    qint64 m_pid;
    std::shared_ptr<FakePtyLog> m_log;
};

// Panes that get pids 50000, 50001, ... and start no program.
inline lterm::LocalShellContext fakeContext(std::shared_ptr<FakePtyLog> log) {
    lterm::LocalShellContext c;
    c.environment = {{QStringLiteral("HOME"), QStringLiteral("/home/tester")}, {QStringLiteral("SHELL"), QStringLiteral("/bin/sh")}};
    c.fileExists = [](const QString &) { return true; };
    c.localeInstalled = [](const QString &) { return true; };
    c.start = [log](const PtyLaunch &launch) -> std::unique_ptr<PseudoTerminal> {
        log->launches << launch;
        return std::make_unique<FakePty>(log->nextPid++, log);
    };
    return c;
}

class FakeSshSession : public lterm::PaneSshSession {
public:
    TerminalEmulator *terminal() override { return &emulator; }
    TerminalSelectionController *selection() override { return &selectionController; }
    QFuture<void> connect() override {
        ++connects;
        pending = std::make_shared<QPromise<void>>();
        pending->start();
        return pending->future();
    }
    // Ends the pending connect.
    void settle(bool ok, const QString &error = {}) {
        connected = ok;
        shell = ok;
        errorMessage = error;
        pending->finish();
    }
    bool isConnected() const override { return connected; }
    QString errorText() const override { return errorMessage; }
    bool hasShell() const override { return shell; }
    void writeShell(const QByteArray &bytes) override { written += bytes; }
    void resize(int columns, int rows) override { resizes << QPair<int, int>{columns, rows}; }
    void dropConnection() override {
        ++drops;
        connected = false;
        shell = false;
    }
    void startRecording() override { recording = true; }
    void stopRecording() override { recording = false; }
    bool isRecording() const override { return recording; }
    QString recordedLog() const override { return record; }
    void dispose() override { ++disposes; }

    TerminalEmulator emulator;
    TerminalSelectionController selectionController;
    std::shared_ptr<QPromise<void>> pending;
    bool connected = false, shell = false, recording = false;
    QString errorMessage, record;
    QByteArray written;
    QList<QPair<int, int>> resizes;
    int connects = 0, drops = 0, disposes = 0;
};

// Installs a factory that hands out FakeSshSessions (kept in `made`) while it lives.
struct FakeSshFactory {
    FakeSshFactory() {
        lterm::paneSshSessionFactory() = [this](const ConnectionProfile &) -> std::unique_ptr<lterm::PaneSshSession> {
            auto s = std::make_unique<FakeSshSession>();
            made << s.get();
            return s;
        };
    }
    ~FakeSshFactory() { lterm::paneSshSessionFactory() = nullptr; }
    QList<FakeSshSession *> made;
};

} // namespace ltermtest
