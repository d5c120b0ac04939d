// The Fan Control card of the system monitor: a block per fan with its range bar, the Auto
// and Manual chips and, for a manual fan with a range, the speed slider; every write goes
// directly first and through the administrator path after the user's consent.
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/table_tool_support.h"
#include "presentation/screens/system_monitor/system_monitor_rules.h"
#include "presentation/screens/system_monitor/system_monitor_screen.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/dialog_outcome.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"

using namespace SystemMonitorRules;

namespace {

QString rpmOrUnknown(const std::optional<int> &v) { return v ? QString::number(*v) : QStringLiteral("?"); }

// A chip's look at a highlight share of 0 (plain) … 1 (chosen).
QString chipStyle(qreal share) {
    const auto &c = AppTheme::colors();
    QColor fill = c.primary;
    fill.setAlphaF(0.16 * share);
    QColor border = share > 0.5 ? c.primary : c.outlineVariant;
    QColor text = share > 0.5 ? c.primary : c.onSurfaceVariant;
    return QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 14px; color: %3; padding: 4px 12px; }")
        .arg(AppTheme::css(fill), AppTheme::css(border), AppTheme::css(text));
}

QLabel *monoBox(const QString &text, const QString &name) {
    const auto &c = AppTheme::colors();
    auto *box = new QLabel(text);
    box->setObjectName(name);
    box->setTextFormat(Qt::PlainText);
    box->setWordWrap(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    box->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 8px; }")
                           .arg(AppTheme::css(c.surfaceContainerHighest), AppTheme::css(c.mainText), AppTheme::css(c.outlineVariant)));
    return box;
}

} // namespace

FanInfo *SystemMonitorScreen::fanAt(int index) {
    for (FanInfo &f : m_s._fans)
        if (f.index == index) return &f;
    return nullptr;
}

QWidget *SystemMonitorScreen::_buildFanCard() {
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    if (m_s._fans.isEmpty()) {
        col->addWidget(_placeholder(AppStrings::of(noFanKey(m_s._nativeSensors, m_s._isAppleSilicon, m_s._powermetricsRunning))));
    } else {
        for (qsizetype i = 0; i < m_s._fans.size(); ++i) {
            if (i > 0) col->addWidget(Kit::divider());
            col->addWidget(_buildFanRow(m_s._fans[i]));
        }
    }
    return _cardShell(QStringLiteral("sysmonCard_fan"), QStringLiteral("air"), QStringLiteral("Fan Control"), AppTheme::colors().primary,
                      content);
}

QWidget *SystemMonitorScreen::_buildFanRow(const FanInfo &fan) {
    const auto &c = AppTheme::colors();
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("sysmonFan_%1").arg(fan.index));
    auto *col = new QVBoxLayout(block);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto *top = new QHBoxLayout;
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(Kit::label(fan.name, c.mainText, 14, QFont::Bold));
    if (fan.mode == 1 && fan.targetRpm) {
        QLabel *target = Kit::label(QStringLiteral("Target: ") + QString::number(*fan.targetRpm) + QStringLiteral(" RPM"), c.secondaryText, 12);
        target->setObjectName(QStringLiteral("sysmonFanTarget"));
        names->addWidget(target);
    }
    top->addLayout(names, 1);
    const int index = fan.index;
    // The page's key rebuilds when a fan appears or goes, so the index finds this fan.
    const auto shown = [this, index] {
        const FanInfo *f = fanAt(index);
        return f ? *f : FanInfo();
    };
    QLabel *rpm = Kit::label(QString::number(fan.currentRpm), c.mainText, 24, QFont::Bold);
    rpm->setObjectName(QStringLiteral("sysmonFanRpm"));
    liveLabel(rpm, [shown] { return QString::number(shown().currentRpm); });
    top->addWidget(rpm, 0, Qt::AlignBaseline);
    top->addWidget(Kit::label(QStringLiteral("RPM"), c.secondaryText, 12), 0, Qt::AlignBaseline);
    col->addLayout(top);
    if (hasRange(fan)) {
        QWidget *load = liveBar([shown] { return shown().loadRatio().value_or(0); }, [primary = c.primary] { return primary; }, 4);
        load->setObjectName(QStringLiteral("sysmonFanBar"));
        col->addWidget(load);
        auto *ends = new QHBoxLayout;
        ends->addWidget(Kit::label(QStringLiteral("min ") + QString::number(*fan.minRpm), c.secondaryText, 11));
        ends->addStretch(1);
        ends->addWidget(Kit::label(QStringLiteral("max ") + QString::number(*fan.maxRpm), c.secondaryText, 11));
        col->addLayout(ends);
    }
    col->addWidget(_buildFanModeToggle(fan));
    if (fan.mode == 1 && hasRange(fan)) col->addWidget(_buildFanSpeedSlider(fan));
    return block;
}

