#include "domain/services/notes/notes_storage_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <csignal>
#include <gtest/gtest.h>

#include "platform/app_paths.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "support/await.h"
#include "support/failing_file_system.h"
#include "support/notes_files.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace notes_storage_service_test {

using testawait::await;
using testawait::failureOf;

Note pageTitled(const QString &title) {
    Note n;
    n.id = newNoteId();
    n.title = title;
    n.createdAt = n.updatedAt = NoteTime::now();
    NoteBlock b;
    b.id = newNoteId();
    b.content = title + " body";
    n.blocks << b;
    return n;
}

QStringList titlesOf(const QList<Note> &pages) {
    QStringList out;
    for (const Note &n : pages) out << n.title;
    return out;
}

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Each test starts from a first start: no notes files, no images and no key.
class NotesStorageTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        // The default keychain, whatever an earlier test left behind.
        Keychain::setInstance(nullptr);
        folder = AppPaths::applicationSupport();
        testnotes::clearNotesFiles();
    }
    QStringList notesFiles() const { return QDir(folder).entryList({"notes-*"}, QDir::Files, QDir::Name); }
    QString folder;
    NotesStorageService store;
};

TEST_F(NotesStorageTest, FirstStartWritesNothing) {
    const NotesLoadResult r = await(store.load({}));
    EXPECT_TRUE(r.notes.isEmpty() && r.trash.isEmpty());
    EXPECT_FALSE(r.migratedLegacy || r.recoveredFromBackup || r.legacySaveFailed);
    EXPECT_TRUE(notesFiles().isEmpty());
    EXPECT_FALSE(async::take(Keychain::instance().read(NotesStorageService::kKeyItem)).has_value()) << "no key made";
}

TEST_F(NotesStorageTest, LegacyTextsMigrateWithoutBackupCopy) {
    const QStringList legacy{
        R"({"id":"a","title":"A","content":"x\ny","createdAt":"2023-01-01T00:00:00.000","updatedAt":"2023-01-01T00:00:00.000"})",
        "not json", R"({"id":"b","title":"B","createdAt":"2023-01-02T00:00:00.000","updatedAt":"2023-01-02T00:00:00.000"})"};
    const NotesLoadResult r = await(store.load(legacy));
    EXPECT_EQ(titlesOf(r.notes), QStringList({"A", "B"}));
    EXPECT_TRUE(r.migratedLegacy);
    EXPECT_FALSE(r.legacySaveFailed);
    EXPECT_EQ(notesFiles(), QStringList{"notes-v1.enc"});
    EXPECT_EQ(titlesOf(await(store.load({})).notes), QStringList({"A", "B"}));
}

TEST_F(NotesStorageTest, LegacySaveFailureIsReported) {
    testfs::FailingFileSystem fs;
    fs.failCommit = true;
    NotesStorageService failing(&fs);
    const NotesLoadResult r =
        await(failing.load({R"({"id":"a","createdAt":"2023-01-01T00:00:00","updatedAt":"2023-01-01T00:00:00"})"}));
    EXPECT_EQ(r.notes.size(), 1);
    EXPECT_TRUE(r.legacySaveFailed);
    EXPECT_FALSE(r.migratedLegacy);
    EXPECT_FALSE(QFileInfo::exists(store.primaryFile()));
}

TEST_F(NotesStorageTest, SavesKeepThePreviousFileAsBackup) {
    const Note first = pageTitled("first");
    await(store.save({first}, true, {pageTitled("binned")}));
    EXPECT_FALSE(QFileInfo::exists(store.backupFile()));
    await(store.save({pageTitled("second")}));
    const NotesLoadResult now = await(store.load({}));
    EXPECT_EQ(titlesOf(now.notes), QStringList{"second"});
    EXPECT_TRUE(now.trash.isEmpty());
    QFile::remove(store.primaryFile());
    const NotesLoadResult old = await(store.load({}));
    EXPECT_TRUE(old.recoveredFromBackup);
    ASSERT_EQ(old.notes.size(), 1);
    EXPECT_EQ(old.notes[0], first);
    EXPECT_EQ(titlesOf(old.trash), QStringList{"binned"});
}

