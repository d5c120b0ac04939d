// The deploy run screen offscreen against the harness sshd and real git: ship it end to end
// with its run record and notifications, the questions and guards, rollback, the console and
// its stored log, closing mid-deploy, preflight with the clone offer, the env diff and the AI
// diff over the loopback AI route. Health checks go to httpbin; notification targets to
// loopback webhooks. With WF_SCREENSHOT set, the screen and the log dialog are saved in both
// looks.
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/utils/json.h"
#include "domain/services/ai/ai_service.h"
#include "domain/services/deploy/deploy_console_text.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/providers/deploy_provider.h"
#include "presentation/providers/notify_target_provider.h"
#include "presentation/screens/deploy_center/deploy_center_fixture.h"
#include "presentation/screens/deploy_center/deploy_run_screen.h"
#include "presentation/screens/deploy_center/run_log_dialog.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/ai_loopback.h"
#include "support/await.h"
#include "support/deploy_server_fixture.h"
#include "support/loopback_http_server.h"
#include "support/qt_printers.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"

namespace deploy_run_screen_test {

namespace {
using testawait::await;
using testawait::spinUntil;

const QString kSeparator(31, QChar(0x2501));

// Output with colours, blank lines and indentation, as build tools print it.
const char *kColouredStep = "printf '\\033[32mbuilt ok\\033[0m\\n\\n   \\n    \\033[1;33mindented\\033[0m\\n'";

class DeployRunScreenTest : public testenv::KeyFilesTest {
protected:
    void SetUp() override {
        KeyFilesTest::SetUp();
        auto found = testenv::server("sshd");
        if (!found) {
            if (testenv::onCi()) FAIL() << "sshd not running";
            GTEST_SKIP() << "sshd not running";
        }
        server = *found;
        ASSERT_TRUE(dir.isValid());
        knownHosts = std::make_shared<KnownHostsStore>(dir.filePath("known_hosts.json"));
        prompt = std::make_shared<ProgrammableHostKeyPrompt>(true);
        AppStrings::setLanguage("en");
        deploys = std::make_unique<DeployProvider>();
        await(deploys->load(), 10000);
        notify = std::make_unique<NotifyTargetProvider>();
        await(notify->load(), 10000);
        ai = std::make_unique<AiAssistantProvider>();
        await(ai->init(), 10000);
        fx = std::make_unique<deploytest::DeployFixture>(server.user);
        window = deploycentertest::showWindow();
    }
    void TearDown() override {
        deploycentertest::closeWindow(window);
        fx.reset();
        ai.reset();
        notify.reset();
        deploys.reset();
        KeyFilesTest::TearDown();
    }

    SshProfile profile() const {
        SshProfile p;
        p.id = "ssh-1";
        p.host = server.host;
        p.port = server.port;
        p.username = server.user;
        p.password = server.password;
        if (server.password.isEmpty()) {
            p.useKey = true;
            p.privateKey = server.extra;
        }
        return p;
    }
    QString healthBase() const {
        const auto httpbin = testenv::server("httpbin");
        return httpbin ? QString("http://%1:%2").arg(httpbin->host).arg(httpbin->port) : QString();
    }
    DeployConfig target(QList<DeployStep> steps = {}) {
        DeployConfig c = DeployConfig::create("ssh-1");
        c.alias = "Shop API";
        c.projectPath = fx->project();
        c.steps = std::move(steps);
        c.healthCheckUrl.clear();
        await(deploys->add(c));
        return c;
    }
    DeployRunScreen *open(const DeployConfig &c, SshProfile p = {}) {
        if (p.host.isEmpty()) p = profile();
        DeployRunDeps deps;
        deps.deploys = deploys.get();
        deps.notifyTargets = notify.get();
        deps.ai = ai.get();
        deps.session = DeploySessionOptions{knownHosts, prompt, 15};
        deps.notify = NotifyEndpoints{"http://127.0.0.1:1", 3000};
        auto *s = new DeployRunScreen(c, p, deps, window.get());
        s->resize(window->size());
        s->show();
        return s;
    }
    void addWebhook(const QString &label, const LoopbackHttpServer &to, bool onSuccess = true, bool onFailure = true) {
        NotifyTarget t = NotifyTarget::create(NotifyPlatform::slack);
        t.id += label;
        t.label = label;
        t.webhookUrl = to.baseUrl() + "/services/T000/B000/hook-secret-" + label;
        t.onSuccess = onSuccess;
        t.onFailure = onFailure;
        await(notify->add(t));
    }
    QList<DeployRun> runs(const DeployConfig &c) const { return deploys->runsFor(c.id); }
    // The widget of that name the screen shows now (a rebuilt tab leaves its old ones behind
    // until they are deleted).
    template <typename T> static T *live(QWidget *in, const QString &name) {
        const QList<T *> found = allLive<T>(in, name);
        return found.isEmpty() ? nullptr : found.first();
    }
    template <typename T> static QList<T *> allLive(QWidget *in, const QString &name) {
        QList<T *> out;
        for (T *w : in->findChildren<T *>(name))
            if (!Kit::isDiscarded(w, in)) out << w;
        return out;
    }
    static bool hasLine(DeployRunScreen *s, const QString &line) { return s->consoleLines().contains(line); }
    static bool anyLineStarts(const QStringList &lines, const QString &prefix) {
        return std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(prefix); });
    }
    static void answer(bool yes) {
        ASSERT_TRUE(spinUntil([] { return activeConfirm() != nullptr; }, 5000));
        activeConfirm()->findChild<QPushButton *>(yes ? "confirmOk" : "confirmCancel")->click();
    }
    static QString confirmBody() {
        auto *text = activeConfirm() ? activeConfirm()->findChild<QLabel *>("confirmText") : nullptr;
        return text ? text->text() : QString();
    }
    // Makes the next connection attempt fail: the host key is forgotten and a new one refused.
    void refuseNextConnect(DeployRunScreen *s) {
        ASSERT_TRUE(knownHosts->forget(server.host, server.port));
        prompt->setAnswer(false);
        s->session()->dispose();
    }

