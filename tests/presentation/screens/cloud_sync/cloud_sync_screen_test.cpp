// The cloud sync page offscreen against the loopback sync server: its cards follow the store,
// its own outcomes are floating messages, failures show on the status card, and the download
// of the example servers never reports a file it did not write.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/providers/cloud_sync_provider.h"
#include "presentation/screens/cloud_sync/cloud_sync_screen.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/loopback_peers.h"
#include "support/sync_server.h"
#include "support/test_env.h"

namespace cloud_sync_screen_test {

namespace {

using testawait::await;
using testawait::spinUntil;

QString t(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

// One type's records in memory: what a sync run reads and hands back.
struct NotesInMemory {
    QList<Json> records{Json{{"id", "n1"}, {"updatedAt", 1700000000000}, {"title", "Rapat"}}};
    SyncSource source() {
        return {QStringLiteral("note"),
                [this] {
                    QList<SyncLocalRecord> out;
                    for (const Json &j : records) out.append({QString::fromStdString(j["id"].get<std::string>()), j, j["updatedAt"].get<qint64>()});
                    return out;
                },
                [this](const QList<Json> &list) {
                    records = list;
                    return async::ready();
                }};
    }
};

class CloudSyncScreenTest : public testenv::KeyFilesTest {
protected:
    void SetUp() override {
        KeyFilesTest::SetUp();
        store = std::make_unique<CloudSyncProvider>();
        await(store->whenLoaded());
        makeScreen();
    }
    void TearDown() override {
        FilePicker::setRequestAnswerForTesting({});
        window.reset();
        store.reset();
        KeyFilesTest::TearDown();
    }
    void makeScreen() {
        window = std::make_unique<QWidget>();
        window->resize(1280, 860);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new CloudSyncScreen(*store, [this] { return QList<SyncSource>{notes.source()}; }, {}, window.get());
        layout->addWidget(screen);
        window->show();
        QCoreApplication::processEvents();
    }
    template <typename W = QWidget> W *find(const QString &name) const { return screen->findChild<W *>(name); }
    void type(const QString &field, const QString &text) { find<QLineEdit>(field)->setText(text); }
    void fillAccount(const QString &passphrase) {
        type(QStringLiteral("cloudSyncServerUrl"), server.baseUrl());
        type(QStringLiteral("cloudSyncUsername"), QStringLiteral("ana"));
        type(QStringLiteral("cloudSyncPassword"), QStringLiteral("sandi-rahasia-1"));
        type(QStringLiteral("cloudSyncPassphrase"), passphrase);
    }
    void registerAndLogin() {
        fillAccount(QStringLiteral("frasa sandi panjang"));
        await(screen->_register());
        ASSERT_EQ(FloatingMessage::current(screen), t("cloudsync_registered"));
        await(screen->_loginAndSync());
        ASSERT_TRUE(store->isLoggedIn()) << (store->lastError() ? store->lastError()->toStdString() : std::string());
        QCoreApplication::processEvents();
    }
    QString snackText() const { return FloatingMessage::current(screen); }
    int requestsTo(const QString &pathEnd) const {
        int n = 0;
        for (const HttpExchange &ex : server.requests()) n += ex.path.endsWith(pathEnd);
        return n;
    }

    SyncServer server;
    NotesInMemory notes;
    std::unique_ptr<CloudSyncProvider> store;
    std::unique_ptr<QWidget> window;
    CloudSyncScreen *screen = nullptr;
};

TEST_F(CloudSyncScreenTest, ShortPassphraseStopsLoginButKeepsTheAddress) {
    fillAccount(QStringLiteral("12345"));
    await(screen->_loginAndSync());
    EXPECT_EQ(snackText(), t("cloudsync_passphrase_min"));
    EXPECT_EQ(store->serverUrl(), server.baseUrl());
    EXPECT_FALSE(store->isLoggedIn());
    EXPECT_EQ(requestsTo(QStringLiteral("/auth/login")), 0);
    EXPECT_TRUE(find(QStringLiteral("cloudSyncAccountCard")));
}

TEST_F(CloudSyncScreenTest, ATypedAddressIsAskedAboutOnLeavingAndKeptOnlyWhenSaved) {
    QSignalSpy back(screen, &CloudSyncScreen::backRequested);
    auto *backButton = find<QToolButton>(QStringLiteral("cloudSyncBack"));
    backButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return back.count() == 1; }, 5000)) << "nothing typed: no question";

