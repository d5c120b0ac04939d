#include "presentation/screens/system_monitor/system_monitor_screen.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/system_monitor/system_monitor_card_grid.h"
#include "presentation/screens/system_monitor/system_monitor_rules.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/table_tool_support.h"

namespace {
// Continues a reading on the screen once it ends, on the GUI thread and only while the screen
// lives (a plain then(this, ...) can run after it went); a failed reading counts as `none`.
template <typename T, typename F> void sysmonWhenRead(QObject *screen, QFuture<T> reading, F use, T none = T{}) {
    table_tools::onSettled(screen, std::move(reading), use, [use, none](const QString &) { use(none); });
}
} // namespace

using namespace SystemMonitorRules;

namespace {

const int kIntervalsSeconds[] = {1, 2, 5, 10};

QString oneDecimal(double v) { return QString::number(v, 'f', 1); }
QString watts(double mw) { return QString::number(mw / 1000.0, 'f', 2) + QStringLiteral(" W"); }

void styleBar(QProgressBar *b, const QColor &color) {
    b->setProperty("signalColor", color);
    const int r = b->maximumHeight() / 2;
    b->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: %3px; }"
                                    "QProgressBar::chunk { background: %2; border-radius: %3px; }")
                         .arg(AppTheme::css(AppTheme::withAlpha(color, 0.15)), AppTheme::css(color))
                         .arg(r));
}

int barValue(double share) { return int(std::clamp(share, 0.0, 1.0) * 1000); }

// A full-width strip tinted with `color`: its icon, the text and what follows at the right.
QFrame *banner(const QString &name, const QColor &color, const QString &icon, QWidget *text, QWidget *trailing) {
    auto *strip = new QFrame;
    strip->setObjectName(name);
    strip->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                             .arg(name, AppTheme::css(AppTheme::withAlpha(color, 0.10)), AppTheme::css(AppTheme::withAlpha(color, 0.35))));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(Kit::iconLabel(icon, color, 20), 0, Qt::AlignTop);
    row->addWidget(text, 1);
    if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
    return strip;
}

} // namespace

SystemMonitorScreen::SystemMonitorScreen(SystemMonitorService &service, QWidget *parent)
    : QWidget(parent), m_service(service) {
    setObjectName(QStringLiteral("systemMonitorScreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) { _setAppActive(s == Qt::ApplicationActive); });
    _loadHardware();
    _refreshAll();
    _maybeStartTicker();
    rebuild();
}

SystemMonitorScreen::~SystemMonitorScreen() {
    delete m_s._ticker;
    m_s._ticker = nullptr;
    SystemMonitorService::stopPowermetrics();
}

int SystemMonitorScreen::tickerPeriod() const { return m_s._ticker ? m_s._ticker->interval() : 0; }

bool SystemMonitorScreen::isNarrow() const { return window()->width() < kNarrowBelow; }

// ---- the timer ------------------------------------------------------------------------------

void SystemMonitorScreen::_maybeStartTicker() {
    delete m_s._ticker;
    m_s._ticker = nullptr;
    if (!m_s._tickerEnabled || !m_s._appActive || m_s._paused) return;
    m_s._ticker = new QTimer(this);
    m_s._ticker->setInterval(m_s._interval);
    connect(m_s._ticker, &QTimer::timeout, this, &SystemMonitorScreen::_onTick);
    m_s._ticker->start();
}

void SystemMonitorScreen::_onTick() {
    if (!m_s._paused && m_s._tickerEnabled && m_s._appActive) _refreshAll();
}

void SystemMonitorScreen::_setInterval(int ms) {
    m_s._interval = ms;
    rebuild();
    _maybeStartTicker();
}

void SystemMonitorScreen::_setTickerEnabled(bool enabled) {
    if (enabled == m_s._tickerEnabled) return;
    m_s._tickerEnabled = enabled;
    _maybeStartTicker();
}

void SystemMonitorScreen::_setAppActive(bool active) {
    if (active == m_s._appActive) return;
    m_s._appActive = active;
    _maybeStartTicker();
}

void SystemMonitorScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) _setTickerEnabled(true);
}

void SystemMonitorScreen::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    // A minimised window is the application's state, not the shell hiding this tool.
    if (!event->spontaneous()) _setTickerEnabled(false);
}

void SystemMonitorScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const bool narrow = isNarrow();
    if (m_content && m_content->property("narrow").toBool() != narrow) rebuild();
}

void SystemMonitorScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark)) QTimer::singleShot(0, this, [this] { rebuild(); });
}

// ---- reading --------------------------------------------------------------------------------

