// The manager on the offscreen platform: the slot layout by body width, the badge, the slot
// callbacks with the live-session registry, and a remote panel driven against real servers.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/models/engine_names.h"
#include "domain/services/sftp/sftp_panel_data.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "domain/services/ssh/ssh_client.h"
#include "platform/app_paths.h"
#include "platform/url_launcher.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/screens/sftp_manager/connection_picker_panel.h"
#include "presentation/screens/sftp_manager/local_file_panel.h"
#include "presentation/screens/sftp_manager/panel_wrapper.h"
#include "presentation/screens/sftp_manager/sftp_file_panel.h"
#include "presentation/screens/sftp_manager/sftp_manager_screen.h"
#include "presentation/screens/sftp_manager/sftp_manager_widgets.h"
#include "presentation/screens/sftp_manager/sftp_transfers.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/loopback_peers.h"
#include "support/qt_printers.h"
#include "support/screenshot_folder.h"
#include <QDir>
#include <QPushButton>
#include <QStandardPaths>
#include <QUuid>
#include <pwd.h>
#include <unistd.h>

namespace sftp_manager_screen_test {

namespace {

void settle(int ms = 50) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool spin(const std::function<bool()> &done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

QString pickerTitle(PanelWrapper *w) {
    auto *label = w->findChild<QLabel *>("pickerTitle");
    return label ? label->text() : QString();
}

class SftpManagerScreenTest : public testenv::AppStoresTest {};

TEST_F(SftpManagerScreenTest, SlotsStandSideBySideFromSixHundredPixels) {
    const struct {
        int width;
        bool side;
        const char *first, *second;
    } cases[] = {{599, false, "sftp_side_top", "sftp_side_bottom"}, {600, true, "sftp_side_left", "sftp_side_right"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        SftpManagerScreen screen;
        screen.resize(c.width, 500);
        screen.show();
        settle();
        EXPECT_EQ(screen.sideBySide(), c.side);
        EXPECT_EQ(pickerTitle(screen.wrapper(0)),
                  "Panel " + AppStrings::of(c.first) + " — " + AppStrings::of("sftp_panel_pick"));
        EXPECT_EQ(pickerTitle(screen.wrapper(1)),
                  "Panel " + AppStrings::of(c.second) + " — " + AppStrings::of("sftp_panel_pick"));
        const QRect a = screen.wrapper(0)->geometry(), b = screen.wrapper(1)->geometry();
        if (c.side) {
            EXPECT_GT(b.left(), a.right());
            EXPECT_NEAR(a.width(), b.width(), 1);
        } else {
            EXPECT_GT(b.top(), a.bottom());
            EXPECT_NEAR(a.height(), b.height(), 1);
        }
        // The app bar's hint follows the window's width.
        EXPECT_EQ(screen.findChild<QWidget *>("sftpDragHint")->isVisible(), c.side);
    }
}

TEST_F(SftpManagerScreenTest, SlotCallbacksAndTheRegistry) {
    SftpManagerScreen screen;
    screen.resize(900, 600);
    screen.show();
    settle();
    auto &registry = stores<ActiveSessionProvider>();
    auto *badge = screen.findChild<QLabel *>("sftpActiveBadge");
    EXPECT_FALSE(badge->isVisible());

    screen.onLocal(0);
    screen.onLocal(1);
    settle();
    EXPECT_EQ(screen.activeSlots(), 2);
    EXPECT_EQ(badge->text(), "2 " + AppStrings::of("sftp_active"));
    screen.onClose(1);
    settle();
    EXPECT_EQ(registry.sftpSessionCount(), 0);
    EXPECT_EQ(screen.wrapper(1)->mode(), PanelMode::none);
    EXPECT_TRUE(screen.wrapper(1)->findChild<ConnectionPickerPanel *>());

    // An FTP record is shown but never listed as a live SFTP session.
    ConnectionProfile ftp("ftp-1", "Files", EngineNames::ftp, "127.0.0.1", testpeers::closedPort(), "u", "p");
    auto data = std::make_shared<SftpPanelData>(ftp);
    data->ftp = std::make_shared<FtpClient>(SftpPanelData::ftpParamsFor(ftp));
    screen.onConnected(1, data);
    settle();
    EXPECT_EQ(registry.sftpSessionCount(), 0);
    auto *panel = screen.wrapper(1)->findChild<SftpFilePanel *>();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(spin([&] { return !panel->isLoading(); }));
    EXPECT_TRUE(panel->lastError().startsWith(AppStrings::of("sftp_read_dir_failed") + ": ")) << panel->lastError().toStdString();
    EXPECT_EQ(panel->currentPath(), "/"); // a failed listing keeps the folder
    screen.onClose(1);
    settle();
    EXPECT_EQ(screen.wrapper(1)->mode(), PanelMode::none);
}

TEST(SftpQueueChip, RetryOnlyForFailuresWithAnAction) {
    const struct {
        TransferStatus status;
        bool retry;
        const char *error;
        bool showsRetry, showsBar, showsError;
    } cases[] = {
        {TransferStatus::error, true, "boom", true, false, true},   {TransferStatus::error, false, "boom", false, false, true},
        {TransferStatus::done, true, "", false, false, false},      {TransferStatus::inProgress, true, "", false, true, false},
    };
    for (const auto &c : cases) {
        TransferItem item{"a.txt", TransferDirection::upload, "Lokal", "srv", c.status, c.error, {}};
        if (c.retry) item.retry = [] { return async::ready(); };
        QueueChip chip(item, [] {});
        EXPECT_EQ(chip.hasRetry(), c.showsRetry);
        EXPECT_EQ(chip.findChild<QWidget *>("queueProgress") != nullptr, c.showsBar);
        EXPECT_EQ(chip.findChild<QWidget *>("queueError") != nullptr, c.showsError);
        EXPECT_EQ(chip.width(), 180);
    }
}


class SftpQueueBar : public testenv::AppStoresTest {};

TEST_F(SftpQueueBar, CountsChipsRetryAllAndClear) {
    SftpManagerScreen screen;
    screen.resize(1000, 600);
    screen.show();
    settle();
    EXPECT_FALSE(screen.queueBar()->isVisible());
    auto add = [&](const char *name, TransferStatus status, bool retry) {
        auto item = std::make_shared<TransferItem>();
        item->name = name;
        item->status = status;
        if (retry) item->retry = [] { return async::ready(); };
        screen.transfers().prepend(item);
        screen.transferOps()->changed();
        return item;
    };
    auto running = add("a.bin", TransferStatus::inProgress, true);
    add("b.bin", TransferStatus::done, true);
    auto failedPlain = add("c.bin", TransferStatus::error, false);
    settle(120);
    ASSERT_TRUE(screen.queueBar()->isVisible());
    EXPECT_EQ(screen.queueBar()->height(), 160);
    EXPECT_EQ(screen.queueBar()->findChildren<QWidget *>("queueChip").size(), 3);
    EXPECT_TRUE(screen.queueBar()->findChild<QWidget *>("queueRunning"));
    EXPECT_TRUE(screen.queueBar()->findChild<QWidget *>("queueFailed"));
    EXPECT_FALSE(screen.queueBar()->findChild<QWidget *>("queueRetryAll")); // an error without a retry

    // A chip that did not change is kept; the one whose status changed is new.
    QWidget *doneChip = nullptr;
    for (auto *chip : screen.queueBar()->findChildren<QWidget *>("queueChip"))
        if (chip->findChild<QWidget *>("queueProgress") == nullptr && chip->findChild<QWidget *>("queueError") == nullptr) doneChip = chip;
    ASSERT_TRUE(doneChip);
    running->status = TransferStatus::error;
    running->error = "boom";
    screen.transferOps()->changed();
    settle(120);
    EXPECT_TRUE(screen.queueBar()->findChildren<QWidget *>("queueChip").contains(doneChip));
    EXPECT_TRUE(screen.queueBar()->findChild<QWidget *>("queueRetryAll"));

    screen.transferOps()->clearEnded();
    settle(120);
    EXPECT_FALSE(screen.queueBar()->isVisible());
    EXPECT_TRUE(screen.transfers().isEmpty());
    (void)failedPlain;
}

// Both slots on the harness servers, driven as a user would.
class SftpManagerLiveTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        m_previousKnownHosts = KnownHostsStore::instance()->filePath();
        m_previousPrompt = HostKeyPrompt::defaultInstance();
        KnownHostsStore::setInstanceFile(dir.filePath("known_hosts.json"));
        HostKeyPrompt::setDefaultInstance(std::make_shared<ProgrammableHostKeyPrompt>(true));
    }
    void TearDown() override {
        KnownHostsStore::setInstanceFile(m_previousKnownHosts);
        HostKeyPrompt::setDefaultInstance(m_previousPrompt);
        AppStoresTest::TearDown();
    }
    QTemporaryDir dir;
    QString m_previousKnownHosts;
    std::shared_ptr<HostKeyPrompt> m_previousPrompt;
};

TEST_F(SftpManagerLiveTest, TwoConnectedPanelsBrowseAndRegister) {
    WF_REQUIRE_SERVER(sshd, "sshd");
    WF_REQUIRE_SERVER(ftp, "ftp");
    ConnectionProfile sftp("sftp-live", "Harness SSH", EngineNames::sftp, sshd.host, sshd.port, sshd.user, sshd.password);
    sftp.useSshKey = true;
    sftp.sshPrivateKey = sshd.extra;
    ConnectionProfile ftpProfile("ftp-live", "Harness FTP", EngineNames::ftp, ftp.host, ftp.port, ftp.user, ftp.password);

    SftpManagerScreen screen;
    screen.resize(1100, 700);
    screen.show();
    settle();
    auto &registry = stores<ActiveSessionProvider>();
    auto connectSlot = [&](int slot, const ConnectionProfile &p) {
        auto *picker = screen.wrapper(slot)->findChild<ConnectionPickerPanel *>();
        EXPECT_TRUE(picker);
        if (!picker) return;
        picker->connectTo(p);
        EXPECT_TRUE(spin([&] { return screen.wrapper(slot)->mode() == PanelMode::remote; }))
            << (picker && picker->error() ? picker->error()->toStdString() : "");
    };
    connectSlot(0, sftp);
    connectSlot(1, ftpProfile);
    EXPECT_EQ(registry.sftpSessionCount(), 1);
    auto *left = screen.wrapper(0)->findChild<SftpFilePanel *>();
    auto *right = screen.wrapper(1)->findChild<SftpFilePanel *>();
    ASSERT_TRUE(left && right);
    ASSERT_TRUE(spin([&] { return !left->isLoading() && !right->isLoading() && !left->entries().isEmpty(); }));

    // Into a folder and back, by path.
    const QString home = "/tmp";
    left->submitPath(home);
    ASSERT_TRUE(spin([&] { return left->currentPath() == home && !left->isLoading(); }));
    EXPECT_EQ(left->history(), QStringList({"/", home}));
    EXPECT_EQ(left->pathFieldText(), home);
    EXPECT_EQ(left->data()->currentPath, home);
    left->submitPath(home); // the same path adds nothing
    EXPECT_EQ(left->history().size(), 2);
    left->navigateUp();
    ASSERT_TRUE(spin([&] { return left->currentPath() == "/" && !left->isLoading(); }));

    if (qEnvironmentVariableIsSet("WF_SCREENSHOT")) {
        // The look of both themes and both usual widths, each on a screen built in it, in
        // folders of fixed content (by hand: WF_SCREENSHOT=/tmp/x.png).
        const passwd *pw = getpwnam(sshd.user.toUtf8().constData());
        const QString sftpShots = pw ? QFile::decodeName(pw->pw_dir) + "/wf-shot" : QString();
        shotfolder::fill(sftpShots, sshd.user);
        shotfolder::fill(ftp.extra + "/wf-shot");
        shotfolder::eachLook({1280, 860}, [&](int width, const QString &look) {
            SftpManagerScreen shot;
            shot.resize(width, 700);
            shot.show();
            for (int slot : {0, 1}) {
                auto *picker = shot.wrapper(slot)->findChild<ConnectionPickerPanel *>();
                if (picker) picker->connectTo(slot == 0 ? sftp : ftpProfile);
            }
            // The slot's own content: a picker is there until the connection is made.
            auto remoteIn = [&](int slot) { return dynamic_cast<SftpFilePanel *>(shot.wrapper(slot)->content()); };
            spin([&] { return remoteIn(0) && remoteIn(1) && !remoteIn(0)->isLoading() && !remoteIn(1)->isLoading(); });
            auto *a = remoteIn(0);
            auto *b = remoteIn(1);
            if (a && b) {
                a->submitPath(sftpShots);
                b->submitPath(ftp.extra + "/wf-shot");
                spin([&] { return !a->isLoading() && !b->isLoading() && a->currentPath() == sftpShots; });
                a->clickRow(1, Qt::NoModifier);
                a->clickRow(3, Qt::ControlModifier);
                a->typeAhead('n'); // the focus mark on notes.md
                b->clickRow(4, Qt::NoModifier);
            }
            settle(300);
            shotfolder::save(shot, look);
            shot.onClose(0);
            shot.onClose(1);
        });
    }

    screen.onClose(0);
    settle();
    EXPECT_EQ(registry.sftpSessionCount(), 0);
}


TEST_F(SftpManagerScreenTest, TheReplaceQuestionOffersItsFourAnswers) {
    QWidget window;
    window.resize(600, 400);
    window.show();
    const struct {
        const char *button;
        ReplaceAnswer answer;
    } cases[] = {{"replaceButton", ReplaceAnswer::replace},
                 {"skipButton", ReplaceAnswer::skip},
                 {"replaceAllButton", ReplaceAnswer::replaceAll},
                 {"cancelButton", ReplaceAnswer::cancel}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        auto answer = SftpManagerScreen::askReplace(&window, "report.pdf");
        QDialog *dialog = testdialogs::dialogNamed("sftpReplaceDialog", 5000);
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->findChild<QLabel *>("qt_msgbox_label")->text().contains("report.pdf"));
        dialog->findChild<QAbstractButton *>(c.button)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, 5000));
        EXPECT_EQ(answer.result(), c.answer);
    }
}

