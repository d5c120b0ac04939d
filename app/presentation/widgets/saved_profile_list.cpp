#include "presentation/widgets/saved_profile_list.h"

#include <QApplication>
#include <QDrag>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>
#include <QToolTip>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"

using SavedRowKind = SavedProfileListModel::Row::Kind;

SavedProfileList::SavedProfileList(Look look, Texts texts, QWidget *parent)
    : QWidget(parent), m_look(std::move(look)), m_texts(std::move(texts)) {
    setMouseTracking(true);
    setAcceptDrops(true);
    m_clock.start();
    m_turnTick.setInterval(16);
    connect(&m_turnTick, &QTimer::timeout, this, [this] {
        const qint64 now = m_clock.elapsed();
        for (auto it = m_turnStarted.begin(); it != m_turnStarted.end();)
            it = now - it.value() >= kArrowMs ? m_turnStarted.erase(it) : std::next(it);
        if (m_turnStarted.isEmpty()) m_turnTick.stop();
        update();
    });
    m_lift.setSingleShot(true);
    m_lift.setInterval(kLiftMs);
    connect(&m_lift, &QTimer::timeout, this, [this] {
        // A card that only swipes is never lifted: a long press still opens it.
        if (m_press.row >= 0 && !m_rows[m_press.row].movable) return;
        m_lifted = true;
        if (m_press.row >= 0 && m_press.hit == Hit::card && m_swipeRow < 0) startDrag(m_press.row, false);
    });
}

QList<SavedProfileList::Row> SavedProfileList::cardRows(int count) {
    QList<Row> rows;
    for (int i = 0; i < count; ++i) {
        Row r;
        r.kind = Row::Kind::card;
        r.record = i;
        r.movable = false;
        rows << r;
    }
    return rows;
}

void SavedProfileList::setRows(QList<Row> rows, bool selectMode, QSet<QString> selected, std::optional<QString> dropGroupId) {
    m_rows = std::move(rows);
    m_selectMode = selectMode;
    m_selected = std::move(selected);
    m_dropGroup = std::move(dropGroupId);
    if (m_look.header.arrowTurns) {
        for (const auto &r : m_rows) {
            if (r.kind != SavedRowKind::header) continue;
            const auto was = m_shownCollapsed.constFind(r.group.id);
            if (was != m_shownCollapsed.constEnd() && *was != r.collapsed) m_turnStarted[r.group.id] = m_clock.elapsed();
            m_shownCollapsed[r.group.id] = r.collapsed;
        }
        if (!m_turnStarted.isEmpty() && isVisible()) m_turnTick.start();
        else m_turnStarted.clear();
    }
    // A press on a row that has gone does nothing.
    m_press = {};
    m_swipeRow = -1;
    relayout();
    update();
}

void SavedProfileList::relayout() {
    m_tops.clear();
    int y = 0;
    for (int row = 0; row < m_rows.size(); ++row) {
        m_tops << y;
        y += rowHeight(row);
    }
    m_total = y;
    setMinimumHeight(m_total);
    setMaximumHeight(std::max(m_total, 1));
    updateGeometry();
    rowsChanged();
}

QSize SavedProfileList::sizeHint() const { return {m_look.preferredWidth, m_total}; }

int SavedProfileList::rowTop(int row) const { return m_tops.value(row, m_total); }

int SavedProfileList::rowHeight(int row) const {
    if (row < 0 || row >= m_rows.size()) return 0;
    const Row &r = m_rows[row];
    switch (r.kind) {
    case SavedRowKind::header:
    case SavedRowKind::folder: return m_look.headerHeight;
    case SavedRowKind::card: return m_selectMode ? m_look.selectCardHeight : m_look.cardHeight;
    case SavedRowKind::divider: return m_look.dividerHeight;
    case SavedRowKind::emptyHint: return m_look.hintHeight;
    case SavedRowKind::gap: return r.height;
    }
    return 0;
}

int SavedProfileList::rowAt(int y) const {
    if (y < 0 || y >= m_total) return -1;
    auto it = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    return int(it - m_tops.begin()) - 1;
}

QRect SavedProfileList::cardRect(int row) const {
    if (row < 0 || row >= m_rows.size()) return {};
    const Row &r = m_rows[row];
    int left = kPad + r.depth * kIndent;
    if (r.kind == SavedRowKind::card && r.reorderIndex >= 0) left += m_look.grip;
    int above = 0, below = 0;
    if (r.kind == SavedRowKind::header || r.kind == SavedRowKind::folder) {
        above = m_look.headerTop;
        below = m_look.headerBottom;
    } else if (r.kind == SavedRowKind::card) {
        above = m_look.cardTop;
        below = m_look.cardBottom;
    }
    return QRect(left, rowTop(row) + above, std::max(0, width() - kPad - left), rowHeight(row) - above - below);
}

