#include "presentation/screens/sftp_manager/sftp_manager_widgets.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/utf8.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

const QColor kLocalIndigo(0x6366F1);
const QColor kServerGreen(0x10B981);

QString tr_key(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

} // namespace

TapCard::TapCard(std::function<void()> onTap, QWidget *parent) : QFrame(parent), m_onTap(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
}

void TapCard::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) m_onTap();
}

LocalStorageCard::LocalStorageCard(std::function<void()> onTap, QWidget *parent) : TapCard(std::move(onTap), parent) {
    setObjectName(QStringLiteral("localStorageCard"));
    setStyleSheet(QStringLiteral("#localStorageCard{background:%1;border:1px solid %2;border-radius:12px;}")
                      .arg(css(withOpacity(kLocalIndigo, 0.08)), css(withOpacity(kLocalIndigo, 0.35))));
    const auto &c = AppTheme::colors();
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(12, 10, 12, 10);
    l->setSpacing(10);
    l->addWidget(Kit::iconTile(QStringLiteral("phone_android"), kLocalIndigo, 20, 36, 10, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(Kit::label(tr_key("sftp_local_storage"), c.onSurface, 13, QFont::Bold, this));
    texts->addWidget(Kit::label(tr_key("sftp_local_sub"), c.onSurfaceVariant, 11, QFont::Normal, this));
    l->addLayout(texts, 1);
    l->addWidget(Kit::badge(tr_key("sftp_local_badge"), kLocalIndigo, 10, QFont::Bold, {}, this));
    l->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), c.onSurfaceVariant, 18, this));
}

MiniConnectionCard::MiniConnectionCard(const QString &title, const QString &subtitle, std::function<void()> onTap, QWidget *parent)
    : TapCard(std::move(onTap), parent) {
    setObjectName(QStringLiteral("miniConnectionCard"));
    const auto &c = AppTheme::colors();
    setStyleSheet(QStringLiteral("#miniConnectionCard{background:%1;border:1px solid %2;border-radius:10px;}")
                      .arg(css(c.surfaceContainerLow), css(withOpacity(c.outlineVariant, 0.6))));
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(10, 8, 10, 8);
    l->setSpacing(10);
    l->addWidget(Kit::iconTile(QStringLiteral("dns"), kServerGreen, 16, 30, 8, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *t = new ElidedLabel(title, this);
    Kit::applyStyle(t, c.onSurface, 13, QFont::DemiBold);
    t->setObjectName(QStringLiteral("cardTitle"));
    texts->addWidget(t);
    auto *sub = new ElidedLabel(subtitle, this);
    sub->setObjectName(QStringLiteral("cardSubtitle"));
    Kit::applyStyle(sub, c.onSurfaceVariant, 11);
    QFont mono(AppTheme::robotoMonoFamily());
    mono.setPixelSize(11);
    sub->setFont(mono);
    texts->addWidget(sub);
    l->addLayout(texts, 1);
    l->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), c.onSurfaceVariant, 18, this));
}

QColor QueueChip::statusColor(TransferStatus status) {
    switch (status) {
    case TransferStatus::inProgress: return QColor(0x6366F1);
    case TransferStatus::done: return QColor(0x10B981);
    case TransferStatus::error: return QColor(0xF44336);
    }
    return {};
}

QueueChip::QueueChip(const TransferItem &item, std::function<void()> onRetry, QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("queueChip"));
    setFixedWidth(180);
    const auto &c = AppTheme::colors();
    const QColor color = statusColor(item.status);
    setStyleSheet(QStringLiteral("#queueChip{background:%1;border:1px solid %2;border-radius:10px;}")
                      .arg(css(c.surfaceContainerLow), css(withOpacity(color, 0.3))));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(8, 6, 8, 6);
    l->setSpacing(3);
    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    top->addWidget(Kit::iconLabel(item.direction == TransferDirection::upload ? QStringLiteral("upload") : QStringLiteral("download"),
                                  c.onSurfaceVariant, 14, this));
    auto *name = new ElidedLabel(utf8::shownName(item.name), this);
    Kit::applyStyle(name, c.onSurface, 12, QFont::DemiBold);
    top->addWidget(name, 1);
    if (item.status == TransferStatus::error && item.retry) {
        auto *retry = Kit::iconButton(QStringLiteral("refresh"), color, AppStrings::of(QStringLiteral("sftp_retry")), 14, this);
        retry->setObjectName(QStringLiteral("queueRetry"));
        QObject::connect(retry, &QPushButton::clicked, this, [onRetry] {
            if (onRetry) onRetry();
        });
        m_retry = retry;
        top->addWidget(retry);
    }
    const char *icon = item.status == TransferStatus::inProgress ? "sync" : item.status == TransferStatus::done ? "check_circle" : "error";
    top->addWidget(Kit::iconLabel(QString::fromLatin1(icon), color, 14, this));
    l->addLayout(top);
    auto *route = new ElidedLabel(item.from + QStringLiteral(" → ") + item.to, this);
    Kit::applyStyle(route, c.onSurfaceVariant, 10);
    l->addWidget(route);
    if (item.status == TransferStatus::inProgress) {
        auto *bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("queueProgress"));
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(2);
        bar->setStyleSheet(QStringLiteral("QProgressBar{border:none;background:%1;} QProgressBar::chunk{background:%2;}")
                               .arg(css(withOpacity(color, 0.2)), css(color)));
        l->addWidget(bar);
    }
    if (!item.error.isEmpty()) {
        auto *err = new ElidedLabel(item.error, this);
        err->setObjectName(QStringLiteral("queueError"));
        Kit::applyStyle(err, QColor(0xF44336), 10);
        l->addWidget(err);
    }
}

QLabel *queueBadge(const QString &text, const QColor &color, QWidget *parent) {
    return Kit::badge(text, color, 10, QFont::DemiBold, {.tint = 0.12, .radius = 8, .padY = 2, .padX = 8}, parent);
}
