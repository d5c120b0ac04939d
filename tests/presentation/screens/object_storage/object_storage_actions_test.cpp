#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/s3_profile_provider.h"
#include "presentation/screens/object_storage/object_storage_actions.h"
#include "presentation/screens/object_storage/object_storage_browser.h"
#include "presentation/screens/object_storage/object_storage_rows.h"
#include "presentation/screens/object_storage/object_storage_screen.h"
#include "presentation/screens/object_storage/object_storage_transfer_bar.h"
#include "presentation/screens/object_storage/object_storage_transfers.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/elided_label.h"
#include "support/await.h"
#include "support/loopback_http_server.h"
#include "support/object_storage_fixture.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace object_storage_actions_test {

namespace {
using testawait::await;
using testawait::spinUntil;
using Status = ObjectStorageTransfer::Status;

constexpr int kActWaitMs = testos::kWaitMs;

QStringList keysIn(const QList<S3Entry> &entries) {
    QStringList out;
    for (const S3Entry &e : entries) out << e.key;
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class ObjectStorageActionsTest : public testos::ObjectStorageFixture {
protected:
    void SetUp() override {
        testos::ObjectStorageFixture::SetUp();
        ASSERT_TRUE(local.isValid());
    }
    QStringList everyKey(const QString &bucket, const QString &prefix = {}) {
        S3Client seed(account("seed"));
        QStringList out = keysIn(await(seed.listAll(bucket, prefix, true)));
        out.sort();
        return out;
    }
    // The screen with its one saved account on `endpoint` selected and `bucket` open, its local
    // folder `local`.
    void openOn(const QString &endpoint, const QString &bucket) {
        await(store().load());
        for (const S3Profile &p : store().profiles()) await(store().remove(p.id));
        await(store().add(account("Moto", bucket, endpoint)));
        screen = std::make_unique<ObjectStorageScreen>();
        screen->browser()->listCall = [this](S3Client &c, const QString &b, const QString &prefix,
                                             const std::optional<QString> &token) {
            ++listings;
            return c.list(b, prefix, token);
        };
        screen->resize(1280, 860);
        screen->show();
        ASSERT_TRUE(spinUntil([&] { return screen->browser()->bucketName() == bucket; }, kActWaitMs));
        ASSERT_TRUE(settled());
        screen->openLocal(local.path());
    }
    void openMoto(const QString &bucket) { openOn(motoUrl(), bucket); }
    ObjectStorageActions *actions() { return screen->actions(); }
    QList<ObjectStorageTransferPtr> transfers() { return actions()->transfers()->transfers(); }

    QTemporaryDir local;
    int listings = 0;
};

} // namespace

// ---- uploads -------------------------------------------------------------------------------

TEST(ObjectStorageUploadPairsTest, FoldersFilesAndLinksBecomeKeys) {
    QTemporaryDir d;
    ASSERT_TRUE(d.isValid());
    const QString root = d.path();
    writeFile(root + "/photos/a.jpg");
    writeFile(root + "/photos/trip/b.jpg");
    writeFile(root + "/photos/.hidden");
    writeFile(root + "/elsewhere/outside.txt");
    ASSERT_TRUE(QFile::link(root + "/elsewhere", root + "/photos/linked"));
    ASSERT_TRUE(QFile::link(root + "/elsewhere/outside.txt", root + "/photos/file-link"));
    ASSERT_TRUE(QFile::link(root + "/elsewhere/outside.txt", root + "/dropped-link"));
    writeFile(root + "/data.csv");
    QDir().mkpath(root + "/empty");
    using Pairs = QList<QPair<QString, QString>>;
    struct Case {
        const char *name;
        QStringList paths;
        QString prefix;
        Pairs pairs;
    };
    const QList<Case> cases = {
        {"a folder under a prefix, links inside skipped",
         {root + "/photos"},
         "backup/",
         {{root + "/photos/.hidden", "backup/photos/.hidden"},
          {root + "/photos/a.jpg", "backup/photos/a.jpg"},
          {root + "/photos/trip/b.jpg", "backup/photos/trip/b.jpg"}}},
        {"a file at the root", {root + "/data.csv"}, "", {{root + "/data.csv", "data.csv"}}},
        {"a dropped link to a file is followed", {root + "/dropped-link"}, "in/", {{root + "/dropped-link", "in/dropped-link"}}},
        {"an empty folder and a missing path", {root + "/empty", root + "/missing"}, "", {}},
        {"paths keep their order", {root + "/data.csv", root + "/elsewhere"}, "",
         {{root + "/data.csv", "data.csv"}, {root + "/elsewhere/outside.txt", "elsewhere/outside.txt"}}},
    };
    for (const Case &c : cases) EXPECT_EQ(ObjectStorage::uploadPairs(c.paths, c.prefix), c.pairs) << c.name;
}

TEST_F(ObjectStorageActionsTest, UploadsKeepTheirBucketAndReportEachFile) {
    WF_OS_NEED_MOTO();
    const QString first = freshBucket(), second = freshBucket();
    openMoto(first);
    writeFile(local.path() + "/photos/a.jpg", QByteArray(3000, 'a'));
    writeFile(local.path() + "/photos/trip/b.jpg", QByteArray(10, 'b'));
    writeFile(local.path() + "/gone.bin");
    writeFile(local.path() + "/data.csv");

    // Nothing to send: no transfer and no reload.
    QDir().mkpath(local.path() + "/empty");
    const int before = listings;
    await(actions()->uploadPaths({local.path() + "/empty"}), kActWaitMs);
    EXPECT_TRUE(transfers().isEmpty());
    EXPECT_EQ(listings, before);

    // Into backup/, while another bucket is opened as soon as the series starts.
    screen->browser()->enterPrefix("backup/");
    ASSERT_TRUE(settled());
    const QFuture<void> series =
        actions()->uploadPaths({local.path() + "/photos", local.path() + "/gone.bin", local.path() + "/data.csv"});
    ASSERT_TRUE(QFile::remove(local.path() + "/gone.bin")) << "unreadable by its turn";
    screen->browser()->openBucket(second);
    await(series, kActWaitMs);
    EXPECT_EQ(everyKey(first), (QStringList{"backup/data.csv", "backup/photos/a.jpg", "backup/photos/trip/b.jpg"}));
    EXPECT_TRUE(everyKey(second).isEmpty());
    const auto all = transfers();
    ASSERT_EQ(all.size(), 4);
    QStringList names;
    for (const auto &t : all) names.prepend(t->name);
    EXPECT_EQ(names, (QStringList{"a.jpg", "b.jpg", "gone.bin", "data.csv"})) << "in listing order, newest first in the list";
    EXPECT_EQ(all[3]->status, Status::ok);
    EXPECT_EQ(all[3]->total, 3000);
    EXPECT_EQ(all[1]->status, Status::err) << "the unreadable file";
    EXPECT_FALSE(all[1]->error.isEmpty());
    EXPECT_FALSE(all[1]->error.contains("exception")) << all[1]->error.toStdString();
    EXPECT_EQ(all[0]->status, Status::ok) << "the others go on";
    EXPECT_TRUE(actions()->transfers()->expanded());

    // Without an open bucket: refused with a toast.
    screen->browser()->remoteUp();
    await(actions()->uploadPaths({local.path() + "/data.csv"}));
    EXPECT_EQ(FloatingMessage::current(screen.get()), "Open a bucket first.");
    EXPECT_EQ(transfers().size(), 4);
}

// ---- downloads -----------------------------------------------------------------------------

TEST_F(ObjectStorageActionsTest, DownloadsLandUnderTheFolderTheyStartedIn) {
    WF_OS_NEED_MOTO();
    const QString bucket = freshBucket();
    put(bucket, {"a/b/one.txt", "a/b/deep/two.txt", "a/top.txt", "a/other.txt"});
    openMoto(bucket);
    screen->browser()->enterPrefix("a/");
    ASSERT_TRUE(settled());

    // The folder b/ seen from a/ lands as the local folder b; the local panel is switched
    // away while the series runs.
    QTemporaryDir elsewhere;
    screen->browser()->toggle("a/b/");
    screen->browser()->toggle("a/top.txt");
    const QFuture<void> series = actions()->downloadSelected();
    screen->openLocal(elsewhere.path());
    await(series, kActWaitMs);
    for (const char *p : {"/b/one.txt", "/b/deep/two.txt", "/top.txt"})
        EXPECT_TRUE(QFileInfo::exists(local.path() + p)) << p;
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_EQ(transfers().size(), 3);

    // A double tap downloads exactly that file, whatever was selected before.
    screen->openLocal(elsewhere.path());
    const auto rows = screen->remoteList()->rowModel()->rows();
    int other = -1;
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].key == "a/other.txt") other = i;
    ASSERT_GE(other, 0);
    screen->remoteList()->doubleTapped(other);
    ASSERT_TRUE(spinUntil([&] { return transfers().size() == 4 && actions()->transfers()->running() == 0; }, kActWaitMs));
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"other.txt"});
}

