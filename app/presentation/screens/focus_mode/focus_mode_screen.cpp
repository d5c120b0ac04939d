#include "presentation/screens/focus_mode/focus_mode_screen.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "platform/privileged_helper.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/card_frame.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "services/focus/focus_categories.h"
#include "services/focus/focus_controller.h"
#include "services/focus/host_blocker_service.h"

namespace {

const QColor kFocusModeGreen = QColor::fromRgba(0xFF10B981);
const QColor kFocusModeRed = QColor::fromRgba(0xFFD32F2F);
constexpr int kFocusModeMinutes[] = {0, 25, 50, 90};

QString focusModeChipCss(bool on) {
    const auto &c = AppTheme::colors();
    const QColor fill = on ? AppTheme::withOpacity(kFocusModeGreen, c.dark ? 0.28 : 0.16) : QColor(Qt::transparent);
    const QColor border = on ? kFocusModeGreen : c.outlineVariant;
    return QStringLiteral(
               "QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 12px; padding: 4px 10px; }"
               "QPushButton:disabled { color: %4; }")
        .arg(AppTheme::css(c.onSurface), AppTheme::css(fill), AppTheme::css(border),
             AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.38)));
}

// The message of a failure: the services' own exception as it is worded, anything else
// after "Failed: ".
template <typename Own> QString focusModeFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Own &e) {
        return displayMessage(e);
    } catch (...) {
        return tr_("focusm_failed") + QStringLiteral(": ") + displayMessage(std::current_exception());
    }
}

} // namespace

FocusModeScreen::FocusModeScreen(FocusController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller ? *controller : FocusController::instance()) {
    setObjectName(QStringLiteral("focusModeScreen"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    build();
    connect(&m_controller, &FocusController::changed, this, &FocusModeScreen::redraw);
    _init();
}

FocusModeScreen::~FocusModeScreen() = default;

void FocusModeScreen::build() {
    const auto &c = AppTheme::colors();
    m_shownDark = c.dark;
    auto *root = qobject_cast<QVBoxLayout *>(layout());
    const QString typed = m_domainInput ? m_domainInput->text() : QString();

    auto *bar = new QWidget(this);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 10, 12, 10);
    barRow->addWidget(Kit::label(QStringLiteral("Focus Mode"), c.onSurface, 18, 700, bar));
    barRow->addStretch();
    m_refresh = Kit::iconButton(QStringLiteral("refresh"), c.onSurfaceVariant, tr_("focusm_refresh_status"), 20, bar);
    m_refresh->setObjectName(QStringLiteral("focusRefresh"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { (void)_refreshState(); });
    barRow->addWidget(m_refresh);
    root->addWidget(bar);
    root->addWidget(Kit::divider(this));

    m_stack = new QStackedWidget(this);
    auto *loading = new QWidget(m_stack);
    auto *loadingRow = new QVBoxLayout(loading);
    auto *spinner = new BusySpinner(36, kFocusModeGreen, loading);
    spinner->setObjectName(QStringLiteral("focusLoading"));
    loadingRow->addStretch();
    loadingRow->addWidget(spinner, 0, Qt::AlignCenter);
    loadingRow->addStretch();
    m_stack->addWidget(loading);

    const Kit::ScrollPage scroll = Kit::scrollPage(m_stack, QStringLiteral("focusScroll"));
    auto *col = Kit::centredColumn(scroll.page, 760, QMargins(20, 18, 20, 28), 14);
    QWidget *column = col->parentWidget();
    auto *dynamic = new QWidget(column);
    m_cards = new QVBoxLayout(dynamic);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(14);
    col->addWidget(dynamic);

    // The custom card stays across redraws so the typed text and the field's focus survive.
    auto *custom = Kit::cardFrame(column, QStringLiteral("focusCustomCard"));
    auto *customCol = new QVBoxLayout(custom);
    customCol->setContentsMargins(16, 14, 16, 14);
    customCol->setSpacing(10);
    customCol->addWidget(Kit::label(tr_("focusm_custom_domain"), c.onSurface, 14, 700, custom));
    auto *field = new QHBoxLayout;
    m_domainInput = new QLineEdit(custom);
    m_domainInput->setObjectName(QStringLiteral("focusCustomInput"));
    m_domainInput->setPlaceholderText(tr_("focusm_custom_hint"));
    m_domainInput->addAction(MaterialIcons::icon(QStringLiteral("link"), c.onSurfaceVariant, 18), QLineEdit::LeadingPosition);
    m_domainInput->setText(typed);
    connect(m_domainInput, &QLineEdit::returnPressed, this, &FocusModeScreen::_addCustom);
    field->addWidget(m_domainInput, 1);
    auto *add = Kit::filledButton(kFocusModeGreen, QStringLiteral("add"), tr_("focusm_add"), custom);
    add->setObjectName(QStringLiteral("focusCustomAdd"));
    connect(add, &QPushButton::clicked, this, &FocusModeScreen::_addCustom);
    field->addWidget(add);
    customCol->addLayout(field);
    m_customChips = new QWidget(custom);
    m_customFlow = new FlowLayout(m_customChips, 6);
    m_customFlow->setContentsMargins(0, 0, 0, 0);
    customCol->addWidget(m_customChips);
    col->addWidget(custom);
    col->addStretch();
    m_stack->addWidget(scroll.area);
    root->addWidget(m_stack, 1);
    redraw();
}

void FocusModeScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (!AppTheme::asksRestyle(event, m_shownDark)) return;
    const QString typed = m_domainInput->text();
    Kit::clearLayout(layout(), Kit::ClearMode::Later);
    m_domainInput = nullptr;
    build();
    m_domainInput->setText(typed);
}

void FocusModeScreen::redraw() {
    m_refresh->setEnabled(!m_busy);
    m_stack->setCurrentIndex(m_loading ? 0 : 1);
    if (m_loading) return;
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_cards);
    m_cards->addWidget(_statusCard());
    m_cards->addWidget(_helperCard());
    m_cards->addWidget(_timerCard());
    auto *heading = new QWidget;
    auto *hl = new QVBoxLayout(heading);
    hl->setContentsMargins(4, 6, 4, 0);
    hl->setSpacing(2);
    hl->addWidget(Kit::label(tr_("focusm_pick_to_block"), c.onSurface, 15, 700, heading));
    hl->addWidget(Kit::paragraph(tr_("focusm_pick_to_block_hint"), c.onSurfaceVariant, 12, 400, heading));
    m_cards->addWidget(heading);
    for (int i = 0; i < focusCategories().size(); ++i) m_cards->addWidget(_category(i));
    rebuildCustomChips();
}

