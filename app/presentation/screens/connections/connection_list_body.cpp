#include "presentation/screens/connections/connection_list_body.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/models/engine_names.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/widgets/ownership_badge.h"
#include "presentation/widgets/kit/buttons.h"

using BodyRow = ConnList::Row;
using ConnList::RowKind;

namespace {
constexpr int kPad = 16;    // page padding left and right
constexpr int kIndent = 16; // per depth level
constexpr int kHandle = 22; // drag-handle strip before a reorderable card
constexpr int kTile = 30;
constexpr int kTileGap = 6;

// Card identity: the engine text compared exactly.
QColor cardEngineColor(const QString &engine) {
    const auto &c = AppTheme::colors();
    if (engine == EngineNames::postgresql) return QColor::fromRgba(0xFF336791);
    if (engine == EngineNames::mongodb) return QColor::fromRgba(0xFF4DB33D);
    if (engine == EngineNames::sshOnly) return c.tertiary.isValid() ? c.tertiary : c.secondary;
    return c.primary;
}
QString cardEngineIcon(const QString &engine) {
    if (engine == EngineNames::postgresql) return QStringLiteral("dns");
    if (engine == EngineNames::mongodb) return QStringLiteral("account_tree");
    if (engine == EngineNames::sshOnly) return QStringLiteral("terminal");
    return QStringLiteral("storage");
}
QString envShort(const QString &env) {
    if (env == QLatin1String("Production")) return QStringLiteral("PROD");
    if (env == QLatin1String("Staging")) return QStringLiteral("STG");
    if (env == QLatin1String("Development")) return QStringLiteral("DEV");
    return {};
}
QColor envColor(const QString &env) {
    if (env == QLatin1String("Production")) return QColor::fromRgba(0xFFEF4444);
    if (env == QLatin1String("Staging")) return QColor::fromRgba(0xFFF59E0B);
    if (env == QLatin1String("Development")) return QColor::fromRgba(0xFF10B981);
    return QColor::fromRgba(0xFF6B7280);
}

int rowHeightOf(const BodyRow &r, bool selectMode) {
    switch (r.kind) {
    case RowKind::card:
    case RowKind::teamCard: return selectMode ? 64 : 72;
    case RowKind::groupFolder:
    case RowKind::teamFolder:
    case RowKind::teamGroupFolder: return 60;
    case RowKind::divider: return 38;
    case RowKind::emptyHint: return 28;
    case RowKind::gap: return 10;
    }
    return 10;
}

void drawIcon(QPainter &p, const QString &name, const QColor &color, const QRect &r) {
    MaterialIcons::icon(name, color, r.height()).paint(&p, r);
}

// A rounded chip with a label; returns its width.
int drawChip(QPainter &p, int x, int centreY, const QString &text, const QColor &color, qreal fill, qreal border,
             const QString &icon = {}) {
    QFont f = AppTheme::font(AppTheme::TextRole::labelSmall);
    f.setPixelSize(9);
    f.setBold(true);
    const QFontMetrics fm(f);
    const int iconW = icon.isEmpty() ? 0 : 12;
    const int w = fm.horizontalAdvance(text) + 12 + iconW;
    const QRect r(x, centreY - 8, w, 16);
    p.setPen(border > 0 ? QPen(AppTheme::withOpacity(color, border), 1) : Qt::NoPen);
    p.setBrush(AppTheme::withOpacity(color, fill));
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    if (!icon.isEmpty()) drawIcon(p, icon, color, QRect(r.left() + 5, centreY - 5, 10, 10));
    p.setFont(f);
    p.setPen(color);
    p.drawText(r.adjusted(6 + iconW, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    return w;
}
// The folder's arrow at its right end: down when open, a quarter turn to the right when closed.
void drawExpandArrow(QPainter &p, const QRect &folder, bool collapsed) {
    const QRect arrow(folder.right() - 12 - 24 + 1, folder.center().y() - 12, 24, 24);
    p.save();
    p.translate(arrow.center());
    if (collapsed) p.rotate(-90);
    drawIcon(p, QStringLiteral("expand_more"), AppTheme::colors().onSurfaceVariant, QRect(-12, -12, 24, 24));
    p.restore();
}
} // namespace

ConnectionListBody::ConnectionListBody(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("connectionListBody"));
    setMouseTracking(true);
    setAcceptDrops(true);
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(kLongPressMs);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        m_longPressed = true;
        if (m_pressRow >= 0 && m_pressHit == Hit::card && m_body.rows[m_pressRow].kind == RowKind::card)
            startDrag(m_pressRow, false);
    });
}

void ConnectionListBody::setSessions(ActiveSessionProvider *sessions) {
    if (m_sessions) disconnect(m_sessions, nullptr, this, nullptr);
    m_sessions = sessions;
    // Only the open-session dots follow the registry: a repaint, no rebuild of the list.
    if (m_sessions) connect(m_sessions, &Store::changed, this, qOverload<>(&QWidget::update));
}