    testenv::Server server;
    QTemporaryDir dir;
    std::shared_ptr<KnownHostsStore> knownHosts;
    std::shared_ptr<ProgrammableHostKeyPrompt> prompt;
    std::unique_ptr<DeployProvider> deploys;
    std::unique_ptr<NotifyTargetProvider> notify;
    std::unique_ptr<AiAssistantProvider> ai;
    std::unique_ptr<deploytest::DeployFixture> fx;
    std::unique_ptr<QWidget> window;
};

TEST_F(DeployRunScreenTest, ShipItRecordsTheRunMarksTheTargetAndNotifiesInOrder) {
    const QString base = healthBase();
    if (base.isEmpty()) GTEST_SKIP() << "httpbin not running";
    LoopbackHttpServer broken([](const HttpExchange &) { return HttpAnswer{.status = 500, .body = "no", .contentType = "text/plain"}; });
    LoopbackHttpServer good([](const HttpExchange &) { return HttpAnswer{.status = 200, .body = "ok", .contentType = "text/plain"}; });
    addWebhook("Broken", broken);
    addWebhook("Good", good);
    const QString before = fx->sha(fx->project());
    fx->pushCommit("b.txt");
    DeployConfig c = target({{"Pull", "git pull -q origin {branch}", true, false},
                             {"Build", kColouredStep, true, false},
                             {"Lint", "exit 1", false, false}});
    c.healthCheckUrl = base + "/status/200";
    await(deploys->update(c));
    DeployRunScreen *s = open(c);
    await(s->_shipIt(), 60000);

    ASSERT_EQ(runs(c).size(), 1);
    const DeployRun r = runs(c).first();
    EXPECT_TRUE(r.id.startsWith("run_"));
    EXPECT_EQ(r.status, "success");
    EXPECT_EQ(r.previousSha, before);
    EXPECT_EQ(r.newSha.value_or(""), fx->sha(fx->project()));
    EXPECT_NE(r.previousSha, *r.newSha);
    EXPECT_EQ(r.summary, "Deploy succeeded + health OK.");
    EXPECT_GT(r.durationMs, 0);
    const QString connect = "🔌 Connect " + server.user + "@" + server.host + ":" + QString::number(server.port);
    for (const QString &l : {connect, QString("✅ SSH connected."), kSeparator, QString("🚀 SHIP IT — Shop API"),
                             "📸 Snapshot versi sekarang: " + before.left(12), QString("\n\u25B6\uFE0E Build"), QString("built ok"),
                             QString("    indented"), QString("   ✓ Build (exit 0)"), QString("\n🩺 Health check..."),
                             "✅ HTTP 200 · " + c.healthCheckUrl})
        EXPECT_TRUE(r.log.contains(l + "\n")) << l.toStdString() << "\n" << r.log.toStdString();
    EXPECT_FALSE(r.log.contains("Lint")); // a disabled step does not run
    EXPECT_FALSE(r.log.contains("DEPLOY SUKSES"));
    EXPECT_FALSE(r.log.contains("Notif"));
    EXPECT_EQ(deploys->config(c.id)->usageCount, 1);

    const QStringList console = s->consoleLines();
    const qsizetype verdict = console.indexOf("\n🎉 DEPLOY SUKSES.");
    ASSERT_GE(verdict, 0);
    ASSERT_EQ(console.size(), verdict + 3) << console.join("|").toStdString();
    EXPECT_TRUE(console[verdict + 1].startsWith("\u26A0\uFE0F Notif gagal → Broken: ")) << console[verdict + 1].toStdString();
    EXPECT_FALSE(console[verdict + 1].contains("hook-secret")) << console[verdict + 1].toStdString();
    EXPECT_EQ(console[verdict + 2], "📣 Notif terkirim → Slack (Good)");
    ASSERT_EQ(good.requests().size(), 1);
    EXPECT_TRUE(QString::fromUtf8(good.requests().first().body).contains("DEPLOY SUKSES"));
    // The console never shows a colour sequence or a blank line.
    for (const QString &l : console) {
        EXPECT_FALSE(l.contains(QChar(0x1b))) << l.toStdString();
        EXPECT_FALSE(l.trimmed().isEmpty());
    }
    EXPECT_FALSE(s->isBusy());
}

