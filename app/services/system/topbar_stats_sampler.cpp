#include "services/system/topbar_stats_sampler.h"

#include "core/utils/ui_continuation.h"

#include <QGuiApplication>
#include <QPointer>
#include <memory>

TopbarStatsSampler::TopbarStatsSampler(QObject *parent) : QObject(parent) {
    m_timer.setInterval(kPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_tickerEnabled && m_appActive) refresh();
    });
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_appActive = app->applicationState() == Qt::ApplicationActive || app->platformName() == QLatin1String("offscreen");
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) { setAppActive(s == Qt::ApplicationActive); });
    }
    shellui::whenReady(SystemMonitorService::hasNativeSensors(), this, [this](bool has) {
        m_hasSensors = has;
        m_started = true;
        refresh();
        maybeStartTicker();
    });
}

void TopbarStatsSampler::setTickerEnabled(bool enabled) {
    if (enabled == m_tickerEnabled) return;
    m_tickerEnabled = enabled;
    maybeStartTicker();
}

void TopbarStatsSampler::setAppActive(bool active) {
    if (active == m_appActive) return;
    m_appActive = active;
    maybeStartTicker();
}

void TopbarStatsSampler::maybeStartTicker() {
    m_timer.stop();
    if (m_started && m_tickerEnabled && m_appActive) m_timer.start();
}

void TopbarStatsSampler::refresh() {
    struct Pending {
        std::optional<CpuStats> cpu;
        std::optional<MemoryStats> mem;
        QList<TemperatureReading> temps;
        QList<FanInfo> fans;
        int left = 0;
    };
    auto pending = std::make_shared<Pending>();
    const bool sensors = m_hasSensors;
    pending->left = sensors ? 4 : 2;
    QPointer<TopbarStatsSampler> self(this);
    auto finish = [self, pending, sensors] {
        if (--pending->left > 0 || !self) return;
        TopbarStatsSampler *s = self;
        s->m_cpuPercent = pending->cpu ? std::optional<double>(pending->cpu->user + pending->cpu->sys) : std::nullopt;
        if (pending->mem)
            s->m_memRatio = pending->mem->totalBytes == 0 ? 0.0 : double(pending->mem->usedBytes) / double(pending->mem->totalBytes);
        else
            s->m_memRatio.reset();
        if (sensors) {
            s->m_cpuTemp = SystemMonitorService::hottestCpu(pending->temps);
            s->m_fanRpm = pending->fans.isEmpty() ? std::nullopt : std::optional<int>(pending->fans.first().currentRpm);
        }
        ++s->m_samples;
        Q_EMIT s->changed();
    };
    shellui::whenReady(SystemMonitorService::getCpuUsage(), this, [pending, finish](std::optional<CpuStats> v) {
        pending->cpu = v;
        finish();
    });
    shellui::whenReady(SystemMonitorService::getMemoryStats(), this, [pending, finish](std::optional<MemoryStats> v) {
        pending->mem = v;
        finish();
    });
    if (sensors) {
        shellui::whenReady(SystemMonitorService::readNativeTemperatures(), this, [pending, finish](QList<TemperatureReading> v) {
            pending->temps = v;
            finish();
        });
        shellui::whenReady(SystemMonitorService::readNativeFans(), this, [pending, finish](QList<FanInfo> v) {
            pending->fans = v;
            finish();
        });
    }
}

MonitorPopupSampler::MonitorPopupSampler(QObject *parent) : QObject(parent) {
    m_timer.setInterval(kPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &MonitorPopupSampler::refresh);
    refresh();
    m_timer.start();
}

void MonitorPopupSampler::refresh() {
    struct Pending {
        QList<TemperatureReading> temps;
        QList<FanInfo> fans;
        int left = 2;
    };
    auto pending = std::make_shared<Pending>();
    QPointer<MonitorPopupSampler> self(this);
    auto finish = [self, pending] {
        if (--pending->left > 0 || !self) return;
        self->m_cpuTemp = SystemMonitorService::hottestCpu(pending->temps);
        self->m_gpuTemp = SystemMonitorService::hottestGpu(pending->temps);
        self->m_fans = pending->fans;
        Q_EMIT self->changed();
    };
    shellui::whenReady(SystemMonitorService::readNativeTemperatures(), this, [pending, finish](QList<TemperatureReading> v) {
        pending->temps = v;
        finish();
    });
    shellui::whenReady(SystemMonitorService::readNativeFans(), this, [pending, finish](QList<FanInfo> v) {
        pending->fans = v;
        finish();
    });
}
