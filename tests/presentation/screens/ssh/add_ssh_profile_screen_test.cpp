#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

#include "core/l10n/app_strings.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/screens/connections/conn_screen_fixture.h"
#include "presentation/screens/ssh/add_ssh_profile_screen.h"
#include "presentation/widgets/coach_mark_overlay.h"
#include "presentation/widgets/group_dialogs.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/dialogs.h"
#include "support/locked_keychain.h"
#include "support/stub_ssh_tab.h"

namespace add_ssh_profile_screen_test {

namespace {
QString s(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

class AddSshProfileScreenTest : public ConnScreenTest {
protected:
    void SetUp() override {
        ConnScreenTest::SetUp();
        hosts = &registry->get<SshProfileProvider>();
        Preferences::instance().setBool(QStringLiteral("tutorial_addSsh_done_v1"), true);
    }
    AddSshProfileScreen *form(std::optional<SshProfile> p = std::nullopt) {
        auto *f = new AddSshProfileScreen(std::move(p));
        showWith(f);
        return f;
    }
    void fill(AddSshProfileScreen *f, const QString &host, const QString &port, const QString &user) {
        f->hostField()->setText(host);
        f->portField()->setText(port);
        f->userField()->setText(user);
    }
    std::optional<SshProfile> storedHost(const QString &id) const {
        for (const auto &p : hosts->profiles())
            if (p.id == id) return p;
        return std::nullopt;
    }
    SshProfileProvider *hosts = nullptr;
};
} // namespace

TEST(SshProfileFormRules, PortAndRequiredFields) {
    struct Case {
        QString port;
        bool ok;
    };
    for (const Case &c : {Case{"0", false}, Case{"65536", false}, Case{"abc", false}, Case{"", false}, Case{"-22", false},
                          Case{"65535", true}, Case{"1", true}, Case{"22", true}})
        EXPECT_EQ(SshProfileForm::portError(c.port).isEmpty(), c.ok) << c.port.toStdString();
    EXPECT_EQ(SshProfileForm::portError("0"), s("addssh_port_invalid"));
    EXPECT_EQ(SshProfileForm::requiredError("Host / IP", "   "), "Host / IP " + s("addssh_required_suffix"));
    EXPECT_TRUE(SshProfileForm::requiredError("Host / IP", " h ").isEmpty());
}

TEST(SshProfileFormRules, SaveMapping) {
    SshProfile edited = SshProfile::create();
    edited.sortOrder = 7;
    edited.usageCount = 12;
    edited.orgId = QStringLiteral("org");
    edited.accessLevel = QStringLiteral("full");
    edited.password = QStringLiteral("old");

    SshProfileForm f;
    f.alias = "  Prod  ";
    f.host = "  10.0.0.1 ";
    f.port = "2200";
    f.username = " root ";
    f.password = "  p w  ";
    f.privateKey = "  ~/.ssh/id_ed25519  ";
    f.passphrase = " secret ";
    f.groupId = QStringLiteral("g");

    const SshProfile pass = f.build(std::nullopt);
    EXPECT_EQ(pass.alias, "Prod");
    EXPECT_EQ(pass.host, "10.0.0.1");
    EXPECT_EQ(pass.port, 2200);
    EXPECT_EQ(pass.username, "root");
    EXPECT_EQ(pass.password, "  p w  ") << "kept exactly as typed";
    EXPECT_TRUE(pass.privateKey.isEmpty() && pass.passphrase.isEmpty()) << "the other kind's text is cleared";
    EXPECT_EQ(pass.groupId, std::optional<QString>("g"));
    EXPECT_FALSE(pass.id.isEmpty());
    EXPECT_EQ(pass.sortOrder, 0);

    f.useKey = true;
    const SshProfile key = f.build(edited);
    EXPECT_EQ(key.id, edited.id);
    EXPECT_TRUE(key.password.isEmpty()) << "switching to key login clears the stored password";
    EXPECT_EQ(key.privateKey, "~/.ssh/id_ed25519");
    EXPECT_EQ(key.passphrase, "secret");
    EXPECT_EQ(key.sortOrder, 7);
    EXPECT_EQ(key.usageCount, 12);
    EXPECT_FALSE(key.orgId || key.accessLevel) << "sharing fields are dropped";

    f.privateKey.clear();
    EXPECT_TRUE(f.build(std::nullopt).privateKey.isEmpty()) << "an empty key is accepted";
}

TEST_F(AddSshProfileScreenTest, ValidatesOnlyOnSaveAndShowsEachMessage) {
    auto *f = form();
    EXPECT_TRUE(f->findChild<QWidget *>("addSshTitle")->property("text").toString() == "NEW SSH PROFILE");
    fill(f, "  ", "65536", "");
    EXPECT_TRUE(f->errorOf("host").isEmpty()) << "nothing is checked before a save";
    f->save();
    EXPECT_EQ(f->errorOf("host"), "Host / IP " + s("addssh_required_suffix"));
    EXPECT_EQ(f->errorOf("port"), s("addssh_port_invalid"));
    EXPECT_EQ(f->errorOf("user"), "Username " + s("addssh_required_suffix"));
    EXPECT_FALSE(f->isSaving());
    EXPECT_TRUE(hosts->profiles().isEmpty());

    // A key path that does not exist is saved: it fails only when connecting.
    QSignalSpy saved(f, &AddSshProfileScreen::saved);
    fill(f, " box.lan ", "65535", "root");
    f->setUseKey(true);
    f->keyField()->setPlainText("/nonexistent/id_rsa");
    EXPECT_EQ(f->modeHint()->text(), "📁 " + s("addssh_mode_path"));
    f->save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 1; }, 5000));
    ASSERT_EQ(hosts->profiles().size(), 1);
    EXPECT_EQ(hosts->profiles()[0].host, "box.lan");
    EXPECT_EQ(hosts->profiles()[0].privateKey, "/nonexistent/id_rsa");
}

