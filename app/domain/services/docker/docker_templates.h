#pragma once
// The five Docker file generators: pure functions of DockerConfig that read no file and cannot
// fail. Their fixed texts live in docker_template_blocks.cpp; every line of a result ends with
// one "\n", the last one included.
#include <QList>
#include <QString>

#include "domain/services/docker/docker_config.h"

struct GeneratedFile {
    QString name;
    QString text;
};

namespace DockerFiles {
QString dockerfile(const DockerConfig &c);
QString compose(const DockerConfig &c);
QString envFile(const DockerConfig &c);
QString nginxConf(const DockerConfig &c);
// Only laravel and laravelApi have one; the empty text for the others.
QString entrypoint(const DockerConfig &c);

// Derived values: projectName in lower case; with "-" made "_"; "pcntl" when the queue worker
// or the scheduler is on; the .env DB_CONNECTION and DB_PORT.
QString projectLower(const DockerConfig &c);
QString pythonModule(const DockerConfig &c);
QString phpExtra(const DockerConfig &c);
QString dbConnection(const DockerConfig &c);
QString dbPort(const DockerConfig &c);

// Dockerfile, docker-compose.yml, .env.docker, nginx.conf, entrypoint.sh, in that order.
QList<GeneratedFile> all(const DockerConfig &c);
// Those of all() whose text is not blank: what is previewed and saved.
QList<GeneratedFile> listed(const DockerConfig &c);

// The pieces the text splits into at line breaks (a text ending in one counts one more).
int lineCount(const QString &text);

enum class FileIcon { package, tree, globe, terminal, padlock, document };
// By name, tested in this order: "Dockerfile", contains "compose", contains "nginx",
// "entrypoint.sh", contains ".env", any other.
FileIcon iconFor(const QString &name);
} // namespace DockerFiles
