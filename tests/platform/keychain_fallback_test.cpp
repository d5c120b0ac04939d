// Every store that keeps a key, on a fresh home whose session bus has no secret service: what it
// saves must be there after a restart. Each run is a child process on a private bus.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/models/git_account.h"
#include "domain/services/notes/notes_storage_service.h"
#include "domain/services/security/secure_store.h"
#include "platform/app_paths.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/providers/git_account_provider.h"
#include "support/await.h"
#include "support/test_env.h"

namespace keychain_fallback_test {

using testawait::await;

constexpr const char *kProbeKey = "keychain_fallback_probe";

// A session bus of its own with nothing on it: to the child the secret service is not there.
QString writeEmptyBusConfig(const QString &folder) {
    const QString conf = folder + "/empty-session.conf";
    QFile f(conf);
    if (f.open(QIODevice::WriteOnly))
        f.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>)");
    return conf;
}

struct ChildRun {
    int exitCode = -1;
    QByteArray out;
};

ChildRun runChild(const QString &conf, const QString &home, const char *phase,
                  const QString &test = "KeychainFallbackChild.DISABLED_SaveOrReadBack") {
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("WF_TEST_HOME", home);
    env.insert("WF_KEYS_PHASE", phase);
    env.remove("WF_KEYCHAIN");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("dbus-run-session", {"--config-file=" + conf, "--", QCoreApplication::applicationFilePath(),
                                     "--gtest_filter=" + test,
                                     "--gtest_also_run_disabled_tests"});
    if (!child.waitForFinished(90000)) child.kill();
    child.waitForFinished(5000);
    return {child.exitCode(), child.readAll()};
}

TEST(KeychainFallbackTest, StoresThatKeepAKeyReadBackAfterARestartWithoutSecretService) {
    if (QStandardPaths::findExecutable("dbus-run-session").isEmpty()) GTEST_SKIP() << "dbus-run-session missing";
    QTemporaryDir home;
    const QString conf = writeEmptyBusConfig(home.path());
    for (const char *phase : {"save", "read"}) {
        SCOPED_TRACE(phase);
        const ChildRun run = runChild(conf, home.path(), phase);
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("[  PASSED  ] 1 test")) << run.out.toStdString();
    }
}

// An item the secret service was seen holding is not taken for absent while the service is
// away (a new key would hide what the old one locked); an item it never held is.
TEST(KeychainFallbackTest, AnItemTheSecretServiceHoldsIsNotTakenForAbsentWhileItIsAway) {
    WF_REQUIRE_SERVER(keyring, "keyring");
    if (QStandardPaths::findExecutable("dbus-run-session").isEmpty()) GTEST_SKIP() << "dbus-run-session missing";
    qputenv("DBUS_SESSION_BUS_ADDRESS", keyring.extra.toUtf8());
    qunsetenv("WF_KEYCHAIN");
    Keychain::setInstance(nullptr);
    const auto restore = qScopeGuard([] {
        (void)async::waitFor(Keychain::instance().remove("wf-held-probe"), 10000);
        qputenv("WF_KEYCHAIN", "file");
        Keychain::setInstance(nullptr);
    });
    await(Keychain::instance().write("wf-held-probe", "c2VjcmV0"), 20000);
    EXPECT_FALSE(async::take(Keychain::keyFile().read("wf-held-probe")).has_value()) << "it went to the secret service";
    QTemporaryDir scratch;
    const ChildRun run = runChild(writeEmptyBusConfig(scratch.path()), qEnvironmentVariable("HOME"), "away",
                                  "KeychainFallbackChild.DISABLED_ReadWhileTheServiceIsAway");
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("[  PASSED  ] 1 test")) << run.out.toStdString();
}

TEST(KeychainFallbackChild, DISABLED_ReadWhileTheServiceIsAway) {
    if (qgetenv("WF_KEYS_PHASE") != "away") GTEST_SKIP();
    qunsetenv("WF_KEYCHAIN");
    Keychain::setInstance(nullptr);
    EXPECT_FALSE(testawait::failureOf(Keychain::instance().read("wf-held-probe"), 20000).isEmpty());
    EXPECT_EQ(await(Keychain::instance().read("wf-never-held"), 20000), std::nullopt);
}

TEST(KeychainFallbackChild, DISABLED_SaveOrReadBack) {
    const QByteArray phase = qgetenv("WF_KEYS_PHASE");
    if (phase != "save" && phase != "read") GTEST_SKIP();
    // The test main forces the key file; this child asks the secret service as the application does.
    qunsetenv("WF_KEYCHAIN");
    Keychain::setInstance(nullptr);
    Keychain::setKeyFile(nullptr);
    SecureStore::resetForTesting();
    Preferences::setInstanceFile(qEnvironmentVariable("HOME") + "/prefs.ini");
    const QString support = AppPaths::applicationSupport();
    QDir().mkpath(support);

    NotesStorageService notes;
    Note page;
    page.id = newNoteId();
    page.title = "kept without a keyring";
    page.createdAt = page.updatedAt = NoteTime::now();
    AiAssistantProvider ai;
    ASSERT_TRUE(async::waitFor(ai.init(), 20000));
    GitAccountProvider git;
    await(git.load(), 20000);

    if (phase == "save") {
        await(notes.save({page}), 20000);
        Preferences::instance().setString(kProbeKey, await(SecureStore::protect("plain secret"), 20000));
        await(ai.updateConfig(ai.activeConfig().copyWith(QString("gsk-kept"))), 20000);
        await(git.add(GitAccount("acct", "Work", GitProvider::gitlab, "glpat-kept")), 20000);
        await(git.whenSaved(), 20000);
        // The first keys were made in the key file, not lost with a keychain that is not there.
        const QStringList keys = QDir(support + "/keychain").entryList({"*.key"}, QDir::Files);
        EXPECT_EQ(keys.size(), 2) << keys.join(", ").toStdString();
        return;
    }
    const NotesLoadResult loaded = await(notes.load({}), 20000);
    ASSERT_EQ(loaded.notes.size(), 1);
    EXPECT_EQ(loaded.notes[0].title, "kept without a keyring");
    const auto probe = Preferences::instance().getString(kProbeKey);
    ASSERT_TRUE(probe.has_value());
    EXPECT_EQ(await(SecureStore::reveal(*probe), 20000), "plain secret");
    EXPECT_EQ(ai.allConfigs()[ai.activeType()].apiKey, "gsk-kept");
    ASSERT_EQ(git.accounts().size(), 1);
    EXPECT_EQ(git.accounts()[0].token(), "glpat-kept");
}

} // namespace keychain_fallback_test
