#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

#include "core/l10n/app_strings.h"
#include "domain/services/db/session_roads.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "presentation/screens/connections/add_connection_screen.h"
#include "presentation/screens/connections/conn_screen_fixture.h"
#include "presentation/screens/connections/connection_group_dialogs.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/dialogs.h"

namespace add_connection_screen_test {

namespace {
QString s(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

class AddConnectionScreenTest : public ConnScreenTest {
protected:
    AddConnectionScreen *form(std::optional<ConnectionProfile> edited = std::nullopt) {
        auto *f = new AddConnectionScreen(std::move(edited));
        showWith(f);
        return f;
    }
    static void type(AddConnectionScreen *f, const QString &label, const QString &text) {
        QWidget *field = f->fieldByLabel(label);
        ASSERT_TRUE(field) << label.toStdString();
        if (auto *line = qobject_cast<QLineEdit *>(field)) {
            line->clear();
            QTest::keyClicks(line, text);
        } else {
            static_cast<QPlainTextEdit *>(field)->setPlainText(text);
        }
    }
    static QStringList headings(AddConnectionScreen *f) {
        QStringList out;
        for (auto *section : f->findChildren<QWidget *>("sectionLabel"))
            if (live(section, f))
                for (auto *l : section->findChildren<QLabel *>())
                    if (!l->text().isEmpty() && l->text() != "CONNECTION SETUP") out << l->text();
        return out;
    }
    void settle() { QTest::qWait(20); }
};
} // namespace

TEST_F(AddConnectionScreenTest, SectionsFollowTheEngineAndTheTunnelSwitch) {
    auto *f = form();
    EXPECT_EQ(f->findChild<QLabel *>("addConnTitle")->text(), "New Connection");
    EXPECT_EQ(headings(f), QStringList({"DATABASE CONFIG", "SSH TUNNEL"}));
    EXPECT_FALSE(f->fieldByLabel("SSH HOST")) << "the switch is off";
    EXPECT_FALSE(f->fieldByLabel("DATABASE")) << "MySQL has no database field";
    f->setUseSsh(true);
    settle();
    for (const char *label : {"SSH HOST", "PORT", "USERNAME", "PASSPHRASE"}) EXPECT_TRUE(f->fieldByLabel(label)) << label;
    ASSERT_TRUE(f->fieldByLabel("SSH HOST"));
    EXPECT_EQ(qobject_cast<QLineEdit *>(f->fieldByLabel("SSH HOST"))->placeholderText(), "bastion.example.com");
    EXPECT_TRUE(liveChild<QWidget>(f, "pickKeyFile"));

    const struct {
        const char *engine;
        QStringList headings;
        bool switchShown;
    } cases[] = {
        {"SSH Only", {"SSH CONNECTION"}, false},
        {"REST API", {"REST API CONFIG"}, false},
        {"FTP", {"FTP SERVER CONFIG"}, false},
        {"SFTP", {"SFTP SERVER CONFIG", "SSH TUNNEL"}, true},
        {"SQLite", {"DATABASE FILE", "SSH TUNNEL"}, true},
        {"Firestore", {"FIREBASE CONFIG", "SSH TUNNEL"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.engine);
        f->selectEngine(c.engine);
        settle();
        EXPECT_EQ(headings(f), c.headings);
        EXPECT_EQ(liveChild<QWidget>(f, "sshSwitchRow") != nullptr, c.switchShown);
    }
}

TEST_F(AddConnectionScreenTest, TypingAndTappingBuildTheSavedProfile) {
    auto *f = form();
    QSignalSpy closed(f, &AddConnectionScreen::closed);
    f->selectEngine("PostgreSQL");
    type(f, "CONNECTION ALIAS", "Reports");
    type(f, "HOST / IP", "pg.lan");
    type(f, "DATABASE", "sales");
    type(f, "USERNAME", "ana");
    type(f, "PASSWORD", "pw");
    f->setEnvironment(QString("Production"));
    f->setEnvironment(QString("Production"));
    EXPECT_EQ(f->state().environment, QString("Production")) << "a second tap keeps it";
    f->setUseSsh(true);
    settle();
    type(f, "SSH HOST", "jump.lan");
    f->setUseSshKey(false);
    settle();
    type(f, "SSH PASSWORD", "tunnel");
    f->setUseSshKey(true);
    settle();
    EXPECT_EQ(f->state().sshKeyOrPassword, "tunnel") << "switching the tab keeps the text";
    f->setUseSshKey(false);
    settle();
    f->handleSave();
    EXPECT_EQ(closed.count(), 1);
    ASSERT_EQ(store->profiles().size(), 1);
    const ConnectionProfile p = store->profiles()[0];
    EXPECT_EQ(p.alias, "Reports");
    EXPECT_EQ(p.engine, "PostgreSQL");
    EXPECT_EQ(p.host, "pg.lan");
    EXPECT_EQ(p.port, 5432);
    EXPECT_EQ(p.dbName, QString("sales"));
    EXPECT_EQ(p.environment, QString("Production"));
    EXPECT_TRUE(p.useSsh);
    EXPECT_EQ(p.sshHost, QString("jump.lan"));
    EXPECT_EQ(p.sshPassword, QString("tunnel"));
    EXPECT_FALSE(p.sshPrivateKey);
}

TEST_F(AddConnectionScreenTest, AMistypedPortIsReportedAndNothingIsSaved) {
    auto *f = form();
    QSignalSpy closed(f, &AddConnectionScreen::closed);
    type(f, "HOST / IP", "db.lan");
    type(f, "PORT", "70000");
    f->handleSave();
    settle();
    EXPECT_EQ(closed.count(), 0) << "the form stays open";
    EXPECT_TRUE(store->profiles().isEmpty());
    type(f, "PORT", "3307");
    f->handleSave();
    EXPECT_EQ(closed.count(), 1);
    ASSERT_EQ(store->profiles().size(), 1);
    EXPECT_EQ(store->profiles()[0].port, 3307);
}

TEST_F(AddConnectionScreenTest, EditingKeepsWhatTheFormDoesNotShow) {
    ConnectionProfile p = add("e", "Locked");
    p.readOnly = true;
    p.orgId = "org";
    p.orgName = "Corp";
    p.accessLevel = "read_only";
    p.sshGroupId = "sg";
    await(store->updateProfile(p));
    auto *f = form(*stored("e"));
    EXPECT_EQ(f->findChild<QLabel *>("addConnTitle")->text(), "Edit Connection");
    type(f, "CONNECTION ALIAS", "Renamed");
    f->handleSave();
    QTest::qWait(10);
    const ConnectionProfile saved = *stored("e");
    EXPECT_EQ(saved.alias, "Renamed");
    EXPECT_TRUE(saved.readOnly);
    EXPECT_EQ(saved.orgId, QString("org"));
    EXPECT_EQ(saved.orgName, QString("Corp"));
    EXPECT_EQ(saved.accessLevel, QString("read_only"));
    EXPECT_EQ(saved.sshGroupId, QString("sg"));
    EXPECT_EQ(store->profiles().size(), 1);

    // Deleted while the form was open: the edits are saved, not dropped.
    auto *again = form(*stored("e"));
    type(again, "CONNECTION ALIAS", "Kept");
    await(store->removeProfile("e"));
    again->handleSave();
    QTest::qWait(10);
    ASSERT_TRUE(stored("e"));
    EXPECT_EQ(stored("e")->alias, "Kept");
    EXPECT_TRUE(stored("e")->readOnly);
    EXPECT_EQ(store->profiles().size(), 1);
}

TEST_F(AddConnectionScreenTest, APastedPrivateKeyIsShownOnlyOnRequest) {
    ConnectionProfile p = add("k", "Keyed");
    p.useSsh = true;
    p.sshHost = "jump.lan";
    p.useSshKey = true;
    p.sshPrivateKey = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXk=\n-----END OPENSSH PRIVATE KEY-----";
    await(store->updateProfile(p));
    auto *f = form(*stored("k"));
    settle();
    auto *masked = f->findChild<QLabel *>("maskedKey");
    ASSERT_TRUE(masked);
    EXPECT_TRUE(masked->isVisibleTo(f));
    EXPECT_TRUE(masked->text().contains("3 lines"));
    QPlainTextEdit *keyEdit = nullptr;
    for (auto *e : f->findChildren<QPlainTextEdit *>("fieldEdit"))
        if (e->toPlainText().contains("PRIVATE KEY")) keyEdit = e;
    ASSERT_TRUE(keyEdit);
    EXPECT_FALSE(keyEdit->isVisibleTo(f));
    f->findChild<QToolButton *>("keyEye")->click();
    EXPECT_TRUE(keyEdit->isVisibleTo(f));
    EXPECT_FALSE(masked->isVisibleTo(f));
    f->handleSave();
    EXPECT_EQ(stored("k")->sshPrivateKey, p.sshPrivateKey) << "hiding it changes nothing saved";

    // A key file path is no secret and stays in view.
    p.sshPrivateKey = "~/.ssh/id_ed25519";
    await(store->updateProfile(p));
    auto *g = form(*stored("k"));
    settle();
    EXPECT_FALSE(g->findChild<QLabel *>("maskedKey"));
}

TEST_F(AddConnectionScreenTest, SwitchingTheSshTabKeepsTheFormWhereItWasScrolled) {
    auto *f = form();
    f->setUseSsh(true);
    auto *bar = f->findChild<QScrollArea *>()->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->fieldByLabel("SSH HOST") && bar->maximum() > 0; }, 5000));
    settle();
    // The form may still be growing: scroll to the end once there is an end to scroll to.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            bar->setValue(bar->maximum());
            return bar->value() > 0;
        },
        5000));
    const int at = bar->value();
    f->setUseSshKey(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->fieldByLabel("SSH PASSWORD") != nullptr; }, 5000));
    // Laid out again, the form is back where it was (or as far down as it now goes), not at the top.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() > 0 && bar->value() == std::min(at, bar->maximum()); }, 3000))
        << bar->value() << " of " << bar->maximum() << ", was " << at;
}

