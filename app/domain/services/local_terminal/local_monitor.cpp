#include "domain/services/local_terminal/local_monitor.h"

#include "core/utils/async.h"

namespace lterm {

LocalStat LocalStat::parse(const QString &text) {
    LocalStat s;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("CPU=")))
            s.cpu = line.mid(4);
        else if (line.startsWith(QLatin1String("RAM=")))
            s.ram = line.mid(4);
        else if (line.startsWith(QLatin1String("DISK=")))
            s.disk = line.mid(5);
        else if (line.startsWith(QLatin1String("LOAD=")))
            s.load = line.mid(5);
    }
    return s;
}

QStringList monitorChipValues(const std::optional<LocalStat> &stat) {
    if (!stat) return {LocalStat::kMissing, LocalStat::kMissing, LocalStat::kMissing, LocalStat::kMissing};
    const QString pct = QStringLiteral("%");
    return {stat->cpu + pct, stat->ram + pct, stat->disk + pct, stat->load};
}

LocalMonitor::LocalMonitor(Sampler sampler, QObject *parent) : QObject(parent), m_sampler(std::move(sampler)) {
    connect(&m_timer, &QTimer::timeout, this, [this] { refresh(); });
}

void LocalMonitor::toggle() {
    m_show = !m_show;
    if (m_show) {
        emit changed();
        refresh();
        m_timer.start(m_periodMs);
    } else {
        m_timer.stop();
        m_stat.reset();
        emit changed();
    }
}

QFuture<void> LocalMonitor::refresh() {
    if (m_busy || (m_canSample && !m_canSample())) return async::ready();
    m_busy = true;
    QFuture<QString> sample;
    try {
        sample = m_sampler();
    } catch (...) {
        sample = async::failed<QString>(QStringLiteral("sampler"));
    }
    return async::ended(sample).then(this, [this, sample] {
        std::optional<LocalStat> next;
        try {
            QFuture<QString> f = sample;
            if (!f.isCanceled() && f.resultCount() > 0) next = LocalStat::parse(f.result());
        } catch (...) {
        }
        if (m_show) {
            m_stat = next;
            emit changed();
        }
        m_busy = false;
    });
}

} // namespace lterm
