#include "domain/services/code_runner/code_runner_service.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

#include "core/utils/app_exception.h"
#include "domain/models/connection_profile.h"
#include "domain/models/supported_language.h"
#include "domain/services/code_runner/code_runner_answers.h"
#include "domain/services/code_runner/code_runner_script.h"
#include "domain/services/ssh/ssh_client.h"

namespace {

using CodeRunPromise = std::shared_ptr<QPromise<CodeExecutionResult>>;

// One answer per promise, from whichever thread ends the run first.
struct CodeRunSettle {
    CodeRunPromise promise = std::make_shared<QPromise<CodeExecutionResult>>();
    std::shared_ptr<QMutex> mutex = std::make_shared<QMutex>();
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    void operator()(CodeExecutionResult r) const {
        QMutexLocker lock(mutex.get());
        if (*done) return;
        *done = true;
        promise->addResult(std::move(r));
        promise->finish();
    }
};

QString codeRunSshError(const QString &message) { return QStringLiteral("SSH Error: ") + message; }

QString codeRunExceptionText(QFuture<void> f) {
    try {
        f.waitForFinished();
        return {};
    } catch (const std::exception &e) {
        return displayMessage(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Posts JSON and reads the answer with a deadline over the whole call (a transfer time-out
// alone measures only silence).
void codeRunPost(const QUrl &url, const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body, int timeoutMs,
                 std::function<void(int status, QByteArray body, QString error)> done) {
    auto *nam = new QNetworkAccessManager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto &h : headers) request.setRawHeader(h.first, h.second);
    QNetworkReply *reply = nam->post(request, body);
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    auto timedOut = std::make_shared<bool>(false);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    deadline->start(timeoutMs);
    QObject::connect(reply, &QNetworkReply::finished, nam, [reply, nam, timedOut, timeoutMs, done = std::move(done)] {
        const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QByteArray answer = reply->readAll();
        QString error;
        if (*timedOut)
            error = QStringLiteral("request timed out after %1 ms").arg(timeoutMs);
        else if (!statusAttr.isValid())
            error = reply->errorString();
        reply->deleteLater();
        nam->deleteLater();
        done(statusAttr.isValid() && !*timedOut ? statusAttr.toInt() : 0, answer, error);
    });
}

QFuture<CodeExecutionResult> codeRunHttp(const QString &provider, const QUrl &url,
                                         const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body,
                                         int timeoutMs, const QString &errorPrefix,
                                         std::function<CodeExecutionResult(int, const QByteArray &)> read) {
    CodeRunSettle settle;
    settle.promise->start();
    QFuture<CodeExecutionResult> future = settle.promise->future();
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        settle(CodeExecutionResult::failure(provider, errorPrefix + QStringLiteral("invalid URL: ") + url.toString()));
        return future;
    }
    QElapsedTimer clock;
    clock.start();
    codeRunPost(url, headers, body, timeoutMs, [=](int status, const QByteArray &answer, const QString &error) {
        if (!error.isEmpty()) return settle(CodeExecutionResult::failure(provider, errorPrefix + error));
        CodeExecutionResult r = read(status, answer);
        if (r.exitCode != -1 || !r.isError) r.executionTime = codeRunElapsedMs(clock.nsecsElapsed() / 1000);
        settle(std::move(r));
    });
    return future;
}

} // namespace

CodeRunnerService::CodeRunnerService(CodeRunnerSettings settings) : m_settings(std::move(settings)) {
    m_draw = [] { return int(QRandomGenerator::global()->bounded(999999)); };
}

void CodeRunnerService::setHostKeys(std::shared_ptr<KnownHostsStore> store, std::shared_ptr<HostKeyPrompt> prompt) {
    m_knownHosts = std::move(store);
    m_prompt = std::move(prompt);
}

SshConnectParams CodeRunnerService::sshParams(const ConnectionProfile &profile) {
    SshConnectParams p;
    p.host = profile.useSsh ? profile.sshHost.value_or(QString()) : profile.host;
    p.port = profile.useSsh ? profile.sshPort : profile.port;
    if (p.host.trimmed().isEmpty()) throw AppException(QStringLiteral("Exception: SSH host tidak dikonfigurasi"));
    p.username = profile.sshUsername.value_or(profile.username);
    p.password = profile.sshPassword.value_or(profile.password);
    p.passwordUse = SshPasswordUse::always; // answered whenever the server asks
    if (profile.useSshKey && profile.sshPrivateKey && !profile.sshPrivateKey->isEmpty()) {
        QString key = *profile.sshPrivateKey;
        key.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        key.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        p.privateKey = key;
        p.keyPassphrase = profile.sshKeyPassphrase.value_or(QString());
    }
    p.keyDecoding = SshKeyDecoding::pemTextOnly;
    p.keyLoading = SshKeyLoading::afterConnect;
    p.connectTimeoutSeconds = 15;
    return p;
}

QFuture<CodeExecutionResult> CodeRunnerService::runViaSsh(const QString &code, std::shared_ptr<SshClient> client,
                                                          const QString &languageId, const ConnectionProfile &profile,
                                                          const std::optional<QString> &input) const {
    CodeRunSettle settle;
    settle.promise->start();
    QFuture<CodeExecutionResult> future = settle.promise->future();
    const SupportedLanguage &language = SupportedLanguages::select(languageId);
    const CodeRunScript script = codeRunScript(code, language, input, m_draw);
    const int limit = m_settings.sshRunTimeoutMs;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();

    auto run = [settle, clock, script, limit](std::shared_ptr<SshClient> c, bool owned) {
        auto out = std::make_shared<CodeRunUtf8Stream>();
        auto err = std::make_shared<CodeRunUtf8Stream>();
        SshExecOptions options;
        options.onStdOut = [out](const QByteArray &chunk) { out->append(chunk); };
        options.onStdErr = [err](const QByteArray &chunk) { err->append(chunk); };
        options.timeoutMs = limit;
        c->exec(script.text, options).then(QtFuture::Launch::Sync, [settle, clock, c, owned, out, err](QFuture<SshExecResult> f) {
            if (owned) c->close().then(QtFuture::Launch::Sync, [c] {});
            QString failure = codeRunExceptionText(QFuture<void>(f));
            if (!failure.isEmpty()) return settle(CodeExecutionResult::failure(QStringLiteral("ssh"), codeRunSshError(failure)));
            const auto stdOut = out->finish();
            const auto stdErr = err->finish();
            if (!stdOut || !stdErr)
                return settle(CodeExecutionResult::failure(
                    QStringLiteral("ssh"), codeRunSshError(QStringLiteral("FormatException: output is not valid UTF-8"))));
            CodeExecutionResult r;
            r.provider = QStringLiteral("ssh");
            r.stdout_ = *stdOut;
            r.stderr_ = *stdErr;
            // -1 when the server reported no status (a killed program): not a success.
            r.exitCode = f.result().exitCode;
            r.isError = r.exitCode != 0;
            r.executionTime = codeRunElapsedMs(clock->nsecsElapsed() / 1000);
            settle(std::move(r));
        });
    };

    if (client && client->isConnected()) {
        run(client, false);
        return future;
    }
    SshConnectParams params;
    try {
        params = sshParams(profile);
    } catch (const AppException &e) {
        settle(CodeExecutionResult::failure(QStringLiteral("ssh"), codeRunSshError(e.message())));
        return future;
    }
    params.requestTimeoutMs = limit;
    params.knownHosts = m_knownHosts;
    params.hostKeyPrompt = m_prompt;
    SshClient::connectTo(params).then(QtFuture::Launch::Sync, [settle, run](QFuture<std::shared_ptr<SshClient>> f) {
        const QString failure = codeRunExceptionText(QFuture<void>(f));
        if (!failure.isEmpty()) return settle(CodeExecutionResult::failure(QStringLiteral("ssh"), codeRunSshError(failure)));
        run(f.result(), true);
    });
    return future;
}

QFuture<CodeExecutionResult> CodeRunnerService::runViaGlot(const QString &token, const QString &code, const QString &languageId,
                                                           const std::optional<QString> &input) const {
    const SupportedLanguage &language = SupportedLanguages::select(languageId);
    const CodeRunnerSettings s = m_settings;
    // The language name Glot takes is the runner's id, sent as it was given.
    const QUrl url(s.glotBaseUrl + QStringLiteral("/api/run/") + languageId + QStringLiteral("/latest"));
    return codeRunHttp(QStringLiteral("glot"), url, {{"Authorization", (QStringLiteral("Token ") + token).toUtf8()}},
                       CodeRunAnswers::glotBody(language, code, input), s.requestTimeoutMs, s.glotName + QStringLiteral(" Error: "),
                       [s](int status, const QByteArray &body) { return CodeRunAnswers::readGlot(status, body, s); });
}

QFuture<CodeExecutionResult> CodeRunnerService::runViaJudge0(const QString &apiKey, const QString &code,
                                                             const QString &languageId,
                                                             const std::optional<QString> &input) const {
    const SupportedLanguage &language = SupportedLanguages::select(languageId);
    const CodeRunnerSettings s = m_settings;
    const QUrl url(s.judge0BaseUrl + QStringLiteral("/submissions?base64_encoded=false&wait=true"));
    return codeRunHttp(QStringLiteral("judge0"), url, {{"X-RapidAPI-Key", apiKey.toUtf8()}, {"X-RapidAPI-Host", url.host().toUtf8()}},
                       CodeRunAnswers::judge0Body(language, code, input), s.requestTimeoutMs, QStringLiteral("Connection error: "),
                       [s](int status, const QByteArray &body) { return CodeRunAnswers::readJudge0(status, body, s); });
}

QFuture<CodeExecutionResult> CodeRunnerService::runViaPiston(const QString &code, const QString &languageId,
                                                             const QString &baseUrl, const std::optional<QString> &input) const {
    const SupportedLanguage &language = SupportedLanguages::select(languageId);
    const CodeRunnerSettings s = m_settings;
    const QUrl url(CodeRunAnswers::pistonEndpoint(baseUrl));
    return codeRunHttp(QStringLiteral("piston"), url, {}, CodeRunAnswers::pistonBody(language, code, input), s.requestTimeoutMs,
                       QStringLiteral("Piston Error: "),
                       [s](int status, const QByteArray &body) { return CodeRunAnswers::readPiston(status, body, s); });
}
