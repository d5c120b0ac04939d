#include "services/system/local_monitor_figures.h"

#include <QFile>
#include <QtConcurrent>
#include <cmath>
#include <cstdio>
#include <sys/statvfs.h>

#include "core/utils/async.h"

namespace {

// The C library's "%.0f" (halves to even), as awk's printf rounds the figures; Qt's asprintf
// rounds halves up.
QString whole(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return QString::fromLatin1(buffer);
}

} // namespace

LocalMonitorFigures::LocalMonitorFigures(SystemMonitorService &service, QString procRoot, QString diskPath)
    : m_service(service), m_procRoot(procRoot.isEmpty() ? service.roots().proc : std::move(procRoot)),
      m_diskPath(std::move(diskPath)) {}

QString LocalMonitorFigures::text(const std::optional<CpuStats> &cpu, const std::optional<MemoryStats> &memory,
                                  const std::optional<DiskUsage> &disk, const std::optional<QString> &load) {
    QString out;
    if (load) out += QStringLiteral("LOAD=") + *load + QLatin1Char('\n');
    if (cpu) out += QStringLiteral("CPU=") + whole(100.0 - cpu->idle) + QLatin1Char('\n');
    if (memory && memory->totalBytes > 0)
        out += QStringLiteral("RAM=") + whole(100.0 * double(memory->usedBytes) / double(memory->totalBytes)) + QLatin1Char('\n');
    if (disk && disk->usedBytes + disk->availableBytes > 0) {
        const quint64 total = disk->usedBytes + disk->availableBytes;
        const quint64 pct = (disk->usedBytes * 100 + total - 1) / total;
        out += QStringLiteral("DISK=") + QString::number(pct) + QLatin1Char('\n');
    }
    return out;
}

std::optional<DiskUsage> LocalMonitorFigures::diskUsage(const QString &path) {
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(path).constData(), &s) != 0) return std::nullopt;
    const quint64 unit = s.f_frsize ? s.f_frsize : s.f_bsize;
    return DiskUsage{quint64(s.f_blocks - s.f_bfree) * unit, quint64(s.f_bavail) * unit};
}

std::optional<QString> LocalMonitorFigures::loadAverage(const QString &procRoot) {
    QFile f(procRoot + QStringLiteral("/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QString first = QString::fromLatin1(f.readLine()).simplified().section(QLatin1Char(' '), 0, 0);
    if (first.isEmpty()) return std::nullopt;
    return first;
}

QFuture<QString> LocalMonitorFigures::sample() {
    const QString procRoot = m_procRoot, diskPath = m_diskPath;
    QFuture<std::optional<CpuStats>> cpu = m_service.getCpuUsage();
    QFuture<std::optional<MemoryStats>> memory = m_service.getMemoryStats();
    return async::ended(cpu).then([cpu, memory, procRoot, diskPath] {
        auto value = [](auto future) -> decltype(future.result()) {
            try {
                future.waitForFinished();
                if (future.isCanceled() || future.resultCount() == 0) return std::nullopt;
                return future.result();
            } catch (...) {
                return std::nullopt;
            }
        };
        return text(value(cpu), value(memory), diskUsage(diskPath), loadAverage(procRoot));
    });
}
