#pragma once
// The runner's side of the channel "app/sensors": temperatures (hwmon and the thermal zones),
// fans from the SMC (with the fan cooling devices as a names-only fallback), and fan mode and
// speed writes, direct over the SMC or with administrator rights on a worker.
//
// The per-call lines of the SMC fan reading go to the category "wrenfold.sensors.smc", off
// by default (about ten per refresh); the other "[SensorPlugin]" lines always show.
#include <QFuture>
#include <QLoggingCategory>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>

#include "platform/helper_paths.h"
#include "platform/method_channel.h"
#include "services/system/system_monitor_service.h"

class PluginRegistry;
class SMCService;

Q_DECLARE_LOGGING_CATEGORY(lcSensorSmc)

// The outcome of a privileged fan write, carried as {"ok", "exitCode", "output", "cmd"}.
struct AdminResult {
    bool ok = false;
    int exitCode = 0;
    QString output;
    QString cmd;
    QVariantMap toMap() const;
};

// A fan write with administrator rights, through the root daemon: mode, and the speed when
// one is given. Blocks for seconds (daemon start, password prompt): workers only.
AdminResult setFanWithAdminDetailed(int64_t index, int64_t mode, std::optional<int64_t> rpm);

class SensorPlugin {
public:
    // Installs the channel's handler ("register" is a C++ keyword).
    static void registerWith(PluginRegistry &registry);
    static void install();
    static void uninstall();

    // Tests: the folders read for temperatures and cooling devices (default: the service's
    // roots), and the privileged writer (default: setFanWithAdminDetailed).
    static void setRoots(std::optional<SysRoots> roots);
    using AdminWriter = std::function<AdminResult(int64_t index, int64_t mode, std::optional<int64_t> rpm)>;
    static void setAdminWriter(AdminWriter writer);

    // Tests: the helper's and daemon's paths (default: HelperPaths::system()) and the uid a
    // daemon's socket peer must have (default: 0, the root daemon).
    static void setHelperPaths(std::optional<HelperPaths> paths);
    static void setDaemonOwner(std::optional<uid_t> uid);

    static QFuture<QVariant> handle(const MethodCall &call);

    // The daemon's side of a privileged write (all block their caller).
    static std::pair<bool, QString> ensureDaemonRunning();
    static bool trySpawnDaemonViaHelper(const QString &exec, const QString &sock, uint32_t uid);
    // One answer of at most 255 bytes, cut at a zero byte and trimmed; absent when no daemon
    // of the expected owner answered.
    static std::optional<QString> sendDaemonCommand(const QString &command);
    // Standard output and error merged; -1 with the start error.
    static std::pair<int, QString> runSimpleProcess(const QString &program, const QStringList &arguments);
    static QString daemonSocketPath();

    static QVariantList readTemperatures();
    static QVariantList readFansSMC();
    static QVariantList readFansViaIOHID();
    static int64_t readSMCNumber(SMCService &smc, const std::string &key);
    static bool setFanMode(int64_t index, int64_t mode);
    static bool setFanSpeed(int64_t index, int64_t rpm);

    // A decoded number as a whole one: toward zero, 0 when not finite, held within 64 bits.
    static int64_t wholeNumber(double value);
    // The shortest decimal form with at least one fraction digit ("1200.0").
    static std::string shortestDecimal(double value);
};
