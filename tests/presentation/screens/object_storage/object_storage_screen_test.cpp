#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/security/secure_store.h"
#include "platform/keychain.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/s3_profile_provider.h"
#include "presentation/screens/object_storage/object_storage_browser.h"
#include "presentation/screens/object_storage/object_storage_profile_dialog.h"
#include "presentation/screens/object_storage/object_storage_rows.h"
#include "presentation/screens/object_storage/object_storage_screen.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/await.h"
#include "support/object_storage_fixture.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace object_storage_screen_test {

namespace {
using testawait::await;
using testawait::spinUntil;

constexpr int kOsWaitMs = testos::kWaitMs;

// A keychain that can keep nothing: the account list cannot be protected, so it is not written.
class OsNoKeychain : public KeychainBackend {
public:
    QString name() const override { return QStringLiteral("none"); }
    QFuture<std::optional<QByteArray>> read(const QString &) override { return async::ready(std::optional<QByteArray>()); }
    QFuture<void> write(const QString &, const QByteArray &) override { return async::failed(KeychainUnavailable("read-only")); }
    QFuture<void> remove(const QString &) override { return async::ready(); }
};

class ObjectStorageScreenTest : public testos::ObjectStorageFixture {
protected:
    void openScreen() {
        await(store().load());
        screen = std::make_unique<ObjectStorageScreen>();
        screen->resize(1280, 860);
        screen->show();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(ObjectStorageScreenTest, WithoutAccountsOnlyTheHeaderAndTheEmptyViewShow) {
    openScreen();
    EXPECT_FALSE(screen->accountPicker());
    EXPECT_FALSE(screen->findChild<QPushButton *>("osEditAccount"));
    EXPECT_FALSE(screen->findChild<QPushButton *>("osDeleteAccount"));
    EXPECT_TRUE(screen->findChild<QPushButton *>("osAddAccount"));
    EXPECT_TRUE(screen->findChild<QWidget *>("osEmptyAccounts")->isVisible());
    EXPECT_FALSE(screen->remotePanel()->isVisible());
    EXPECT_EQ(screen->localPath(), home.path()) << "the home without Downloads";
}

TEST_F(ObjectStorageScreenTest, AccountsAreAddedEditedAndDeleted) {
    WF_OS_NEED_MOTO();
    openScreen();
    screen->editProfile(std::nullopt);
    auto *dialog = screen->profileDialog();
    ASSERT_TRUE(dialog);
    dialog->pickProvider(S3Provider::minio);
    dialog->labelField()->setText("First");
    dialog->endpointField()->setText(account("x").endpoint);
    dialog->accessField()->setText("test");
    dialog->secretField()->setText("test");
    dialog->findChild<QPushButton *>("osDialogSave")->click();
    ASSERT_TRUE(spinUntil([&] { return screen->browser()->profile().has_value(); }, kOsWaitMs));
    ASSERT_TRUE(settled());
    EXPECT_EQ(store().profiles().size(), 1);
    EXPECT_EQ(screen->browser()->profile()->label, "First");
    EXPECT_EQ(screen->browser()->error(), "");
    ASSERT_TRUE(screen->accountPicker());
    EXPECT_EQ(screen->accountPicker()->currentIndex(), 0);

    // Editing an account that is not selected keeps the selection.
    S3Profile second = account("Second");
    await(store().add(second));
    screen->editProfile(second);
    screen->profileDialog()->labelField()->setText("Second, renamed");
    screen->profileDialog()->save();
    ASSERT_TRUE(spinUntil([&] { return store().profiles().last().label == "Second, renamed"; }, kOsWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->browser()->profile()->label, "First");

    // Deleting the selected one selects the first remaining; deleting the last leaves the empty view.
    QString message;
    screen->deleteProfile(*screen->browser()->profile());
    answerConfirm(true, &message);
    EXPECT_EQ(message, "Delete account \"First\"?");
    ASSERT_TRUE(
        spinUntil([&] { return screen->browser()->profile() && screen->browser()->profile()->id == second.id; }, kOsWaitMs));
    screen->deleteProfile(*screen->browser()->profile());
    answerConfirm(true);
    ASSERT_TRUE(spinUntil([&] { return store().profiles().isEmpty(); }, kOsWaitMs));
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->browser()->profile());
    EXPECT_TRUE(screen->findChild<QWidget *>("osEmptyAccounts")->isVisible());
}

TEST_F(ObjectStorageScreenTest, TheDialogFollowsTheProviderAndCollectsAsTyped) {
    openScreen();
    screen->editProfile(std::nullopt);
    auto *d = screen->profileDialog();
    ASSERT_TRUE(d);
    d->labelField()->setText("Amazon S3");
    d->pickProvider(S3Provider::minio);
    EXPECT_EQ(d->labelField()->text(), "MinIO");
    EXPECT_EQ(d->regionField()->text(), "us-east-1");
    EXPECT_TRUE(d->pathStyleSwitch()->isChecked());
    EXPECT_EQ(d->endpointField()->placeholderText(), S3Providers::endpointHint(S3Provider::minio));
    d->labelField()->setText("Mine");
    d->pickProvider(S3Provider::r2);
    EXPECT_EQ(d->labelField()->text(), "Mine") << "a typed name stays";

    d->labelField()->setText("   ");
    d->secretField()->setText("  s e c  ");
    d->bucketField()->setText("  b1 ");
    const S3Profile p = d->collect();
    EXPECT_EQ(p.label, S3Providers::label(S3Provider::r2));
    EXPECT_EQ(p.secretAccessKey, "  s e c  ");
    EXPECT_EQ(p.defaultBucket, "b1");
}

TEST_F(ObjectStorageScreenTest, TheConnectionTestReportsInTheResultBox) {
    WF_OS_NEED_MOTO();
    openScreen();
    struct Case {
        const char *name;
        QString endpoint, key, secret;
        bool ok;
        QString contains;
    };
    const QString b = QStringLiteral("http://127.0.0.1:%1").arg(moto->extra);
    const QList<Case> cases = {
        {"moto A", account("a").endpoint, "test", "test", true, " bucket terbaca."},
        {"moto B, a wrong secret", b, qEnvironmentVariable("WF_TEST_MOTO_B_KEY"), "wrong", false, "SignatureDoesNotMatch: "},
        {"a blank endpoint", "  ", "k", "s", false, "Endpoint belum diisi."},
    };
    for (const Case &c : cases) {
        screen->editProfile(std::nullopt);
        auto *d = screen->profileDialog();
        ASSERT_TRUE(d);
        d->pickProvider(S3Provider::minio);
        d->endpointField()->setText(c.endpoint);
        d->accessField()->setText(c.key);
        d->secretField()->setText(c.secret);
        d->testButton()->click();
        if (c.key != "k") { // a blank endpoint fails before any request
            EXPECT_TRUE(d->testing()) << c.name;
            EXPECT_FALSE(d->testButton()->isEnabled()) << c.name;
            d->test(); // a second press while testing does nothing
            EXPECT_TRUE(d->testing());
        }
        ASSERT_TRUE(spinUntil([&] { return !d->testing(); }, kOsWaitMs)) << c.name;
        EXPECT_EQ(d->testOk(), c.ok) << c.name;
        EXPECT_TRUE(d->testMessage().contains(c.contains)) << c.name << ": " << d->testMessage().toStdString();
        if (!c.ok && c.key != "k") {
            EXPECT_TRUE(d->testMessage().contains('\n')) << "the hint follows";
        }
        EXPECT_TRUE(d->findChild<QWidget *>("osTestResult")->isVisible()) << c.name;
        // Cancel after a test: nothing is saved.
        d->findChild<QPushButton *>("osDialogCancel")->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(store().profiles().isEmpty()) << c.name;
    }
}

TEST_F(ObjectStorageScreenTest, TypedWorkInTheDialogIsAskedAboutOnClose) {
    openScreen();
    screen->editProfile(std::nullopt);
    EXPECT_TRUE(Unsaved::holders(screen.get()).isEmpty()) << "an untouched dialog holds nothing";
    screen->profileDialog()->endpointField()->setText("http://typed.example");
    const auto holders = Unsaved::holders(screen.get());
    ASSERT_EQ(holders.size(), 1);
    EXPECT_TRUE(Unsaved::summaries(holders).first().startsWith("Add Account"));
    // Saving from the question runs Save.
    EXPECT_TRUE(await(Unsaved::saveAll(holders)));
    ASSERT_TRUE(spinUntil([&] { return store().profiles().size() == 1; }, kOsWaitMs));
    EXPECT_EQ(store().profiles().first().endpoint, "http://typed.example");
}

TEST_F(ObjectStorageScreenTest, AnAccountThatCannotBeSavedIsNotConnected) {
    SecureStore::resetForTesting();
    Keychain::setInstance(std::make_unique<OsNoKeychain>());
    Keychain::setKeyFile(std::make_unique<OsNoKeychain>());
    openScreen();
    screen->editProfile(std::nullopt);
    screen->profileDialog()->endpointField()->setText("http://127.0.0.1:1");
    screen->profileDialog()->save();
    ASSERT_TRUE(spinUntil([&] { return !FloatingMessage::current(screen.get()).isEmpty(); }, kOsWaitMs));
    EXPECT_EQ(FloatingMessage::current(screen.get()), AppStrings::of("os_profiles_not_protected"));
    EXPECT_FALSE(screen->browser()->profile());
}

TEST_F(ObjectStorageScreenTest, TheLocalPanelCreatesDeletesAndStopsAtTheRoot) {
    openScreen();
    QDir d(home.path());
    for (const char *n : {"a.txt", "b.txt", "c.txt"}) {
        QFile f(d.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(d.mkdir("target"));
    ASSERT_TRUE(QFile::link(d.filePath("target"), d.filePath("link")));
    screen->loadLocal();

    screen->newLocalFolder();
    QDialog *prompt = dialogNamed("osPrompt");
    ASSERT_TRUE(prompt);
    prompt->findChild<QLineEdit *>("osPromptField")->setText("   ");
    prompt->findChild<QPushButton *>("osPromptOk")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->localEntries().size(), 5) << "a blank name makes nothing";

    for (const char *n : {"a.txt", "b.txt", "c.txt"}) screen->toggleLocal(d.filePath(n));
    QString message;
    screen->deleteSelectedLocal();
    answerConfirm(false, &message);
    EXPECT_EQ(message, "Delete 3 item?");
    EXPECT_EQ(screen->localEntries().size(), 5);

    screen->loadLocal();
    screen->toggleLocal(d.filePath("link"));
    screen->deleteSelectedLocal();
    answerConfirm(true);
    EXPECT_FALSE(QFileInfo(d.filePath("link")).isSymLink());
    EXPECT_TRUE(QFileInfo(d.filePath("target")).isDir());
    EXPECT_TRUE(screen->localSelection().isEmpty());

    screen->openLocal("/");
    screen->localUp();
    EXPECT_EQ(screen->localPath(), "/");
}

TEST_F(ObjectStorageScreenTest, TheRemotePanelBrowsesFiltersAndHandsOver) {
    WF_OS_NEED_MOTO();
    const QString bucket = freshBucket();
    put(bucket, {"docs/a.txt", "docs/b.txt", "Photo.JPG", "zeta.bin"});
    await(store().add(account("Moto", bucket)));
    openScreen();
    ASSERT_TRUE(spinUntil([&] { return screen->browser()->bucketName() == bucket; }, kOsWaitMs));
    ASSERT_TRUE(settled());
    EXPECT_EQ(screen->remoteList()->rowModel()->rows().first().name, "docs");

    // The search text stays across folders and buckets.
    screen->remoteFilter()->setText("nothing-matches");
    EXPECT_EQ(screen->remoteMessage(), "Folder is empty");
    EXPECT_FALSE(screen->loadMoreButton()->isVisible());
    screen->remoteFilter()->setText("b");
    screen->browser()->enterPrefix("docs/");
    ASSERT_TRUE(settled());
    EXPECT_EQ(screen->remoteFilter()->text(), "b");
    ASSERT_EQ(screen->shownRemoteEntries().size(), 1);
    EXPECT_EQ(screen->shownRemoteEntries().first().key, "docs/b.txt");
    screen->browser()->remoteUp();
    screen->browser()->remoteUp();
    EXPECT_EQ(screen->browser()->bucketName(), "");
    EXPECT_EQ(screen->remoteFilter()->text(), "b");
    for (const S3Bucket &b : screen->shownBucketList()) EXPECT_TRUE(b.name.toLower().contains("b"));
    screen->remoteFilter()->clear();
    await(screen->browser()->openBucket(bucket), kOsWaitMs);

    // Secondary click replaces the selection before the menu hook.
    int menus = 0;
    screen->remoteContextMenu = [&](const QPoint &) { ++menus; };
    screen->browser()->toggle("zeta.bin");
    screen->browser()->toggle("docs/");
    const auto rows = screen->remoteList()->rowModel()->rows();
    const int photo = int(std::find_if(rows.begin(), rows.end(), [](const ObjectStorageRow &r) { return r.key == "Photo.JPG"; }) -
                          rows.begin());
    ASSERT_LT(photo, rows.size());
    EXPECT_EQ(rows[photo].icon, "image");
    screen->remoteList()->secondaryClicked(photo, QPoint());
    EXPECT_EQ(screen->browser()->selection(), QStringList{"Photo.JPG"});
    EXPECT_EQ(menus, 1);

    // Dropped files go to the upload hook in order.
    QStringList uploaded;
    screen->uploadPaths = [&](const QStringList &paths) { uploaded = paths; };
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(home.path() + "/one"), QUrl::fromLocalFile(home.path() + "/two")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(screen->remotePanel(), &enter);
    EXPECT_TRUE(screen->dragging());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(screen->remotePanel(), &drop);
    EXPECT_FALSE(screen->dragging());
    EXPECT_EQ(uploaded, (QStringList{home.path() + "/one", home.path() + "/two"}));
}

// A folder of 20,000 loaded objects (a fake listing) while the filter is typed into: every
// keystroke refilters, resorts and redraws the list. The time per key is printed, not asserted
// (by hand, with WF_SCREENSHOT set, the list is saved after typing).
TEST_F(ObjectStorageScreenTest, TwentyThousandLoadedEntriesKeepUpWithTyping) {
    const QString bucket = "big";
    await(store().add(account("Fake", bucket)));
    await(store().load());
    screen = std::make_unique<ObjectStorageScreen>();
    QList<S3Entry> entries;
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1714571107);
    for (int i = 0; i < 20000; ++i) {
        S3Entry e;
        e.isFolder = i % 50 == 0;
        e.key = QStringLiteral("item-%1-%2").arg(i, 5, 10, QLatin1Char('0')).arg(i % 7 ? "log" : "Photo") +
                (e.isFolder ? QStringLiteral("/") : QStringLiteral(".txt"));
        e.size = e.isFolder ? 0 : (i * 7919) % 100000;
        e.lastModified = base.addSecs(-i * 60);
        entries << e;
    }
    screen->browser()->listBucketsCall = [](S3Client &) { return async::ready(QList<S3Bucket>{{"big", std::nullopt}}); };
    screen->browser()->listCall = [entries](S3Client &, const QString &, const QString &, const std::optional<QString> &) {
        return async::ready(S3Listing{entries, std::nullopt});
    };
    screen->resize(1280, 860);
    screen->show();
    ASSERT_TRUE(spinUntil([&] { return screen->browser()->entries().size() == 20000; }, kOsWaitMs));
    ASSERT_TRUE(settled());
    EXPECT_EQ(screen->remoteList()->rowModel()->rowCount(), 20000);

    QList<qint64> perKey;
    QElapsedTimer clock;
    screen->remoteFilter()->setFocus();
    for (const QChar c : QStringLiteral("0-photo")) {
        clock.start();
        QTest::keyClick(screen->remoteFilter(), c.toLatin1());
        QCoreApplication::processEvents();
        perKey << clock.elapsed();
    }
    clock.start();
    screen->setRemoteSort(ObjectStorage::SortBy::size, false);
    QCoreApplication::processEvents();
    const qint64 sortMs = clock.elapsed();
    std::sort(perKey.begin(), perKey.end());
    std::printf("[ 20,000 entries ] per key: median %lld ms, slowest %lld ms; sort by size %lld ms\n",
                static_cast<long long>(perKey[perKey.size() / 2]), static_cast<long long>(perKey.last()),
                static_cast<long long>(sortMs));

    EXPECT_EQ(screen->remoteFilter()->text(), "0-photo");
    const auto shown = screen->shownRemoteEntries();
    ASSERT_FALSE(shown.isEmpty());
    bool files = false;
    for (const S3Entry &e : shown) {
        EXPECT_TRUE(e.key.toLower().contains("0-photo")) << e.key.toStdString();
        if (!e.isFolder) files = true;
        else EXPECT_FALSE(files) << "folders first: " << e.key.toStdString();
    }
    EXPECT_EQ(screen->remoteList()->rowModel()->rowCount(), shown.size());
    if (qEnvironmentVariableIsSet("WF_SCREENSHOT"))
        screen->grab().save(qEnvironmentVariable("WF_SCREENSHOT").replace(".png", "-20000.png"));
}

// Both panels with a bucket open and the dialog, light and dark (by hand: WF_SCREENSHOT=/tmp/x.png).
TEST_F(ObjectStorageScreenTest, Screenshots) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    WF_OS_NEED_MOTO();
    const QString bucket = freshBucket();
    put(bucket, {"docs/readme.md", "images/logo.png", "archive.tar.gz", "data.json", "notes.txt"});
    QDir(home.path()).mkdir("projects");
    QFile f(home.path() + "/report.pdf");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(150000, 'x'));
    f.close();
    await(store().add(account("Moto lokal", bucket)));
    const QString out = qEnvironmentVariable("WF_SCREENSHOT");
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        openScreen();
        ASSERT_TRUE(spinUntil([&] { return screen->browser()->bucketName() == bucket; }, kOsWaitMs));
        ASSERT_TRUE(settled());
        screen->browser()->toggle("data.json");
        QTest::qWait(100);
        const QString tag = dark ? "-dark" : "-light";
        screen->grab().save(QString(out).replace(".png", tag + ".png"));
        screen->editProfile(*screen->browser()->profile());
        QTest::qWait(100);
        screen->profileDialog()->grab().save(QString(out).replace(".png", tag + "-dialog.png"));
        screen->profileDialog()->discardUnsavedChanges();
        screen.reset();
    }
}

} // namespace object_storage_screen_test
