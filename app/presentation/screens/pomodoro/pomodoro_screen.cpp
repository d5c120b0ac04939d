#include "presentation/screens/pomodoro/pomodoro_screen.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "presentation/screens/pomodoro/pomodoro_stats.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/kit/card_frame.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/scroll_page.h"

namespace {

const QColor kPomodoroWorkRed = QColor::fromRgba(0xFFEF4444);
const QColor kPomodoroBreakGreen = QColor::fromRgba(0xFF10B981);
constexpr int kPomodoroChipMinutes[] = {1, 2, 5, 10, 15, 25, 45, 60};

QColor pomodoroScreenModeColor(PomodoroState s) { return QColor::fromRgba(pomodoroModeInfo(s).color); }

QString pomodoroChipCss(bool on, const QColor &color) {
    const auto &c = AppTheme::colors();
    if (on)
        return QStringLiteral(
                   "QPushButton { color: white; background: %1; border: 1px solid %1; border-radius: 14px; padding: 5px "
                   "12px; font-weight: 700; }")
            .arg(AppTheme::css(color));
    return QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 14px; padding: "
                          "5px 12px; }")
        .arg(AppTheme::css(c.onSurface), AppTheme::css(c.outlineVariant));
}

QString pomodoroModeCss(double on, const QColor &color) {
    const auto &c = AppTheme::colors();
    const QColor text = on > 0.5 ? color : c.onSurfaceVariant;
    return QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 12px; padding: 9px 10px; "
                          "font-weight: %3; }")
        .arg(AppTheme::css(text), AppTheme::css(AppTheme::withOpacity(color, 0.16 * on)), on > 0.5 ? "600" : "400");
}

} // namespace

PomodoroRing::PomodoroRing(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pomodoroRing"));
    setMinimumSize(240, 240);
}

void PomodoroRing::display(double progress, const QColor &color, const QString &time, const QString &label) {
    m_progress = progress;
    m_color = color;
    m_time = time;
    m_label = label;
    update();
}

void PomodoroRing::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height()) - 16;
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QPen track(AppTheme::withOpacity(m_color, 0.14), 12);
    p.setPen(track);
    p.drawEllipse(box);
    if (m_progress > 0) {
        QPen arc(m_color, 12, Qt::SolidLine, Qt::RoundCap);
        p.setPen(arc);
        p.drawArc(box, 90 * 16, -int(m_progress * 360 * 16));
    }
    p.setFont(Kit::font(font(), 54, 800));
    p.setPen(c.onSurface);
    const QRectF upper(box.left(), box.top(), box.width(), box.height() * 0.62);
    p.drawText(upper, Qt::AlignHCenter | Qt::AlignBottom, m_time);
    p.setFont(Kit::font(font(), 13, 700, 1.5));
    p.setPen(m_color);
    p.drawText(QRectF(box.left(), upper.bottom() + 6, box.width(), 24), Qt::AlignHCenter | Qt::AlignTop, m_label);
}

PomodoroRoundButton::PomodoroRoundButton(int side, QWidget *parent) : QAbstractButton(parent), m_side(side) {
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
}

void PomodoroRoundButton::setLook(const QColor &fill, const QColor &border) {
    m_fill = fill;
    m_border = border;
    update();
}

void PomodoroRoundButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_border, 1));
    p.setBrush(isDown() ? m_fill.darker(115) : m_fill);
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const QSize icon = iconSize();
    const QRect box((width() - icon.width()) / 2, (height() - icon.height()) / 2, icon.width(), icon.height());
    this->icon().paint(&p, box);
}

PomodoroScreen::PomodoroScreen(PomodoroProvider *provider, Clock clock, QWidget *parent)
    : QWidget(parent), m_provider(provider ? *provider : stores<PomodoroProvider>()), m_clock(std::move(clock)),
      m_period(PomodoroStats::kToday) {
    setObjectName(QStringLiteral("pomodoroScreen"));
    if (!m_clock) m_clock = [] { return QDateTime::currentDateTime(); };
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    build();
    connect(&m_provider, &Store::changed, this, &PomodoroScreen::redraw);
}

