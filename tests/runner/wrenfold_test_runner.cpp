// The runner's dispatcher for tests: its socket folder and key store come from the environment,
// which the products never read. Nothing installs it.
//   WF_TEST_SOCKET_DIR    the folder daemon sockets must lie in (required)
//   WF_TEST_HWMON_ROOT    a fixture hwmon tree, or
//   WF_TEST_MEMORY_STORE  a MemoryKeyStore JSON file
//   WF_TEST_FAIL          "socket" or "listen": that daemon start step fails
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "hwmon_key_store.h"
#include "memory_key_store.h"
#include "runner_main.h"
#include "smc_service.h"
#include "soft_smc_transport.h"

namespace {
int refuseSocket(int, int, int) {
    errno = EMFILE;
    return -1;
}
int refuseListen(int, int) {
    errno = EADDRINUSE;
    return -1;
}

std::string envText(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

int startApplication(int, char **) {
    stdoutLines()("application");
    return 0;
}
} // namespace

int main(int argc, char *argv[]) {
    RunnerEnv env;
    env.socketFolder = envText("WF_TEST_SOCKET_DIR");
    if (env.socketFolder.empty()) {
        stderrLines()("wrenfold_test_runner: WF_TEST_SOCKET_DIR is not set");
        return 3;
    }
    std::shared_ptr<SmcKeyStore> store;
    if (const std::string file = envText("WF_TEST_MEMORY_STORE"); !file.empty()) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        std::optional<MemoryKeyStore> memory = MemoryKeyStore::fromJson(text.str(), &error);
        if (!memory) {
            stderrLines()("wrenfold_test_runner: " + file + ": " + error);
            return 3;
        }
        store = std::make_shared<MemoryKeyStore>(std::move(*memory));
    } else {
        const std::string root = envText("WF_TEST_HWMON_ROOT");
        store = std::make_shared<HwmonKeyStore>(root.empty() ? std::string("/nonexistent-hwmon") : root);
    }
    SMCService &service = SMCService::shared();
    service.setTransport(std::make_shared<SoftSmcTransport>(store));
    env.service = &service;
    env.startApplication = startApplication;
    const std::string fail = envText("WF_TEST_FAIL");
    if (fail == "socket") env.daemonSocketCall = refuseSocket;
    if (fail == "listen") env.daemonListenCall = refuseListen;
    return runnerMain(argc, argv, env);
}
