#include "services/system/system_monitor_service.h"

#include <QDebug>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QtConcurrent>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/utils/async.h"
#include "platform/method_channel.h"
#include "services/system/linux_system_readers.h"
#include "services/system/system_tool_parsers.h"

namespace {

// Apple sensor names, then the hwmon drivers of Intel and AMD processors.
const QStringList kCpuSensorWords = {QStringLiteral("pacc"),     QStringLiteral("eacc"),    QStringLiteral("cpu"),
                                     QStringLiteral("pmu tdie"), QStringLiteral("pcore"),   QStringLiteral("ecore"),
                                     QStringLiteral("coretemp"), QStringLiteral("k10temp"), QStringLiteral("zenpower")};
const QStringList kGpuSensorWords = {QStringLiteral("gpu"), QStringLiteral("nouveau"), QStringLiteral("radeon")};

constexpr int kCpuSampleGapMs = 250;

MethodChannel sensors() { return MethodChannel(QStringLiteral("app/sensors")); }

bool containsAny(const QString &lowered, const QStringList &words) {
    return std::any_of(words.begin(), words.end(), [&](const QString &w) { return lowered.contains(w); });
}

bool counts(double v) { return v > 0 && v <= 150; }

bool isInteger(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isMap(const QVariant &v) { return v.typeId() == QMetaType::QVariantMap; }

// The tool path's runner, on the calling worker: absent when the program cannot start.
std::optional<ProcessResult> runTool(const QString &program, const QStringList &arguments, int timeoutMs) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return std::nullopt;
    QProcess proc;
    proc.start(path, arguments);
    if (!proc.waitForStarted(timeoutMs)) return std::nullopt;
    proc.closeWriteChannel();
    ProcessResult r;
    if (!proc.waitForFinished(timeoutMs)) {
        // The Part leaves the child running; a hung tool is stopped instead of left behind.
        proc.kill();
        proc.waitForFinished(2000);
        r.exitCode = 124;
        r.stdErr = QStringLiteral("timeout");
        return r;
    }
    r.stdOut = QString::fromUtf8(proc.readAllStandardOutput());
    r.stdErr = QString::fromUtf8(proc.readAllStandardError());
    r.exitCode = proc.exitStatus() == QProcess::CrashExit ? -1 : proc.exitCode();
    return r;
}

// The output of a run that succeeded.
std::optional<QString> succeeded(const std::optional<ProcessResult> &r) {
    if (!r || r->exitCode != 0) return std::nullopt;
    return r->stdOut;
}

QMutex g_rootsLock;
SysRoots g_defaultRoots;

} // namespace

// The last CPU sample of this reader.
struct SystemMonitorService::CpuMemory {
    QMutex lock;
    std::optional<LinuxSystem::CpuSample> last;
};



SystemMonitorService::Source SystemMonitorService::platformSource() {
#ifdef Q_OS_MACOS
    return Source::Tools;
#else
    return Source::Linux;
#endif
}

SystemMonitorService::SystemMonitorService() : SystemMonitorService(SysRoots{}) { m_followsDefault = true; }
SystemMonitorService::SystemMonitorService(SysRoots roots, Source source)
    : m_roots(std::move(roots)), m_source(source), m_cpu(std::make_shared<CpuMemory>()) {}
SystemMonitorService::~SystemMonitorService() = default;

SystemMonitorService &SystemMonitorService::instance() {
    static SystemMonitorService *service = new SystemMonitorService();
    return *service;
}

void SystemMonitorService::setDefaultRoots(SysRoots roots) {
    QMutexLocker lock(&g_rootsLock);
    g_defaultRoots = std::move(roots);
}

SysRoots SystemMonitorService::defaultRoots() {
    QMutexLocker lock(&g_rootsLock);
    return g_defaultRoots;
}

bool SystemMonitorService::isCpuSensor(const QString &name) { return containsAny(name.toLower(), kCpuSensorWords); }

bool SystemMonitorService::isGpuSensor(const QString &name) {
    return !isCpuSensor(name) && containsAny(name.toLower(), kGpuSensorWords);
}

