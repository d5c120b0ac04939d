#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "core/utils/json.h"
#include "domain/services/docker/docker_engine.h"
#include "domain/services/docker/docker_run_form.h"
#include "platform/preferences.h"
#include "support/await.h"
#include "support/docker_engine_fake.h"
#include "support/qt_printers.h"

namespace docker_run_form_test {

namespace {

DockerRunForm formWith(const std::function<void(DockerRunForm &)> &change) {
    DockerRunForm f;
    f.image = QStringLiteral("nginx:alpine");
    change(f);
    return f;
}

struct RunCase {
    const char *what;
    DockerRunForm form;
    QStringList arguments;
    QString preview;
};

std::vector<RunCase> runCases() {
    return {
        {"untouched but the image", formWith([](DockerRunForm &) {}), {"run", "-d", "-p", "8080:80", "nginx:alpine"},
         "docker run -d -p 8080:80 nginx:alpine"},
        {"ports with blanks and an empty piece", formWith([](DockerRunForm &f) { f.ports = "  8080:80 , , 443:443  "; }),
         {"run", "-d", "-p", "8080:80", "-p", "443:443", "nginx:alpine"}, "docker run -d -p 8080:80 -p 443:443 nginx:alpine"},
        {"no ports", formWith([](DockerRunForm &f) { f.ports = "  "; }), {"run", "-d", "nginx:alpine"}, "docker run -d nginx:alpine"},
        {"auto remove wins over always restart", formWith([](DockerRunForm &f) {
             f.autoRemove = true;
             f.alwaysRestart = true;
             f.ports.clear();
         }),
         {"run", "-d", "--rm", "nginx:alpine"}, "docker run -d --rm nginx:alpine"},
        {"always restart and a name", formWith([](DockerRunForm &f) {
             f.alwaysRestart = true;
             f.name = "  web  ";
             f.detached = false;
             f.ports.clear();
         }),
         {"run", "--restart", "always", "--name", "web", "nginx:alpine"}, "docker run --restart=always --name web nginx:alpine"},
        {"environment rows", formWith([](DockerRunForm &f) {
             f.ports.clear();
             f.env = {{" MODE ", " dev "}, {"EMPTY", ""}, {"  ", "lost"}, {"SPACED", "a b; rm -rf /"}};
         }),
         {"run", "-d", "-e", "MODE=dev", "-e", "EMPTY=", "-e", "SPACED=a b; rm -rf /", "nginx:alpine"}, "docker run -d nginx:alpine"},
        {"volume rows", formWith([](DockerRunForm &f) {
             f.ports.clear();
             f.volumes = {{"/srv/data", "/data"}, {"/only/host", ""}, {"", "/only/inside"}};
         }),
         {"run", "-d", "-v", "/srv/data:/data", "nginx:alpine"}, "docker run -d nginx:alpine"},
        {"host network", formWith([](DockerRunForm &f) {
             f.ports.clear();
             f.network = "host";
         }),
         {"run", "-d", "--network", "host", "nginx:alpine"}, "docker run -d nginx:alpine"},
        {"image with blanks", formWith([](DockerRunForm &f) { f.image = "  redis:7  "; }), {"run", "-d", "-p", "8080:80", "redis:7"},
         "docker run -d -p 8080:80 redis:7"},
    };
}

TEST(DockerRunForm, ArgumentsAndPreview) {
    for (const auto &c : runCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.form.arguments(), c.arguments);
        EXPECT_EQ(c.form.preview(), c.preview);
    }
}

TEST(DockerRunForm, ResultTexts) {
    EXPECT_EQ(DockerRunForm::errorText("out text\n", "  \n"), "out text");
    EXPECT_EQ(DockerRunForm::errorText("out", "  docker: Error response from daemon: conflict.\n"),
              "docker: Error response from daemon: conflict.");
    EXPECT_TRUE(DockerRunForm::successText("4f1c0e8d2b7a9c3e5f60\n").endsWith("\n4f1c0e8d2b7a..."));
    EXPECT_TRUE(DockerRunForm::successText("abc\n").endsWith("\nabc..."));
}

// What the real client sends to the engine for each row of the form.
TEST(DockerRunForm, TheClientCreatesWhatTheFormSays) {
    const QString client = dockerClient();
    if (client.isEmpty()) GTEST_SKIP() << "the docker client is not running here";
    QTemporaryDir dir;
    Preferences::setInstanceFile(dir.filePath("prefs.ini"));
    DockerEngineFake engine;
    auto env = engine.withEnvironment();
    DockerEndpoint::resetForTests();
    DockerBin::setCandidatesForTests({client});
    DockerRunForm form = formWith([](DockerRunForm &f) {
        f.ports = "8080:80, 443:443";
        f.env = {{"MODE", "dev"}, {"EMPTY", ""}};
        f.alwaysRestart = true;
        f.name = "web";
        f.network = "host";
    });
    form.volumes = {{dir.path(), QStringLiteral("/data")}};
    const DockerRunResult r = testawait::await(DockerBin::run(form.arguments(), 20000));
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    EXPECT_EQ(r.stdOut.trimmed(), engine.createdId);
    const auto creates = engine.requestsTo("POST", "/containers/create");
    ASSERT_EQ(creates.size(), 1);
    EXPECT_EQ(creates[0].query.queryItemValue("name"), "web");
    const Json body = Json::parse(creates[0].body.toStdString());
    EXPECT_EQ(body["Image"], "nginx:alpine");
    // The docker client does not keep the order of its -e flags; our arguments' order is
    // checked apart.
    ASSERT_TRUE(body["Env"].is_array());
    std::vector<std::string> sentEnv = body["Env"].get<std::vector<std::string>>();
    std::sort(sentEnv.begin(), sentEnv.end());
    EXPECT_EQ(sentEnv, (std::vector<std::string>{"EMPTY=", "MODE=dev"}));
    const Json &host = body["HostConfig"];
    EXPECT_EQ(host["PortBindings"]["80/tcp"][0]["HostPort"], "8080");
    EXPECT_EQ(host["PortBindings"]["443/tcp"][0]["HostPort"], "443");
    EXPECT_EQ(host["Binds"][0], (dir.path() + ":/data").toStdString());
    EXPECT_EQ(host["RestartPolicy"]["Name"], "always");
    EXPECT_EQ(host["NetworkMode"], "host");
    EXPECT_FALSE(host.value("AutoRemove", false));
    EXPECT_EQ(engine.requestsTo("POST", "/containers/" + engine.createdId + "/start").size(), 1);

    DockerRunForm removing = formWith([](DockerRunForm &f) { f.autoRemove = true; });
    const DockerRunResult r2 = testawait::await(DockerBin::run(removing.arguments(), 20000));
    ASSERT_EQ(r2.exitCode, 0) << r2.stdErr.toStdString();
    const auto second = engine.requestsTo("POST", "/containers/create");
    ASSERT_EQ(second.size(), 2);
    const Json body2 = Json::parse(second[1].body.toStdString());
    EXPECT_TRUE(body2["HostConfig"].value("AutoRemove", false));
    const std::string restart = body2["HostConfig"]["RestartPolicy"].value("Name", "");
    EXPECT_TRUE(restart.empty() || restart == "no") << restart;
    DockerEndpoint::resetForTests();
    DockerBin::resetForTests();
}

} // namespace

} // namespace docker_run_form_test
