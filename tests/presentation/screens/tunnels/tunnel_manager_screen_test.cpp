#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "domain/services/ssh/ssh_connector.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/providers/tunnel_provider.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/tunnels/tunnel_dialog.h"
#include "presentation/screens/tunnels/tunnel_formats.h"
#include "presentation/screens/tunnels/tunnel_log_view.h"
#include "presentation/screens/tunnels/tunnel_manager_screen.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/qt_printers.h"

namespace tunnel_manager_screen_test {

namespace {
using testawait::await;
using namespace std::chrono_literals;

TEST(TunnelFormatsTest, DurationsAndSizes) {
    const struct {
        std::chrono::milliseconds d;
        const char *text;
    } durations[] = {{900ms, "—"}, {42s, "42d"}, {60s, "1m 0d"}, {187s, "3m 7d"}, {3600s, "1j 0m"}, {3725s, "1j 2m"}, {0ms, "—"}};
    for (const auto &c : durations) EXPECT_EQ(TunnelFormats::_fmtDuration(c.d), c.text) << c.d.count();
    const struct {
        qint64 n;
        const char *text;
    } sizes[] = {{0, "0"},          {1023, "1023 B"},  {1024, "1.0KB"},          {1536, "1.5KB"},
                 {102400, "100KB"}, {1048576, "1.0MB"}, {120 * 1048576LL, "120MB"}, {2LL << 40, "2048GB"}};
    for (const auto &c : sizes) EXPECT_EQ(TunnelFormats::_fmtSize(c.n), c.text) << c.n;
}

TEST(TunnelFormatsTest, StatusColours) {
    const QColor grey(0x9E, 0x9E, 0x9E), orange(0xFF, 0x98, 0x00);
    const struct {
        int status;
        QColor color;
        const char *text;
    } cases[] = {{0, grey, "—"},
                 {101, grey, "101"},
                 {200, AccentColors::kGreen, "200"},
                 {302, AccentColors::kGreen, "302"},
                 {404, orange, "404"},
                 {500, AppTheme::colors().error, "500"}};
    for (const auto &c : cases) {
        EXPECT_EQ(TunnelFormats::statusColor(c.status), c.color) << c.status;
        EXPECT_EQ(TunnelFormats::statusText(c.status), c.text);
    }
}

class TunnelScreenTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        tunnels = &registry->get<TunnelProvider>();
        hosts = &registry->get<SshProfileProvider>();
        await(tunnels->load(), 5000);
        await(hosts->load(), 5000);
    }
    void TearDown() override {
        window.reset();
        AppStoresTest::TearDown();
    }
    SshProfile host(const QString &alias, const QString &address) {
        SshProfile p = SshProfile::create();
        p.alias = alias;
        p.host = address;
        p.username = "ops";
        await(hosts->add(p));
        return p;
    }
    TunnelConfig tunnel(const QString &label, const QString &profileId = {}, int remotePort = 9000) {
        TunnelConfig c = TunnelConfig::create();
        c.label = label;
        c.sshProfileId = profileId;
        c.remotePort = remotePort;
        await(tunnels->add(c));
        return c;
    }
    TunnelManagerScreen *screen() {
        window = std::make_unique<QWidget>();
        window->resize(1280, 860);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *s = new TunnelManagerScreen;
        layout->addWidget(s);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        return s;
    }
    template <typename T> T *find(const char *name) const { return window->findChild<T *>(QString::fromLatin1(name)); }
    TunnelDialog *dialog() const { return window->findChild<TunnelDialog *>(); }

    TunnelProvider *tunnels = nullptr;
    SshProfileProvider *hosts = nullptr;
    std::unique_ptr<QWidget> window;
};

TEST_F(TunnelScreenTest, IsTheToolScreenAndShowsTheEmptyState) {
    EXPECT_TRUE(ToolScreens::hasScreen("tunnel"));
    auto *s = screen();
    EXPECT_TRUE(find<QWidget>("tunnelEmptyState")->isVisible());
    EXPECT_FALSE(find<QLabel>("tunnelActivePill")->isVisible());
    EXPECT_FALSE(s->selected());
}

