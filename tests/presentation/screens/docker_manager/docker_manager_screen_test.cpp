#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <signal.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/docker/docker_engine.h"
#include "platform/preferences.h"
#include "presentation/screens/docker_manager/create_container_dialog.h"
#include "presentation/screens/docker_manager/docker_generator_tab.h"
#include "presentation/screens/docker_manager/docker_manager_screen.h"
#include "presentation/screens/docker_manager/images_tab.h"
#include "presentation/screens/docker_manager/monitor_tab.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/docker_engine_fake.h"
#include "support/qt_printers.h"

namespace docker_manager_screen_test {

namespace {

using testawait::spinUntil;

const QByteArray kContainers = R"([
  {"Id":"aaaaaaaaaaaa1111","Names":["/alpha"],"Image":"redis:7","State":"exited","Status":"Exited (0) 2 hours ago","Ports":[]},
  {"Id":"bbbbbbbbbbbb2222","Names":["/beta"],"Image":"nginx:alpine","State":"running","Status":"Up 5 minutes","Ports":[{"PrivatePort":80,"PublicPort":8080,"Type":"tcp","IP":"0.0.0.0"}]},
  {"Id":"cccccccccccc3333","Names":["/Zeta"],"Image":"postgres:16","State":"exited","Status":"Exited (1) 3 days ago","Ports":[]}
])";
const QByteArray kImages = R"([
  {"Id":"sha256:0123456789abcdef0123","RepoTags":["nginx:alpine"],"Size":43287552,"Created":1700000000},
  {"Id":"sha256:fedcba9876543210fedc","RepoTags":null,"Size":0,"Created":1700000000}
])";

bool alive(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

// A Docker manager in a window of the app's size, against the fake engine, through the real
// docker client where a test asks for the program.
class DockerManagerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    DockerEngineFake engine;
    std::shared_ptr<void> env;
    std::unique_ptr<QWidget> host;
    QString client;

    void SetUp() override {
        Preferences::setInstanceFile(dir.filePath("prefs.ini"));
        env = engine.withEnvironment();
        DockerEndpoint::resetForTests();
        client = dockerClient();
        DockerBin::setCandidatesForTests(client.isEmpty() ? QStringList{} : QStringList{client}, dir.filePath("no-which"));
        host = std::make_unique<QWidget>();
        host->resize(1280, 860);
        new QVBoxLayout(host.get());
        host->layout()->setContentsMargins(0, 0, 0, 0);
        engine.containersBody = kContainers;
        engine.imagesBody = kImages;
    }
    void TearDown() override {
        host.reset();
        QApplication::processEvents();
        engine.server().closeHeldStreams();
        env.reset();
        DockerEndpoint::resetForTests();
        DockerBin::resetForTests();
    }
    bool needClient() {
        if (client.isEmpty()) return false;
        return true;
    }
    // The Engine API down for our own requests (unversioned), up for the client's (versioned).
    void apiDownForUsOnly() {
        engine.override = [](const HttpExchange &ex, const QString &) -> std::optional<HttpAnswer> {
            if (ex.path == "/info") return HttpAnswer{500, R"({"message":"no"})"};
            return std::nullopt;
        };
    }
    // No program anywhere: an empty candidate list, no `which`, and PATH without docker.
    std::shared_ptr<void> noProgram() {
        DockerBin::setCandidatesForTests({dir.filePath("none")}, dir.filePath("no-which"));
        const QByteArray old = qgetenv("PATH");
        qputenv("PATH", dir.filePath("empty").toUtf8());
        return std::shared_ptr<void>(nullptr, [old](void *) { qputenv("PATH", old); });
    }
    template <typename T> T *place(T *widget) {
        host->layout()->addWidget(widget);
        host->show();
        return widget;
    }
    _MonitorTab *monitor() { return place(new _MonitorTab(DockerManagerScreen::kAccent, false)); }
    _ImagesTab *images() { return place(new _ImagesTab(DockerManagerScreen::kAccent, false)); }
    static bool settled(_MonitorTab *t) { return !t->loading() && (t->error() || !t->containers().isEmpty()); }
    template <typename T> T *named(const QString &name) {
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == name && w->isVisible())
                if (auto *t = qobject_cast<T *>(w)) return t;
        return nullptr;
    }
};