void ConnectionListBody::setBody(ConnList::Body body, bool selectMode, QSet<QString> selected,
                                 std::optional<QString> dragHoverGroupId) {
    m_body = std::move(body);
    m_selectMode = selectMode;
    m_selected = std::move(selected);
    m_hoverGroup = std::move(dragHoverGroupId);
    relayout();
    update();
}

void ConnectionListBody::relayout() {
    m_tops.clear();
    int y = 0;
    for (const auto &r : m_body.rows) {
        m_tops << y;
        y += rowHeightOf(r, m_selectMode);
    }
    m_total = y;
    setMinimumHeight(m_total);
    setMaximumHeight(std::max(m_total, 1));
    updateGeometry();
}

QSize ConnectionListBody::sizeHint() const { return {400, m_total}; }

int ConnectionListBody::rowTop(int row) const { return m_tops.value(row, m_total); }
int ConnectionListBody::rowHeight(int row) const {
    return row >= 0 && row < m_body.rows.size() ? rowHeightOf(m_body.rows[row], m_selectMode) : 0;
}

int ConnectionListBody::rowAt(int y) const {
    if (y < 0 || y >= m_total) return -1;
    auto it = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    return int(it - m_tops.begin()) - 1;
}

const ConnectionProfile *ConnectionListBody::profileOf(int row) const {
    if (row < 0 || row >= m_body.rows.size()) return nullptr;
    const int i = m_body.rows[row].profileIndex;
    return i >= 0 && i < m_body.profiles.size() ? &m_body.profiles[i] : nullptr;
}

QRect ConnectionListBody::cardRect(int row) const {
    if (row < 0 || row >= m_body.rows.size()) return {};
    const BodyRow &r = m_body.rows[row];
    int left = kPad + r.depth * kIndent;
    if (r.kind == RowKind::card && r.reorderIndex >= 0 && !m_selectMode) left += kHandle;
    if (r.kind == RowKind::card && r.reorderIndex >= 0 && m_selectMode) left += kHandle;
    const int bottomGap = (r.kind == RowKind::card || r.kind == RowKind::teamCard) ? 8 : 6;
    return QRect(left, rowTop(row), std::max(0, width() - kPad - left), rowHeight(row) - bottomGap);
}

bool ConnectionListBody::isWide(int row) const { return cardRect(row).width() >= kWideCard; }

bool ConnectionListBody::swipeable(int row) const {
    const auto *p = profileOf(row);
    return p && !m_selectMode && !ConnList::isCompanyManaged(*p);
}

QList<ConnectionListBody::Hit> ConnectionListBody::tilesOf(int row) const {
    const auto *p = profileOf(row);
    if (!p || m_selectMode) return {};
    QList<Hit> tiles;
    if (p->useSsh && p->engine != EngineNames::sshOnly) tiles << Hit::terminalTile;
    // Company connections are managed by their server: they open, but are not changed here.
    if (!ConnList::isCompanyManaged(*p)) tiles << Hit::editTile << Hit::duplicateTile << Hit::deleteTile;
    return tiles;
}

QRect ConnectionListBody::tileRect(int row, Hit tile) const {
    const QList<Hit> tiles = tilesOf(row);
    const int i = int(tiles.indexOf(tile));
    if (i < 0) return {};
    const QRect card = cardRect(row);
    const int n = int(tiles.size());
    const int x = card.right() - 12 - (n - i) * kTile - (n - i - 1) * kTileGap + 1;
    return QRect(x, card.center().y() - kTile / 2, kTile, kTile);
}

ConnectionListBody::HitResult ConnectionListBody::hitTest(const QPoint &pos) const {
    const int row = rowAt(pos.y());
    if (row < 0) return {};
    const BodyRow &r = m_body.rows[row];
    const QRect card = cardRect(row);
    switch (r.kind) {
    case RowKind::card:
    case RowKind::teamCard: {
        if (r.kind == RowKind::card && r.reorderIndex >= 0 && pos.x() < card.left() && pos.x() >= card.left() - kHandle &&
            card.contains(QPoint(card.left(), pos.y())))
            return {Hit::handle, row};
        if (!card.contains(pos)) return {Hit::none, row};
        if (m_selectMode) {
            const QRect box(card.left() + 14, card.center().y() - 10, 20, 20);
            return {box.adjusted(-4, -4, 4, 4).contains(pos) ? Hit::checkbox : Hit::card, row};
        }
        for (Hit t : tilesOf(row))
            if (tileRect(row, t).contains(pos)) return {t, row};
        return {Hit::card, row};
    }
    case RowKind::groupFolder: {
        if (!card.contains(pos)) return {Hit::none, row};
        const QRect add(card.right() - 12 - 24 - 8 - 28 + 1, card.center().y() - 14, 28, 28);
        if (add.contains(pos)) return {Hit::folderNewGroup, row};
        return {Hit::folder, row};
    }
    case RowKind::teamFolder:
    case RowKind::teamGroupFolder: return {card.contains(pos) ? Hit::teamFolder : Hit::none, row};
    default: return {Hit::none, row};
    }
}

