#include "presentation/screens/shell/topbar/pomodoro_indicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"

namespace {

QColor pomodoroPopupModeColor(PomodoroState s) { return QColor::fromRgba(pomodoroModeInfo(s).color); }

QString chipCss(bool on, const QColor &color) {
    const auto &c = AppTheme::colors();
    if (on)
        return QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %1; border-radius: 10px; padding: 4px "
                              "6px; font-weight: 700; }")
            .arg(AppTheme::css(color), AppTheme::css(AppTheme::withOpacity(color, 0.15)));
    return QStringLiteral(
               "QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 10px; padding: 4px 6px; }")
        .arg(AppTheme::css(c.onSurfaceVariant), AppTheme::css(c.surfaceContainerHigh), AppTheme::css(c.outlineVariant));
}

} // namespace

double PomodoroPopup::progressOf(int remaining, int duration) { return PomodoroProvider::progressOf(remaining, duration); }

PomodoroPopup::PomodoroPopup(PomodoroProvider &provider, std::function<void()> onFullView, QWidget *parent)
    : QWidget(parent), m_provider(provider), m_onFullView(std::move(onFullView)) {
    setObjectName(QStringLiteral("pomodoroPopup"));
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(14, 10, 14, 14);
    col->setSpacing(10);

    m_headerIcon = Kit::iconLabel(QString(), c.onSurface, 18, this);
    addTopbarPopupHeader(col, m_headerIcon,
                         Kit::label(QStringLiteral("Pomodoro Timer"), c.onSurface, Kit::pt(13 * 0.75), 700, this),
                         QStringLiteral("pomodoroFullView"), QStringLiteral("Full view"), [this] {
                             if (m_onFullView) m_onFullView();
                         });

    auto *modes = new QHBoxLayout;
    modes->setSpacing(6);
    for (PomodoroState s : {PomodoroState::work, PomodoroState::shortBreak, PomodoroState::longBreak}) {
        auto *chip = new QPushButton(QString::fromLatin1(pomodoroModeInfo(s).chip), this);
        chip->setObjectName(QStringLiteral("modeChip_%1").arg(int(s)));
        chip->setProperty("mode", int(s));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, s] { m_provider.changeMode(s); });
        modes->addWidget(chip, 1);
        m_modeChips << chip;
    }
    col->addLayout(modes);

    m_time = Kit::label(QString(), c.onSurface, Kit::pt(44 * 0.75), 800, this);
    m_time->setObjectName(QStringLiteral("pomodoroTime"));
    m_time->setFont(tabularFont(m_time->font()));
    m_time->setAlignment(Qt::AlignCenter);
    col->addWidget(m_time);
    m_label = Kit::label(QString(), c.onSurface, Kit::pt(8), 700, this);
    m_label->setObjectName(QStringLiteral("pomodoroLabel"));
    QFont lf = m_label->font();
    lf.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    m_label->setFont(lf);
    m_label->setAlignment(Qt::AlignCenter);
    col->addWidget(m_label);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pomodoroProgress"));
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    col->addWidget(m_progress);

    auto *controls = new QHBoxLayout;
    m_startPause = new QPushButton(this);
    m_startPause->setObjectName(QStringLiteral("pomodoroStartPause"));
    m_startPause->setCursor(Qt::PointingHandCursor);
    m_startPause->setFixedHeight(36);
    connect(m_startPause, &QPushButton::clicked, this, [this] {
        if (m_provider.isRunning())
            m_provider.pause();
        else
            m_provider.start();
    });
    controls->addWidget(m_startPause, 1);
    m_reset = new QToolButton(this);
    m_reset->setObjectName(QStringLiteral("pomodoroReset"));
    m_reset->setToolTip(QStringLiteral("Reset"));
    m_reset->setIcon(MaterialIcons::icon(QStringLiteral("stop"), c.onSurfaceVariant, 18));
    m_reset->setFixedSize(36, 36);
    m_reset->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 10px; background: transparent; }")
                               .arg(AppTheme::css(c.outline)));
    connect(m_reset, &QToolButton::clicked, this, [this] { m_provider.reset(); });
    controls->addWidget(m_reset);
    col->addLayout(controls);

    m_block = new QPushButton(QStringLiteral("Blokir distraksi (Focus) saat fokus"), this);
    m_block->setObjectName(QStringLiteral("pomodoroBlock"));
    m_block->setFlat(true);
    m_block->setCursor(Qt::PointingHandCursor);
    connect(m_block, &QPushButton::clicked, this, [this] { m_provider.setBlockDistractions(!m_provider.blockDistractions()); });
    col->addWidget(m_block);
    col->addWidget(Kit::divider(this));

    auto *quick = new QHBoxLayout;
    quick->setSpacing(6);
    for (int minutes : {5, 15, 25, 45}) {
        auto *chip = new QPushButton(QString::number(minutes) + QLatin1Char('m'), this);
        chip->setObjectName(QStringLiteral("quickChip_%1").arg(minutes));
        chip->setProperty("minutes", minutes);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, minutes] { m_provider.setCustomDuration(minutes); });
        quick->addWidget(chip, 1);
        m_quickChips << chip;
    }
    col->addLayout(quick);

    connect(&m_provider, &Store::changed, this, &PomodoroPopup::rebuild);
    rebuild();
}

