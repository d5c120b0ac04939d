#pragma once
// The local terminal's small monitor: CPU, memory, disk and load of this machine, sampled
// every 3 s while its header is shown. A sample is the text the figures command prints
// ("CPU=12", "RAM=63", "DISK=41", "LOAD=2.15", one a line), read by `LocalStat::parse`.
// Hiding stops the timer and forgets the sample; a refresh that ends after hiding is dropped.
// One refresh runs at a time; a failed one leaves no sample.
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

namespace lterm {

struct LocalStat {
    inline static const QString kMissing = QStringLiteral("—");
    QString cpu = kMissing, ram = kMissing, disk = kMissing, load = kMissing;
    static LocalStat parse(const QString &text);
    bool operator==(const LocalStat &) const = default;
};

// The four chip values of the header in order CPU, RAM, Disk, Load: "—" everywhere without a
// sample; the percentages with "%" after them (also after a missing figure's "—").
QStringList monitorChipValues(const std::optional<LocalStat> &stat);

class LocalMonitor : public QObject {
    Q_OBJECT
public:
    using Sampler = std::function<QFuture<QString>()>;
    explicit LocalMonitor(Sampler sampler, QObject *parent = nullptr);
    void setPeriodMs(int ms) { m_periodMs = ms; }
    // When set and false, a refresh does nothing and the last sample stays (nothing to
    // measure on just now, e.g. a remote host whose connection is down).
    void setCanSample(std::function<bool()> canSample) { m_canSample = std::move(canSample); }

    bool isShown() const { return m_show; }
    bool isTimerActive() const { return m_timer.isActive(); }
    bool isBusy() const { return m_busy; }
    const std::optional<LocalStat> &stat() const { return m_stat; }

    void toggle();
    // Ends when the refresh is over (at once while another one runs).
    QFuture<void> refresh();

signals:
    void changed();

private:
    Sampler m_sampler;
    std::function<bool()> m_canSample;
    QTimer m_timer;
    int m_periodMs = 3000;
    bool m_show = false;
    bool m_busy = false;
    std::optional<LocalStat> m_stat;
};

} // namespace lterm