TEST_F(DockerManagerTest, TheEngineCheckPicksTheWay) {
    {
        SCOPED_TRACE("the API answers");
        auto *t = monitor();
        ASSERT_TRUE(spinUntil([&] { return settled(t); }));
        EXPECT_TRUE(t->useApi());
        EXPECT_EQ(t->containers().size(), 3);
        EXPECT_TRUE(engine.requestsTo("GET", "/containers/json").first().path == "/containers/json");
        delete t;
    }
    if (!needClient()) GTEST_SKIP() << "the docker client is not running here";
    {
        SCOPED_TRACE("the client exits 0");
        apiDownForUsOnly();
        auto *t = monitor();
        ASSERT_TRUE(spinUntil([&] { return settled(t); }, 20000));
        EXPECT_FALSE(t->useApi());
        EXPECT_FALSE(t->error()) << t->error()->toStdString();
        EXPECT_EQ(t->containers().size(), 3);
        delete t;
    }
    {
        SCOPED_TRACE("the client exits 1: the server refuses");
        engine.override = nullptr;
        engine.infoStatus = 500;
        auto *t = monitor();
        ASSERT_TRUE(spinUntil([&] { return settled(t); }, 20000));
        ASSERT_TRUE(t->error());
        EXPECT_TRUE(t->error()->endsWith("\n\nOnce it's running, click Retry.")) << t->error()->toStdString();
        EXPECT_TRUE(t->error()->contains("sudo systemctl start docker"));
        EXPECT_TRUE(t->findChild<QPushButton *>("dockerMonitorRetry"));
        delete t;
    }
    {
        SCOPED_TRACE("no program");
        auto restore = noProgram();
        auto *t = monitor();
        ASSERT_TRUE(spinUntil([&] { return settled(t); }, 20000));
        EXPECT_EQ(t->error().value_or(""), AppStrings::of("dk_docker_not_installed"));
        // A list load whose program cannot start shows the hint without a closing text.
        t->loadContainers();
        ASSERT_TRUE(spinUntil([&] { return settled(t); }, 20000));
        EXPECT_TRUE(t->error()->endsWith("sudo systemctl start docker")) << t->error()->toStdString();
        delete t;
    }
}

TEST_F(DockerManagerTest, ProgramListErrorsAndASilentEngine) {
    if (!needClient()) GTEST_SKIP() << "the docker client is not running here";
    apiDownForUsOnly();
    auto *t = monitor();
    ASSERT_TRUE(spinUntil([&] { return settled(t); }, 20000));
    ASSERT_FALSE(t->useApi());
    engine.containersStatus = 500;
    engine.containersBody = R"({"message":"the list broke"})";
    t->loadContainers();
    ASSERT_TRUE(spinUntil([&] { return !t->loading(); }, 20000));
    ASSERT_TRUE(t->error());
    EXPECT_TRUE(t->error()->startsWith("Docker error: ")) << t->error()->toStdString();
    EXPECT_TRUE(t->error()->contains("the list broke"));
    EXPECT_TRUE(t->containers().isEmpty());

    // Retry keeps the error view until a load starts.
    engine.containersStatus = 200;
    engine.containersBody = kContainers;
    t->checkDockerAndLoad();
    EXPECT_TRUE(t->error());
    EXPECT_TRUE(t->findChild<QWidget *>("dockerMonitorError"));
    ASSERT_TRUE(spinUntil([&] { return !t->error() && !t->loading(); }, 20000));

    // A one-shot call to an engine that never answers ends at the limit.
    engine.silent = true;
    DockerBin::setOneShotTimeoutForTests(1500);
    t->loadContainers();
    ASSERT_TRUE(spinUntil([&] { return !t->loading(); }, 8000));
    EXPECT_EQ(t->error().value_or(""), AppStrings::of("dk_run_timed_out").arg(1.5));
}

