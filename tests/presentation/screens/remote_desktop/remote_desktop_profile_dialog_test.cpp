#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "presentation/screens/remote_desktop/remote_desktop_profile_dialog.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "support/test_env.h"

namespace remote_desktop_profile_dialog_test {

namespace {

struct Typed {
    QString alias, host, port = "5900", password, sshHost, sshPort = "22", sshUser, sshPass;
    bool tunnelOnThenOff = false;
};

class ProfileDialogTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        host.resize(1280, 860);
        host.show();
    }
    // Opens the dialog; saved profiles land in `saved`.
    QPointer<RemoteDesktopProfileDialog> open(std::optional<RemoteDesktopProfile> existing = std::nullopt) {
        saved.clear();
        auto *d = new RemoteDesktopProfileDialog(&host, std::move(existing), [this](const RemoteDesktopProfile &p) { saved << p; });
        d->open();
        QCoreApplication::processEvents();
        return d;
    }
    static QLineEdit *edit(QWidget *d, const char *name) { return d->findChild<QLineEdit *>(name); }
    static void type(QWidget *d, const Typed &t) {
        edit(d, "rdpAlias")->setText(t.alias);
        edit(d, "rdpHost")->setText(t.host);
        edit(d, "rdpPort")->setText(t.port);
        edit(d, "rdpPassword")->setText(t.password);
        auto *tunnel = d->findChild<ToggleSwitch *>("rdpUseSsh");
        if (t.tunnelOnThenOff) tunnel->click();
        edit(d, "rdpSshHost")->setText(t.sshHost);
        edit(d, "rdpSshPort")->setText(t.sshPort);
        edit(d, "rdpSshUser")->setText(t.sshUser);
        edit(d, "rdpSshPass")->setText(t.sshPass);
        if (t.tunnelOnThenOff) tunnel->click();
    }
    static bool clickSave(QWidget *d) {
        d->findChild<QPushButton *>("rdpSave")->click();
        QCoreApplication::processEvents();
        return true;
    }
    QWidget host;
    QList<RemoteDesktopProfile> saved;
};

TEST_F(ProfileDialogTest, SaveReadsTheFieldsByItsRules) {
    using F = RemoteDesktopProfile::Fields;
    const struct {
        const char *name;
        Typed typed;
        std::optional<F> expected; // none: nothing is saved and the dialog stays
    } cases[] = {
        {"name and host only", {.alias = "Office", .host = "10.0.0.5"}, F{.alias = "Office", .host = "10.0.0.5"}},
        {"blank name", {.alias = "   ", .host = "h"}, std::nullopt},
        {"blank host", {.alias = "a", .host = " \t "}, std::nullopt},
        {"name and host trimmed", {.alias = "  Office  ", .host = " h.example "}, F{.alias = "Office", .host = "h.example"}},
        {"passwords with blanks kept", {.alias = "a", .host = "h", .password = " pw ", .sshPass = "   "},
         F{.alias = "a", .host = "h", .password = " pw ", .sshPassword = "   "}},
        {"port not a number", {.alias = "a", .host = "h", .port = "abc", .sshPort = "x"}, F{.alias = "a", .host = "h"}},
        {"port with blanks", {.alias = "a", .host = "h", .port = " 5901 "}, F{.alias = "a", .host = "h", .port = 5901}},
        {"port with a sign", {.alias = "a", .host = "h", .port = "+5901"}, F{.alias = "a", .host = "h", .port = 5901}},
        {"no range check", {.alias = "a", .host = "h", .port = "70000", .sshPort = "-1"},
         F{.alias = "a", .host = "h", .port = 70000, .sshPort = -1}},
        {"negative port", {.alias = "a", .host = "h", .port = "-1"}, F{.alias = "a", .host = "h", .port = -1}},
        {"blank SSH host and user are none", {.alias = "a", .host = "h", .sshHost = "  ", .sshUser = " "}, F{.alias = "a", .host = "h"}},
        {"SSH fields kept with the tunnel off",
         {.alias = "a", .host = "h", .sshHost = " jump ", .sshPort = "2222", .sshUser = "me", .sshPass = "s3", .tunnelOnThenOff = true},
         F{.alias = "a", .host = "h", .sshHost = "jump", .sshPassword = "s3", .sshPort = 2222, .sshUsername = "me"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<RemoteDesktopProfileDialog> d = open();
        type(d, c.typed);
        clickSave(d);
        if (!c.expected) {
            EXPECT_TRUE(saved.isEmpty());
            ASSERT_TRUE(d && d->isVisible()) << "the dialog stays open with its input";
            EXPECT_EQ(edit(d, "rdpAlias")->text(), c.typed.alias);
            d->close();
            continue;
        }
        ASSERT_EQ(saved.size(), 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d || !d->isVisible(); }, 2000)) << "the dialog closes";
        const RemoteDesktopProfile &p = saved[0];
        const F &e = *c.expected;
        EXPECT_EQ(p.alias, e.alias);
        EXPECT_EQ(p.host, e.host);
        EXPECT_EQ(p.port, e.port);
        EXPECT_EQ(p.password, e.password);
        EXPECT_EQ(p.sshHost, e.sshHost);
        EXPECT_EQ(p.sshPort, e.sshPort);
        EXPECT_EQ(p.sshUsername, e.sshUsername);
        EXPECT_EQ(p.sshPassword, e.sshPassword);
        EXPECT_EQ(p.useSshTunnel, e.useSshTunnel);
        EXPECT_EQ(p.viewOnly, e.viewOnly);
        EXPECT_TRUE(p.id.startsWith("rdp_"));
        EXPECT_EQ(p.colorDepth, "full");
        EXPECT_TRUE(p.sharedSession);
    }
}