int ConnectionListBody::rowOfProfile(const QString &id) const {
    for (int i = 0; i < m_body.rows.size(); ++i)
        if (const auto *p = profileOf(i); p && p->id == id) return i;
    return -1;
}

int ConnectionListBody::rowOfGroup(const QString &groupId) const {
    for (int i = 0; i < m_body.rows.size(); ++i)
        if (m_body.rows[i].kind == RowKind::groupFolder && m_body.rows[i].group.id == groupId) return i;
    return -1;
}

QString ConnectionListBody::toolTipAt(const QPoint &pos) const {
    const HitResult h = hitTest(pos);
    switch (h.hit) {
    case Hit::terminalTile: return QStringLiteral("SSH Terminal");
    case Hit::editTile: return QStringLiteral("Edit");
    case Hit::duplicateTile: return tr_("connlist_duplicate");
    case Hit::deleteTile: return tr_("connlist_delete");
    case Hit::teamFolder: return tr_("team_owner_company_hint");
    case Hit::card: {
        const auto *p = profileOf(h.row);
        if (p && ConnList::isCompanyManaged(*p))
            return teamOwnerLabel(p->orgName) + QStringLiteral(" · ") + teamAccessLabel(p->accessLevel);
        return {};
    }
    default: return {};
    }
}

bool ConnectionListBody::acceptsDrop(int folderRow, const ConnectionProfile &dragged) const {
    if (folderRow < 0 || folderRow >= m_body.rows.size()) return false;
    const BodyRow &r = m_body.rows[folderRow];
    if (r.kind != RowKind::groupFolder) return false;
    if (ConnList::isCompanyManaged(dragged)) return false;
    return !(dragged.groupId && *dragged.groupId == r.group.id);
}

// ---- painting ----

void ConnectionListBody::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect exposed = event->rect();
    int first = std::max(0, rowAt(exposed.top()));
    for (int row = first; row < m_body.rows.size(); ++row) {
        if (rowTop(row) > exposed.bottom()) break;
        paintRow(p, row);
    }
    if (m_reorderInsert >= 0) {
        // Where a reordered card would land.
        int y = -1;
        int left = kPad;
        for (int row = 0; row < m_body.rows.size(); ++row) {
            const BodyRow &r = m_body.rows[row];
            if (r.kind != RowKind::card || r.reorderIndex < 0) continue;
            if (r.reorderIndex == m_reorderInsert)
                y = rowTop(row) - 1;
            else if (r.reorderIndex == m_reorderInsert - 1)
                y = rowTop(row) + rowHeight(row) - 4;
        }
        if (y >= 0) {
            p.setPen(QPen(AppTheme::colors().primary, 2));
            p.drawLine(left, y, width() - kPad, y);
        }
    }
}

void ConnectionListBody::paintRow(QPainter &p, int row) const {
    const BodyRow &r = m_body.rows[row];
    const auto &c = AppTheme::colors();
    const QRect box = cardRect(row);
    switch (r.kind) {
    case RowKind::card:
    case RowKind::teamCard:
        if (r.kind == RowKind::card && r.reorderIndex >= 0) {
            const QRect handle(box.left() - kHandle, box.top(), kHandle - 4, box.height());
            p.setPen(Qt::NoPen);
            p.setBrush(AppTheme::withOpacity(c.onSurfaceVariant, 0.06));
            p.drawRoundedRect(handle, 6, 6);
            drawIcon(p, QStringLiteral("drag_indicator"), AppTheme::withOpacity(c.onSurfaceVariant, 0.7),
                     QRect(handle.center().x() - 8, handle.center().y() - 8, 16, 16));
        }
        if (m_selectMode)
            paintSelectionCard(p, row, box);
        else
            paintCard(p, row, box);
        break;
    case RowKind::groupFolder: paintGroupFolder(p, row, box); break;
    case RowKind::teamFolder:
    case RowKind::teamGroupFolder: paintTeamFolder(p, row, box); break;
    case RowKind::divider: {
        const int y = rowTop(row) + 19;
        drawIcon(p, r.icon, c.onSurfaceVariant, QRect(box.left(), y - 7, 14, 14));
        QFont f = AppTheme::font(AppTheme::TextRole::labelSmall);
        f.setBold(true);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
        p.setFont(f);
        p.setPen(c.onSurfaceVariant);
        const int textW = QFontMetrics(f).horizontalAdvance(r.title);
        p.drawText(QRect(box.left() + 20, y - 9, textW + 4, 18), Qt::AlignVCenter | Qt::AlignLeft, r.title);
        p.setPen(QPen(AppTheme::withOpacity(c.outlineVariant, 0.6), 1));
        p.drawLine(box.left() + 28 + textW, y, width() - kPad, y);
        break;
    }
    case RowKind::emptyHint: {
        QFont f = AppTheme::font(AppTheme::TextRole::bodySmall);
        f.setItalic(true);
        p.setFont(f);
        p.setPen(AppTheme::withOpacity(c.onSurfaceVariant, 0.8));
        p.drawText(QRect(kPad + r.depth * kIndent + 48, rowTop(row), width(), rowHeight(row)), Qt::AlignVCenter | Qt::AlignLeft,
                   tr_("conn_no_connections_sub"));
        break;
    }
    case RowKind::gap: break;
    }
}