TEST_F(DockerManagerTest, CountsChipsAndOrder) {
    auto *t = monitor();
    ASSERT_TRUE(spinUntil([&] { return settled(t); }));
    EXPECT_EQ(t->findChild<QLabel *>("dockerCountPill")->text(), "3 containers");
    EXPECT_TRUE(t->findChild<QLabel *>("dockerRunningPill")->text().contains("1 running"));
    QStringList names;
    for (const auto &c : t->shownContainers()) names << c.name;
    EXPECT_EQ(names, QStringList({"beta", "Zeta", "alpha"}));
    auto *card = t->findChild<QWidget *>("dockerCard_bbbbbbbbbbbb");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->findChild<QLabel *>("dockerCardId")->text(), "bbbbbbbb");
    struct {
        const char *chip;
        QStringList shown;
    } chips[] = {{"running", {"beta"}}, {"stopped", {"Zeta", "alpha"}}, {"all", {"beta", "Zeta", "alpha"}}};
    for (const auto &c : chips) {
        t->findChild<QAbstractButton *>(QStringLiteral("dockerChip_") + c.chip)->click();
        QStringList shown;
        for (const auto &x : t->shownContainers()) shown << x.name;
        EXPECT_EQ(shown, c.shown) << c.chip;
        EXPECT_EQ(t->filter(), c.chip);
    }
    engine.containersBody = R"([{"Id":"a1","Names":["/only"],"State":"exited","Status":"Exited"}])";
    t->loadContainers();
    ASSERT_TRUE(spinUntil([&] { return !t->loading(); }));
    t->setFilter("running");
    EXPECT_TRUE(t->findChild<QWidget *>("dockerMonitorNoneShown"));
}

TEST_F(DockerManagerTest, ActionsAskFirstAndReloadAfterYes) {
    auto *t = monitor();
    ASSERT_TRUE(spinUntil([&] { return settled(t); }));
    const int listsBefore = int(engine.requestsTo("GET", "/containers/json").size());
    QString title, text, confirmLabel;
    QTimer::singleShot(0, [&] {
        testdialogs::answerConfirm(false, &title, &text);
    });
    t->containerAction("bbbbbbbbbbbb", "rm", "beta");
    ASSERT_TRUE(spinUntil([&] { return !title.isEmpty(); }));
    QTest::qWait(200);
    EXPECT_EQ(title, "rm Container?");
    EXPECT_EQ(text, "Container: beta");
    EXPECT_TRUE(engine.requestsTo("DELETE", "/containers/bbbbbbbbbbbb").isEmpty());
    EXPECT_EQ(int(engine.requestsTo("GET", "/containers/json").size()), listsBefore);

    // Yes through the API; the confirm button reads the action word.
    engine.actionStatus = 500;
    QTimer::singleShot(0, [&] {
        spinUntil([&] { return activeConfirm() != nullptr; });
        confirmLabel = activeConfirm()->findChild<QPushButton *>("confirmOk")->text();
        activeConfirm()->findChild<QPushButton *>("confirmOk")->click();
    });
    t->containerAction("bbbbbbbbbbbb", "rm", "beta");
    ASSERT_TRUE(spinUntil([&] { return engine.requestsTo("DELETE", "/containers/bbbbbbbbbbbb").size() == 1; }));
    EXPECT_TRUE(confirmLabel.contains("rm", Qt::CaseInsensitive)) << confirmLabel.toStdString();
    ASSERT_TRUE(spinUntil([&] { return int(engine.requestsTo("GET", "/containers/json").size()) == listsBefore + 1 && !t->loading(); }));
    EXPECT_EQ(FloatingMessage::current(t), AppStrings::of("dk_action_failed_api"));
}