RemoteDesktopProfile stored() {
    RemoteDesktopProfile p = RemoteDesktopProfile::create({.alias = "Lab",
                                                           .host = "lab.local",
                                                           .password = "vncpw",
                                                           .port = 5902,
                                                           .sshHost = "jump",
                                                           .sshPassword = "sshpw",
                                                           .sshPort = 2200,
                                                           .sshUsername = "ops",
                                                           .useSshTunnel = true,
                                                           .viewOnly = true});
    p.createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    p.lastConnectedAt = QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6));
    p.sshPrivateKey = "-----BEGIN OPENSSH PRIVATE KEY-----";
    p.colorDepth = "low";
    p.sharedSession = false;
    return p;
}

TEST_F(ProfileDialogTest, EditingKeepsWhatTheFormDoesNotShowAndClearsWhatIsErased) {
    const RemoteDesktopProfile p = stored();
    QPointer<RemoteDesktopProfileDialog> d = open(p);
    EXPECT_EQ(d->findChild<QLabel *>("dialogTitle")->text(), tr_("rdp_edit_profile"));
    EXPECT_EQ(d->findChild<QPushButton *>("rdpSave")->text(), tr_("rdp_save"));
    EXPECT_EQ(edit(d, "rdpPort")->text(), "5902");
    EXPECT_EQ(edit(d, "rdpSshPort")->text(), "2200");
    QLineEdit *password = edit(d, "rdpPassword");
    EXPECT_EQ(password->text(), "vncpw");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password) << "shown as bullets";
    password->findChild<QAction *>("rdpPasswordEye")->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(edit(d, "rdpSshHost")->isVisible()) << "the tunnel is on";
    EXPECT_FALSE(d->hasTypedChanges());
    edit(d, "rdpAlias")->setText("Lab 2");
    EXPECT_TRUE(d->hasTypedChanges());
    clickSave(d);
    ASSERT_EQ(saved.size(), 1);
    RemoteDesktopProfile expected = p;
    expected.alias = "Lab 2";
    EXPECT_EQ(saved[0], expected) << "id, times, key, colour depth and sharing kept";

    // The four values a user can erase are cleared, not kept.
    d = open(p);
    for (const char *name : {"rdpPassword", "rdpSshHost", "rdpSshUser", "rdpSshPass"}) edit(d, name)->clear();
    clickSave(d);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].password, std::nullopt);
    EXPECT_EQ(saved[0].sshHost, std::nullopt);
    EXPECT_EQ(saved[0].sshUsername, std::nullopt);
    EXPECT_EQ(saved[0].sshPassword, std::nullopt);
    EXPECT_EQ(saved[0].sshPrivateKey, p.sshPrivateKey);
}

TEST_F(ProfileDialogTest, ANewProfileAndTheWaysOutWithoutSaving) {
    QPointer<RemoteDesktopProfileDialog> d = open();
    EXPECT_EQ(d->findChild<QLabel *>("dialogTitle")->text(), tr_("rdp_new_profile"));
    EXPECT_EQ(d->findChild<QPushButton *>("rdpSave")->text(), tr_("rdp_add_profile_btn"));
    EXPECT_FALSE(edit(d, "rdpSshHost")->isVisible()) << "the tunnel fields hide while it is off";
    EXPECT_EQ(edit(d, "rdpPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit(d, "rdpPort")->width(), 130);
    EXPECT_LE(d->panel()->width(), RemoteDesktopProfileDialog::kMaxWidth);
    EXPECT_LE(d->panel()->height(), RemoteDesktopProfileDialog::kMaxHeight);
    type(d, {.alias = "a", .host = "h"});
    // A tap outside the card closes without saving.
    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d || !d->isVisible(); }, 2000));
    EXPECT_TRUE(saved.isEmpty());
    d = open();
    type(d, {.alias = "a", .host = "h"});
    d->findChild<QPushButton *>("rdpCancel")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d || !d->isVisible(); }, 2000));
    EXPECT_TRUE(saved.isEmpty());
}

} // namespace

} // namespace remote_desktop_profile_dialog_test
