#pragma once
// An Engine-API server for the Docker manager's tests: LoopbackHttpServer on a Unix socket
// in a temporary folder and on 127.0.0.1, answering what the Docker manager and the real
// docker client call from a script of plain members. Versioned paths ("/v1.43/...") are
// routed like unversioned ones. Any path it does not serve is answered 404 and fails the
// test, so its list of endpoints stays complete.
//
// No Docker engine is ever reached: the docker client (dockerClient()) is pointed at this
// server with DOCKER_HOST; withEnvironment() sets DOCKER_HOST and a private DOCKER_CONFIG.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

#include "support/loopback_http_server.h"

class DockerEngineFake {
public:
    DockerEngineFake();
    ~DockerEngineFake();

    QString socketPath() const { return m_server->localPath(); }
    QString tcpAddress() const { return QStringLiteral("127.0.0.1:%1").arg(m_server->port()); }
    LoopbackHttpServer &server() { return *m_server; }
    // Requests whose path (without the version) is this, in order.
    QList<HttpExchange> requestsTo(const QString &method, const QString &path) const;
    bool sawPath(const QString &path) const;

    // The script.
    int infoStatus = 200;
    QByteArray versionBody = R"({"Version":"24.0.7","ApiVersion":"1.43","MinAPIVersion":"1.12","Os":"linux","Arch":"amd64"})";
    QByteArray containersBody = "[]";
    int containersStatus = 200;
    QByteArray imagesBody = "[]";
    int imagesStatus = 200;
    int actionStatus = 204;      // start, stop, restart and rm
    int removeImageStatus = 200; // DELETE /images/<id>
    QList<QPair<int, QByteArray>> logFrames = {{1, "hello from stdout\n"}, {2, "oops on stderr\n"}}; // stream, text
    bool logsHeldOpen = true;    // the log stream stays open like a followed container's
    QList<QByteArray> pullLines = {R"({"status":"Pulling from library/alpine","id":"latest"})",
                                   R"({"status":"Digest: sha256:0123"})",
                                   R"({"status":"Status: Downloaded newer image for alpine:latest"})"};
    bool pullHeldOpen = false;
    QString createdId = QStringLiteral("4f1c0e8d2b7a9c3e5f60718293a4b5c6d7e8f90112233445566778899aabbccd");
    bool silent = false; // nothing is ever answered
    // Answers of one test first; none falls through to the script.
    std::function<std::optional<HttpAnswer>(const HttpExchange &, const QString &path)> override;

    // DOCKER_HOST at the socket (or at TCP), DOCKER_CONFIG at a private folder; restored
    // when the returned guard goes.
    std::shared_ptr<void> withEnvironment(bool tcp = false);

private:
    HttpAnswer answer(const HttpExchange &ex);
    QTemporaryDir m_dir;
    std::unique_ptr<LoopbackHttpServer> m_server;
};

// The docker client the harness runs against the server, or empty when this machine has
// none (tests then skip with "is not running").
QString dockerClient();
// A Docker log-stream frame (8-byte header: stream, 0, 0, 0, big-endian length).
QByteArray dockerFrame(int stream, const QByteArray &text);