TEST_F(DeployRunScreenTest, EachOutcomeGetsItsStatusSummaryAndVerdict) {
    const QString base = healthBase();
    if (base.isEmpty()) GTEST_SKIP() << "httpbin not running";
    const struct {
        const char *name;
        QList<DeployStep> steps;
        QString health;
        const char *status;
        QString summary;
        QString verdict;
    } cases[] = {
        {"failing step", {{"Migrate", "echo boom; exit 3", true, false}, {"After", "true", true, false}}, "", "failed",
         "Pipeline stopped because a step failed.", "\n❌ DEPLOY GAGAL. Pertimbangkan rollback."},
        {"health 404", {{"Build", "true", true, false}}, "/status/404", "failed",
         "Pipeline succeeded but health check failed (HTTP 404 · " + base + "/status/404).",
         "\n\u26A0\uFE0F Deploy naik tapi health check merah — cek aplikasi."},
        {"301 passes", {{"Build", "true", true, false}}, "/status/301", "success", "Deploy succeeded + health OK.", "\n🎉 DEPLOY SUKSES."},
        {"empty URL passes", {{"Optional", "exit 4", true, true}}, "", "success", "Deploy succeeded + health OK.", "\n🎉 DEPLOY SUKSES."},
    };
    for (const auto &k : cases) {
        DeployConfig c = target(k.steps);
        c.healthCheckUrl = k.health.isEmpty() ? QString() : base + k.health;
        await(deploys->update(c));
        DeployRunScreen *s = open(c);
        await(s->_shipIt(), 60000);
        ASSERT_EQ(runs(c).size(), 1) << k.name;
        EXPECT_EQ(runs(c).first().status, k.status) << k.name;
        EXPECT_EQ(runs(c).first().summary, k.summary) << k.name;
        EXPECT_TRUE(hasLine(s, k.verdict)) << k.name << ": " << s->consoleLines().join("|").toStdString();
        delete s;
    }
}

TEST_F(DeployRunScreenTest, StepsAndSnapshotsAtTheEdges) {
    // All steps disabled: the snapshot line is followed by the health check.
    DeployConfig off = target({{"Build", "touch never", false, false}});
    DeployRunScreen *s = open(off);
    await(s->_shipIt(), 60000);
    const QStringList lines = runs(off).first().log.split('\n');
    const qsizetype snap = std::find_if(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith("📸 "); }) - lines.begin();
    ASSERT_LT(snap + 2, lines.size());
    EXPECT_EQ(lines[snap + 1], "");
    EXPECT_EQ(lines[snap + 2], "🩺 Health check...");
    EXPECT_EQ(runs(off).first().status, "success");
    EXPECT_TRUE(hasLine(s, "✅ (URL kosong, dilewati)"));

    // Not a repository: "(?)" and no rollback point.
    fx->root.folder("plain");
    DeployConfig plain = target({{"Build", "true", true, false}});
    plain.projectPath = fx->root / "plain";
    await(deploys->update(plain));
    DeployRunScreen *p = open(plain);
    await(p->_shipIt(), 60000);
    EXPECT_TRUE(hasLine(p, "📸 Snapshot versi sekarang: (?)"));
    ASSERT_EQ(runs(plain).size(), 1);
    EXPECT_EQ(runs(plain).first().previousSha, "");
    EXPECT_FALSE(live<QPushButton>(p, "deployRollback")->isEnabled());
}

// A flood is taken into the console a slice at a time; the step lines of our own wait behind
// it and the run's record waits for all of it, in both the good and the failed ending.
TEST_F(DeployRunScreenTest, AFloodKeepsItsOrderAndTheRecordTakesAllOfIt) {
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing" : "passing");
        const QString cmd = QString("seq 1 12000 | sed 's/^/n /'") + (failing ? "; exit 3" : "");
        DeployConfig c = target({{"Flood", cmd, true, false}});
        DeployRunScreen *s = open(c);
        await(s->_shipIt(), 60000);
        ASSERT_EQ(runs(c).size(), 1);
        const QStringList lines = runs(c).first().log.split('\n');
        const qsizetype first = lines.indexOf("n 1");
        ASSERT_GE(first, 1);
        EXPECT_EQ(lines[first - 1], "\u25B6\uFE0E Flood");
        for (int i = 1; i <= 12000; ++i)
            ASSERT_EQ(lines.value(first + i - 1), "n " + QString::number(i));
        EXPECT_EQ(lines.value(first + 12000), failing ? "   ✗ Flood (exit 3)" : "   ✓ Flood (exit 0)");
        EXPECT_EQ(runs(c).first().status, failing ? "failed" : "success");
        const QStringList console = s->consoleLines();
        EXPECT_EQ(console.indexOf("n 12000") + 1, console.indexOf(failing ? "   ✗ Flood (exit 3)" : "   ✓ Flood (exit 0)"));
    }
}

