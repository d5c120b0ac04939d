// The deploy center offscreen over the real stores: the body's three states and the add
// button, the card subtitle and the missing-profile warning, the uptime dot of unwatched,
// unchecked and answered targets, delete with its question, and the pages a card opens.
#include <QScrollArea>
#include <QStackedWidget>

#include "presentation/screens/deploy_center/deploy_center_fixture.h"
#include "presentation/screens/deploy_center/deploy_center_rules.h"
#include "presentation/screens/deploy_center/deploy_center_screen.h"
#include "presentation/screens/deploy_center/notify_targets_sheet.h"
#include "presentation/widgets/route_stack.h"
#include "support/dialogs.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/loopback_http_server.h"
#include "support/screenshot_folder.h"

namespace deploy_center_screen_test {

namespace {
using testawait::await;
using testawait::spinUntil;

class DeployCenterTest : public deploycentertest::DeployCenterFixture {
protected:
    void TearDown() override {
        screen.reset();
        DeployCenterFixture::TearDown();
    }
    DeployCenterScreen &open() {
        if (!uptime) startUptime();
        DeployCenterDeps deps;
        deps.deploys = deploys.get();
        deps.ssh = ssh.get();
        deps.uptime = uptime.get();
        deps.notifyTargets = notify.get();
        deps.notify = NotifyEndpoints{"http://127.0.0.1:1", 3000};
        deps.edit.gitAccounts = git.get();
        screen = std::make_unique<DeployCenterScreen>(deps, window.get());
        screen->resize(window->size());
        screen->show();
        QCoreApplication::processEvents();
        return *screen;
    }
    int rowOf(const QString &id) const { return screen->list()->rowOfRecord(id); }
    void tap(const QString &id) {
        const QRect r = screen->list()->cardRect(rowOf(id));
        QTest::mouseClick(screen->list(), Qt::LeftButton, {}, QPoint(r.left() + 60, r.center().y()));
    }
    void action(const QString &id, _DeployCardList::Action a) {
        const QRect r = screen->list()->actionRect(rowOf(id), int(a));
        QTest::mouseClick(screen->list(), Qt::LeftButton, {}, r.center());
    }
    QStringList cardIds() const {
        QStringList out;
        for (const auto &c : screen->list()->cards()) out << c.config.id;
        return out;
    }

    std::unique_ptr<DeployCenterScreen> screen;
};

} // namespace

TEST_F(DeployCenterTest, BodyFollowsProfilesAndTargets) {
    addTarget("t1", "Shop", "p1");
    DeployCenterScreen &s = open();
    EXPECT_EQ(s.bodyState(), 0) << "no profile hides even existing targets";
    EXPECT_FALSE(s.addButton()->isEnabled());
    EXPECT_EQ(shown<QLabel>("deployCenterEmptyBody")->text(),
              "Add a server connection in the SSH menu first,\nthen you can create a deploy target.");
    addProfile("p1");
    EXPECT_EQ(s.bodyState(), 2);
    EXPECT_TRUE(s.addButton()->isEnabled());
    await(deploys->remove("t1"));
    EXPECT_EQ(s.bodyState(), 1);

    // Both buttons open the editor for a new target.
    for (const char *button : {"deployCenterAdd", "deployCenterCreate"}) {
        QTest::mouseClick(shown<QPushButton>(button), Qt::LeftButton);
        auto *editor = qobject_cast<DeployConfigEditScreen *>(s.pages()->top());
        ASSERT_NE(editor, nullptr) << button;
        EXPECT_TRUE(editor->isNew());
        s.pages()->pop();
    }
}

TEST_F(DeployCenterTest, SubtitleMissingProfileAndTaps) {
    addProfile("p1", "web", "deploy", "203.0.113.7");
    DeployConfig shop = DeployConfig::create("p1");
    shop.id = "t1";
    shop.alias = "Shop";
    shop.branch = "prod";
    shop.preset = DeployStackPreset::laravel;
    await(deploys->add(shop));
    addTarget("t2", "Orphan", "p-gone");
    DeployCenterScreen &s = open();
    ASSERT_EQ(s.bodyState(), 2);
    for (const auto &c : s.list()->cards()) {
        const QString sub = DeployCenterRules::cardSubtitle(c.config, c.profile);
        EXPECT_EQ(sub, c.config.id == "t1" ? "deploy@203.0.113.7 · prod · Laravel / PHP" : "⚠️ SSH profile missing");
    }
    tap("t2");
    EXPECT_FALSE(s.pages()->canPop()) << "a target without its profile does not open";
    action("t2", _DeployCardList::Action::edit);
    auto *editor = qobject_cast<DeployConfigEditScreen *>(s.pages()->top());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->workingCopy().id, "t2");
    s.pages()->pop();