void PomodoroScreen::build() {
    const auto &c = AppTheme::colors();
    m_shownDark = c.dark;
    m_modes.clear();
    m_modeFades.clear();
    m_chips.clear();
    m_shownMode = -1;
    m_historyKey.clear();
    m_lookKey.clear();
    auto *root = qobject_cast<QVBoxLayout *>(layout());

    // Title bar.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pomodoroTitleBar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 10, 12, 10);
    barRow->addSpacing(32);
    barRow->addStretch();
    auto *title = Kit::label(tr_("nav_pomodoro"), c.onSurface, 18, 700, bar);
    title->setObjectName(QStringLiteral("pomodoroTitle"));
    barRow->addWidget(title);
    barRow->addStretch();
    auto *resetAll = new QToolButton(bar);
    resetAll->setObjectName(QStringLiteral("pomodoroResetSession"));
    resetAll->setToolTip(QStringLiteral("Reset Session Data"));
    resetAll->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), c.onSurfaceVariant, 20));
    resetAll->setAutoRaise(true);
    resetAll->setFixedSize(32, 32);
    connect(resetAll, &QToolButton::clicked, this, &PomodoroScreen::_resetTimer);
    barRow->addWidget(resetAll);
    root->addWidget(bar);
    root->addWidget(Kit::divider(this));

    const Kit::ScrollPage scroll = Kit::scrollPage(this, QStringLiteral("pomodoroScroll"));
    root->addWidget(scroll.area, 1);
    auto *col = Kit::centredColumn(scroll.page, 620, QMargins(20, 20, 20, 28), 18);
    QWidget *column = col->parentWidget();

    // Mode selector.
    auto *selector = new QFrame(column);
    selector->setObjectName(QStringLiteral("pomodoroModeBar"));
    selector->setStyleSheet(QStringLiteral("QFrame#pomodoroModeBar { background: %1; border-radius: 16px; }")
                                .arg(AppTheme::css(c.surfaceContainerHigh)));
    auto *modes = new QHBoxLayout(selector);
    modes->setContentsMargins(4, 4, 4, 4);
    modes->setSpacing(4);
    for (PomodoroState s : kPomodoroStates) {
        auto *b = new QPushButton(QString::fromLatin1(pomodoroModeInfo(s).label), selector);
        b->setObjectName(QStringLiteral("pomodoroMode_%1").arg(int(s)));
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, s] { _changeState(int(s)); });
        auto *fade = new QVariantAnimation(b);
        fade->setDuration(200);
        const QColor color = pomodoroScreenModeColor(s);
        connect(fade, &QVariantAnimation::valueChanged, b,
                [b, color](const QVariant &v) { b->setStyleSheet(pomodoroModeCss(v.toDouble(), color)); });
        b->setStyleSheet(pomodoroModeCss(0, color));
        modes->addWidget(b, 1);
        m_modes << b;
        m_modeFades << fade;
    }
    col->addWidget(selector);

    // Ring.
    m_ring = new PomodoroRing(column);
    col->addWidget(m_ring, 0, Qt::AlignHCenter);

    // Duration chips.
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addStretch();
    for (int minutes : kPomodoroChipMinutes) {
        auto *chip = new QPushButton(QString::number(minutes) + QLatin1Char('m'), column);
        chip->setObjectName(QStringLiteral("pomodoroChip_%1").arg(minutes));
        chip->setProperty("minutes", minutes);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, minutes] { _setCustomDuration(minutes); });
        chips->addWidget(chip);
        m_chips << chip;
    }
    chips->addStretch();
    col->addLayout(chips);

    // Block-distractions row.
    m_blockRow = new QPushButton(QStringLiteral("Blokir distraksi (Focus Mode) saat fokus"), column);
    m_blockRow->setObjectName(QStringLiteral("pomodoroBlockRow"));
    m_blockRow->setCursor(Qt::PointingHandCursor);
    m_blockRow->setFlat(true);
    connect(m_blockRow, &QPushButton::clicked, this,
            [this] { m_provider.setBlockDistractions(!m_provider.blockDistractions()); });
    col->addWidget(m_blockRow, 0, Qt::AlignHCenter);

    // Controls.
    auto *controls = new QHBoxLayout;
    controls->setSpacing(18);
    controls->addStretch();
    m_main = new PomodoroRoundButton(72, column);
    m_main->setObjectName(QStringLiteral("pomodoroMain"));
    m_main->setIconSize(QSize(36, 36));
    connect(m_main, &QAbstractButton::clicked, this, [this] {
        if (m_provider.isRunning())
            _pauseTimer();
        else
            _startTimer();
    });
    controls->addWidget(m_main);
    m_stop = new PomodoroRoundButton(48, column);
    m_stop->setObjectName(QStringLiteral("pomodoroStop"));
    m_stop->setToolTip(QStringLiteral("Stop"));
    m_stop->setIconSize(QSize(24, 24));
    m_stop->setIcon(MaterialIcons::icon(QStringLiteral("stop"), c.onSurfaceVariant, 24));
    m_stop->setLook(c.surfaceContainerHigh, c.outlineVariant);
    connect(m_stop, &QAbstractButton::clicked, this, &PomodoroScreen::_resetTimer);
    controls->addWidget(m_stop);
    controls->addStretch();
    col->addLayout(controls);

    // Statistics.
    auto *stats = Kit::cardFrame(column, QStringLiteral("pomodoroStats"));
    auto *statsCol = new QVBoxLayout(stats);
    statsCol->setContentsMargins(18, 14, 18, 16);
    statsCol->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::label(QStringLiteral("Produktivitas"), c.onSurface, 15, 700, stats));
    head->addStretch();
    m_periodBox = new QComboBox(stats);
    m_periodBox->setObjectName(QStringLiteral("pomodoroPeriod"));
    for (const QString &p : PomodoroStats::kPeriods) m_periodBox->addItem(p, p);
    m_periodBox->setCurrentIndex(int(PomodoroStats::kPeriods.indexOf(m_period)));
    connect(m_periodBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0) return;
        m_period = m_periodBox->itemData(i).toString();
        redraw();
    });
    head->addWidget(m_periodBox);
    statsCol->addLayout(head);
    auto *totals = new QHBoxLayout;
    totals->setSpacing(12);
    auto total = [&](const QString &icon, const QColor &color, const QString &name, const QString &objectName) {
        auto *box = new QFrame(stats);
        box->setObjectName(objectName + QStringLiteral("Box"));
        box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }")
                               .arg(box->objectName(), AppTheme::css(AppTheme::withOpacity(color, 0.10))));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        row->addWidget(Kit::iconLabel(icon, color, 24, box));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(Kit::label(name, c.onSurfaceVariant, 12, 500, box));
        auto *value = Kit::label(QString(), c.onSurface, 18, 700, box);
        value->setObjectName(objectName);
        texts->addWidget(value);
        row->addLayout(texts, 1);
        totals->addWidget(box, 1);
        return value;
    };
    m_workTotal =
        total(QStringLiteral("work"), kPomodoroWorkRed, QStringLiteral("Total Kerja"), QStringLiteral("pomodoroWorkTotal"));
    m_breakTotal = total(QStringLiteral("coffee"), kPomodoroBreakGreen, QStringLiteral("Total Istirahat"),
                         QStringLiteral("pomodoroBreakTotal"));
    statsCol->addLayout(totals);
    col->addWidget(stats);

    // History.
    m_historyHeading = Kit::label(QString(), c.onSurface, 15, 700, column);
    m_historyHeading->setObjectName(QStringLiteral("pomodoroHistoryHeading"));
    col->addWidget(m_historyHeading);
    m_historyCard = Kit::cardFrame(column, QStringLiteral("pomodoroHistoryCard"));
    m_historyRows = new QVBoxLayout(m_historyCard);
    m_historyRows->setContentsMargins(6, 4, 6, 4);
    m_historyRows->setSpacing(0);
    col->addWidget(m_historyCard);
    col->addStretch();

    redraw();
}

