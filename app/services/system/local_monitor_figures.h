#pragma once
// The local terminal monitor's figures for this machine, printed as its sample text:
// "CPU=" 100 minus the idle share since the previous sample and "RAM=" the used share of
// memory (MemAvailable), both rounded to whole numbers from SystemMonitorService; "DISK=" the
// used capacity of the root file system as df reports it (used over used plus available,
// rounded up); "LOAD=" the first figure of /proc/loadavg. A figure that cannot be read is
// left out (the reader shows "—"). Never fails.
#include <QFuture>
#include <QString>
#include <optional>

#include "services/system/system_monitor_service.h"

struct DiskUsage {
    quint64 usedBytes = 0;
    quint64 availableBytes = 0; // to an unprivileged user
};

class LocalMonitorFigures {
public:
    // An empty `procRoot` is the service's.
    explicit LocalMonitorFigures(SystemMonitorService &service = SystemMonitorService::instance(), QString procRoot = {},
                                 QString diskPath = QStringLiteral("/"));
    QFuture<QString> sample();

    static QString text(const std::optional<CpuStats> &cpu, const std::optional<MemoryStats> &memory,
                        const std::optional<DiskUsage> &disk, const std::optional<QString> &load);
    static std::optional<DiskUsage> diskUsage(const QString &path);
    static std::optional<QString> loadAverage(const QString &procRoot);

private:
    SystemMonitorService &m_service;
    QString m_procRoot, m_diskPath;
};