TEST_F(TunnelScreenTest, SelectionDotsAndDelete) {
    const SshProfile a = host("alpha", "10.0.0.1");
    const TunnelConfig first = tunnel("First", a.id, 9000);
    const TunnelConfig second = tunnel("Second", a.id, 9001);
    auto *s = screen();
    auto *list = find<TunnelList>("tunnelList");
    ASSERT_TRUE(list);
    EXPECT_EQ(s->selected()->id, first.id) << "the first is shown with no selection";
    EXPECT_EQ(list->dotColor(1), QColor(0x9E, 0x9E, 0x9E)) << "never opened: grey, and no live tunnel made";
    EXPECT_EQ(tunnels->existingTunnel(second.id), nullptr);
    EXPECT_NE(tunnels->existingTunnel(first.id), nullptr) << "the detail opened the first";
    EXPECT_EQ(tunnels->existingTunnel(first.id)->state(), TunnelState::stopped);
    EXPECT_EQ(find<QLabel>("tunnelDetailRoute")->text(), "alpha · 127.0.0.1:9000 → 127.0.0.1:8000");

    s->select(second.id);
    EXPECT_EQ(find<QLabel>("tunnelDetailLabel")->text(), "Second");
    s->_delete(tunnels->configs()[1]);
    auto *card = testdialogs::cardNamed("tunnelDeleteDialog", 5000);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->findChild<QLabel *>("tunnelDeleteText")->text(), "Delete tunnel \"Second\"?");
    card->findChild<QPushButton *>("dialogConfirm")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tunnels->configs().size() == 1; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(s->selected()->id, first.id);
    EXPECT_EQ(find<QLabel>("tunnelDetailLabel")->text(), "First");
}

TEST_F(TunnelScreenTest, WithoutProfilesTheScreenSaysWhy) {
    const TunnelConfig orphan = tunnel("Orphan", "gone");
    auto *s = screen();
    EXPECT_TRUE(find<QLabel>("tunnelDetailRoute")->text().startsWith("No SSH profile selected · "));
    s->_toggle();
    EXPECT_EQ(FloatingMessage::current(s), "No SSH profile selected");
    s->_edit(std::nullopt);
    EXPECT_EQ(FloatingMessage::current(s), "Create an SSH profile first in the SSH menu.");
    EXPECT_FALSE(dialog());
    EXPECT_EQ(tunnels->existingTunnel(orphan.id)->state(), TunnelState::stopped);
}

TEST_F(TunnelScreenTest, TheDialogSetsUpAndSavesByItsRules) {
    const SshProfile a = host("alpha", "10.0.0.1");
    host("beta", "10.0.0.2");
    tunnel("Existing", a.id, 9000);
    auto *s = screen();
    s->_edit(std::nullopt);
    TunnelDialog *d = dialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->findChild<QComboBox *>("tunnelProfileField")->currentText(), "alpha  —  ops@10.0.0.1");
    EXPECT_EQ(d->findChild<QLineEdit *>("tunnelLabelField")->text(), "Tunnel Baru");
    EXPECT_EQ(d->findChild<QLineEdit *>("tunnelLocalPortField")->text(), "8000");
    EXPECT_EQ(d->findChild<QLineEdit *>("tunnelRemotePortField")->text(), "9001") << "the suggested port";
    EXPECT_TRUE(d->findChild<QPushButton *>("tunnelBindLocal")->isChecked());
    EXPECT_TRUE(d->working().inspect);
    EXPECT_FALSE(d->hasUnsavedChanges());

    // Digits only, also when pasted.
    auto *local = d->findChild<QLineEdit *>("tunnelLocalPortField");
    local->clear();
    local->insert("3a0-0 0");
    EXPECT_EQ(local->text(), "3000");
    d->findChild<QLineEdit *>("tunnelLabelField")->setText("   ");
    d->findChild<QLineEdit *>("tunnelRemotePortField")->clear();
    d->findChild<QComboBox *>("tunnelProfileField")->setCurrentIndex(1);
    EXPECT_TRUE(d->hasUnsavedChanges());
    d->findChild<QPushButton *>("tunnelDialogSave")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tunnels->configs().size() == 2; }, 5000));
    const TunnelConfig saved = tunnels->configs()[1];
    EXPECT_EQ(saved.label, "Tunnel");
    EXPECT_EQ(saved.localPort, 3000);
    EXPECT_EQ(saved.remotePort, 9000);
    EXPECT_EQ(saved.sshProfileId, hosts->profiles()[1].id);
    QTest::qWait(20);
    EXPECT_EQ(s->selected()->id, saved.id) << "the new tunnel is selected";
}