    // Spaces around the stored address are not a change: the store trims them.
    type(QStringLiteral("cloudSyncServerUrl"), QStringLiteral("  ") + store->serverUrl() + QStringLiteral(" "));
    EXPECT_FALSE(screen->hasUnsavedChanges());

    type(QStringLiteral("cloudSyncServerUrl"), server.baseUrl());
    backButton->click();
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedCancel", 5000));
    QTest::qWait(50);
    EXPECT_EQ(back.count(), 1);
    EXPECT_TRUE(screen->hasUnsavedChanges());

    // The page closing with the address pending: saving stores it.
    QFuture<bool> closing = Unsaved::settle(window.get(), Unsaved::holders(window.get()), {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedSave", 5000));
    EXPECT_TRUE(await(closing));
    EXPECT_EQ(store->serverUrl(), server.baseUrl());
    EXPECT_FALSE(screen->hasUnsavedChanges());

    type(QStringLiteral("cloudSyncServerUrl"), QStringLiteral("https://lain.example/api/v1"));
    backButton->click();
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedDiscard", 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return back.count() == 2; }, 5000));
    EXPECT_EQ(store->serverUrl(), server.baseUrl());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("cloudSyncServerUrl"))->text(), server.baseUrl());
}

TEST_F(CloudSyncScreenTest, LoginAndSyncShowsTheAccountAndAutoSyncCards) {
    EXPECT_FALSE(find(QStringLiteral("cloudSyncLoggedInCard")));
    EXPECT_FALSE(find(QStringLiteral("cloudSyncAutoCard")));
    registerAndLogin();
    EXPECT_EQ(snackText(), t("cloudsync_sync_done"));
    EXPECT_FALSE(find(QStringLiteral("cloudSyncAccountCard")));
    ASSERT_TRUE(find(QStringLiteral("cloudSyncLoggedInCard")));
    ASSERT_TRUE(find(QStringLiteral("cloudSyncAutoCard")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("cloudSyncAccountName"))->text(), QStringLiteral("ana"));
    EXPECT_GT(store->lastSyncAt(), 0);
    EXPECT_EQ(find<QLabel>(QStringLiteral("cloudSyncLastSync"))->text(),
              t("cloudsync_last_sync") + QStringLiteral(": ") + CloudSyncScreen::lastSyncText(store->lastSyncAt()));
    EXPECT_EQ(requestsTo(QStringLiteral("/sync/push")), 1) << "the local note went up";
    // The fields survive the cards being built again, with what was typed.
    EXPECT_EQ(screen->state().username->text(), QStringLiteral("ana"));

    ASSERT_TRUE(find<QPushButton>(QStringLiteral("cloudSyncLogoutButton")));
    find<QPushButton>(QStringLiteral("cloudSyncLogoutButton"))->click();
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("cloudSyncAccountCard")) != nullptr; }));
    EXPECT_FALSE(find(QStringLiteral("cloudSyncAutoCard")));
}

