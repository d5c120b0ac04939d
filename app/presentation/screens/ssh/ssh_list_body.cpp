#include "presentation/screens/ssh/ssh_list_body.h"

#include <QApplication>
#include <QDrag>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QToolTip>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/ownership_badge.h"

using SshRow = SshList::Row;

namespace {
constexpr int kHeaderH = 58;
constexpr int kCardH = 68; // card box 60 and its spacing
constexpr int kCardBox = 60;
constexpr int kHintH = 26;
constexpr int kDividerH = 34;
constexpr int kButton = 28;
const QColor kSshGreen = QColor::fromRgba(0xFF10B981);

int heightOf(const SshRow &r) {
    switch (r.kind) {
    case SshRow::Kind::header: return kHeaderH;
    case SshRow::Kind::card: return kCardH;
    case SshRow::Kind::emptyHint: return kHintH;
    case SshRow::Kind::divider: return kDividerH;
    case SshRow::Kind::gap: return r.height;
    }
    return 0;
}

void icon(QPainter &p, const QString &name, const QColor &color, const QRect &r) { MaterialIcons::paint(p, r, name, color); }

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
} // namespace

SshListBody::SshListBody(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sshListBody"));
    setMouseTracking(true);
    setAcceptDrops(true);
    m_clock.start();
    m_turnTick.setInterval(16);
    connect(&m_turnTick, &QTimer::timeout, this, [this] {
        const qint64 now = m_clock.elapsed();
        for (auto it = m_turnStarted.begin(); it != m_turnStarted.end();)
            it = now - it.value() >= kChevronMs ? m_turnStarted.erase(it) : std::next(it);
        if (m_turnStarted.isEmpty()) m_turnTick.stop();
        update();
    });
    m_lift.setSingleShot(true);
    m_lift.setInterval(kLiftMs);
    connect(&m_lift, &QTimer::timeout, this, [this] {
        if (m_pressRow < 0 || m_swipeRow >= 0) return;
        m_lifted = true;
        startDrag(m_pressRow, false);
    });
}

void SshListBody::setModel(SshList::Model model, QSet<QString> selected, std::optional<QString> hoverGroupId) {
    m_model = std::move(model);
    m_selected = std::move(selected);
    m_hoverGroup = std::move(hoverGroupId);
    for (const auto &r : m_model.rows) {
        if (r.kind != SshRow::Kind::header) continue;
        const auto was = m_shownCollapsed.constFind(r.group.id);
        if (was != m_shownCollapsed.constEnd() && *was != r.collapsed) m_turnStarted[r.group.id] = m_clock.elapsed();
        m_shownCollapsed[r.group.id] = r.collapsed;
    }
    if (!m_turnStarted.isEmpty() && isVisible()) m_turnTick.start();
    else m_turnStarted.clear();
    m_pressRow = -1;
    m_swipeRow = -1;
    relayout();
    update();
}

void SshListBody::relayout() {
    m_tops.clear();
    int y = 0;
    for (const auto &r : m_model.rows) {
        m_tops << y;
        y += heightOf(r);
    }
    m_total = y;
    setMinimumHeight(m_total);
    updateGeometry();
    placeBadges();
}