// A save writes the pages once: the previous primary becomes the backup under a second name
// (a copy only where links fail), and both files are the owner's alone.
TEST_F(NotesStorageTest, TheBackupIsThePreviousPrimaryNotASecondWrite) {
    struct Counting : testfs::FailingFileSystem {
        int creates = 0, copies = 0;
        std::unique_ptr<QFileDevice> create(const QString &path, QFileDevice::Permissions p, QString &why) override {
            ++creates;
            return testfs::FailingFileSystem::create(path, p, why);
        }
        bool copy(const QString &from, const QString &to, QString &why) override {
            ++copies;
            return testfs::FailingFileSystem::copy(from, to, why);
        }
    };
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    for (const bool linksFail : {false, true}) {
        SCOPED_TRACE(linksFail ? "no links" : "links");
        Counting fs;
        fs.failLink = linksFail;
        NotesStorageService counted(&fs);
        await(counted.save({pageTitled("first")}));
        const QByteArray first = fileBytes(store.primaryFile());
        fs.creates = fs.copies = 0;
        await(counted.save({pageTitled("second")}));
        EXPECT_EQ(fs.creates, 1) << "one new file per save";
        EXPECT_EQ(fs.copies, linksFail ? 1 : 0);
        EXPECT_EQ(fileBytes(store.backupFile()), first);
        EXPECT_FALSE(QFileInfo::exists(store.backupFile() + ".part"));
        for (const QString &file : {store.primaryFile(), store.backupFile()}) {
            const QFileDevice::Permissions p = QFileInfo(file).permissions();
            EXPECT_EQ(p & ownerOnly, ownerOnly) << file.toStdString();
            EXPECT_EQ(int(p & 0x0077), 0) << "group and others: " << file.toStdString();
        }
        EXPECT_EQ(titlesOf(await(store.load({})).notes), QStringList{"second"});
        QFile::remove(store.primaryFile());
        QFile::remove(store.backupFile());
    }
}

TEST_F(NotesStorageTest, KeyIsBase64Of32Bytes) {
    await(store.save({pageTitled("a")}));
    const auto text = async::take(Keychain::instance().read(NotesStorageService::kKeyItem));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->size(), 44);
    EXPECT_EQ(QByteArray::fromBase64(*text).size(), 32);
    const Json env = Json::parse(fileBytes(store.primaryFile()).toStdString());
    EXPECT_EQ(env.dump().substr(0, 5), R"({"v":)");
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(env["nonce"].get<std::string>())).size(), 12);
}

TEST_F(NotesStorageTest, DamagedPrimaryFallsBackToBackup) {
    await(store.save({pageTitled("old")}));
    await(store.save({pageTitled("new")}));
    Json env = Json::parse(fileBytes(store.primaryFile()).toStdString());
    QByteArray data = QByteArray::fromBase64(QByteArray::fromStdString(env["data"].get<std::string>()));
    data[5] = char(data[5] ^ 1);
    env["data"] = data.toBase64().toStdString();
    writeBytes(store.primaryFile(), QByteArray::fromStdString(env.dump()));
    const QStringList before = notesFiles();
    const NotesLoadResult r = await(store.load({}));
    EXPECT_TRUE(r.recoveredFromBackup);
    EXPECT_EQ(titlesOf(r.notes), QStringList{"old"});
    EXPECT_EQ(notesFiles(), before);

    QFile::remove(store.backupFile());
    const QByteArray damaged = fileBytes(store.primaryFile());
    EXPECT_FALSE(failureOf(store.load({})).isEmpty());
    EXPECT_EQ(fileBytes(store.primaryFile()), damaged) << "a failed load changes no file";
    EXPECT_EQ(notesFiles(), QStringList{"notes-v1.enc"});
}