// Keys moto cannot store, and an answer without a length, from the fake.
TEST_F(ObjectStorageActionsTest, HostileKeysAreRefusedAndALengthlessAnswerStillArrives) {
    const QByteArray listing = "<ListBucketResult><IsTruncated>false</IsTruncated>"
                               "<Contents><Key>evil/../../x</Key><Size>1</Size></Contents>"
                               "<Contents><Key>evil/fine.txt</Key><Size>4</Size></Contents></ListBucketResult>";
    LoopbackHttpServer fake([&](const HttpExchange &r) -> HttpAnswer {
        if (r.path == "/") return {200, "<ListAllMyBucketsResult><Buckets/></ListAllMyBucketsResult>", "application/xml"};
        if (r.path == "/b" && r.query.hasQueryItem("list-type")) {
            if (r.query.queryItemValue("prefix", QUrl::FullyDecoded) == "evil/") return {200, listing, "application/xml"};
            return {200, "<ListBucketResult><IsTruncated>false</IsTruncated></ListBucketResult>", "application/xml"};
        }
        HttpAnswer a{200, "body", "application/octet-stream"};
        a.noLength = true;
        return a;
    });
    openOn(fake.baseUrl(), "b");
    const QString root = local.path() + "/in/deeper";
    QDir().mkpath(root);
    screen->openLocal(root);
    for (const char *k : {"../x", "a/../../x", "/abs", "evil/", "plain.txt"}) screen->browser()->toggle(k);
    await(actions()->downloadSelected(), kActWaitMs);

    int refused = 0;
    for (const auto &t : transfers()) {
        if (t->status != Status::err) continue;
        ++refused;
        EXPECT_TRUE(t->error.contains("was not downloaded")) << t->error.toStdString();
    }
    EXPECT_EQ(refused, 4) << "../x, a/../../x, /abs and evil/../../x";
    EXPECT_EQ(QDir(local.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"in"}) << "nothing above";
    EXPECT_EQ(QDir(local.path() + "/in").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"deeper"});
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"evil", "plain.txt"}));
    EXPECT_TRUE(QFileInfo::exists(root + "/evil/fine.txt"));
    QFile plain(root + "/plain.txt");
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(plain.readAll(), "body");
    for (const auto &t : transfers())
        if (t->name == "plain.txt") {
            EXPECT_EQ(t->total, 0) << "no length was sent";
            EXPECT_EQ(t->amount(), "4 B");
        }
}