// A changed host key refused in the picker: "Forget this host key" asks with both keys, forgets
// them and connects again to the same profile, asking about the new key as on first contact.
TEST_F(SftpManagerLiveTest, APickerRefusalOfAChangedHostKeyCanForgetItAndConnect) {
    WF_REQUIRE_SERVER(sshd, "sshd");
    ConnectionProfile sftp("sftp-hk", "Harness SSH", EngineNames::sftp, sshd.host, sshd.port, sshd.user, sshd.password);
    sftp.useSshKey = true;
    sftp.sshPrivateKey = sshd.extra;
    auto store = KnownHostsStore::instance();
    {
        SshConnectParams p = SftpPanelData::sshParamsFor(sftp);
        // The host-key question is answered on this thread: wait while it runs.
        auto probe = testawait::await(SshClient::connectTo(p));
        testawait::await(probe->close());
    }
    const auto real = store->lookup(sshd.host, sshd.port);
    ASSERT_EQ(real.size(), 1);
    ASSERT_TRUE(store->remember(sshd.host, sshd.port, real[0].keyType, "SHA256:staleKeyBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"));

    SftpManagerScreen screen;
    screen.resize(1100, 700);
    screen.show();
    settle();
    auto *picker = screen.wrapper(0)->findChild<ConnectionPickerPanel *>();
    ASSERT_TRUE(picker);
    picker->connectTo(sftp);
    ASSERT_TRUE(spin([&] { return !picker->isConnecting() && picker->error(); }));
    auto *forget = picker->findChild<QPushButton *>("hostKeyForgetButton");
    ASSERT_TRUE(forget);
    EXPECT_TRUE(forget->isVisible());
    forget->click();
    QDialog *dialog = testdialogs::dialogNamed("hostKeyForgetDialog");
    ASSERT_TRUE(dialog);
    const QString body = dialog->findChild<QLabel *>("dialogText")->text();
    EXPECT_TRUE(body.contains("SHA256:staleKeyBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB") && body.contains(real[0].fingerprint)) << body.toStdString();
    dialog->findChild<QAbstractButton *>("dialogConfirm")->click();
    ASSERT_TRUE(spin([&] { return screen.wrapper(0)->mode() == PanelMode::remote; }));
    EXPECT_EQ(store->lookup(sshd.host, sshd.port).first().fingerprint, real[0].fingerprint);
}