TEST_F(NotesStorageTest, EnvelopeShapes) {
    await(store.save({pageTitled("a")}));
    const Json good = Json::parse(fileBytes(store.primaryFile()).toStdString());
    Json v2 = good;
    v2["v"] = 2;
    writeBytes(store.primaryFile(), QByteArray::fromStdString(v2.dump()));
    EXPECT_EQ(titlesOf(await(store.load({})).notes), QStringList{"a"});

    struct Case {
        const char *name;
        Json envelope;
    } cases[] = {
        {"no nonce", Json{{"v", 1}, {"data", good["data"]}}},
        {"numeric data", Json{{"v", 1}, {"nonce", good["nonce"]}, {"data", 5}}},
        {"a list", Json::array({1, 2})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(store.primaryFile(), QByteArray::fromStdString(c.envelope.dump()));
        EXPECT_EQ(failureOf(store.load({})), NotesStorageService::kInvalidEnvelope);
    }
    writeBytes(store.primaryFile(), "{not json");
    EXPECT_EQ(failureOf(store.load({})), NotesStorageService::kInvalidEnvelope);
}

TEST_F(NotesStorageTest, ShortKeyFailsReadsAndSavesAndWritesNothing) {
    await(store.save({pageTitled("a")}));
    const QByteArray before = fileBytes(store.primaryFile());
    await(Keychain::instance().write(NotesStorageService::kKeyItem, QByteArray(16, 'k').toBase64()));
    EXPECT_EQ(failureOf(store.load({})), NotesStorageService::kInvalidKey);
    EXPECT_EQ(failureOf(store.save({pageTitled("b")})), NotesStorageService::kInvalidKey);
    EXPECT_EQ(fileBytes(store.primaryFile()), before);
    EXPECT_EQ(notesFiles(), QStringList{"notes-v1.enc"});
}

TEST_F(NotesStorageTest, UnreadableKeychainFailsWithoutMakingAKey) {
    class Refusing : public FileKeychain {
    public:
        using FileKeychain::FileKeychain;
        QFuture<std::optional<QByteArray>> read(const QString &) override {
            return async::failed<std::optional<QByteArray>>(KeychainUnavailable("locked"));
        }
        QFuture<void> write(const QString &, const QByteArray &) override {
            ++writes;
            return async::ready();
        }
        int writes = 0;
    };
    await(store.save({pageTitled("a")}));
    auto refusing = std::make_unique<Refusing>(QDir::tempPath());
    Refusing *keys = refusing.get();
    Keychain::setInstance(std::move(refusing));
    EXPECT_EQ(failureOf(store.load({})), "locked");
    EXPECT_EQ(failureOf(store.save({pageTitled("b")})), "locked");
    EXPECT_EQ(keys->writes, 0);
    Keychain::setInstance(nullptr);
    EXPECT_EQ(titlesOf(await(store.load({})).notes), QStringList{"a"});
}

TEST_F(NotesStorageTest, FailedWriteLeavesThePrimaryAsItWas) {
    await(store.save({pageTitled("a")}));
    const QByteArray before = fileBytes(store.primaryFile());
    testfs::FailingFileSystem fs;
    struct Arm {
        const char *name;
        std::function<void(testfs::FailingFileSystem &)> arm;
    } arms[] = {
        {"short write", [](testfs::FailingFileSystem &f) { f.writeLimit = 10; }},
        {"no fsync", [](testfs::FailingFileSystem &f) { f.failCommit = true; }},
    };
    for (const Arm &a : arms) {
        SCOPED_TRACE(a.name);
        fs.writeLimit.reset();
        fs.failCommit = false;
        a.arm(fs);
        NotesStorageService failing(&fs);
        EXPECT_FALSE(failureOf(failing.save({pageTitled("b")})).isEmpty());
        EXPECT_EQ(fileBytes(store.primaryFile()), before);
        EXPECT_FALSE(QFileInfo::exists(store.primaryFile() + ".tmp"));
    }
}

TEST_F(NotesStorageTest, RefusedRenameRemovesPrimaryAndTriesAgain) {
    await(store.save({pageTitled("a")}));
    struct OnceRefusing : DurableFile::FileSystem {
        int renames = 0;
        bool rename(const QString &from, const QString &to, QString &why) override {
            if (from.endsWith(".tmp") && ++renames == 1) {
                why = "busy";
                return false;
            }
            return DurableFile::FileSystem::rename(from, to, why);
        }
    } fs;
    NotesStorageService retrying(&fs);
    await(retrying.save({pageTitled("b")}));
    EXPECT_EQ(fs.renames, 2);
    EXPECT_EQ(titlesOf(await(store.load({})).notes), QStringList{"b"});
}

TEST_F(NotesStorageTest, SetAsideKeepsUnreadableFilesUnderNewNames) {
    await(store.save({pageTitled("old")}));
    await(store.save({pageTitled("new")}));
    const QByteArray primary = fileBytes(store.primaryFile()), backup = fileBytes(store.backupFile());
    await(store.save({pageTitled("fresh")}, true, {}, NotesStorageService::SetAside::primaryAndBackup));
    QStringList aside;
    for (const QString &name : notesFiles())
        if (NotesStorageService::isSetAsideName(name)) aside << name;
    ASSERT_EQ(aside.size(), 2);
    QList<QByteArray> kept{fileBytes(folder + "/" + aside[0]), fileBytes(folder + "/" + aside[1])};
    EXPECT_TRUE(kept.contains(primary));
    EXPECT_TRUE(kept.contains(backup));
    EXPECT_FALSE(QFileInfo::exists(store.backupFile())) << "nothing was left to copy";
    EXPECT_EQ(titlesOf(await(store.load({})).notes), QStringList{"fresh"});
}

// Python's cryptography package reads what we write and writes what we must read.
TEST_F(NotesStorageTest, IndependentPeerReadsAndWritesTheFormat) {
    QProcess probe;
    probe.start("python3", {"-c", "import cryptography"});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0) {
        if (testenv::onCi()) FAIL() << "python3-cryptography is missing";
        GTEST_SKIP() << "python3-cryptography is missing";
    }
    await(store.save({pageTitled("ours")}));
    const QByteArray key = *async::take(Keychain::instance().read(NotesStorageService::kKeyItem));
    const char *script = R"(
import base64, json, os, sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
key = base64.b64decode(os.environ["NOTES_KEY"])
env = json.load(open(sys.argv[1]))
doc = json.loads(AESGCM(key).decrypt(base64.b64decode(env["nonce"]), base64.b64decode(env["data"]), None))
print(doc["notes"][0]["title"], doc["savedAt"].endswith("Z"), doc["version"])
page = dict(doc["notes"][0], title="theirs", id="peer-page")
nonce = os.urandom(12)
plain = json.dumps({"version": 1, "savedAt": "2024-01-01T00:00:00Z", "notes": [page], "trash": []}).encode()
data = AESGCM(key).encrypt(nonce, plain, None)
json.dump({"v": 1, "nonce": base64.b64encode(nonce).decode(), "data": base64.b64encode(data).decode()}, open(sys.argv[1], "w"))
)";
    QProcess peer;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("NOTES_KEY", QString::fromLatin1(key));
    peer.setProcessEnvironment(env);
    peer.start("python3", {"-c", script, store.primaryFile()});
    ASSERT_TRUE(peer.waitForFinished(30000));
    ASSERT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
    EXPECT_EQ(peer.readAllStandardOutput().trimmed(), "ours True 1");
    const NotesLoadResult r = await(store.load({}));
    ASSERT_EQ(r.notes.size(), 1);
    EXPECT_EQ(r.notes[0].title, "theirs");
    EXPECT_EQ(r.notes[0].id, "peer-page");
}

