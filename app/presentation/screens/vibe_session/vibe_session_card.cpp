#include "presentation/screens/vibe_session/vibe_session_card.h"

#include <QApplication>
#include <QDateTime>
#include <QDrag>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/vibe_session/vibe_list_rules.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

namespace VibeList {

namespace {
const QColor kVibeCardAmber(0xF5, 0x9E, 0x0B);
const QColor kVibeCardGreen(0x10, 0xB9, 0x81);

QLabel *vibeCardBadge(const QString &text, const QColor &color, QWidget *parent) {
    Kit::BadgeLook look;
    look.border = AppTheme::withOpacity(color, 0.35);
    look.radius = 8;
    look.padX = 7;
    return Kit::badge(text, color, 10, QFont::DemiBold, look, parent);
}

QWidget *vibeCardInfoRow(const QString &icon, const QString &text, const QString &name, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(Kit::iconLabel(icon, c.secondaryText, 14, row));
    auto *label = new ElidedLabel(text, row);
    label->setObjectName(name);
    Kit::applyStyle(label, c.secondaryText, 12);
    h->addWidget(label, 1);
    return row;
}
} // namespace

ProviderVisual ProviderVisual::of(VibeAiProvider provider) {
    switch (provider) {
    case VibeAiProvider::codex: return {QStringLiteral("terminal"), QColor(0x10, 0xA3, 0x7F)};
    case VibeAiProvider::gemini: return {QStringLiteral("auto_awesome_mosaic"), QColor(0x42, 0x85, 0xF4)};
    case VibeAiProvider::custom: return {QStringLiteral("smart_toy"), QColor(0x8B, 0x5C, 0xF6)};
    case VibeAiProvider::claude: break;
    }
    return {QStringLiteral("auto_awesome"), QColor(0xD9, 0x77, 0x57)};
}

VibeSessionCard::VibeSessionCard(VibeProfileRef profile, CardState state, CardActions actions, QWidget *parent)
    : QFrame(parent), m_profile(std::move(profile)), m_state(std::move(state)), m_actions(std::move(actions)) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("vibeCard"));
    setAttribute(Qt::WA_StyledBackground);
    const ProviderVisual visual = ProviderVisual::of(m_profile->aiProvider);
    const QColor status = statusColor();

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    if (m_state.reorderIndex) {
        auto *handle = Kit::iconLabel(QStringLiteral("drag_indicator"), c.secondaryText, 18, this);
        handle->setObjectName(QStringLiteral("vibeDragHandle"));
        handle->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        handle->setCursor(Qt::OpenHandCursor);
        handle->installEventFilter(this);
        m_handle = handle;
        header->addWidget(handle);
    }
    header->addWidget(Kit::iconTile(visual.icon, visual.color, 17, 30, 8, this));
    if (m_state.live) {
        auto *dot = new QLabel(this);
        dot->setObjectName(QStringLiteral("vibeLiveDot"));
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(AppTheme::css(status)));
        if (!m_state.failed) {
            auto *glow = new QGraphicsDropShadowEffect(dot);
            glow->setColor(AppTheme::withOpacity(status, 0.8));
            glow->setBlurRadius(8);
            glow->setOffset(0, 0);
            dot->setGraphicsEffect(glow);
        }
        header->addWidget(dot);
    }
    auto *title = new ElidedLabel(m_profile->alias.isEmpty() ? tr_("vibelist_no_name") : m_profile->alias, this);
    title->setObjectName(QStringLiteral("vibeCardTitle"));
    Kit::applyStyle(title, c.mainText, 14, QFont::Bold);
    header->addWidget(title, 1);
    if (m_state.live) {
        QLabel *badge = vibeCardBadge(badgeText(), status, this);
        badge->setObjectName(QStringLiteral("vibeStateBadge"));
        header->addWidget(badge);
    }
    QLabel *tool = vibeCardBadge(VibeAi::label(m_profile->aiProvider), visual.color, this);
    tool->setObjectName(QStringLiteral("vibeProviderBadge"));
    header->addWidget(tool);
    v->addLayout(header);
    v->addSpacing(2);

    QStringList ports;
    for (int p : m_profile->forwardPorts) ports << QString::number(p);
    v->addWidget(vibeCardInfoRow(QStringLiteral("terminal"), m_state.sshLabel, QStringLiteral("vibeSshLine"), this));
    v->addWidget(vibeCardInfoRow(QStringLiteral("folder"),
                                 m_profile->projectPath.isEmpty() ? tr_("vibelist_no_project_path") : m_profile->projectPath,
                                 QStringLiteral("vibePathLine"), this));
    v->addWidget(vibeCardInfoRow(QStringLiteral("cable"),
                                 QStringLiteral("Forward: ") + ports.join(QStringLiteral(", ")) + QStringLiteral("  ·  Preview: :") +
                                     QString::number(m_profile->effectivePreviewPort()),
                                 QStringLiteral("vibePortsLine"), this));
    v->addWidget(vibeCardInfoRow(QStringLiteral("history"), usageLine(*m_profile, QDateTime::currentDateTime()),
                                 QStringLiteral("vibeUsageLine"), this));
    v->addSpacing(4);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    QPushButton *launch = m_state.live ? Kit::filledButton(status, QStringLiteral("play_circle"), QStringLiteral("Resume"), this)
                                       : Kit::filledButton(c.primary, QStringLiteral("play_arrow"), QStringLiteral("Launch"), this);
    launch->setObjectName(QStringLiteral("vibeLaunch"));
    connect(launch, &QPushButton::clicked, this, [this] {
        if (m_actions.launch) m_actions.launch();
    });
    row->addWidget(launch, 1);
    auto addIcon = [&](const QString &icon, const QString &tip, const QString &name, const QColor &color,
                       const std::function<void()> &run) {
        QPushButton *b = Kit::iconButton(icon, color, tip, 18, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [run] {
            if (run) run();
        });
        row->addWidget(b);
        return b;
    };
    addIcon(QStringLiteral("open_in_browser"), QStringLiteral("Open preview (") + m_profile->previewUrl() + QLatin1Char(')'),
            QStringLiteral("vibePreview"), c.secondaryText, m_actions.openPreview);
    addIcon(QStringLiteral("content_copy"), QStringLiteral("Copy SSH command"), QStringLiteral("vibeCopy"), c.secondaryText,
            m_actions.copyCommand);
    if (m_state.live && m_actions.disconnect)
        addIcon(QStringLiteral("power_settings_new"), QStringLiteral("Disconnect"), QStringLiteral("vibeDisconnect"), c.error,
                m_actions.disconnect);
    QPushButton *more = addIcon(QStringLiteral("more_vert"), QStringLiteral("More"), QStringLiteral("vibeMore"), c.secondaryText, {});
    connect(more, &QPushButton::clicked, this, [this, more] {
        const auto &col = AppTheme::colors();
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("vibeMoreMenu"));
        menu.addAction(QStringLiteral("Edit"))->setData(QStringLiteral("edit"));
        menu.addAction(QStringLiteral("Duplicate"))->setData(QStringLiteral("duplicate"));
        // A menu entry has no colour of its own: the danger entry is a flat button in the error colour.
        auto *del = new QWidgetAction(&menu);
        del->setData(QStringLiteral("delete"));
        auto *delButton = new QPushButton(QStringLiteral("Delete"));
        delButton->setObjectName(QStringLiteral("vibeMenuDelete"));
        delButton->setFlat(true);
        delButton->setCursor(Qt::PointingHandCursor);
        delButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; padding: 5px 22px; border: none; }"
                                                "QPushButton:hover { background: %2; }")
                                     .arg(AppTheme::css(col.error), AppTheme::css(AppTheme::withOpacity(col.error, 0.10))));
        del->setDefaultWidget(delButton);
        connect(delButton, &QPushButton::clicked, del, &QAction::trigger);
        connect(delButton, &QPushButton::clicked, &menu, &QMenu::close);
        menu.addAction(del);
        QString entry;
        connect(&menu, &QMenu::triggered, &menu, [&entry](QAction *a) { entry = a->data().toString(); });
        QPointer<VibeSessionCard> self(this);
        menu.exec(more->mapToGlobal(QPoint(0, more->height())));
        // The list may have been rebuilt while the menu was open.
        if (self && !entry.isEmpty()) self->choose(entry);
    });
    v->addLayout(row);

    m_hover = new QVariantAnimation(this);
    m_hover->setDuration(140);
    m_hover->setStartValue(0.0);
    m_hover->setEndValue(1.0);
    connect(m_hover, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { applyLook(v.toReal()); });
    applyLook(0);
}