void ConnectionListBody::paintCard(QPainter &p, int row, const QRect &cardBox) const {
    const ConnectionProfile &prof = *profileOf(row);
    const auto &c = AppTheme::colors();
    const QColor engine = cardEngineColor(prof.engine);
    const bool dragging = m_draggingId == prof.id;
    const int dx = m_swipeRow == row ? m_swipeDx : 0;
    p.save();
    if (dragging) p.setOpacity(0.35);
    if (dx != 0) {
        // The delete area uncovered by a swipe.
        QPainterPath back;
        back.addRoundedRect(QRectF(cardBox), 14, 14);
        p.fillPath(back, c.error);
        QFont f = AppTheme::font(AppTheme::TextRole::labelLarge);
        f.setBold(true);
        p.setFont(f);
        p.setPen(c.onError);
        const QRect area = cardBox.adjusted(0, 0, -18, 0);
        p.drawText(area, Qt::AlignVCenter | Qt::AlignRight, tr_("btn_delete").toUpper());
        const int tw = QFontMetrics(f).horizontalAdvance(tr_("btn_delete").toUpper());
        drawIcon(p, QStringLiteral("delete"), c.onError, QRect(area.right() - tw - 26, cardBox.center().y() - 10, 20, 20));
    }
    const QRect r = cardBox.translated(dx, 0);
    QPainterPath path;
    path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    const bool hovered = r.contains(m_hoverPos);
    p.fillPath(path, c.surfaceContainerLow);
    if (hovered) p.fillPath(path, AppTheme::withOpacity(c.onSurface, 0.03));
    p.strokePath(path, QPen(AppTheme::withOpacity(c.outlineVariant, 0.5), 1));
    // The engine strip along the left edge.
    p.save();
    p.setClipPath(path);
    p.fillRect(QRect(r.left(), r.top(), 4, r.height()), engine);
    p.restore();
    const QRect tile(r.left() + 14, r.center().y() - 18, 36, 36);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::withOpacity(engine, 0.10));
    p.drawRoundedRect(tile, 10, 10);
    drawIcon(p, cardEngineIcon(prof.engine), engine, tile.adjusted(8, 8, -8, -8));

    const QList<Hit> tiles = tilesOf(row);
    const int tilesW = tiles.isEmpty() ? 0 : int(tiles.size()) * (kTile + kTileGap) + 6;
    const int textLeft = tile.right() + 12;
    const int textRight = r.right() - 12 - tilesW;
    const bool wide = isWide(row);

    // Title row: name, then the badges that apply.
    QFont title = AppTheme::font(AppTheme::TextRole::titleSmall);
    title.setBold(true);
    const QFontMetrics tfm(title);
    const int titleY = r.top() + 10;
    int badgesW = 0;
    const bool managed = ConnList::isCompanyManaged(prof);
    const bool sessionOpen =
        m_sessions && (prof.engine == EngineNames::sshOnly ? m_sessions->hasSshSession(prof.id)
                                                           : m_sessions->getByProfileId(prof.id).has_value());
    // Measure the badges to leave them room after the name.
    QFont chipFont = AppTheme::font(AppTheme::TextRole::labelSmall);
    chipFont.setPixelSize(9);
    chipFont.setBold(true);
    const QFontMetrics cfm(chipFont);
    auto chipW = [&](const QString &t, bool icon = false) { return cfm.horizontalAdvance(t) + 12 + (icon ? 12 : 0) + 6; };
    const QString engineChip = prof.engine == EngineNames::sshOnly ? QStringLiteral("SSH") : prof.engine;
    if (managed)
        badgesW +=
            wide ? chipW(teamOwnerLabel(prof.orgName).toUpper()) + chipW(teamAccessLabel(prof.accessLevel).toUpper(), true) : 20;
    if (prof.environment) badgesW += chipW(envShort(*prof.environment));
    if (wide) badgesW += chipW(engineChip);
    if (wide && prof.useSsh && prof.engine != EngineNames::sshOnly) badgesW += chipW(QStringLiteral("SSH"));
    if (sessionOpen) badgesW += 12;
    const int nameMax = std::max(40, textRight - textLeft - badgesW);
    const QString name = tfm.elidedText(ConnList::displayName(prof), Qt::ElideRight, nameMax);
    p.setFont(title);
    p.setPen(c.onSurface);
    const QRect nameRect(textLeft, titleY, tfm.horizontalAdvance(name) + 2, tfm.height());
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    int x = nameRect.right() + 8;
    const int cy = nameRect.center().y();
    if (managed) {
        if (wide) {
            x += drawChip(p, x, cy, teamOwnerLabel(prof.orgName).toUpper(), kTeamOrgColor, 0.12, 0.4) + 6;
            const auto &level = teamAccessLevel(prof.accessLevel);
            x += drawChip(p, x, cy, teamAccessLabel(prof.accessLevel).toUpper(), level.color, 0.12, 0.4, level.icon) + 6;
        } else {
            drawIcon(p, QStringLiteral("business"), kTeamOrgColor, QRect(x, cy - 7, 14, 14));
            x += 20;
        }
    }
    if (prof.environment) {
        const QColor ec = envColor(*prof.environment);
        x += drawChip(p, x, cy, envShort(*prof.environment), ec, 0.16, 0.5) + 6;
    }
    if (wide) x += drawChip(p, x, cy, engineChip, engine, 0.10, 0.35) + 6;
    if (wide && prof.useSsh && prof.engine != EngineNames::sshOnly)
        x += drawChip(p, x, cy, QStringLiteral("SSH"), c.tertiary.isValid() ? c.tertiary : c.secondary, 0.10, 0.35) + 6;
    if (sessionOpen) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFF10B981));
        p.drawEllipse(QPointF(x + 3, cy), 3, 3);
    }

    // Address line.
    const QString address = prof.engine == EngineNames::sshOnly
                                ? prof.sshHost.value_or(prof.host) + QLatin1Char(':') + QString::number(prof.sshPort)
                                : prof.address();
    QFont mono = AppTheme::monospaceFont(9);
    p.setFont(mono);
    p.setPen(c.onSurfaceVariant);
    const QFontMetrics mfm(mono);
    p.drawText(QRect(textLeft, titleY + tfm.height() + 3, textRight - textLeft, mfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               mfm.elidedText(address, Qt::ElideRight, textRight - textLeft));

    // Action tiles.
    for (Hit t : tiles) {
        const QRect tr = tileRect(row, t).translated(dx, 0);
        QColor fill, ink;
        QString icon;
        switch (t) {
        case Hit::terminalTile:
            fill = c.tertiaryContainer;
            ink = c.onTertiaryContainer;
            icon = QStringLiteral("terminal");
            break;
        case Hit::editTile:
            fill = c.primaryContainer;
            ink = c.onPrimaryContainer;
            icon = QStringLiteral("edit");
            break;
        case Hit::duplicateTile:
            fill = c.surfaceContainerHighest;
            ink = c.onSurfaceVariant;
            icon = QStringLiteral("content_copy");
            break;
        default:
            fill = c.errorContainer;
            ink = c.onErrorContainer;
            icon = QStringLiteral("delete");
            break;
        }
        if (tr.contains(m_hoverPos)) fill = fill.darker(108);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(tr, 8, 8);
        drawIcon(p, icon, ink, QRect(tr.center().x() - 7, tr.center().y() - 7, 14, 14));
    }
    p.restore();
}