void SystemMonitorScreen::_refreshAll() {
    ++m_refreshes;
    const bool n = m_s._nativeSensors;
    struct Results {
        int left = 0;
        std::optional<CpuStats> cpu;
        std::optional<MemoryStats> memory;
        std::optional<BatteryStats> battery;
        ThermalPressure thermal = ThermalPressure::unknown;
        QList<FanInfo> fans, nativeFans;
        QList<QVariantMap> temps;
    };
    auto r = std::make_shared<Results>();
    auto apply = [this, r, n] {
        if (--r->left > 0) return;
        m_s._cpu = r->cpu;
        m_s._memory = r->memory;
        m_s._battery = r->battery;
        m_s._thermal = r->thermal;
        bool fansDone = false;
        if (n) {
            m_s._nativeTemps = r->temps;
            _updateGroupedTemps();
            if (!r->nativeFans.isEmpty()) {
                m_s._fans = r->nativeFans;
                fansDone = true;
            }
        }
        if (!fansDone && !m_s._powermetricsRunning) m_s._fans = r->fans;
        m_s._lastUpdate = QDateTime::currentDateTime();
        ++m_applied;
        showState();
    };
    // All reads start together; each result waits for the others (results of a screen that
    // has gone are dropped with it).
    r->left = n ? 7 : 5;
    sysmonWhenRead(this, m_service.getCpuUsage(), [r, apply](std::optional<CpuStats> v) { r->cpu = v; apply(); });
    sysmonWhenRead(this, m_service.getMemoryStats(), [r, apply](std::optional<MemoryStats> v) { r->memory = v; apply(); });
    sysmonWhenRead(this, m_service.getBattery(), [r, apply](std::optional<BatteryStats> v) { r->battery = v; apply(); });
    sysmonWhenRead(this, m_service.getThermalPressure(), [r, apply](ThermalPressure v) { r->thermal = v; apply(); }, ThermalPressure::unknown);
    sysmonWhenRead(this, m_service.getFans(), [r, apply](QList<FanInfo> v) { r->fans = std::move(v); apply(); });
    if (n) {
        sysmonWhenRead(this, m_service.readNativeTemperatures(), [r, apply](QList<QVariantMap> v) { r->temps = std::move(v); apply(); });
        sysmonWhenRead(this, m_service.readNativeFans(), [r, apply](QList<FanInfo> v) { r->nativeFans = std::move(v); apply(); });
    }
}

void SystemMonitorScreen::_updateGroupedTemps() {
    if (m_s._nativeTemps.isEmpty()) {
        m_s._cpuMaxTemp.reset();
        m_s._gpuMaxTemp.reset();
        return;
    }
    const GroupedTemps g = groupedTemps(m_s._nativeTemps);
    m_s._cpuMaxTemp = g.cpuMax;
    m_s._gpuMaxTemp = g.gpuMax;
}

void SystemMonitorScreen::_loadHardware() {
    struct Results {
        int left = 3;
        QMap<QString, QString> hardware;
        bool arm = false, native = false;
    };
    auto r = std::make_shared<Results>();
    auto apply = [this, r] {
        if (--r->left > 0) return;
        m_s._hardware = r->hardware;
        m_s._isAppleSilicon = r->arm;
        m_s._nativeSensors = r->native;
        showState();
    };
    sysmonWhenRead(this, m_service.getHardwareInfo(), [r, apply](QMap<QString, QString> v) { r->hardware = std::move(v); apply(); });
    sysmonWhenRead(this, SystemMonitorService::isAppleSilicon(), [r, apply](bool v) { r->arm = v; apply(); });
    sysmonWhenRead(this, m_service.hasNativeSensors(), [r, apply](bool v) { r->native = v; apply(); });
}

void SystemMonitorScreen::_togglePowermetrics() {
    if (m_s._powermetricsRunning) {
        SystemMonitorService::stopPowermetrics();
        m_s._powermetricsRunning = false;
        m_s._error.reset();
        rebuild();
        return;
    }
    m_s._powermetricsRunning = true;
    rebuild();
    QPointer<SystemMonitorScreen> self(this);
    QFuture<bool> started = SystemMonitorService::startPowermetrics(
        [self](const QString &message) {
            if (!self) return;
            self->m_s._powermetricsRunning = false;
            self->m_s._error = message;
            self->rebuild();
        },
        [self](const PowermetricsSample &sample) {
            if (self) self->applySampleSoon(sample);
        });
    auto onStarted = [this](bool ok) {
        if (!ok) return;
        m_s._error.reset();
        rebuild();
    };
    // The service answers at once; a later answer would clear an error that came after it.
    if (started.isFinished())
        onStarted(started.result());
    else
        sysmonWhenRead(this, started, onStarted);
}

void SystemMonitorScreen::_applySample(const PowermetricsSample &sample) {
    m_s._pmTemps = sample.temperatures;
    if (!sample.fans.isEmpty()) m_s._fans = sample.fans;
    m_s._cpuPowerMw = sample.cpuPowerMw;
    m_s._gpuPowerMw = sample.gpuPowerMw;
    m_s._combinedPowerMw = sample.combinedPowerMw;
    if (sample.pressureLevel) m_s._thermal = mapThermalLevel(*sample.pressureLevel);
    if (!sample.clusterFrequencies.isEmpty()) m_s._clusterFreq = sample.clusterFrequencies;
    m_s._lastUpdate = QDateTime::currentDateTime();
    showState();
}