void PomodoroPopup::rebuild() {
    const auto &c = AppTheme::colors();
    const PomodoroState mode = m_provider.mode();
    const QColor color = pomodoroPopupModeColor(mode);
    Kit::setIcon(m_headerIcon, QStringLiteral("timer"), color, 18);
    for (QPushButton *chip : m_modeChips) {
        const bool on = chip->property("mode").toInt() == int(mode);
        chip->setProperty("selected", on);
        chip->setStyleSheet(chipCss(on, pomodoroPopupModeColor(PomodoroState(chip->property("mode").toInt()))));
    }
    m_time->setText(m_provider.formattedTime());
    m_label->setText(QString::fromLatin1(pomodoroModeInfo(mode).label));
    Kit::setTextColor(m_label, color);
    m_progress->setValue(int(progressOf(m_provider.remaining(), m_provider.duration()) * 1000 + 0.5));
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; }"
                                             "QProgressBar::chunk { background: %2; border-radius: 2px; }")
                                  .arg(AppTheme::css(AppTheme::withOpacity(color, 0.15)), AppTheme::css(color)));
    const bool running = m_provider.isRunning();
    m_startPause->setText(running ? QStringLiteral("Pause") : QStringLiteral("Start"));
    m_startPause->setIcon(MaterialIcons::icon(running ? QStringLiteral("pause") : QStringLiteral("play_arrow"), Qt::white, 18));
    m_startPause->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 10px; font-weight: 700; }")
            .arg(AppTheme::css(color)));
    const bool block = m_provider.blockDistractions();
    m_block->setProperty("checked", block);
    m_block->setIcon(MaterialIcons::icon(block ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                                         block ? color : c.onSurfaceVariant, 18));
    m_block->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; text-align: left; border: none; background: transparent; font-size: 11px; }")
            .arg(AppTheme::css(c.onSurface)));
    for (QPushButton *chip : m_quickChips) {
        const bool on = chip->property("minutes").toInt() * 60 == m_provider.duration();
        chip->setProperty("selected", on);
        chip->setStyleSheet(chipCss(on, color));
    }
}

TopbarPomodoro::TopbarPomodoro(std::function<void()> onOpenFullView, QWidget *parent, PomodoroProvider *provider)
    : TopbarCapsule(parent), m_onOpenFullView(std::move(onOpenFullView)),
      m_provider(provider ? *provider : stores<PomodoroProvider>()) {
    setObjectName(QStringLiteral("topbarPomodoro"));
    setToolTip(QStringLiteral("Pomodoro — klik untuk controls"));
    connect(&m_provider, &Store::changed, this, &TopbarPomodoro::updateLook);
    connect(this, &TopbarCapsule::clicked, this, &TopbarPomodoro::openPopup);
    updateLook();
}

void TopbarPomodoro::updateLook() {
    const auto &c = AppTheme::colors();
    if (m_provider.isRunning()) {
        const QColor mode = pomodoroPopupModeColor(m_provider.mode());
        // On the dark bar the mode's colour itself reads too faintly against its own tint.
        const QColor color = c.dark ? mode.lighter(135) : mode;
        setLook({QStringLiteral("play_arrow"), color, m_provider.formattedTime(), color, AppTheme::withOpacity(mode, 0.12),
                 AppTheme::withOpacity(color, 0.4)});
    } else {
        setLook({QStringLiteral("timer"), c.onSurfaceVariant, QStringLiteral("Pomodoro"), c.onSurface,
                 AppTheme::withOpacity(c.surfaceContainerHigh, 0.6), AppTheme::withOpacity(c.outline, 0.4)});
    }
}

void TopbarPomodoro::openPopup() {
    if (m_frame) m_frame->close();
    m_frame = TopbarPopupFrame::open(this, 280, QStringLiteral("pomodoroPopupFrame"), m_onOpenFullView,
                                     [this](std::function<void()> leave, QWidget *frame) -> QWidget * {
                                         m_popup = new PomodoroPopup(m_provider, std::move(leave), frame);
                                         return m_popup;
                                     });
}