QList<TemperatureReading> SystemMonitorService::temperatureReadings(const QList<QVariantMap> &maps) {
    QList<TemperatureReading> out;
    for (const QVariantMap &m : maps) {
        bool ok = false;
        const double v = m.value(QStringLiteral("value")).toDouble(&ok);
        if (ok) out.append({m.value(QStringLiteral("name")).toString(), v});
    }
    return out;
}

std::optional<double> SystemMonitorService::hottestCpu(const QList<TemperatureReading> &readings) {
    std::optional<double> best;
    for (const auto &r : readings)
        if (counts(r.value) && isCpuSensor(r.name) && (!best || r.value > *best)) best = r.value;
    return best;
}

std::optional<double> SystemMonitorService::hottestGpu(const QList<TemperatureReading> &readings) {
    std::optional<double> best;
    for (const auto &r : readings)
        if (counts(r.value) && isGpuSensor(r.name) && (!best || r.value > *best)) best = r.value;
    return best;
}

// ---- statistics --------------------------------------------------------------------------

QFuture<ProcessResult> SystemMonitorService::_run(const QString &program, const QStringList &arguments, int timeoutMs) {
    return QtConcurrent::run([program, arguments, timeoutMs] {
        const std::optional<ProcessResult> r = runTool(program, arguments, timeoutMs);
        if (!r) throw AppException(QStringLiteral("Cannot start ") + program);
        return *r;
    });
}

QFuture<std::optional<CpuStats>> SystemMonitorService::getCpuUsage() {
    if (m_source == Source::Tools)
        return QtConcurrent::run([t = toolTimeout(5000)] {
            const auto out = succeeded(runTool(QStringLiteral("top"), {"-l", "1", "-n", "0"}, t));
            return out ? SystemTools::cpuFromTop(*out) : std::nullopt;
        });
    return QtConcurrent::run([roots = roots(), cpu = m_cpu]() -> std::optional<CpuStats> {
        const auto before = LinuxSystem::cpuSample(roots);
        if (!before) return std::nullopt;
        QThread::msleep(kCpuSampleGapMs);
        const auto after = LinuxSystem::cpuSample(roots);
        if (!after) return std::nullopt;
        QMutexLocker lock(&cpu->lock);
        std::optional<CpuStats> share = LinuxSystem::cpuShare(*before, *after);
        // A counter that did not move between the two samples (a frozen fixture): the share
        // since the previous reading.
        if (!share && cpu->last) share = LinuxSystem::cpuShare(*cpu->last, *after);
        cpu->last = after;
        return share;
    });
}

QFuture<std::optional<MemoryStats>> SystemMonitorService::getMemoryStats() {
    if (m_source == Source::Tools)
        return QtConcurrent::run([t = toolTimeout(3000)]() -> std::optional<MemoryStats> {
            const auto total = succeeded(runTool(QStringLiteral("sysctl"), {"-n", "hw.memsize"}, t));
            if (!total) return std::nullopt;
            const qint64 bytes = SystemTools::memsize(*total);
            if (bytes == 0) return std::nullopt;
            const auto vm = succeeded(runTool(QStringLiteral("vm_stat"), {}, t));
            if (!vm) return std::nullopt;
            const auto pressure = succeeded(runTool(QStringLiteral("memory_pressure"), {}, t));
            return SystemTools::memoryFromVmStat(bytes, *vm,
                                                 pressure ? SystemTools::pressureFromMemoryPressure(*pressure) : std::nullopt);
        });
    return QtConcurrent::run([roots = roots()] { return LinuxSystem::memory(roots); });
}