TEST_F(AddSshProfileScreenTest, KeyModeHintAndEyes) {
    auto *f = form();
    f->setUseKey(true);
    struct Case {
        QString text, hint;
    };
    for (const Case &c : {Case{"", ""}, Case{"   ", ""}, Case{"~/.ssh/id_rsa", "📁 " + s("addssh_mode_path")},
                          Case{"-----BEGIN OPENSSH PRIVATE KEY-----\nabc", "📋 " + s("addssh_mode_content")},
                          Case{"not a key", ""}}) {
        f->keyField()->setPlainText(c.text);
        EXPECT_EQ(f->modeHint()->text(), c.hint) << c.text.toStdString();
    }
    EXPECT_EQ(f->passphraseField()->echoMode(), QLineEdit::Password);
    f->passphraseEye()->click();
    EXPECT_EQ(f->passphraseField()->echoMode(), QLineEdit::Normal);
    f->setUseKey(false);
    EXPECT_EQ(f->passwordField()->echoMode(), QLineEdit::Password);
    f->passwordEye()->click();
    EXPECT_EQ(f->passwordField()->echoMode(), QLineEdit::Normal);
}

TEST_F(AddSshProfileScreenTest, PickedKeyFileGoesIntoTheFieldUnread) {
    auto *f = form();
    f->setUseKey(true);
    FilePicker::setAnswerForTesting([](FilePicker::Kind, const QString &) { return std::optional<QString>("/keys/deploy.pem"); });
    f->pickKeyFile();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->keyField()->toPlainText().isEmpty(); }, 2000));
    EXPECT_EQ(f->keyField()->toPlainText(), "/keys/deploy.pem");
    EXPECT_EQ(FloatingMessage::current(f), "✅ " + s("addssh_key_selected") + ": deploy.pem");
}

