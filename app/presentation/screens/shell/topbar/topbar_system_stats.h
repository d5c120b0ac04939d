#pragma once
// The live machine statistics of the desktop tab bar (CPU temperature, first fan, CPU load,
// memory) and the system monitor pop-up it opens, which shows the CPU and GPU temperatures and
// every fan and sets the fans with two presets or a custom speed.
//
// The capsule samples every 4 seconds, only while it is shown and the application is in the
// foreground; the pop-up refreshes its temperatures and fans every 2 seconds while open.
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "services/system/system_monitor_service.h"

class QLabel;
class QSlider;
class QTimer;
class QVBoxLayout;
class BusySpinner;
class TopbarPopupFrame;

namespace SystemStats {
// Below 1000 the number itself, from 1000 thousands with one decimal and "k" (2400 → "2.4k").
QString fanText(int rpm);
// Red from 0.9, orange from 0.75, else the theme's primary colour.
QColor usageColor(double fraction, const QColor &primary);
// Red from 90 °C, orange from 75, amber from 60, else green.
QColor tempColor(double celsius);
// Slider steps over a fan's range: (max − min) / 100 within 10 … 100.
int sliderDivisions(int minRpm, int maxRpm);
} // namespace SystemStats

class SystemMonitorPopup : public QWidget {
    Q_OBJECT
public:
    // `onFullView` closes the pop-up and opens the system monitor tool; floating messages show
    // in the window of `messageAnchor`.
    SystemMonitorPopup(SystemMonitorService &service, std::function<void()> onFullView, QWidget *messageAnchor,
                       QWidget *parent = nullptr);

    // Reads temperatures and fans again (also every 2 seconds while the pop-up lives).
    void refresh();
    // "auto" or "full": every fan in turn, the direct write first and the administrator one
    // when that fails.
    void applyPreset(const QString &preset);
    void applyCustomSpeed(int rpm);
    // The slider being dragged to a speed (its release applies it).
    void dragCustomSpeed(int rpm);

    bool isBusy() const { return m_busy; }
    const QList<FanInfo> &fans() const { return m_fans; }
    std::optional<double> cpuTemp() const { return m_cpuTemp; }
    std::optional<double> gpuTemp() const { return m_gpuTemp; }
    std::optional<int> pendingCustomSpeed() const { return m_pendingRpm; }
    // The speed the slider shows, absent when there is no slider.
    std::optional<int> sliderSpeed() const;

Q_SIGNALS:
    void refreshed();
    void writeFinished();

private:
    struct Walk;
    void runWalk(const QString &kind, int rpm, const QString &failurePrefix);
    void rebuild();
    QWidget *tempTile(const QString &label, double celsius);
    QWidget *fanRow(const FanInfo &fan);
    QWidget *presetRow(const QString &icon, const QString &text, std::function<void()> action, const QString &name);
    QWidget *customSlider();

    SystemMonitorService &m_service;
    std::function<void()> m_onFullView;
    QPointer<QWidget> m_messageAnchor;
    QTimer *m_timer = nullptr;
    QList<FanInfo> m_fans;
    std::optional<double> m_cpuTemp, m_gpuTemp;
    bool m_busy = false;
    std::optional<int> m_pendingRpm;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_sliderBadge = nullptr;
    bool m_dragging = false;
};

class TopbarSystemStats : public QWidget {
    Q_OBJECT
public:
    // `service` defaults to SystemMonitorService::instance().
    explicit TopbarSystemStats(std::function<void()> onOpenFullView, QWidget *parent = nullptr,
                               SystemMonitorService *service = nullptr);
    ~TopbarSystemStats() override;

    void openPopup();
    SystemMonitorPopup *popup() const { return m_popup; }
    // Samples now (the ticker does this every 4 seconds).
    void refresh();

    bool hasNativeSensors() const { return m_hasSensors; }
    bool tickerRunning() const;
    std::optional<double> cpuTemp() const { return m_cpuTemp; }
    std::optional<int> fanRpm() const { return m_fanRpm; }
    std::optional<double> cpuUsage() const { return m_cpuUsage; }
    std::optional<double> memoryFraction() const { return m_memFraction; }

    struct Pill {
        QString icon;
        QString text;
        QColor color;
    };
    // The pills in the order shown.
    QList<Pill> pills() const;
    // The pills that fit the capsule's width: leading ones give way first, memory stays.
    QList<Pill> shownPills() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The application came to the foreground or left it.
    void setApplicationActive(bool active);

Q_SIGNALS:
    void refreshed();
    void sensorsProbed();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int widthFor(const QList<Pill> &pills) const;
    void setTickersEnabled(bool enabled);
    void maybeStartTicker();

    std::function<void()> m_onOpenFullView;
    SystemMonitorService &m_service;
    QTimer *m_ticker = nullptr;
    bool m_tickersEnabled = true;
    bool m_appActive = true;
    bool m_probed = false;
    std::optional<double> m_cpuTemp;
    std::optional<int> m_fanRpm;
    std::optional<double> m_cpuUsage;
    std::optional<double> m_memFraction;
    bool m_hasSensors = false;
    QPointer<SystemMonitorPopup> m_popup;
    QPointer<TopbarPopupFrame> m_frame;
};
