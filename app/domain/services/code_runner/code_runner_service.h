#pragma once
// Runs a program over SSH on a saved host or through Glot, Judge0 CE or a Piston instance.
// Every call completes with a CodeExecutionResult, never with a failure: errors become a result
// with exit code -1 and the error text as standard error. No state is kept between calls; the
// service holds only its settings (the services' addresses and the limits).
//
// SSH runs write the program into a private folder made by mktemp -d on the host (never a
// predictable name in the shared /tmp) and remove it after the run, whatever its result. A given
// open client (a terminal tab's) is used and left open; otherwise the run connects with the
// profile's own credentials and closes its client at the end.
//
// HTTP calls run on the calling thread's event loop (the UI thread) with a total deadline.
#include <QFuture>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/code_execution_result.h"
#include "domain/services/code_runner/code_runner_settings.h"

class ConnectionProfile;
class SshClient;
class HostKeyPrompt;
class KnownHostsStore;
struct SshConnectParams;

class CodeRunnerService {
public:
    explicit CodeRunnerService(CodeRunnerSettings settings = {});

    const CodeRunnerSettings &settings() const { return m_settings; }

    QFuture<CodeExecutionResult> runViaSsh(const QString &code, std::shared_ptr<SshClient> client, const QString &languageId,
                                           const ConnectionProfile &profile,
                                           const std::optional<QString> &input = std::nullopt) const;
    QFuture<CodeExecutionResult> runViaGlot(const QString &token, const QString &code, const QString &languageId,
                                            const std::optional<QString> &input = std::nullopt) const;
    QFuture<CodeExecutionResult> runViaJudge0(const QString &apiKey, const QString &code, const QString &languageId,
                                              const std::optional<QString> &input = std::nullopt) const;
    QFuture<CodeExecutionResult> runViaPiston(const QString &code, const QString &languageId, const QString &baseUrl,
                                              const std::optional<QString> &input = std::nullopt) const;

    // The connect record of a profile's host by the runner's own rule; throws AppException
    // "SSH host tidak dikonfigurasi" when the host is absent.
    static SshConnectParams sshParams(const ConnectionProfile &profile);

    // Test seams: the six-digit draw, and the host-key store and question of connections the
    // service opens itself (none: the application's).
    void setDraw(std::function<int()> draw) { m_draw = std::move(draw); }
    void setHostKeys(std::shared_ptr<KnownHostsStore> store, std::shared_ptr<HostKeyPrompt> prompt);

private:
    CodeRunnerSettings m_settings;
    std::function<int()> m_draw;
    std::shared_ptr<KnownHostsStore> m_knownHosts;
    std::shared_ptr<HostKeyPrompt> m_prompt;
};