QFuture<std::optional<BatteryStats>> SystemMonitorService::getBattery() {
    if (m_source == Source::Tools)
        return QtConcurrent::run([t = toolTimeout(3000)]() -> std::optional<BatteryStats> {
            const auto pmset = succeeded(runTool(QStringLiteral("pmset"), {"-g", "batt"}, t));
            if (!pmset) return std::nullopt;
            std::optional<BatteryStats> b = SystemTools::batteryFromPmset(*pmset);
            if (!b) return std::nullopt;
            if (const auto ioreg = succeeded(runTool(QStringLiteral("ioreg"), {"-r", "-n", "AppleSmartBattery", "-d", "1"}, t)))
                b->cycleCount = SystemTools::cycleCountFromIoreg(*ioreg);
            return b;
        });
    return QtConcurrent::run([roots = roots()] { return LinuxSystem::battery(roots); });
}

QFuture<ThermalPressure> SystemMonitorService::getThermalPressure() {
    if (m_source == Source::Tools)
        return QtConcurrent::run([t = toolTimeout(5000)] {
            const auto out = succeeded(runTool(QStringLiteral("pmset"), {"-g", "therm"}, t));
            return out ? SystemTools::thermalFromPmset(*out) : ThermalPressure::unknown;
        });
    return QtConcurrent::run([roots = roots()] { return LinuxSystem::thermalPressure(roots); });
}

QFuture<QMap<QString, QString>> SystemMonitorService::getHardwareInfo() {
    if (m_source == Source::Tools)
        return QtConcurrent::run([t = toolTimeout(3000)] {
            const auto out =
                succeeded(runTool(QStringLiteral("sysctl"), {"-n", "hw.model", "hw.ncpu", "machdep.cpu.brand_string"}, t));
            return out ? SystemTools::hardwareFromSysctl(*out) : QMap<QString, QString>();
        });
    return QtConcurrent::run([roots = roots()] { return LinuxSystem::hardware(roots); });
}

namespace {
std::atomic<int> g_appleSiliconOverride{-1};
} // namespace

QFuture<bool> SystemMonitorService::isAppleSilicon() {
    static const bool arm = QSysInfo::currentCpuArchitecture() == QLatin1String("arm64");
    const int forced = g_appleSiliconOverride.load();
    return async::ready(forced < 0 ? arm : forced == 1);
}

void SystemMonitorService::setAppleSiliconForTests(std::optional<bool> arm) {
    g_appleSiliconOverride.store(arm ? int(*arm) : -1);
}

// ---- the runner's sensor channel ---------------------------------------------------------

QFuture<bool> SystemMonitorService::hasNativeSensors() {
    return sensors()
        .invokeMethod(QStringLiteral("ping"))
        .then([](const QVariant &answer) {
            return answer.typeId() == QMetaType::QString && answer.toString() == QLatin1String("pong");
        })
        .onFailed([] { return false; });
}

QFuture<QList<QVariantMap>> SystemMonitorService::readNativeTemperatures() {
    return sensors()
        .invokeMethod(QStringLiteral("getTemperatures"))
        .then([](const QVariant &answer) {
            QList<QVariantMap> out;
            for (const QVariant &entry : answer.toList())
                if (isMap(entry)) out << entry.toMap();
            return out;
        })
        .onFailed([] { return QList<QVariantMap>(); });
}

std::optional<QList<FanInfo>> SystemMonitorService::fansFromAnswer(const QVariant &answer) {
    QList<FanInfo> out;
    for (const QVariant &entry : answer.toList()) {
        if (!isMap(entry)) continue;
        const QVariantMap m = entry.toMap();
        const int n = int(out.size());
        bool wrongType = false;
        auto integer = [&](const char *key) -> std::optional<int> {
            const QVariant v = m.value(QLatin1String(key));
            if (!v.isValid()) return std::nullopt;
            if (!isInteger(v)) {
                wrongType = true;
                return std::nullopt;
            }
            return int(std::clamp<qint64>(v.toLongLong(), INT_MIN, INT_MAX));
        };
        FanInfo f;
        f.index = integer("index").value_or(n);
        const QVariant name = m.value(QStringLiteral("name"));
        if (name.isValid() && name.typeId() != QMetaType::QString) return std::nullopt;
        f.name = name.toString().isEmpty() ? QStringLiteral("Fan %1").arg(n + 1) : name.toString();
        f.currentRpm = integer("currentRpm").value_or(0);
        f.minRpm = integer("minRpm");
        f.maxRpm = integer("maxRpm");
        f.targetRpm = integer("targetRpm");
        f.mode = integer("mode").value_or(0);
        if (wrongType) return std::nullopt;
        out << f;
    }
    return out;
}