    tap("t1");
    ASSERT_TRUE(s.pages()->canPop());
    auto *run = s.pages()->top()->findChild<DeployRunScreen *>();
    if (!run) run = qobject_cast<DeployRunScreen *>(s.pages()->top());
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->config().id, "t1");
    EXPECT_EQ(run->config().branch, "prod");
    EXPECT_EQ(run->profile().id, "p1");
    EXPECT_EQ(run->profile().host, "203.0.113.7");
    s.pages()->pop();
}

TEST_F(DeployCenterTest, UptimeDots) {
    addProfile("p1");
    LoopbackHttpServer health([](const HttpExchange &) { return HttpAnswer{.status = 200, .body = "{}"}; });
    DeployConfig plain = addTarget("t-plain", "Plain", "p1");
    DeployConfig waiting = DeployConfig::create("p1");
    waiting.id = "t-wait";
    waiting.alias = "Waiting";
    waiting.watchEnabled = true; // no address: never checked
    await(deploys->add(waiting));
    DeployConfig live = DeployConfig::create("p1");
    live.id = "t-live";
    live.alias = "Live";
    live.watchEnabled = true;
    live.healthCheckUrl = health.baseUrl() + "/up";
    await(deploys->add(live));
    startUptime();
    DeployCenterScreen &s = open();
    EXPECT_TRUE(s.list()->dotRect(rowOf("t-plain")).isEmpty());
    EXPECT_EQ(s.list()->dotToolTip(rowOf("t-plain")), "");
    EXPECT_EQ(s.list()->dotRect(rowOf("t-wait")).size(), QSize(8, 8));
    EXPECT_EQ(s.list()->dotToolTip(rowOf("t-wait")), "Not checked yet");
    ASSERT_TRUE(spinUntil([&] { return s.list()->dotToolTip(rowOf("t-live")).startsWith("UP · "); }, 8000))
        << s.list()->dotToolTip(rowOf("t-live")).toStdString();
    EXPECT_TRUE(s.list()->dotToolTip(rowOf("t-live")).endsWith("ms"));
}

TEST_F(DeployCenterTest, DeleteAsksThenRemovesTheTargetAndItsRuns) {
    addProfile("p1");
    for (const char *id : {"a", "b", "c"}) addTarget(id, QString("Target %1").arg(id), "p1");
    DeployRun run;
    run.id = "r1";
    run.configId = "b";
    run.status = "success";
    await(deploys->addRun(run));
    DeployCenterScreen &s = open();
    const QStringList before = cardIds();
    ASSERT_EQ(s.list()->cards().at(before.indexOf("b")).lastRun->status, "success");

    action("b", _DeployCardList::Action::remove);
    QString title, text;
    testdialogs::answerConfirm(false, &title, &text);
    ASSERT_TRUE(spinUntil([&] { return !title.isEmpty() && activeConfirm() == nullptr; }, 5000));
    EXPECT_EQ(title, "Delete target?");
    EXPECT_EQ(text, "\"Target b\" will be deleted along with its deploy history.");
    EXPECT_EQ(cardIds(), before);

    action("b", _DeployCardList::Action::remove);
    testdialogs::answerConfirm(true);
    ASSERT_TRUE(spinUntil([&] { return cardIds().size() == 2; }, 5000));
    QStringList expected = before;
    expected.removeAll("b");
    EXPECT_EQ(cardIds(), expected);
    EXPECT_TRUE(deploys->runsFor("b").isEmpty());
}

TEST_F(DeployCenterTest, BellOpensTheNotificationSheet) {
    addProfile("p1");
    DeployCenterScreen &s = open();
    QTest::mouseClick(shown<QPushButton>("deployCenterBell"), Qt::LeftButton);
    EXPECT_NE(shown<_NotifyTargetsSheet>("notifyTargetsSheet"), nullptr);
    Q_UNUSED(s)
}

TEST_F(DeployCenterTest, Screenshots) {
    if (qEnvironmentVariableIsEmpty("WF_SCREENSHOT")) GTEST_SKIP() << "set WF_SCREENSHOT to save the pictures";
    addProfile("p1", "Production web", "deploy", "203.0.113.10");
    DeployConfig a = DeployConfig::create("p1");
    a.id = "a";
    a.alias = "Shop API · production";
    a.preset = DeployStackPreset::laravel;
    a.watchEnabled = true;
    await(deploys->add(a));
    DeployConfig b = DeployConfig::create("p1");
    b.id = "b";
    b.alias = "Landing page";
    b.preset = DeployStackPreset::nextjs;
    b.branch = "release";
    await(deploys->add(b));
    addTarget("c", "Old staging box", "p-gone");
    DeployRun run;
    run.id = "r1";
    run.configId = "a";
    run.status = "success";
    await(deploys->addRun(run));
    shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
        screen.reset();
        open();
        QTest::qWait(300);
        shotfolder::save(*window, "center-" + suffix);
    });
}

} // namespace deploy_center_screen_test