QPushButton *SystemMonitorScreen::_fanModeChip(const FanInfo &fan, const QString &icon, const QString &label, int mode) {
    auto *chip = new QPushButton(Kit::buttonText(label));
    chip->setObjectName(mode == 1 ? QStringLiteral("sysmonFanManual") : QStringLiteral("sysmonFanAuto"));
    chip->setCursor(Qt::PointingHandCursor);
    const bool chosen = fan.mode == mode;
    chip->setProperty("chosen", chosen);
    Kit::setButtonIcon(chip, icon, chosen ? AppTheme::colors().primary : AppTheme::colors().onSurfaceVariant, 16);
    // A change of highlight fades over 120 ms; a rebuild with the same mode shows it at once.
    const bool changed = m_shownFanModes.value(fan.index, fan.mode) != fan.mode;
    chip->setStyleSheet(chipStyle(chosen && !changed ? 1 : 0));
    if (changed) {
        auto *fade = new QVariantAnimation(chip);
        fade->setDuration(120);
        fade->setStartValue(chosen ? 0.0 : 1.0);
        fade->setEndValue(chosen ? 1.0 : 0.0);
        connect(fade, &QVariantAnimation::valueChanged, chip, [chip](const QVariant &v) { chip->setStyleSheet(chipStyle(v.toReal())); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    const int index = fan.index;
    connect(chip, &QPushButton::clicked, this, [this, index, mode] {
        if (const FanInfo *f = fanAt(index)) {
            const FanInfo copy = *f;
            QTimer::singleShot(0, this, [this, copy, mode] { _setFanMode(copy, mode); });
        }
    });
    return chip;
}

QWidget *SystemMonitorScreen::_buildFanModeToggle(const FanInfo &fan) {
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(_fanModeChip(fan, QStringLiteral("autorenew"), QStringLiteral("Auto"), 0));
    row->addWidget(_fanModeChip(fan, QStringLiteral("pan_tool"), QStringLiteral("Manual"), 1));
    m_shownFanModes.insert(fan.index, fan.mode);
    row->addStretch(1);
    if (fan.mode == 1) {
        auto *badge = new QWidget;
        badge->setObjectName(QStringLiteral("sysmonManualBadge"));
        auto *b = new QHBoxLayout(badge);
        b->setContentsMargins(8, 2, 8, 2);
        b->setSpacing(4);
        badge->setStyleSheet(QStringLiteral("#sysmonManualBadge { background: %1; border-radius: 8px; }")
                                 .arg(AppTheme::css(AppTheme::withAlpha(kOrange, 0.14))));
        b->addWidget(Kit::iconLabel(QStringLiteral("warning"), kOrange, 14));
        b->addWidget(Kit::label(tr_("sysmon_manual_active"), kOrange, 11, QFont::DemiBold));
        row->addWidget(badge);
    } else {
        QLabel *hint = Kit::label(tr_("sysmon_auto_hint"), AppTheme::colors().secondaryText, 11);
        hint->setObjectName(QStringLiteral("sysmonAutoHint"));
        row->addWidget(hint);
    }
    return w;
}

QWidget *SystemMonitorScreen::_buildFanSpeedSlider(const FanInfo &fan) {
    const auto &c = AppTheme::colors();
    const int lo = *fan.minRpm, hi = *fan.maxRpm;
    const int steps = sliderSteps(fan);
    const std::optional<int> pending =
        m_s._pendingFanTargets.contains(fan.index) ? std::optional<int>(m_s._pendingFanTargets.value(fan.index)) : std::nullopt;
    const double position = sliderPosition(fan, pending);
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    QLabel *value = Kit::label(QString::number(qRound(position)) + QStringLiteral(" RPM"), c.mainText, 12, QFont::DemiBold);
    value->setObjectName(QStringLiteral("sysmonFanSliderValue"));
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("sysmonFanSlider_%1").arg(fan.index));
    slider->setRange(0, steps);
    const double span = hi > lo ? double(hi - lo) : 1.0;
    // The slider's positions are its divisions; the speed is the division's point of the range.
    auto speedAt = [lo, span, steps](int step) { return int(lo + span * step / steps); };
    slider->setValue(qRound((position - lo) / span * steps));
    QLabel *badge = Kit::badge(QString::number(qRound(position)), c.primary, 11, QFont::Bold);
    badge->setObjectName(QStringLiteral("sysmonFanSliderBadge"));
    const int index = fan.index;
    connect(slider, &QSlider::sliderPressed, this, [this] { m_dragging = true; });
    connect(slider, &QSlider::valueChanged, this, [this, value, badge, speedAt, index](int step) {
        const int speed = speedAt(step);
        m_s._pendingFanTargets.insert(index, speed);
        value->setText(QString::number(speed) + QStringLiteral(" RPM"));
        badge->setText(QString::number(speed));
    });
    connect(slider, &QSlider::sliderReleased, this, [this, slider, speedAt, index] {
        m_dragging = false;
        const int speed = speedAt(slider->value());
        if (const FanInfo *f = fanAt(index)) {
            const FanInfo copy = *f;
            QTimer::singleShot(0, this, [this, copy, speed] { _applyFanSpeed(copy, speed); });
        }
    });
    row->addWidget(value);
    row->addWidget(slider, 1);
    row->addWidget(badge);
    return w;
}

// ---- writes -----------------------------------------------------------------------------------

void SystemMonitorScreen::writeAdmin(const FanInfo &fan, QFuture<AdminWriteResult> (SystemMonitorService::*write)(int, int),
                                     int value, const QString &action, std::function<void(FanInfo &)> onDone) {
    const int index = fan.index;
    // The writes end on worker threads: continued through onSettled, which drops them once the
    // screen has gone, where then(this, ...) could still run them.
    const auto dropped = [](const QString &) {};
    table_tools::onSettled(this, _confirmAdminPrompt(), [this, index, write, value, action, onDone, dropped](std::optional<bool> yes) {
        if (!yes.value_or(false)) return;
        table_tools::onSettled(this, (m_service.*write)(index, value), [this, index, action, onDone](const AdminWriteResult &r) {
            if (!r.ok) {
                _showAdminErrorDialog(r, action);
                return;
            }
            if (FanInfo *f = fanAt(index)) onDone(*f);
        }, dropped);
    }, dropped);
}

void SystemMonitorScreen::_setFanMode(const FanInfo &fan, int mode) {
    const int index = fan.index;
    auto done = [this, mode, index](FanInfo &f) {
        f.mode = mode;
        if (mode == 0) m_s._pendingFanTargets.remove(index);
        rebuild();
        _refreshAll();
    };
    auto write = [this, fan, mode, index, done] {
        table_tools::onSettled(this, m_service.setFanMode(index, mode), [this, fan, mode, index, done](bool ok) {
            if (ok) {
                if (FanInfo *f = fanAt(index)) done(*f);
                return;
            }
            writeAdmin(fan, &SystemMonitorService::setFanModeAdmin, mode, QStringLiteral("set fan mode"), done);
        }, [](const QString &) {});
    };
    if (mode == 1 && fan.mode == 0) {
        table_tools::onSettled(this, _confirmManualMode(fan), [write](std::optional<bool> yes) {
            if (yes.value_or(false)) write();
        }, [](const QString &) {});
        return;
    }
    write();
}

void SystemMonitorScreen::_applyFanSpeed(const FanInfo &fan, int speed) {
    const int index = fan.index;
    auto done = [this, speed](FanInfo &f) {
        f.mode = 1;
        f.targetRpm = speed;
        rebuild();
    };
    table_tools::onSettled(this, m_service.setFanSpeed(index, speed), [this, fan, speed, index, done](bool ok) {
        if (ok) {
            if (FanInfo *f = fanAt(index)) done(*f);
            return;
        }
        writeAdmin(fan, &SystemMonitorService::setFanSpeedAdmin, speed, QStringLiteral("set fan speed"), done);
    }, [](const QString &) {});
}

// ---- dialogs ----------------------------------------------------------------------------------

namespace {

// Cancel answers no, the confirming button yes, any other close nothing.
QFuture<std::optional<bool>> ask(CardDialog *dialog, QPushButton *confirm) {
    auto outcome = std::make_shared<DialogOutcome<bool>>();
    QPushButton *cancel = Kit::textButton(tr_("sysmon_cancel"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    confirm->setObjectName(QStringLiteral("dialogConfirm"));
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(confirm);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog, outcome] {
        outcome->settle(false);
        dialog->close();
    });
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, outcome] {
        outcome->settle(true);
        dialog->close();
    });
    QObject::connect(dialog, &ModalOverlay::closed, dialog, [outcome] { outcome->settle(std::nullopt); });
    dialog->open();
    return outcome->future();
}

QLabel *body(const QString &text) {
    QLabel *l = Kit::paragraph(text, AppTheme::colors().mainText, 13);
    l->setObjectName(QStringLiteral("dialogBody"));
    return l;
}

} // namespace

