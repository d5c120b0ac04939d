// The system monitor reads texts it does not control: the macOS tools' output (top, sysctl,
// vm_stat, memory_pressure, pmset, ioreg) and the files of /proc and /sys. No reader may
// crash, and the records keep their bounds: used memory within 0 and the total, application
// memory never below 0, at most the three hardware keys.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fuzz_input.h"
#include "services/system/linux_system_readers.h"
#include "services/system/system_tool_parsers.h"

namespace {

void put(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    SystemTools::cpuFromTop(text);
    const qint64 total = SystemTools::memsize(text);
    for (const qint64 t : {total, qint64(1) << 34}) {
        if (t < 0) continue;
        const MemoryStats m = SystemTools::memoryFromVmStat(t, text, SystemTools::pressureFromMemoryPressure(text));
        fuzz::require(m.usedBytes >= 0 && m.usedBytes <= t);
        fuzz::require(m.appBytes >= 0);
    }
    SystemTools::batteryFromPmset(text);
    SystemTools::cycleCountFromIoreg(text);
    SystemTools::thermalFromPmset(text);
    fuzz::require(SystemTools::hardwareFromSysctl(text).size() <= 3);
    SystemTools::fansFromIoreg(text);

    // The same bytes as every file the Linux readers open.
    static QTemporaryDir dir;
    const SysRoots roots{dir.path() + QStringLiteral("/proc"), dir.path() + QStringLiteral("/sys")};
    const QByteArray bytes = fuzz::bytesOf(data, size);
    for (const char *file : {"/proc/stat", "/proc/meminfo", "/proc/cpuinfo", "/sys/class/dmi/id/product_name",
                             "/sys/class/power_supply/BAT0/status", "/sys/class/power_supply/BAT0/energy_now",
                             "/sys/class/power_supply/BAT0/power_now", "/sys/class/thermal/cooling_device0/cur_state",
                             "/sys/class/thermal/thermal_zone0/temp", "/sys/class/hwmon/hwmon0/temp1_input",
                             "/sys/class/hwmon/hwmon0/fan1_input"})
        put(dir.path() + QLatin1String(file), bytes);
    put(dir.path() + QStringLiteral("/sys/class/power_supply/BAT0/type"), "Battery\n");
    put(dir.path() + QStringLiteral("/sys/class/thermal/cooling_device0/type"), "Processor\n");
    put(dir.path() + QStringLiteral("/sys/class/thermal/cooling_device0/max_state"), "10\n");
    LinuxSystem::cpuSample(roots);
    if (const auto m = LinuxSystem::memory(roots)) fuzz::require(m->usedBytes >= 0 && m->usedBytes <= m->totalBytes);
    LinuxSystem::battery(roots);
    LinuxSystem::thermalPressure(roots);
    LinuxSystem::hardware(roots);
    for (const QVariantMap &t : LinuxSystem::temperatures(roots)) {
        const double v = t.value(QStringLiteral("value")).toDouble();
        fuzz::require(v > 0 && v < 150);
    }
    LinuxSystem::hwmonFans(roots);
    return 0;
}