TEST_F(DockerManagerTest, ProgramActionsReportStderrAndAMissingProgram) {
    if (!needClient()) GTEST_SKIP() << "the docker client is not running here";
    apiDownForUsOnly();
    auto *t = monitor();
    ASSERT_TRUE(spinUntil([&] { return settled(t); }, 20000));
    ASSERT_FALSE(t->useApi());
    engine.actionStatus = 409;
    testdialogs::answerConfirm(true);
    t->containerAction("bbbbbbbbbbbb", "stop", "beta");
    ASSERT_TRUE(spinUntil([&] { return FloatingMessage::current(t).startsWith("Failed: "); }, 20000));
    EXPECT_EQ(engine.requestsTo("POST", "/containers/bbbbbbbbbbbb/stop").size(), 1);

    auto restore = noProgram();
    testdialogs::answerConfirm(true);
    t->containerAction("bbbbbbbbbbbb", "start", "beta");
    ASSERT_TRUE(spinUntil([&] { return FloatingMessage::current(t).startsWith("Docker unavailable: "); }, 20000));
}

TEST_F(DockerManagerTest, TheLogFollowerStreamsAndEndsCleanly) {
    if (!needClient()) GTEST_SKIP() << "the docker client is not running here";
    auto *t = monitor();
    ASSERT_TRUE(spinUntil([&] { return settled(t); }));
    t->loadLogs("bbbbbbbbbbbb");
    ASSERT_TRUE(spinUntil([&] { return t->logLines().size() >= 2; }, 20000));
    EXPECT_TRUE(t->logLines().contains("hello from stdout"));
    EXPECT_TRUE(t->logLines().contains("[stderr] oops on stderr"));
    auto *view = t->findChild<QPlainTextEdit *>("dockerLogView");
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->document()->toHtml().contains("#ef4444", Qt::CaseInsensitive));
    EXPECT_EQ(engine.server().heldStreams(), 1);

    // Another container's log: the first follower is gone, at the server too.
    const qint64 first = t->logProcessId();
    t->loadLogs("cccccccccccc");
    ASSERT_TRUE(spinUntil([&] { return !alive(first); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return engine.requestsTo("GET", "/containers/cccccccccccc/logs").size() == 1 && engine.server().heldStreams() == 1; }, 20000));

    // Closing the panel.
    const qint64 second = t->logProcessId();
    t->findChild<QPushButton *>("dockerLogClose")->click();
    EXPECT_FALSE(t->logsFor());
    ASSERT_TRUE(spinUntil([&] { return !alive(second) && engine.server().heldStreams() == 0; }, 10000));

    // The server ends the stream: the panel says so and offers to follow again.
    t->loadLogs("bbbbbbbbbbbb");
    ASSERT_TRUE(spinUntil([&] { return engine.server().heldStreams() == 1 && t->logLines().size() >= 2; }, 20000));
    engine.server().closeHeldStreams();
    ASSERT_TRUE(spinUntil([&] { return t->logEnd().has_value(); }, 20000));
    ASSERT_TRUE(t->findChild<QPushButton *>("dockerLogFollowAgain"));
    EXPECT_TRUE(t->findChild<QLabel *>("dockerLogEndText")->text().startsWith(AppStrings::of("dk_logs_ended")));
    t->findChild<QPushButton *>("dockerLogFollowAgain")->click();
    ASSERT_TRUE(spinUntil([&] { return engine.server().heldStreams() == 1; }, 20000));
    EXPECT_FALSE(t->logEnd());
}