TEST_F(CloudSyncScreenTest, WhileBusyOnlyTheDownloadEyesFieldsAndBackStayUsable) {
    registerAndLogin();
    store->_setBusy(true, QStringLiteral("Menyinkron…"));
    QCoreApplication::processEvents();
    QStringList disabled = {QStringLiteral("cloudSyncTestButton"), QStringLiteral("cloudSyncSyncButton"),
                            QStringLiteral("cloudSyncLogoutButton"), QStringLiteral("cloudSyncAutoSwitch")};
    for (int m : {5, 15, 30, 60}) disabled << QStringLiteral("cloudSyncChip%1").arg(m);
    for (const auto &[type, label] : CloudSyncScreen::recordTypes()) disabled << QStringLiteral("cloudSyncType_") + type;
    const QStringList usable = {QStringLiteral("cloudSyncDownloadButton"), QStringLiteral("cloudSyncBack"),
                                QStringLiteral("cloudSyncServerUrl")};
    for (const QString &name : disabled) {
        ASSERT_TRUE(find(name)) << name.toStdString();
        EXPECT_FALSE(find(name)->isEnabled()) << name.toStdString();
    }
    for (const QString &name : usable) {
        ASSERT_TRUE(find(name)) << name.toStdString();
        EXPECT_TRUE(find(name)->isEnabled()) << name.toStdString();
    }
    EXPECT_EQ(find<QPushButton>(QStringLiteral("cloudSyncSyncButton"))->text(), t("cloudsync_syncing"));
    EXPECT_TRUE(find(QStringLiteral("cloudSyncSyncRing")));

    // The logged-out form while busy: its two buttons wait, its fields and eyes do not.
    store->_setBusy(false);
    await(store->logout());
    store->_setBusy(true);
    QCoreApplication::processEvents();
    for (const char *name : {"cloudSyncLoginButton", "cloudSyncRegisterButton", "cloudSyncTestButton"})
        EXPECT_FALSE(find(QString::fromLatin1(name))->isEnabled()) << name;
    for (const char *name : {"cloudSyncUsername", "cloudSyncPassword", "cloudSyncPassphrase", "cloudSyncDownloadButton"})
        EXPECT_TRUE(find(QString::fromLatin1(name))->isEnabled()) << name;
    QLineEdit *password = find<QLineEdit>(QStringLiteral("cloudSyncPassword"));
    auto *eye = password->findChild<QAction *>(QStringLiteral("cloudSyncPasswordEye"));
    ASSERT_TRUE(eye);
    EXPECT_TRUE(eye->isEnabled());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    eye->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_FALSE(screen->state().passwordHidden);
    EXPECT_TRUE(screen->state().passphraseHidden);
}

TEST_F(CloudSyncScreenTest, ChipsShowThePeriodButChangeItOnlyWhileAutoSyncIsOn) {
    registerAndLogin();
    await(store->setAutoSyncInterval(30));
    QCoreApplication::processEvents();
    ASSERT_FALSE(store->autoSyncOn());
    for (int m : {5, 15, 30, 60}) {
        auto *chip = find<QPushButton>(QStringLiteral("cloudSyncChip%1").arg(m));
        ASSERT_TRUE(chip);
        EXPECT_EQ(chip->isChecked(), m == 30) << m;
        EXPECT_FALSE(chip->isEnabled()) << m;
    }
    find<ToggleSwitch>(QStringLiteral("cloudSyncAutoSwitch"))->click();
    ASSERT_TRUE(spinUntil([&] { return store->autoSyncOn() && find(QStringLiteral("cloudSyncChip5"))->isEnabled(); }));
    find<QPushButton>(QStringLiteral("cloudSyncChip5"))->click();
    ASSERT_TRUE(spinUntil([&] { return store->autoSyncMinutes() == 5; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("cloudSyncChip5"))->isChecked());
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("cloudSyncChip30"))->isChecked());

    find<QCheckBox>(QStringLiteral("cloudSyncType_query_history"))->click();
    ASSERT_TRUE(spinUntil([&] { return !store->isTypeEnabled(QStringLiteral("query_history")); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("cloudSyncType_query_history"))->isChecked());
    // "&" is shown as itself, not taken as a mnemonic marker.
    EXPECT_EQ(find<QCheckBox>(QStringLiteral("cloudSyncType_connection_profile"))->text(), QStringLiteral("Koneksi Database && SSH"));
}

TEST_F(CloudSyncScreenTest, NeverSyncedShowsOnBothCards) {
    fillAccount(QStringLiteral("frasa sandi panjang"));
    await(screen->_register());
    await(store->login(QStringLiteral("ana"), QStringLiteral("sandi-rahasia-1"), QStringLiteral("frasa sandi panjang")));
    QCoreApplication::processEvents();
    ASSERT_TRUE(store->isLoggedIn());
    ASSERT_EQ(store->lastSyncAt(), 0);
    EXPECT_EQ(find<QLabel>(QStringLiteral("cloudSyncLastSync"))->text(), t("cloudsync_last_sync") + QStringLiteral(": ") + t("cloudsync_never"));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("cloudSyncAutoLine"))->text().endsWith(t("cloudsync_never") + QLatin1Char('.')));
    EXPECT_EQ(CloudSyncScreen::lastSyncText(0), t("cloudsync_never"));
}