QWidget *FocusModeScreen::_statusCard() {
    const auto &c = AppTheme::colors();
    const bool active = m_controller.isActive();
    auto *card = Kit::cardFrame(nullptr, QStringLiteral("focusStatusCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    auto *tile =
        Kit::iconTile(active ? QStringLiteral("lock") : QStringLiteral("lock_open"), active ? Qt::white : c.onSurfaceVariant, 26,
                      48, 14, card, active ? kFocusModeGreen : c.surfaceContainerHigh);
    tile->setObjectName(QStringLiteral("focusLockTile"));
    tile->setProperty("locked", active);
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *title =
        Kit::label(tr_(active ? "focusm_focus_on" : "focusm_focus_off"), active ? kFocusModeGreen : c.onSurface, 16, 700, card);
    title->setObjectName(QStringLiteral("focusStatusTitle"));
    texts->addWidget(title);
    QString line;
    if (active) {
        line = trCount_(m_activeDomains.size(), "focusm_domains_blocking");
        const QString left = m_controller.remainingLabel();
        if (!left.isEmpty()) line += QStringLiteral(" · ") + tr_("focusm_remaining") + QLatin1Char(' ') + left;
    } else {
        line = trCount_(m_controller.selected().size(), "focusm_domains_selected_ready");
    }
    auto *lineLabel = Kit::label(line, c.onSurfaceVariant, 13, 400, card);
    lineLabel->setObjectName(QStringLiteral("focusStatusLine"));
    texts->addWidget(lineLabel);
    row->addLayout(texts, 1);
    QPushButton *button = active
                              ? Kit::filledButton(c.error, QStringLiteral("lock_open"), QStringLiteral("Stop"), card)
                              : Kit::filledButton(kFocusModeGreen, QStringLiteral("play_arrow"), tr_("focusm_start_focus"), card);
    button->setObjectName(QStringLiteral("focusStatusButton"));
    button->setMinimumHeight(38);
    if (m_busy) {
        button->setIcon(QIcon());
        auto *inner = new QHBoxLayout(button);
        inner->setContentsMargins(10, 0, 0, 0);
        auto *spin = new BusySpinner(16, Qt::white, button);
        spin->setObjectName(QStringLiteral("focusStatusSpinner"));
        inner->addWidget(spin);
        inner->addStretch();
        button->setEnabled(false);
    }
    connect(button, &QPushButton::clicked, this, [this, active] { active ? _stopBlocking() : _startBlocking(); });
    row->addWidget(button);
    return card;
}

QWidget *FocusModeScreen::_helperCard() {
    const auto &c = AppTheme::colors();
    const bool ready = m_helperReady;
    auto *card = Kit::cardFrame(nullptr, QStringLiteral("focusHelperCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    row->addWidget(Kit::iconLabel(ready ? QStringLiteral("shield") : QStringLiteral("password"),
                                  ready ? kFocusModeGreen : c.onSurfaceVariant, 28, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *title = Kit::label(tr_(ready ? "focusm_passwordless_on" : "focusm_password_each"), c.onSurface, 14, 700, card);
    title->setObjectName(QStringLiteral("focusHelperTitle"));
    texts->addWidget(title);
    auto *desc = Kit::paragraph(tr_(ready ? "focusm_passwordless_on_desc" : "focusm_password_each_desc"), c.onSurfaceVariant, 12,
                                400, card);
    desc->setObjectName(QStringLiteral("focusHelperDesc"));
    texts->addWidget(desc);
    row->addLayout(texts, 1);
    QPushButton *button = ready ? Kit::textButton(tr_("focusm_detach"), card)
                                : Kit::filledButton(kFocusModeGreen, QStringLiteral("lock_open"), tr_("focusm_enable"), card);
    button->setObjectName(QStringLiteral("focusHelperButton"));
    button->setEnabled(!m_busy);
    connect(button, &QPushButton::clicked, this, [this, ready] { ready ? _removeHelper() : _installHelper(); });
    row->addWidget(button);
    return card;
}

QWidget *FocusModeScreen::_timerCard() {
    const auto &c = AppTheme::colors();
    auto *card = Kit::cardFrame(nullptr, QStringLiteral("focusTimerCard"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(Kit::iconLabel(QStringLiteral("timer"), c.onSurfaceVariant, 20, card));
    head->addWidget(Kit::label(tr_("focusm_focus_duration"), c.onSurface, 14, 700, card));
    head->addStretch();
    const QString left = m_controller.remainingLabel();
    if (!left.isEmpty()) {
        auto *remaining = Kit::label(tr_("focusm_remaining") + QLatin1Char(' ') + left, kFocusModeGreen, 14, 700, card);
        remaining->setObjectName(QStringLiteral("focusTimerRemaining"));
        head->addWidget(remaining);
    }
    col->addLayout(head);
    col->addWidget(Kit::label(tr_("focusm_auto_unblock"), c.onSurfaceVariant, 12, 400, card));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (int minutes : kFocusModeMinutes) {
        auto *chip = new QPushButton(
            minutes == 0 ? tr_("focusm_no_timer") : QString::number(minutes) + QLatin1Char(' ') + tr_("focusm_minutes"), card);
        chip->setObjectName(QStringLiteral("focusMinutes_%1").arg(minutes));
        chip->setCheckable(true);
        chip->setChecked(minutes == m_minutes);
        chip->setStyleSheet(focusModeChipCss(minutes == m_minutes));
        chip->setEnabled(!m_controller.isActive());
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, minutes] {
            m_minutes = minutes;
            redraw();
        });
        chips->addWidget(chip);
    }
    chips->addStretch();
    col->addLayout(chips);
    return card;
}

QWidget *FocusModeScreen::_category(int index) {
    const auto &c = AppTheme::colors();
    const FocusCategory &category = focusCategories().at(index);
    auto *card = Kit::cardFrame(nullptr, QStringLiteral("focusCategory_%1").arg(index));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 12, 16, 14);
    col->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::label(category.name, c.onSurface, 14, 700, card));
    head->addStretch();
    const QStringList &selected = m_controller.selected();
    const bool all =
        std::all_of(category.domains.begin(), category.domains.end(), [&](const QString &d) { return selected.contains(d); });
    auto *toggle = Kit::textButton(tr_(all ? "focusm_remove_all" : "focusm_select_all"), card);
    toggle->setObjectName(QStringLiteral("focusToggleAll_%1").arg(index));
    connect(toggle, &QPushButton::clicked, this,
            [this, domains = category.domains, all] { m_controller.toggleAll(domains, !all); });
    head->addWidget(toggle);
    col->addLayout(head);
    auto *flowHost = new QWidget(card);
    auto *flow = new FlowLayout(flowHost, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &domain : category.domains) {
        const bool on = selected.contains(domain);
        auto *chip = new QPushButton(domain, flowHost);
        chip->setObjectName(QStringLiteral("focusDomain_") + domain);
        chip->setCheckable(true);
        chip->setChecked(on);
        if (on) chip->setIcon(MaterialIcons::icon(QStringLiteral("check"), kFocusModeGreen, 14));
        chip->setStyleSheet(focusModeChipCss(on));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, domain] { m_controller.toggle(domain); });
        flow->addWidget(chip);
    }
    col->addWidget(flowHost);
    return card;
}

