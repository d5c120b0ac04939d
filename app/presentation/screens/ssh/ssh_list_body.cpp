#include "presentation/screens/ssh/ssh_list_body.h"

#include <QPainter>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/ownership_badge.h"

namespace {
const QColor kSshGreen = QColor::fromRgba(0xFF10B981);

int chip(QPainter &p, int x, int centreY, const QString &text, const QColor &color) {
    QFont f = AppTheme::font(AppTheme::TextRole::labelSmall);
    f.setBold(true);
    f.setPixelSize(9);
    const QFontMetrics fm(f);
    const int w = fm.horizontalAdvance(text) + 12;
    const QRect r(x, centreY - 8, w, 16);
    p.setPen(QPen(AppTheme::withOpacity(color, 0.4), 1));
    p.setBrush(AppTheme::withOpacity(color, 0.12));
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
    return w;
}

// The list's look where it is the SSH list's own: smaller card headers with a filled drop badge
// and a turning arrow, glyph icons, and roomier grips.
SavedProfileList::Look sshLook() {
    return {.headerHeight = 58, .headerTop = 3, .headerBottom = 3,
            .cardHeight = 68, .selectCardHeight = 68, .cardTop = 4, .cardBottom = 4,
            .dividerHeight = 34, .hintHeight = 26,
            .actionSize = 28, .actionGap = 4, .actionMargin = 10,
            .grip = 36, .gripSlack = 2, .preferredWidth = 480, .swipe = 0.3, .insertAbove = 1, .insertBelow = 2,
            .glyphIcons = true,
            .header = {.radius = 12, .inset = 0.5, .mouseFill = 0.12, .border = 0.3, .glow = 0.06, .glowRounding = 1,
                       .tileRadius = 8, .textGap = 10, .nameTop = 8, .countGap = 1, .nameMin = 20,
                       .pillBadge = true, .badgeRoom = 0, .addRight = 70, .textEnd = 8, .addInset = 5, .addIcon = 0.9,
                       .addLights = false, .arrowRight = 36, .arrowNudge = 0, .arrowTurns = true},
            .divider = {.middle = 18, .letterSpacing = 1.2, .textHeight = 16, .lineGap = 12, .line = 1, .lineEnd = 1},
            .hintIndent = 8, .hintInk = 1};
}

SavedProfileList::Texts sshTexts() {
    // A card dragged by its grip only moves between the ungrouped hosts.
    return {.dropHere = QStringLiteral("ssh_drop_here"), .emptyGroup = QStringLiteral("ssh_group_empty_hint"),
            .count = SshList::serverCount, .recordMime = QString::fromLatin1(SshListBody::kEntryMime),
            .reorderMime = QString::fromLatin1(SshListBody::kReorderMime), .gripDropsOnGroups = false};
}
} // namespace

SshListBody::SshListBody(QWidget *parent) : SavedProfileList(sshLook(), sshTexts(), parent) {
    setObjectName(QStringLiteral("sshListBody"));
}

void SshListBody::setModel(SshList::Model model, QSet<QString> selected, std::optional<QString> hoverGroupId) {
    m_model = std::move(model);
    setRows(m_model.rows, false, std::move(selected), std::move(hoverGroupId));
}

QString SshListBody::recordId(int record) const {
    return record >= 0 && record < m_model.entries.size() ? m_model.entries[record].key : QString();
}