void SshListBody::placeBadges() {
    QSet<QString> live;
    for (int i = 0; i < m_model.rows.size(); ++i) {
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

QSize SshListBody::sizeHint() const { return {480, m_total}; }

int SshListBody::rowTop(int row) const { return m_tops.value(row, 0); }
int SshListBody::rowHeight(int row) const { return row >= 0 && row < m_model.rows.size() ? heightOf(m_model.rows[row]) : 0; }

int SshListBody::rowAt(int y) const {
    if (y < 0 || m_tops.isEmpty()) return -1;
    auto it = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    const int row = int(it - m_tops.begin()) - 1;
    if (row < 0 || y >= rowTop(row) + rowHeight(row)) return -1;
    return row;
}

const SshList::Entry *SshListBody::entryOf(int row) const {
    if (row < 0 || row >= m_model.rows.size()) return nullptr;
    const SshRow &r = m_model.rows[row];
    if (r.kind != SshRow::Kind::card || r.entry < 0 || r.entry >= m_model.entries.size()) return nullptr;
    return &m_model.entries[r.entry];
}

QRect SshListBody::cardRect(int row) const {
    if (row < 0 || row >= m_model.rows.size()) return {};
    const SshRow &r = m_model.rows[row];
    const int top = rowTop(row);
    int left = 16 + r.level * kIndent;
    const int right = width() - 16;
    if (r.kind == SshRow::Kind::card && r.reorderIndex >= 0) left += kGrip;
    if (r.kind == SshRow::Kind::header) return QRect(left, top + 3, right - left, kHeaderH - 6);
    if (r.kind == SshRow::Kind::card) return QRect(left, top + 4, right - left, kCardBox);
    return QRect(left, top, right - left, heightOf(r));
}

QList<SshListBody::Hit> SshListBody::buttonsOf(int row) const {
    const auto *e = entryOf(row);
    if (!e) return {};
    QList<Hit> out;
    if (e->isSsh) out << Hit::deleteButton << Hit::editButton;
    else if (e->isGrouped()) out << Hit::removeFromGroup;
    out << Hit::select;
    return out;
}

QRect SshListBody::buttonRect(int row, Hit button) const {
    const QRect r = cardRect(row);
    if (m_model.rows.value(row).kind == SshRow::Kind::header) {
        if (button != Hit::headerAdd) return {};
        return QRect(r.right() - 12 - 24 - 6 - kButton, r.center().y() - kButton / 2, kButton, kButton);
    }
    const QList<Hit> buttons = buttonsOf(row);
    const int i = int(buttons.indexOf(button));
    if (i < 0) return {};
    int x = r.right() - 10 - kButton;
    for (int k = int(buttons.size()) - 1; k > i; --k) x -= kButton + 4;
    return QRect(x, r.center().y() - kButton / 2, kButton, kButton);
}

SshListBody::HitResult SshListBody::hitTest(const QPoint &pos) const {
    const int row = rowAt(pos.y());
    if (row < 0) return {};
    const SshRow &r = m_model.rows[row];
    if (r.kind == SshRow::Kind::header) {
        if (buttonRect(row, Hit::headerAdd).contains(pos)) return {Hit::headerAdd, row};
        return cardRect(row).contains(pos) ? HitResult{Hit::header, row} : HitResult{};
    }
    if (r.kind != SshRow::Kind::card) return {Hit::none, row};
    const QRect card = cardRect(row);
    if (r.reorderIndex >= 0 && QRect(card.left() - kGrip, card.top() - 2, kGrip, kCardBox + 4).contains(pos))
        return {Hit::grip, row};
    for (Hit b : buttonsOf(row))
        if (buttonRect(row, b).contains(pos)) return {b, row};
    return card.contains(pos) ? HitResult{Hit::card, row} : HitResult{Hit::none, row};
}

int SshListBody::rowOfKey(const QString &key) const {
    for (int i = 0; i < m_model.rows.size(); ++i)
        if (const auto *e = entryOf(i); e && e->key == key) return i;
    return -1;
}

int SshListBody::rowOfGroup(const QString &groupId) const {
    for (int i = 0; i < m_model.rows.size(); ++i)
        if (m_model.rows[i].kind == SshRow::Kind::header && m_model.rows[i].group.id == groupId) return i;
    return -1;
}

QString SshListBody::toolTipAt(const QPoint &pos) const {
    const HitResult h = hitTest(pos);
    switch (h.hit) {
    case Hit::deleteButton: return tr_("ssh_delete_profile");
    case Hit::editButton: return tr_("ssh_edit_profile");
    case Hit::removeFromGroup: return tr_("ssh_remove_from_group");
    default: return {};
    }
}

bool SshListBody::swipeable(int row) const {
    const auto *e = entryOf(row);
    return e && e->isSsh;
}

// ---- painting ----

void SshListBody::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect clip = event->rect();
    int first = std::max(0, rowAt(clip.top()));
    for (int i = first; i < m_model.rows.size(); ++i) {
        if (rowTop(i) > clip.bottom()) break;
        const SshRow &r = m_model.rows[i];
        const QRect box = cardRect(i);
        switch (r.kind) {
        case SshRow::Kind::header: paintHeader(p, i, box); break;
        case SshRow::Kind::card: paintCard(p, i, box); break;
        case SshRow::Kind::divider: paintDivider(p, i, box); break;
        case SshRow::Kind::emptyHint: paintHint(p, i, box); break;
        case SshRow::Kind::gap: break;
        }
    }
    if (m_reorderInsert >= 0) {
        // Where a reordered row would land.
        int y = -1;
        for (int i = 0; i < m_model.rows.size(); ++i) {
            const SshRow &r = m_model.rows[i];
            if (r.reorderIndex == m_reorderInsert) y = rowTop(i) + 1;
            else if (r.reorderIndex == m_reorderInsert - 1) y = rowTop(i) + kCardH - 2;
        }
        if (y >= 0) {
            p.setPen(QPen(AppTheme::colors().primary, 2));
            p.drawLine(16, y, width() - 16, y);
        }
    }
}

void SshListBody::paintHeader(QPainter &p, int row, const QRect &r) const {
    const auto &c = AppTheme::colors();
    const SshRow &h = m_model.rows[row];
    const QColor color = QColor::fromRgba(QRgb(h.group.colorValue));
    const bool hover = m_hoverGroup && *m_hoverGroup == h.group.id;
    const bool mouse = r.contains(m_hoverPos);
    if (hover) {
        // A soft glow of the group's colour.
        for (int k = 3; k >= 1; --k) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppTheme::withOpacity(color, 0.06));
            p.drawRoundedRect(QRectF(r).adjusted(-k * 2, -k * 2, k * 2, k * 2), 14 + k, 14 + k);
        }
    }
    p.setPen(QPen(AppTheme::withOpacity(color, hover ? 0.9 : 0.3), hover ? 2 : 1));
    p.setBrush(AppTheme::withOpacity(color, hover ? 0.2 : mouse ? 0.12 : 0.07));
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const QRect tile(r.left() + 10, r.center().y() - 16, 32, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::withOpacity(color, 0.18));
    p.drawRoundedRect(tile, 8, 8);
    icon(p, hover ? QStringLiteral("folder_special") : h.collapsed ? QStringLiteral("folder") : QStringLiteral("folder_open"), color,
         tile.adjusted(7, 7, -7, -7));
    QFont title = AppTheme::font(AppTheme::TextRole::titleSmall);
    title.setBold(true);
    const QFontMetrics tfm(title);
    const int left = tile.right() + 10;
    const int right = buttonRect(row, Hit::headerAdd).left() - 8;
    QString name = h.group.name;
    int nameW = right - left;
    int badgeW = 0;
    QFont small = AppTheme::font(AppTheme::TextRole::labelSmall);
    small.setBold(true);
    if (hover) badgeW = QFontMetrics(small).horizontalAdvance(tr_("ssh_drop_here")) + 16;
    name = tfm.elidedText(name, Qt::ElideRight, std::max(20, nameW - badgeW));
    p.setFont(title);
    p.setPen(c.onSurface);
    const QRect nameRect(left, r.top() + 8, tfm.horizontalAdvance(name) + 2, tfm.height());
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (hover) {
        const QRect b(nameRect.right() + 8, nameRect.center().y() - 9, badgeW, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(b, 9, 9);
        p.setFont(small);
        p.setPen(Qt::white);
        p.drawText(b, Qt::AlignCenter, tr_("ssh_drop_here"));
    }
    QFont sub = AppTheme::font(AppTheme::TextRole::bodySmall);
    p.setFont(sub);
    p.setPen(c.onSurfaceVariant);
    p.drawText(QRect(left, nameRect.bottom() + 1, right - left, QFontMetrics(sub).height()), Qt::AlignLeft | Qt::AlignVCenter,
               SshList::serverCount(h.count));
    icon(p, QStringLiteral("create_new_folder"), AppTheme::withOpacity(color, 0.9), buttonRect(row, Hit::headerAdd).adjusted(5, 5, -5, -5));
    // The chevron points down when open and right when collapsed.
    const QRect chev(r.right() - 12 - 24, r.center().y() - 12, 24, 24);
    p.save();
    p.translate(chev.center());
    qreal turn = h.collapsed ? 1 : 0; // 0 points down, 1 points right
    if (const auto started = m_turnStarted.constFind(h.group.id); started != m_turnStarted.constEnd()) {
        const qreal t = std::clamp(qreal(m_clock.elapsed() - *started) / kChevronMs, 0.0, 1.0);
        turn = h.collapsed ? t : 1 - t;
    }
    p.rotate(-90 * turn);
    p.translate(-chev.center());
    icon(p, QStringLiteral("expand_more"), c.onSurfaceVariant, chev);
    p.restore();
}