void FocusModeScreen::rebuildCustomChips() {
    m_customFlow->clear();
    const QStringList custom = customDomains();
    m_customChips->setVisible(!custom.isEmpty());
    for (const QString &domain : custom) {
        auto *chip = new QPushButton(domain, m_customChips);
        chip->setObjectName(QStringLiteral("focusCustom_") + domain);
        chip->setIcon(MaterialIcons::icon(QStringLiteral("close"), AppTheme::colors().onSurfaceVariant, 14));
        chip->setLayoutDirection(Qt::RightToLeft); // the close mark after the name
        chip->setToolTip(domain);
        chip->setStyleSheet(focusModeChipCss(true));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, domain] { m_controller.toggle(domain); });
        m_customFlow->addWidget(chip);
    }
}

QStringList FocusModeScreen::customDomains() const {
    QStringList known;
    for (const FocusCategory &category : focusCategories()) known += category.domains;
    QStringList custom;
    for (const QString &d : m_controller.selected())
        if (!known.contains(d)) custom << d;
    return custom;
}

void FocusModeScreen::_init() {
    _refreshState().then(this, [this] {
        m_loading = false;
        redraw();
    });
}

QFuture<void> FocusModeScreen::_refreshState() {
    auto done = async::startedPromise<void>();
    QFuture<void> refreshed = m_controller.refresh();
    async::ended(refreshed).then(this, [this, done] {
        // A small local file, read like the controller's own check.
        const QStringList domains = HostBlockerService::activeDomains();
        QFuture<bool> ready = async::recover(PrivilegedHelper::isReady(), [](const std::exception &) { return false; });
        ready.then(this, [this, done, domains](bool isReady) {
            m_activeDomains = domains;
            m_helperReady = isReady;
            redraw();
            done->finish();
        });
    });
    return done->future();
}

