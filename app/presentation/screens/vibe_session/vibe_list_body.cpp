#include "presentation/screens/vibe_session/vibe_list_body.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/vibe_session/vibe_list_rules.h"

using AppTheme::withOpacity;

namespace {
// The card's insides, from its box's edges.
constexpr int kVibeBodyPad = 14, kVibeBodyTop = 12;
constexpr int kVibeBodyLine = 18, kVibeBodyLineGap = 4;
constexpr int kVibeBodyButton = 32, kVibeBodyButtonGap = 6;

SavedProfileList::Look vibeBodyLook() {
    SavedProfileList::Look look;
    look.cardHeight = 196;
    look.selectCardHeight = 196;
    look.cardBottom = 10;
    look.grip = 24;
    look.preferredWidth = 480;
    look.actionSize = kVibeBodyButton;
    look.header.addIcon = 0; // a host group has no sub-groups
    look.header.addLights = false;
    look.header.arrowTurns = true;
    return look;
}

SavedProfileList::Texts vibeBodyTexts() {
    SavedProfileList::Texts t;
    t.recordMime = QString::fromLatin1(VibeListBody::kRecordMime);
    t.reorderMime = QString::fromLatin1(VibeListBody::kReorderMime);
    t.gripDropsOnGroups = false;
    return t;
}

// A pill with a short text in a colour, on a faint tint of it with a thin border; right-aligned
// at right. Returns its left edge.
int vibeBodyBadge(QPainter &p, int right, int centreY, const QString &text, const QColor &color) {
    QFont f = AppTheme::font(AppTheme::TextRole::labelSmall);
    f.setPixelSize(10);
    f.setWeight(QFont::DemiBold);
    const int w = QFontMetrics(f).horizontalAdvance(text) + 14;
    const QRect r(right - w, centreY - 9, w, 18);
    p.setPen(QPen(withOpacity(color, 0.35), 1));
    p.setBrush(withOpacity(color, 0.12));
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
    return r.left();
}
} // namespace