// A save killed between writing the temporary file and the rename: run in a child process.
TEST_F(NotesStorageTest, KilledSaveLeavesTheOldPrimaryReadable) {
    await(store.save({pageTitled("before")}));
    const QByteArray before = fileBytes(store.primaryFile());
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("WF_NOTES_SEED", folder);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=NotesStorageChild.DISABLED_SaveKilledBeforeRename", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    QString childFolder, childHome;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("FOLDER=")) childFolder = QString::fromUtf8(line.mid(7));
        if (line.startsWith("HOME=")) childHome = QString::fromUtf8(line.mid(5));
    }
    ASSERT_FALSE(childFolder.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(childFolder + "/notes-v1.enc.tmp")) << "the child died after writing";
    EXPECT_EQ(fileBytes(childFolder + "/notes-v1.enc"), before);
    // The stale temporary file does not disturb a load.
    writeBytes(store.primaryFile() + ".tmp", fileBytes(childFolder + "/notes-v1.enc.tmp"));
    EXPECT_EQ(titlesOf(await(store.load({})).notes), QStringList{"before"});
    if (childHome.startsWith(QDir::tempPath())) QDir(childHome).removeRecursively();
}

TEST(NotesStorageChild, DISABLED_SaveKilledBeforeRename) {
    const QString seed = qEnvironmentVariable("WF_NOTES_SEED");
    if (seed.isEmpty()) GTEST_SKIP();
    const QString own = AppPaths::applicationSupport();
    QDir().mkpath(own + "/keychain");
    QFile::copy(seed + "/notes-v1.enc", own + "/notes-v1.enc");
    for (const QString &name : QDir(seed + "/keychain").entryList(QDir::Files))
        QFile::copy(seed + "/keychain/" + name, own + "/keychain/" + name);
    printf("FOLDER=%s\nHOME=%s\n", qPrintable(own), qPrintable(qEnvironmentVariable("HOME")));
    fflush(stdout);
    NotesStorageService store;
    store.setBeforeRenameHookForTesting([] { std::raise(SIGKILL); });
    await(store.save({pageTitled("after")}));
    FAIL() << "the save was not stopped";
}