void FocusModeScreen::runBusy(std::function<QFuture<void>()> op, std::function<QString()> success,
                              std::function<QString(std::exception_ptr)> failure) {
    m_busy = true;
    redraw();
    QFuture<void> ran = op();
    async::ended(ran).then(this, [this, ran, success, failure] {
        auto finish = [this] {
            m_busy = false;
            redraw();
        };
        if (const std::exception_ptr error = async::errorOf(ran)) {
            _snack(failure(error), true);
            finish();
            return;
        }
        _refreshState().then(this, [this, success, finish] {
            _snack(success());
            finish();
        });
    });
}

void FocusModeScreen::_startBlocking() {
    if (m_controller.selected().isEmpty()) {
        _snack(tr_("focusm_pick_one_first"), true);
        return;
    }
    const int minutes = m_minutes;
    runBusy([this, minutes] { return m_controller.start(minutes); },
            [this] {
                return tr_("focusm_snack_focus_active") + QLatin1Char(' ') +
                       trCount_(m_controller.selected().size(), "focusm_domains_blocked");
            },
            &focusModeFailure<HostBlockerException>);
}

void FocusModeScreen::_stopBlocking() {
    runBusy([this] { return m_controller.stop(); }, [] { return tr_("focusm_blocking_lifted"); },
            &focusModeFailure<HostBlockerException>);
}

void FocusModeScreen::_installHelper() {
    runBusy([] { return PrivilegedHelper::install(); }, [] { return tr_("focusm_helper_installed"); },
            &focusModeFailure<PrivilegedHelperException>);
}

void FocusModeScreen::_removeHelper() {
    runBusy([] { return PrivilegedHelper::uninstall(); }, [] { return tr_("focusm_helper_removed"); },
            &focusModeFailure<PrivilegedHelperException>);
}

void FocusModeScreen::_addCustom() {
    const QString text = m_domainInput->text().trimmed();
    if (text.isEmpty()) return;
    m_controller.addCustom(text);
    m_domainInput->clear();
}

void FocusModeScreen::_snack(const QString &text, bool error) {
    FloatingMessage::show(this, text, 4000, error ? kFocusModeRed : kFocusModeGreen);
}

bool FocusModeScreen::hasUnsavedChanges() const { return m_domainInput && !m_domainInput->text().trimmed().isEmpty(); }

QString FocusModeScreen::unsavedSummary() const {
    return QStringLiteral("Focus Mode: ") + tr_("focusm_custom_domain") + QStringLiteral(" \u201c") +
           m_domainInput->text().trimmed() + QStringLiteral("\u201d");
}

QFuture<bool> FocusModeScreen::saveUnsavedChanges() {
    _addCustom();
    return async::ready(true);
}

void FocusModeScreen::discardUnsavedChanges() { m_domainInput->clear(); }

WF_TOOL_SCREEN(focus, [](const ToolScreenContext &) -> QWidget * { return new FocusModeScreen; });