QRect SavedProfileList::headerAddRect(int row) const {
    if (m_rows.value(row).kind != SavedRowKind::header) return {};
    const QRect box = cardRect(row);
    return QRect(box.right() - m_look.header.addRight, box.center().y() - 14, 28, 28);
}

QRect SavedProfileList::actionRect(int row, int action) const {
    const QList<int> actions = actionsOf(row);
    const int i = int(actions.indexOf(action));
    if (i < 0) return {};
    const QRect card = cardRect(row);
    const int after = int(actions.size()) - i; // this one and those to its right
    const int x = card.right() - m_look.actionMargin - after * m_look.actionSize - (after - 1) * m_look.actionGap;
    return QRect(x, card.center().y() - m_look.actionSize / 2, m_look.actionSize, m_look.actionSize);
}

SavedProfileList::HitResult SavedProfileList::hitTest(const QPoint &pos) const {
    const int row = rowAt(pos.y());
    if (row < 0) return {};
    const Row &r = m_rows[row];
    const QRect box = cardRect(row);
    switch (r.kind) {
    case SavedRowKind::card: {
        const int slack = m_look.gripSlack;
        if (r.reorderIndex >= 0 && pos.x() < box.left() && pos.x() >= box.left() - m_look.grip && pos.y() >= box.top() - slack &&
            pos.y() <= box.bottom() + slack)
            return {Hit::grip, row};
        for (int action : actionsOf(row))
            if (actionRect(row, action).contains(pos)) return {Hit::action, row, action};
        return {box.contains(pos) ? Hit::card : Hit::none, row};
    }
    case SavedRowKind::header:
        if (headerAddRect(row).contains(pos)) return {Hit::headerAdd, row};
        return {box.contains(pos) ? Hit::header : Hit::none, row};
    case SavedRowKind::folder: return {box.contains(pos) ? Hit::folder : Hit::none, row};
    default: return {Hit::none, row};
    }
}

int SavedProfileList::rowOfRecord(const QString &id) const {
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].kind == SavedRowKind::card && m_rows[row].record >= 0 && recordId(m_rows[row].record) == id) return row;
    return -1;
}

int SavedProfileList::rowOfGroup(const QString &groupId) const {
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].kind == SavedRowKind::header && m_rows[row].group.id == groupId) return row;
    return -1;
}

QString SavedProfileList::toolTipAt(const QPoint &pos) const { return toolTipFor(hitTest(pos)); }

// ---- painting ----

void SavedProfileList::drawIcon(QPainter &p, const QString &name, const QColor &color, const QRect &r) const {
    if (m_look.glyphIcons) MaterialIcons::paint(p, r, name, color);
    else MaterialIcons::icon(name, color, r.height()).paint(&p, r);
}

int SavedProfileList::drawChip(QPainter &p, int x, int centreY, const QString &text, const QColor &color, qreal fill,
                               qreal border, const QString &icon) const {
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

void SavedProfileList::drawArrow(QPainter &p, const QRect &box, qreal turn) const {
    const HeaderLook &k = m_look.header;
    const QRect arrow(box.right() - k.arrowRight, box.center().y() - 12, 24, 24);
    p.save();
    p.translate(arrow.center());
    p.rotate(-90 * turn);
    p.translate(-arrow.center());
    drawIcon(p, QStringLiteral("expand_more"), AppTheme::colors().onSurfaceVariant, arrow.translated(k.arrowNudge, k.arrowNudge));
    p.restore();
}

void SavedProfileList::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect exposed = event->rect();
    for (int row = std::max(0, rowAt(exposed.top())); row < m_rows.size(); ++row) {
        if (rowTop(row) > exposed.bottom()) break;
        const QRect box = cardRect(row);
        switch (m_rows[row].kind) {
        case SavedRowKind::header: paintHeader(p, row, box); break;
        case SavedRowKind::card: paintCard(p, row, box); break;
        case SavedRowKind::folder: paintFolder(p, row, box); break;
        case SavedRowKind::divider: paintDivider(p, row, box); break;
        case SavedRowKind::emptyHint: paintHint(p, row); break;
        case SavedRowKind::gap: break;
        }
    }
    paintInsertLine(p);
}