void ConnectionListBody::paintSelectionCard(QPainter &p, int row, const QRect &r) const {
    const ConnectionProfile &prof = *profileOf(row);
    const auto &c = AppTheme::colors();
    const bool on = m_selected.contains(prof.id);
    const QColor engine = cardEngineColor(prof.engine);
    p.save();
    if (m_draggingId == prof.id) p.setOpacity(0.35);
    QPainterPath path;
    path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, on ? AppTheme::withOpacity(c.primary, 0.10) : c.surfaceContainerLow);
    p.strokePath(path, QPen(on ? c.primary : AppTheme::withOpacity(c.outlineVariant, 0.5), on ? 1.5 : 1));
    p.save();
    p.setClipPath(path);
    p.fillRect(QRect(r.left(), r.top(), 4, r.height()), engine);
    p.restore();
    const QRect box(r.left() + 14, r.center().y() - 10, 20, 20);
    p.setPen(QPen(on ? c.primary : c.outline, 2));
    p.setBrush(on ? c.primary : Qt::transparent);
    p.drawRoundedRect(QRectF(box).adjusted(1, 1, -1, -1), 4, 4);
    if (on) drawIcon(p, QStringLiteral("check"), c.onPrimary, box.adjusted(2, 2, -2, -2));
    QFont title = AppTheme::font(AppTheme::TextRole::titleSmall);
    title.setBold(true);
    const QFontMetrics tfm(title);
    const int left = box.right() + 14;
    const int w = r.right() - 12 - left;
    p.setFont(title);
    p.setPen(c.onSurface);
    p.drawText(QRect(left, r.top() + 9, w, tfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tfm.elidedText(ConnList::displayName(prof), Qt::ElideRight, w));
    QFont small = AppTheme::font(AppTheme::TextRole::bodySmall);
    p.setFont(small);
    p.setPen(c.onSurfaceVariant);
    const QString line = prof.engine + QStringLiteral(" · ") + prof.address();
    p.drawText(QRect(left, r.top() + 9 + tfm.height() + 2, w, QFontMetrics(small).height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(small).elidedText(line, Qt::ElideRight, w));
    p.restore();
}

void ConnectionListBody::paintGroupFolder(QPainter &p, int row, const QRect &r) const {
    const BodyRow &fr = m_body.rows[row];
    const auto &c = AppTheme::colors();
    const QColor color = QColor::fromRgba(QRgb(fr.group.colorValue));
    const bool hover = m_hoverGroup && *m_hoverGroup == fr.group.id;
    QPainterPath path;
    path.addRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 14, 14);
    if (hover) {
        for (int i = 3; i >= 1; --i) {
            QPainterPath glow;
            glow.addRoundedRect(QRectF(r).adjusted(-i * 2, -i * 2, i * 2, i * 2), 14 + i * 2, 14 + i * 2);
            p.fillPath(glow, AppTheme::withOpacity(color, 0.05));
        }
    }
    p.fillPath(path, AppTheme::withOpacity(color, hover ? 0.20 : 0.07));
    p.strokePath(path, QPen(AppTheme::withOpacity(color, hover ? 0.9 : 0.25), hover ? 2 : 1));
    const QRect tile(r.left() + 10, r.center().y() - 16, 32, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::withOpacity(color, 0.18));
    p.drawRoundedRect(tile, 9, 9);
    const QString icon = hover          ? QStringLiteral("folder_special")
                         : fr.collapsed ? QStringLiteral("folder")
                                        : QStringLiteral("folder_open");
    drawIcon(p, icon, color, tile.adjusted(7, 7, -7, -7));
    QFont title = AppTheme::font(AppTheme::TextRole::titleSmall);
    title.setBold(true);
    const QFontMetrics tfm(title);
    const int left = tile.right() + 12;
    const int right = r.right() - 12 - 24 - 8 - 28 - 8;
    QString name = tfm.elidedText(fr.group.name, Qt::ElideRight, std::max(30, right - left - (hover ? 80 : 0)));
    p.setFont(title);
    p.setPen(c.onSurface);
    const QRect nameRect(left, r.top() + 9, tfm.horizontalAdvance(name) + 2, tfm.height());
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (hover) drawChip(p, nameRect.right() + 8, nameRect.center().y(), tr_("connlist_drop_here"), color, 0.18, 0.6);
    QFont small = AppTheme::font(AppTheme::TextRole::bodySmall);
    p.setFont(small);
    p.setPen(c.onSurfaceVariant);
    p.drawText(QRect(left, nameRect.bottom() + 2, right - left, QFontMetrics(small).height()), Qt::AlignLeft | Qt::AlignVCenter,
               ConnList::profileCountText(fr.total));
    const QRect add(r.right() - 12 - 24 - 8 - 28 + 1, r.center().y() - 14, 28, 28);
    p.setBrush(add.contains(m_hoverPos) ? AppTheme::withOpacity(color, 0.18) : Qt::transparent);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(add, 8, 8);
    drawIcon(p, QStringLiteral("create_new_folder"), color, add.adjusted(6, 6, -6, -6));
    drawExpandArrow(p, r, fr.collapsed);
}