QFuture<std::optional<bool>> SystemMonitorScreen::_confirmManualMode(const FanInfo &fan) {
    auto *dialog = new CardDialog(this, 460, QStringLiteral("sysmonManualDialog"));
    dialog->setTitle(QStringLiteral("warning"), tr_("sysmon_override_manual_title"), kOrange);
    dialog->content()->addWidget(body(tr_("sysmon_override_manual_body")));
    QLabel *box = dialog->addTintedBox(fan.name + QStringLiteral(" · min ") + rpmOrUnknown(fan.minRpm) + QStringLiteral(" RPM · max ") +
                                           rpmOrUnknown(fan.maxRpm) + QStringLiteral(" RPM"),
                                       AppTheme::colors().onSurfaceVariant);
    box->setObjectName(QStringLiteral("sysmonManualFanBox"));
    return ask(dialog, Kit::filledButton(kOrange, QString(), tr_("sysmon_yes_override")));
}

QFuture<std::optional<bool>> SystemMonitorScreen::_confirmAdminPrompt() {
    auto *dialog = new CardDialog(this, 460, QStringLiteral("sysmonAdminDialog"));
    dialog->setTitle(QStringLiteral("shield"), tr_("sysmon_need_admin_title"), AppTheme::colors().primary);
    dialog->content()->addWidget(body(tr_("sysmon_need_admin_body")));
    return ask(dialog, Kit::filledButton(AppTheme::colors().primary, QStringLiteral("lock_open"), tr_("sysmon_continue")));
}