void SystemMonitorScreen::applySampleSoon(const PowermetricsSample &sample) {
    m_pendingSample = sample;
    if (m_sampleQueued) return;
    constexpr qint64 kGapMs = 100;
    const qint64 wait = m_lastRebuild.isValid() ? std::max<qint64>(0, kGapMs - m_lastRebuild.elapsed()) : 0;
    m_sampleQueued = true;
    QTimer::singleShot(int(wait), this, [this] {
        m_sampleQueued = false;
        if (m_pendingSample) _applySample(*std::exchange(m_pendingSample, std::nullopt));
    });
}

// ---- the page -------------------------------------------------------------------------------

void SystemMonitorScreen::rebuild() {
    // A drag on a fan slider keeps its widgets; the release writes and rebuilds.
    if (m_dragging) return;
    m_lastRebuild.start();
    m_shownDark = AppTheme::isDark();
    if (m_scroll) m_scrollY = m_scroll->verticalScrollBar()->value();
    if (m_content) {
        // Out of the tree at once, deleted later: a press that asked for this rebuild may
        // still be on its way out of one of the old widgets.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_updates.clear();
    m_builtKey = pageKey();
    const bool narrow = isNarrow();
    const auto &c = AppTheme::colors();
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("sysmonContent"));
    m_content->setProperty("narrow", narrow);
    m_content->setStyleSheet(QStringLiteral("#sysmonContent { background: %1; }").arg(AppTheme::css(c.pageBackground)));
    m_content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(m_content);
    const int margin = narrow ? 12 : 20;
    column->setContentsMargins(margin, margin, margin, 0);
    column->setSpacing(12);
    buildTopBar(column);
    buildBanners(column);

    Kit::ScrollPage scroll = Kit::scrollPage(m_content, QStringLiteral("sysmonScroll"));
    m_scroll = scroll.area;
    auto *page = new QVBoxLayout(scroll.page);
    page->setContentsMargins(0, narrow ? 4 : 8, 0, margin);
    page->setSpacing(kGridGap);
    page->addWidget(_hardwareCard());
    m_grid = new SystemMonitorCardGrid(scroll.page);
    m_grid->setObjectName(QStringLiteral("sysmonGrid"));
    m_grid->addCard(_temperatureCard());
    m_grid->addCard(_buildFanCard());
    m_grid->addCard(_thermalCard());
    if (m_s._isAppleSilicon && m_s._powermetricsRunning) m_grid->addCard(_powerCard());
    m_grid->addCard(_cpuCard());
    m_grid->addCard(_memoryCard());
    if (m_s._battery) m_grid->addCard(_batteryCard());
    page->addWidget(m_grid);
    page->addStretch(1);
    column->addWidget(m_scroll, 1);
    m_root->addWidget(m_content);
    m_content->show();
    const int y = m_scrollY;
    QTimer::singleShot(0, m_scroll, [area = QPointer<QScrollArea>(m_scroll), y] {
        if (area) area->verticalScrollBar()->setValue(y);
    });
}

void SystemMonitorScreen::showState() {
    if (m_dragging) return;
    if (!m_content || pageKey() != m_builtKey) {
        rebuild();
        return;
    }
    for (const auto &update : m_updates) update();
}

std::pair<std::optional<double>, std::optional<double>> SystemMonitorScreen::shownMaxTemps() const {
    if (m_s._nativeSensors && !m_s._nativeTemps.isEmpty()) return {m_s._cpuMaxTemp, m_s._gpuMaxTemp};
    if (m_s._pmTemps) return {m_s._pmTemps->cpuDie, m_s._pmTemps->gpuDie};
    return {};
}

QString SystemMonitorScreen::pageKey() const {
    const auto &c = AppTheme::colors();
    QStringList k;
    const auto has = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    k << has(isNarrow()) << has(AppTheme::isDark()) << QString::number(m_s._interval) << has(m_s._paused)
      << has(m_s._powermetricsRunning) << has(m_s._nativeSensors) << has(m_s._isAppleSilicon) << has(m_s._error.has_value())
      << m_s._error.value_or(QString());
    for (auto it = m_s._hardware.cbegin(); it != m_s._hardware.cend(); ++it) k << it.key() << it.value();
    const auto [cpu, gpu] = shownMaxTemps();
    k << has(cpu.has_value()) << has(gpu.has_value()) << tempColor(cpu, c.primary).name() << QString::number(m_s._nativeTemps.size());
    for (const FanInfo &f : m_s._fans) {
        k << QString::number(f.index) << f.name << QString::number(f.mode) << QString::number(f.minRpm.value_or(-1))
          << QString::number(f.maxRpm.value_or(-1));
        // A manual fan's target and slider are written once per build.
        if (f.mode == 1)
            k << QString::number(f.targetRpm.value_or(-1)) << QString::number(m_s._pendingFanTargets.value(f.index, -1));
    }
    k << QString::number(int(m_s._thermal)) << has(m_s._cpuPowerMw.has_value()) << has(m_s._gpuPowerMw.has_value())
      << has(m_s._combinedPowerMw.has_value());
    for (const auto &cluster : m_s._clusterFreq) k << cluster.first;
    k << has(m_s._cpu.has_value()) << has(m_s._memory.has_value()) << has(m_s._battery.has_value());
    if (m_s._battery) {
        const BatteryStats &b = *m_s._battery;
        k << batteryColor(b.percent).name() << has(b.isCharging) << batteryStatus(b) << has(b.timeRemaining.isEmpty())
          << has(b.cycleCount.has_value());
    }
    return k.join(QChar(0x1f));
}

