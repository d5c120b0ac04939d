#include "runner_main.h"

#include <memory>
#include <vector>

#include "hwmon_key_store.h"
#include "number_reading.h"
#include "smc_daemon.h"
#include "smc_service.h"
#include "soft_smc_transport.h"

const char *const kSmcSocketFolder = "/tmp";
const char *const kHwmonRoot = "/sys/class/hwmon";

namespace {
const char *const kDaemonUsage = "usage: --smc-daemon SOCKET_PATH USER_UID";
const char *const kFanSetUsage = "usage: --smc-fan-set INDEX MODE [RPM_HEX]";
const char *const kWriteUsage = "usage: --smc-write KEY HEXBYTES";

int finish(bool ok, const RunnerEnv &env) {
    env.out(ok ? "OK" : "FAIL");
    return ok ? 0 : 1;
}
} // namespace

RunnerEnv productionRunnerEnv() {
    SMCService &service = SMCService::shared();
    service.setTransport(std::make_shared<SoftSmcTransport>(std::make_shared<HwmonKeyStore>(kHwmonRoot)));
    RunnerEnv env;
    env.socketFolder = kSmcSocketFolder;
    env.service = &service;
    return env;
}

std::optional<uint32_t> acceptedDaemonUid(const std::string &path, const std::string &uidText, const std::string &socketFolder) {
    const std::optional<uint32_t> uid = readUint32(uidText);
    if (!uid || path != socketFolder + "/wrenfold-smc-" + std::to_string(*uid) + ".sock") return std::nullopt;
    return uid;
}

int handleSMCFanSetCLI(int64_t index, int64_t mode, const std::string &rpmHex, const RunnerEnv &env) {
    SMCService &smc = *env.service;
    // Only a fan the SMC lists: the key text is cut to four characters, so index 10 or -1
    // would write another key.
    if (!smc.open() || !fanIndexListed(index, smc)) return finish(false, env);
    const std::string fan = "F" + std::to_string(index);
    bool ok = smc.writeKey(fan + "Md", {uint8_t(mode > 0 ? 1 : 0)});
    if (mode == 1 && !rpmHex.empty()) ok = smc.writeKey(fan + "Tg", parseHex(rpmHex)) && ok;
    return finish(ok, env);
}

int handleSMCWriteCLI(const std::string &key, const std::string &hex, const RunnerEnv &env) {
    return finish(env.service->writeKey(key, parseHex(hex)), env);
}

int runnerMain(int argc, char **argv, const RunnerEnv &env) {
    const std::vector<std::string> args(argv, argv + argc);
    const std::string mode = args.size() >= 2 ? args[1] : "";
    const auto usage = [&env](const char *line) {
        env.err(line);
        return 2;
    };
    if (mode == "--smc-daemon") {
        if (args.size() < 4) return usage(kDaemonUsage);
        const std::optional<uint32_t> uid = acceptedDaemonUid(args[2], args[3], env.socketFolder);
        if (!uid) return usage(kDaemonUsage);
        DaemonConfig config;
        config.socketPath = args[2];
        config.userUid = *uid;
        config.service = env.service;
        config.stopFd = env.daemonStopFd;
        config.err = env.err;
        if (env.daemonSocketCall) config.socketCall = env.daemonSocketCall;
        if (env.daemonListenCall) config.listenCall = env.daemonListenCall;
        return runSMCDaemon(config);
    }
    if (mode == "--smc-fan-set") {
        if (args.size() < 4) return usage(kFanSetUsage);
        return handleSMCFanSetCLI(readInt64OrZero(args[2]), readInt64OrZero(args[3]), args.size() > 4 ? args[4] : "", env);
    }
    if (mode == "--smc-write") {
        if (args.size() < 4) return usage(kWriteUsage);
        return handleSMCWriteCLI(args[2], args[3], env);
    }
    if (env.startApplication) return env.startApplication(argc, argv);
    for (const char *line : {kDaemonUsage, kFanSetUsage, kWriteUsage}) env.err(line);
    return 2;
}