TEST_F(DockerManagerTest, LeavingTheMonitorEndsItsFollowerAndAMissingProgramGivesOneLine) {
    if (!needClient()) GTEST_SKIP() << "the docker client is not running here";
    auto *screen = place(new DockerManagerScreen);
    EXPECT_EQ(screen->currentTab(), 0);
    screen->findChild<QToolButton *>("dockerTab_1")->click();
    auto *t = qobject_cast<_MonitorTab *>(screen->currentTabWidget());
    ASSERT_TRUE(t);
    ASSERT_TRUE(spinUntil([&] { return settled(t); }));
    t->loadLogs("bbbbbbbbbbbb");
    ASSERT_TRUE(spinUntil([&] { return engine.server().heldStreams() == 1; }, 20000));
    const qint64 pid = t->logProcessId();
    screen->findChild<QToolButton *>("dockerTab_2")->click();
    EXPECT_TRUE(qobject_cast<_ImagesTab *>(screen->currentTabWidget()));
    ASSERT_TRUE(spinUntil([&] { return !alive(pid) && engine.server().heldStreams() == 0; }, 10000));

    // Back to the monitor: made anew, with the engine check again.
    const int infosBefore = int(engine.requestsTo("GET", "/info").size());
    screen->findChild<QToolButton *>("dockerTab_1")->click();
    auto *again = qobject_cast<_MonitorTab *>(screen->currentTabWidget());
    ASSERT_TRUE(again);
    ASSERT_TRUE(spinUntil([&] { return settled(again); }));
    EXPECT_GT(int(engine.requestsTo("GET", "/info").size()), infosBefore);
    auto restore = noProgram();
    again->loadLogs("bbbbbbbbbbbb");
    ASSERT_TRUE(spinUntil([&] { return !again->logLines().isEmpty(); }, 20000));
    ASSERT_EQ(again->logLines().size(), 1);
    EXPECT_TRUE(again->logLines().first().startsWith("Error: "));
}