void SshListBody::paintCard(QPainter &p, int row, const QRect &box) const {
    const auto &c = AppTheme::colors();
    const SshRow &rw = m_model.rows[row];
    const auto *e = entryOf(row);
    if (!e) return;
    const bool selected = m_selected.contains(e->key);
    const int dx = m_swipeRow == row ? m_swipeDx : 0;
    p.save();
    if (m_draggingKey == e->key) p.setOpacity(0.3);
    if (rw.reorderIndex >= 0) {
        const QRect grip(box.left() - kGrip, box.top(), kGrip, box.height());
        icon(p, QStringLiteral("drag_indicator"), AppTheme::withOpacity(c.onSurfaceVariant, 0.7), grip.adjusted(7, 17, -7, -17));
    }
    if (dx < 0) {
        // What a swipe uncovers behind the card.
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::withOpacity(c.error, 0.85));
        p.drawRoundedRect(box, 14, 14);
        const QRect area(box.right() - 90, box.top(), 80, box.height());
        icon(p, QStringLiteral("delete"), Qt::white, QRect(area.center().x() - 11, area.top() + 10, 22, 22));
        QFont f = AppTheme::font(AppTheme::TextRole::labelSmall);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(area.left(), area.top() + 34, area.width(), 16), Qt::AlignCenter, tr_("ssh_delete_caps"));
    }
    const QRect r = box.translated(dx, 0);
    const bool mouse = r.contains(m_hoverPos);
    p.setPen(QPen(selected ? c.primary : mouse ? AppTheme::withOpacity(c.primary, 0.4) : c.outlineVariant, selected ? 2 : 1));
    p.setBrush(selected ? AppTheme::withOpacity(c.primary, 0.08) : c.surfaceContainerLow);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    const QRect tile(r.left() + 12, r.center().y() - 20, 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::withOpacity(kSshGreen, 0.14));
    p.drawRoundedRect(tile, 10, 10);
    icon(p, QStringLiteral("terminal"), kSshGreen, tile.adjusted(9, 9, -9, -9));
    const QList<Hit> buttons = buttonsOf(row);
    const int right = (buttons.isEmpty() ? r.right() : buttonRect(row, buttons.first()).translated(dx, 0).left()) - 8;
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
    for (Hit b : buttons) {
        const QRect br = buttonRect(row, b).translated(dx, 0);
        switch (b) {
        case Hit::deleteButton: icon(p, QStringLiteral("delete_outline"), c.error, br.adjusted(5, 5, -5, -5)); break;
        case Hit::editButton: icon(p, QStringLiteral("edit"), c.onSurfaceVariant, br.adjusted(5, 5, -5, -5)); break;
        case Hit::removeFromGroup: icon(p, QStringLiteral("folder_off"), c.onSurfaceVariant, br.adjusted(5, 5, -5, -5)); break;
        case Hit::select: {
            const QRect sq = br.adjusted(3, 3, -3, -3);
            p.setPen(QPen(selected ? c.primary : c.outline, 1.5));
            p.setBrush(selected ? c.primary : Qt::transparent);
            p.drawRoundedRect(QRectF(sq).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            icon(p, selected ? QStringLiteral("check") : QStringLiteral("add"), selected ? c.onPrimary : c.onSurfaceVariant,
                 sq.adjusted(3, 3, -3, -3));
            break;
        }
        default: break;
        }
    }
    p.restore();
}