// A line cut by a pause: a short pause joins its halves (a colour sequence cut in two included);
// a long one shows the open half on its own, as a prompt would be.
TEST_F(DeployRunScreenTest, ALineCutByAPauseJoinsOrShowsWhenQuiet) {
    DeployConfig c = target({{"Cut", "printf 'one \\033[3'; sleep 0.1; printf '2mgreen\\033[0m\\n'; printf 'Password: '; sleep 2; echo ok",
                              true, false}});
    DeployRunScreen *s = open(c);
    QFuture<void> ship = s->_shipIt();
    auto *list = live<QListView>(s, "deployConsoleList");
    ASSERT_TRUE(list);
    auto shown = [&] {
        QStringList rows;
        for (int r = 0; r < list->model()->rowCount(); ++r) rows << list->model()->index(r, 0).data().toString();
        return rows;
    };
    // Seen in the list while the command still sleeps, without asking the screen for its lines.
    ASSERT_TRUE(spinUntil([&] { return shown().contains("Password: "); }, 30000)) << shown().join("|").toStdString();
    EXPECT_FALSE(shown().contains("ok"));
    EXPECT_TRUE(shown().contains("one green")) << shown().join("|").toStdString();
    await(ship, 60000);
    const QStringList lines = runs(c).first().log.split('\n');
    const qsizetype at = lines.indexOf("one green");
    ASSERT_GE(at, 0) << runs(c).first().log.toStdString();
    EXPECT_EQ(lines.value(at + 1), "Password: ");
    EXPECT_EQ(lines.value(at + 2), "ok");
    EXPECT_EQ(lines.value(at + 3), "   ✓ Cut (exit 0)");
}

TEST_F(DeployRunScreenTest, ARefusedConnectionRecordsNothingAndStillNotifies) {
    LoopbackHttpServer hook([](const HttpExchange &) { return HttpAnswer{.status = 200, .body = "ok"}; });
    addWebhook("Ops", hook);
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    SshProfile p = profile();
    p.port = closed.serverPort();
    closed.close();
    DeployConfig c = target({{"Build", "true", true, false}});
    DeployRunScreen *s = open(c, p);
    await(s->_shipIt(), 30000);
    EXPECT_TRUE(runs(c).isEmpty());
    EXPECT_TRUE(anyLineStarts(s->consoleLines(), "❌ Error deploy: ")) << s->consoleLines().join("|").toStdString();
    EXPECT_EQ(s->statusText(), "Not connected");
    EXPECT_FALSE(s->isConnecting());
    ASSERT_TRUE(spinUntil([&] { return hook.requests().size() == 1; }, 5000));
    EXPECT_TRUE(QString::fromUtf8(hook.requests().first().body).contains("Error: ")) << hook.requests().first().body.toStdString();
    EXPECT_FALSE(s->isBusy());
}

TEST_F(DeployRunScreenTest, AFailedPreflightAsksAndBusyOperationsExcludeEachOther) {
    DeployConfig c = target({{"Build", "true", true, false}});
    c.branch = "feature"; // the folder is on main: the branch check fails
    await(deploys->update(c));
    DeployRunScreen *s = open(c);
    await(s->_runPreflight(), 30000);
    ASSERT_FALSE(s->preflightResults().isEmpty());

    const QStringList before = s->consoleLines();
    QFuture<void> declined = s->_shipIt();
    answer(false);
    await(declined, 5000);
    EXPECT_EQ(s->consoleLines(), before);
    EXPECT_TRUE(runs(c).isEmpty());

    QFuture<void> accepted = s->_shipIt();
    answer(true);
    await(accepted, 60000);
    EXPECT_EQ(runs(c).size(), 1);

    // Two presses, one run; a preflight running disables Ship It, which shows the busy text.
    QFuture<void> first = s->_shipIt();
    (void)s->_shipIt();
    answer(true);
    await(first, 60000);
    EXPECT_EQ(runs(c).size(), 2);
    QFuture<void> pre = s->_runPreflight();
    auto *ship = live<QPushButton>(s, "deployShipIt");
    EXPECT_TRUE(s->isBusy());
    ship = live<QPushButton>(s, "deployShipIt");
    ASSERT_TRUE(ship);
    EXPECT_FALSE(ship->isEnabled());
    EXPECT_EQ(ship->text(), "Deploying...");
    EXPECT_FALSE(live<QPushButton>(s, "deployReadEnv")->isEnabled());
    await(s->_shipIt(), 1000); // returns at once
    await(pre, 30000);
    EXPECT_EQ(runs(c).size(), 2);
}