QFuture<QList<FanInfo>> SystemMonitorService::readNativeFans() {
    return sensors()
        .invokeMethod(QStringLiteral("getFans"))
        .then([](const QVariant &answer) { return fansFromAnswer(answer).value_or(QList<FanInfo>()); })
        .onFailed([] { return QList<FanInfo>(); });
}

QFuture<QList<FanInfo>> SystemMonitorService::getFans() {
    if (m_source == Source::Tools)
        return QtConcurrent::run([t = toolTimeout(5000)] {
            const auto out = succeeded(runTool(QStringLiteral("ioreg"), {"-r", "-c", "AppleSMC", "-d", "1"}, t));
            return out ? _parseFansFromIoreg(*out) : QList<FanInfo>();
        });
    return QtConcurrent::run([roots = roots()] { return LinuxSystem::hwmonFans(roots); });
}

QList<FanInfo> SystemMonitorService::_parseFansFromIoreg(const QString &text) { return SystemTools::fansFromIoreg(text); }

AdminWriteResult SystemMonitorService::_parseAdminResult(const QVariant &answer) {
    AdminWriteResult r;
    if (!isMap(answer)) {
        r.exitCode = -99;
        r.output = QStringLiteral("unexpected result");
        return r;
    }
    const QVariantMap m = answer.toMap();
    const QVariant ok = m.value(QStringLiteral("ok")), code = m.value(QStringLiteral("exitCode"));
    r.ok = ok.typeId() == QMetaType::Bool && ok.toBool();
    r.exitCode = isInteger(code) ? code.toInt() : -99;
    r.output = m.value(QStringLiteral("output")).typeId() == QMetaType::QString ? m.value(QStringLiteral("output")).toString()
                                                                                 : QString();
    r.cmd = m.value(QStringLiteral("cmd")).typeId() == QMetaType::QString ? m.value(QStringLiteral("cmd")).toString() : QString();
    return r;
}

namespace {

QFuture<bool> directWrite(const QString &method, const QVariantMap &args) {
    return sensors()
        .invokeMethod(method, args)
        .then([](const QVariant &answer) { return answer.typeId() == QMetaType::Bool && answer.toBool(); })
        .onFailed([] { return false; });
}

QFuture<AdminWriteResult> adminWrite(const QString &method, const QVariantMap &args) {
    auto failed = [](const QString &text) {
        AdminWriteResult r;
        r.exitCode = -100;
        r.output = text;
        return r;
    };
    return sensors()
        .invokeMethod(method, args)
        .then([](const QVariant &answer) { return SystemMonitorService::_parseAdminResult(answer); })
        .onFailed([failed](const AppException &e) { return failed(e.message()); })
        .onFailed([failed](const std::exception &e) { return failed(QString::fromUtf8(e.what())); });
}

} // namespace

QFuture<bool> SystemMonitorService::setFanMode(int index, int mode) {
    return directWrite(QStringLiteral("setFanMode"), {{QStringLiteral("index"), index}, {QStringLiteral("mode"), mode}});
}

QFuture<bool> SystemMonitorService::setFanSpeed(int index, int rpm) {
    return directWrite(QStringLiteral("setFanSpeed"), {{QStringLiteral("index"), index}, {QStringLiteral("rpm"), rpm}});
}

QFuture<AdminWriteResult> SystemMonitorService::setFanModeAdmin(int index, int mode) {
    return adminWrite(QStringLiteral("setFanModeAdmin"), {{QStringLiteral("index"), index}, {QStringLiteral("mode"), mode}});
}

QFuture<AdminWriteResult> SystemMonitorService::setFanSpeedAdmin(int index, int rpm) {
    return adminWrite(QStringLiteral("setFanSpeedAdmin"), {{QStringLiteral("index"), index}, {QStringLiteral("rpm"), rpm}});
}