void SshListBody::paintDivider(QPainter &p, int row, const QRect &r) const {
    const auto &c = AppTheme::colors();
    const SshRow &d = m_model.rows[row];
    const int cy = r.center().y() + 2;
    icon(p, d.icon, c.onSurfaceVariant, QRect(r.left(), cy - 7, 14, 14));
    QFont f = AppTheme::font(AppTheme::TextRole::labelSmall);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    p.setFont(f);
    p.setPen(c.onSurfaceVariant);
    const int w = QFontMetrics(f).horizontalAdvance(d.label) + 4;
    p.drawText(QRect(r.left() + 20, cy - 8, w, 16), Qt::AlignLeft | Qt::AlignVCenter, d.label);
    p.setPen(QPen(c.outlineVariant, 1));
    p.drawLine(r.left() + 28 + w, cy, r.right(), cy);
}

void SshListBody::paintHint(QPainter &p, int, const QRect &r) const {
    QFont f = AppTheme::font(AppTheme::TextRole::bodySmall);
    f.setItalic(true);
    p.setFont(f);
    p.setPen(AppTheme::colors().onSurfaceVariant);
    p.drawText(r.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, tr_("ssh_group_empty_hint"));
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
    icon(p, QStringLiteral("terminal"), kSshGreen, QRect(r.left() + 10, r.top() + 9, 18, 18));
    QFont f = AppTheme::font(AppTheme::TextRole::labelLarge);
    f.setBold(true);
    p.setFont(f);
    p.setPen(AppTheme::colors().onSurface);
    p.drawText(r.adjusted(36, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(f).elidedText(e.label(), Qt::ElideRight, w - 46));
    return chipPix;
}

// ---- pointer ----

bool SshListBody::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

void SshListBody::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const HitResult h = hitTest(event->position().toPoint());
    m_pressRow = h.row;
    m_pressHit = h.hit;
    m_pressPos = event->position().toPoint();
    m_pressClock.start();
    m_lifted = false;
    m_swipeRow = -1;
    m_swipeDx = 0;
    if (h.hit == Hit::grip) {
        // The grip reorders at once.
        m_pressRow = -1;
        startDrag(h.row, true);
        return;
    }
    if (h.hit == Hit::card) m_lift.start();
}