void SavedProfileList::paintHeader(QPainter &p, int row, const QRect &r) const {
    const HeaderLook &k = m_look.header;
    const auto &c = AppTheme::colors();
    const Row &h = m_rows[row];
    const QColor color = QColor::fromRgba(QRgb(h.group.colorValue));
    const bool drop = m_dropGroup && *m_dropGroup == h.group.id;
    const bool mouse = r.contains(m_hoverPos);
    if (drop) {
        // A soft glow of the group's colour.
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::withOpacity(color, k.glow));
        for (int i = 3; i >= 1; --i) {
            const qreal radius = 14 + i * k.glowRounding;
            p.drawRoundedRect(QRectF(r).adjusted(-i * 2, -i * 2, i * 2, i * 2), radius, radius);
        }
    }
    p.setPen(QPen(AppTheme::withOpacity(color, drop ? 0.9 : k.border), drop ? 2 : 1));
    p.setBrush(AppTheme::withOpacity(color, drop ? 0.2 : mouse ? k.mouseFill : k.fill));
    p.drawRoundedRect(QRectF(r).adjusted(k.inset, k.inset, -k.inset, -k.inset), k.radius, k.radius);
    const QRect tile(r.left() + 10, r.center().y() - 16, 32, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::withOpacity(color, 0.18));
    p.drawRoundedRect(tile, k.tileRadius, k.tileRadius);
    const QString folder = drop          ? QStringLiteral("folder_special")
                           : h.collapsed ? QStringLiteral("folder")
                                         : QStringLiteral("folder_open");
    drawIcon(p, folder, color, tile.adjusted(7, 7, -7, -7));

    QFont title = AppTheme::font(AppTheme::TextRole::titleSmall);
    title.setBold(true);
    const QFontMetrics tfm(title);
    const QRect add = headerAddRect(row);
    const int left = tile.right() + k.textGap;
    const int right = add.left() - k.textEnd;
    const QString dropHere = AppStrings::of(m_texts.dropHere);
    QFont pill = AppTheme::font(AppTheme::TextRole::labelSmall);
    pill.setBold(true);
    const int pillW = QFontMetrics(pill).horizontalAdvance(dropHere) + 16;
    const int room = drop ? (k.badgeRoom > 0 ? k.badgeRoom : pillW) : 0;
    const QString name = tfm.elidedText(h.group.name, Qt::ElideRight, std::max(k.nameMin, right - left - room));
    p.setFont(title);
    p.setPen(c.onSurface);
    const QRect nameRect(left, r.top() + k.nameTop, tfm.horizontalAdvance(name) + 2, tfm.height());
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (drop && k.pillBadge) {
        const QRect b(nameRect.right() + 8, nameRect.center().y() - 9, pillW, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(b, 9, 9);
        p.setFont(pill);
        p.setPen(Qt::white);
        p.drawText(b, Qt::AlignCenter, dropHere);
    } else if (drop) {
        drawChip(p, nameRect.right() + 8, nameRect.center().y(), dropHere, color, 0.18, 0.6);
    }
    QFont sub = AppTheme::font(AppTheme::TextRole::bodySmall);
    p.setFont(sub);
    p.setPen(c.onSurfaceVariant);
    p.drawText(QRect(left, nameRect.bottom() + k.countGap, right - left, QFontMetrics(sub).height()),
               Qt::AlignLeft | Qt::AlignVCenter, m_texts.count ? m_texts.count(h.count) : QString::number(h.count));
    if (k.addLights) {
        p.setBrush(add.contains(m_hoverPos) ? AppTheme::withOpacity(color, 0.18) : Qt::transparent);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(add, 8, 8);
    }
    drawIcon(p, QStringLiteral("create_new_folder"), AppTheme::withOpacity(color, k.addIcon),
             add.adjusted(k.addInset, k.addInset, -k.addInset, -k.addInset));
    qreal turn = h.collapsed ? 1 : 0; // 0 points down, 1 to the right
    if (const auto started = m_turnStarted.constFind(h.group.id); started != m_turnStarted.constEnd()) {
        const qreal t = std::clamp(qreal(m_clock.elapsed() - *started) / kArrowMs, 0.0, 1.0);
        turn = h.collapsed ? t : 1 - t;
    }
    drawArrow(p, r, turn);
}

