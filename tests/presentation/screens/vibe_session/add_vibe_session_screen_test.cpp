// The add-and-edit form offscreen: what a create and an edit store, the checks on save, the
// SSH section without hosts, a failing write, and the question about unsaved edits.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/preferences.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/providers/vibe_session_provider.h"
#include "presentation/screens/vibe_session/add_vibe_session_screen.h"
#include "presentation/screens/vibe_session/vibe_pickers.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/route_stack.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "core/utils/async.h"

namespace add_vibe_session_screen_test {

namespace {
using testawait::await;
using testawait::spinUntil;

class AddVibeSessionScreenTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        ASSERT_TRUE(spinUntil([] { return stores<VibeSessionProvider>().isLoaded(); }, 5000));
    }
    void TearDown() override {
        stack.reset();
        AppStoresTest::TearDown();
    }
    void addHost(const QString &id) {
        SshProfile h;
        h.id = id;
        h.host = "vps.example";
        h.username = "dev";
        await(stores<SshProfileProvider>().add(h));
    }
    AddVibeSessionScreen &open(VibeProfileRef existing = {}) {
        stack = std::make_unique<RouteStack>(new QWidget);
        auto *form = new AddVibeSessionScreen(existing);
        stack->push(form);
        stack->resize(1280, 860);
        stack->show();
        QTest::qWait(0);
        return *form;
    }
    bool formShown() const { return qobject_cast<AddVibeSessionScreen *>(stack->top()); }
    QWidget *question() const { return stack->window()->findChild<QWidget *>(Unsaved::kDialogName); }
    std::unique_ptr<RouteStack> stack;
};
} // namespace

TEST_F(AddVibeSessionScreenTest, AMinimalCreateStoresTheDefaults) {
    addHost("s1");
    AddVibeSessionScreen &f = open();
    EXPECT_EQ(f.title(), "New Vibe Session");
    EXPECT_EQ(f.portsField()->text(), "3000");
    EXPECT_EQ(f.saveButton()->text(), "Create Vibe Session");
    EXPECT_FALSE(f.folderButton()->isEnabled());
    EXPECT_EQ(f.folderButton()->toolTip(), "Select an SSH profile first");
    f.aliasField()->setText("  Shop ");
    f.pathField()->setText(" /srv/shop ");
    f.selectSsh("s1");
    EXPECT_TRUE(f.folderButton()->isEnabled());
    EXPECT_EQ(f.sshField()->text(), "dev@vps.example:22");
    EXPECT_TRUE(await(f.save()));
    const auto list = stores<VibeSessionProvider>().profiles();
    ASSERT_EQ(list.size(), 1);
    const VibeSessionProfile &p = *list.first();
    EXPECT_EQ(p.alias, "Shop");
    EXPECT_EQ(p.projectPath, "/srv/shop");
    EXPECT_EQ(p.sshProfileId, "s1");
    EXPECT_EQ(p.aiProvider, VibeAiProvider::claude);
    EXPECT_EQ(p.forwardPorts, QList<int>{3000});
    EXPECT_FALSE(p.previewPort);
    EXPECT_FALSE(p.customPreviewUrl);
    EXPECT_TRUE(p.autoOpenPreview);
    EXPECT_FALSE(p.useEmbeddedPreview);
    QTest::qWait(0);
    EXPECT_FALSE(formShown());
}

TEST_F(AddVibeSessionScreenTest, ChecksRunOnSaveAndWriteNothing) {
    addHost("s1");
    AddVibeSessionScreen &f = open();
    EXPECT_TRUE(f.shownErrors().isEmpty()) << "nothing is checked before a save";
    f.aliasField()->setText("   ");
    f.pathField()->setText("  ");
    f.selectProvider(VibeAiProvider::custom);
    f.customCommandField()->setText("  ");
    EXPECT_FALSE(await(f.save()));
    EXPECT_EQ(f.shownErrors(), (QStringList{"Alias is required", "Project path is required", "Command is required"}));
    f.aliasField()->setText("a");
    f.pathField()->setText("/p");
    f.customCommandField()->setText("aider");
    EXPECT_FALSE(await(f.save()));
    EXPECT_TRUE(f.shownErrors().isEmpty());
    EXPECT_EQ(FloatingMessage::current(&f), "Select an SSH profile first");
    EXPECT_FALSE(f.isSaving());
    EXPECT_TRUE(stores<VibeSessionProvider>().profiles().isEmpty());

    // A custom command stays after switching to a built-in tool; empty preview port is none, 0 is 0.
    f.selectSsh("s1");
    f.selectProvider(VibeAiProvider::codex);
    f.previewPortField()->setText("0");
    f.previewUrlField()->setText("shop.test:8080");
    f.portsField()->setText("3000, 5173 3000");
    EXPECT_TRUE(await(f.save()));
    const VibeSessionProfile &p = *stores<VibeSessionProvider>().profiles().first();
    EXPECT_EQ(p.aiProvider, VibeAiProvider::codex);
    EXPECT_EQ(p.customCommand, "aider");
    EXPECT_EQ(p.previewPort, 0);
    EXPECT_EQ(p.customPreviewUrl, QStringLiteral("https://shop.test:8080"));
    EXPECT_EQ(p.forwardPorts, (QList<int>{3000, 5173, 3000}));
}