void ConnectionListBody::paintTeamFolder(QPainter &p, int row, const QRect &r) const {
    const BodyRow &fr = m_body.rows[row];
    const auto &c = AppTheme::colors();
    const QColor color = kTeamOrgColor;
    QPainterPath path;
    path.addRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 14, 14);
    p.fillPath(path, AppTheme::withOpacity(color, 0.07));
    p.strokePath(path, QPen(AppTheme::withOpacity(color, 0.25), 1));
    const QRect tile(r.left() + 10, r.center().y() - 16, 32, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::withOpacity(color, 0.18));
    p.drawRoundedRect(tile, 9, 9);
    drawIcon(p, fr.icon, color, tile.adjusted(7, 7, -7, -7));
    QFont title = AppTheme::font(AppTheme::TextRole::titleSmall);
    title.setBold(true);
    const QFontMetrics tfm(title);
    const int left = tile.right() + 12;
    const int right = r.right() - 12 - 24 - 8;
    const QString name = tfm.elidedText(fr.title, Qt::ElideRight, std::max(30, right - left - 20));
    p.setFont(title);
    p.setPen(c.onSurface);
    const QRect nameRect(left, r.top() + 9, tfm.horizontalAdvance(name) + 2, tfm.height());
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    drawIcon(p, QStringLiteral("lock"), AppTheme::withOpacity(color, 0.8),
             QRect(nameRect.right() + 6, nameRect.center().y() - 6, 12, 12));
    QFont small = AppTheme::font(AppTheme::TextRole::bodySmall);
    p.setFont(small);
    p.setPen(c.onSurfaceVariant);
    p.drawText(QRect(left, nameRect.bottom() + 2, right - left, QFontMetrics(small).height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(small).elidedText(fr.subtitle, Qt::ElideRight, right - left));
    drawExpandArrow(p, r, fr.collapsed);
}

// ---- pointer ----