void SavedProfileList::paintDivider(QPainter &p, int row, const QRect &box) const {
    const DividerLook &k = m_look.divider;
    const auto &c = AppTheme::colors();
    const Row &d = m_rows[row];
    const int y = rowTop(row) + k.middle;
    drawIcon(p, d.icon, c.onSurfaceVariant, QRect(box.left(), y - 7, 14, 14));
    QFont f = AppTheme::font(AppTheme::TextRole::labelSmall);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, k.letterSpacing);
    p.setFont(f);
    p.setPen(c.onSurfaceVariant);
    const int textW = QFontMetrics(f).horizontalAdvance(d.title);
    p.drawText(QRect(box.left() + 20, y - k.textHeight / 2, textW + 4, k.textHeight), Qt::AlignVCenter | Qt::AlignLeft, d.title);
    p.setPen(QPen(AppTheme::withOpacity(c.outlineVariant, k.line), 1));
    p.drawLine(box.left() + 20 + textW + k.lineGap, y, width() - kPad - k.lineEnd, y);
}

void SavedProfileList::paintHint(QPainter &p, int row) const {
    QFont f = AppTheme::font(AppTheme::TextRole::bodySmall);
    f.setItalic(true);
    p.setFont(f);
    p.setPen(AppTheme::withOpacity(AppTheme::colors().onSurfaceVariant, m_look.hintInk));
    p.drawText(QRect(kPad + m_rows[row].depth * kIndent + m_look.hintIndent, rowTop(row), width(), rowHeight(row)),
               Qt::AlignVCenter | Qt::AlignLeft, AppStrings::of(m_texts.emptyGroup));
}

void SavedProfileList::paintInsertLine(QPainter &p) const {
    if (m_reorderInsert < 0) return;
    // Where a reordered card would land.
    int y = -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        const Row &r = m_rows[row];
        if (r.kind != SavedRowKind::card || r.reorderIndex < 0) continue;
        if (r.reorderIndex == m_reorderInsert) y = rowTop(row) + m_look.insertAbove;
        else if (r.reorderIndex == m_reorderInsert - 1) y = rowTop(row) + rowHeight(row) - m_look.insertBelow;
    }
    if (y < 0) return;
    p.setPen(QPen(AppTheme::colors().primary, 2));
    p.drawLine(kPad, y, width() - kPad, y);
}

// ---- pointer ----

bool SavedProfileList::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

void SavedProfileList::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_press = hitTest(event->position().toPoint());
    m_pressPos = event->position().toPoint();
    m_pressClock.start();
    m_lifted = false;
    m_swipeRow = -1;
    m_swipeDx = 0;
    if (m_press.hit == Hit::grip) {
        // The grip reorders at once.
        const int row = m_press.row;
        m_press = {};
        startDrag(row, true);
        return;
    }
    // The hold that lifts a card also times the quick move of a swipe, so a card that only
    // swipes (a list without groups) takes the hold too.
    if (m_press.hit == Hit::card && (m_rows[m_press.row].movable || canSwipe(m_press.row))) m_lift.start();
}

void SavedProfileList::mouseMoveEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton) || m_press.row < 0) {
        m_hoverPos = pos;
        const Hit hit = hitTest(pos).hit;
        setCursor(hit == Hit::grip ? Qt::OpenHandCursor : hit == Hit::none ? Qt::ArrowCursor : Qt::PointingHandCursor);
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
    // Only a card that is about to lift takes the move; a press on anything else still clicks.
    if (m_lifted || m_lift.remainingTime() <= 0) return;
    m_lift.stop();
    // A quick move to the left is a swipe; any other quick move lets the card go.
    if (d.x() < 0 && std::abs(d.x()) > std::abs(d.y()) && m_press.hit == Hit::card && canSwipe(m_press.row)) {
        m_swipeRow = m_press.row;
        m_swipeDx = d.x();
        update();
    } else {
        m_press = {};
    }
}

void SavedProfileList::mouseReleaseEvent(QMouseEvent *event) {
    m_lift.stop();
    const HitResult pressed = m_press;
    m_press = {};
    if (m_swipeRow >= 0) {
        const int swiped = m_swipeRow;
        const bool far = -m_swipeDx > cardRect(swiped).width() * m_look.swipe;
        m_swipeRow = -1;
        m_swipeDx = 0;
        update();
        if (far) Q_EMIT swipeDeleteRequested(recordId(m_rows[swiped].record));
        return;
    }
    if (event->button() != Qt::LeftButton || pressed.row < 0 || m_lifted) return;
    const HitResult h = hitTest(event->position().toPoint());
    if (h.row != pressed.row || h.hit != pressed.hit || h.action != pressed.action) return;
    const Row &r = m_rows[h.row];
    switch (h.hit) {
    case Hit::card: {
        const QString id = recordId(r.record);
        if (m_selectMode) Q_EMIT selectToggled(id);
        else Q_EMIT opened(id);
        break;
    }
    case Hit::action: Q_EMIT actionTriggered(recordId(r.record), h.action); break;
    case Hit::header:
    case Hit::folder: Q_EMIT folderToggled(QString(r.key)); break;
    case Hit::headerAdd: Q_EMIT addSubgroupRequested(QString(r.group.id)); break;
    default: break;
    }
}