TEST_F(TunnelScreenTest, ALocalhostBindShowsThePublicSegmentWithTheLocalHint) {
    const SshProfile a = host("alpha", "10.0.0.1");
    TunnelConfig c = tunnel("Loop", a.id);
    c.remoteBind = "localhost";
    await(tunnels->update(c));
    auto *s = screen();
    s->_edit(c);
    TunnelDialog *d = dialog();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->findChild<QPushButton *>("tunnelBindPublic")->isChecked());
    EXPECT_EQ(d->findChild<QLabel *>("tunnelBindHint")->text(), tr_("tun_bind_local_hint"));
    d->findChild<QPushButton *>("tunnelBindPublic")->click();
    EXPECT_EQ(d->findChild<QLabel *>("tunnelBindHint")->text(), tr_("tun_bind_public_hint"));
    d->findChild<QPushButton *>("tunnelBindLocal")->click();
    d->save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tunnels->configs()[0].remoteBind == "127.0.0.1"; }, 5000));
}

TEST_F(TunnelScreenTest, ClosingWithTypedFieldsAsks) {
    const SshProfile a = host("alpha", "10.0.0.1");
    auto *s = screen();
    s->_edit(std::nullopt);
    TunnelDialog *d = dialog();
    ASSERT_TRUE(d);
    EXPECT_TRUE(Unsaved::holders(window.get()).isEmpty()) << "nothing typed yet";
    d->findChild<QLineEdit *>("tunnelLabelField")->setText("Midtrans");
    const auto holders = Unsaved::holders(window.get());
    ASSERT_EQ(holders.size(), 1);
    EXPECT_EQ(holders[0], d);
    EXPECT_EQ(Unsaved::summaries(holders), QStringList{"New Tunnel: Midtrans"});
    QFuture<bool> asked = Unsaved::settle(window.get(), holders, {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedCancel", 5000));
    EXPECT_FALSE(await(asked, 5000));
    EXPECT_TRUE(dialog()) << "cancel keeps the typed work";
    asked = Unsaved::settle(window.get(), Unsaved::holders(window.get()), {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedSave", 5000));
    EXPECT_TRUE(await(asked, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tunnels->configs().size() == 1; }, 5000));
    EXPECT_EQ(tunnels->configs()[0].label, "Midtrans");
}

TEST_F(TunnelScreenTest, RecipesCopyExactlyWhatTheyShow) {
    const SshProfile a = host("alpha", "10.0.0.1");
    TunnelConfig c = tunnel("Hook", a.id, 9000);
    c.publicUrl = "https://hook.example.org/cb";
    await(tunnels->update(c));
    auto *s = screen();
    s->_showRecipes(c);
    auto *sheet = testdialogs::cardNamed("tunnelRecipesSheet", 5000);
    ASSERT_TRUE(sheet);
    auto *tabs = sheet->findChild<QTabWidget *>("tunnelRecipeTabs");
    EXPECT_EQ(tabs->tabText(0), "nginx");
    EXPECT_EQ(tabs->tabText(1), "sshd");
    EXPECT_EQ(tabs->size(), QSize(640, 460));
    for (const char *name : {"tunnelRecipeNginx", "tunnelRecipeSshd"}) {
        auto *box = sheet->findChild<QWidget *>(name);
        const QString shown = box->findChild<QPlainTextEdit *>("tunnelRecipeText")->toPlainText();
        box->findChild<QPushButton *>("tunnelRecipeCopy")->click();
        EXPECT_EQ(QApplication::clipboard()->text(), shown);
        EXPECT_TRUE(shown.endsWith('\n'));
        EXPECT_EQ(FloatingMessage::current(s), "Copied to clipboard.");
    }
    EXPECT_EQ(QApplication::clipboard()->text(), TunnelRecipes::sshd(c));
    sheet->close();

    // The public address row copies the address.
    find<QPushButton>("tunnelPublicUrl")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "https://hook.example.org/cb");
    EXPECT_EQ(FloatingMessage::current(s), "URL copied.");
}

TEST_F(TunnelScreenTest, TheLogShowsItsColumns) {
    TunnelLogView view;
    auto e = std::make_shared<TunnelRequestLog>();
    e->time = QDateTime(QDate(2024, 5, 1), QTime(9, 5, 3));
    e->method = "GET";
    e->path = "/hook";
    e->status = 404;
    e->requestBytes = 120;
    e->responseBytes = 1536;
    e->durationUs = 12999;
    auto none = std::make_shared<TunnelRequestLog>(*e);
    none->status = 0;
    none->durationUs.reset();
    view.setEntries({e, none});
    EXPECT_EQ(view.columns(0), (QStringList{"GET", "/hook", "404", "12 ms", "120 B/1.5KB", "09:05:03"}));
    EXPECT_EQ(view.columns(1), (QStringList{"GET", "/hook", "—", "", "120 B/1.5KB", "09:05:03"}));
}

} // namespace

} // namespace tunnel_manager_screen_test