TEST_F(AddConnectionScreenTest, GroupPickerListsTheTreeAndCreatesGroupsInline) {
    const SshGroup top = group("Top");
    const SshGroup mid = group("Mid", top.id);
    group("Deep", mid.id);
    ConnectionProfile ungrouped = add("u", "U");
    ungrouped.groupId = QString("");
    await(store->updateProfile(ungrouped));
    auto *f = form(*stored("u"));
    QComboBox *picker = f->groupPicker();
    ASSERT_EQ(picker->count(), 4);
    EXPECT_EQ(picker->currentIndex(), 0) << "an empty stored group shows the no-group entry";
    EXPECT_EQ(picker->itemText(0), s("addconn_no_group"));
    EXPECT_EQ(picker->itemData(3, Qt::UserRole + 1).toInt(), 2) << "two levels down";

    f->showCreateGroupInline();
    auto *dialog = window->findChild<GroupNameDialog *>();
    ASSERT_TRUE(dialog);
    dialog->nameField()->setText("  Fresh  ");
    dialog->confirm();
    QTest::qWait(10);
    const SshGroup fresh = store->connectionGroups().last();
    EXPECT_EQ(fresh.name, "Fresh");
    EXPECT_FALSE(fresh.parentId);
    EXPECT_EQ(fresh.colorValue, qint64(0xFF6366F1));
    EXPECT_EQ(f->state().groupId, fresh.id);
    EXPECT_EQ(picker->currentText(), "Fresh");
    // Leaving without saving keeps the group and the connection as it was.
    Q_EMIT f->closed();
    EXPECT_EQ(store->connectionGroups().size(), 4);
    EXPECT_EQ(stored("u")->groupId, QString(""));
}

