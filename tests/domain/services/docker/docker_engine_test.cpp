#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <signal.h>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "domain/services/docker/docker_engine.h"
#include "platform/preferences.h"
#include "support/await.h"
#include "support/docker_engine_fake.h"
#include "support/loopback_peers.h"
#include "support/qt_printers.h"

namespace docker_engine_test {

namespace {

using testawait::await;
using testawait::failureOf;

// The fake engine with DOCKER_HOST at its socket (or TCP address) and fresh resolutions.
class DockerEngineTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    DockerEngineFake engine;
    std::shared_ptr<void> env;

    void SetUp() override {
        Preferences::setInstanceFile(dir.filePath("prefs.ini"));
        point(false);
    }
    void TearDown() override {
        env.reset();
        DockerEndpoint::resetForTests();
        DockerBin::resetForTests();
    }
    void point(bool tcp) {
        env.reset();
        env = engine.withEnvironment(tcp);
        DockerEndpoint::resetForTests();
    }
    void useClient() {
        const QString client = dockerClient();
        if (client.isEmpty()) GTEST_SKIP() << "the docker client is not running here";
        DockerBin::setCandidatesForTests({client});
    }
};

TEST_F(DockerEngineTest, IsAvailableAnswersOnlyTrueForStatus200) {
    EXPECT_TRUE(await(DockerApi::isAvailable()));
    engine.infoStatus = 500;
    EXPECT_FALSE(await(DockerApi::isAvailable()));

    qputenv("DOCKER_HOST", ("unix://" + dir.filePath("absent.sock")).toUtf8());
    DockerEndpoint::resetForTests();
    EXPECT_FALSE(await(DockerApi::isAvailable()));

    testpeers::SilentServer silent;
    qputenv("DOCKER_HOST", QStringLiteral("tcp://127.0.0.1:%1").arg(silent.serverPort()).toUtf8());
    DockerEndpoint::resetForTests();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(await(DockerApi::isAvailable()));
    EXPECT_GE(clock.elapsed(), 1800);
    EXPECT_LT(clock.elapsed(), 4000);
}

TEST_F(DockerEngineTest, RequestsKeepTheirShape) {
    engine.containersBody = R"([{"Id":"0123456789abcdef","Names":["/web"],"State":"running"}])";
    EXPECT_EQ(await(DockerApi::version()), "Docker 24.0.7");
    const auto list = await(DockerApi::containers());
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].name, "web");
    const auto sent = engine.requestsTo("GET", "/containers/json");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].rawTarget, "/containers/json?all=true"); // unversioned
    EXPECT_TRUE(sent[0].body.isEmpty());
    EXPECT_FALSE(sent[0].hasHeader("Accept"));
    EXPECT_FALSE(sent[0].hasHeader("Content-Type"));
}

TEST_F(DockerEngineTest, ListFailuresCarryTheStatusOrTheKindFault) {
    engine.containersStatus = 500;
    EXPECT_EQ(failureOf(DockerApi::containers()), "Docker API error 500");
    engine.imagesStatus = 404;
    engine.override = [](const HttpExchange &, const QString &path) -> std::optional<HttpAnswer> {
        if (path == "/images/json") return HttpAnswer{404, R"({"message":"no"})"};
        return std::nullopt;
    };
    EXPECT_EQ(failureOf(DockerApi::images()), "Docker API error 404");
    engine.override = nullptr;
    engine.containersStatus = 200;
    engine.containersBody = R"([{"Id":"a","Names":"/web"}])";
    EXPECT_FALSE(failureOf(DockerApi::containers()).isEmpty());
}

TEST_F(DockerEngineTest, ChunkedAnswersAreRead) {
    engine.override = [](const HttpExchange &, const QString &path) -> std::optional<HttpAnswer> {
        if (path != "/images/json") return std::nullopt;
        HttpAnswer a{200, R"([{"Id":"sha256:0123456789abcdef","RepoTags":["alpine:3.19"],"Size":7340032}])"};
        a.chunked = true;
        a.chunkSize = 5;
        return a;
    };
    const auto images = DockerAnswers::imagesFromEntries(await(DockerApi::images()));
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].reference(), "alpine:3.19");
    EXPECT_EQ(images[0].size, "7.0MB");
}