void PomodoroScreen::redraw() {
    const auto &c = AppTheme::colors();
    const PomodoroState state = m_provider.mode();
    const QColor color = pomodoroScreenModeColor(state);
    const int mode = int(state);
    if (mode != m_shownMode) {
        for (int i = 0; i < m_modes.size(); ++i) {
            m_modes[i]->setProperty("selected", i == mode);
            QVariantAnimation *fade = m_modeFades[i];
            const double from = fade->currentValue().isValid() ? fade->currentValue().toDouble() : 0.0;
            const double to = i == mode ? 1.0 : 0.0;
            fade->stop();
            if (m_shownMode < 0) {
                m_modes[i]->setStyleSheet(pomodoroModeCss(to, pomodoroScreenModeColor(PomodoroState(i))));
                fade->setStartValue(to);
                fade->setEndValue(to);
            } else {
                fade->setStartValue(from);
                fade->setEndValue(to);
                fade->start();
            }
        }
        m_shownMode = mode;
    }
    const int remaining = m_provider.remaining(), duration = m_provider.duration();
    m_ring->display(PomodoroProvider::progressOf(remaining, duration), color, PomodoroProvider::formatSeconds(remaining),
                    QString::fromLatin1(pomodoroModeInfo(state).label).toUpper());
    const bool block = m_provider.blockDistractions();
    const bool running = m_provider.isRunning();
    // A tick changes only the ring: the rest is restyled when what it shows changes.
    const QString look = QStringLiteral("%1 %2 %3 %4").arg(mode).arg(duration).arg(int(block)).arg(int(running));
    if (look != m_lookKey) {
        m_lookKey = look;
        for (QPushButton *chip : m_chips) {
            const bool on = chip->property("minutes").toInt() * 60 == duration;
            chip->setProperty("selected", on);
            chip->setStyleSheet(pomodoroChipCss(on, color));
        }
        m_blockRow->setProperty("ticked", block);
        m_blockRow->setIcon(MaterialIcons::icon(block ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                                                block ? color : c.onSurfaceVariant, 20));
        m_blockRow->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 4px; }")
                .arg(AppTheme::css(c.onSurface)));
        m_main->setProperty("running", running);
        m_main->setIcon(MaterialIcons::icon(running ? QStringLiteral("pause") : QStringLiteral("play_arrow"), Qt::white, 36));
        m_main->setToolTip(running ? QStringLiteral("Pause") : QStringLiteral("Start"));
        m_main->setLook(color, color);
    }

    const QList<PomodoroSession> kept = PomodoroStats::filter(m_provider.sessions(), m_period, m_clock());
    const PomodoroStats::Totals t = PomodoroStats::totals(kept);
    m_workTotal->setText(PomodoroStats::formatTotal(t.work));
    m_breakTotal->setText(PomodoroStats::formatTotal(t.rest));
    rebuildHistory(kept);
}