TEST_F(AddSshProfileScreenTest, CreatedGroupIsSelectedAndTheChooserShowsTheTree) {
    SshGroup parent = SshGroup::create("Clients");
    await(hosts->addGroup(parent));
    await(hosts->addGroup(SshGroup::create("ABC", std::nullopt, parent.id)));
    auto *f = form();
    auto *chooser = f->groupChooser();
    ASSERT_EQ(chooser->count(), 3);
    EXPECT_EQ(chooser->itemText(0), s("addssh_no_group"));
    EXPECT_EQ(chooser->itemText(2), "ABC");

    GroupNameDialog *dialog = f->showCreateGroupDialog();
    dialog->nameField()->setText("   ");
    dialog->confirm();
    EXPECT_TRUE(dialog->isVisible()) << "a blank name keeps the dialog open";
    dialog->nameField()->setText("  Staging ");
    dialog->confirm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hosts->sshGroups().size() == 3; }, 2000));
    const SshGroup made = hosts->sshGroups().last();
    EXPECT_EQ(made.name, "Staging");
    EXPECT_EQ(f->selectedGroupId(), std::optional<QString>(made.id));
    EXPECT_EQ(chooser->currentText(), "Staging");

    fill(f, "h", "22", "u");
    f->save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hosts->profiles().size() == 1; }, 2000));
    EXPECT_EQ(hosts->profiles()[0].groupId, std::optional<QString>(made.id));
}

TEST_F(AddSshProfileScreenTest, EditingClosesTheHostsOpenTabsAndKeepsItsPlace) {
    SshProfile p = SshProfile::create();
    p.host = "old.lan";
    p.username = "root";
    p.password = "pw";
    await(hosts->add(p));
    auto &sessions = registry->get<ActiveSessionProvider>();
    auto a = std::make_shared<StubSshTab>(p.toConnectionProfile(), true, 1);
    auto b = std::make_shared<StubSshTab>(p.toConnectionProfile(), false, 2);
    sessions.addSshSession(p.id, a);
    sessions.addSshSession("ssh_" + p.id, b);
    const SshProfile before = *storedHost(p.id);

    auto *f = form(before);
    EXPECT_EQ(f->findChild<QWidget *>("addSshTitle")->property("text").toString(), "EDIT SSH PROFILE");
    EXPECT_EQ(f->passwordField()->text(), "pw");
    f->hostField()->setText("new.lan");
    QSignalSpy closed(f, &AddSshProfileScreen::closed);
    f->save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 5000));
    EXPECT_EQ(storedHost(p.id)->host, "new.lan");
    EXPECT_EQ(storedHost(p.id)->sortOrder, before.sortOrder);
    EXPECT_FALSE(sessions.hasSshSession(p.id));
    EXPECT_FALSE(sessions.hasSshSession("ssh_" + p.id));
    EXPECT_EQ(a->disposes, 1);
    EXPECT_EQ(b->disposes, 1);
}

TEST_F(AddSshProfileScreenTest, TutorialOnlyInAddMode) {
    Preferences::instance().remove(QStringLiteral("tutorial_addSsh_done_v1"));
    SshProfile p = SshProfile::create();
    p.host = "h";
    auto *edit = form(p);
    QTest::qWait(tutorialDelayMs(TutorialId::addSsh) + 200);
    EXPECT_FALSE(CoachMarkOverlay::active()) << "no tutorial in edit mode";
    delete edit;
    auto *add = form();
    ASSERT_TRUE(QTest::qWaitFor([] { return CoachMarkOverlay::active() != nullptr; }, 3000));
    EXPECT_EQ(CoachMarkOverlay::active()->stepCount(), 4);
    CoachMarkOverlay::active()->skip();
    ASSERT_TRUE(QTest::qWaitFor([] { return Preferences::instance().getBool("tutorial_addSsh_done_v1", false); }, 3000));
    delete add;
}