// ---- the bar -------------------------------------------------------------------------------

TEST(ObjectStorageTransferBarTest, TheHeaderCountsAndTheRowsFollowTheirTransfers) {
    const QString was = AppStrings::language();
    AppStrings::setLanguage("en");
    ObjectStorageTransfers model;
    ObjectStorageTransferBar bar(&model);
    EXPECT_TRUE(bar.isHidden()) << "hidden without transfers";

    // A job that ends when told to, with progress as the client reports it.
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    S3Client::Progress report;
    S3Client::CancelQuery askCancel;
    ObjectStorageTransfers::Job held{"big.bin", true, {}, [&](S3Client &, S3Client::CancelQuery cancel, S3Client::Progress p) {
                                         report = p;
                                         askCancel = cancel;
                                         return gate->future();
                                     }};
    auto quick = [](const char *name, bool fail) {
        return ObjectStorageTransfers::Job{name, false, {}, [fail](S3Client &, S3Client::CancelQuery, S3Client::Progress) {
                                               return fail ? async::failed(S3Exception(403, "AccessDenied", "Access Denied", "Check the key."))
                                                           : async::ready();
                                           }};
    };
    S3Client client(S3Profile::create());
    await(model.runSeries(std::shared_ptr<S3Client>(&client, [](S3Client *) {}), {quick("a", false), quick("b", true), quick("c", false)}));
    EXPECT_EQ(model.headerText(), "3 transfers finished · 1 failed");
    EXPECT_TRUE(bar.clearButton()->isVisibleTo(&bar));
    const auto failed = model.transfers()[1];
    EXPECT_EQ(failed->error, "Access Denied\nCheck the key.");

    EXPECT_LT(bar.list()->maximumHeight(), 168) << "as high as three rows";
    await(model.runSeries(std::shared_ptr<S3Client>(&client, [](S3Client *) {}), QList<ObjectStorageTransfers::Job>(8, quick("d", false))));
    EXPECT_EQ(bar.list()->maximumHeight(), 168) << "eleven rows scroll";

    model.clearFinished();
    const QFuture<void> running = model.runSeries(std::shared_ptr<S3Client>(&client, [](S3Client *) {}), {held});
    EXPECT_EQ(model.headerText(), "1 transfers running");
    EXPECT_FALSE(bar.clearButton()->isVisibleTo(&bar));
    auto *progress = bar.findChild<QProgressBar *>("osTransferProgress");
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->maximum(), 0) << "indeterminate without a total";
    report(512, 2048);
    EXPECT_EQ(progress->value(), 250);
    EXPECT_EQ(bar.findChild<QLabel *>("osTransferAmount")->text(), "512 B / 2.0 KB");

    // Stop only sets the flag; the client asks it, and a normal end then reads Cancelled.
    bar.findChild<QPushButton *>("osTransferStop")->click();
    EXPECT_TRUE(model.transfers().first()->cancelRequested);
    EXPECT_TRUE(askCancel());
    EXPECT_EQ(model.transfers().first()->status, Status::run);
    gate->finish();
    await(running);
    EXPECT_EQ(model.transfers().first()->status, Status::cancel);
    EXPECT_EQ(bar.findChild<ElidedLabel *>("osTransferStatus")->fullText(), "Cancelled");
    model.clearFinished();
    EXPECT_TRUE(bar.isHidden());
    AppStrings::setLanguage(was);
}

