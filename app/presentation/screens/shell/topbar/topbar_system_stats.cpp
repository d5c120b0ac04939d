#include "presentation/screens/shell/topbar/topbar_system_stats.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/shell/topbar/topbar_capsule.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"

namespace {

const QColor kRed400(0xFFEF5350);
const QColor kOrange600(0xFFFB8C00);
const QColor kAmber700(0xFFFFA000);
const QColor kGreen600(0xFF43A047);

constexpr int kCapsuleTickMs = 4000;
constexpr int kPopupTickMs = 2000;
constexpr int kPillIcon = 13;
constexpr int kPillGap = 4;
constexpr int kPillSpacing = 8; // on each side of a divider
constexpr int kPadX = 10;
constexpr int kPadY = 5;

QFont pillFont(const QFont &base) {
    QFont f = tabularFont(base);
    f.setPixelSize(11);
    f.setWeight(QFont::Bold);
    return f;
}

// A clickable row of the pop-up; without an action it is drawn muted and ignores clicks.
class PresetRow : public QWidget {
public:
    PresetRow(const QString &icon, const QString &text, std::function<void()> action, QWidget *parent)
        : QWidget(parent), m_action(std::move(action)) {
        const auto &c = AppTheme::colors();
        const QColor color = m_action ? c.onSurface : AppTheme::withOpacity(c.onSurfaceVariant, 0.5);
        setCursor(m_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setEnabled(bool(m_action));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(10);
        row->addWidget(Kit::iconLabel(icon, m_action ? c.primary : color, 16, this));
        auto *l = Kit::label(text, color, 12, 500, this);
        l->setObjectName(QStringLiteral("presetText"));
        row->addWidget(l, 1);
        setAttribute(Qt::WA_Hover);
    }
    bool hasAction() const { return bool(m_action); }

protected:
    void paintEvent(QPaintEvent *) override {
        if (!m_action || !underMouse()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(path, AppTheme::withOpacity(AppTheme::colors().primary, 0.08));
    }
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (m_action && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) m_action();
    }

private:
    std::function<void()> m_action;
};

} // namespace

namespace SystemStats {

QString fanText(int rpm) {
    if (rpm < 1000) return QString::number(rpm);
    return QString::number(rpm / 1000.0, 'f', 1) + QLatin1Char('k');
}

QColor usageColor(double fraction, const QColor &primary) {
    if (fraction >= 0.9) return kRed400;
    if (fraction >= 0.75) return kOrange600;
    return primary;
}

QColor tempColor(double t) {
    if (t >= 90) return kRed400;
    if (t >= 75) return kOrange600;
    if (t >= 60) return kAmber700;
    return kGreen600;
}

int sliderDivisions(int minRpm, int maxRpm) { return std::clamp((maxRpm - minRpm) / 100, 10, 100); }

} // namespace SystemStats

// ---- pop-up ------------------------------------------------------------------------------

// One preset or custom-speed walk over the fans: one write at a time, each awaited. It keeps
// going when the pop-up closes; only the ending needs the pop-up.
struct SystemMonitorPopup::Walk : std::enable_shared_from_this<Walk> {
    QPointer<SystemMonitorPopup> popup;
    SystemMonitorService *service = nullptr;
    QList<FanInfo> fans;
    QString kind; // "auto", "full" or "custom"
    int rpm = 0;
    QString failurePrefix;
    int pos = 0;
    int done = 0;
    std::optional<QString> lastError;

    void next() {
        while (pos < fans.size() && kind == QLatin1String("full") && !fans[pos].maxRpm) ++pos;
        if (pos >= fans.size()) {
            finish();
            return;
        }
        const FanInfo fan = fans[pos++];
        auto self = shared_from_this();
        QObject *context = QCoreApplication::instance();
        const int speed = kind == QLatin1String("full") ? fan.maxRpm.value_or(0) : rpm;
        QFuture<bool> direct =
            kind == QLatin1String("auto") ? service->setFanMode(fan.index, 0) : service->setFanSpeed(fan.index, speed);
        direct.then(context, [self, fan, speed](bool written) {
            if (written) {
                ++self->done;
                self->next();
                return;
            }
            QFuture<AdminWriteResult> admin = self->kind == QLatin1String("auto")
                                                  ? self->service->setFanModeAdmin(fan.index, 0)
                                                  : self->service->setFanSpeedAdmin(fan.index, speed);
            admin.then(QCoreApplication::instance(), [self](const AdminWriteResult &r) {
                if (r.ok)
                    ++self->done;
                else
                    self->lastError = r.output;
                self->next();
            });
        });
    }

