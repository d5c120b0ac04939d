#include "presentation/screens/shell/topbar/focus_indicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "services/focus/focus_controller.h"

namespace {
const QColor kFocusAccent = AccentColors::kGreen;
const QColor kErrorRed(0xFFD32F2F);
} // namespace

FocusPopup::FocusPopup(FocusController &controller, std::function<void()> onFullView, QWidget *messageAnchor, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_onFullView(std::move(onFullView)), m_messageAnchor(messageAnchor) {
    setObjectName(QStringLiteral("focusPopup"));
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(14, 10, 14, 14);
    col->setSpacing(10);

    addTopbarPopupHeader(col, Kit::iconLabel(QStringLiteral("do_not_disturb_on"), kFocusAccent, 18, this),
                         Kit::label(QStringLiteral("Focus Mode"), c.onSurface, Kit::pt(13 * 0.75), 700, this),
                         QStringLiteral("focusFullView"), QStringLiteral("Full view"), [this] {
                             if (m_onFullView) m_onFullView();
                         });

    m_lock = new QLabel(this);
    m_lock->setAlignment(Qt::AlignCenter);
    col->addWidget(m_lock);
    m_big = Kit::label(QString(), c.onSurface, Kit::pt(20), 900, this);
    m_big->setObjectName(QStringLiteral("focusBigText"));
    m_big->setAlignment(Qt::AlignCenter);
    col->addWidget(m_big);
    m_domains = Kit::label(QString(), c.onSurfaceVariant, Kit::pt(9), 500, this);
    m_domains->setObjectName(QStringLiteral("focusDomains"));
    m_domains->setAlignment(Qt::AlignCenter);
    col->addWidget(m_domains);

    m_chips = new QWidget(this);
    auto *chips = new QHBoxLayout(m_chips);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(4);
    chips->addStretch();
    for (int minutes : {0, 25, 50, 90}) {
        auto *chip =
            new QPushButton(minutes == 0 ? QStringLiteral("Tanpa timer") : QString::number(minutes) + QLatin1Char('m'), m_chips);
        chip->setObjectName(QStringLiteral("durationChip_%1").arg(minutes));
        chip->setProperty("minutes", minutes);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, minutes] { chooseMinutes(minutes); });
        chips->addWidget(chip);
    }
    chips->addStretch();
    col->addWidget(m_chips);

    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("focusToggle"));
    m_button->setFixedHeight(40);
    m_button->setCursor(Qt::PointingHandCursor);
    auto *bl = new QHBoxLayout(m_button);
    bl->setContentsMargins(12, 0, 0, 0);
    m_spinner = new BusySpinner(16, Qt::white, m_button);
    m_spinner->hide();
    bl->addWidget(m_spinner);
    bl->addStretch();
    connect(m_button, &QPushButton::clicked, this, &FocusPopup::toggle);
    col->addWidget(m_button);

    connect(&m_controller, &FocusController::changed, this, &FocusPopup::rebuild);
    rebuild();
}

QString FocusPopup::bigText() const { return m_big->text(); }

void FocusPopup::chooseMinutes(int minutes) {
    m_minutes = minutes;
    rebuild();
}

void FocusPopup::snack(const QString &text) {
    if (!isVisible()) return;
    FloatingMessage::show(m_messageAnchor ? m_messageAnchor.data() : this, text, 4000, kErrorRed);
}

void FocusPopup::toggle() {
    if (m_busy) return;
    const bool active = m_controller.isActive();
    if (!active && m_controller.selected().isEmpty()) {
        snack(QStringLiteral("Pilih domain dulu di Focus Mode."));
        return;
    }
    m_busy = true;
    rebuild();
    QFuture<void> work = active ? m_controller.stop() : m_controller.start(m_minutes);
    work.then(this,
              [this] {
                  m_busy = false;
                  rebuild();
              })
        .onFailed(this,
                  [this](const HostBlockerException &e) {
                      snack(e.message());
                      m_busy = false;
                      rebuild();
                  })
        .onFailed(this, [this](const std::exception &e) {
            snack(QStringLiteral("Gagal: ") + displayMessage(e));
            m_busy = false;
            rebuild();
        });
}

void FocusPopup::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    showLastError();
}

void FocusPopup::showLastError() {
    // A session's own end that could not lift the block: told once, like a failed stop.
    const QString error = m_controller.lastError();
    if (error.isEmpty()) m_shownError.clear();
    if (error.isEmpty() || error == m_shownError || !isVisible()) return;
    m_shownError = error;
    snack(error);
}

