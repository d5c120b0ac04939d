#include "services/system/system_monitor_service.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>

#include "platform/process_runner.h"

namespace {

// Apple sensor names, then the hwmon drivers of Intel and AMD processors.
const QStringList kCpuSensorWords = {QStringLiteral("pacc"),     QStringLiteral("eacc"),    QStringLiteral("cpu"),
                                     QStringLiteral("pmu tdie"), QStringLiteral("pcore"),   QStringLiteral("ecore"),
                                     QStringLiteral("coretemp"), QStringLiteral("k10temp"), QStringLiteral("zenpower")};
const QStringList kGpuSensorWords = {QStringLiteral("gpu"), QStringLiteral("nouveau"), QStringLiteral("radeon")};

// The writer run with administrator rights: pairs of path and value as arguments, so that no
// value ever becomes part of the script.
const QString kWriterScript = QStringLiteral("while [ $# -gt 1 ]; do printf '%s\\n' \"$2\" > \"$1\" || exit 1; shift 2; done");
constexpr int kAdminTimeoutMs = 120000;

std::optional<QByteArray> readFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

std::optional<qint64> readInteger(const QString &path) {
    if (path.isEmpty()) return std::nullopt;
    const auto bytes = readFile(path);
    if (!bytes) return std::nullopt;
    bool ok = false;
    const qint64 v = bytes->trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

QString readText(const QString &path) {
    const auto bytes = readFile(path);
    return bytes ? QString::fromUtf8(bytes->trimmed()) : QString();
}

bool containsAny(const QString &lowered, const QStringList &words) {
    return std::any_of(words.begin(), words.end(), [&](const QString &w) { return lowered.contains(w); });
}

bool counts(double v) { return v > 0 && v <= 150; }

// hwmon folders in numeric order (hwmon2 before hwmon10).
QStringList hwmonDirs(const QString &root) {
    QDir dir(root);
    QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int na = QStringView(a).mid(5).toInt(), nb = QStringView(b).mid(5).toInt();
        return na != nb ? na < nb : a < b;
    });
    QStringList out;
    for (const QString &n : names) out << dir.filePath(n);
    return out;
}

// Sensor numbers N of the files "<prefix>N_input" of a folder, in numeric order.
QList<int> sensorNumbers(const QString &folder, const QString &prefix) {
    static const QRegularExpression re(QStringLiteral("^([a-z]+)(\\d+)_input$"));
    QList<int> out;
    for (const QString &f : QDir(folder).entryList(QDir::Files | QDir::System)) {
        const auto m = re.match(f);
        if (m.hasMatch() && m.captured(1) == prefix) out << m.captured(2).toInt();
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool writeAll(const QString &path, const QString &value) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return false;
    const QByteArray bytes = value.toUtf8() + '\n';
    return f.write(bytes) == bytes.size() && f.flush();
}

} // namespace

SystemMonitorService::SystemMonitorService() : SystemMonitorService(Paths{}) {}
SystemMonitorService::SystemMonitorService(Paths paths) : m_paths(std::move(paths)) {}
SystemMonitorService::~SystemMonitorService() = default;

SystemMonitorService &SystemMonitorService::instance() {
    static SystemMonitorService *service = new SystemMonitorService();
    return *service;
}

void SystemMonitorService::setAdminCommand(QStringList prefix) { m_adminPrefix = std::move(prefix); }

bool SystemMonitorService::isCpuSensor(const QString &name) { return containsAny(name.toLower(), kCpuSensorWords); }