// ---- remote object actions -----------------------------------------------------------------

TEST(ObjectStorageMenuTest, MenusAndPropertiesFollowTheEntry) {
    const QString was = AppStrings::language();
    AppStrings::setLanguage("en");
    S3Entry file{"docs/report.json", false, 1536, QDateTime(QDate(2024, 5, 1), QTime(13, 45, 7)), "e1", ""};
    S3Entry folder{"docs/", true, 0, std::nullopt, "", ""};
    auto values = [](const S3Entry &e) {
        QStringList out;
        for (const auto &[value, text] : ObjectStorageActions::menuItems(e)) out << value;
        return out;
    };
    EXPECT_EQ(values(file), (QStringList{"download", "share", "rename", "copykey", "props", "", "delete"}));
    EXPECT_EQ(values(folder), (QStringList{"download", "copykey", "", "delete"}));

    struct Case {
        const char *name;
        S3Entry entry;
        S3Answers::Headers headers;
        QStringList values;
    };
    const QList<Case> cases = {
        {"HEAD's type",
         file,
         {{"content-type", "text/x-custom"}},
         {"docs/report.json", "1.5 KB", "2024-05-01 13:45:07.000", "text/x-custom", "e1", "STANDARD"}},
        {"a failed HEAD: the guess",
         S3Entry{"x.png", false, 10, std::nullopt, "e2", "GLACIER"},
         {},
         {"x.png", "10 B", "—", S3Client::guessContentType("x.png"), "e2", "GLACIER"}},
    };
    for (const Case &c : cases) {
        QStringList got;
        for (const auto &[label, value] : ObjectStorageActions::propertyRows(c.entry, c.headers)) got << value;
        EXPECT_EQ(got, c.values) << c.name;
    }

    // The two confirmations, in both languages.
    for (const char *lang : {"en", "id"}) {
        AppStrings::setLanguage(lang);
        const bool en = QString(lang) == "en";
        EXPECT_EQ(ObjectStorageActions::deleteQuestion({"a.txt", "b.txt"}), en ? "Delete 2 objek?" : "Yakin hapus 2 objek?");
        EXPECT_EQ(ObjectStorageActions::deleteQuestion({"a.txt", "f/"}), AppStrings::of("os_delete_folder_warn") + "\n\n2 item");
    }
    AppStrings::setLanguage(was);
}