TEST_F(AddConnectionScreenTest, PickersFillTheFormAndReportFailures) {
    QTemporaryDir dir;
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString key =
        write("id_ed25519", "\n\n-----BEGIN OPENSSH PRIVATE KEY-----\nAAAA\n-----END OPENSSH PRIVATE KEY-----\n\n");
    const QString latin = write("bad.pem", QByteArray("caf\xE9"));
    const QString db = write("app.sqlite3", "");
    std::optional<QString> answer;
    FilePicker::setAnswerForTesting([&](FilePicker::Kind, const QString &) { return answer; });

    auto *f = form();
    f->selectEngine("SQLite");
    answer = db;
    f->pickSqliteFile();
    QTest::qWait(10);
    EXPECT_EQ(f->state().host, db);
    EXPECT_EQ(f->state().alias, "app");
    EXPECT_EQ(f->state().database, "app.sqlite3");
    EXPECT_EQ(qobject_cast<QLineEdit *>(f->fieldByLabel("CONNECTION ALIAS"))->text(), "app");
    EXPECT_EQ(FloatingMessage::current(f), "✅ " + s("addconn_file_selected") + ": app.sqlite3");

    f->selectEngine("MySQL");
    answer = key;
    f->setUseSshKey(false);
    f->pickKeyFile();
    QTest::qWait(20);
    EXPECT_TRUE(f->state().useSshKey);
    EXPECT_TRUE(f->state().sshKeyOrPassword.startsWith("-----BEGIN"));
    EXPECT_TRUE(f->state().sshKeyOrPassword.endsWith("KEY-----"));
    EXPECT_EQ(FloatingMessage::current(f), "✅ " + s("addconn_key_file_loaded") + ": id_ed25519");
    answer = latin;
    f->pickKeyFile();
    QTest::qWait(20);
    EXPECT_TRUE(FloatingMessage::current(f).startsWith("❌ " + s("addconn_read_file_failed") + ": "));
    EXPECT_TRUE(f->state().sshKeyOrPassword.startsWith("-----BEGIN")) << "a failed read changes nothing";

    // Saved SSH hosts: none saved gives the notice; a chosen host fills the SSH items.
    f->pickSshProfile();
    EXPECT_EQ(FloatingMessage::current(f), s("addconn_no_ssh_profile"));
    SshProfile host = SshProfile::create();
    host.host = "10.9.9.9";
    host.port = 2200;
    host.username = "deploy";
    host.password = "pw";
    await(stores<SshProfileProvider>().add(host));
    f->pickSshProfile();
    auto *sheet = window->findChild<OverlayPanel *>("sshProfileSheet");
    ASSERT_TRUE(sheet);
    auto *row = sheet->findChild<QPushButton *>("sshProfileRow");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->findChild<QLabel *>("sshProfileName")->text(), "10.9.9.9") << "listed under its host";
    EXPECT_EQ(row->findChild<QLabel *>("sshProfileSub")->text(), "deploy@10.9.9.9:2200  •  Password");
    QTest::mouseClick(row, Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_TRUE(f->state().useSsh);
    EXPECT_FALSE(f->state().useSshKey);
    EXPECT_EQ(f->state().sshHost, "10.9.9.9");
    EXPECT_EQ(f->state().sshKeyOrPassword, "pw");
}