// The key in a real secret service; where none answers, a load fails and no key is made.
TEST_F(NotesStorageTest, SecretServiceHoldsTheKey) {
    WF_REQUIRE_SERVER(keyring, "keyring");
    qputenv("DBUS_SESSION_BUS_ADDRESS", keyring.extra.toUtf8());
    qunsetenv("WF_KEYCHAIN");
    Keychain::setInstance(nullptr);
    const auto restore = qScopeGuard([] {
        qputenv("WF_KEYCHAIN", "file");
        Keychain::setInstance(nullptr);
    });
    await(Keychain::instance().remove(NotesStorageService::kKeyItem));
    await(store.save({pageTitled("kept")}));
    EXPECT_FALSE(async::take(Keychain::keyFile().read(NotesStorageService::kKeyItem)).has_value())
        << "the key went to the secret service";
    EXPECT_EQ(titlesOf(await(store.load({})).notes), QStringList{"kept"});

    // A bus of its own without the keyring: to the child the keyring is stopped.
    const QString conf = folder + "/no-keyring-session.conf";
    writeBytes(conf, R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>)");
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("WF_NOTES_SEED", folder);
    env.remove("WF_KEYCHAIN");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    child.setProcessEnvironment(env);
    child.start("dbus-run-session",
                {"--config-file=" + conf, "--", QCoreApplication::applicationFilePath(),
                 "--gtest_filter=NotesStorageChild.DISABLED_LoadWithoutSecretService", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForFinished(90000));
    const QByteArray out = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    for (const QByteArray &line : out.split('\n'))
        if (line.startsWith("HOME=") && line.mid(5).startsWith(QDir::tempPath().toUtf8()))
            QDir(QString::fromUtf8(line.mid(5))).removeRecursively();
}

TEST(NotesStorageChild, DISABLED_LoadWithoutSecretService) {
    const QString seed = qEnvironmentVariable("WF_NOTES_SEED");
    if (seed.isEmpty()) GTEST_SKIP();
    // The test main forces the key file; this child asks the secret service as the application does.
    qunsetenv("WF_KEYCHAIN");
    Keychain::setInstance(nullptr);
    const QString own = AppPaths::applicationSupport();
    printf("HOME=%s\n", qPrintable(qEnvironmentVariable("HOME")));
    ASSERT_TRUE(QFile::copy(seed + "/notes-v1.enc", own + "/notes-v1.enc"));
    const QByteArray before = fileBytes(own + "/notes-v1.enc");
    NotesStorageService store;
    EXPECT_FALSE(failureOf(store.load({})).isEmpty());
    EXPECT_FALSE(failureOf(store.save({pageTitled("lost")})).isEmpty());
    EXPECT_FALSE(async::take(Keychain::keyFile().read(NotesStorageService::kKeyItem)).has_value()) << "no new key";
    EXPECT_EQ(fileBytes(own + "/notes-v1.enc"), before);
}

TEST(NotesImageNames, ExtensionRule) {
    struct Case {
        const char *source;
        const char *ending;
    } cases[] = {
        {"/x/photo.JPEG", ".jpeg"}, {"/x/scan.tiff-raw", ".img"}, {"/x/README", ".img"},         {"/x/.hidden", ".img"},
        {"/x/a.b.png", ".png"},     {"/x/trail.", ".img"},        {"/x/long.abcdefghi", ".img"}, {"/x/p.WebP8", ".webp8"},
    };
    const QRegularExpression shape("^\\d{16}_[0-9a-z]{6}\\.[a-z0-9]+$");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        const QString name = NotesStorageService::newImageName(c.source);
        EXPECT_TRUE(name.endsWith(c.ending)) << name.toStdString();
        EXPECT_TRUE(shape.match(name).hasMatch()) << name.toStdString();
    }
}