TEST_F(DeployRunScreenTest, ADroppedConnectionShowsItsReasonAndTheNextOperationConnectsAgain) {
    DeployConfig c = target();
    DeployRunScreen *s = open(c);
    await(s->_runPreflight(), 30000);
    ASSERT_TRUE(s->session() && s->session()->isConnected());
    EXPECT_EQ(s->statusText(), "Connected ✓");
    // The server side of this connection ends: its own sshd process goes.
    (void)s->session()->exec("kill -9 $PPID");
    ASSERT_TRUE(spinUntil([&] { return s->statusText() == "Not connected"; }, 10000));
    EXPECT_TRUE(anyLineStarts(s->consoleLines(), "❌ SSH connection lost: ")) << s->consoleLines().join("|").toStdString();
    EXPECT_FALSE(live<QLabel>(s, "deployConnDot")->property("connected").toBool());

    await(s->_runPreflight(), 30000);
    EXPECT_EQ(s->consoleLines().filter("🔌 Connect ").size(), 2);
    EXPECT_TRUE(s->session()->isConnected());
    EXPECT_FALSE(s->preflightResults().isEmpty());
}

TEST_F(DeployRunScreenTest, RollbackReturnsTheFolderAndMarksTheNewestRun) {
    DeployConfig c = target({{"Restart", "touch m_restart", true, false}, {"Build", "touch m_build", true, false}});
    DeployRunScreen *s = open(c);
    EXPECT_FALSE(live<QPushButton>(s, "deployRollback")->isEnabled());
    await(s->_rollback(), 2000);
    EXPECT_EQ(s->consoleLines(), QStringList{"\u26A0\uFE0F Tidak ada snapshot untuk rollback."});

    const QString first = fx->sha(fx->project());
    fx->pushCommit("b.txt");
    fx->git(fx->project(), {"pull", "-q", "origin", "main"});
    DeployRun older;
    older.id = "run_1";
    older.configId = c.id;
    older.startedAt = QDateTime::currentDateTime().addSecs(-60);
    older.previousSha = first;
    older.status = "success";
    DeployRun newest = older;
    newest.id = "run_2";
    newest.startedAt = QDateTime::currentDateTime();
    newest.previousSha.clear();
    await(deploys->addRun(older));
    await(deploys->addRun(newest));
    ASSERT_TRUE(spinUntil([&] { return live<QPushButton>(s, "deployRollback")->isEnabled(); }, 5000));

    // A reset the server refuses changes no run.
    DeployRun bogus = older;
    bogus.previousSha = "0123456789abcdef0123456789abcdef01234567";
    await(deploys->updateRun(bogus));
    QFuture<void> refused = s->_rollback();
    answer(true);
    await(refused, 30000);
    EXPECT_TRUE(anyLineStarts(s->consoleLines(), "❌ Rollback gagal: "));
    EXPECT_EQ(runs(c).first().status, "success");
    await(deploys->updateRun(older));

    QFuture<void> done = s->_rollback();
    EXPECT_EQ(confirmBody(), "The server will be reset to commit " + first.left(12) +
                                 " (the version before the last deploy) and the service restarted.");
    answer(true);
    await(done, 30000);
    EXPECT_EQ(fx->sha(fx->project()), first);
    EXPECT_TRUE(QFile::exists(fx->project() + "/m_restart"));
    EXPECT_FALSE(QFile::exists(fx->project() + "/m_build"));
    ASSERT_EQ(runs(c).size(), 2);
    EXPECT_EQ(runs(c)[0].id, "run_2");
    EXPECT_EQ(runs(c)[0].status, "rolledback");
    EXPECT_EQ(runs(c)[0].summary, "Rolled back to " + first.left(12));
    EXPECT_EQ(runs(c)[1].status, "success");
    EXPECT_TRUE(hasLine(s, "\n⏪ ROLLBACK ke " + first.left(12) + " ..."));
    EXPECT_TRUE(hasLine(s, "✅ Rollback selesai. Service kembali ke versi sebelumnya."));
    EXPECT_EQ(deploys->config(c.id)->usageCount, 0);
}