void SavedProfileList::leaveEvent(QEvent *) {
    m_hoverPos = {-1, -1};
    update();
}

// ---- drag and drop ----

void SavedProfileList::startDrag(int row, bool byGrip) {
    if (row < 0 || row >= m_rows.size() || m_rows[row].kind != SavedRowKind::card) return;
    const Row r = m_rows[row];
    const QString id = recordId(r.record);
    auto *mime = new QMimeData;
    mime->setData(m_texts.recordMime, id.toUtf8());
    if (byGrip) mime->setData(m_texts.reorderMime, QByteArray::number(r.reorderIndex));
    QPoint hotSpot;
    const QPixmap picture = dragPicture(row, &hotSpot);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(picture);
    drag->setHotSpot(hotSpot);
    m_draggingId = id;
    update();
    const QPoint start = QCursor::pos();
    QPointer<SavedProfileList> self(this);
    const Qt::DropAction done = drag->exec(Qt::MoveAction);
    if (!self) return;
    m_draggingId.clear();
    m_reorderInsert = -1;
    setDropGroup(std::nullopt);
    update();
    if (!byGrip && done == Qt::IgnoreAction && (QCursor::pos() - start).manhattanLength() < QApplication::startDragDistance() &&
        m_pressClock.elapsed() >= QGuiApplication::styleHints()->mousePressAndHoldInterval())
        Q_EMIT heldInPlace(id);
}

void SavedProfileList::setDropGroup(const std::optional<QString> &groupId) {
    if (m_dropGroup == groupId) return;
    m_dropGroup = groupId;
    update();
    Q_EMIT dragHoverChanged(groupId);
}

int SavedProfileList::reorderInsertAt(int y) const {
    int after = -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        const Row &r = m_rows[row];
        if (r.kind != SavedRowKind::card || r.reorderIndex < 0) continue;
        if (y < rowTop(row) + rowHeight(row) / 2) return r.reorderIndex;
        after = r.reorderIndex + 1;
    }
    return after;
}

void SavedProfileList::dragEnterEvent(QDragEnterEvent *event) {
    if (event->mimeData()->hasFormat(m_texts.recordMime)) event->acceptProposedAction();
}

void SavedProfileList::dragMoveEvent(QDragMoveEvent *event) {
    const QPoint pos = event->position().toPoint();
    const bool byGrip = event->mimeData()->hasFormat(m_texts.reorderMime);
    if (!byGrip || m_texts.gripDropsOnGroups) {
        const int from = rowOfRecord(QString::fromUtf8(event->mimeData()->data(m_texts.recordMime)));
        const int row = rowAt(pos.y());
        if (from >= 0 && row >= 0 && m_rows[row].kind == SavedRowKind::header && cardRect(row).contains(pos) &&
            dropAllowed(m_rows[from].record, m_rows[row].group.id)) {
            setDropGroup(m_rows[row].group.id);
            m_reorderInsert = -1;
            event->acceptProposedAction();
            return;
        }
        setDropGroup(std::nullopt);
    }
    if (byGrip) {
        const int at = reorderInsertAt(pos.y());
        if (at != m_reorderInsert) {
            m_reorderInsert = at;
            update();
        }
        if (at >= 0) return event->acceptProposedAction();
    }
    event->ignore();
}

void SavedProfileList::dragLeaveEvent(QDragLeaveEvent *) {
    setDropGroup(std::nullopt);
    m_reorderInsert = -1;
    update();
}

void SavedProfileList::dropEvent(QDropEvent *event) {
    const QString id = QString::fromUtf8(event->mimeData()->data(m_texts.recordMime));
    const std::optional<QString> target = m_dropGroup;
    const int to = m_reorderInsert;
    setDropGroup(std::nullopt);
    m_reorderInsert = -1;
    update();
    if (target) {
        event->acceptProposedAction();
        Q_EMIT droppedOnGroup(id, *target);
        return;
    }
    if (to >= 0 && event->mimeData()->hasFormat(m_texts.reorderMime)) {
        const int from = event->mimeData()->data(m_texts.reorderMime).toInt();
        event->acceptProposedAction();
        if (to != from && to != from + 1) Q_EMIT reorderRequested(from, to);
        return;
    }
    event->ignore();
}
