// Test entry: one QApplication on the offscreen platform, QStandardPaths in test mode so no
// test touches a real home, and the key-file keychain.
#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/test_env.h"

namespace {

// A crash in a parallel run is rare and seldom comes back on demand: the stack goes to
// stderr, which ctest keeps with the failed case.
void printCrashStack(int sig) {
    void *frames[64];
    const int n = backtrace(frames, 64);
    const char head[] = "\n*** crashed; stack:\n";
    (void)!write(STDERR_FILENO, head, sizeof head - 1);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

int main(int argc, char **argv) {
    for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) std::signal(sig, printCrashStack);
    // ctest runs test cases as parallel processes: each gets a home folder of its own, so
    // preference, config and key files never cross between them.
    static QTemporaryDir home;
    // A child that plays a restart gets its parent's folder for the earlier run's home.
    const QByteArray given = qgetenv("WF_TEST_HOME");
    qputenv("HOME", given.isEmpty() ? home.path().toUtf8() : given);
    for (const char *v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) qunsetenv(v);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("WF_KEYCHAIN", "file");
    // git in tests reads no configuration of the machine, has an identity, starts on "main" and
    // never waits for a prompt or an editor.
    const QString gitConfig = home.path() + QStringLiteral("/.gitconfig");
    if (QFile f(gitConfig); f.open(QIODevice::WriteOnly))
        f.write("[user]\n\tname = Wren Test\n\temail = test@wrenfold.invalid\n[init]\n\tdefaultBranch = main\n"
                "[commit]\n\tgpgSign = false\n[core]\n\tautocrlf = false\n[advice]\n\tdetachedHead = false\n");
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    qputenv("GIT_CONFIG_GLOBAL", gitConfig.toUtf8());
    qputenv("GIT_TERMINAL_PROMPT", "0");
    qputenv("GIT_EDITOR", "true");
    qputenv("GIT_SEQUENCE_EDITOR", "true");
    qputenv("GIT_MERGE_AUTOEDIT", "no");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("WrenfoldTest"));
    QApplication::setOrganizationName(QStringLiteral("WrenfoldTest"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new testenv::FreshPreferences);
    return RUN_ALL_TESTS();
}