void FocusPopup::rebuild() {
    showLastError();
    const auto &c = AppTheme::colors();
    const bool active = m_controller.isActive();
    const QString remaining = m_controller.remainingLabel();
    m_lock->setPixmap(MaterialIcons::pixmap(active ? QStringLiteral("lock") : QStringLiteral("lock_open"),
                                            active ? kFocusAccent : c.onSurfaceVariant, 36, devicePixelRatioF()));
    const bool countdown = active && !remaining.isEmpty();
    m_big->setText(active ? (countdown ? remaining : QStringLiteral("Aktif")) : QStringLiteral("Nonaktif"));
    QFont f = tabularFont(m_big->font());
    f.setPointSizeF((countdown ? 34 : 20) * 0.75);
    f.setWeight(QFont::Black);
    m_big->setFont(f);
    m_big->setProperty("textPixelSize", countdown ? 34 : 20);
    const int n = int(m_controller.selected().size());
    m_domains->setText(QString::number(n) + (active ? QStringLiteral(" situs diblokir") : QStringLiteral(" situs dipilih")));
    Kit::setTextColor(m_domains, active ? kFocusAccent : c.onSurfaceVariant);
    m_chips->setVisible(!active);
    for (auto *chip : m_chips->findChildren<QPushButton *>()) {
        const bool on = chip->property("minutes").toInt() == m_minutes;
        chip->setProperty("selected", on);
        chip->setStyleSheet(on ? QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %1; border-radius: "
                                                "12px; padding: 3px 6px; font-size: 11px; font-weight: 600; }")
                                     .arg(AppTheme::css(kFocusAccent), AppTheme::css(AppTheme::withOpacity(kFocusAccent, 0.18)))
                               : QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; "
                                                "border-radius: 12px; padding: 3px 6px; font-size: 11px; }")
                                     .arg(AppTheme::css(c.onSurfaceVariant), AppTheme::css(c.outlineVariant)));
    }
    m_button->setText(active ? QStringLiteral("Stop Fokus") : QStringLiteral("Mulai Fokus"));
    m_button->setIcon(
        m_busy ? QIcon()
               : MaterialIcons::icon(active ? QStringLiteral("lock_open") : QStringLiteral("play_arrow"), Qt::white, 18));
    m_spinner->setVisible(m_busy);
    m_button->setEnabled(!m_busy);
    const QColor fill = active ? c.error : kFocusAccent;
    m_button->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 10px; font-weight: 700; }"
                       "QPushButton:disabled { background: %2; }")
            .arg(AppTheme::css(fill), AppTheme::css(AppTheme::withOpacity(fill, 0.6))));
}

TopbarFocus::TopbarFocus(std::function<void()> onOpenFullView, QWidget *parent, FocusController *controller)
    : TopbarCapsule(parent), m_onOpenFullView(std::move(onOpenFullView)),
      m_controller(controller ? *controller : FocusController::instance()), m_refresh(new QTimer(this)) {
    setObjectName(QStringLiteral("topbarFocus"));
    connect(&m_controller, &FocusController::changed, this, &TopbarFocus::updateLook);
    connect(this, &TopbarCapsule::clicked, this, &TopbarFocus::openPopup);
    // A block applied or removed outside the application shows within five seconds.
    m_refresh->setInterval(5000);
    connect(m_refresh, &QTimer::timeout, this, [this] { m_controller.refresh(); });
    m_refresh->start();
    m_controller.refresh();
    updateLook();
}

void TopbarFocus::updateLook() {
    const auto &c = AppTheme::colors();
    Look look;
    if (m_controller.isActive()) {
        const QString remaining = m_controller.remainingLabel();
        look = {QStringLiteral("lock"),
                kFocusAccent,
                remaining.isEmpty() ? QStringLiteral("Fokus") : remaining,
                kFocusAccent,
                AppTheme::withOpacity(kFocusAccent, 0.12),
                AppTheme::withOpacity(kFocusAccent, 0.5)};
        setToolTip(QStringLiteral("Focus aktif — klik untuk kontrol"));
    } else {
        look = {QStringLiteral("do_not_disturb"),
                c.onSurfaceVariant,
                QStringLiteral("Focus"),
                c.onSurface,
                AppTheme::withOpacity(c.surfaceContainerHigh, 0.6),
                AppTheme::withOpacity(c.outline, 0.4)};
        setToolTip(QStringLiteral("Focus Mode — blokir situs pengganggu"));
    }
    setLook(look);
}

void TopbarFocus::openPopup() {
    if (m_frame) m_frame->close();
    m_frame = TopbarPopupFrame::open(this, 280, QStringLiteral("focusPopupFrame"), m_onOpenFullView,
                                     [this](std::function<void()> leave, QWidget *frame) -> QWidget * {
                                         m_popup = new FocusPopup(m_controller, std::move(leave), this, frame);
                                         return m_popup;
                                     });
}