TEST_F(CloudSyncScreenTest, StatusCardAbsentOnAFreshInstallAndAnErrorAfterAFailedLogin) {
    EXPECT_FALSE(find(QStringLiteral("cloudSyncStatusCard")));
    fillAccount(QStringLiteral("frasa sandi panjang"));
    await(screen->_loginAndSync()); // no such account
    QCoreApplication::processEvents();
    auto *card = find(QStringLiteral("cloudSyncStatusCard"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->property("errorLook").toBool());
    ASSERT_TRUE(store->lastError());
    EXPECT_EQ(find<QLabel>(QStringLiteral("cloudSyncStatusText"))->text(), *store->lastError());
    EXPECT_TRUE(snackText().isEmpty()) << "a failure shows on the status card only";
}

TEST_F(CloudSyncScreenTest, ConnectionTestSnacks) {
    struct Case {
        QString address;
        const char *snack;
    };
    const Case cases[] = {{server.baseUrl(), "cloudsync_server_reachable"},
                          {QStringLiteral("http://127.0.0.1:%1").arg(testpeers::closedPort()), "cloudsync_server_no_response"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.snack);
        type(QStringLiteral("cloudSyncServerUrl"), c.address);
        await(screen->_testConnection());
        EXPECT_EQ(snackText(), t(c.snack));
        EXPECT_EQ(store->serverUrl(), c.address);
    }
}

TEST_F(CloudSyncScreenTest, PlainHttpWarningForAddressesOffThisMachine) {
    struct Case {
        QString address;
        bool warned;
    };
    const Case cases[] = {{QStringLiteral("http://192.0.2.10"), true},
                          {QStringLiteral("HTTP://sync.example.com/api/v1"), true},
                          {server.baseUrl(), false},
                          {QStringLiteral("http://localhost:8080/api/v1"), false},
                          {QStringLiteral("http://[::1]:8080"), false},
                          {QStringLiteral("https://sync.example.com/api/v1"), false},
                          {QString(), false}};
    for (const Case &c : cases) {
        type(QStringLiteral("cloudSyncServerUrl"), c.address);
        QCoreApplication::processEvents();
        auto *warning = find(QStringLiteral("cloudSyncHttpWarning"));
        ASSERT_TRUE(warning);
        EXPECT_EQ(warning->isVisibleTo(screen), c.warned) << c.address.toStdString();
    }
    EXPECT_TRUE(server.requests().isEmpty()) << "typing contacts nobody";
}

TEST_F(CloudSyncScreenTest, NoSnackOnceThePageHasClosed) {
    server.switches().delayMs = 400;
    type(QStringLiteral("cloudSyncServerUrl"), server.baseUrl());
    const QFuture<void> pending = screen->_testConnection();
    // The page closes while the server's answer is on its way.
    ASSERT_TRUE(spinUntil([&] { return requestsTo(QStringLiteral("/health")) > 0; }));
    delete screen;
    screen = nullptr;
    QTest::qWait(server.switches().delayMs + 300); // past the answer, which the page must not show
    EXPECT_TRUE(FloatingMessage::current(window.get()).isEmpty());
}

// The download through the save dialog's test answer.
TEST_F(CloudSyncScreenTest, DownloadWritesOnlyWhereNoFileOfTheUsersWouldBeLost) {
    QFile assetFile(QString::fromLatin1(CloudSyncScreen::kAsset));
    ASSERT_TRUE(assetFile.open(QIODevice::ReadOnly));
    const QByteArray asset = assetFile.readAll();
    QTemporaryDir dir;
    auto writeFile = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    auto readFile = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
    };
    writeFile(dir.filePath(QStringLiteral("empty.zip")), {});
    writeFile(dir.filePath(QStringLiteral("mine.zip")), "my own archive");
    writeFile(dir.filePath(QStringLiteral("plain-file")), "x");

    struct Case {
        const char *name;
        std::optional<QString> chosen; // none: the dialog was cancelled
        QByteArray afterwards;         // the chosen file's bytes after the download
        QString snack;
    };
    const QString fresh = dir.filePath(QStringLiteral("wrenfold-sync-server.zip"));
    const QString empty = dir.filePath(QStringLiteral("empty.zip"));
    const QString mine = dir.filePath(QStringLiteral("mine.zip"));
    const QString unwritable = dir.filePath(QStringLiteral("plain-file/inside.zip"));
    const Case cases[] = {
        {"cancel", std::nullopt, {}, QString()},
        {"new path", fresh, asset, t("cloudsync_saved") + QStringLiteral(": ") + fresh},
        {"empty file", empty, asset, t("cloudsync_saved") + QStringLiteral(": ") + empty},
        {"file of the user's", mine, "my own archive", t("cloudsync_exists_not_replaced") + QStringLiteral(": ") + mine},
        {"folder that cannot hold it", unwritable, "<absent>", t("cloudsync_save_failed") + QStringLiteral(": ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FloatingMessage::show(screen, QString());
        QString askedTitle;
        FilePicker::setRequestAnswerForTesting([&](const FilePicker::Request &r) -> std::optional<QStringList> {
            askedTitle = r.title;
            EXPECT_TRUE(r.options.startIn.endsWith(QStringLiteral("/wrenfold-sync-server.zip")) ||
                        r.options.startIn == QStringLiteral("wrenfold-sync-server.zip"));
            if (!c.chosen) return std::nullopt;
            return QStringList{*c.chosen};
        });
        await(screen->_downloadServerExample());
        EXPECT_EQ(askedTitle, t("cloudsync_save_dialog_title"));
        if (c.snack.endsWith(QStringLiteral(": "))) {
            EXPECT_TRUE(snackText().startsWith(c.snack) && snackText().size() > c.snack.size()) << snackText().toStdString();
        } else {
            EXPECT_EQ(snackText(), c.snack);
        }
        if (c.chosen) {
            EXPECT_EQ(readFile(*c.chosen), c.afterwards);
        }
    }
    EXPECT_FALSE(QFile::exists(empty + QStringLiteral(".bak"))) << "nothing is left beside the chosen file";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);
}

// Offscreen pictures for a person to look at: logged out with the HTTP warning, logged in with
// auto sync, and an error status, light and dark, wide and narrow.
TEST_F(CloudSyncScreenTest, Screenshots) {
    const QString folder = qEnvironmentVariable("WF_CLOUD_SYNC_SHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "WF_CLOUD_SYNC_SHOTS not set";
    QDir().mkpath(folder);
    auto shoot = [&](const QString &name) {
        for (const QSize size : {QSize(1280, 860), QSize(420, 860)}) {
            window->resize(size);
            QTest::qWait(150);
            window->grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(size.width()));
            auto *bar = find<QScrollArea>(QStringLiteral("cloudSyncScroll"))->verticalScrollBar();
            bar->setValue(bar->maximum());
            QTest::qWait(50);
            window->grab().save(QStringLiteral("%1/%2-%3-end.png").arg(folder, name).arg(size.width()));
            bar->setValue(0);
        }
    };
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        window.reset();
        store = std::make_unique<CloudSyncProvider>();
        await(store->whenLoaded());
        await(store->logout());
        makeScreen();
        type(QStringLiteral("cloudSyncServerUrl"), QStringLiteral("http://192.0.2.10/api/v1"));
        type(QStringLiteral("cloudSyncUsername"), QStringLiteral("ana"));
        type(QStringLiteral("cloudSyncPassword"), QStringLiteral("secret-pass"));
        shoot(QStringLiteral("logged-out-warning-") + look);
        fillAccount(QStringLiteral("salah"));
        type(QStringLiteral("cloudSyncPassword"), QStringLiteral("wrong-password"));
        type(QStringLiteral("cloudSyncPassphrase"), QStringLiteral("frasa sandi panjang"));
        await(screen->_loginAndSync());
        shoot(QStringLiteral("error-status-") + look);
        type(QStringLiteral("cloudSyncUsername"), QStringLiteral("budi") + look);
        type(QStringLiteral("cloudSyncPassword"), QStringLiteral("sandi-rahasia-1"));
        await(screen->_register());
        await(screen->_loginAndSync());
        await(store->setAutoSyncEnabled(true));
        QTest::qWait(100);
        shoot(QStringLiteral("logged-in-auto-") + look);
        await(store->setAutoSyncEnabled(false));
        await(store->logout());
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace cloud_sync_screen_test