TEST_F(ObjectStorageActionsTest, RenameAsksBeforeReplacingAndSendsNothingForTheSameName) {
    WF_OS_NEED_MOTO();
    const QString bucket = freshBucket();
    put(bucket, {"d/a.txt", "d/b.txt"});
    openMoto(bucket);
    screen->browser()->enterPrefix("d/");
    ASSERT_TRUE(settled());
    const S3Entry a = *actions()->entryOf("d/a.txt");
    S3Client *client = screen->browser()->client();

    for (const QString &answer : {QString("a.txt"), QString("  a.txt "), QString("   ")}) {
        const int sent = client->requestsStarted;
        actions()->renameRemote(a);
        answerPrompt(answer);
        QTest::qWait(50);
        EXPECT_EQ(client->requestsStarted, sent) << "'" << answer.toStdString() << "'";
    }

    // Onto an existing key: asked, and No changes nothing.
    actions()->renameRemote(a);
    answerPrompt("b.txt");
    QString question;
    answerConfirm(false, &question);
    EXPECT_EQ(question, AppStrings::of("os_rename_replace").arg("d/b.txt"));
    EXPECT_EQ(everyKey(bucket), (QStringList{"d/a.txt", "d/b.txt"}));

    // A "/" moves into a sub-folder.
    actions()->renameRemote(a);
    answerPrompt("sub/a2.txt");
    // A rename is a copy, then the delete of the old key: wait for both.
    ASSERT_TRUE(spinUntil([&] { return everyKey(bucket) == QStringList{"d/b.txt", "d/sub/a2.txt"}; }, kActWaitMs))
        << everyKey(bucket).join(' ').toStdString();
}

// The screen closed while a rename is still on its way: its answers land on nothing.
TEST_F(ObjectStorageActionsTest, ClosingDuringARenameLeavesTheMoveToFinishAlone) {
    WF_OS_NEED_MOTO();
    const QString bucket = freshBucket();
    put(bucket, {"d/a.txt"});
    openMoto(bucket);
    screen->browser()->enterPrefix("d/");
    ASSERT_TRUE(settled());
    actions()->renameRemote(*actions()->entryOf("d/a.txt"));
    answerPrompt("moved.txt");
    // Closed between the copy and the delete of the old key.
    ASSERT_TRUE(spinUntil([&] { return everyKey(bucket).contains("d/moved.txt"); }, kActWaitMs));
    screen.reset();
    spinUntil([&] { return everyKey(bucket) == QStringList{"d/moved.txt"}; }, kActWaitMs);
    QTest::qWait(100); // the answers that would reload the list arrive with no screen
}