namespace tunnel_manager_screen_test {

namespace {

// With WF_SCREENSHOT set, a running tunnel with a request log (nginx through the harness's
// sshd) is saved at 1280 x 860 in both themes, for a person to look at.
TEST_F(TunnelScreenTest, ARunningTunnelWithALogIsSavedForAPersonToLookAt) {
    if (qEnvironmentVariable("WF_SCREENSHOT").isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT not set";
    WF_REQUIRE_SERVER(sshd, "sshd");
    WF_REQUIRE_SERVER(nginx, "nginx");
    QTemporaryDir keys;
    auto knownHosts = std::make_shared<KnownHostsStore>(keys.filePath("known_hosts.json"));
    auto prompt = std::make_shared<ProgrammableHostKeyPrompt>(true);
    tunnels->setConnect([knownHosts, prompt](const ConnectionProfile &p) {
        SshConnectParams params = SshConnector::paramsFor(p);
        params.knownHosts = knownHosts;
        params.hostKeyPrompt = prompt;
        return SshClient::connectTo(params);
    });
    SshProfile harness = SshProfile::create();
    harness.alias = "vps-jakarta";
    harness.host = sshd.host;
    harness.port = sshd.port;
    harness.username = sshd.user;
    harness.password = sshd.password;
    await(hosts->add(harness));
    TunnelConfig c = TunnelConfig::create();
    c.label = "Webhook Midtrans";
    c.sshProfileId = harness.id;
    c.localPort = nginx.port;
    c.remotePort = testpeers::closedPort();
    c.publicUrl = "https://hook.example.org";
    await(tunnels->add(c));
    TunnelConfig other = TunnelConfig::create();
    other.label = "Bot Telegram";
    other.sshProfileId = harness.id;
    other.remotePort = 9101;
    await(tunnels->add(other));
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        auto *s = screen();
        ReverseTunnel *t = tunnels->tunnelFor(c);
        if (t->state() != TunnelState::running) s->_toggle();
        ASSERT_TRUE(QTest::qWaitFor([&] { return t->state() == TunnelState::running; }, 20000)) << t->error().toStdString();
        if (!dark)
            for (const char *path : {"/hello.txt", "/missing", "/big.txt", "/hello.txt?order=1042"}) {
                QProcess curl;
                curl.start("curl", {"-s", "--max-time", "10", "-o", "/dev/null",
                                    QStringLiteral("http://127.0.0.1:%1%2").arg(c.remotePort).arg(path)});
                curl.waitForFinished(15000);
            }
        ASSERT_TRUE(QTest::qWaitFor([&] { return t->log().size() == 4 && t->activeConnections() == 0; }, 10000));
        QTest::qWait(2100); // the uptime passes a second and the screen rebuilds
        QDir().mkpath(QFileInfo(qEnvironmentVariable("WF_SCREENSHOT")).absolutePath());
        window->grab().save(qEnvironmentVariable("WF_SCREENSHOT").replace(".png", dark ? "-dark.png" : "-light.png"));
        window.reset();
    }
    AppTheme::apply(false);
    await(tunnels->tunnelFor(c)->stop(), 15000);
}

} // namespace

} // namespace tunnel_manager_screen_test
