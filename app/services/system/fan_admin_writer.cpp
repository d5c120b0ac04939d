#include "services/system/fan_admin_writer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "platform/process_runner.h"
#include "services/system/linux_system_readers.h"

namespace {

// Pairs of path and value as arguments.
const QString kWriterScript = QStringLiteral("while [ $# -gt 1 ]; do printf '%s\\n' \"$2\" > \"$1\" || exit 1; shift 2; done");
constexpr int kAdminTimeoutMs = 120000;

QString existing(const QString &path) { return QFile::exists(path) ? path : QString(); }

} // namespace

FanAdminWriter::FanAdminWriter(QString hwmonRoot, QStringList prefix) : m_root(std::move(hwmonRoot)), m_prefix(std::move(prefix)) {}

QList<FanAdminWriter::FanFiles> FanAdminWriter::scan() const {
    static const QRegularExpression re(QStringLiteral("^fan(\\d+)_input$"));
    QList<FanFiles> out;
    for (const QString &dir : LinuxSystem::numberedEntries(m_root, QStringLiteral("hwmon"))) {
        QList<int> numbers;
        for (const QString &f : QDir(dir).entryList(QDir::Files | QDir::System))
            if (const auto m = re.match(f); m.hasMatch()) numbers << m.captured(1).toInt();
        std::sort(numbers.begin(), numbers.end());
        for (int n : numbers) {
            FanFiles files;
            const QString base = dir + QStringLiteral("/fan%1").arg(n);
            files.target = existing(base + QStringLiteral("_target"));
            files.pwm = existing(dir + QStringLiteral("/pwm%1").arg(n));
            files.pwmEnable = existing(dir + QStringLiteral("/pwm%1_enable").arg(n));
            QFile max(base + QStringLiteral("_max"));
            if (max.open(QIODevice::ReadOnly)) {
                bool ok = false;
                const int v = max.readAll().trimmed().toInt(&ok);
                if (ok && v > 0) files.maxRpm = v;
            }
            out << files;
        }
    }
    return out;
}

std::optional<QList<FanAdminWriter::Write>> FanAdminWriter::modeWrites(int index, int mode) const {
    const QList<FanFiles> fans = scan();
    if (index < 0 || index >= fans.size() || fans[index].pwmEnable.isEmpty()) return std::nullopt;
    // hwmon: 1 is manual control, 2 the driver's automatic mode.
    return QList<Write>{{fans[index].pwmEnable, mode == 1 ? QStringLiteral("1") : QStringLiteral("2")}};
}

std::optional<QList<FanAdminWriter::Write>> FanAdminWriter::speedWrites(int index, int rpm) const {
    const QList<FanFiles> fans = scan();
    if (index < 0 || index >= fans.size() || rpm < 0) return std::nullopt;
    const FanFiles &fan = fans[index];
    QList<Write> writes;
    if (!fan.pwmEnable.isEmpty()) writes.append({fan.pwmEnable, QStringLiteral("1")});
    if (!fan.target.isEmpty()) {
        writes.append({fan.target, QString::number(rpm)});
    } else if (!fan.pwm.isEmpty()) {
        // Without a speed target the duty cycle (0–255) stands in, scaled to the fan's maximum.
        const int duty = fan.maxRpm ? std::clamp(int(std::lround(255.0 * rpm / *fan.maxRpm)), 0, 255) : 255;
        writes.append({fan.pwm, QString::number(duty)});
    } else {
        return std::nullopt;
    }
    return writes;
}

AdminWriteResult FanAdminWriter::run(const std::optional<QList<Write>> &writes) const {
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
    if (!m_prefix.isEmpty()) {
        program = m_prefix.first();
        args = m_prefix.mid(1) + QStringList{shell} + args;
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

AdminWriteResult FanAdminWriter::setMode(int index, int mode) const { return run(modeWrites(index, mode)); }

AdminWriteResult FanAdminWriter::setSpeed(int index, int rpm) const { return run(speedWrites(index, rpm)); }
