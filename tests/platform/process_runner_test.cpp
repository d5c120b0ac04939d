#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "platform/process_runner.h"

namespace process_runner_test {

namespace {
TEST(ProcessRunner, CapturesExitCodeAndBothStreams) {
    const auto r = async::take(ProcessRunner::run("sh", {"-c", "echo out; echo err >&2; exit 3"}));
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.stdOut, "out\n");
    EXPECT_EQ(r.stdErr, "err\n");
}

TEST(ProcessRunner, ArgumentsAreNotInterpretedByAShell) {
    const auto r = ProcessRunner::runSync("printf", {"%s|", "a b", "$(id)", "; rm -rf /"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stdOut, "a b|$(id)|; rm -rf /|");
}

TEST(ProcessRunner, PassesEnvironmentInputAndFolder) {
    ProcessOptions o;
    o.environment["WF_SECRET"] = "s3cr3t";
    o.standardInput = "from stdin";
    o.workingDirectory = "/tmp";
    const auto r = ProcessRunner::runSync("sh", {"-c", "printf '%s %s ' \"$WF_SECRET\" \"$(pwd)\"; cat"}, o);
    EXPECT_EQ(r.stdOut, "s3cr3t /tmp from stdin");
}

TEST(ProcessRunner, ANewSessionLeavesTheChildWithoutATerminal) {
    ProcessOptions o;
    o.newSession = true;
    const auto r = ProcessRunner::runSync("sh", {"-c", "ps -o tty= -p $$; ps -o sid= -p $$; echo $$"}, o);
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    const QStringList lines = r.stdOut.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].trimmed(), "?");
    // The child leads a session of its own.
    EXPECT_EQ(lines[1].trimmed(), lines[2].trimmed());
}

TEST(ProcessRunner, AProgramThatCannotStartGivesMinusOneAndTheReason) {
    const auto r = async::take(ProcessRunner::run("/nonexistent/wrenfold-no-such-program", {}));
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_FALSE(r.stdErr.isEmpty());
}

TEST(ProcessRunner, ATimeOutKillsTheChild) {
    ProcessOptions o;
    o.timeoutMs = 200;
    const auto r = ProcessRunner::runSync("sleep", {"5"}, o);
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_TRUE(r.stdErr.contains("Timed out"));
}
} // namespace

} // namespace process_runner_test