TEST_F(AddConnectionScreenTest, TestShowsTheAnswerAndBlocksTheButtonsMeanwhile) {
    std::shared_ptr<QPromise<std::optional<QString>>> pending;
    std::optional<ConnectionProfile> tested;
    AddConnectionScreen::setTester([&](const ConnectionProfile &p) {
        tested = p;
        pending = std::make_shared<QPromise<std::optional<QString>>>();
        pending->start();
        return pending->future();
    });
    auto *f = form();
    f->handleTest();
    ASSERT_TRUE(tested);
    EXPECT_TRUE(f->isTesting());
    EXPECT_FALSE(f->findChild<QPushButton *>("saveButton")->isEnabled());
    EXPECT_FALSE(f->findChild<QPushButton *>("testButton")->isEnabled());
    f->handleSave();
    EXPECT_TRUE(store->profiles().isEmpty()) << "no save while a test runs";
    pending->addResult(QString("🔴 Gagal terhubung: connection refused"));
    pending->finish();
    QTest::qWait(20);
    EXPECT_FALSE(f->isTesting());
    OverlayPanel *dialog = activeConfirm();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel *>("confirmTitle")->text(), "Connection Error");
    EXPECT_EQ(dialog->findChild<QPlainTextEdit *>("testErrorText")->toPlainText(), "🔴 Gagal terhubung: connection refused");
    // Enter presses OK, even with the message text focused (to select and copy it).
    auto *message = dialog->findChild<QPlainTextEdit *>("testErrorText");
    message->setFocus();
    QPointer<OverlayPanel> shown(dialog);
    QTest::keyClick(message, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, 3000));
    if (activeConfirm()) answerConfirm(true);

    const QString firstId = tested->id;
    f->handleTest();
    pending->addResult(std::nullopt);
    pending->finish();
    QTest::qWait(20);
    EXPECT_EQ(FloatingMessage::current(f), "✓ Connection successful!");
    EXPECT_NE(tested->id, firstId) << "each test of a new form builds a fresh profile";
    EXPECT_TRUE(store->profiles().isEmpty()) << "testing stores nothing";

    // A tester that fails with an unexpected error still frees the buttons and says why.
    f->handleTest();
    pending->setException(std::make_exception_ptr(std::runtime_error("socket gone")));
    pending->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->isTesting(); }, 2000));
    EXPECT_TRUE(f->findChild<QPushButton *>("saveButton")->isEnabled());
    ASSERT_TRUE(activeConfirm());
    EXPECT_TRUE(activeConfirm()->findChild<QPlainTextEdit *>("testErrorText")->toPlainText().contains("socket gone"));
    answerConfirm(true);
    AddConnectionScreen::setTester({});
}

TEST_F(AddConnectionScreenTest, ARealTestOfAFolderPathReportsTheMissingDatabaseFile) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("dbs");
    const QString folder = dir.filePath("dbs");
    FilePicker::setAnswerForTesting([&](FilePicker::Kind, const QString &) { return std::optional<QString>(folder); });
    auto *f = form();
    f->selectEngine("SQLite");
    f->pickSqliteFolder();
    QTest::qWait(10);
    EXPECT_EQ(f->state().host, folder);
    EXPECT_EQ(f->state().alias, "dbs");
    f->handleTest();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->isTesting(); }, 15000));
    OverlayPanel *dialog = activeConfirm();
    ASSERT_TRUE(dialog);
    const QString message = dialog->findChild<QPlainTextEdit *>("testErrorText")->toPlainText();
    EXPECT_TRUE(message.startsWith("🔴 ")) << message.toStdString();
    EXPECT_TRUE(message.contains("SQLite")) << message.toStdString();
}

