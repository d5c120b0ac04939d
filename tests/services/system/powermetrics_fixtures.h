#pragma once
// What the powermetrics tests share: a bounded wait on the event loop, a machine with RAPL,
// hwmon, cpufreq and cooling-device files, and the printf lines that stand in for a sampler.
#include <QString>
#include <functional>

#include "support/await.h"
#include "support/machine_tree.h"

namespace pmfix {

using testawait::spinUntil;

// A machine whose sys tree has a package zone with its core and uncore subzones, two hwmon
// chips (one with a fan), two CPUs at 2.4 GHz and a processor cooling device at the given
// state of 10.
inline void writeMachine(const testsupport::MachineTree &m, int coolingState = 0) {
    m.write({{"sys/class/powercap/intel-rapl:0/name", "package-0\n"},
             {"sys/class/powercap/intel-rapl:0/energy_uj", "1000000\n"},
             {"sys/class/powercap/intel-rapl:0/max_energy_range_uj", "262143328850\n"},
             {"sys/class/powercap/intel-rapl:0:0/name", "core\n"},
             {"sys/class/powercap/intel-rapl:0:0/energy_uj", "500000\n"},
             {"sys/class/powercap/intel-rapl:0:1/name", "uncore\n"},
             {"sys/class/powercap/intel-rapl:0:1/energy_uj", "100000\n"},
             {"sys/class/hwmon/hwmon0/name", "coretemp\n"},
             {"sys/class/hwmon/hwmon0/temp1_input", "61000\n"},
             {"sys/class/hwmon/hwmon0/temp2_input", "64500\n"},
             {"sys/class/hwmon/hwmon1/name", "amdgpu\n"},
             {"sys/class/hwmon/hwmon1/temp1_input", "48000\n"},
             {"sys/class/hwmon/hwmon1/fan1_input", "2150\n"},
             {"sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "2400000\n"},
             {"sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq", "2400000\n"},
             {"sys/class/thermal/cooling_device0/type", "Processor\n"},
             {"sys/class/thermal/cooling_device0/cur_state", QByteArray::number(coolingState) + "\n"},
             {"sys/class/thermal/cooling_device0/max_state", "10\n"}});
}

// A shell line that prints `text` (printf escapes allowed) and then exits with `code`.
inline QString printfLine(const QString &text, int code = 0, const QString &errorText = {}) {
    QString line = QStringLiteral("printf '") + text + QStringLiteral("'");
    if (!errorText.isEmpty()) line += QStringLiteral("; printf '") + errorText + QStringLiteral("' >&2");
    return line + QStringLiteral("; exit %1").arg(code);
}

} // namespace pmfix