// The local disk beside a server: uploads of the local selection and the remote panel's
// download into the documents folder, each with its queue record.
TEST_F(SftpManagerLiveTest, LocalBesideRemoteUploadsAndDownloadsThroughTheQueue) {
    WF_REQUIRE_SERVER(sshd, "sshd");
    QStandardPaths::setTestModeEnabled(true);
    ConnectionProfile sftp("sftp-live", "Harness SSH", EngineNames::sftp, sshd.host, sshd.port, sshd.user, sshd.password);
    sftp.useSshKey = true;
    sftp.sshPrivateKey = sshd.extra;
    const passwd *pw = getpwnam(sshd.user.toUtf8().constData());
    ASSERT_TRUE(pw);
    const QString remoteDir = QFile::decodeName(pw->pw_dir) + "/wf-live-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(remoteDir);
    if (geteuid() == 0) (void)::chown(QFile::encodeName(remoteDir).constData(), pw->pw_uid, pw->pw_gid);
    QFile f(dir.filePath("hello.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("hello");
    f.close();

    SftpManagerScreen screen;
    screen.resize(1100, 700);
    screen.show();
    settle();
    screen.onLocal(0);
    auto *picker = screen.wrapper(1)->findChild<ConnectionPickerPanel *>();
    ASSERT_TRUE(picker);
    picker->connectTo(sftp);
    ASSERT_TRUE(spin([&] { return screen.wrapper(1)->mode() == PanelMode::remote; }));
    auto *local = screen.wrapper(0)->findChild<LocalFilePanel *>();
    auto *remote = screen.wrapper(1)->findChild<SftpFilePanel *>();
    ASSERT_TRUE(local && remote);
    EXPECT_FALSE(screen.queueBar()->isVisible());
    remote->submitPath(remoteDir);
    ASSERT_TRUE(spin([&] { return remote->currentPath() == remoteDir && !remote->isLoading(); }));

    // Select the file on the local side and send the selection to the server.
    local->loadDirectory(dir.path());
    int row = -1;
    for (int i = 0; i < local->entries().size(); ++i)
        if (local->entries()[i].name == "hello.txt") row = i;
    ASSERT_GE(row, 0);
    local->clickRow(row, Qt::NoModifier);
    ASSERT_TRUE(async::waitFor(local->uploadSelectedToRemote(), 20000));
    ASSERT_TRUE(spin([&] { return screen.queueBar()->isVisible(); }));
    ASSERT_EQ(screen.transfers().size(), 1);
    EXPECT_EQ(screen.transfers().first()->status, TransferStatus::done);
    EXPECT_EQ(screen.transfers().first()->to, "Harness SSH");
    EXPECT_TRUE(QFileInfo::exists(remoteDir + "/hello.txt"));
    EXPECT_TRUE(local->selection().selected().isEmpty());

    // Download and "share": the file lands in the documents folder; the notice opens its folder.
    (void)remote->loadDirectory(remoteDir);
    ASSERT_TRUE(spin([&] { return !remote->isLoading() && !remote->entries().isEmpty(); }));
    QList<QUrl> opened;
    UrlLauncher::setOpenerForTesting([&](const QUrl &u) {
        opened << u;
        return true;
    });
    ASSERT_TRUE(async::waitFor(remote->downloadAndShare(remote->entries().first()), 20000));
    settle();
    EXPECT_TRUE(remote->lastNotice().contains("Diunduh via Wrenfold SFTP"));
    EXPECT_TRUE(QFileInfo::exists(AppPaths::documents() + "/hello.txt"));
    auto *open = screen.window()->findChild<QPushButton *>("sftpOpenFolder");
    ASSERT_TRUE(open);
    open->click();
    UrlLauncher::setOpenerForTesting({});
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QDir(AppPaths::documents()).absolutePath())});
    QFile::remove(AppPaths::documents() + "/hello.txt");

    // Clearing ended entries hides the bar.
    screen.transferOps()->clearEnded();
    EXPECT_TRUE(spin([&] { return !screen.queueBar()->isVisible(); }));

    if (qEnvironmentVariableIsSet("WF_SCREENSHOT")) {
        const QString localShots = QDir::tempPath() + "/wf-shot-local";
        const QString remoteShots = QFile::decodeName(pw->pw_dir) + "/wf-shot";
        shotfolder::fill(localShots);
        shotfolder::fill(remoteShots, sshd.user);
        shotfolder::eachLook({1280, 860}, [&](int width, const QString &look) {
            SftpManagerScreen shot;
            shot.resize(width, 700);
            shot.show();
            shot.onLocal(0);
            if (auto *p = shot.wrapper(1)->findChild<ConnectionPickerPanel *>()) p->connectTo(sftp);
            auto remoteIn = [&] { return dynamic_cast<SftpFilePanel *>(shot.wrapper(1)->content()); };
            spin([&] { return remoteIn() && !remoteIn()->isLoading(); });
            if (auto *b = remoteIn()) {
                b->submitPath(remoteShots);
                spin([&] { return !b->isLoading() && b->currentPath() == remoteShots; });
            }
            if (auto *a = dynamic_cast<LocalFilePanel *>(shot.wrapper(0)->content())) {
                a->submitPath(localShots);
                a->clickRow(0, Qt::NoModifier);
                a->clickRow(3, Qt::ControlModifier);
                a->typeAhead('p'); // the focus mark on photo.png
            }
            // A transfer that stays running for the picture, next to one that ended.
            auto running = std::make_shared<TransferItem>();
            running->name = "backup.tar.gz";
            running->from = "Lokal";
            running->to = "Harness SSH";
            shot.transfers().prepend(running);
            shot.transferOps()->changed();
            settle(400);
            shotfolder::save(shot, "local-" + look);
            shot.onClose(1);
        });
    }
    screen.onClose(1);
    settle();
    QDir(remoteDir).removeRecursively();
}

} // namespace

} // namespace sftp_manager_screen_test