QFuture<void> SystemMonitorScreen::_showAdminErrorDialog(const AdminWriteResult &result, const QString &action) {
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(this, 520, QStringLiteral("sysmonAdminErrorDialog"));
    dialog->setTitle(QStringLiteral("error"), tr_("sysmon_failed") + QLatin1Char(' ') + action, kRed);
    QVBoxLayout *content = dialog->content();
    QLabel *code = Kit::label(QStringLiteral("Exit code: ") + QString::number(result.exitCode), c.mainText, 13, QFont::DemiBold);
    code->setObjectName(QStringLiteral("sysmonErrorExitCode"));
    content->addWidget(code);
    if (!result.output.isEmpty()) {
        content->addWidget(Kit::label(QStringLiteral("Output:"), c.secondaryText, 12));
        content->addWidget(monoBox(result.output, QStringLiteral("sysmonErrorOutput")));
    }
    if (!result.cmd.isEmpty()) {
        content->addWidget(Kit::label(QStringLiteral("Command:"), c.secondaryText, 12));
        content->addWidget(monoBox(result.cmd, QStringLiteral("sysmonErrorCommand")));
    }
    QLabel *notes = Kit::paragraph(tr_("sysmon_admin_error_notes"), c.secondaryText, 12);
    notes->setObjectName(QStringLiteral("sysmonErrorNotes"));
    content->addWidget(notes);
    QPushButton *ok = Kit::filledButton(kRed, QString(), QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("dialogConfirm"));
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(ok);
    auto promise = async::startedPromise<void>();
    connect(ok, &QPushButton::clicked, dialog, &QWidget::close);
    connect(dialog, &ModalOverlay::closed, dialog, [promise] { promise->finish(); });
    dialog->open();
    return promise->future();
}
