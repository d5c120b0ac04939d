#pragma once
// What the Docker engine and the docker program answer, read into records. Plain functions
// over text: the Engine API's JSON bodies (containers, images, version) and the program's
// output lines (`ps` with the container template, `images` with the image template,
// `--version`). A container or image is an immutable value, whichever way it was listed.
//
// Engine API readers throw AppException when the body is not the array they expect or an
// entry holds a field of the wrong kind (the whole call fails); the program's line readers
// skip an unusable line and keep the others.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/utils/json.h"

struct DockerContainer {
    QString id;     // first 12 characters
    QString name;   // names without "/", joined with ", "
    QString image;
    QString status; // a running container's begins with "Up"
    QString ports;  // "8080->80, 3306"; empty when none
    bool isRunning = false;

    // One entry of GET /containers/json; throws AppException for fields of the wrong kinds.
    static DockerContainer fromApi(const Json &entry);
    // One line of `ps` with the container template; none for a line that is not a JSON
    // object whose values are texts.
    static std::optional<DockerContainer> fromProgramLine(const QString &line);
};

struct DockerImage {
    QString id;         // without "sha256:", first 12 characters
    QString repository; // "<none>" when untagged
    QString tag;        // "<none>" when untagged
    QString size;       // "12.3MB" through the API, as printed by the program otherwise
    QString created;    // "N/A" through the API, the relative age printed by the program otherwise

    static DockerImage fromApi(const Json &entry);
    // One line of `images` with the image template (tab-separated); none below four fields.
    static std::optional<DockerImage> fromProgramLine(const QString &line);
    QString reference() const { return repository + QLatin1Char(':') + tag; }
};

namespace DockerAnswers {
// The body of GET /containers/json.
QList<DockerContainer> containersFromApi(const QByteArray &body);
// The body of GET /images/json as its decoded entries (each an object with fields of the
// expected kinds, checked here).
QList<Json> imagesFromApi(const QByteArray &body);
QList<DockerImage> imagesFromEntries(const QList<Json> &entries);
// "Docker " + the `Version` field of GET /version (empty when absent or unreadable).
QString versionFromApi(const QByteArray &body);
// The whole output of `ps` / `images` with their templates.
QList<DockerContainer> containersFromProgram(const QString &output);
QList<DockerImage> imagesFromProgram(const QString &output);
// The monitor's list: the containers that pass the filter ("running", "stopped", anything
// else: all), running ones first, then by name in character-code order.
QList<DockerContainer> shownContainers(const QList<DockerContainer> &containers, const QString &filter);
// "Docker " + the first run of three dot-separated numbers of `docker --version`; empty
// without one.
QString versionFromProgram(const QString &output);
} // namespace DockerAnswers

// The command lines the Docker manager gives the program (without the program's name).
namespace DockerCommands {
// Each field JSON-quoted by the program, so a name or status holding `"` or `\` still gives
// a JSON line with the keys id, name, image, status and ports.
inline constexpr const char *kContainerTemplate =
    R"({"id":{{json .ID}},"name":{{json .Names}},"image":{{json .Image}},"status":{{json .Status}},"ports":{{json .Ports}}})";
inline constexpr const char *kImageTemplate = "{{.ID}}\t{{.Repository}}\t{{.Tag}}\t{{.Size}}\t{{.CreatedSince}}";
QStringList info();
QStringList version();
QStringList listContainers();
QStringList listImages();
// `action` is start, stop, restart or rm.
QStringList containerAction(const QString &action, const QString &id);
QStringList followLogs(const QString &id);
QStringList prune();
QStringList removeImage(const QString &id);
QStringList pull(const QString &reference);
} // namespace DockerCommands