void SshListBody::mouseMoveEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton) || m_pressRow < 0) {
        m_hoverPos = pos;
        const HitResult h = hitTest(pos);
        setCursor(h.hit == Hit::grip ? Qt::OpenHandCursor : h.hit == Hit::none ? Qt::ArrowCursor : Qt::PointingHandCursor);
        update();
        return;
    }
    const QPoint d = pos - m_pressPos;
    if (m_swipeRow >= 0) {
        m_swipeDx = std::min(0, d.x());
        update(cardRect(m_swipeRow).adjusted(-2, -2, 2, 2));
        return;
    }
    if (d.manhattanLength() < QApplication::startDragDistance() || m_lifted) return;
    m_lift.stop();
    // A quick move to the left is a swipe; any other quick move does nothing.
    if (d.x() < 0 && std::abs(d.x()) > std::abs(d.y()) && m_pressHit == Hit::card && swipeable(m_pressRow)) {
        m_swipeRow = m_pressRow;
        m_swipeDx = d.x();
        update();
    } else {
        m_pressRow = -1;
    }
}

void SshListBody::mouseReleaseEvent(QMouseEvent *event) {
    m_lift.stop();
    const int row = m_pressRow;
    const Hit pressed = m_pressHit;
    m_pressRow = -1;
    if (m_swipeRow >= 0) {
        const int swiped = m_swipeRow;
        const bool far = -m_swipeDx > cardRect(swiped).width() * 0.3;
        m_swipeRow = -1;
        m_swipeDx = 0;
        update();
        if (far)
            if (const auto *e = entryOf(swiped)) Q_EMIT swipeDeleteRequested(e->key);
        return;
    }
    if (event->button() != Qt::LeftButton || row < 0 || m_lifted) return;
    const HitResult h = hitTest(event->position().toPoint());
    if (h.row != row || h.hit != pressed) return;
    const auto *e = entryOf(row);
    const QString key = e ? e->key : QString();
    switch (h.hit) {
    case Hit::card: Q_EMIT openRequested(key); break;
    case Hit::deleteButton: Q_EMIT deleteRequested(key); break;
    case Hit::editButton: Q_EMIT editRequested(key); break;
    case Hit::removeFromGroup: Q_EMIT removeFromGroupRequested(key); break;
    case Hit::select: Q_EMIT toggleSelectRequested(key); break;
    case Hit::header: Q_EMIT headerToggled(m_model.rows[row].group.id); break;
    case Hit::headerAdd: Q_EMIT addSubgroupRequested(m_model.rows[row].group.id); break;
    default: break;
    }
}