bool ConnectionListBody::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

void ConnectionListBody::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const HitResult h = hitTest(event->position().toPoint());
    m_pressRow = h.row;
    m_pressHit = h.hit;
    m_pressPos = event->position().toPoint();
    m_longPressed = false;
    m_swipeRow = -1;
    m_swipeDx = 0;
    if (h.hit == Hit::handle) {
        startDrag(h.row, true);
        m_pressRow = -1;
        return;
    }
    if (h.hit == Hit::card && m_body.rows[h.row].kind == RowKind::card) m_longPress.start();
}

void ConnectionListBody::mouseMoveEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton) || m_pressRow < 0) {
        m_hoverPos = pos;
        const HitResult h = hitTest(pos);
        setCursor(h.hit == Hit::handle ? Qt::OpenHandCursor : h.hit == Hit::none ? Qt::ArrowCursor : Qt::PointingHandCursor);
        update();
        return;
    }
    const QPoint d = pos - m_pressPos;
    if (m_swipeRow >= 0) {
        m_swipeDx = std::min(0, d.x());
        update(cardRect(m_swipeRow).adjusted(-2, -2, 2, 2));
        return;
    }
    if (d.manhattanLength() < QApplication::startDragDistance()) return;
    if (m_longPressed || m_longPress.remainingTime() <= 0) return;
    m_longPress.stop();
    // A quick sideways move to the left is a swipe; any other quick move does nothing.
    if (d.x() < 0 && std::abs(d.x()) > std::abs(d.y()) && m_pressHit == Hit::card && swipeable(m_pressRow)) {
        m_swipeRow = m_pressRow;
        m_swipeDx = std::min(0, d.x());
        update();
    } else {
        m_pressRow = -1;
    }
}

void ConnectionListBody::mouseReleaseEvent(QMouseEvent *event) {
    m_longPress.stop();
    const int row = m_pressRow;
    const Hit pressed = m_pressHit;
    m_pressRow = -1;
    if (m_swipeRow >= 0) {
        const int swiped = m_swipeRow;
        const bool far = -m_swipeDx > cardRect(swiped).width() * 0.35;
        m_swipeRow = -1;
        m_swipeDx = 0;
        update();
        if (far)
            if (const auto *p = profileOf(swiped)) Q_EMIT swipeDeleteRequested(*p);
        return;
    }
    if (event->button() != Qt::LeftButton || row < 0 || m_longPressed) return;
    const HitResult h = hitTest(event->position().toPoint());
    if (h.row != row || h.hit != pressed) return;
    const ConnectionProfile *p = profileOf(row);
    switch (h.hit) {
    case Hit::card:
    case Hit::checkbox:
        if (m_selectMode)
            Q_EMIT toggleSelectRequested(p->id);
        else
            Q_EMIT openRequested(*p);
        break;
    case Hit::terminalTile: Q_EMIT terminalRequested(*p); break;
    case Hit::editTile: Q_EMIT editRequested(*p); break;
    case Hit::duplicateTile: Q_EMIT duplicateRequested(*p); break;
    case Hit::deleteTile: Q_EMIT deleteRequested(*p); break;
    case Hit::folder: Q_EMIT folderToggled(m_body.rows[row].key); break;
    case Hit::folderNewGroup: Q_EMIT addSubgroupRequested(m_body.rows[row].group.id); break;
    case Hit::teamFolder: Q_EMIT folderToggled(m_body.rows[row].key); break;
    default: break;
    }
}

void ConnectionListBody::leaveEvent(QEvent *) {
    m_hoverPos = {-1, -1};
    update();
}

void ConnectionListBody::contextMenuEvent(QContextMenuEvent *event) {
    const HitResult h = hitTest(event->pos());
    const ConnectionProfile *p = profileOf(h.row);
    if (!p || m_selectMode) return;
    const ConnectionProfile prof = *p;
    QMenu menu(this);
    menu.addAction(MaterialIcons::icon(QStringLiteral("open_in_new"), palette().text().color(), 16),
                   Kit::buttonText(tr_("conn_connect")), this, [this, prof] { Q_EMIT openRequested(prof); });
    const QList<Hit> tiles = tilesOf(h.row);
    if (tiles.contains(Hit::terminalTile))
        menu.addAction(QStringLiteral("SSH Terminal"), this, [this, prof] { Q_EMIT terminalRequested(prof); });
    if (tiles.contains(Hit::editTile)) menu.addAction(QStringLiteral("Edit"), this, [this, prof] { Q_EMIT editRequested(prof); });
    if (tiles.contains(Hit::duplicateTile))
        menu.addAction(Kit::buttonText(tr_("connlist_duplicate")), this, [this, prof] { Q_EMIT duplicateRequested(prof); });
    if (swipeable(h.row))
        menu.addAction(Kit::buttonText(tr_("btn_delete")), this, [this, prof] { Q_EMIT swipeDeleteRequested(prof); });
    menu.exec(event->globalPos());
}

// ---- drag and drop ----