void SshListBody::rowsChanged() {
    QSet<QString> live;
    for (int i = 0; i < rows().size(); ++i) {
        const auto *e = entryOf(i);
        if (!e || !e->managed) continue;
        live.insert(e->key);
        OwnershipBadge *&badge = m_badges[e->key];
        if (!badge) {
            badge = new OwnershipBadge(true, e->orgName, e->accessLevel, false, this);
            badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        const QRect r = cardRect(i);
        const int left = r.left() + 12 + 40 + 12;
        QFont small = AppTheme::font(AppTheme::TextRole::bodySmall);
        const int textW = QFontMetrics(small).horizontalAdvance(e->host + QStringLiteral(":") + QString::number(e->port));
        badge->resize(badge->sizeHint());
        badge->move(left + std::min(textW + 4, 164) + 8, r.top() + 34 + 8 - badge->height() / 2);
        badge->show();
    }
    for (auto it = m_badges.begin(); it != m_badges.end();) {
        if (!live.contains(it.key())) {
            it.value()->deleteLater();
            it = m_badges.erase(it);
        } else {
            ++it;
        }
    }
}

const SshList::Entry *SshListBody::entryOf(int row) const {
    if (row < 0 || row >= rows().size()) return nullptr;
    const Row &r = rows()[row];
    if (r.kind != Row::Kind::card || r.record < 0 || r.record >= m_model.entries.size()) return nullptr;
    return &m_model.entries[r.record];
}

QList<SshListBody::Button> SshListBody::buttonsOf(int row) const {
    const auto *e = entryOf(row);
    if (!e) return {};
    QList<Button> out;
    if (e->isSsh) out << Button::remove << Button::edit;
    else if (e->isGrouped()) out << Button::removeFromGroup;
    out << Button::select;
    return out;
}

QString SshListBody::toolTipFor(const HitResult &h) const {
    if (h.hit != Hit::action) return {};
    switch (Button(h.action)) {
    case Button::remove: return tr_("ssh_delete_profile");
    case Button::edit: return tr_("ssh_edit_profile");
    case Button::removeFromGroup: return tr_("ssh_remove_from_group");
    case Button::select: break;
    }
    return {};
}

bool SshListBody::canSwipe(int row) const {
    const auto *e = entryOf(row);
    return e && e->isSsh;
}

bool SshListBody::dropAllowed(int record, const QString &groupId) const {
    return record >= 0 && record < m_model.entries.size() && SshList::acceptsDrop(m_model.entries[record], groupId);
}

// ---- painting ----

void SshListBody::paintCard(QPainter &p, int row, const QRect &box) const {
    const auto &c = AppTheme::colors();
    const Row &rw = rows()[row];
    const auto *e = entryOf(row);
    if (!e) return;
    const bool selected = isSelected(e->key);
    const int dx = swipeOffset(row);
    p.save();
    if (draggingId() == e->key) p.setOpacity(0.3);
    if (rw.reorderIndex >= 0) {
        const QRect grip(box.left() - look().grip, box.top(), look().grip, box.height());
        drawIcon(p, QStringLiteral("drag_indicator"), AppTheme::withOpacity(c.onSurfaceVariant, 0.7),
                 grip.adjusted(7, 17, -7, -17));
    }
    if (dx < 0) {
        // What a swipe uncovers behind the card.
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::withOpacity(c.error, 0.85));
        p.drawRoundedRect(box, 14, 14);
        const QRect area(box.right() - 90, box.top(), 80, box.height());
        drawIcon(p, QStringLiteral("delete"), Qt::white, QRect(area.center().x() - 11, area.top() + 10, 22, 22));
        QFont f = AppTheme::font(AppTheme::TextRole::labelSmall);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(area.left(), area.top() + 34, area.width(), 16), Qt::AlignCenter, tr_("ssh_delete_caps"));
    }
    const QRect r = box.translated(dx, 0);
    const bool mouse = r.contains(hoverPos());
    p.setPen(QPen(selected ? c.primary : mouse ? AppTheme::withOpacity(c.primary, 0.4) : c.outlineVariant, selected ? 2 : 1));
    p.setBrush(selected ? AppTheme::withOpacity(c.primary, 0.08) : c.surfaceContainerLow);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    const QRect tile(r.left() + 12, r.center().y() - 20, 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::withOpacity(kSshGreen, 0.14));
    p.drawRoundedRect(tile, 10, 10);
    drawIcon(p, QStringLiteral("terminal"), kSshGreen, tile.adjusted(9, 9, -9, -9));
    const QList<Button> buttons = buttonsOf(row);
    const int right = (buttons.isEmpty() ? r.right() : actionRect(row, int(buttons.first())).translated(dx, 0).left()) - 8;
    const int left = tile.right() + 12;
    QFont title = AppTheme::font(AppTheme::TextRole::titleSmall);
    title.setBold(true);
    p.setFont(title);
    p.setPen(c.onSurface);
    const QFontMetrics tfm(title);
    p.drawText(QRect(left, r.top() + 10, right - left, tfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tfm.elidedText(e->title, Qt::ElideRight, right - left));
    QFont small = AppTheme::font(AppTheme::TextRole::bodySmall);
    const QFontMetrics sfm(small);
    const QString address = e->host + QStringLiteral(":") + QString::number(e->port);
    p.setFont(small);
    p.setPen(c.onSurfaceVariant);
    const int addrW = std::min(sfm.horizontalAdvance(address) + 4, e->managed ? 164 : std::max(40, right - left - 90));
    const QRect addr(left, r.top() + 34, addrW, 16);
    p.drawText(addr, Qt::AlignLeft | Qt::AlignVCenter, sfm.elidedText(address, Qt::ElideRight, addrW));
    int x = addr.right() + 8;
    if (e->managed)
        if (auto *badge = m_badges.value(e->key)) x = badge->geometry().right() + 6;
    if (e->isSsh) chip(p, x, addr.center().y(), QStringLiteral("SSH PROFILE"), c.primary);
    else if (e->sshOnly) chip(p, x, addr.center().y(), QStringLiteral("SSH ONLY"), c.tertiary.isValid() ? c.tertiary : c.secondary);
    for (Button b : buttons) {
        const QRect br = actionRect(row, int(b)).translated(dx, 0);
        switch (b) {
        case Button::remove: drawIcon(p, QStringLiteral("delete_outline"), c.error, br.adjusted(5, 5, -5, -5)); break;
        case Button::edit: drawIcon(p, QStringLiteral("edit"), c.onSurfaceVariant, br.adjusted(5, 5, -5, -5)); break;
        case Button::removeFromGroup:
            drawIcon(p, QStringLiteral("folder_off"), c.onSurfaceVariant, br.adjusted(5, 5, -5, -5));
            break;
        case Button::select: {
            const QRect sq = br.adjusted(3, 3, -3, -3);
            p.setPen(QPen(selected ? c.primary : c.outline, 1.5));
            p.setBrush(selected ? c.primary : Qt::transparent);
            p.drawRoundedRect(QRectF(sq).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            drawIcon(p, selected ? QStringLiteral("check") : QStringLiteral("add"), selected ? c.onPrimary : c.onSurfaceVariant,
                 sq.adjusted(3, 3, -3, -3));
            break;
        }
        }
    }
    p.restore();
}

QPixmap SshListBody::dragChip(const SshList::Entry &e, bool inReorderRow) const {
    const int w = inReorderRow ? 200 : 220;
    const qreal dpr = devicePixelRatioF();
    QPixmap chipPix(QSize(w + 16, 52) * dpr);
    chipPix.setDevicePixelRatio(dpr);
    chipPix.fill(Qt::transparent);
    QPainter p(&chipPix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(0.92);
    const QRect r(8, 8, w, 36);
    for (int k = 3; k >= 1; --k) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::withOpacity(kSshGreen, 0.08));
        p.drawRoundedRect(QRectF(r).adjusted(-k * 2, -k * 2, k * 2, k * 2), 12 + k, 12 + k);
    }
    p.setPen(QPen(AppTheme::withOpacity(kSshGreen, 0.6), 1));
    p.setBrush(AppTheme::colors().surfaceContainerHigh);
    p.drawRoundedRect(r, 12, 12);
    drawIcon(p, QStringLiteral("terminal"), kSshGreen, QRect(r.left() + 10, r.top() + 9, 18, 18));
    QFont f = AppTheme::font(AppTheme::TextRole::labelLarge);
    f.setBold(true);
    p.setFont(f);
    p.setPen(AppTheme::colors().onSurface);
    p.drawText(r.adjusted(36, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(f).elidedText(e.label(), Qt::ElideRight, w - 46));
    return chipPix;
}

QPixmap SshListBody::dragPicture(int row, QPoint *hotSpot) const {
    *hotSpot = QPoint(24, 26);
    return dragChip(*entryOf(row), rows()[row].reorderIndex >= 0);
}
