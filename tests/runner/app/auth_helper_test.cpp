// The runner's administrator authorisation over a scripted backend and a test clock: reuse
// within the window, a new prompt after it, refusals and their texts, the output's decoding,
// and one prompt for two callers at once; then the Linux backend over a fake elevator.
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "admin_fakes.h"
#include "auth_helper.h"
#include "platform/admin_elevator.h"

namespace auth_helper_test {

namespace {

using namespace std::chrono_literals;

// Statuses queued per call; the log records every call.
class ScriptedBackend : public AuthBackend {
public:
    int create() override {
        log << QStringLiteral("create");
        return createStatus;
    }
    void release() override { log << QStringLiteral("release"); }
    int authorize(bool interactive) override {
        log << (interactive ? QStringLiteral("prompt") : QStringLiteral("silent"));
        if (interactive) {
            prompts.fetch_add(1);
            std::this_thread::sleep_for(promptTime);
            return promptStatus;
        }
        return silentStatus;
    }
    Run execute(const QString &path, const QStringList &arguments) override {
        log << QStringLiteral("execute ") + path + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
        return run;
    }
    QStringList log;
    int createStatus = 0, promptStatus = 0, silentStatus = 0;
    Run run;
    std::atomic<int> prompts{0};
    std::chrono::milliseconds promptTime{0};
};

struct Rig {
    Rig() : backend(std::make_shared<ScriptedBackend>()), auth(backend, [this] { return now; }) {}
    std::shared_ptr<ScriptedBackend> backend;
    std::chrono::steady_clock::time_point now{};
    AuthHelper auth;
};

using Outcome = std::pair<bool, QString>;

TEST(AuthHelper, ReuseWithinTheWindowAndANewPromptAfterIt) {
    Rig r;
    EXPECT_EQ(r.auth.acquireAuth(), Outcome(true, {}));
    r.now += 239s;
    EXPECT_EQ(r.auth.acquireAuth(), Outcome(true, {}));
    // The silent check moved the window: 239 s later it is still valid, 240 s after that not.
    r.now += 239s;
    EXPECT_EQ(r.auth.acquireAuth(), Outcome(true, {}));
    r.now += 240s;
    EXPECT_EQ(r.auth.acquireAuth(), Outcome(true, {}));
    EXPECT_EQ(r.backend->log, QStringList({"create", "prompt", "silent", "silent", "release", "create", "prompt"}));
}

TEST(AuthHelper, RefusalsAndTheirTexts) {
    {
        Rig r;
        r.backend->promptStatus = -60006;
        EXPECT_EQ(r.auth.acquireAuth(), Outcome(false, "AuthorizationCopyRights status=-60006"));
        EXPECT_EQ(r.backend->log, QStringList({"create", "prompt", "release"}));
        // The refused reference was not kept.
        EXPECT_EQ(r.auth.executeWithPrivileges("/bin/true", {}), Outcome(false, "no auth ref (call acquireAuth first)"));
    }
    {
        Rig r;
        r.backend->createStatus = -1;
        EXPECT_EQ(r.auth.acquireAuth(), Outcome(false, "AuthorizationCreate failed: -1"));
        EXPECT_FALSE(r.backend->log.contains("prompt"));
    }
    {
        Rig r;
        EXPECT_EQ(r.auth.executeWithPrivileges("/bin/true", {}), Outcome(false, "no auth ref (call acquireAuth first)"));
        EXPECT_TRUE(r.backend->log.isEmpty());
    }
    {
        Rig r;
        ASSERT_TRUE(r.auth.acquireAuth().first);
        r.backend->silentStatus = -60005;
        EXPECT_EQ(r.auth.executeWithPrivileges("/bin/true", {}), Outcome(false, "auth cache expired — re-acquire needed"));
        EXPECT_FALSE(r.backend->log.contains("execute /bin/true "));
        r.backend->silentStatus = 0;
        r.backend->run = {127, "ignored"};
        EXPECT_EQ(r.auth.executeWithPrivileges("/bin/true", {}), Outcome(false, "ExecuteWithPrivileges failed: 127"));
    }
}

TEST(AuthHelper, OutputIsDecodedWithInvalidBytesReplaced) {
    const struct {
        QByteArray written;
        QString read;
    } cases[] = {
        {"", ""},
        {"started\n", "started\n"},
        {"a\xff" "b", QStringLiteral("a\uFFFDb")},
    };
    for (const auto &c : cases) {
        Rig r;
        ASSERT_TRUE(r.auth.acquireAuth().first);
        r.backend->run = {0, c.written};
        EXPECT_EQ(r.auth.executeWithPrivileges("/bin/sh", {"-c", "x"}), Outcome(true, c.read)) << c.written.toStdString();
        EXPECT_EQ(r.backend->log.last(), "execute /bin/sh -c x");
    }
}

TEST(AuthHelper, TwoCallersAtOnceSeeOnePrompt) {
    Rig r;
    r.backend->promptTime = 200ms;
    std::atomic<int> granted{0};
    std::thread a([&] { granted += r.auth.acquireAuth().first; });
    std::thread b([&] { granted += r.auth.acquireAuth().first; });
    a.join();
    b.join();
    EXPECT_EQ(granted.load(), 2);
    EXPECT_EQ(r.backend->prompts.load(), 1);
}

using adminfakes::FakeElevator;

TEST(AdminElevator, PromptAnswersAreToldApartFromTheProgramsOwn) {
    using P = ElevatedResult::Prompt;
    const struct {
        const char *answer;
        QString line;
        P prompt;
        int exitCode;
        QString out;
    } cases[] = {
        {"", "echo hi", P::Answered, 0, "hi\n"},
        {"126", "echo hi", P::Dismissed, 126, ""},
        {"127", "echo hi", P::Refused, 127, ""},
        // The line's own 127 (a missing command) is a failure of the line, not a cancel.
        {"", "exit 127", P::Answered, 1, ""},
        {"", "exit 126", P::Answered, 1, ""},
    };
    for (const auto &c : cases) {
        FakeElevator fake(c.answer);
        const ElevatedResult r = AdminElevator::shared().runShellAsRoot(c.line);
        EXPECT_EQ(r.prompt, c.prompt) << c.answer << " " << c.line.toStdString();
        EXPECT_EQ(r.exitCode, c.exitCode) << c.line.toStdString();
        EXPECT_EQ(r.stdOut, c.out);
        EXPECT_EQ(fake.logged(), "/bin/sh -c (" + c.line + ") || exit 1\n");
    }
    {
        FakeElevator fake;
        AdminElevator::shared().setCommand({QStringLiteral("/nonexistent/elevate")});
        EXPECT_EQ(AdminElevator::shared().runAsRoot("/bin/true", {}).prompt, P::NotFound);
        // As root nothing is prefixed, whatever the setting.
        AdminElevator::shared().setRunsAsRoot(true);
        const ElevatedResult direct = AdminElevator::shared().runShellAsRoot("echo direct");
        EXPECT_TRUE(direct.ok());
        EXPECT_EQ(direct.stdOut, "direct\n");
    }
    EXPECT_EQ(AdminElevator::shared().command(), QStringList{"pkexec"});
}

TEST(AuthHelper, LinuxBackendPromptsWhenTheProgramStarts) {
    const struct {
        const char *answer;
        Outcome executed;
    } cases[] = {
        {"", {true, "as root\n"}},
        {"126", {false, "ExecuteWithPrivileges failed: 126"}},
        {"127", {false, "ExecuteWithPrivileges failed: 127"}},
    };
    for (const auto &c : cases) {
        FakeElevator fake(c.answer);
        AuthHelper auth(std::make_shared<ElevatorAuthBackend>());
        EXPECT_EQ(auth.acquireAuth(), Outcome(true, {}));
        EXPECT_TRUE(fake.logged().isEmpty()) << "no prompt before the program starts";
        EXPECT_EQ(auth.executeWithPrivileges("/bin/echo", {"as", "root"}), c.executed) << c.answer;
        EXPECT_EQ(fake.logged(), "/bin/echo as root\n");
    }
    FakeElevator fake;
    AdminElevator::shared().setCommand({QStringLiteral("/nonexistent/elevate")});
    AuthHelper missing(std::make_shared<ElevatorAuthBackend>());
    EXPECT_EQ(missing.acquireAuth(), Outcome(false, "AuthorizationCreate failed: -1"));
}

} // namespace

} // namespace auth_helper_test