TEST_F(DockerEngineTest, ActionsAndRemovals) {
    struct Case {
        const char *action;
        QByteArray method;
        QString path;
    } cases[] = {{"start", "POST", "/containers/c1/start"},
                 {"stop", "POST", "/containers/c1/stop"},
                 {"restart", "POST", "/containers/c1/restart"},
                 {"rm", "DELETE", "/containers/c1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        for (const int status : {204, 304, 404, 500}) {
            engine.actionStatus = status;
            EXPECT_EQ(await(DockerApi::containerAction("c1", c.action)), status == 204);
        }
        const auto sent = engine.requestsTo(QString::fromLatin1(c.method), c.path);
        EXPECT_EQ(sent.size(), 4);
        for (const auto &ex : sent) EXPECT_TRUE(ex.query.isEmpty()) << "no force or other option";
    }
    engine.removeImageStatus = 200;
    EXPECT_TRUE(await(DockerApi::removeImage("abc")));
    engine.removeImageStatus = 409;
    EXPECT_FALSE(await(DockerApi::removeImage("abc")));
    for (const auto &ex : engine.requestsTo("DELETE", "/images/abc")) EXPECT_TRUE(ex.query.isEmpty());
}

TEST_F(DockerEngineTest, TheEndpointComesFromTheSettingThenDockerHostThenTheDefault) {
    QProcessEnvironment none, unixHost, tcpHost, other;
    unixHost.insert("DOCKER_HOST", "unix:///run/user/1000/docker.sock");
    tcpHost.insert("DOCKER_HOST", "tcp://127.0.0.1:2376");
    other.insert("DOCKER_HOST", "ssh://me@box");
    struct Case {
        QString setting;
        QProcessEnvironment env;
        QString socket, tcp;
    } cases[] = {
        {"unix:///srv/docker.sock", unixHost, "/srv/docker.sock", ""},
        {"/srv/docker.sock", tcpHost, "/srv/docker.sock", ""},
        {"", unixHost, "/run/user/1000/docker.sock", ""},
        {"", tcpHost, "", "127.0.0.1:2376"},
        {"", other, "/var/run/docker.sock", ""},
        {"", none, "/var/run/docker.sock", ""},
    };
    for (const auto &c : cases) {
        const DockerEndpoint e = DockerEndpoint::resolve(c.setting, c.env);
        EXPECT_EQ(e.socketPath, c.socket) << c.setting.toStdString();
        EXPECT_EQ(e.tcpAddress, c.tcp) << c.setting.toStdString();
    }

    // The setting and both DOCKER_HOST forms reach the server for real.
    point(true);
    EXPECT_EQ(DockerEndpoint::current().tcpAddress, engine.tcpAddress());
    EXPECT_EQ(await(DockerApi::version()), "Docker 24.0.7");
    qputenv("DOCKER_HOST", "unix:///nowhere/docker.sock");
    Preferences::instance().setString(DockerEndpoint::kSettingKey, engine.socketPath());
    DockerEndpoint::resetForTests();
    EXPECT_TRUE(await(DockerApi::isAvailable()));
    EXPECT_EQ(DockerEndpoint::current().socketPath, engine.socketPath());
}