TEST_F(AddVibeSessionScreenTest, AnEditKeepsIdUsageLastUseAndOrder) {
    addHost("s1");
    auto p = std::make_shared<VibeSessionProfile>(VibeSessionProfile::create("s1"));
    p->alias = "Shop";
    p->projectPath = "/srv";
    p->usageCount = 7;
    p->sortOrder = 3;
    p->previewPort = 4000;
    p->forwardPorts = {3000, 5173};
    const QDateTime used = QDateTime::currentDateTime().addDays(-2);
    p->lastUsedAt = used;
    await(stores<VibeSessionProvider>().add(p));
    const QString id = p->id;
    AddVibeSessionScreen &f = open(p);
    EXPECT_EQ(f.title(), "Edit Vibe Session");
    EXPECT_EQ(f.saveButton()->text(), "Save changes");
    EXPECT_EQ(f.portsField()->text(), "3000, 5173");
    EXPECT_EQ(f.previewPortField()->text(), "4000");
    EXPECT_FALSE(f.hasUnsavedChanges());
    f.aliasField()->setText("Shop 2");
    f.previewPortField()->clear();
    EXPECT_TRUE(await(f.save()));
    const auto stored = stores<VibeSessionProvider>().find(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->alias, "Shop 2");
    EXPECT_EQ(stored->usageCount, 7);
    EXPECT_EQ(stored->sortOrder, 3);
    EXPECT_EQ(stored->lastUsedAt, used);
    EXPECT_FALSE(stored->previewPort);
    EXPECT_EQ(stores<VibeSessionProvider>().profiles().size(), 1);
}

TEST_F(AddVibeSessionScreenTest, WithoutHostsTheErrorBoxShowsAndAHostAddedLaterBringsThePicker) {
    AddVibeSessionScreen &f = open();
    EXPECT_TRUE(f.findChild<QLabel *>("vibeNoSshProfile"));
    EXPECT_FALSE(f.sshField());
    addHost("s1");
    QTest::qWait(0);
    ASSERT_TRUE(f.sshField());
    EXPECT_TRUE(f.sshField()->showsPlaceholder());
    EXPECT_FALSE(f.browseRemotePath()) << "no host selected";
}

TEST_F(AddVibeSessionScreenTest, AFailingWriteShowsItsMessageAndTheButtonWorksAgain) {
    addHost("s1");
    AddVibeSessionScreen &f = open();
    f.aliasField()->setText("Shop");
    f.pathField()->setText("/srv");
    f.selectSsh("s1");
    QFile blocker(m_prefsDir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences::setInstanceFile(m_prefsDir.filePath("blocked/prefs.ini"));
    EXPECT_FALSE(await(f.save()));
    EXPECT_FALSE(f.isSaving());
    EXPECT_TRUE(f.saveButton()->isEnabled());
    EXPECT_FALSE(FloatingMessage::current(&f).isEmpty());
    EXPECT_TRUE(formShown());
    EXPECT_EQ(f.aliasField()->text(), "Shop");
    // Saving again after the store can write: one profile, not two.
    Preferences::setInstanceFile(m_prefsDir.filePath("prefs.ini"));
    EXPECT_TRUE(await(f.save()));
    EXPECT_EQ(stores<VibeSessionProvider>().profiles().size(), 1);
}

TEST_F(AddVibeSessionScreenTest, LeavingWithEditsAsksAndDoesAsAnswered) {
    addHost("s1");
    const struct {
        const char *button;
        bool leaves;
        int stored;
    } answers[] = {{"unsavedCancel", false, 0}, {"unsavedDiscard", true, 0}, {"unsavedSave", true, 1}};
    for (const auto &t : answers) {
        AddVibeSessionScreen &f = open();
        f.goBack();
        QTest::qWait(0);
        EXPECT_FALSE(formShown()) << "an untouched form leaves without a word";
        AddVibeSessionScreen &g = open();
        g.aliasField()->setText("Shop");
        g.pathField()->setText("/srv");
        g.selectSsh("s1");
        g.goBack();
        ASSERT_TRUE(spinUntil([&] { return question() != nullptr; }, 3000)) << t.button;
        question()->findChild<QPushButton *>(t.button)->click();
        EXPECT_TRUE(spinUntil([&] { return formShown() != t.leaves; }, 5000)) << t.button;
        EXPECT_EQ(stores<VibeSessionProvider>().profiles().size(), t.stored) << t.button;
        Q_UNUSED(f);
    }
}

TEST_F(AddVibeSessionScreenTest, TheFolderButtonBrowsesTheSelectedHostAndFillsThePath) {
    WF_REQUIRE_SERVER(sshd, "SSHD");
    if (sshd.password.isEmpty()) GTEST_SKIP() << "the harness sshd takes keys only";
    SshProfile h;
    h.id = "real";
    h.host = sshd.host;
    h.port = sshd.port;
    h.username = sshd.user;
    h.password = sshd.password;
    await(stores<SshProfileProvider>().add(h));
    QTemporaryDir keys;
    auto knownHosts = std::make_shared<KnownHostsStore>(keys.filePath("known_hosts.json"));
    auto prompt = std::make_shared<ProgrammableHostKeyPrompt>(true);
    AddVibeSessionScreen &f = open();
    f.setFolderLoginAdjust([&](SshConnectParams &p) {
        p.knownHosts = knownHosts;
        p.hostKeyPrompt = prompt;
    });
    f.selectSsh("real");
    f.pathField()->setText("  /usr  ");
    VibePickers::RemoteFolderPickerDialog *d = f.browseRemotePath();
    ASSERT_TRUE(d);
    ASSERT_TRUE(async::waitFor(d->started(), 40000));
    EXPECT_EQ(d->currentPath(), "/usr");
    await(d->navigateTo("share"));
    d->pick();
    EXPECT_EQ(f.pathField()->text(), "/usr/share");
}

} // namespace add_vibe_session_screen_test