TEST_F(AddSshProfileScreenTest, AFailedSaveShowsTheErrorAndGivesTheButtonBack) {
    // Without a key the host list is never written in the clear: the save fails.
    Keychain::setInstance(std::make_unique<LockedKeychain>());
    Keychain::setKeyFile(std::make_unique<LockedKeychain>());
    SecureStore::resetForTesting();
    struct Unlock {
        QString keys;
        ~Unlock() {
            Keychain::setKeyFile(nullptr);
            Keychain::setInstance(std::make_unique<FileKeychain>(keys));
        }
    } unlock{m_keys.path()};
    auto *f = form();
    fill(f, "h", "22", "u");
    QSignalSpy saved(f, &AddSshProfileScreen::saved);
    f->save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->isSaving(); }, 5000));
    EXPECT_EQ(saved.count(), 0);
    EXPECT_TRUE(f->saveButton()->isEnabled());
    EXPECT_EQ(FloatingMessage::current(f), "Kunci tidak tersedia.");
}

// The back arrow leaves at once when nothing was typed; typed work is asked about: cancel keeps
// the form, discard leaves without a write, save leaves only once the host is stored (failed
// checks and a refused write keep the form with its message).
TEST_F(AddSshProfileScreenTest, BackAsksAboutTypedWorkAndSavesOnlyAValidForm) {
    struct Case {
        const char *name;
        std::function<void(AddSshProfileScreen *)> type;
        const char *button; // null: no question
        bool locked;        // the keychain refuses the write
        bool closed;
        int stored; // -1: not looked at (a refused write leaves the host in the store's memory)
    };
    const Case cases[] = {
        {"untouched", [](AddSshProfileScreen *) {}, nullptr, false, true, 0},
        {"only looked at the password", [](AddSshProfileScreen *f) { f->passwordEye()->click(); }, nullptr, false, true, 0},
        {"cancel", [this](AddSshProfileScreen *f) { fill(f, "10.0.0.2", "22", "ops"); }, "unsavedCancel", false, false, 0},
        {"discard", [this](AddSshProfileScreen *f) { fill(f, "10.0.0.2", "22", "ops"); }, "unsavedDiscard", false, true, 0},
        {"save without a user", [](AddSshProfileScreen *f) { f->hostField()->setText("10.0.0.2"); }, "unsavedSave", false,
         false, 0},
        {"save refused", [this](AddSshProfileScreen *f) { fill(f, "10.0.0.2", "22", "ops"); }, "unsavedSave", true, false, -1},
        {"save", [this](AddSshProfileScreen *f) { fill(f, "10.0.0.2", "22", "ops"); }, "unsavedSave", false, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const SshProfile &p : hosts->profiles()) await(hosts->remove(p.id));
        if (c.locked) {
            Keychain::setInstance(std::make_unique<LockedKeychain>());
            Keychain::setKeyFile(std::make_unique<LockedKeychain>());
            SecureStore::resetForTesting();
        }
        auto *f = form();
        QSignalSpy closed(f, &AddSshProfileScreen::closed);
        c.type(f);
        f->findChild<QToolButton *>("addSshBack")->click();
        if (c.button) {
            EXPECT_TRUE(f->hasUnsavedChanges());
            ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, c.button, 5000));
            QTest::qWait(50);
            (void)QTest::qWaitFor([&] { return !f->isSaving(); }, 5000);
        }
        EXPECT_EQ(closed.count(), c.closed ? 1 : 0);
        if (c.stored >= 0) {
            EXPECT_EQ(hosts->profiles().size(), c.stored);
        }
        if (!c.closed) {
            EXPECT_TRUE(f->hasUnsavedChanges()) << "the work stays pending";
        }
        if (c.locked) {
            EXPECT_EQ(FloatingMessage::current(f), "Kunci tidak tersedia.");
            Keychain::setKeyFile(nullptr);
            Keychain::setInstance(std::make_unique<FileKeychain>(m_keys.path()));
            SecureStore::resetForTesting();
        }
        delete f;
    }
}

} // namespace add_ssh_profile_screen_test