TEST_F(DockerEngineTest, TheEngineHintSaysWhatWasTriedAndHowToStartIt) {
    const DockerEndpoint missing{dir.filePath("absent.sock"), {}};
    EXPECT_EQ(DockerApi::probe(missing), DockerReach::Missing);
    EXPECT_EQ(DockerApi::probe(DockerEndpoint{engine.socketPath(), {}}), DockerReach::Reached);
    QFile stale(dir.filePath("stale.sock"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_EQ(DockerApi::probe(DockerEndpoint{stale.fileName(), {}}), DockerReach::Refused);

    const QString hint = dockerEngineHint(missing, DockerReach::Missing, "dk_sandbox_api_then_retry");
    const QStringList lines = hint.split('\n');
    ASSERT_EQ(lines.size(), 6) << hint.toStdString();
    EXPECT_TRUE(lines[0].contains(missing.socketPath));
    EXPECT_EQ(lines[1], AppStrings::of("dk_engine_start_hint"));
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "sudo systemctl start docker");
    EXPECT_EQ(lines[5], "Once it's running, click Retry.");
    EXPECT_FALSE(hint.contains("2375"));
    EXPECT_FALSE(hint.contains("socat"));
    EXPECT_EQ(dockerEngineHint(missing, DockerReach::Denied, "").split('\n').size(), 4);
    EXPECT_NE(dockerEngineHint(missing, DockerReach::Denied, ""), dockerEngineHint(missing, DockerReach::Refused, ""));
}

// A file that runs: a link to the real client, or an empty script.
QString makeProgram(const QString &path, const QString &target = {}) {
    if (!target.isEmpty()) {
        QFile::link(target, path);
        return path;
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\necho hi\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST_F(DockerEngineTest, TheProgramIsFoundOnceInTheCandidateOrder) {
    const QString client = dockerClient();
    if (client.isEmpty()) GTEST_SKIP() << "the docker client is not running here";
    const QString linked = makeProgram(dir.filePath("third-docker"), client);
    DockerBin::setCandidatesForTests({dir.filePath("first"), dir.filePath("second"), linked, makeProgram(dir.filePath("fourth"))});
    EXPECT_EQ(await(DockerBin::path()), linked);
    const auto r = await(DockerBin::runOnce(DockerCommands::version()));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(DockerAnswers::versionFromProgram(r.stdOut).startsWith("Docker "));

    // None anywhere and no `which`: the bare name, kept even after a program appears.
    DockerBin::setCandidatesForTests({dir.filePath("none")}, dir.filePath("no-which"));
    EXPECT_EQ(await(DockerBin::path()), "docker");
    makeProgram(dir.filePath("none"));
    EXPECT_EQ(await(DockerBin::path()), "docker");

    // `which` answers when the list does not.
    const QString fakeWhich = dir.filePath("which");
    QFile w(fakeWhich);
    ASSERT_TRUE(w.open(QIODevice::WriteOnly));
    w.write(("#!/bin/sh\necho '  " + linked + "  '\n").toUtf8());
    w.close();
    w.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    DockerBin::setCandidatesForTests({dir.filePath("absent")}, fakeWhich);
    EXPECT_EQ(await(DockerBin::path()), linked);
}

TEST_F(DockerEngineTest, AProgramThatCannotStartFailsTheCall) {
    DockerBin::setCandidatesForTests({dir.filePath("none")}, dir.filePath("no-which"));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", dir.filePath("empty-bin").toUtf8());
    const QString runFailure = failureOf(DockerBin::runOnce(DockerCommands::info()));
    DockerProcess follower(DockerCommands::followLogs("c1"));
    QSignalSpy failed(&follower, &DockerProcess::failedToStart);
    follower.start();
    const bool startFailed = testawait::spinUntil([&] { return failed.count() > 0; }, 10000);
    qputenv("PATH", oldPath);
    EXPECT_TRUE(runFailure.startsWith("docker: ")) << runFailure.toStdString();
    EXPECT_TRUE(startFailed);
}

TEST_F(DockerEngineTest, AOneShotCallAgainstASilentEngineEndsAtItsLimit) {
    useClient();
    if (IsSkipped()) return;
    engine.silent = true;
    DockerBin::setOneShotTimeoutForTests(1500);
    QElapsedTimer clock;
    clock.start();
    const QString failure = failureOf(DockerBin::runOnce(DockerCommands::listContainers()));
    EXPECT_EQ(failure, AppStrings::of("dk_run_timed_out").arg(1.5));
    EXPECT_LT(clock.elapsed(), 6000);
}

// The client renders the container template from the server's answer: names and statuses
// with quotes, backslashes, tabs and non-ASCII text come through whole.
TEST_F(DockerEngineTest, TheClientsLinesKeepAwkwardNamesIntact) {
    useClient();
    if (IsSkipped()) return;
    engine.containersBody = R"([
      {"Id":"1111111111111111","Names":["/say-\"hi\""],"Image":"nginx","State":"running","Status":"Up 5 minutes","Ports":[]},
      {"Id":"2222222222222222","Names":["/back\\slash"],"Image":"redis","State":"exited","Status":"Exited (1) \"oops\"","Ports":[]},
      {"Id":"3333333333333333","Names":["/tab\tname"],"Image":"alpine","State":"exited","Status":"Created","Ports":[]},
      {"Id":"4444444444444444","Names":["/kopi-☕-ü"],"Image":"busybox","State":"running","Status":"Up 1 second","Ports":[{"PrivatePort":80,"PublicPort":8080,"Type":"tcp","IP":"0.0.0.0"}]}
    ])";
    const auto r = await(DockerBin::runOnce(DockerCommands::listContainers()));
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    const auto list = DockerAnswers::containersFromProgram(r.stdOut);
    ASSERT_EQ(list.size(), 4) << r.stdOut.toStdString();
    EXPECT_EQ(list[0].name, "say-\"hi\"");
    EXPECT_EQ(list[1].name, "back\\slash");
    EXPECT_EQ(list[1].status, "Exited (1) \"oops\"");
    EXPECT_EQ(list[2].name, "tab\tname");
    EXPECT_EQ(list[3].name, QString::fromUtf8("kopi-☕-ü"));
    EXPECT_TRUE(list[3].ports.contains("8080->80")) << list[3].ports.toStdString();
    EXPECT_TRUE(list[0].isRunning);
    EXPECT_FALSE(list[1].isRunning);

    engine.imagesBody = R"([{"Id":"sha256:0123456789abcdef0123","RepoTags":["nginx:alpine"],"Size":43287552,"Created":1700000000},
                            {"Id":"sha256:fedcba9876543210fedc","RepoTags":null,"Size":0,"Created":1700000000}])";
    const auto ri = await(DockerBin::runOnce(DockerCommands::listImages()));
    ASSERT_EQ(ri.exitCode, 0) << ri.stdErr.toStdString();
    const auto images = DockerAnswers::imagesFromProgram(ri.stdOut);
    ASSERT_EQ(images.size(), 2) << ri.stdOut.toStdString();
    EXPECT_EQ(images[0].reference(), "nginx:alpine");
    EXPECT_EQ(images[0].id, "0123456789ab");
    EXPECT_FALSE(images[0].created.isEmpty());
    EXPECT_EQ(images[1].reference(), "<none>:<none>");
}

