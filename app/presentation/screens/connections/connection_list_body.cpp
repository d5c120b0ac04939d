#include "presentation/screens/connections/connection_list_body.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/models/engine_names.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/ownership_badge.h"

namespace {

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

SavedProfileList::Texts connectionTexts() {
    return {.dropHere = QStringLiteral("connlist_drop_here"), .emptyGroup = QStringLiteral("conn_no_connections_sub"),
            .count = ConnList::profileCountText, .recordMime = QString::fromLatin1(ConnectionListBody::kDragMime),
            .reorderMime = QString::fromLatin1(ConnectionListBody::kReorderMime)};
}
} // namespace

ConnectionListBody::ConnectionListBody(QWidget *parent) : SavedProfileList(Look(), connectionTexts(), parent) {
    setObjectName(QStringLiteral("connectionListBody"));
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
    setRows(m_body.rows, selectMode, std::move(selected), std::move(dragHoverGroupId));
}

QString ConnectionListBody::recordId(int record) const {
    return record >= 0 && record < m_body.profiles.size() ? m_body.profiles[record].id : QString();
}

const ConnectionProfile *ConnectionListBody::profileOf(int row) const {
    if (row < 0 || row >= rows().size()) return nullptr;
    const int i = rows()[row].record;
    return i >= 0 && i < m_body.profiles.size() ? &m_body.profiles[i] : nullptr;
}

const ConnectionProfile *ConnectionListBody::profile(const QString &id) const {
    for (const auto &p : m_body.profiles)
        if (p.id == id) return &p;
    return nullptr;
}

bool ConnectionListBody::isWide(int row) const { return cardRect(row).width() >= kWideCard; }

bool ConnectionListBody::canSwipe(int row) const {
    const auto *p = profileOf(row);
    return p && !selectMode() && !ConnList::isCompanyManaged(*p);
}

QList<ConnectionListBody::Tile> ConnectionListBody::tilesOf(int row) const {
    const auto *p = profileOf(row);
    if (!p || selectMode()) return {};
    QList<Tile> tiles;
    if (p->useSsh && p->engine != EngineNames::sshOnly) tiles << Tile::terminal;
    // Company connections are managed by their server: they open, but are not changed here.
    if (!ConnList::isCompanyManaged(*p)) tiles << Tile::edit << Tile::duplicate << Tile::remove;
    return tiles;
}

QString ConnectionListBody::toolTipFor(const HitResult &h) const {
    switch (h.hit) {
    case Hit::action:
        switch (Tile(h.action)) {
        case Tile::terminal: return QStringLiteral("SSH Terminal");
        case Tile::edit: return QStringLiteral("Edit");
        case Tile::duplicate: return tr_("connlist_duplicate");
        case Tile::remove: return tr_("connlist_delete");
        }
        return {};
    case Hit::folder: return tr_("team_owner_company_hint");
    case Hit::card: {
        const auto *p = profileOf(h.row);
        if (p && ConnList::isCompanyManaged(*p))
            return teamOwnerLabel(p->orgName) + QStringLiteral(" · ") + teamAccessLabel(p->accessLevel);
        return {};
    }
    default: return {};
    }
}

bool ConnectionListBody::dropAllowed(int record, const QString &groupId) const {
    if (record < 0 || record >= m_body.profiles.size()) return false;
    const ConnectionProfile &dragged = m_body.profiles[record];
    if (ConnList::isCompanyManaged(dragged)) return false;
    return !(dragged.groupId && *dragged.groupId == groupId);
}

bool ConnectionListBody::acceptsDrop(int folderRow, const ConnectionProfile &dragged) const {
    if (folderRow < 0 || folderRow >= rows().size() || rows()[folderRow].kind != Row::Kind::header) return false;
    if (ConnList::isCompanyManaged(dragged)) return false;
    return !(dragged.groupId && *dragged.groupId == rows()[folderRow].group.id);
}

// ---- painting ----