bool SystemMonitorService::isGpuSensor(const QString &name) {
    return !isCpuSensor(name) && containsAny(name.toLower(), kGpuSensorWords);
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

// ---- CPU and memory ----------------------------------------------------------------------

std::optional<SystemMonitorService::CpuSample> SystemMonitorService::readCpuSample() const {
    const auto bytes = readFile(m_paths.proc + QStringLiteral("/stat"));
    if (!bytes) return std::nullopt;
    const QByteArray first = bytes->left(bytes->indexOf('\n'));
    const QList<QByteArray> parts = first.simplified().split(' ');
    if (parts.size() < 5 || parts[0] != "cpu") return std::nullopt;
    // user nice system idle iowait irq softirq steal (guest time is already in user)
    quint64 v[8] = {};
    for (int i = 0; i < 8 && i + 1 < parts.size(); ++i) v[i] = parts[i + 1].toULongLong();
    CpuSample s;
    s.busyUser = v[0] + v[1];
    s.busySys = v[2] + v[5] + v[6];
    s.idle = v[3] + v[4];
    s.total = s.busyUser + s.busySys + s.idle + v[7];
    return s;
}

QFuture<std::optional<CpuStats>> SystemMonitorService::getCpuUsage() {
    return QtConcurrent::run([this]() -> std::optional<CpuStats> {
        std::optional<CpuSample> before;
        {
            QMutexLocker lock(&m_cpuMutex);
            before = m_lastCpu;
        }
        std::optional<CpuSample> now = readCpuSample();
        if (!now) return std::nullopt;
        if (!before || now->total <= before->total) {
            before = now;
            QThread::msleep(250);
            now = readCpuSample();
            if (!now) return std::nullopt;
        }
        {
            QMutexLocker lock(&m_cpuMutex);
            m_lastCpu = now;
        }
        if (now->total <= before->total) return std::nullopt;
        const double total = double(now->total - before->total);
        auto share = [&](quint64 a, quint64 b) { return a >= b ? 100.0 * double(a - b) / total : 0.0; };
        return CpuStats{share(now->busyUser, before->busyUser), share(now->busySys, before->busySys),
                        share(now->idle, before->idle)};
    });
}

QFuture<std::optional<MemoryStats>> SystemMonitorService::getMemoryStats() {
    const QString path = m_paths.proc + QStringLiteral("/meminfo");
    return QtConcurrent::run([path]() -> std::optional<MemoryStats> {
        const auto bytes = readFile(path);
        if (!bytes) return std::nullopt;
        std::optional<quint64> total, available;
        for (const QByteArray &line : bytes->split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() < 2) continue;
            bool ok = false;
            const quint64 kib = parts[1].toULongLong(&ok);
            if (!ok) continue;
            if (parts[0] == "MemTotal:")
                total = kib * 1024;
            else if (parts[0] == "MemAvailable:")
                available = kib * 1024;
        }
        if (!total || !available) return std::nullopt;
        const quint64 used = *available >= *total ? 0 : *total - *available;
        return MemoryStats{*total, used};
    });
}

// ---- sensors -----------------------------------------------------------------------------

QFuture<bool> SystemMonitorService::hasNativeSensors() {
    const QString root = m_paths.hwmon;
    return QtConcurrent::run([root] {
        for (const QString &dir : hwmonDirs(root))
            if (!sensorNumbers(dir, QStringLiteral("temp")).isEmpty() || !sensorNumbers(dir, QStringLiteral("fan")).isEmpty())
                return true;
        return false;
    });
}

QFuture<QList<TemperatureReading>> SystemMonitorService::readNativeTemperatures() {
    const QString root = m_paths.hwmon;
    return QtConcurrent::run([root] {
        QList<TemperatureReading> out;
        for (const QString &dir : hwmonDirs(root)) {
            const QString chip = readText(dir + QStringLiteral("/name"));
            for (int n : sensorNumbers(dir, QStringLiteral("temp"))) {
                const QString base = dir + QStringLiteral("/temp%1").arg(n);
                const auto milli = readInteger(base + QStringLiteral("_input"));
                if (!milli) continue; // a sensor that does not answer right now
                QString label = readText(base + QStringLiteral("_label"));
                if (label.isEmpty()) label = QStringLiteral("temp%1").arg(n);
                out.append({chip.isEmpty() ? label : chip + QLatin1Char(' ') + label, double(*milli) / 1000.0});
            }
        }
        return out;
    });
}

QList<SystemMonitorService::Fan> SystemMonitorService::scanFans() const {
    QList<Fan> out;
    for (const QString &dir : hwmonDirs(m_paths.hwmon)) {
        for (int n : sensorNumbers(dir, QStringLiteral("fan"))) {
            const QString base = dir + QStringLiteral("/fan%1").arg(n);
            auto existing = [](const QString &p) { return QFile::exists(p) ? p : QString(); };
            Fan fan;
            fan.files.input = base + QStringLiteral("_input");
            fan.files.min = existing(base + QStringLiteral("_min"));
            fan.files.max = existing(base + QStringLiteral("_max"));
            fan.files.target = existing(base + QStringLiteral("_target"));
            fan.files.pwm = existing(dir + QStringLiteral("/pwm%1").arg(n));
            fan.files.pwmEnable = existing(dir + QStringLiteral("/pwm%1_enable").arg(n));
            FanInfo &info = fan.info;
            info.index = int(out.size());
            info.name = readText(base + QStringLiteral("_label"));
            if (info.name.isEmpty()) info.name = QStringLiteral("Fan %1").arg(info.index + 1);
            info.currentRpm = int(readInteger(fan.files.input).value_or(0));
            auto optionalInt = [](const QString &p) -> std::optional<int> {
                const auto v = readInteger(p);
                return v && *v > 0 ? std::optional<int>(int(*v)) : std::nullopt;
            };
            info.minRpm = optionalInt(fan.files.min);
            info.maxRpm = optionalInt(fan.files.max);
            info.targetRpm = optionalInt(fan.files.target);
            info.mode = readInteger(fan.files.pwmEnable).value_or(0) == 1 ? 1 : 0;
            out << fan;
        }
    }
    return out;
}