TEST_F(DockerManagerTest, TheVersionBadge) {
    struct Case {
        const char *what;
        std::function<void()> arrange;
        QString expected;
    };
    const QString script = dir.filePath("docker-version");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\necho 'Docker version 24.0.7, build afdd53b'\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    std::shared_ptr<void> restore;
    const Case cases[] = {
        {"the Engine API", [&] { engine.versionBody = R"({"Version":"25.0.3"})"; }, "Docker 25.0.3"},
        {"the program", [&] {
             engine.infoStatus = 500;
             DockerBin::setCandidatesForTests({script});
         }, "Docker 24.0.7"},
        {"neither", [&] { restore = noProgram(); }, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        auto *screen = place(new DockerManagerScreen);
        QString seen = "<none>";
        QObject::connect(screen, &DockerManagerScreen::versionLookedUp, [&](const QString &v) { seen = v; });
        ASSERT_TRUE(spinUntil([&] { return seen != "<none>"; }, 20000));
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(screen->versionText(), c.expected);
        delete screen;
    }
}

TEST_F(DockerManagerTest, ImagesLoadEitherWay) {
    auto *t = images();
    ASSERT_TRUE(spinUntil([&] { return !t->loading() && !t->images().isEmpty(); }));
    ASSERT_EQ(t->images().size(), 2);
    EXPECT_EQ(t->images()[0].created, "N/A");
    QStringList metas;
    for (auto *l : t->findChildren<QLabel *>("dockerImageMeta")) metas << l->text();
    EXPECT_TRUE(metas.contains("41.3MB · ID: 0123456789ab · N/A")) << metas.join(" | ").toStdString();
    delete t;
    if (!needClient()) GTEST_SKIP() << "the docker client is not running here";
    apiDownForUsOnly();
    t = images();
    ASSERT_TRUE(spinUntil([&] { return !t->loading() && !t->images().isEmpty(); }, 20000));
    EXPECT_NE(t->images()[0].created, "N/A");
    EXPECT_EQ(t->images()[1].reference(), "<none>:<none>");
    // Neither way: the hint in place of the list, no spinner left.
    engine.override = nullptr;
    engine.infoStatus = 500;
    engine.imagesStatus = 500;
    t->loadImages();
    ASSERT_TRUE(spinUntil([&] { return !t->loading() && t->error(); }, 20000));
    EXPECT_TRUE(t->error()->endsWith("\n\nOnce it's running, refresh this tab.")) << t->error()->toStdString();
    EXPECT_TRUE(t->findChild<QWidget *>("dockerPull")->isEnabled());
}

TEST_F(DockerManagerTest, AnUntaggedImageOpensTheDialogWithItsReference) {
    auto *t = images();
    ASSERT_TRUE(spinUntil([&] { return !t->loading() && !t->images().isEmpty(); }));
    const auto buttons = t->findChildren<QPushButton *>("dockerImageCreate");
    ASSERT_EQ(buttons.size(), 2);
    buttons[1]->click();
    auto *dialog = named<_CreateContainerDialog>("createContainerDialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->form().image, "<none>:<none>");
    EXPECT_EQ(dialog->findChild<QLabel *>("dkCreateImageRef")->text(), "<none>:<none>");
    dialog->close();
}

TEST_F(DockerManagerTest, PullsStartTrimmedAndEndCleanly) {
    if (!needClient()) GTEST_SKIP() << "the docker client is not running here";
    auto *t = images();
    ASSERT_TRUE(spinUntil([&] { return !t->loading(); }));
    t->pullImage("   ");
    QTest::qWait(100);
    EXPECT_FALSE(named<_PullProgressDialog>("pullProgressDialog"));
    t->findChild<QLineEdit *>("dockerPullField")->setText("  alpine  ");
    t->findChild<QPushButton *>("dockerPull")->click();
    auto *dialog = named<_PullProgressDialog>("pullProgressDialog");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(spinUntil([&] { return dialog->done(); }, 20000));
    const auto pulls = engine.requestsTo("POST", "/images/create");
    ASSERT_EQ(pulls.size(), 1);
    EXPECT_EQ(pulls[0].query.queryItemValue("fromImage", QUrl::FullyDecoded), "docker.io/library/alpine");
    EXPECT_FALSE(dialog->lines().isEmpty());
    EXPECT_EQ(t->findChild<QLineEdit *>("dockerPullField")->text(), "  alpine  ");
    const int loads = int(engine.requestsTo("GET", "/images/json").size());
    QPointer<QWidget> guard(dialog);
    dialog->findChild<QPushButton *>("pullDone")->click();
    ASSERT_TRUE(spinUntil([&] { return !guard || !guard->isVisible(); }));
    ASSERT_TRUE(spinUntil([&] { return int(engine.requestsTo("GET", "/images/json").size()) == loads + 1; }))
        << loads << " " << engine.requestsTo("GET", "/images/json").size();

    // Closing mid-pull kills it.
    engine.pullHeldOpen = true;
    t->pullImage("redis:7");
    auto *second = named<_PullProgressDialog>("pullProgressDialog");
    ASSERT_TRUE(second);
    ASSERT_TRUE(spinUntil([&] { return engine.server().heldStreams() == 1 && second->processId() > 0; }, 20000));
    const qint64 pid = second->processId();
    EXPECT_FALSE(second->done());
    second->close();
    ASSERT_TRUE(spinUntil([&] { return !alive(pid) && engine.server().heldStreams() == 0; }, 10000));
}

TEST_F(DockerManagerTest, RemovalNeverForcesAndPruneUsesTheProgram) {
    if (!needClient()) GTEST_SKIP() << "the docker client is not running here";
    auto *t = images();
    ASSERT_TRUE(spinUntil([&] { return !t->loading() && !t->images().isEmpty(); }));
    QString title, text;
    engine.removeImageStatus = 409;
    testdialogs::answerConfirm(true, &title, &text);
    t->removeImage("0123456789ab", "nginx:alpine");
    ASSERT_TRUE(spinUntil([&] { return FloatingMessage::current(t) == AppStrings::of("dk_remove_image_failed_api"); }));
    EXPECT_EQ(title, "Remove Image?");
    EXPECT_EQ(text, "Image: nginx:alpine\nID: 0123456789ab");

    apiDownForUsOnly();
    testdialogs::answerConfirm(true);
    t->removeImage("0123456789ab", "nginx:alpine");
    ASSERT_TRUE(spinUntil([&] { return FloatingMessage::current(t).startsWith(AppStrings::of("dk_remove_image_failed") + ": "); }, 20000));
    const auto removals = engine.requestsTo("DELETE", "/images/0123456789ab");
    ASSERT_EQ(removals.size(), 2);
    for (const auto &r : removals) {
        const QString force = r.query.queryItemValue("force");
        EXPECT_TRUE(force.isEmpty() || force == "0" || force == "false") << r.rawTarget.toStdString();
    }

    engine.override = nullptr;
    const int loads = int(engine.requestsTo("GET", "/images/json").size());
    testdialogs::answerConfirm(true, &title);
    t->prune();
    ASSERT_TRUE(spinUntil([&] { return engine.sawPath("/images/prune") && int(engine.requestsTo("GET", "/images/json").size()) > loads; }, 20000));
    EXPECT_EQ(title, AppStrings::of("dk_prune_all_q"));
    for (const auto &p : engine.requestsTo("POST", "/containers/prune")) EXPECT_FALSE(p.rawTarget.contains("volumes"));
    EXPECT_TRUE(engine.requestsTo("POST", "/volumes/prune").isEmpty());
}

TEST_F(DockerManagerTest, TheCreateDialogForm) {
    auto *dialog = new _CreateContainerDialog(host.get(), DockerManagerScreen::kAccent, std::nullopt, [] {});
    host->show();
    dialog->open();
    EXPECT_EQ(dialog->findChild<QLineEdit *>("dkCreatePorts")->text(), "8080:80");
    EXPECT_FALSE(dialog->findChild<QWidget *>("dkCreateEnvRemove"));
    dialog->findChild<QPushButton *>("dkCreateAddEnv")->click();
    EXPECT_EQ(dialog->findChildren<QWidget *>("dkCreateEnvRemove").size(), 2);
    dialog->findChildren<QPushButton *>("dkCreateEnvRemove").first()->click();
    ASSERT_TRUE(spinUntil([&] { return dialog->findChildren<QWidget *>("dkCreateEnvRemove").isEmpty(); }));
    EXPECT_EQ(dialog->form().env.size(), 1);

    auto *always = dialog->findChild<ToggleSwitch *>("dkCreateAlwaysRestart");
    always->click();
    EXPECT_TRUE(dialog->form().alwaysRestart);
    dialog->findChild<ToggleSwitch *>("dkCreateAutoRemove")->click();
    EXPECT_FALSE(always->isChecked());
    EXPECT_FALSE(always->isEnabled());
    EXPECT_FALSE(dialog->form().arguments().contains("--restart"));

    // Only the image is required; nothing runs without it.
    dialog->findChild<QPushButton *>("dkCreateRun")->click();
    EXPECT_TRUE(dialog->findChild<QLabel *>("dkCreateRequired")->isVisible());
    EXPECT_FALSE(dialog->isCreating());
    dialog->findChild<QLineEdit *>("dkCreateImage")->setText("  nginx:alpine ");
    EXPECT_EQ(dialog->findChild<QLabel *>("dkCreatePreview")->text(), "docker run -d --rm -p 8080:80 nginx:alpine");

    // Closing with the form filled in: it answers as a holder of unsaved work.
    const auto holders = Unsaved::holders(host.get());
    EXPECT_TRUE(holders.contains(dialog));
    Unsaved::discardAll(holders);
    EXPECT_FALSE(dialog->hasUnsavedChanges());
    dialog->close();
}

TEST_F(DockerManagerTest, CreatingRunsTheProgramAndReportsOnce) {
    if (!needClient()) GTEST_SKIP() << "the docker client is not running here";
    int created = 0;
    auto *dialog = new _CreateContainerDialog(host.get(), DockerManagerScreen::kAccent, QStringLiteral("nginx:alpine"), [&] { ++created; });
    host->show();
    dialog->open();
    dialog->create();
    EXPECT_TRUE(dialog->isCreating());
    ASSERT_TRUE(spinUntil([&] { return !dialog->isCreating(); }, 20000));
    EXPECT_EQ(dialog->successText().value_or(""), AppStrings::of("dk_container_created") + "\n" + engine.createdId.left(12) + "...");
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(dialog->findChild<QPushButton *>("dkCreateClose")->isVisible());
    EXPECT_FALSE(dialog->findChild<QPushButton *>("dkCreateRun")->isVisible());
    dialog->close();

    // The engine refuses: the client's stderr in the red box.
    engine.override = [](const HttpExchange &, const QString &path) -> std::optional<HttpAnswer> {
        if (path == "/containers/create") return HttpAnswer{409, R"({"message":"Conflict. The container name \"/web\" is already in use"})"};
        return std::nullopt;
    };
    auto *failing = new _CreateContainerDialog(host.get(), DockerManagerScreen::kAccent, QStringLiteral("nginx:alpine"), [&] { ++created; });
    failing->open();
    failing->create();
    ASSERT_TRUE(spinUntil([&] { return !failing->isCreating(); }, 20000));
    EXPECT_TRUE(failing->errorText().value_or("").contains("already in use")) << failing->errorText().value_or("").toStdString();
    EXPECT_EQ(created, 1);
    failing->close();

    // A foreground run stays in creating; closed meanwhile, its result is dropped.
    engine.override = nullptr;
    auto *foreground = new _CreateContainerDialog(host.get(), DockerManagerScreen::kAccent, QStringLiteral("nginx:alpine"), [&] { ++created; });
    foreground->open();
    foreground->findChild<ToggleSwitch *>("dkCreateDetached")->click();
    EXPECT_FALSE(foreground->form().detached);
    foreground->create();
    ASSERT_TRUE(spinUntil([&] { return engine.sawPath("/containers/" + engine.createdId + "/wait"); }, 20000));
    QTest::qWait(300);
    EXPECT_TRUE(foreground->isCreating());
    EXPECT_FALSE(foreground->findChild<QPushButton *>("dkCreateCancel")->isEnabled());
    foreground->findChild<QPushButton *>("dkCreateCloseIcon")->click();
    engine.server().closeHeldStreams();
    QTest::qWait(500);
    EXPECT_EQ(created, 1);
}

// The screen's looks in light and dark (by hand: WF_SCREENSHOT=/tmp/x.png).
TEST_F(DockerManagerTest, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    if (!needClient()) GTEST_SKIP() << "the docker client is not running here";
    const QString path = qEnvironmentVariable("WF_SCREENSHOT");
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto shot = [&](const QString &name, bool dark) {
        QTest::qWait(250);
        host->grab().save(QString(path).replace(".png", "-" + name + (dark ? "-dark.png" : "-light.png")));
    };
    engine.logFrames = {{1, "2026-12-20T10:00:00Z nginx started\n"}, {1, "GET / 200 612\n"}, {2, "warn: slow upstream\n"}};
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        auto *screen = place(new DockerManagerScreen);
        shot("generator", dark);
        screen->findChild<QToolButton *>("dockerTab_1")->click();
        auto *t = qobject_cast<_MonitorTab *>(screen->currentTabWidget());
        ASSERT_TRUE(spinUntil([&] { return settled(t); }));
        t->loadLogs("bbbbbbbbbbbb");
        ASSERT_TRUE(spinUntil([&] { return t->logLines().size() >= 3; }, 20000));
        shot("monitor-logs", dark);
        t->showCreateContainerDialog();
        shot("create", dark);
        if (auto *d = named<_CreateContainerDialog>("createContainerDialog")) d->close();
        screen->findChild<QToolButton *>("dockerTab_2")->click();
        auto *im = qobject_cast<_ImagesTab *>(screen->currentTabWidget());
        ASSERT_TRUE(spinUntil([&] { return !im->loading() && !im->images().isEmpty(); }));
        shot("images", dark);
        im->pullImage("alpine");
        auto *pull = named<_PullProgressDialog>("pullProgressDialog");
        ASSERT_TRUE(pull && spinUntil([&] { return pull->done(); }, 20000));
        shot("pull", dark);
        pull->close();
        engine.infoStatus = 500;
        screen->findChild<QToolButton *>("dockerTab_1")->click();
        t = qobject_cast<_MonitorTab *>(screen->currentTabWidget());
        ASSERT_TRUE(spinUntil([&] { return t->error().has_value(); }, 20000));
        shot("error", dark);
        engine.infoStatus = 200;
        delete screen;
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace docker_manager_screen_test
