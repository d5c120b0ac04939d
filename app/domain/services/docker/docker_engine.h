#pragma once
// The user's local Docker engine, reached two ways: the Engine API (DockerApi, HTTP/1.1 over
// the engine's Unix socket, or TCP when the user chose a tcp:// address) and the docker
// program as a child process (DockerBin). Which way an operation takes is its caller's
// choice; following logs, pulling, pruning and creating always use the program.
//
// The endpoint is resolved once per process: the setting "docker_engine_endpoint", else
// DOCKER_HOST (unix:// path or tcp:// address), else /var/run/docker.sock. The program
// inherits the same environment, so both ways reach the same engine.
//
// Threading: every call returns a QFuture; the request runs on a worker with one curl easy
// handle, bounded by its own time limit. Failures travel as AppException with their text
// (refused, time-out, "Docker API error 500"), except isAvailable, which never fails.
#include <QFuture>
#include <QObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/utils/app_exception.h"
#include "core/utils/json.h"
#include "domain/services/docker/docker_answers.h"

class StreamingProcess;

struct DockerEndpoint {
    QString socketPath; // set for a Unix socket
    QString tcpAddress; // "127.0.0.1:2375" for tcp://
    bool isTcp() const { return !tcpAddress.isEmpty(); }
    QString display() const { return isTcp() ? QStringLiteral("tcp://") + tcpAddress : socketPath; }

    static constexpr const char *kSettingKey = "docker_engine_endpoint";
    static constexpr const char *kDefaultSocket = "/var/run/docker.sock";
    // The rule above, from explicit inputs (tests hand them in).
    static DockerEndpoint resolve(const QString &setting, const QProcessEnvironment &environment);
    // Resolved from the settings and this process's environment at the first call, then kept.
    static DockerEndpoint current();
    static void resetForTests();
};

// Why the Engine API could not be reached, for the engine hint.
enum class DockerReach { Reached, Missing, Refused, Denied };

namespace DockerApi {
struct Reply {
    int status = 0;
    QByteArray body;
};
// One request without extra headers or body; fails on a refused connection or the time limit.
QFuture<Reply> request(const QByteArray &method, const QString &path, int timeoutMs);
QFuture<Reply> request(const DockerEndpoint &endpoint, const QByteArray &method, const QString &path, int timeoutMs);

QFuture<bool> isAvailable();           // GET /info, 2 s: true exactly for 200
QFuture<QString> version();            // GET /version, 3 s
QFuture<QList<DockerContainer>> containers(); // GET /containers/json?all=true, 5 s
QFuture<QList<Json>> images();         // GET /images/json, 5 s
// start, stop, restart: POST /containers/<id>/<action>; rm: DELETE /containers/<id>. 10 s.
QFuture<bool> containerAction(const QString &id, const QString &action);
QFuture<bool> removeImage(const QString &id); // DELETE /images/<id>, 10 s

// What a plain connect to the endpoint finds (no request is sent); for the hint.
DockerReach probe(const DockerEndpoint &endpoint);
} // namespace DockerApi

// The text the screens show when the engine answers neither way: the endpoint tried and why
// it failed, the line that says what to do, the command that starts the engine, and the
// caller's closing text (`closingKey` empty: none).
QString dockerEngineHint(const DockerEndpoint &endpoint, DockerReach reach, const QString &closingKey);
QString dockerEngineHint(const QString &closingKey); // for the current endpoint, probed now

// The docker program could not be started (not installed, not executable): callers tell it
// apart from other failures.
class DockerStartFailure : public AppException {
public:
    using AppException::AppException;
    void raise() const override { throw *this; }
    DockerStartFailure *clone() const override { return new DockerStartFailure(*this); }
};

struct DockerRunResult {
    int exitCode = 0;
    QString stdOut;
    QString stdErr;
};

namespace DockerBin {
// The five places looked at first, in order, before `which docker` and the bare name.
QStringList defaultCandidates();
// Tests: the candidate list and `which` program to use from now on, and a fresh resolution.
void setCandidatesForTests(const QStringList &candidates, const QString &whichProgram = QStringLiteral("which"));
void resetForTests();
// The program to run; resolved once per process and kept (the bare "docker" included).
QFuture<QString> path();
// How long a one-shot call may take before it is killed (30 s; the setting
// "docker_run_timeout_ms" changes it).
int oneShotTimeoutMs();
void setOneShotTimeoutForTests(int ms);

// One run of the program with the arguments; its outputs decoded in the system's encoding.
// Fails (AppException) when the program cannot be started, or when `timeoutMs` (> 0) passed,
// with our time-out text. A non-zero exit code is not a failure.
QFuture<DockerRunResult> run(const QStringList &arguments, int timeoutMs);
// run() bounded by oneShotTimeoutMs(): --version, ps, images, info, the actions, rmi.
QFuture<DockerRunResult> runOnce(const QStringList &arguments);
} // namespace DockerBin

// A started program whose output is read as it arrives (logs -f, pull): no time limit, its
// own process group, its streams decoded as UTF-8 and split into lines. Deleting it kills
// the program's group. Signals come on the thread that made it; after ended() or
// failedToStart() nothing more is emitted.
class DockerProcess : public QObject {
    Q_OBJECT
public:
    DockerProcess(QStringList arguments, QObject *parent = nullptr);
    ~DockerProcess() override;
    void start(); // resolves the program first
    void kill();
    bool isRunning() const;
    qint64 processId() const;
    const QStringList &arguments() const { return m_arguments; }

Q_SIGNALS:
    void started();
    void outputLine(const QString &line);
    void errorLine(const QString &line);
    // The program ended by itself (or was killed); the last standard-error line, if any.
    void ended(int exitCode, const QString &lastError);
    void failedToStart(const QString &message);

private:
    QStringList m_arguments;
    StreamingProcess *m_process = nullptr;
    bool m_killed = false;
};

// Splits a stream's chunks into UTF-8 lines (a line's end may arrive in a later chunk).
class DockerLineSplitter {
public:
    QStringList feed(const QByteArray &chunk);
    QStringList finish(); // what is left without a final line feed
private:
    QByteArray m_pending;
};