void ConnectionListBody::startDrag(int row, bool reorder) {
    const ConnectionProfile *prof = profileOf(row);
    if (!prof) return;
    const ConnectionProfile dragged = *prof;
    const BodyRow r = m_body.rows[row];
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kDragMime), dragged.id.toUtf8());
    if (reorder) mime->setData(QStringLiteral("application/x-wrenfold-reorder"), QByteArray::number(r.reorderIndex));
    // The floating chip: engine icon and name.
    const auto &c = AppTheme::colors();
    QFont f = AppTheme::font(AppTheme::TextRole::labelLarge);
    f.setBold(true);
    const QString name = ConnList::displayName(dragged);
    const int w = std::min(320, QFontMetrics(f).horizontalAdvance(name) + 52);
    const qreal dpr = devicePixelRatioF();
    QPixmap chip(QSize(w, 36) * dpr);
    chip.setDevicePixelRatio(dpr);
    chip.fill(Qt::transparent);
    {
        QPainter p(&chip);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppTheme::withOpacity(cardEngineColor(dragged.engine), 0.6), 1));
        p.setBrush(c.surfaceContainerHigh);
        p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, 35), 12, 12);
        drawIcon(p, cardEngineIcon(dragged.engine), cardEngineColor(dragged.engine), QRect(10, 9, 18, 18));
        p.setFont(f);
        p.setPen(c.onSurface);
        p.drawText(QRect(34, 0, w - 42, 36), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(name, Qt::ElideRight, w - 42));
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(chip);
    const QRect card = cardRect(row);
    drag->setHotSpot(QPoint(std::clamp(m_pressPos.x() - card.left(), 0, w - 1), std::clamp(m_pressPos.y() - card.top(), 0, 35)));
    m_draggingId = dragged.id;
    update();
    QPointer<ConnectionListBody> self(this);
    drag->exec(Qt::MoveAction);
    if (!self) return;
    m_draggingId.clear();
    m_reorderInsert = -1;
    setHoverGroup(std::nullopt);
    update();
}

int ConnectionListBody::reorderInsertAt(int y) const {
    int insert = -1;
    for (int row = 0; row < m_body.rows.size(); ++row) {
        const BodyRow &r = m_body.rows[row];
        if (r.kind != RowKind::card || r.reorderIndex < 0) continue;
        if (insert < 0 && y < rowTop(row)) return r.reorderIndex; // above the first
        insert = y < rowTop(row) + rowHeight(row) / 2 ? r.reorderIndex : r.reorderIndex + 1;
        if (y < rowTop(row) + rowHeight(row)) return insert;
    }
    return insert;
}

void ConnectionListBody::setHoverGroup(const std::optional<QString> &groupId) {
    if (m_hoverGroup == groupId) return;
    m_hoverGroup = groupId;
    Q_EMIT dragHoverChanged(groupId);
    update();
}

void ConnectionListBody::dragEnterEvent(QDragEnterEvent *event) {
    if (event->mimeData()->hasFormat(QString::fromLatin1(kDragMime))) event->acceptProposedAction();
}

void ConnectionListBody::dragMoveEvent(QDragMoveEvent *event) {
    const QString id = QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(kDragMime)));
    const int profileRow = rowOfProfile(id);
    const ConnectionProfile *dragged = profileOf(profileRow);
    const int row = rowAt(event->position().toPoint().y());
    if (dragged && row >= 0 && acceptsDrop(row, *dragged) && cardRect(row).contains(event->position().toPoint())) {
        setHoverGroup(m_body.rows[row].group.id);
        m_reorderInsert = -1;
        event->acceptProposedAction();
        return;
    }
    setHoverGroup(std::nullopt);
    if (event->mimeData()->hasFormat(QStringLiteral("application/x-wrenfold-reorder"))) {
        m_reorderInsert = reorderInsertAt(event->position().toPoint().y());
        update();
        if (m_reorderInsert >= 0) {
            event->acceptProposedAction();
            return;
        }
    }
    event->ignore();
}

void ConnectionListBody::dragLeaveEvent(QDragLeaveEvent *) {
    setHoverGroup(std::nullopt);
    m_reorderInsert = -1;
    update();
}

void ConnectionListBody::dropEvent(QDropEvent *event) {
    const QString id = QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(kDragMime)));
    const std::optional<QString> target = m_hoverGroup;
    const int insert = m_reorderInsert;
    setHoverGroup(std::nullopt);
    m_reorderInsert = -1;
    update();
    if (target) {
        event->acceptProposedAction();
        Q_EMIT droppedOnGroup(id, *target);
        return;
    }
    if (insert >= 0 && event->mimeData()->hasFormat(QStringLiteral("application/x-wrenfold-reorder"))) {
        const int from = event->mimeData()->data(QStringLiteral("application/x-wrenfold-reorder")).toInt();
        event->acceptProposedAction();
        Q_EMIT reorderRequested(from, insert);
        return;
    }
    event->ignore();
}