    void finish() {
        if (!popup) return;
        popup->m_busy = false;
        if (done == 0 && lastError) {
            FloatingMessage::show(popup->m_messageAnchor ? popup->m_messageAnchor.data() : popup.data(),
                                  failurePrefix + *lastError);
        }
        popup->rebuild();
        popup->refresh();
        Q_EMIT popup->writeFinished();
    }
};

SystemMonitorPopup::SystemMonitorPopup(SystemMonitorService &service, std::function<void()> onFullView, QWidget *messageAnchor,
                                       QWidget *parent)
    : QWidget(parent), m_service(service), m_onFullView(std::move(onFullView)), m_messageAnchor(messageAnchor) {
    setObjectName(QStringLiteral("systemMonitorPopup"));
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(14, 10, 14, 12);
    col->setSpacing(8);

    addTopbarPopupHeader(col, Kit::iconLabel(QStringLiteral("speed"), c.primary, 18, this),
                         Kit::label(QStringLiteral("System Monitor"), c.onSurface, 13, 700, this),
                         QStringLiteral("monitorFullView"), QStringLiteral("Buka full view"), [this] {
                             if (m_onFullView) m_onFullView();
                         });

    m_column = col;

    m_timer = new QTimer(this);
    m_timer->setInterval(kPopupTickMs);
    connect(m_timer, &QTimer::timeout, this, &SystemMonitorPopup::refresh);
    m_timer->start();
    rebuild();
    refresh();
}

void SystemMonitorPopup::refresh() {
    auto temps = std::make_shared<std::optional<QList<TemperatureReading>>>();
    auto fans = std::make_shared<std::optional<QList<FanInfo>>>();
    auto both = [this, temps, fans] {
        if (!*temps || !*fans) return;
        m_cpuTemp = SystemMonitorService::hottestCpu(**temps);
        m_gpuTemp = SystemMonitorService::hottestGpu(**temps);
        m_fans = **fans;
        rebuild();
        Q_EMIT refreshed();
    };
    m_service.readNativeTemperatures().then(this, [temps, both](const QList<QVariantMap> &t) {
        *temps = SystemMonitorService::temperatureReadings(t);
        both();
    });
    m_service.readNativeFans().then(this, [fans, both](const QList<FanInfo> &f) {
        *fans = f;
        both();
    });
}

void SystemMonitorPopup::applyPreset(const QString &preset) { runWalk(preset, 0, QStringLiteral("Gagal apply preset: ")); }

void SystemMonitorPopup::applyCustomSpeed(int rpm) {
    m_pendingRpm = rpm;
    runWalk(QStringLiteral("custom"), rpm, QStringLiteral("Gagal set RPM: "));
}

void SystemMonitorPopup::dragCustomSpeed(int rpm) {
    m_pendingRpm = rpm;
    if (m_sliderBadge) m_sliderBadge->setText(QString::number(rpm) + QStringLiteral(" RPM"));
}

void SystemMonitorPopup::runWalk(const QString &kind, int rpm, const QString &failurePrefix) {
    m_busy = true;
    rebuild();
    auto walk = std::make_shared<Walk>();
    walk->popup = this;
    walk->service = &m_service;
    walk->fans = m_fans;
    walk->kind = kind;
    walk->rpm = rpm;
    walk->failurePrefix = failurePrefix;
    walk->next();
}

std::optional<int> SystemMonitorPopup::sliderSpeed() const {
    if (m_fans.isEmpty() || !m_fans.first().minRpm || !m_fans.first().maxRpm) return std::nullopt;
    const FanInfo &f = m_fans.first();
    const int value = m_pendingRpm ? *m_pendingRpm : f.targetRpm ? *f.targetRpm : f.currentRpm;
    return std::clamp(value, *f.minRpm, std::max(*f.minRpm, *f.maxRpm));
}

QWidget *SystemMonitorPopup::tempTile(const QString &label, double celsius) {
    const auto &c = AppTheme::colors();
    const QColor color = SystemStats::tempColor(celsius);
    auto *tile = new QFrame(m_body);
    tile->setObjectName(QStringLiteral("tempTile"));
    tile->setStyleSheet(
        QStringLiteral("#tempTile { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(AppTheme::css(AppTheme::withOpacity(color, 0.10)), AppTheme::css(AppTheme::withOpacity(color, 0.30))));
    auto *col = new QVBoxLayout(tile);
    col->setContentsMargins(10, 8, 10, 8);
    col->setSpacing(2);
    col->addWidget(Kit::label(label, c.onSurfaceVariant, 10, 500, tile));
    auto *value = Kit::label(QString::number(celsius, 'f', 1) + QStringLiteral(" °C"), color, 16, 700, tile);
    value->setObjectName(label == QLatin1String("CPU") ? QStringLiteral("cpuTempValue") : QStringLiteral("gpuTempValue"));
    col->addWidget(value);
    return tile;
}

QWidget *SystemMonitorPopup::fanRow(const FanInfo &fan) {
    const auto &c = AppTheme::colors();
    auto *row = new QWidget(m_body);
    row->setObjectName(QStringLiteral("fanRow"));
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(8);
    l->addWidget(Kit::iconLabel(QStringLiteral("cyclone"), c.onSurfaceVariant, 15, row));
    auto *name = Kit::label(fan.name, c.onSurface, 12, 500, row);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->addWidget(name, 1);
    auto *rpm = Kit::label(QString::number(fan.currentRpm), c.primary, 12, 700, row);
    rpm->setFont(tabularFont(rpm->font()));
    rpm->setObjectName(QStringLiteral("fanRpm"));
    l->addWidget(rpm);
    l->addWidget(Kit::label(QStringLiteral("RPM"), c.onSurfaceVariant, 9, 500, row));
    if (fan.mode == 1) {
        auto *m = Kit::label(QStringLiteral("M"), Qt::white, 9, 700, row);
        m->setObjectName(QStringLiteral("manualBadge"));
        m->setStyleSheet(
            QStringLiteral("color: white; background: %1; border-radius: 4px; padding: 0 4px;").arg(AppTheme::css(kOrange600)));
        l->addWidget(m);
    }
    return row;
}

QWidget *SystemMonitorPopup::presetRow(const QString &icon, const QString &text, std::function<void()> action,
                                       const QString &name) {
    auto *row = new PresetRow(icon, text, std::move(action), m_body);
    row->setObjectName(name);
    return row;
}

QWidget *SystemMonitorPopup::customSlider() {
    const auto &c = AppTheme::colors();
    const FanInfo &f = m_fans.first();
    const int lo = *f.minRpm, hi = std::max(*f.minRpm, *f.maxRpm);
    const int divisions = SystemStats::sliderDivisions(lo, hi);
    auto *box = new QWidget(m_body);
    box->setObjectName(QStringLiteral("customSlider"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(8, 2, 8, 2);
    col->setSpacing(4);
    auto *title = new QHBoxLayout;
    title->addWidget(Kit::iconLabel(QStringLiteral("tune"), c.primary, 16, box));
    title->addWidget(Kit::label(QStringLiteral("Custom"), c.onSurface, 12, 500, box), 1);
    const int value = *sliderSpeed();
    m_sliderBadge = Kit::label(QString::number(value) + QStringLiteral(" RPM"), c.primary, 10, 700, box);
    m_sliderBadge->setObjectName(QStringLiteral("sliderBadge"));
    m_sliderBadge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 1px 6px;")
                                     .arg(AppTheme::css(c.primary), AppTheme::css(AppTheme::withOpacity(c.primary, 0.12))));
    title->addWidget(m_sliderBadge);
    col->addLayout(title);
    m_slider = new QSlider(Qt::Horizontal, box);
    m_slider->setObjectName(QStringLiteral("fanSlider"));
    m_slider->setRange(0, divisions);
    m_slider->setPageStep(1);
    const double step = hi > lo ? double(hi - lo) / divisions : 1.0;
    m_slider->setValue(hi > lo ? int(std::lround((value - lo) / step)) : 0);
    m_slider->setEnabled(!m_busy);
    auto speedAt = [lo, step](int pos) { return int(lo + pos * step); };
    connect(m_slider, &QSlider::sliderPressed, this, [this] { m_dragging = true; });
    connect(m_slider, &QSlider::sliderMoved, this, [this, speedAt](int pos) { dragCustomSpeed(speedAt(pos)); });
    connect(m_slider, &QSlider::sliderReleased, this, [this, speedAt] {
        m_dragging = false;
        applyCustomSpeed(speedAt(m_slider->value()));
    });
    // Keyboard steps apply at once, one walk each; the slider is disabled while it runs.
    connect(m_slider, &QSlider::valueChanged, this, [this, speedAt](int pos) {
        if (!m_slider->isSliderDown() && !m_dragging && !m_busy) applyCustomSpeed(speedAt(pos));
    });
    col->addWidget(m_slider);
    return box;
}

void SystemMonitorPopup::rebuild() {
    if (m_dragging) return; // the drag's release rebuilds
    const auto &c = AppTheme::colors();
    m_slider = nullptr;
    m_sliderBadge = nullptr;
    // The old body may hold the row whose click got us here: it goes once that click is over.
    if (m_body) {
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(8);
    m_column->addWidget(m_body);
    if (m_cpuTemp || m_gpuTemp) {
        auto *tiles = new QWidget(m_body);
        auto *tl = new QHBoxLayout(tiles);
        tl->setContentsMargins(0, 0, 0, 0);
        tl->setSpacing(12);
        if (m_cpuTemp) tl->addWidget(tempTile(QStringLiteral("CPU"), *m_cpuTemp), 1);
        if (m_gpuTemp) tl->addWidget(tempTile(QStringLiteral("GPU"), *m_gpuTemp), 1);
        m_bodyLayout->addWidget(tiles);
    }
    auto *fanHead = new QWidget(m_body);
    auto *fh = new QHBoxLayout(fanHead);
    fh->setContentsMargins(0, 2, 0, 0);
    fh->addWidget(Kit::caption(QStringLiteral("Available fans"), AppTheme::colors().onSurfaceVariant, 11, 700, 0.8, fanHead), 1);
    if (m_busy) {
        auto *spin = new BusySpinner(12, c.primary, fanHead);
        spin->setObjectName(QStringLiteral("fanBusy"));
        fh->addWidget(spin);
    }
    m_bodyLayout->addWidget(fanHead);
    if (m_fans.isEmpty()) {
        auto *none = Kit::label(QStringLiteral("Tidak ada fan terdeteksi."), c.onSurfaceVariant, 11, 400, m_body);
        none->setObjectName(QStringLiteral("noFans"));
        QFont f = none->font();
        f.setItalic(true);
        none->setFont(f);
        m_bodyLayout->addWidget(none);
    }
    for (const FanInfo &fan : m_fans) m_bodyLayout->addWidget(fanRow(fan));
    m_bodyLayout->addWidget(Kit::divider(m_body));
    m_bodyLayout->addWidget(
        Kit::caption(QStringLiteral("Fan presets"), AppTheme::colors().onSurfaceVariant, 11, 700, 0.8, m_body));
    const bool active = !m_busy && !m_fans.isEmpty();
    m_bodyLayout->addWidget(presetRow(QStringLiteral("hdr_auto"), QStringLiteral("Automatic"),
                                      active ? std::function<void()>([this] { applyPreset(QStringLiteral("auto")); }) : nullptr,
                                      QStringLiteral("presetAuto")));
    m_bodyLayout->addWidget(presetRow(QStringLiteral("local_fire_department"), QStringLiteral("Full blast"),
                                      active ? std::function<void()>([this] { applyPreset(QStringLiteral("full")); }) : nullptr,
                                      QStringLiteral("presetFull")));
    if (sliderSpeed()) m_bodyLayout->addWidget(customSlider());
    m_bodyLayout->addWidget(Kit::divider(m_body));
    m_bodyLayout->addWidget(presetRow(
        QStringLiteral("open_in_new"), QStringLiteral("Open System Monitor…"),
        [this] {
            if (m_onFullView) m_onFullView();
        },
        QStringLiteral("openMonitor")));
    if (QWidget *top = window(); top && top != this && top->isVisible()) top->adjustSize();
}

// ---- capsule -----------------------------------------------------------------------------

TopbarSystemStats::TopbarSystemStats(std::function<void()> onOpenFullView, QWidget *parent, SystemMonitorService *service)
    : QWidget(parent), m_onOpenFullView(std::move(onOpenFullView)),
      m_service(service ? *service : SystemMonitorService::instance()), m_ticker(new QTimer(this)) {
    setObjectName(QStringLiteral("topbarSystemStats"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("System Monitor — klik untuk detail & fan control"));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_ticker->setInterval(kCapsuleTickMs);
    connect(m_ticker, &QTimer::timeout, this, [this] {
        if (m_tickersEnabled && m_appActive) refresh();
    });
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) { setApplicationActive(s == Qt::ApplicationActive); });
    m_service.hasNativeSensors().then(this, [this](bool sensors) {
        m_hasSensors = sensors;
        m_probed = true;
        Q_EMIT sensorsProbed();
        refresh();
        maybeStartTicker();
    });
}

TopbarSystemStats::~TopbarSystemStats() {
    if (m_frame) m_frame->close();
}

bool TopbarSystemStats::tickerRunning() const { return m_ticker->isActive(); }

void TopbarSystemStats::setApplicationActive(bool active) {
    if (active == m_appActive) return;
    m_appActive = active;
    maybeStartTicker();
}

void TopbarSystemStats::setTickersEnabled(bool enabled) {
    if (enabled == m_tickersEnabled) return;
    m_tickersEnabled = enabled;
    maybeStartTicker();
}

void TopbarSystemStats::maybeStartTicker() {
    m_ticker->stop();
    // Restarting gives no sample at once: the next one comes a full period later.
    if (m_probed && m_tickersEnabled && m_appActive) m_ticker->start();
}

void TopbarSystemStats::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    setTickersEnabled(true);
}

void TopbarSystemStats::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    setTickersEnabled(false);
}

void TopbarSystemStats::refresh() {
    struct Sample {
        std::optional<CpuStats> cpu;
        std::optional<MemoryStats> memory;
        QList<TemperatureReading> temps;
        QList<FanInfo> fans;
        int pending = 0;
    };
    auto sample = std::make_shared<Sample>();
    const bool sensors = m_hasSensors;
    sample->pending = sensors ? 4 : 2;
    auto arrived = [this, sample, sensors] {
        if (--sample->pending > 0) return;
        m_cpuUsage = sample->cpu ? std::optional<double>(sample->cpu->user + sample->cpu->sys) : std::nullopt;
        if (sample->memory)
            m_memFraction =
                sample->memory->totalBytes == 0 ? 0.0 : double(sample->memory->usedBytes) / double(sample->memory->totalBytes);
        else
            m_memFraction = std::nullopt;
        if (sensors) {
            m_cpuTemp = SystemMonitorService::hottestCpu(sample->temps);
            m_fanRpm = sample->fans.isEmpty() ? std::nullopt : std::optional<int>(sample->fans.first().currentRpm);
        }
        updateGeometry();
        update();
        Q_EMIT refreshed();
    };
    m_service.getCpuUsage().then(this, [sample, arrived](std::optional<CpuStats> cpu) {
        sample->cpu = cpu;
        arrived();
    });
    m_service.getMemoryStats().then(this, [sample, arrived](std::optional<MemoryStats> memory) {
        sample->memory = memory;
        arrived();
    });
    if (!sensors) return;
    m_service.readNativeTemperatures().then(this, [sample, arrived](const QList<QVariantMap> &t) {
        sample->temps = SystemMonitorService::temperatureReadings(t);
        arrived();
    });
    m_service.readNativeFans().then(this, [sample, arrived](const QList<FanInfo> &f) {
        sample->fans = f;
        arrived();
    });
}

QList<TopbarSystemStats::Pill> TopbarSystemStats::pills() const {
    const QColor primary = AppTheme::colors().primary;
    QList<Pill> out;
    if (m_cpuTemp)
        out.append({QStringLiteral("thermostat"), QString::number(std::lround(*m_cpuTemp)) + QStringLiteral("°"),
                    SystemStats::tempColor(*m_cpuTemp)});
    if (m_fanRpm && *m_fanRpm > 0) out.append({QStringLiteral("cyclone"), SystemStats::fanText(*m_fanRpm), primary});
    if (m_cpuUsage)
        out.append({QStringLiteral("developer_board"), QString::number(std::lround(*m_cpuUsage)) + QLatin1Char('%'),
                    SystemStats::usageColor(*m_cpuUsage / 100.0, primary)});
    if (m_memFraction)
        out.append({QStringLiteral("memory"), QString::number(std::lround(*m_memFraction * 100)) + QLatin1Char('%'),
                    SystemStats::usageColor(*m_memFraction, primary)});
    return out;
}

int TopbarSystemStats::widthFor(const QList<Pill> &ps) const {
    if (ps.isEmpty()) return 2 * kPadX + 8;
    const QFontMetrics fm(pillFont(font()));
    int w = 2 * kPadX;
    for (const Pill &pill : ps) {
        w += kPillIcon + kPillGap + fm.horizontalAdvance(pill.text);
        // the memory pill (always last when present) has no divider after it
        if (pill.icon != QLatin1String("memory")) w += 2 * kPillSpacing + 1;
    }
    return w;
}

QSize TopbarSystemStats::sizeHint() const {
    const QFontMetrics fm(pillFont(font()));
    return {widthFor(pills()), std::max(fm.height(), kPillIcon) + 2 * kPadY + 2};
}

// A tight top bar (the narrowest desktop window under a busy machine) shrinks the capsule
// rather than pushing the page wider than its window.
QSize TopbarSystemStats::minimumSizeHint() const {
    const QList<Pill> ps = pills();
    return {widthFor(ps.isEmpty() ? ps : ps.mid(ps.size() - 1)), sizeHint().height()};
}

QList<TopbarSystemStats::Pill> TopbarSystemStats::shownPills() const {
    QList<Pill> ps = pills();
    while (ps.size() > 1 && widthFor(ps) > width()) ps.removeFirst();
    return ps;
}

void TopbarSystemStats::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, std::min(20.0, r.height() / 2), std::min(20.0, r.height() / 2));
    p.fillPath(path, AppTheme::withOpacity(c.surface, 0.6));
    p.setPen(QPen(AppTheme::withOpacity(c.outline, 0.4), 1));
    p.drawPath(path);
    const QFont font = pillFont(this->font());
    const QFontMetrics fm(font);
    p.setFont(font);
    const QList<Pill> shown = shownPills();
    // A capsule wider than the pills it keeps centres them.
    int x = kPadX + std::max(0, width() - widthFor(shown)) / 2;
    const int mid = height() / 2;
    for (const Pill &pill : shown) {
        p.drawPixmap(x, mid - kPillIcon / 2, MaterialIcons::pixmap(pill.icon, pill.color, kPillIcon, devicePixelRatioF()));
        x += kPillIcon + kPillGap;
        const int tw = fm.horizontalAdvance(pill.text);
        p.setPen(pill.color);
        p.drawText(QRect(x, 0, tw + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, pill.text);
        x += tw;
        if (pill.icon != QLatin1String("memory")) {
            x += kPillSpacing;
            p.fillRect(QRect(x, mid - 6, 1, 12), AppTheme::withOpacity(c.outline, 0.5));
            x += 1 + kPillSpacing;
        }
    }
}

void TopbarSystemStats::mousePressEvent(QMouseEvent *e) { e->accept(); }

void TopbarSystemStats::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) openPopup();
}

void TopbarSystemStats::openPopup() {
    if (m_frame) m_frame->close();
    m_frame = TopbarPopupFrame::open(this, 320, QStringLiteral("systemMonitorPopupFrame"), m_onOpenFullView,
                                     [this](std::function<void()> leave, QWidget *frame) -> QWidget * {
                                         m_popup = new SystemMonitorPopup(m_service, std::move(leave), this, frame);
                                         return m_popup;
                                     });
}
