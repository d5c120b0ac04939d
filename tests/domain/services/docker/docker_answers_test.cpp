#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/services/docker/docker_answers.h"
#include "support/qt_printers.h"

namespace docker_answers_test {

namespace {

QByteArray utf8(const char *s) { return QByteArray(s); }

struct ContainerCase {
    const char *what;
    const char *entry; // one Engine API entry
    QString id, name, ports;
    bool running;
};

TEST(DockerAnswers, EngineApiContainerEntries) {
    const ContainerCase cases[] = {
        {"one name", R"({"Id":"0123456789abcdef0123","Names":["/web"],"State":"running","Ports":[{"PrivatePort":80,"PublicPort":8080}]})",
         "0123456789ab", "web", "8080->80", true},
        {"two names", R"({"Id":"abc","Names":["/web","/db"],"State":"exited","Ports":[{"PrivatePort":3306}]})", "abc", "web, db",
         "3306", false},
        {"two ports", R"({"Id":"x","Names":[],"State":"running","Ports":[{"PrivatePort":80,"PublicPort":8080},{"PrivatePort":443}]})",
         "x", "", "8080->80, 443", true},
        {"no lists", R"j({"Id":"x","State":"paused","Status":"Up 2 minutes (Paused)"})j", "x", "", "", false},
        {"nothing at all", R"({})", "", "", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const DockerContainer got = DockerContainer::fromApi(Json::parse(c.entry));
        EXPECT_EQ(got.id, c.id);
        EXPECT_EQ(got.name, c.name);
        EXPECT_EQ(got.ports, c.ports);
        EXPECT_EQ(got.isRunning, c.running);
    }
}

TEST(DockerAnswers, EngineApiBodiesOfTheWrongKindsFailTheWholeCall) {
    const char *bodies[] = {
        R"({"message":"not a list"})",
        R"([{"Id":"ok"}, 7])",
        R"([{"Id":12}])",
        R"([{"Id":"a","Names":"/web"}])",
        R"([{"Id":"a","Names":[1]}])",
        R"([{"Id":"a","Ports":[{"PrivatePort":"80"}]}])",
        R"([{"Id":"a","State":true}])",
        "not json",
    };
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        EXPECT_THROW(DockerAnswers::containersFromApi(utf8(body)), AppException);
    }
    EXPECT_THROW(DockerAnswers::imagesFromApi(R"([{"Id":"sha256:a","RepoTags":"x:1"}])"), AppException);
    EXPECT_THROW(DockerAnswers::imagesFromApi(R"([{"Id":"sha256:a","Size":"12"}])"), AppException);
    EXPECT_EQ(DockerAnswers::containersFromApi(R"([{"Id":"a"},{"Id":"b"}])").size(), 2);
}

TEST(DockerAnswers, EngineApiImageEntries) {
    struct Case {
        const char *entry;
        QString id, repository, tag, size;
    } cases[] = {
        {R"({"Id":"sha256:9c6f0724472873bb50a2ae67a9e7adcb57673a183cea8b06eb778dca859181b5","RepoTags":["nginx:alpine"],"Size":43287552})",
         "9c6f07244728", "nginx", "alpine", "41.3MB"},
        {R"({"Id":"sha256:abc","RepoTags":[],"Size":0})", "abc", "<none>", "<none>", "0.0MB"},
        {R"({"Id":"sha256:abc","RepoTags":null})", "abc", "<none>", "<none>", "0.0MB"},
        {R"({"Id":"sha256:abc","RepoTags":["registry:5000/app:1.2"]})", "abc", "registry", "5000/app", "0.0MB"},
        {R"({"Id":"abc","RepoTags":["latest"]})", "abc", "<none>", "<none>", "0.0MB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        const DockerImage img = DockerImage::fromApi(Json::parse(c.entry));
        EXPECT_EQ(img.id, c.id);
        EXPECT_EQ(img.repository, c.repository);
        EXPECT_EQ(img.tag, c.tag);
        EXPECT_EQ(img.size, c.size);
        EXPECT_EQ(img.created, "N/A");
    }
}

TEST(DockerAnswers, ProgramLinesAreReadOneByOne) {
    const QString ps = QStringLiteral(
        "{\"id\":\"0123456789abcdef\",\"name\":\"web\",\"image\":\"nginx\",\"status\":\"Up 3 hours (Paused)\",\"ports\":\"0.0.0.0:80->80/tcp\"}\n"
        "not json at all\n"
        "{\"id\":\"x\",\"name\":7}\n"
        "   \n"
        "[\"a list\"]\n"
        "{\"id\":\"y\",\"name\":\"db\",\"status\":\"Exited (0) 2 days ago\"}\n");
    const auto containers = DockerAnswers::containersFromProgram(ps);
    ASSERT_EQ(containers.size(), 2);
    EXPECT_EQ(containers[0].id, "0123456789ab");
    EXPECT_TRUE(containers[0].isRunning); // "Up" counts, paused or not
    EXPECT_EQ(containers[0].ports, "0.0.0.0:80->80/tcp");
    EXPECT_EQ(containers[1].name, "db");
    EXPECT_EQ(containers[1].image, "");
    EXPECT_FALSE(containers[1].isRunning);

    const QString images = QStringLiteral("0123456789abcdef\tnginx\talpine\t43.3MB\t2 weeks ago\n"
                                          "feedfacecafe\t<none>\t<none>\t1.2GB\n"
                                          "short\tthree\tfields\n");
    const auto list = DockerAnswers::imagesFromProgram(images);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].id, "0123456789ab");
    EXPECT_EQ(list[0].created, "2 weeks ago");
    EXPECT_EQ(list[1].reference(), "<none>:<none>");
    EXPECT_EQ(list[1].created, "");
}

TEST(DockerAnswers, VersionTexts) {
    EXPECT_EQ(DockerAnswers::versionFromProgram("Docker version 24.0.7, build afdd53b\n"), "Docker 24.0.7");
    EXPECT_EQ(DockerAnswers::versionFromProgram("Docker version 28.2.2-1, build e6534b4"), "Docker 28.2.2");
    EXPECT_EQ(DockerAnswers::versionFromProgram("Docker version 24.0, build x"), "");
    EXPECT_EQ(DockerAnswers::versionFromProgram(""), "");
    EXPECT_EQ(DockerAnswers::versionFromApi(R"({"Version":"25.0.1"})"), "Docker 25.0.1");
    EXPECT_EQ(DockerAnswers::versionFromApi(R"({"ApiVersion":"1.43"})"), "Docker ");
}

} // namespace

} // namespace docker_answers_test
