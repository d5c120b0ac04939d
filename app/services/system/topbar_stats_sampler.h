#pragma once
// The sampling behind the top-bar statistics: a first sample once the sensor probe answered,
// then one every 4 seconds, but only while the indicator is on the visible part of the screen
// and the application is in the foreground (a restart waits 4 seconds for its first sample).
// The monitor pop-up's sampler reads temperatures and fans every 2 seconds while it lives.
#include <QList>
#include <QObject>
#include <QTimer>
#include <optional>

#include "services/system/system_monitor_service.h"

class TopbarStatsSampler : public QObject {
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 4000;
    explicit TopbarStatsSampler(QObject *parent = nullptr);

    std::optional<double> cpuTemp() const { return m_cpuTemp; }
    std::optional<int> fanRpm() const { return m_fanRpm; }
    std::optional<double> cpuPercent() const { return m_cpuPercent; }
    std::optional<double> memRatio() const { return m_memRatio; }
    bool hasSensors() const { return m_hasSensors; }
    bool isTicking() const { return m_timer.isActive(); }
    int samples() const { return m_samples; }

    // The indicator's part of the screen shown (true) or hidden; the host calls it from its
    // show and hide events.
    void setTickerEnabled(bool enabled);
    // The application in the foreground; follows QGuiApplication's state by itself.
    void setAppActive(bool active);
    // One sample now.
    void refresh();

Q_SIGNALS:
    void changed();

private:
    void maybeStartTicker();

    QTimer m_timer;
    bool m_tickerEnabled = true;
    bool m_appActive = true;
    bool m_started = false;
    std::optional<double> m_cpuTemp;
    std::optional<int> m_fanRpm;
    std::optional<double> m_cpuPercent;
    std::optional<double> m_memRatio;
    bool m_hasSensors = false;
    int m_samples = 0;
};

class MonitorPopupSampler : public QObject {
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 2000;
    explicit MonitorPopupSampler(QObject *parent = nullptr);
    std::optional<double> cpuTemp() const { return m_cpuTemp; }
    std::optional<double> gpuTemp() const { return m_gpuTemp; }
    const QList<FanInfo> &fans() const { return m_fans; }
    void refresh();

Q_SIGNALS:
    void changed();

private:
    QTimer m_timer;
    std::optional<double> m_cpuTemp, m_gpuTemp;
    QList<FanInfo> m_fans;
};