TEST_F(DeployRunScreenTest, TheStoredLogOutlivesClearAndTakesLinesOfAnAiDiff) {
    LoopbackHttpServer aiFake(aitest::replyingWith("Ringkasan"));
    aitest::AiRoute route(aiFake);
    await(ai->updateConfig(ai->activeConfig().copyWith(QString("gsk-test-key"))));
    DeployConfig c = target({{"Slow", "echo first; while [ ! -e go ]; do sleep 0.05; done; echo second", true, false},
                             {"Big", "head -c 120000 /dev/zero | tr '\\0' x | fold -w 100", true, false}});
    DeployRunScreen *s = open(c);
    QFuture<void> ship = s->_shipIt();
    ASSERT_TRUE(spinUntil([&] { return hasLine(s, "first"); }, 30000));
    EXPECT_EQ(live<QPushButton>(s, "deployShipIt")->text(), "Slow");
    s->_clearConsole();
    EXPECT_TRUE(s->consoleLines().isEmpty());
    // The AI diff runs beside the ship-it.
    await(s->_runAiDiff(), 30000);
    EXPECT_FALSE(s->aiResult().isEmpty());
    fx->root.file("o'brien dir/app/go", "");
    await(ship, 60000);
    const QString log = runs(c).first().log;
    EXPECT_TRUE(log.startsWith(DeployRun::capLog(QString(DeployRun::kLogLimit + 1, 'y')).section('\n', 0, 0) + "\n")) << log.left(80).toStdString();
    EXPECT_LE(log.size(), DeployRun::kLogLimit + 100);
    // The cap keeps the end: the step's last output and what follows it.
    EXPECT_TRUE(log.contains("   ✓ Big (exit 0)\n"));

    // A shorter run keeps its first lines although the console was cleared.
    DeployConfig shortOne = target({{"Slow", "echo first; while [ ! -e go2 ]; do sleep 0.05; done", true, false}});
    DeployRunScreen *t = open(shortOne);
    QFuture<void> second = t->_shipIt();
    ASSERT_TRUE(spinUntil([&] { return hasLine(t, "first"); }, 30000));
    t->_clearConsole();
    await(t->_runAiDiff(), 30000);
    fx->root.file("o'brien dir/app/go2", "");
    await(second, 60000);
    const QString kept = runs(shortOne).first().log;
    for (const QString &l : {QString("🚀 SHIP IT — Shop API"), QString("first"), QString("— Mengambil diff origin/main —"), QString("   ✓ Slow (exit 0)")})
        EXPECT_TRUE(kept.contains(l + "\n")) << l.toStdString();
}

TEST_F(DeployRunScreenTest, ClosingMidDeployFailsTheRunWithItsLogAndSendsNothing) {
    LoopbackHttpServer hook([](const HttpExchange &) { return HttpAnswer{.status = 200, .body = "ok"}; });
    addWebhook("Ops", hook);
    DeployConfig c = target({{"Wait", "echo waiting; sleep 20", true, false}});
    DeployRunScreen *s = open(c);
    (void)s->_shipIt();
    ASSERT_TRUE(spinUntil([&] { return hasLine(s, "waiting"); }, 30000));
    delete s;
    ASSERT_TRUE(spinUntil([&] { return !runs(c).isEmpty() && runs(c).first().status == "failed"; }, 5000));
    const DeployRun r = runs(c).first();
    EXPECT_EQ(r.summary, "The screen was closed during the deploy.");
    EXPECT_TRUE(r.log.contains("🚀 SHIP IT — Shop API\n"));
    EXPECT_TRUE(r.log.contains("waiting\n"));
    QTest::qWait(300);
    EXPECT_TRUE(hook.requests().isEmpty());
    EXPECT_EQ(runs(c).first().status, "failed");
}

TEST_F(DeployRunScreenTest, AMissingFolderOffersTheCloneWhichRunsThePreflightAgain) {
    DeployConfig c = target();
    c.projectPath = fx->root / "fresh";
    c.gitRepoFullName = "acme/shop";
    c.gitRepoUrl = fx->origin();
    c.preCheckGitClean = c.preCheckEnvExists = false;
    await(deploys->update(c));
    DeployConfig unlinked = c;
    unlinked.gitRepoUrl.clear();
    unlinked.gitRepoFullName.clear();

    DeployRunScreen *none = open(unlinked);
    await(none->_runPreflight(), 30000);
    ASSERT_EQ(none->preflightResults().size(), 1);
    EXPECT_TRUE(none->preflightResults().first().label.startsWith("Project path"));
    EXPECT_FALSE(live<QWidget>(none, "deployCloneOffer"));
    QFuture<void> noUrl = none->_cloneRepo();
    answer(true);
    await(noUrl, 30000);
    EXPECT_TRUE(hasLine(none, "❌ Error clone: Bad state: Repo URL kosong — link dulu repo di config."));

    DeployRunScreen *s = open(c);
    await(s->_runPreflight(), 30000);
    const auto cards = allLive<QWidget>(s, "deployPreflightCard");
    ASSERT_EQ(cards.size(), 1);
    EXPECT_FALSE(cards.first()->property("passed").toBool());
    auto *clone = live<QPushButton>(s, "deployClone");
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->text(), "Clone acme/shop to server");
    QFuture<void> cloned = s->_cloneRepo();
    EXPECT_EQ(confirmBody(), "Run:\ngit clone " + fx->origin() + "\n→ " + c.projectPath +
                                 "\n\nMake sure the server has access to the repo (deploy key / credentials).");
    answer(true);
    await(cloned, 60000);
    EXPECT_TRUE(hasLine(s, "✅ Clone selesai."));
    ASSERT_FALSE(s->preflightResults().isEmpty());
    EXPECT_TRUE(s->preflightResults().first().passed);
    EXPECT_FALSE(live<QWidget>(s, "deployCloneOffer"));

    // Cloning again into the now filled folder fails, and no preflight follows.
    const int preflights = s->consoleLines().filter("— Menjalankan preflight check —").size();
    QFuture<void> again = s->_cloneRepo();
    answer(true);
    await(again, 60000);
    EXPECT_TRUE(anyLineStarts(s->consoleLines(), "❌ Clone gagal: "));
    EXPECT_EQ(s->consoleLines().filter("— Menjalankan preflight check —").size(), preflights);
}