void SshListBody::leaveEvent(QEvent *) {
    m_hoverPos = {-1, -1};
    update();
}

void SshListBody::startDrag(int row, bool reorder) {
    const auto *e = entryOf(row);
    if (!e) return;
    const SshList::Entry dragged = *e;
    const bool inReorderRow = m_model.rows[row].reorderIndex >= 0;
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kEntryMime), dragged.key.toUtf8());
    if (reorder) mime->setData(QString::fromLatin1(kReorderMime), QByteArray::number(m_model.rows[row].reorderIndex));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(dragChip(dragged, inReorderRow));
    drag->setHotSpot(QPoint(24, 26));
    m_draggingKey = dragged.key;
    update();
    const QPoint start = QCursor::pos();
    const Qt::DropAction done = drag->exec(Qt::MoveAction);
    m_draggingKey.clear();
    m_reorderInsert = -1;
    setHoverGroup(std::nullopt);
    update();
    // A hold that never moved and lasted the platform's long-press time edits the host.
    if (!reorder && done == Qt::IgnoreAction && dragged.isSsh &&
        (QCursor::pos() - start).manhattanLength() < QApplication::startDragDistance() &&
        m_pressClock.elapsed() >= QGuiApplication::styleHints()->mousePressAndHoldInterval())
        Q_EMIT editRequested(dragged.key);
}

void SshListBody::setHoverGroup(const std::optional<QString> &groupId) {
    if (m_hoverGroup == groupId) return;
    m_hoverGroup = groupId;
    update();
    Q_EMIT dragHoverChanged(groupId);
}

int SshListBody::reorderInsertAt(int y) const {
    int best = -1;
    for (int i = 0; i < m_model.rows.size(); ++i) {
        const SshRow &r = m_model.rows[i];
        if (r.reorderIndex < 0) continue;
        const int mid = rowTop(i) + kCardH / 2;
        if (y < mid) return r.reorderIndex;
        best = r.reorderIndex + 1;
    }
    return best;
}

void SshListBody::dragEnterEvent(QDragEnterEvent *event) {
    if (event->mimeData()->hasFormat(QString::fromLatin1(kEntryMime))) event->acceptProposedAction();
}

void SshListBody::dragMoveEvent(QDragMoveEvent *event) {
    const QPoint pos = event->position().toPoint();
    if (event->mimeData()->hasFormat(QString::fromLatin1(kReorderMime))) {
        const int at = reorderInsertAt(pos.y());
        if (at != m_reorderInsert) {
            m_reorderInsert = at;
            update();
        }
        if (at >= 0) event->acceptProposedAction();
        else event->ignore();
        return;
    }
    const QString key = QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(kEntryMime)));
    const auto *dragged = SshList::find(m_model.entries, key);
    const int row = rowAt(pos.y());
    if (dragged && row >= 0 && m_model.rows[row].kind == SshRow::Kind::header && cardRect(row).contains(pos) &&
        SshList::acceptsDrop(*dragged, m_model.rows[row].group.id)) {
        setHoverGroup(m_model.rows[row].group.id);
        event->acceptProposedAction();
        return;
    }
    setHoverGroup(std::nullopt);
    event->ignore();
}

void SshListBody::dragLeaveEvent(QDragLeaveEvent *) {
    m_reorderInsert = -1;
    setHoverGroup(std::nullopt);
    update();
}

void SshListBody::dropEvent(QDropEvent *event) {
    const QString key = QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(kEntryMime)));
    if (event->mimeData()->hasFormat(QString::fromLatin1(kReorderMime))) {
        const int from = event->mimeData()->data(QString::fromLatin1(kReorderMime)).toInt();
        const int to = m_reorderInsert;
        m_reorderInsert = -1;
        update();
        event->acceptProposedAction();
        if (to >= 0 && to != from && to != from + 1) Q_EMIT reorderRequested(from, to);
        return;
    }
    const std::optional<QString> target = m_hoverGroup;
    setHoverGroup(std::nullopt);
    if (!target) return event->ignore();
    event->acceptProposedAction();
    Q_EMIT droppedOnGroup(key, *target);
}