void ConnectionListBody::paintCard(QPainter &p, int row, const QRect &box) const {
    if (!profileOf(row)) return;
    if (rows()[row].reorderIndex >= 0) {
        const auto &c = AppTheme::colors();
        const QRect handle(box.left() - look().grip, box.top(), look().grip - 4, box.height());
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::withOpacity(c.onSurfaceVariant, 0.06));
        p.drawRoundedRect(handle, 6, 6);
        drawIcon(p, QStringLiteral("drag_indicator"), AppTheme::withOpacity(c.onSurfaceVariant, 0.7),
                 QRect(handle.center().x() - 8, handle.center().y() - 8, 16, 16));
    }
    if (selectMode()) paintSelectionCard(p, row, box);
    else paintConnectionCard(p, row, box);
}

void ConnectionListBody::paintConnectionCard(QPainter &p, int row, const QRect &cardBox) const {
    const ConnectionProfile &prof = *profileOf(row);
    const auto &c = AppTheme::colors();
    const QColor engine = cardEngineColor(prof.engine);
    const bool dragging = draggingId() == prof.id;
    const int dx = swipeOffset(row);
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
    const bool hovered = r.contains(hoverPos());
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

    const QList<Tile> tiles = tilesOf(row);
    const int tilesW = tiles.isEmpty() ? 0 : int(tiles.size()) * (look().actionSize + look().actionGap) + 6;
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
    for (Tile t : tiles) {
        const QRect tr = actionRect(row, int(t)).translated(dx, 0);
        QColor fill, ink;
        QString icon;
        switch (t) {
        case Tile::terminal:
            fill = c.tertiaryContainer;
            ink = c.onTertiaryContainer;
            icon = QStringLiteral("terminal");
            break;
        case Tile::edit:
            fill = c.primaryContainer;
            ink = c.onPrimaryContainer;
            icon = QStringLiteral("edit");
            break;
        case Tile::duplicate:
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
        if (tr.contains(hoverPos())) fill = fill.darker(108);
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
    const bool on = isSelected(prof.id);
    const QColor engine = cardEngineColor(prof.engine);
    p.save();
    if (draggingId() == prof.id) p.setOpacity(0.35);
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

void ConnectionListBody::paintFolder(QPainter &p, int row, const QRect &r) const {
    const Row &fr = rows()[row];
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
    drawArrow(p, r, fr.collapsed ? 1 : 0);
}

// ---- pointer ----

void ConnectionListBody::contextMenuEvent(QContextMenuEvent *event) {
    const HitResult h = hitTest(event->pos());
    const ConnectionProfile *p = profileOf(h.row);
    if (!p || selectMode()) return;
    const ConnectionProfile prof = *p;
    QMenu menu(this);
    menu.addAction(MaterialIcons::icon(QStringLiteral("open_in_new"), palette().text().color(), 16),
                   Kit::buttonText(tr_("conn_connect")), this, [this, id = prof.id] { Q_EMIT opened(id); });
    const QList<Tile> tiles = tilesOf(h.row);
    const auto act = [this, id = prof.id](Tile tile) { return [this, id, tile] { Q_EMIT actionTriggered(id, int(tile)); }; };
    if (tiles.contains(Tile::terminal)) menu.addAction(QStringLiteral("SSH Terminal"), this, act(Tile::terminal));
    if (tiles.contains(Tile::edit)) menu.addAction(QStringLiteral("Edit"), this, act(Tile::edit));
    if (tiles.contains(Tile::duplicate)) menu.addAction(Kit::buttonText(tr_("connlist_duplicate")), this, act(Tile::duplicate));
    if (canSwipe(h.row))
        menu.addAction(Kit::buttonText(tr_("btn_delete")), this, [this, id = prof.id] { Q_EMIT swipeDeleteRequested(id); });
    menu.exec(event->globalPos());
}

QPixmap ConnectionListBody::dragPicture(int row, QPoint *hotSpot) const {
    const ConnectionProfile &dragged = *profileOf(row);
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
    const QRect card = cardRect(row);
    const QPoint press = pressPos();
    *hotSpot = QPoint(std::clamp(press.x() - card.left(), 0, w - 1), std::clamp(press.y() - card.top(), 0, 35));
    return chip;
}
