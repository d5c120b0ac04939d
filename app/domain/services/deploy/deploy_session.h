#pragma once
// One SSH connection to a deploy target's server, opened from the target's SshProfile on a
// client of its own (not SshConnector: a deploy reaches its server through the profile alone),
// and the deploy operations built on remote commands: preflight, the env file, clone, the
// pipeline, the health check, rollback and the incoming changes.
//
// Every operation is one command text the server's shell runs. Values of ours (paths, URLs,
// branches, commits) go in as single-quoted words; user-written steps run as written, with
// "{branch}" replaced, but only by a branch made of plain characters (see branchIsPlain): any
// other branch leaves the step unrun with exit code -1 and a stderr text of ours.
//
// Threads. Output chunks, the step callbacks and every future's outcome arrive on the
// application's (GUI) thread, in the order they happened: a chunk always before the result of
// its command. The composite operations wait for their commands on a worker of their own, so
// the GUI thread must keep its event loop running (never block on these futures).
//
// Limits. The TCP connect, the key exchange and the login wait at most connectTimeoutSeconds
// (15 s) and the host key follows the application's rule (KnownHostsStore and HostKeyPrompt):
// a first-seen key is asked about, a changed one ends the attempt. Output is decoded per
// stream as UTF-8, a character split between chunks kept whole; bytes that are not UTF-8
// become U+FFFD. No log line or error text carries the password, the passphrase or key text.
#include <QFuture>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "domain/models/deploy_config.h"
#include "domain/models/ssh_profile.h"
#include "domain/services/deploy/deploy_remote_text.h"

class HostKeyPrompt;
class KnownHostsStore;

struct DeploySessionOptions {
    std::shared_ptr<KnownHostsStore> knownHosts;  // none: the application's
    std::shared_ptr<HostKeyPrompt> hostKeyPrompt; // none: the application's
    int connectTimeoutSeconds = 15;
};

class DeploySession {
public:
    using OnLine = std::function<void(const QString &)>;
    using OnStepStart = std::function<void(const DeployStep &)>;
    using OnStepDone = std::function<void(const DeployStep &, int)>;

    DeploySession(SshProfile profile, DeployConfig config, DeploySessionOptions options = {});
    ~DeploySession(); // disposes
    DeploySession(const DeploySession &) = delete;
    DeploySession &operator=(const DeploySession &) = delete;

    const SshProfile &profile() const { return m_profile; }
    const DeployConfig &config() const { return m_config; }

    // Completes once logged in; nothing to do when a client exists. A failed attempt drops its
    // client, so the session can be thrown away (or tried again).
    QFuture<void> connect();
    // A client exists and its connection has not ended (the server may have dropped it).
    bool isConnected() const;
    // Ends with the connection: failed with the reason when it was lost, finished after
    // dispose. Fails with StateError without a client.
    QFuture<void> ended() const;

    // A new channel per command; several may run at once. StateError "SSH belum terkoneksi"
    // before connect and after dispose.
    QFuture<ExecResult> exec(const QString &command, OnLine onLine = {});
    QFuture<ExecResult> execInProject(const QString &command, OnLine onLine = {});
    QFuture<QString> currentBranch();
    QFuture<QString> currentSha();

    // The checks in order; a folder that is not a repository ends the list at once.
    QFuture<QList<PreflightResult>> preflight();
    QFuture<DeployEnvMap> readRemoteEnv();
    static DeployEnvMap parseEnv(const QString &text) { return DeployRemoteText::parseEnv(text); }
    static DeployEnvDiff diffEnv(const DeployEnvMap &local, const DeployEnvMap &server) {
        return DeployRemoteText::diffEnv(local, server);
    }
    static QString repoPathFromUrl(const QString &url) { return DeployRemoteText::repoPathFromUrl(url); }
    static QString _firstLine(const QString &text) { return DeployRemoteText::firstLine(text); }

    // StateError "Repo URL kosong — link dulu repo di config." without a repository URL.
    QFuture<ExecResult> cloneRepo(OnLine onLine = {});
    // Enabled steps in order; false once a step fails that may not.
    QFuture<bool> runPipeline(OnLine onLine = {}, OnStepStart onStepStart = {}, OnStepDone onStepDone = {});
    QFuture<PreflightResult> healthCheck(OnLine onLine = {});
    // A hard reset to the commit, then every restart, reload or "up -d" step (exit codes not
    // looked at); the reset's result.
    QFuture<ExecResult> rollbackTo(const QString &commit, OnLine onLine = {});
    // "NO_CHANGES", or the incoming commits and changed files.
    QFuture<QString> fetchIncomingDiff();

    void dispose();

    struct Core;

private:
    SshProfile m_profile;
    DeployConfig m_config;
    DeploySessionOptions m_options;
    std::shared_ptr<Core> d;
};