QMenu *SystemMonitorScreen::intervalMenu() {
    auto *menu = new QMenu(m_content);
    menu->setObjectName(QStringLiteral("sysmonIntervalMenu"));
    for (const int seconds : kIntervalsSeconds) {
        QAction *a = menu->addAction(tr_("sysmon_refresh_every") + QLatin1Char(' ') + QString::number(seconds) + QStringLiteral("s"));
        a->setObjectName(QStringLiteral("sysmonEvery%1").arg(seconds));
        a->setCheckable(true);
        a->setChecked(seconds * 1000 == m_s._interval);
        // Queued: the menu and its button go with the rebuild.
        connect(a, &QAction::triggered, this, [this, seconds] {
            QTimer::singleShot(0, this, [this, seconds] { _setInterval(seconds * 1000); });
        });
    }
    return menu;
}

void SystemMonitorScreen::buildTopBar(QVBoxLayout *into) {
    const auto &c = AppTheme::colors();
    const bool narrow = isNarrow();
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(Kit::iconTile(QStringLiteral("speed"), c.primary, 22, 42, 12));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel *title = Kit::label(QStringLiteral("System Monitor"), c.mainText, narrow ? 17 : 20, QFont::Bold);
    title->setObjectName(QStringLiteral("sysmonTitle"));
    titles->addWidget(title);
    QLabel *subtitle =
        Kit::label(QStringLiteral("Temperature · Fan RPM · CPU · Memory · Thermal"), c.secondaryText, 12, QFont::Normal);
    subtitle->setObjectName(QStringLiteral("sysmonSubtitle"));
    subtitle->setVisible(!narrow);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);

    QPushButton *interval = Kit::outlinedButton(c.primary, QStringLiteral("timer"), QString::number(m_s._interval / 1000) + QStringLiteral("s"));
    interval->setObjectName(QStringLiteral("sysmonIntervalButton"));
    interval->setToolTip(tr_("sysmon_refresh_interval"));
    interval->setMenu(intervalMenu());
    row->addWidget(interval);
    QPushButton *pause = Kit::iconButton(m_s._paused ? QStringLiteral("play_arrow") : QStringLiteral("pause"), c.onSurfaceVariant,
                                         m_s._paused ? QStringLiteral("Resume") : QStringLiteral("Pause"), 20);
    pause->setObjectName(QStringLiteral("sysmonPause"));
    connect(pause, &QPushButton::clicked, this, [this] {
        m_s._paused = !m_s._paused;
        _maybeStartTicker();
        QTimer::singleShot(0, this, [this] { rebuild(); });
    });
    row->addWidget(pause);
    QPushButton *refresh = Kit::iconButton(QStringLiteral("refresh"), c.onSurfaceVariant, tr_("sysmon_refresh_now"), 20);
    refresh->setObjectName(QStringLiteral("sysmonRefresh"));
    connect(refresh, &QPushButton::clicked, this, [this] { _refreshAll(); });
    row->addWidget(refresh);
    into->addLayout(row);
}

