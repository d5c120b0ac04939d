#include "presentation/widgets/overlay_panel.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/buttons.h"

OverlayPanel::OverlayPanel(QWidget *host, Placement placement, QSize maxSize, qreal heightFraction, int radius)
    : ModalOverlay(host), m_placement(placement), m_max(maxSize), m_fraction(heightFraction), m_radius(radius),
      m_body(new QWidget), m_layout(new QVBoxLayout(m_body)) {
    m_body->setObjectName(QStringLiteral("overlayPanel"));
    m_body->setAttribute(Qt::WA_StyledBackground);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    restyle();
    setPanel(m_body);
    m_body->installEventFilter(this);
    // The panel is modal: when a rebuilt or deleted control hands focus to the page behind,
    // take it back, so Escape and typing still reach the panel and not the hidden page.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && (now == this || isAncestorOf(now) || now->window() != window())) return;
        // Decided after the change settles: a panel closing above this one is gone by then.
        QMetaObject::invokeMethod(
            this,
            [self = QPointer<OverlayPanel>(this)] {
                if (!self || !self->isVisible() || !self->isTopmost()) return;
                QWidget *focus = QApplication::focusWidget();
                if (focus && (focus == self || self->isAncestorOf(focus) || focus->window() != self->window())) return;
                self->setFocus();
            },
            Qt::QueuedConnection);
    });
}

bool OverlayPanel::isTopmost() const {
    const QWidget *host = parentWidget();
    if (!host) return true;
    const QObjectList &siblings = host->children();
    for (auto it = siblings.crbegin(); it != siblings.crend(); ++it) {
        auto *overlay = qobject_cast<ModalOverlay *>(*it);
        if (overlay && overlay->isVisible()) return overlay == this;
    }
    return false;
}

void OverlayPanel::setHeightFraction(qreal fraction) {
    m_fraction = fraction;
    relayout();
}

void OverlayPanel::setFitContent(bool fit) {
    m_fit = fit;
    relayout();
}

QRect OverlayPanel::panelGeometry(const QRect &area) const {
    if (m_placement == Placement::bottomSheet) {
        const int w = std::min(area.width(), m_max.width());
        int h = std::clamp(int(area.height() * m_fraction), 120, area.height());
        if (m_fit && m_body) h = std::min(h, std::max(120, contentHeight(w)));
        return QRect(area.left() + (area.width() - w) / 2, area.bottom() + 1 - h, w, h);
    }
    const int w = std::min(area.width() - 48, m_max.width());
    int h = std::min(area.height() - 48, m_max.height());
    if (m_fit && m_body) h = std::min(h, std::max(80, contentHeight(w)));
    return QRect(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2, w, h);
}

int OverlayPanel::contentHeight(int width) const {
    m_layout->activate();
    const int hfw = m_layout->hasHeightForWidth() ? m_layout->totalHeightForWidth(width) : 0;
    return std::max({hfw, m_layout->totalSizeHint().height(), m_layout->totalMinimumSize().height()});
}

bool OverlayPanel::eventFilter(QObject *watched, QEvent *event) {
    // A fitted panel follows its content as it grows or shrinks.
    if (watched == m_body && event->type() == QEvent::LayoutRequest && m_fit)
        QMetaObject::invokeMethod(
            this, [this] { relayout(); }, Qt::QueuedConnection);
    return ModalOverlay::eventFilter(watched, event);
}

bool OverlayPanel::event(QEvent *event) {
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && AppTheme::isDark() != m_dark)
        restyle();
    return ModalOverlay::event(event);
}

void OverlayPanel::restyle() {
    m_dark = AppTheme::isDark();
    const auto &c = AppTheme::colors();
    const QString r = QString::number(m_radius);
    const QString corners = m_placement == Placement::bottomSheet
                                ? QStringLiteral("border-top-left-radius: %1px; border-top-right-radius: %1px;").arg(r)
                                : QStringLiteral("border-radius: %1px;").arg(r);
    m_body->setStyleSheet(
        QStringLiteral("#overlayPanel { background: %1; %2 }").arg(AppTheme::css(c.surfaceContainerHigh), corners));
}

SheetHandle::SheetHandle(OverlayPanel *sheet, qreal minFraction, qreal maxFraction, QWidget *parent)
    : QWidget(parent), m_sheet(sheet), m_min(minFraction), m_max(maxFraction) {
    setCursor(Qt::SizeVerCursor);
    setFixedHeight(20);
}

