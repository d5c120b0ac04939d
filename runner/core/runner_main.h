#pragma once
// The runner's entry: the mode is chosen by the first argument before anything else starts.
//   --smc-daemon SOCKET_PATH USER_UID   the root SMC daemon
//   --smc-fan-set INDEX MODE [RPM_HEX]  one fan write, "OK" or "FAIL"
//   --smc-write KEY HEXBYTES            one key write, "OK" or "FAIL"
//   anything else                       the application (all arguments passed on)
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "line_sink.h"

class SMCService;

struct RunnerEnv {
    // Where daemon sockets may live; "/tmp" in the products, a test folder in the test runner.
    std::string socketFolder = "/tmp";
    SMCService *service = nullptr;
    LineSink out = stdoutLines();
    LineSink err = stderrLines();
    // Application mode; absent in a build that has no window (the dispatcher then answers
    // with the usage lines).
    std::function<int(int argc, char **argv)> startApplication;
    // Tests only: passed on to the daemon (see DaemonConfig).
    int daemonStopFd = -1;
    int (*daemonSocketCall)(int, int, int) = nullptr;
    int (*daemonListenCall)(int, int) = nullptr;
};

// Compiled into the products: a root process never takes a folder from its environment.
extern const char *const kSmcSocketFolder; // "/tmp"
extern const char *const kHwmonRoot;       // "/sys/class/hwmon"

// The products' environment: SMCService::shared() over the hwmon store on kHwmonRoot.
RunnerEnv productionRunnerEnv();

// Returns the process's exit code.
int runnerMain(int argc, char **argv, const RunnerEnv &env);

int handleSMCFanSetCLI(int64_t index, int64_t mode, const std::string &rpmHex, const RunnerEnv &env);
int handleSMCWriteCLI(const std::string &key, const std::string &hex, const RunnerEnv &env);

// The user id when `path` is exactly folder + "/wrenfold-smc-" + uid + ".sock"; absent for a
// uid text that does not read or any other path.
std::optional<uint32_t> acceptedDaemonUid(const std::string &path, const std::string &uidText, const std::string &socketFolder);