QColor VibeSessionCard::statusColor() const {
    if (m_state.failed) return AppTheme::colors().error;
    if (m_state.connecting) return kVibeCardAmber;
    return kVibeCardGreen;
}

QString VibeSessionCard::badgeText() const {
    if (!m_state.live) return {};
    if (m_state.failed) return QStringLiteral("ERROR");
    if (m_state.connecting) return QStringLiteral("Connecting");
    return QStringLiteral("Active");
}

void VibeSessionCard::choose(const QString &entry) {
    std::function<void()> run;
    if (entry == QLatin1String("edit")) run = m_actions.edit;
    else if (entry == QLatin1String("duplicate")) run = m_actions.duplicate;
    else if (entry == QLatin1String("delete")) run = m_actions.remove;
    if (run) run();
}

void VibeSessionCard::applyLook(qreal hover) {
    const auto &c = AppTheme::colors();
    QColor bg = c.surfaceContainerLow;
    const QColor strong = c.surfaceContainerHigh;
    bg.setRgbF(bg.redF() + (strong.redF() - bg.redF()) * hover, bg.greenF() + (strong.greenF() - bg.greenF()) * hover,
               bg.blueF() + (strong.blueF() - bg.blueF()) * hover);
    const QColor border = m_state.live ? statusColor() : c.outlineVariant;
    setStyleSheet(QStringLiteral("#vibeCard { background: %1; border: %2px solid %3; border-radius: 14px; }")
                      .arg(AppTheme::css(bg))
                      .arg(m_state.live ? 2 : 1)
                      .arg(AppTheme::css(border)));
    if (hover > 0) {
        auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(graphicsEffect());
        if (!shadow) {
            shadow = new QGraphicsDropShadowEffect(this);
            shadow->setOffset(0, 4);
            setGraphicsEffect(shadow);
        }
        shadow->setBlurRadius(18 * hover);
        shadow->setColor(QColor(0, 0, 0, int(60 * hover)));
    } else if (graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
}

void VibeSessionCard::enterEvent(QEnterEvent *event) {
    QFrame::enterEvent(event);
    m_hover->setDirection(QAbstractAnimation::Forward);
    if (m_hover->state() != QAbstractAnimation::Running) m_hover->start();
}

void VibeSessionCard::leaveEvent(QEvent *event) {
    QFrame::leaveEvent(event);
    m_hover->setDirection(QAbstractAnimation::Backward);
    if (m_hover->state() != QAbstractAnimation::Running) m_hover->start();
}

bool VibeSessionCard::eventFilter(QObject *watched, QEvent *event) {
    // Only the handle starts a drag, at once on a press.
    if (watched == m_handle && event->type() == QEvent::MouseButtonPress && m_state.reorderIndex) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton) return false;
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setData(QString::fromLatin1(kDragMime), QByteArray::number(*m_state.reorderIndex));
        drag->setMimeData(mime);
        drag->setPixmap(grab().scaledToWidth(qMin(width(), 360), Qt::SmoothTransformation));
        drag->setHotSpot(QPoint(12, 12));
        drag->exec(Qt::MoveAction);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace VibeList
