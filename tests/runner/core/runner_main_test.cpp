// runnerMain: which mode each argument list picks, the usage lines and exit codes, the one-shot
// writes as the store sees them, the daemon's path rule, and the number and hex readers.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "number_reading.h"
#include "runner/runner_fixtures.h"
#include "runner_main.h"
#include "smc_service.h"
#include "soft_smc_transport.h"

namespace runner_main_test {

using Lines = std::vector<std::string>;

struct RunResult {
    int code = -1;
    Lines out, err, writes;
    std::optional<Lines> application; // the arguments the window start got
};

// One runnerMain call over a two-fan memory store; F0Tg here holds four bytes.
RunResult run(const Lines &arguments, const std::string &socketFolder = "/tmp") {
    const std::shared_ptr<MemoryKeyStore> store = runnerfix::memoryStore(runnerfix::kTwoFans);
    store->set("F0Tg", {smcCode("flt "), runnerfix::fltBytes(2000), true});
    SMCService service(std::make_shared<SoftSmcTransport>(store), [](const std::string &) {});
    RunResult r;
    RunnerEnv env;
    env.socketFolder = socketFolder;
    env.service = &service;
    env.out = [&r](const std::string &line) { r.out.push_back(line); };
    env.err = [&r](const std::string &line) { r.err.push_back(line); };
    env.startApplication = [&r](int argc, char **argv) {
        r.application = Lines(argv, argv + argc);
        return 7;
    };
    Lines all = {"wrenfold"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    r.code = runnerMain(int(all.size()), argv.data(), env);
    r.writes = runnerfix::writesOf(*store);
    return r;
}

const char *const kDaemonUsage = "usage: --smc-daemon SOCKET_PATH USER_UID";
const char *const kFanSetUsage = "usage: --smc-fan-set INDEX MODE [RPM_HEX]";
const char *const kWriteUsage = "usage: --smc-write KEY HEXBYTES";

TEST(RunnerDispatch, ApplicationModeGetsEveryArgument) {
    for (const Lines &args : {Lines{}, Lines{"--view=notes"}, Lines{"--compact", "--smc-write"}, Lines{"--SMC-WRITE", "a", "b"}}) {
        const RunResult r = run(args);
        Lines expected = {"wrenfold"};
        expected.insert(expected.end(), args.begin(), args.end());
        EXPECT_EQ(r.application, expected);
        EXPECT_EQ(r.code, 7);
        EXPECT_TRUE(r.writes.empty());
    }
}

TEST(RunnerDispatch, ModesWithTooFewArgumentsGiveTheirUsage) {
    const struct {
        Lines args;
        const char *usage;
    } cases[] = {{{"--smc-daemon"}, kDaemonUsage}, {{"--smc-daemon", "/tmp/wrenfold-smc-0.sock"}, kDaemonUsage},
                 {{"--smc-fan-set", "0"}, kFanSetUsage}, {{"--smc-write", "F0Md"}, kWriteUsage}};
    for (const auto &c : cases) {
        const RunResult r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.usage;
        EXPECT_EQ(r.err, Lines{c.usage});
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(r.application);
        EXPECT_TRUE(r.writes.empty());
    }
}

TEST(RunnerDispatch, OneShotWritesPrintOkOrFail) {
    const struct {
        Lines args;
        int code;
        Lines writes;
    } cases[] = {
        {{"--smc-fan-set", "0", "0"}, 0, {"F0Md=00"}},
        {{"--smc-fan-set", "1", "1", "1f40"}, 1, {"F1Md=01"}}, // F1Tg holds four bytes
        {{"--smc-fan-set", "1", "1", "0000fa44"}, 0, {"F1Md=01", "F1Tg=0000fa44"}},
        {{"--smc-fan-set", "1", "2", "0000fa44"}, 0, {"F1Md=01"}},
        {{"--smc-fan-set", "x", "1"}, 0, {"F0Md=01"}},
        {{"--smc-fan-set", "0", "1", "1f40"}, 1, {"F0Md=01"}},
        {{"--smc-fan-set", "0", "-3", "1f40", "more"}, 0, {"F0Md=00"}},
        // An index the SMC does not list writes nothing: "F10Md" would be cut to "F10M".
        {{"--smc-fan-set", "10", "1"}, 1, {}},
        {{"--smc-fan-set", "-1", "1"}, 1, {}},
        {{"--smc-fan-set", "2", "1"}, 1, {}},
        {{"--smc-write", "F0Md", "01"}, 0, {"F0Md=01"}},
        {{"--smc-write", "F0MdXYZ", "01"}, 0, {"F0Md=01"}},
        {{"--smc-write", "F0Md", "0101"}, 1, {}},
        {{"--smc-write", "FNum", "05"}, 1, {}},
        {{"--smc-write", "ZZZZ", "05"}, 1, {}},
    };
    for (const auto &c : cases) {
        const RunResult r = run(c.args);
        const std::string what = c.args[0] + " " + c.args[1] + " " + c.args[2];
        EXPECT_EQ(r.code, c.code) << what;
        EXPECT_EQ(r.out, Lines{c.code == 0 ? "OK" : "FAIL"}) << what;
        EXPECT_TRUE(r.err.empty()) << what;
        EXPECT_EQ(r.writes, c.writes) << what;
    }
}

TEST(RunnerDispatch, DaemonAcceptsOnlyItsUsersSocketPath) {
    const struct {
        const char *path, *uid;
        std::optional<uint32_t> accepted;
    } cases[] = {
        {"/tmp/wrenfold-smc-501.sock", "501", 501u}, {"/tmp/wrenfold-smc-501.sock", "+501", 501u},
        {"/tmp/wrenfold-smc-0.sock", "-0", 0u}, {"/tmp/wrenfold-smc-4294967295.sock", "4294967295", 4294967295u},
        {"/tmp/wrenfold-smc-502.sock", "501", std::nullopt}, {"/tmp/wrenfold-smc-0501.sock", "0501", std::nullopt},
        {"/tmp/x/wrenfold-smc-501.sock", "501", std::nullopt}, {"/var/tmp/wrenfold-smc-501.sock", "501", std::nullopt},
        {"/tmp/wrenfold-smc-501.sock", "abc", std::nullopt}, {"/tmp/wrenfold-smc-501.sock", "501 ", std::nullopt},
        {"/tmp/wrenfold-smc-4294967296.sock", "4294967296", std::nullopt}, {"/tmp/wrenfold-smc--1.sock", "-1", std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(acceptedDaemonUid(c.path, c.uid, "/tmp"), c.accepted) << c.path << " " << c.uid;

    // A refused path is answered before any file is touched, even one at the path itself.
    runnerfix::FixtureRoot root;
    root.write({{"wrenfold-smc-502.sock", "not a socket"}});
    const RunResult r = run({"--smc-daemon", root.under("wrenfold-smc-502.sock"), "501"}, root.path());
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, Lines{kDaemonUsage});
    EXPECT_EQ(root.read("wrenfold-smc-502.sock"), "not a socket");
    EXPECT_EQ(run({"--smc-daemon", root.under("wrenfold-smc-501.sock"), "x501"}, root.path()).code, 2);
}

TEST(RunnerNumbers, DecimalAndHexReading) {
    const struct {
        const char *text;
        std::optional<int64_t> value;
    } signedCases[] = {{"12", 12}, {"+7", 7}, {"-7", -7}, {"007", 7}, {"9223372036854775807", INT64_MAX},
                       {"-9223372036854775808", INT64_MIN}, {"9223372036854775808", std::nullopt}, {"", std::nullopt},
                       {"+", std::nullopt}, {"+-1", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt},
                       {"0x10", std::nullopt}, {"1e3", std::nullopt}};
    for (const auto &c : signedCases) {
        EXPECT_EQ(readInt64(c.text), c.value) << c.text;
        EXPECT_EQ(readInt64OrZero(c.text), c.value.value_or(0)) << c.text;
    }
    const struct {
        const char *text;
        std::optional<uint32_t> value;
    } unsignedCases[] = {{"501", 501u}, {"4294967295", 4294967295u}, {"4294967296", std::nullopt}, {"-1", std::nullopt}, {"x", std::nullopt}};
    for (const auto &c : unsignedCases) EXPECT_EQ(readUint32(c.text), c.value) << c.text;

    const struct {
        const char *text;
        std::vector<uint8_t> bytes;
    } hexCases[] = {{"1F40", {0x1F, 0x40}}, {"abc", {0xAB, 0x0C}}, {"0x1F40", {0x1F, 0x40}}, {"1F 40", {0x1F, 0x00}},
                    {"", {}}, {"+f-0", {0x0F, 0x00}}, {"-1zz", {}}, {"FFff", {0xFF, 0xFF}}};
    for (const auto &c : hexCases) EXPECT_EQ(parseHex(c.text), c.bytes) << c.text;
}

// The real program answers the same lines and touches nothing for them: it starts in an empty
// folder with an empty home, which stay empty.
TEST(RunnerDispatch, TheBuiltProgramAnswersUsageLines) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const struct {
        QStringList args;
        const char *usage;
    } cases[] = {{{"--smc-daemon", "/tmp/x.sock"}, kDaemonUsage},
                 {{"--smc-daemon", "/tmp/wrenfold-smc-1.sock", "2"}, kDaemonUsage},
                 {{"--smc-fan-set", "0"}, kFanSetUsage},
                 {{"--smc-write", "F0Md"}, kWriteUsage}};
    for (const auto &c : cases) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home.path());
        p.start(QString::fromStdString(runnerfix::builtProgram("wrenfold")), c.args);
        ASSERT_TRUE(p.waitForFinished(20000)) << c.usage;
        EXPECT_EQ(p.exitCode(), 2) << c.usage;
        EXPECT_EQ(p.readAllStandardError().toStdString(), std::string(c.usage) + "\n");
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    }
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

} // namespace runner_main_test