TEST_F(ObjectStorageActionsTest, TheMenuSharesCopiesAndShowsProperties) {
    WF_OS_NEED_MOTO();
    const QString bucket = freshBucket();
    S3Client seed(account("seed"));
    await(seed.putBytes(bucket, "p/shared.json"));
    openMoto(bucket);
    screen->browser()->enterPrefix("p/");
    ASSERT_TRUE(settled());

    // A secondary click on a row that was not selected replaces the selection, then the menu.
    screen->browser()->toggle("p/other");
    screen->remoteList()->secondaryClicked(0, QPoint(20, 20));
    EXPECT_EQ(screen->browser()->selection(), QStringList{"p/shared.json"});
    auto *menu = screen->findChild<QMenu *>("osRemoteMenu");
    ASSERT_TRUE(menu);
    QStringList texts;
    for (QAction *a : menu->actions())
        if (!a->isSeparator()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Download", "Share link", "Rename", "Copy key", "Properties", "Delete"}));
    for (QAction *a : menu->actions())
        if (a->data() == "copykey") a->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "p/shared.json");
    EXPECT_EQ(FloatingMessage::current(screen.get()), "Key copied.");
    menu->close();

    // Seven days: exactly 604,800 seconds, and the link works.
    const S3Entry e = *actions()->entryOf("p/shared.json");
    actions()->sharePresigned(e);
    QDialog *share = dialogNamed("osShare");
    ASSERT_TRUE(share);
    for (QPushButton *b : share->findChildren<QPushButton *>("osShareChoice"))
        if (b->property("seconds").toLongLong() == 604800) b->click();
    const QUrl link(QApplication::clipboard()->text());
    EXPECT_EQ(QUrlQuery(link).queryItemValue("X-Amz-Expires"), "604800");
    EXPECT_EQ(FloatingMessage::current(screen.get()), "Link copied to clipboard.");
    QProcess curl;
    curl.start("curl", {"-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "15", link.toString()});
    ASSERT_TRUE(curl.waitForFinished(20000));
    EXPECT_EQ(curl.readAllStandardOutput(), "200");

    // Properties: the type from HEAD (the seed's marker type), not the guess from the name.
    await(actions()->showProperties(e), kActWaitMs);
    QDialog *props = dialogNamed("osProperties");
    ASSERT_TRUE(props);
    QStringList values;
    for (QLabel *l : props->findChildren<QLabel *>("osPropValue")) values << l->text();
    ASSERT_EQ(values.size(), 6);
    EXPECT_EQ(values[0], "p/shared.json");
    EXPECT_EQ(values[3], "application/x-directory");
}

TEST_F(ObjectStorageActionsTest, DeletesKeepToTheirBucketAndTakeNestedMarkers) {
    WF_OS_NEED_MOTO();
    const QString bucket = freshBucket(), other = freshBucket();
    put(bucket, {"f/", "f/one.txt", "f/empty/", "f/deep/two.txt", "keep.txt", "gone.txt"});
    put(other, {"f/", "f/one.txt", "gone.txt"});
    openMoto(bucket);
    screen->browser()->toggle("f/");
    screen->browser()->toggle("gone.txt");
    const QFuture<void> deleting = actions()->deleteSelectedRemote();
    QString question;
    answerConfirm(true, &question);
    EXPECT_TRUE(question.endsWith("\n\n2 item"));
    screen->browser()->openBucket(other);
    await(deleting, kActWaitMs);
    EXPECT_EQ(everyKey(bucket), QStringList{"keep.txt"}) << "the folder with its empty sub-folder marker, whole";
    EXPECT_EQ(everyKey(other), (QStringList{"f/", "f/one.txt", "gone.txt"}));
    EXPECT_EQ(FloatingMessage::current(screen.get()), "Deleted.");
    EXPECT_EQ(screen->browser()->selection(), QStringList()) << "the other bucket opened with its own selection";
}

TEST_F(ObjectStorageActionsTest, NewFoldersAndBucketsAreMadeAndOpened) {
    WF_OS_NEED_MOTO();
    const QString bucket = freshBucket();
    openMoto(bucket);
    actions()->newRemoteFolder();
    answerPrompt("  x ");
    ASSERT_TRUE(spinUntil([&] { return everyKey(bucket) == QStringList{"x/"}; }, kActWaitMs));
    S3Client seed(account("seed"));
    EXPECT_EQ(await(seed.head(bucket, "x/")).value("content-type"), "application/x-directory");

    const QString made = QStringLiteral("wf-new-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    actions()->newBucket();
    answerPrompt(made);
    ASSERT_TRUE(spinUntil([&] { return screen->browser()->bucketName() == made; }, kActWaitMs));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(screen->browser()->entries().isEmpty());
    bool listed = false;
    for (const S3Bucket &b : screen->browser()->buckets()) listed |= b.name == made;
    EXPECT_TRUE(listed);
}

// The bar expanded during transfers, light and dark (by hand: WF_SCREENSHOT=/tmp/x.png).
TEST_F(ObjectStorageActionsTest, Screenshots) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    WF_OS_NEED_MOTO();
    const QString bucket = freshBucket();
    put(bucket, {"docs/readme.md", "images/logo.png", "notes.txt"});
    for (int i = 0; i < 6; ++i) writeFile(local.path() + QStringLiteral("/upload-%1.bin").arg(i), QByteArray(200000, 'x'));
    const QString out = qEnvironmentVariable("WF_SCREENSHOT");
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        openMoto(bucket);
        QStringList paths;
        for (int i = 0; i < 6; ++i) paths << local.path() + QStringLiteral("/upload-%1.bin").arg(i);
        const QFuture<void> series = actions()->uploadPaths(paths);
        screen->browser()->toggle("notes.txt");
        ASSERT_TRUE(spinUntil([&] { return transfers().size() >= 3; }, kActWaitMs));
        screen->grab().save(QString(out).replace(".png", dark ? "-bar-dark.png" : "-bar-light.png"));
        await(series, kActWaitMs);
        screen.reset();
    }
}

} // namespace object_storage_actions_test