TEST_F(DeployRunScreenTest, TheEnvDiffShowsKeysAndTheServerListMasksValues) {
    DeployConfig c = target();
    DeployRunScreen *s = open(c);
    // Typing alone never reaches the server.
    s->localEnvField()->setPlainText("APP_KEY=a b\nDEBUG=true\n");
    s->localEnvField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(s->localEnvField(), "NEW=1");
    EXPECT_EQ(s->session(), nullptr);
    EXPECT_TRUE(s->consoleLines().isEmpty());
    ASSERT_TRUE(s->envDiff());
    EXPECT_EQ(s->envDiff()->missingOnServer, (QStringList{"APP_KEY", "DEBUG", "NEW"}));

    await(s->_loadRemoteEnv(), 30000);
    EXPECT_TRUE(hasLine(s, "📥 .env server dibaca (2 key)."));
    ASSERT_TRUE(s->envDiff());
    EXPECT_EQ(s->envDiff()->missingOnServer, QStringList{"NEW"});
    EXPECT_EQ(s->envDiff()->different, QStringList{"DEBUG"});
    EXPECT_TRUE(s->envDiff()->missingOnLocal.isEmpty());
    QStringList chips;
    for (auto *l : allLive<QLabel>(s, "deployEnvKey")) chips << l->text();
    EXPECT_EQ(chips, (QStringList{"NEW", "DEBUG"}));
    auto *list = live<QLabel>(s, "deployEnvServerList");
    ASSERT_TRUE(list);
    const QString bullets(6, QChar(0x2022));
    EXPECT_EQ(list->text(), "APP_KEY=" + bullets + "\nDEBUG=" + bullets + "se");
    s->_setShowValues(true);
    EXPECT_EQ(live<QLabel>(s, "deployEnvServerList")->text(), "APP_KEY=a b\nDEBUG=false");

    // A failed read keeps the map it had.
    refuseNextConnect(s);
    await(s->_loadRemoteEnv(), 30000);
    EXPECT_TRUE(anyLineStarts(s->consoleLines(), "❌ Gagal baca .env: "));
    EXPECT_EQ(s->remoteEnv().size(), 2);

    // A missing server file reads as empty; comments alone are in sync.
    prompt->setAnswer(true);
    DeployConfig missing = target();
    missing.envFilePath = "absent.env";
    await(deploys->update(missing));
    DeployRunScreen *m = open(missing);
    m->localEnvField()->setPlainText("# only a comment\n\n   # another\n");
    ASSERT_TRUE(m->envDiff());
    EXPECT_TRUE(live<QLabel>(m, "deployEnvSynced"));
    await(m->_loadRemoteEnv(), 30000);
    EXPECT_TRUE(hasLine(m, "📥 .env server dibaca (0 key)."));
    EXPECT_FALSE(live<QLabel>(m, "deployEnvServerList"));
}

