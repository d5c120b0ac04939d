#include "support/docker_engine_fake.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {
QString engineUnversioned(const QString &path) {
    static const QRegularExpression version(QStringLiteral("^/v[0-9]+\\.[0-9]+(?=/)"));
    return QString(path).remove(version);
}

HttpAnswer engineJson(int status, const QByteArray &body) { return HttpAnswer{status, body}; }
} // namespace

QByteArray dockerFrame(int stream, const QByteArray &text) {
    QByteArray head(8, '\0');
    head[0] = char(stream);
    qToBigEndian(quint32(text.size()), head.data() + 4);
    return head + text;
}

QString dockerClient() {
    const QString path = QStandardPaths::findExecutable(QStringLiteral("docker"));
    if (!path.isEmpty()) return path;
    return QFileInfo(QStringLiteral("/usr/local/bin/docker")).isExecutable() ? QStringLiteral("/usr/local/bin/docker") : QString();
}

DockerEngineFake::DockerEngineFake() {
    m_server = std::make_unique<LoopbackHttpServer>([this](const HttpExchange &ex) { return answer(ex); });
    m_server->listenLocal(m_dir.filePath(QStringLiteral("docker.sock")));
}

DockerEngineFake::~DockerEngineFake() { m_server->closeHeldStreams(); }

QList<HttpExchange> DockerEngineFake::requestsTo(const QString &method, const QString &path) const {
    QList<HttpExchange> out;
    for (const auto &ex : m_server->requests())
        if (ex.method == method.toLatin1() && engineUnversioned(ex.path) == path) out << ex;
    return out;
}

bool DockerEngineFake::sawPath(const QString &path) const {
    for (const auto &ex : m_server->requests())
        if (engineUnversioned(ex.path) == path) return true;
    return false;
}

std::shared_ptr<void> DockerEngineFake::withEnvironment(bool tcp) {
    const QByteArray oldHost = qgetenv("DOCKER_HOST"), oldConfig = qgetenv("DOCKER_CONFIG");
    const bool hadHost = qEnvironmentVariableIsSet("DOCKER_HOST"), hadConfig = qEnvironmentVariableIsSet("DOCKER_CONFIG");
    qputenv("DOCKER_HOST", (tcp ? QStringLiteral("tcp://") + tcpAddress() : QStringLiteral("unix://") + socketPath()).toUtf8());
    qputenv("DOCKER_CONFIG", m_dir.filePath(QStringLiteral("config")).toUtf8());
    return std::shared_ptr<void>(nullptr, [=](void *) {
        if (hadHost) qputenv("DOCKER_HOST", oldHost); else qunsetenv("DOCKER_HOST");
        if (hadConfig) qputenv("DOCKER_CONFIG", oldConfig); else qunsetenv("DOCKER_CONFIG");
    });
}

HttpAnswer DockerEngineFake::answer(const HttpExchange &ex) {
    if (silent) return HttpAnswer{.silent = true};
    const QString path = engineUnversioned(ex.path);
    if (override)
        if (auto a = override(ex, path)) return *a;
    const QByteArray &m = ex.method;
    static const QRegularExpression containerPath(QStringLiteral("^/containers/([^/]+)(/[a-z]+)?$"));
    static const QRegularExpression imagePath(QStringLiteral("^/images/(.+)$"));
    if (path == QLatin1String("/_ping")) {
        HttpAnswer a{200, m == "HEAD" ? QByteArray() : QByteArray("OK"), "text/plain"};
        a.headers = {{"Api-Version", "1.43"}, {"Docker-Experimental", "false"}, {"Ostype", "linux"}};
        return a;
    }
    if (m == "GET" && path == QLatin1String("/info"))
        return engineJson(infoStatus, infoStatus == 200 ? QByteArray(R"({"ID":"fake","Containers":0,"ServerVersion":"24.0.7","OSType":"linux","Name":"fake-engine"})")
                                                  : QByteArray(R"({"message":"engine trouble"})"));
    if (m == "GET" && path == QLatin1String("/version")) return engineJson(200, versionBody);
    if (m == "GET" && path == QLatin1String("/containers/json")) return engineJson(containersStatus, containersBody);
    if (m == "GET" && path == QLatin1String("/images/json")) return engineJson(imagesStatus, imagesBody);
    if (m == "POST" && path == QLatin1String("/images/create")) {
        HttpAnswer a{200, pullLines.join('\n') + '\n'};
        a.chunked = true;
        a.holdOpen = pullHeldOpen;
        return a;
    }
    if (m == "POST" && path.endsWith(QLatin1String("/prune"))) {
        const QByteArray body = path.startsWith(QLatin1String("/images")) ? R"({"ImagesDeleted":[],"SpaceReclaimed":0})"
                                : path.startsWith(QLatin1String("/build"))  ? R"({"CachesDeleted":[],"SpaceReclaimed":0})"
                                : path.startsWith(QLatin1String("/networks")) ? R"({"NetworksDeleted":[]})"
                                                                              : R"({"ContainersDeleted":[],"SpaceReclaimed":0})";
        return engineJson(200, body);
    }
    if (m == "POST" && path == QLatin1String("/containers/create"))
        return engineJson(201, R"({"Id":")" + createdId.toUtf8() + R"(","Warnings":[]})");
    if (const auto c = containerPath.match(path); c.hasMatch()) {
        const QString id = c.captured(1), tail = c.captured(2);
        if (m == "DELETE" && tail.isEmpty()) return HttpAnswer{actionStatus, {}, {}};
        if (m == "POST" && (tail == QLatin1String("/start") || tail == QLatin1String("/stop") || tail == QLatin1String("/restart"))) {
            // `docker run` starts what it created: that answer is always a success.
            if (tail == QLatin1String("/start") && id == createdId) return HttpAnswer{204, {}, {}};
            return HttpAnswer{actionStatus, {}, {}};
        }
        if (m == "GET" && tail == QLatin1String("/json"))
            return engineJson(200, R"({"Id":")" + id.toUtf8() + R"(","Name":"/x","Config":{"Tty":false},"State":{"Running":true,"Status":"running"}})");
        if (m == "GET" && tail == QLatin1String("/logs")) {
            QByteArray body;
            for (const auto &[stream, text] : logFrames) body += dockerFrame(stream, text);
            HttpAnswer a{200, body, "application/vnd.docker.multiplexed-stream"};
            a.holdOpen = logsHeldOpen;
            a.noLength = true;
            return a;
        }
        if (m == "POST" && tail == QLatin1String("/attach")) {
            HttpAnswer a;
            a.raw = "HTTP/1.1 101 UPGRADED\r\nContent-Type: application/vnd.docker.multiplexed-stream\r\nConnection: Upgrade\r\n"
                    "Upgrade: tcp\r\n\r\n";
            return a;
        }
        if (m == "POST" && tail == QLatin1String("/wait")) {
            // The answer's head at once, its body when the container exits: never, here.
            HttpAnswer a{200, {}};
            a.chunked = true;
            a.holdOpen = true;
            return a;
        }
    }
    if (m == "DELETE")
        if (imagePath.match(path).hasMatch())
            return engineJson(removeImageStatus, removeImageStatus < 300 ? QByteArray(R"([{"Untagged":"x"}])") : QByteArray(R"({"message":"conflict"})"));
    ADD_FAILURE() << "the Docker engine fake has no answer for " << m.constData() << " " << ex.rawTarget.toStdString();
    return engineJson(404, R"({"message":"page not found"})");
}