QFuture<QList<FanInfo>> SystemMonitorService::readNativeFans() {
    return QtConcurrent::run([this] {
        QList<FanInfo> out;
        for (const Fan &f : scanFans()) out << f.info;
        return out;
    });
}

// ---- fan writes --------------------------------------------------------------------------

std::optional<QList<SystemMonitorService::Write>> SystemMonitorService::modeWrites(int index, int mode) const {
    const QList<Fan> fans = scanFans();
    if (index < 0 || index >= fans.size() || fans[index].files.pwmEnable.isEmpty()) return std::nullopt;
    // hwmon: 1 is manual control, 2 the driver's automatic mode.
    return QList<Write>{{fans[index].files.pwmEnable, mode == 1 ? QStringLiteral("1") : QStringLiteral("2")}};
}

std::optional<QList<SystemMonitorService::Write>> SystemMonitorService::speedWrites(int index, int rpm) const {
    const QList<Fan> fans = scanFans();
    if (index < 0 || index >= fans.size() || rpm < 0) return std::nullopt;
    const Fan &fan = fans[index];
    QList<Write> writes;
    if (!fan.files.pwmEnable.isEmpty()) writes.append({fan.files.pwmEnable, QStringLiteral("1")});
    if (!fan.files.target.isEmpty()) {
        writes.append({fan.files.target, QString::number(rpm)});
    } else if (!fan.files.pwm.isEmpty()) {
        // Without a speed target the duty cycle (0–255) stands in, scaled to the fan's maximum.
        const int duty = fan.info.maxRpm ? std::clamp(int(std::lround(255.0 * rpm / *fan.info.maxRpm)), 0, 255) : 255;
        writes.append({fan.files.pwm, QString::number(duty)});
    } else {
        return std::nullopt;
    }
    return writes;
}

bool SystemMonitorService::writeDirect(const std::optional<QList<Write>> &writes) {
    if (!writes) return false;
    for (const Write &w : *writes)
        if (!writeAll(w.path, w.value)) return false;
    return true;
}

AdminWriteResult SystemMonitorService::writeAdmin(const std::optional<QList<Write>> &writes, const QStringList &prefix) {
    AdminWriteResult r;
    if (!writes) {
        r.exitCode = -100;
        r.output = QStringLiteral("Fan ini tidak bisa diatur.");
        return r;
    }
    QStringList args{QStringLiteral("-c"), kWriterScript, QStringLiteral("sh")};
    QStringList described;
    for (const Write &w : *writes) {
        args << w.path << w.value;
        described << w.path + QLatin1Char('=') + w.value;
    }
    const QString shell = QStringLiteral("/bin/sh");
    QString program = shell;
    if (!prefix.isEmpty()) {
        program = prefix.first();
        args = prefix.mid(1) + QStringList{shell} + args;
    }
    r.cmd = program + QLatin1Char(' ') + described.join(QLatin1Char(' '));
    ProcessOptions options;
    options.timeoutMs = kAdminTimeoutMs;
    const ProcessResult result = ProcessRunner::runSync(program, args, options);
    r.exitCode = result.exitCode;
    r.ok = result.ok();
    r.output = (result.stdErr.trimmed().isEmpty() ? result.stdOut : result.stdErr).trimmed();
    return r;
}

QFuture<bool> SystemMonitorService::setFanMode(int index, int mode) {
    return QtConcurrent::run([this, index, mode] { return writeDirect(modeWrites(index, mode)); });
}

QFuture<bool> SystemMonitorService::setFanSpeed(int index, int rpm) {
    return QtConcurrent::run([this, index, rpm] { return writeDirect(speedWrites(index, rpm)); });
}

QFuture<AdminWriteResult> SystemMonitorService::setFanModeAdmin(int index, int mode) {
    return QtConcurrent::run([this, index, mode, prefix = m_adminPrefix] { return writeAdmin(modeWrites(index, mode), prefix); });
}

QFuture<AdminWriteResult> SystemMonitorService::setFanSpeedAdmin(int index, int rpm) {
    return QtConcurrent::run([this, index, rpm, prefix = m_adminPrefix] { return writeAdmin(speedWrites(index, rpm), prefix); });
}