VibeListBody::VibeListBody(QWidget *parent) : SavedProfileList(vibeBodyLook(), vibeBodyTexts(), parent) {
    setObjectName(QStringLiteral("vibeListBody"));
    m_hoverFade.setDuration(140);
    m_hoverFade.setStartValue(0.0);
    m_hoverFade.setEndValue(1.0);
    connect(&m_hoverFade, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void VibeListBody::mouseMoveEvent(QMouseEvent *event) {
    SavedProfileList::mouseMoveEvent(event);
    const Card *card = cardAt(rowAt(event->position().toPoint().y()));
    const bool inside = card && cardRect(rowOfRecord(card->profile->id)).contains(event->position().toPoint());
    hoverCard(inside ? card->profile->id : QString());
}

void VibeListBody::leaveEvent(QEvent *event) {
    SavedProfileList::leaveEvent(event);
    hoverCard({});
}

void VibeListBody::hoverCard(const QString &id) {
    if (id == m_hovered) return;
    m_unhovered = m_hovered;
    m_hovered = id;
    m_hoverFade.stop();
    m_hoverFade.start();
}

qreal VibeListBody::hoverOf(const QString &id) const {
    const qreal t = m_hoverFade.state() == QAbstractAnimation::Running ? m_hoverFade.currentValue().toReal() : 1.0;
    if (id.isEmpty()) return 0;
    if (id == m_hovered) return t;
    if (id == m_unhovered) return 1 - t;
    return 0;
}

void VibeListBody::setContent(QList<Card> cards, QList<Row> rows) {
    m_cards = std::move(cards);
    setRows(std::move(rows), false, {}, std::nullopt);
}

const VibeListBody::Card *VibeListBody::cardAt(int row) const {
    if (row < 0 || row >= rows().size() || rows()[row].kind != Row::Kind::card) return nullptr;
    const int record = rows()[row].record;
    return record >= 0 && record < m_cards.size() ? &m_cards[record] : nullptr;
}

QString VibeListBody::recordId(int record) const {
    return record >= 0 && record < m_cards.size() ? m_cards[record].profile->id : QString();
}

QList<int> VibeListBody::actionsOf(int row) const {
    const Card *card = cardAt(row);
    if (!card) return {};
    QList<Action> out{Action::launch, Action::preview, Action::copy};
    if (card->state.live) out << Action::disconnect;
    out << Action::more;
    return numbers(out);
}

QRect VibeListBody::actionRect(int row, int action) const {
    const QList<int> actions = actionsOf(row);
    const int i = int(actions.indexOf(action));
    if (i < 0) return {};
    // A row across the card's foot: the wide launch button, then the icon buttons at its right.
    const QRect box = cardRect(row);
    const int top = box.bottom() - kVibeBodyTop - kVibeBodyButton + 1;
    const int icons = int(actions.size()) - 1;
    const int iconsLeft = box.right() - kVibeBodyPad - icons * kVibeBodyButton - (icons - 1) * kVibeBodyButtonGap + 1;
    if (i == 0) return QRect(box.left() + kVibeBodyPad, top, iconsLeft - kVibeBodyButtonGap - box.left() - kVibeBodyPad, kVibeBodyButton);
    return QRect(iconsLeft + (i - 1) * (kVibeBodyButton + kVibeBodyButtonGap), top, kVibeBodyButton, kVibeBodyButton);
}

QString VibeListBody::toolTipFor(const HitResult &hit) const {
    const Card *card = cardAt(hit.row);
    if (!card || hit.hit != Hit::action) return {};
    switch (Action(hit.action)) {
    case Action::preview: return QStringLiteral("Open preview (") + card->profile->previewUrl() + QLatin1Char(')');
    case Action::copy: return QStringLiteral("Copy SSH command");
    case Action::disconnect: return QStringLiteral("Disconnect");
    case Action::more: return QStringLiteral("More");
    case Action::launch: break;
    }
    return {};
}

void VibeListBody::paintCard(QPainter &p, int row, const QRect &box) const {
    const Card *card = cardAt(row);
    if (!card) return;
    const auto &c = AppTheme::colors();
    const VibeSessionProfile &profile = *card->profile;
    const VibeList::CardState &st = card->state;
    const VibeList::ProviderVisual visual = VibeList::ProviderVisual::of(profile.aiProvider);
    const QColor status = VibeList::statusColor(st);
    const qreal hover = draggingId() == profile.id ? 0 : hoverOf(profile.id);
    p.save();
    if (draggingId() == profile.id) p.setOpacity(0.4);

    if (rows()[row].reorderIndex >= 0)
        drawIcon(p, QStringLiteral("drag_indicator"), c.secondaryText, QRect(box.left() - look().grip + 2, box.top() + kVibeBodyTop + 6, 18, 18));
    if (hover > 0) {
        // The soft shadow of a hovered card.
        p.setPen(Qt::NoPen);
        for (int i = 1; i <= 3; ++i) {
            p.setBrush(QColor(0, 0, 0, int(14 * hover)));
            p.drawRoundedRect(QRectF(box).adjusted(-i, -i + 3, i, i + 3), 14 + i, 14 + i);
        }
    }
    const qreal border = st.live ? 2 : 1;
    p.setPen(QPen(st.live ? status : c.outlineVariant, border));
    const QColor low = c.surfaceContainerLow, high = c.surfaceContainerHigh;
    p.setBrush(QColor::fromRgbF(low.redF() + (high.redF() - low.redF()) * hover, low.greenF() + (high.greenF() - low.greenF()) * hover,
                                low.blueF() + (high.blueF() - low.blueF()) * hover));
    p.drawRoundedRect(QRectF(box).adjusted(border / 2, border / 2, -border / 2, -border / 2), 14, 14);

    // The header row.
    const int left = box.left() + kVibeBodyPad, right = box.right() - kVibeBodyPad;
    const int headerMid = box.top() + kVibeBodyTop + 15;
    const QRect tile(left, headerMid - 15, 30, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(visual.color, 0.15));
    p.drawRoundedRect(tile, 8, 8);
    drawIcon(p, visual.icon, visual.color, tile.adjusted(6, 6, -6, -6));
    int x = tile.right() + 9;
    if (st.live) {
        if (!st.failed) {
            p.setBrush(withOpacity(status, 0.3));
            p.drawEllipse(QPoint(x + 4, headerMid), 7, 7);
        }
        p.setBrush(status);
        p.drawEllipse(QRect(x, headerMid - 4, 8, 8));
        x += 16;
    }
    int badgesLeft = vibeBodyBadge(p, right, headerMid, VibeAi::label(profile.aiProvider), visual.color);
    if (st.live) badgesLeft = vibeBodyBadge(p, badgesLeft - 8, headerMid, VibeList::badgeText(st), status);
    QFont title = AppTheme::font(AppTheme::TextRole::titleSmall);
    title.setPixelSize(14);
    title.setBold(true);
    p.setFont(title);
    p.setPen(c.mainText);
    const QString alias = profile.alias.isEmpty() ? tr_("vibelist_no_name") : profile.alias;
    const QRect titleRect(x, headerMid - 10, std::max(0, badgesLeft - 8 - x), 20);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(title).elidedText(alias, Qt::ElideRight, titleRect.width()));

    // The four info lines.
    QStringList ports;
    for (int port : profile.forwardPorts) ports << QString::number(port);
    const QList<std::pair<QString, QString>> lines{
        {QStringLiteral("terminal"), st.sshLabel},
        {QStringLiteral("folder"), profile.projectPath.isEmpty() ? tr_("vibelist_no_project_path") : profile.projectPath},
        {QStringLiteral("cable"), QStringLiteral("Forward: ") + ports.join(QStringLiteral(", ")) + QStringLiteral("  ·  Preview: :") +
                                      QString::number(profile.effectivePreviewPort())},
        {QStringLiteral("history"), VibeList::usageLine(profile, QDateTime::currentDateTime())},
    };
    QFont small = AppTheme::font(AppTheme::TextRole::bodySmall);
    small.setPixelSize(12);
    const QFontMetrics sfm(small);
    p.setFont(small);
    int y = box.top() + kVibeBodyTop + 30 + 10;
    for (const auto &[icon, text] : lines) {
        drawIcon(p, icon, c.secondaryText, QRect(left, y + 2, 14, 14));
        p.setPen(c.secondaryText);
        const QRect r(left + 22, y, right - left - 22, kVibeBodyLine);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, sfm.elidedText(text, Qt::ElideRight, r.width()));
        y += kVibeBodyLine + kVibeBodyLineGap;
    }

    // The row of actions.
    for (int a : actionsOf(row)) {
        const QRect r = actionRect(row, a);
        const bool over = r.contains(hoverPos());
        if (Action(a) == Action::launch) {
            const QColor fill = st.live ? status : c.primary;
            p.setPen(Qt::NoPen);
            p.setBrush(over ? fill.lighter(110) : fill);
            p.drawRoundedRect(r, 8, 8);
            QFont f = AppTheme::font(AppTheme::TextRole::labelLarge);
            f.setPixelSize(13);
            f.setWeight(QFont::DemiBold);
            const QString text = VibeList::launchText(st);
            const QColor ink = st.live ? QColor(Qt::white) : c.onPrimary;
            const int w = 18 + 6 + QFontMetrics(f).horizontalAdvance(text);
            const int startX = r.center().x() - w / 2;
            drawIcon(p, st.live ? QStringLiteral("play_circle") : QStringLiteral("play_arrow"), ink,
                     QRect(startX, r.center().y() - 9, 18, 18));
            p.setFont(f);
            p.setPen(ink);
            p.drawText(QRect(startX + 24, r.top(), w, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
            continue;
        }
        if (over) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(c.onSurface, 0.08));
            p.drawRoundedRect(r, 8, 8);
        }
        const QString icon = Action(a) == Action::preview      ? QStringLiteral("open_in_browser")
                             : Action(a) == Action::copy       ? QStringLiteral("content_copy")
                             : Action(a) == Action::disconnect ? QStringLiteral("power_settings_new")
                                                               : QStringLiteral("more_vert");
        drawIcon(p, icon, Action(a) == Action::disconnect ? c.error : c.secondaryText, r.adjusted(7, 7, -7, -7));
    }
    p.restore();
}

QPixmap VibeListBody::dragPicture(int row, QPoint *hotSpot) const {
    const QRect box = cardRect(row);
    const qreal dpr = devicePixelRatioF();
    QPixmap pm(box.size() * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-box.topLeft());
        paintCard(p, row, box);
    }
    *hotSpot = QPoint(12, 12);
    return pm;
}