void PomodoroScreen::rebuildHistory(const QList<PomodoroSession> &kept) {
    QString key = m_period;
    for (const PomodoroSession &s : kept) key += QLatin1Char('|') + s.id;
    if (key == m_historyKey) return;
    m_historyKey = key;
    const auto &c = AppTheme::colors();
    m_historyHeading->setVisible(!kept.isEmpty());
    m_historyCard->setVisible(!kept.isEmpty());
    m_historyHeading->setText(QStringLiteral("Riwayat Sesi (") + m_period + QLatin1Char(')'));
    Kit::clearLayout(m_historyRows);
    for (int i = 0; i < kept.size(); ++i) {
        const PomodoroSession &s = kept[i];
        if (i > 0) m_historyRows->addWidget(Kit::divider(m_historyCard));
        const bool work = s.type == QLatin1String("work");
        const QColor color = work ? kPomodoroWorkRed : kPomodoroBreakGreen;
        auto *row = new QWidget(m_historyCard);
        row->setObjectName(QStringLiteral("pomodoroHistoryRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(10, 8, 12, 8);
        h->setSpacing(12);
        auto *badge =
            Kit::iconTile(work ? QStringLiteral("local_fire_department") : QStringLiteral("coffee"), color, 20, 36, 18, row);
        h->addWidget(badge);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *date = Kit::label(PomodoroStats::dayText(s.timestamp.date()), c.onSurface, 14, 600, row);
        date->setObjectName(QStringLiteral("pomodoroRowDate"));
        texts->addWidget(date);
        auto *time = Kit::label(PomodoroStats::clockText(s.timestamp.time()), c.onSurfaceVariant, 12, 400, row);
        time->setObjectName(QStringLiteral("pomodoroRowTime"));
        texts->addWidget(time);
        h->addLayout(texts, 1);
        auto *minutes = Kit::label(QString::number(s.durationSeconds / 60) + QLatin1Char('m'), color, 14, 700, row);
        minutes->setObjectName(QStringLiteral("pomodoroRowMinutes"));
        h->addWidget(minutes);
        m_historyRows->addWidget(row);
    }
}

void PomodoroScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (!AppTheme::asksRestyle(event, m_shownDark)) return;
    Kit::clearLayout(layout(), Kit::ClearMode::Later);
    build();
}

void PomodoroScreen::_changeState(int mode) { m_provider.changeMode(PomodoroState(mode)); }
void PomodoroScreen::_setCustomDuration(int minutes) { m_provider.setCustomDuration(minutes); }
void PomodoroScreen::_startTimer() { m_provider.start(); }
void PomodoroScreen::_pauseTimer() { m_provider.pause(); }
void PomodoroScreen::_resetTimer() { m_provider.reset(); }

WF_TOOL_SCREEN(pomodoro, [](const ToolScreenContext &) -> QWidget * { return new PomodoroScreen; });