void SystemMonitorScreen::buildBanners(QVBoxLayout *into) {
    const auto &c = AppTheme::colors();
    auto toggle = [this] { QTimer::singleShot(0, this, [this] { _togglePowermetrics(); }); };
    if (!m_s._powermetricsRunning && !m_s._nativeSensors) {
        QLabel *text = Kit::paragraph(QString(), c.mainText, 13);
        text->setTextFormat(Qt::RichText);
        text->setText(QStringLiteral("<b>") + tr_("sysmon_enable_powermetrics_reading").toHtmlEscaped() + QStringLiteral("</b>") +
                      (m_s._isAppleSilicon ? tr_("sysmon_powermetrics_desc_silicon") : tr_("sysmon_powermetrics_desc_intel")).toHtmlEscaped());
        QPushButton *enable = Kit::filledButton(c.primary, QStringLiteral("lock_open"), tr_("sysmon_enable"));
        enable->setObjectName(QStringLiteral("sysmonEnablePowermetrics"));
        connect(enable, &QPushButton::clicked, this, toggle);
        into->addWidget(banner(QStringLiteral("sysmonPowermetricsBanner"), c.primary, QStringLiteral("shield"), text, enable));
    }
    if (m_s._nativeSensors && !m_s._powermetricsRunning) {
        QLabel *text = Kit::paragraph(tr_("sysmon_native_sensor_ready"), c.mainText, 13);
        QPushButton *more = Kit::textButton(QStringLiteral("+ Powermetrics"));
        Kit::setButtonIcon(more, QStringLiteral("science"), SystemMonitorRules::kGreen, 16);
        more->setObjectName(QStringLiteral("sysmonNativePowermetrics"));
        connect(more, &QPushButton::clicked, this, toggle);
        into->addWidget(banner(QStringLiteral("sysmonNativeBanner"), SystemMonitorRules::kGreen, QStringLiteral("check_circle"), text, more));
    }
    if (m_s._error) {
        QLabel *text = Kit::paragraph(*m_s._error, c.mainText, 13);
        text->setObjectName(QStringLiteral("sysmonErrorText"));
        QPushButton *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 18);
        close->setObjectName(QStringLiteral("sysmonErrorClose"));
        connect(close, &QPushButton::clicked, this, [this] {
            m_s._error.reset();
            QTimer::singleShot(0, this, [this] { rebuild(); });
        });
        into->addWidget(banner(QStringLiteral("sysmonErrorBanner"), SystemMonitorRules::kRed, QStringLiteral("error"), text, close));
    }
}

// ---- card parts -----------------------------------------------------------------------------