// A tunnelled profile whose SSH host changed its key: the test's error offers "Forget this host
// key"; forgotten, the test runs again and asks about the offered key as on first contact.
TEST_F(AddConnectionScreenTest, ATestRefusedForAChangedSshHostKeyCanForgetItAndTestAgain) {
    WF_REQUIRE_SERVER(ssh, "sshd");
    sessiontest::HostKeyScope keys;
    const KnownHostEntry real = sshtest::storeStaleHostKey(ssh, keys.store(), keys.prompt);
    ASSERT_FALSE(real.fingerprint.isEmpty());
    ConnectionProfile p("tunnelled", "Tunnelled", "MySQL", "127.0.0.1", sshtest::closedPort(), "root", "pw");
    sessiontest::routeThroughSsh(p, ssh);
    auto *f = form(p);
    f->handleTest();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->isTesting(); }, 30000));
    OverlayPanel *dialog = activeConfirm();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->findChild<QPlainTextEdit *>("testErrorText")->toPlainText().contains(sshtest::kStaleFingerprint));
    auto *forget = dialog->findChild<QPushButton *>("confirmOk");
    ASSERT_TRUE(forget);
    EXPECT_EQ(forget->text(), tr_("ssh_hostkey_forget"));
    const int asked = int(keys.prompt->questions().size());
    answerConfirm(true);
    testdialogs::forgetHostKey(sshtest::kStaleFingerprint, real.fingerprint);
    // Tested again: past the SSH stage now, to the closed database port.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->isTesting(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->isTesting(); }, 30000));
    EXPECT_EQ(int(keys.prompt->questions().size()), asked + 1);
    EXPECT_EQ(keys.store()->lookup(ssh.host, ssh.port).first().fingerprint, real.fingerprint);
    ASSERT_TRUE(activeConfirm());
    const QString second = activeConfirm()->findChild<QPlainTextEdit *>("testErrorText")->toPlainText();
    EXPECT_FALSE(second.contains(sshtest::kStaleFingerprint)) << second.toStdString();
    EXPECT_EQ(activeConfirm()->findChild<QPushButton *>("confirmOk")->text(), "OK");
    answerConfirm(true);
}

// The back arrow leaves at once from an untouched form (a tile tap is no work); typed work is
// asked about: cancel keeps the form, discard leaves without a write, save leaves only once the
// connection is stored (a refused port keeps the form with its message).
TEST_F(AddConnectionScreenTest, BackAsksAboutTypedWorkAndSavesOnlyAValidForm) {
    struct Case {
        const char *name;
        std::function<void(AddConnectionScreen *)> type;
        const char *button; // null: no question
        bool closed;
        int stored;
    };
    const auto typed = [](AddConnectionScreen *f) {
        type(f, "CONNECTION ALIAS", "Orders");
        type(f, "HOST / IP", "db.lan");
    };
    const Case cases[] = {
        {"untouched", [](AddConnectionScreen *) {}, nullptr, true, 0},
        {"a tile tapped", [](AddConnectionScreen *f) { f->selectEngine("PostgreSQL"); }, nullptr, true, 0},
        {"cancel", typed, "unsavedCancel", false, 0},
        {"discard", typed, "unsavedDiscard", true, 0},
        {"save with a wrong port",
         [typed](AddConnectionScreen *f) {
             typed(f);
             type(f, "PORT", "99999");
         },
         "unsavedSave", false, 0},
        {"save", typed, "unsavedSave", true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const ConnectionProfile &p : store->profiles()) await(store->removeProfile(p.id));
        auto *f = form();
        QSignalSpy closed(f, &AddConnectionScreen::closed);
        c.type(f);
        settle();
        f->findChild<QToolButton *>("addConnBack")->click();
        if (c.button) {
            EXPECT_TRUE(f->hasUnsavedChanges());
            ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, c.button, 5000));
            QTest::qWait(50);
        }
        EXPECT_EQ(closed.count(), c.closed ? 1 : 0);
        EXPECT_EQ(store->profiles().size(), c.stored);
        if (!c.closed) {
            EXPECT_TRUE(f->hasUnsavedChanges()) << "the work stays pending";
        }
        if (c.stored) {
            EXPECT_EQ(store->profiles()[0].alias, "Orders");
        }
        delete f;
    }
}

} // namespace add_connection_screen_test
