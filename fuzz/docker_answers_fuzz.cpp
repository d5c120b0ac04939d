// What the Docker engine answers (container, image and version bodies) and what the docker
// program prints (`ps` and `images` lines, `--version`): a reader either fails with
// AppException or gives records whose ids are cut to 12 characters.
#include "domain/services/docker/docker_answers.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray body = fuzz::bytesOf(data, size);
    try {
        for (const auto &c : DockerAnswers::containersFromApi(body)) fuzz::require(c.id.size() <= 12);
    } catch (const AppException &) {
    }
    try {
        for (const auto &img : DockerAnswers::imagesFromEntries(DockerAnswers::imagesFromApi(body)))
            fuzz::require(img.id.size() <= 12 && img.size.endsWith(QLatin1String("MB")) && img.created == QLatin1String("N/A"));
    } catch (const AppException &) {
    }
    const QString version = DockerAnswers::versionFromApi(body);
    fuzz::require(version.startsWith(QLatin1String("Docker ")));
    const QString text = fuzz::textOf(data, size);
    for (const auto &c : DockerAnswers::containersFromProgram(text)) fuzz::require(c.id.size() <= 12);
    for (const auto &img : DockerAnswers::imagesFromProgram(text)) fuzz::require(img.id.size() <= 12);
    const QString picked = DockerAnswers::versionFromProgram(text);
    fuzz::require(picked.isEmpty() || picked.startsWith(QLatin1String("Docker ")));
    return 0;
}
