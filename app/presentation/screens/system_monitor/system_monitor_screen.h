#pragma once
// The system monitor tool: one scrolling page of cards (temperatures, fans with their
// controls, thermal pressure, power and cluster frequencies, CPU, memory, battery) read
// through SystemMonitorService and refreshed on a timer. The timer runs only while the
// application is active, the screen is the shown tool and the user has not paused it.
// A refresh writes its values into the cards in place; the page is rebuilt only when what it
// shows changes shape (a card, row or banner appears or goes, the width class, a mode or a
// level that recolours a card). Results that arrive after the screen has gone are dropped. Closing it stops a running powermetrics.
//
// The fan card and its dialogs are in system_monitor_fan_card.cpp.
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QVariantMap>
#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "services/system/system_monitor_service.h"

class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QSlider;
class QTimer;
class QVBoxLayout;
class SystemMonitorCardGrid;

struct SystemMonitorState {
    QTimer *_ticker = nullptr;
    int _interval = 3000; // milliseconds
    bool _tickerEnabled = true;
    bool _appActive = true;
    std::optional<CpuStats> _cpu;
    std::optional<MemoryStats> _memory;
    std::optional<BatteryStats> _battery;
    ThermalPressure _thermal = ThermalPressure::unknown;
    QList<FanInfo> _fans;
    std::optional<PowermetricsSample::TemperatureReading> _pmTemps;
    QMap<QString, QString> _hardware;
    std::optional<double> _cpuPowerMw, _gpuPowerMw, _combinedPowerMw;
    QList<QPair<QString, int>> _clusterFreq;
    bool _isAppleSilicon = false;
    bool _powermetricsRunning = false;
    std::optional<QString> _error;
    bool _nativeSensors = false;
    QList<QVariantMap> _nativeTemps;
    std::optional<double> _cpuMaxTemp, _gpuMaxTemp;
    QMap<int, int> _pendingFanTargets;
    QDateTime _lastUpdate = QDateTime::currentDateTime();
    bool _paused = false;
};

class SystemMonitorScreen : public QWidget {
    Q_OBJECT
public:
    explicit SystemMonitorScreen(SystemMonitorService &service = SystemMonitorService::instance(), QWidget *parent = nullptr);
    // dispose: stops the timer and powermetrics.
    ~SystemMonitorScreen() override;

    const SystemMonitorState &state() const { return m_s; }
    // The running timer's period, 0 when none runs.
    int tickerPeriod() const;
    // Refreshes started so far (ticks, the button, the fan card).
    int refreshCount() const { return m_refreshes; }
    // Refreshes whose results were applied.
    int appliedRefreshes() const { return m_applied; }
    bool isNarrow() const;

    // What the state's operations do, public for the timer's and the dialogs' tests.
    void _setInterval(int ms);
    void _refreshAll();
    void _togglePowermetrics();
    void _applySample(const PowermetricsSample &sample);
    void _setFanMode(const FanInfo &fan, int mode);
    void _applyFanSpeed(const FanInfo &fan, int speed);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _maybeStartTicker();
    void _onTick();
    void _setTickerEnabled(bool enabled);
    void _setAppActive(bool active);
    void _loadHardware();
    void _updateGroupedTemps();

    // The page.
    void rebuild();
    // The newest of the samples that came within a tenth of a second after the last rebuild: a
    // fast sampler must not outrun the page (each rebuild leaves the old widgets to be deleted).
    void applySampleSoon(const PowermetricsSample &sample);
    // Shows the state: in place when the page's shape is the one built, else by a rebuild.
    void showState();
    // Everything the built widgets depend on besides the values written in place.
    QString pageKey() const;
    std::pair<std::optional<double>, std::optional<double>> shownMaxTemps() const;
    void buildTopBar(QVBoxLayout *into);
    void buildBanners(QVBoxLayout *into);
    QWidget *_hardwareCard();
    QWidget *_temperatureCard();
    QWidget *_thermalCard();
    QWidget *_powerCard();
    QWidget *_cpuCard();
    QWidget *_memoryCard();
    QWidget *_batteryCard();
    QMenu *intervalMenu();

    // Card parts, shared with the fan card.
    QWidget *_cardShell(const QString &name, const QString &icon, const QString &title, const QColor &color, QWidget *content);
    QWidget *_bigMetric(const QString &label, const QString &value, const QColor &color);
    QWidget *_smallStat(const QString &label, const QString &value);
    QWidget *_placeholder(const QString &text);
    QWidget *_miniStat(const QString &text);
    QWidget *bar(double value, const QColor &color, int height = 6);
    // The same parts kept up to date: each refresh writes what the functions answer then.
    using Text = std::function<QString()>;
    using Tint = std::function<QColor()>;
    QWidget *liveMetric(const QString &label, Text value, Tint color);
    QWidget *liveStat(const QString &label, Text value);
    QWidget *liveBar(std::function<double()> value, Tint color, int height = 6);
    QLabel *liveLabel(QLabel *label, Text text, Tint color = {});
    void onRefresh(std::function<void()> update) { m_updates << std::move(update); }

    // The fan card (system_monitor_fan_card.cpp).
    QWidget *_buildFanCard();
    QWidget *_buildFanRow(const FanInfo &fan);
    QWidget *_buildFanModeToggle(const FanInfo &fan);
    QPushButton *_fanModeChip(const FanInfo &fan, const QString &icon, const QString &label, int mode);
    QWidget *_buildFanSpeedSlider(const FanInfo &fan);
    QFuture<std::optional<bool>> _confirmManualMode(const FanInfo &fan);
    QFuture<std::optional<bool>> _confirmAdminPrompt();
    QFuture<void> _showAdminErrorDialog(const AdminWriteResult &result, const QString &action);
    FanInfo *fanAt(int index);
    void writeAdmin(const FanInfo &fan, QFuture<AdminWriteResult> (SystemMonitorService::*write)(int, int), int value,
                    const QString &action, std::function<void(FanInfo &)> onDone);

    SystemMonitorService &m_service;
    SystemMonitorState m_s;
    int m_refreshes = 0;
    int m_applied = 0;
    bool m_shownDark = false;
    bool m_dragging = false;
    bool m_sampleQueued = false;
    std::optional<PowermetricsSample> m_pendingSample;
    QElapsedTimer m_lastRebuild;
    QVBoxLayout *m_root = nullptr;
    QWidget *m_content = nullptr; // top bar, banners and the scroll area, made anew per rebuild
    QScrollArea *m_scroll = nullptr;
    SystemMonitorCardGrid *m_grid = nullptr;
    int m_scrollY = 0;
    QMap<int, int> m_shownFanModes; // fan index → mode its chips showed last
    QString m_builtKey;                      // pageKey() of the built page
    QList<std::function<void()>> m_updates;  // write the values into the built page
};