TEST_F(DockerEngineTest, AFollowedLogStreamsLinesAndEndsWhenTheServerEndsIt) {
    useClient();
    if (IsSkipped()) return;
    DockerProcess follower(DockerCommands::followLogs("c1"));
    QStringList out, err;
    QObject::connect(&follower, &DockerProcess::outputLine, [&](const QString &l) { out << l; });
    QObject::connect(&follower, &DockerProcess::errorLine, [&](const QString &l) { err << l; });
    QSignalSpy ended(&follower, &DockerProcess::ended);
    follower.start();
    ASSERT_TRUE(testawait::spinUntil([&] { return out.size() >= 1 && err.size() >= 1; }, 15000));
    EXPECT_EQ(out, QStringList{"hello from stdout"});
    EXPECT_EQ(err, QStringList{"oops on stderr"});
    EXPECT_EQ(engine.server().heldStreams(), 1);
    const auto logs = engine.requestsTo("GET", "/containers/c1/logs");
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs[0].query.queryItemValue("tail"), "100");
    EXPECT_EQ(logs[0].query.queryItemValue("follow"), "1");
    engine.server().closeHeldStreams();
    EXPECT_TRUE(testawait::spinUntil([&] { return ended.count() == 1; }, 15000));

    // A killed follower leaves no stream open at the server.
    DockerProcess second(DockerCommands::followLogs("c2"));
    QSignalSpy started(&second, &DockerProcess::started);
    second.start();
    ASSERT_TRUE(testawait::spinUntil([&] { return engine.server().heldStreams() == 1; }, 15000));
    const qint64 pid = second.processId();
    second.kill();
    EXPECT_TRUE(testawait::spinUntil([&] { return engine.server().heldStreams() == 0; }, 10000));
    EXPECT_TRUE(testawait::spinUntil([&] { return ::kill(pid_t(pid), 0) != 0; }, 10000)) << "the client is still running";
}

} // namespace

} // namespace docker_engine_test