class NotesImagesTest : public NotesStorageTest {
protected:
    QString makeFile(const QString &path, qint64 size) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(size));
        return path;
    }
};

TEST_F(NotesImagesTest, ImportCopiesIntoTheFolder) {
    const QString source = makeFile(QDir::tempPath() + "/wf-notes-photo-" + newNoteId() + ".JPEG", 3);
    const QString copy = await(store.importImage(source));
    EXPECT_EQ(QFileInfo(copy).path(), store.assetDirectory());
    EXPECT_TRUE(copy.endsWith(".jpeg"));
    EXPECT_EQ(QFileInfo(copy).size(), 3);
    QFile::remove(source);
    EXPECT_EQ(failureOf(store.importImage(source)), NotesStorageService::kImageMissing);
}

TEST_F(NotesImagesTest, ExportReadsOnlySmallFilesInsideTheFolder) {
    const QString dir = store.assetDirectory();
    const QString small = makeFile(dir + "/1_small.png", 4);
    const QString big = makeFile(dir + "/2_big.png", NotesStorageService::kMaxExportedImageBytes + 1);
    const QString outside = makeFile(folder + "/secret.key", 5);
    const QString link = dir + "/3_link.png";
    ASSERT_TRUE(QFile::link(outside, link));
    Note n = pageTitled("p");
    n.cover = "i:" + small;
    NoteBlock image;
    image.type = BlockType::image;
    for (const QString &path : {small, big, outside, link, dir + "/../secret.key", dir + "/missing.png"}) {
        image.content = path;
        n.blocks << image;
    }
    const Json out = await(store.exportAssets({n}));
    ASSERT_EQ(out.size(), 1u) << out.dump();
    EXPECT_EQ(out[small.toStdString()]["name"], "1_small.png");
    EXPECT_EQ(out[small.toStdString()]["data"], "AAAAAA==");
}

TEST_F(NotesImagesTest, RestoreWritesEntriesAndRewritesPaths) {
    const Json assets = Json::parse(R"({
        "/old/cover.png": {"name": "cover.png", "data": "AQID"},
        "/old/block.GIF": {"name": "block.GIF", "data": "BA=="},
        "/old/unused.bin": {"data": "BQ=="},
        "/old/broken.png": {"name": "broken.png", "data": "@@@"},
        "/old/odd": 5})");
    Note n = pageTitled("p");
    n.cover = "i:/old/cover.png";
    NoteBlock restored, tooLarge;
    restored.type = tooLarge.type = BlockType::image;
    restored.content = "/old/block.GIF";
    tooLarge.content = "/old/huge.png"; // left out of the backup file when it was made
    n.blocks << restored << tooLarge;
    const QList<Note> pages = await(store.restoreAssets({n}, assets));
    const QString dir = store.assetDirectory();
    ASSERT_TRUE(pages[0].cover->startsWith("i:" + dir + "/"));
    EXPECT_TRUE(pages[0].cover->endsWith(".png"));
    EXPECT_EQ(fileBytes(pages[0].cover->mid(2)), QByteArray("\x01\x02\x03"));
    EXPECT_TRUE(pages[0].blocks[1].content.endsWith(".gif"));
    EXPECT_EQ(fileBytes(pages[0].blocks[1].content), QByteArray("\x04"));
    EXPECT_EQ(pages[0].blocks[2].content, "/old/huge.png");
    const QStringList files = QDir(dir).entryList(QDir::Files);
    EXPECT_EQ(files.size(), 3) << files.join(",").toStdString(); // cover, block and the unused entry
    EXPECT_EQ(QDir(dir).entryList({"*.img"}, QDir::Files).size(), 1);
    EXPECT_EQ(await(store.restoreAssets({n}, Json::array())).at(0), n);
}

} // namespace notes_storage_service_test