QWidget *SystemMonitorScreen::_cardShell(const QString &name, const QString &icon, const QString &title, const QColor &color,
                                         QWidget *content) {
    const auto &c = AppTheme::colors();
    auto *card = new QFrame;
    card->setObjectName(name);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                            .arg(name, AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(Kit::iconTile(icon, color, 18, 32, 9));
    QLabel *heading = Kit::label(title, c.mainText, 15, QFont::DemiBold);
    heading->setObjectName(QStringLiteral("sysmonCardTitle"));
    header->addWidget(heading, 1);
    column->addLayout(header);
    column->addWidget(content);
    // A card in a row of taller ones keeps its content under the header.
    column->addStretch(1);
    return card;
}

QWidget *SystemMonitorScreen::_bigMetric(const QString &label, const QString &value, const QColor &color) {
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(Kit::label(label + QLatin1Char(':'), AppTheme::colors().secondaryText, 13), 0, Qt::AlignBaseline);
    QLabel *v = Kit::label(value, color, 24, QFont::Bold);
    v->setObjectName(QStringLiteral("sysmonMetricValue"));
    v->setProperty("signalColor", color);
    row->addWidget(v, 0, Qt::AlignBaseline);
    row->addStretch(1);
    return w;
}

QWidget *SystemMonitorScreen::_smallStat(const QString &label, const QString &value) {
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (!label.isEmpty()) row->addWidget(Kit::label(label, AppTheme::colors().secondaryText, 12));
    QLabel *v = Kit::label(value, AppTheme::colors().mainText, 12, QFont::Bold);
    v->setObjectName(QStringLiteral("sysmonStatValue"));
    row->addWidget(v);
    return w;
}

QWidget *SystemMonitorScreen::_placeholder(const QString &text) {
    QLabel *l = Kit::paragraph(text, AppTheme::colors().secondaryText, 13);
    QFont f = l->font();
    f.setItalic(true);
    l->setFont(f);
    l->setObjectName(QStringLiteral("sysmonPlaceholder"));
    return l;
}

QWidget *SystemMonitorScreen::_miniStat(const QString &text) {
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(Kit::iconLabel(QStringLiteral("developer_board"), AppTheme::colors().secondaryText, 14));
    row->addWidget(Kit::label(text, AppTheme::colors().secondaryText, 12));
    row->addStretch(1);
    return w;
}

QWidget *SystemMonitorScreen::bar(double value, const QColor &color, int height) {
    auto *b = new QProgressBar;
    b->setObjectName(QStringLiteral("sysmonBar"));
    b->setRange(0, 1000);
    b->setValue(barValue(value));
    b->setTextVisible(false);
    b->setFixedHeight(height);
    styleBar(b, color);
    return b;
}

QLabel *SystemMonitorScreen::liveLabel(QLabel *label, Text text, Tint color) {
    onRefresh([label, text = std::move(text), color = std::move(color)] {
        const QString t = text();
        if (label->text() != t) label->setText(t);
        if (!color) return;
        // A restyle is what costs: only when the colour really changed.
        const QColor tint = color();
        if (label->property("signalColor").value<QColor>() == tint) return;
        Kit::setTextColor(label, tint);
        label->setProperty("signalColor", tint);
    });
    return label;
}

QWidget *SystemMonitorScreen::liveMetric(const QString &label, Text value, Tint color) {
    QWidget *w = _bigMetric(label, value(), color());
    liveLabel(w->findChild<QLabel *>(QStringLiteral("sysmonMetricValue")), std::move(value), std::move(color));
    return w;
}

QWidget *SystemMonitorScreen::liveStat(const QString &label, Text value) {
    QWidget *w = _smallStat(label, value());
    liveLabel(w->findChild<QLabel *>(QStringLiteral("sysmonStatValue")), std::move(value));
    return w;
}

QWidget *SystemMonitorScreen::liveBar(std::function<double()> value, Tint color, int height) {
    auto *b = static_cast<QProgressBar *>(bar(value(), color(), height));
    onRefresh([b, value = std::move(value), color = std::move(color)] {
        b->setValue(barValue(value()));
        const QColor tint = color();
        if (b->property("signalColor").value<QColor>() != tint) styleBar(b, tint);
    });
    return b;
}

namespace {

QVBoxLayout *stack(QWidget *w, int spacing = 8) {
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

QHBoxLayout *stats(const QList<QWidget *> &items) {
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    for (QWidget *w : items) row->addWidget(w);
    row->addStretch(1);
    return row;
}

} // namespace

// ---- the cards ------------------------------------------------------------------------------

QWidget *SystemMonitorScreen::_hardwareCard() {
    const auto &c = AppTheme::colors();
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    const QString model = m_s._hardware.value(QStringLiteral("model"));
    text->addWidget(Kit::label(model.isEmpty() ? QStringLiteral("—") : model, c.mainText, 15, QFont::Bold));
    const QString brand = m_s._hardware.value(QStringLiteral("brand"));
    if (!brand.isEmpty()) text->addWidget(Kit::label(brand, c.secondaryText, 12));
    const QString ncpu = m_s._hardware.value(QStringLiteral("ncpu"));
    if (!ncpu.isEmpty()) text->addWidget(_smallStat(QString(), ncpu + QStringLiteral(" cores")), 0, Qt::AlignLeft);
    row->addLayout(text, 1);
    QLabel *age = Kit::label(formatAge(m_s._lastUpdate.secsTo(QDateTime::currentDateTime())), c.secondaryText, 12);
    age->setObjectName(QStringLiteral("sysmonAge"));
    liveLabel(age, [this] { return formatAge(m_s._lastUpdate.secsTo(QDateTime::currentDateTime())); });
    row->addWidget(age, 0, Qt::AlignTop);
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("sysmonCard_hardware"));
    card->setStyleSheet(QStringLiteral("QFrame#sysmonCard_hardware { background: %1; border: 1px solid %2; border-radius: 14px; }")
                            .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    auto *outer = new QHBoxLayout(card);
    outer->setContentsMargins(16, 14, 16, 14);
    outer->setSpacing(12);
    outer->addWidget(Kit::iconTile(QStringLiteral("memory"), c.primary, 20, 38, 10), 0, Qt::AlignTop);
    outer->addWidget(content, 1);
    return card;
}

QWidget *SystemMonitorScreen::_temperatureCard() {
    const auto &c = AppTheme::colors();
    const bool native = m_s._nativeSensors && !m_s._nativeTemps.isEmpty();
    const auto [cpu, gpu] = shownMaxTemps();
    auto *content = new QWidget;
    QVBoxLayout *col = stack(content);
    if (!cpu && !gpu && m_s._nativeTemps.isEmpty()) {
        QString key = m_s._isAppleSilicon ? (m_s._nativeSensors ? QStringLiteral("sysmon_waiting_next_sample")
                                                                : QStringLiteral("sysmon_native_plugin_unavailable"))
                                          : QStringLiteral("sysmon_enable_powermetrics_temp");
        col->addWidget(_placeholder(AppStrings::of(key)));
    } else {
        // The page's key keeps the maxima that were there when it was built.
        const auto maxTemp = [this](bool gpuSide) {
            const auto both = shownMaxTemps();
            return gpuSide ? both.second : both.first;
        };
        for (const bool gpuSide : {false, true})
            if (maxTemp(gpuSide))
                col->addWidget(liveMetric(
                    gpuSide ? QStringLiteral("GPU max") : QStringLiteral("CPU max"),
                    [maxTemp, gpuSide] { return oneDecimal(maxTemp(gpuSide).value_or(0)) + QStringLiteral(" °C"); },
                    [maxTemp, gpuSide, primary = c.primary] { return tempColor(maxTemp(gpuSide), primary); }));
    }
    if (native) {
        col->addWidget(Kit::divider());
        // Rows by rank: a refresh that reorders the sensors rewrites the rows' names.
        const qsizetype rows = hottest(m_s._nativeTemps).size();
        for (qsizetype i = 0; i < rows; ++i) {
            const auto reading = [this, i] {
                const QList<QVariantMap> ranked = hottest(m_s._nativeTemps);
                return i < ranked.size() ? ranked[i] : QVariantMap();
            };
            const auto name = [reading] {
                const QString n = reading().value(QStringLiteral("name")).toString();
                return n.isEmpty() ? QStringLiteral("?") : n;
            };
            const auto shown = [reading] { return readingValue(reading()).value_or(0); };
            auto *row = new QHBoxLayout;
            QLabel *n = Kit::label(name(), c.mainText, 12);
            n->setObjectName(QStringLiteral("sysmonSensorName"));
            n->setMinimumWidth(10);
            n->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            n->setToolTip(n->text());
            liveLabel(n, name);
            onRefresh([n] { n->setToolTip(n->text()); });
            QLabel *value = Kit::label(oneDecimal(shown()) + QStringLiteral(" °C"), tempColor(shown(), c.primary), 12, QFont::DemiBold);
            value->setProperty("signalColor", tempColor(shown(), c.primary));
            liveLabel(
                value, [shown] { return oneDecimal(shown()) + QStringLiteral(" °C"); },
                [shown, primary = c.primary] { return tempColor(shown(), primary); });
            row->addWidget(n, 1);
            row->addWidget(value);
            col->addLayout(row);
        }
        const qsizetype left = m_s._nativeTemps.size() - 8;
        if (left > 0) {
            QLabel *more = Kit::label(QStringLiteral("+") + trCount_(left, "sysmon_more_sensors"), c.secondaryText, 12);
            QFont f = more->font();
            f.setItalic(true);
            more->setFont(f);
            more->setObjectName(QStringLiteral("sysmonMoreSensors"));
            col->addWidget(more);
        }
    }
    return _cardShell(QStringLiteral("sysmonCard_temperature"), QStringLiteral("thermostat"), QStringLiteral("Temperature"),
                      tempColor(cpu, c.primary), content);
}

QWidget *SystemMonitorScreen::_thermalCard() {
    auto *content = new QWidget;
    QVBoxLayout *col = stack(content);
    col->addWidget(_bigMetric(QStringLiteral("Status"), thermalLabel(m_s._thermal), thermalColor(m_s._thermal)));
    col->addWidget(Kit::paragraph(m_s._thermal == ThermalPressure::nominal ? tr_("sysmon_thermal_ok") : tr_("sysmon_thermal_throttle"),
                                  AppTheme::colors().secondaryText, 12));
    return _cardShell(QStringLiteral("sysmonCard_thermal"), QStringLiteral("local_fire_department"), QStringLiteral("Thermal Pressure"),
                      thermalColor(m_s._thermal), content);
}

QWidget *SystemMonitorScreen::_powerCard() {
    const auto &c = AppTheme::colors();
    auto *content = new QWidget;
    QVBoxLayout *col = stack(content);
    if (!m_s._cpuPowerMw && !m_s._gpuPowerMw && m_s._clusterFreq.isEmpty()) {
        col->addWidget(_placeholder(tr_("sysmon_waiting_powermetrics_sample")));
    } else {
        // The page's key keeps which readings there are; the values change in place.
        const auto cpuW = [this] { return watts(m_s._cpuPowerMw.value_or(0)); };
        const auto gpuW = [this] { return watts(m_s._gpuPowerMw.value_or(0)); };
        if (m_s._combinedPowerMw)
            col->addWidget(liveMetric(QStringLiteral("Combined"), [this] { return watts(m_s._combinedPowerMw.value_or(0)); }, [] { return kAmber; }));
        else if (m_s._cpuPowerMw)
            col->addWidget(liveMetric(QStringLiteral("CPU"), cpuW, [primary = c.primary] { return primary; }));
        QList<QWidget *> small;
        if (m_s._cpuPowerMw) small << liveStat(QStringLiteral("CPU"), cpuW);
        if (m_s._gpuPowerMw) small << liveStat(QStringLiteral("GPU"), gpuW);
        if (!small.isEmpty()) col->addLayout(stats(small));
        if (!m_s._clusterFreq.isEmpty()) {
            col->addWidget(Kit::divider());
            col->addWidget(Kit::label(QStringLiteral("Cluster frequency"), c.secondaryText, 12, QFont::DemiBold));
            for (qsizetype i = 0; i < m_s._clusterFreq.size(); ++i) {
                const auto &[name, mhz] = m_s._clusterFreq[i];
                const bool performance = name.startsWith(QLatin1Char('P'));
                const QColor tint = performance ? QColor(0x8E, 0x24, 0xAA) : QColor(0x00, 0x89, 0x7B);
                auto *row = new QHBoxLayout;
                row->setSpacing(8);
                row->addWidget(Kit::badge(name, tint, 11, QFont::Bold));
                row->addWidget(Kit::label(performance ? QStringLiteral("Performance") : QStringLiteral("Efficiency"), c.mainText, 12));
                row->addStretch(1);
                row->addWidget(liveLabel(Kit::label(QString::number(mhz) + QStringLiteral(" MHz"), c.mainText, 12, QFont::DemiBold), [this, i] {
                    return QString::number(i < m_s._clusterFreq.size() ? m_s._clusterFreq[i].second : 0) + QStringLiteral(" MHz");
                }));
                col->addLayout(row);
            }
        }
    }
    return _cardShell(QStringLiteral("sysmonCard_power"), QStringLiteral("bolt"), QStringLiteral("Power & Frequency"), kAmber, content);
}

QWidget *SystemMonitorScreen::_cpuCard() {
    const auto &c = AppTheme::colors();
    auto *content = new QWidget;
    QVBoxLayout *col = stack(content);
    if (!m_s._cpu) {
        col->addWidget(_placeholder(tr_("sysmon_cannot_read_cpu")));
    } else {
        // Built only with a reading, and the page's key rebuilds when it goes.
        const auto percent = [this](double CpuStats::*part, double CpuStats::*plus) {
            const CpuStats &s = *m_s._cpu;
            return oneDecimal(s.*part + (plus ? s.*plus : 0.0)) + QLatin1Char('%');
        };
        const auto primary = [color = c.primary] { return color; };
        col->addWidget(liveMetric(QStringLiteral("Used"), [percent] { return percent(&CpuStats::user, &CpuStats::sys); }, primary));
        col->addWidget(liveBar([this] { return (m_s._cpu->user + m_s._cpu->sys) / 100.0; }, primary));
        col->addLayout(stats({liveStat(QStringLiteral("User"), [percent] { return percent(&CpuStats::user, nullptr); }),
                              liveStat(QStringLiteral("System"), [percent] { return percent(&CpuStats::sys, nullptr); }),
                              liveStat(QStringLiteral("Idle"), [percent] { return percent(&CpuStats::idle, nullptr); })}));
    }
    return _cardShell(QStringLiteral("sysmonCard_cpu"), QStringLiteral("developer_board"), QStringLiteral("CPU Usage"), c.primary, content);
}

QWidget *SystemMonitorScreen::_memoryCard() {
    const auto &c = AppTheme::colors();
    auto *content = new QWidget;
    QVBoxLayout *col = stack(content);
    if (!m_s._memory) {
        col->addWidget(_placeholder(tr_("sysmon_cannot_read_memory")));
    } else {
        // Built only with a reading, and the page's key rebuilds when it goes.
        const auto gb = [this](qint64 MemoryStats::*field) { return fmtGB((*m_s._memory).*field); };
        col->addWidget(liveMetric(
            QStringLiteral("Used"), [gb] { return gb(&MemoryStats::usedBytes) + QStringLiteral(" / ") + gb(&MemoryStats::totalBytes); },
            [color = c.mainText] { return color; }));
        col->addWidget(liveBar([this] { return memoryShare(*m_s._memory); }, [this, primary = c.primary] { return memoryColor(*m_s._memory, primary); }));
        auto *grid = new QWidget;
        auto *two = new QVBoxLayout(grid);
        two->setContentsMargins(0, 0, 0, 0);
        two->setSpacing(4);
        two->addLayout(stats({liveStat(QStringLiteral("App"), [gb] { return gb(&MemoryStats::appBytes); }),
                              liveStat(QStringLiteral("Wired"), [gb] { return gb(&MemoryStats::wiredBytes); })}));
        two->addLayout(stats({liveStat(QStringLiteral("Compressed"), [gb] { return gb(&MemoryStats::compressedBytes); }),
                              liveStat(QStringLiteral("Pressure"),
                                       [this] { return QString::number(qRound(m_s._memory->pressurePercent)) + QLatin1Char('%'); })}));
        col->addWidget(grid);
    }
    return _cardShell(QStringLiteral("sysmonCard_memory"), QStringLiteral("memory"), QStringLiteral("Memory"), c.primary, content);
}

QWidget *SystemMonitorScreen::_batteryCard() {
    const BatteryStats &b = *m_s._battery;
    const QColor color = batteryColor(b.percent);
    auto *content = new QWidget;
    QVBoxLayout *col = stack(content);
    // The page's key keeps the battery, its colour, status and which figures it has.
    const auto tint = [this] { return batteryColor(m_s._battery->percent); };
    col->addWidget(liveMetric(QStringLiteral("Charge"), [this] { return QString::number(m_s._battery->percent) + QLatin1Char('%'); }, tint));
    col->addWidget(liveBar([this] { return double(m_s._battery->percent) / 100.0; }, tint));
    QList<QWidget *> small{_smallStat(QStringLiteral("Status"), batteryStatus(b))};
    if (!b.timeRemaining.isEmpty()) small << liveStat(QStringLiteral("Remaining"), [this] { return m_s._battery->timeRemaining; });
    if (b.cycleCount) small << liveStat(QStringLiteral("Cycles"), [this] { return QString::number(m_s._battery->cycleCount.value_or(0)); });
    col->addLayout(stats(small));
    return _cardShell(QStringLiteral("sysmonCard_battery"),
                      b.isCharging ? QStringLiteral("battery_charging_full") : QStringLiteral("battery_full"), QStringLiteral("Battery"),
                      color, content);
}

WF_TOOL_SCREEN(system_monitor, [](const ToolScreenContext &) -> QWidget * { return new SystemMonitorScreen; });