void SheetHandle::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::withOpacity(AppTheme::colors().onSurfaceVariant, 0.4));
    p.drawRoundedRect(QRectF(width() / 2.0 - 18, 8, 36, 4), 2, 2);
}

void SheetHandle::mousePressEvent(QMouseEvent *event) {
    m_startFraction = m_sheet->heightFraction();
    m_startY = event->globalPosition().y();
}

void SheetHandle::mouseMoveEvent(QMouseEvent *event) {
    const int windowHeight = m_sheet->height();
    if (windowHeight <= 0) return;
    const qreal delta = (m_startY - event->globalPosition().y()) / windowHeight;
    m_sheet->setHeightFraction(std::clamp(m_startFraction + delta, m_min, m_max));
}

namespace {
QPointer<OverlayPanel> g_confirm;
}

OverlayPanel *activeConfirm() { return g_confirm; }

QFuture<bool> askConfirm(QWidget *host, ConfirmSpec spec) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto answered = std::make_shared<bool>(false);
    auto answer = [promise, answered](bool yes) {
        if (*answered) return;
        *answered = true;
        promise->addResult(yes);
        promise->finish();
    };
    const auto &c = AppTheme::colors();
    auto *panel = new OverlayPanel(host, OverlayPanel::Placement::centred, QSize(420, 520), 0.5, spec.radius);
    panel->setObjectName(QStringLiteral("confirmDialog"));
    g_confirm = panel;
    auto *box = new QVBoxLayout;
    box->setContentsMargins(24, 22, 24, 16);
    box->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    if (!spec.icon.isEmpty()) {
        auto *icon = new QLabel;
        icon->setPixmap(MaterialIcons::pixmap(spec.icon, spec.iconColor.isValid() ? spec.iconColor : c.error, 22,
                                              host ? host->devicePixelRatioF() : 1.0));
        titleRow->addWidget(icon);
    }
    auto *title = new QLabel(spec.title);
    title->setObjectName(QStringLiteral("confirmTitle"));
    title->setWordWrap(true);
    QFont tf = AppTheme::font(AppTheme::TextRole::titleMedium);
    tf.setBold(true);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurface)));
    titleRow->addWidget(title, 1);
    box->addLayout(titleRow);
    if (!spec.text.isEmpty()) {
        auto *text = new QLabel(spec.text);
        text->setObjectName(QStringLiteral("confirmText"));
        text->setWordWrap(true);
        text->setFont(AppTheme::font(AppTheme::TextRole::bodyMedium));
        text->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
        box->addWidget(text);
    }
    if (spec.bodyWidget) box->addWidget(spec.bodyWidget);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(Kit::buttonText(spec.cancelText));
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 8px 14px; color: %1; background: transparent; }"
                                         "QPushButton:hover { background: %2; border-radius: 8px; }")
                              .arg(AppTheme::css(c.primary), AppTheme::css(AppTheme::withOpacity(c.primary, 0.08))));
    auto *confirm = new QPushButton(Kit::buttonText(spec.confirmText));
    confirm->setObjectName(QStringLiteral("confirmOk"));
    confirm->setCursor(Qt::PointingHandCursor);
    const QColor fill = spec.confirmColor.isValid() ? spec.confirmColor : spec.destructive ? c.error : c.primary;
    const QColor onFill = spec.confirmColor.isValid() ? QColor(Qt::white) : spec.destructive ? c.onError : c.onPrimary;
    confirm->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 8px 18px; border-radius: 18px; color: %1; "
                                          "background: %2; font-weight: bold; } QPushButton:hover { background: %3; }")
                               .arg(AppTheme::css(onFill), AppTheme::css(fill), AppTheme::css(fill.darker(110))));
    if (!spec.confirmIcon.isEmpty()) confirm->setIcon(MaterialIcons::icon(spec.confirmIcon, onFill, 16));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    box->addLayout(buttons);
    panel->bodyLayout()->addLayout(box);
    panel->setFitContent(true);
    QObject::connect(cancel, &QPushButton::clicked, panel, [panel, answer] {
        answer(false);
        panel->close();
    });
    QObject::connect(confirm, &QPushButton::clicked, panel, [panel, answer] {
        answer(true);
        panel->close();
    });
    QObject::connect(panel, &ModalOverlay::closed, panel, [answer] { answer(false); });
    panel->open();
    return promise->future();
}