TEST_F(DeployRunScreenTest, TheAiDiffSendsThePromptOnlyWhenCommitsAreIncoming) {
    QList<QByteArray> bodies;
    bool fail = false;
    LoopbackHttpServer aiFake([&](const HttpExchange &r) {
        bodies << r.body;
        if (fail) return HttpAnswer{.status = 500, .body = R"({"error":{"message":"quota"}})"};
        return aitest::answer(*aitest::kindOf(r), "  Ringkasan: aman.  \n");
    });
    aitest::AiRoute route(aiFake);
    await(ai->updateConfig(ai->activeConfig().copyWith(QString("gsk-test-key"))));
    DeployConfig c = target();
    DeployRunScreen *s = open(c);

    await(s->_runAiDiff(), 30000);
    EXPECT_EQ(s->aiResult(), "✅ No new commits on origin/main. Server is already up-to-date.");
    EXPECT_TRUE(bodies.isEmpty());

    fx->pushCommit("b.txt");
    fx->pushCommit("c.txt");
    await(s->_runAiDiff(), 30000);
    EXPECT_EQ(s->aiResult(), "Ringkasan: aman.");
    EXPECT_TRUE(hasLine(s, "🧠 AI diff selesai."));
    ASSERT_EQ(bodies.size(), 1);
    const Json body = json::parse(QString::fromUtf8(bodies.first())).value_or(Json());
    QString userText, systemText;
    int users = 0;
    for (const Json &m : body["messages"]) {
        const QString role = m["role"].get<QString>();
        if (role == "user") {
            ++users;
            userText = m["content"].get<QString>();
        }
        if (role == "system") systemText = m["content"].get<QString>();
    }
    EXPECT_EQ(users, 1);
    EXPECT_EQ(systemText, AiService::defaultSystemPrompt());
    const qsizetype data = userText.indexOf("\nData:\n");
    ASSERT_GT(data, 0);
    const QString incoming = userText.mid(data + 7);
    EXPECT_EQ(userText, DeployConsoleText::aiDiffPrompt("main", incoming));
    EXPECT_TRUE(incoming.startsWith("COMMITS:\n"));
    EXPECT_TRUE(incoming.contains("add b.txt") && incoming.contains("add c.txt") && incoming.contains("FILES CHANGED:"));

    // A refusing AI and a failed connection give the failure text with the hint, in the tab only.
    const QString hint = "\n\nMake sure the AI Assistant is configured (API key) in the AI Assistant menu.";
    fail = true;
    const qsizetype lines = s->consoleLines().size();
    await(s->_runAiDiff(), 30000);
    EXPECT_TRUE(s->aiResult().startsWith("❌ Failed to call AI: ")) << s->aiResult().toStdString();
    EXPECT_TRUE(s->aiResult().endsWith(hint));
    EXPECT_EQ(s->consoleLines().size(), lines + 1); // only the fetch line
    refuseNextConnect(s);
    await(s->_runAiDiff(), 30000);
    EXPECT_TRUE(s->aiResult().startsWith("❌ Failed to call AI: ")) << s->aiResult().toStdString();
    EXPECT_TRUE(s->aiResult().endsWith(hint));
    EXPECT_FALSE(s->isAiBusy());
}

TEST_F(DeployRunScreenTest, Screenshots) {
    if (qEnvironmentVariableIsEmpty("WF_SCREENSHOT")) GTEST_SKIP() << "set WF_SCREENSHOT to save the pictures";
    DeployConfig c = target({{"Pull", "git pull -q origin {branch}", true, false},
                             {"Build", "echo building; while [ ! -e go ]; do sleep 0.05; done", true, false},
                             {"Migrate", "true", true, true},
                             {"Cache warm", "true", false, false}});
    DeployRun old;
    old.id = "run_1";
    old.configId = c.id;
    old.startedAt = QDateTime::currentDateTime().addDays(-1);
    old.previousSha = fx->sha(fx->project());
    old.status = "failed";
    old.summary = "Pipeline stopped because a step failed.";
    old.log = "🔌 Connect\n✅ SSH connected.\n";
    await(deploys->addRun(old));
    shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
        QFile::remove(fx->project() + "/go");
        DeployRunScreen *s = open(c);
        QFuture<void> ship = s->_shipIt();
        (void)spinUntil([&] { return hasLine(s, "building"); }, 30000);
        QTest::qWait(300);
        shotfolder::save(*window, "deploying-" + suffix);
        fx->root.file("o'brien dir/app/go", "");
        (void)async::waitFor(ship, 60000);
        QTest::qWait(300);
        shotfolder::save(*window, "history-" + suffix);
        auto *row = live<QWidget>(s, "deployHistoryRow");
        if (row) {
            QTest::mouseClick(row, Qt::LeftButton);
            QTest::qWait(300);
            shotfolder::save(*window, "runlog-" + suffix);
            if (auto *d = window->findChild<_RunLogDialog *>()) d->close();
        }
        (void)async::waitFor(s->_runPreflight(), 30000);
        s->_selectTab(1);
        QTest::qWait(300);
        shotfolder::save(*window, "preflight-" + suffix);
        s->localEnvField()->setPlainText("APP_KEY=a b\nDEBUG=true\nNEW_KEY=1");
        (void)async::waitFor(s->_loadRemoteEnv(), 30000);
        s->_selectTab(3);
        QTest::qWait(300);
        shotfolder::save(*window, "env-" + suffix);
        s->_selectTab(2);
        (void)async::waitFor(s->_runAiDiff(), 30000);
        QTest::qWait(300);
        shotfolder::save(*window, "aidiff-" + suffix);
        delete s;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
}

} // namespace
} // namespace deploy_run_screen_test
