#include "presentation/screens/projects/kanban_card.h"

#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QToolButton>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/label.h"

namespace {

constexpr int kCardPad = 12;
constexpr int kCardRadius = 12;
constexpr int kLabelBarW = 28;
constexpr int kLabelBarH = 6;
constexpr int kStatusH = 20;
int g_kanbanDrags = 0;

QFont kanbanTitleFont() { return Kit::bodyFont(13, QFont::DemiBold); }
QFont kanbanSmallFont() { return Kit::bodyFont(11); }

// Up to `maxLines` lines of `text` at `width`, the last one cut with an ellipsis.
QStringList kanbanElideLines(const QString &text, const QFont &font, int width, int maxLines) {
    QStringList out;
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QFontMetrics fm(font);
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (out.size() == maxLines - 1) {
            out << fm.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (out.isEmpty()) out << QString();
    return out;
}

void kanbanChip(QPainter &p, const QRect &r, const QColor &fill, int radius) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
}

} // namespace

QMimeData *CardDragData::toMime() const {
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kMimeType), id.toUtf8());
    return mime;
}

std::optional<CardDragData> CardDragData::from(const QMimeData *mime) {
    if (!mime || !mime->hasFormat(QString::fromLatin1(kMimeType))) return std::nullopt;
    return CardDragData{QString::fromUtf8(mime->data(QString::fromLatin1(kMimeType)))};
}

QString priorityText(TaskPriority p) {
    switch (p) {
    case TaskPriority::low: return QStringLiteral("Low");
    case TaskPriority::medium: return QStringLiteral("Medium");
    case TaskPriority::high: return QStringLiteral("High");
    case TaskPriority::critical: return QStringLiteral("Critical");
    }
    return QStringLiteral("Medium");
}

QColor priorityColor(TaskPriority p) {
    switch (p) {
    case TaskPriority::low: return QColor::fromRgba(0xFF10B981);
    case TaskPriority::medium: return QColor::fromRgba(0xFF3B82F6);
    case TaskPriority::high: return QColor::fromRgba(0xFFF59E0B);
    case TaskPriority::critical: return QColor::fromRgba(0xFFEF4444);
    }
    return QColor::fromRgba(0xFF3B82F6);
}

std::optional<QColor> _hexColor(const QString &label) {
    QString hex = label;
    hex.remove(QLatin1Char('#'));
    if (hex.size() != 6) return std::nullopt;
    bool ok = false;
    const uint rgb = hex.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return QColor::fromRgba(0xFF000000u | rgb);
}

KanbanCardLook KanbanCardLook::of(const TaskItem &card, const BoardTime &now) {
    KanbanCardLook l;
    for (const QString &label : card.labels.mid(0, 5)) l.labelColors << _hexColor(label).value_or(AppTheme::colors().outline);
    l.title = card.title;
    if (card.description && !card.description->isEmpty()) l.excerpt = card.description->split(QLatin1Char('\n')).first();
    l.priority = ::priorityText(card.priority);
    l.priorityColor = ::priorityColor(card.priority);
    if (!card.subTasks.isEmpty()) l.checklist = QStringLiteral("%1/%2").arg(card.completedSubTasks()).arg(card.subTasks.size());
    if (card.dueDate) {
        const QDate d = card.dueDate->time.date();
        l.due = QStringLiteral("%1/%2").arg(d.day()).arg(d.month());
        l.dueTone = card.isOverdue(now) ? DueTone::overdue : card.isDueSoon(now) ? DueTone::soon : DueTone::neutral;
    }
    l.redBorder = card.isOverdue(now);
    return l;
}

KanbanCard::KanbanCard(const TaskItem &card, const QColor &columnColor, const QList<KanbanColumn> &otherColumns, QWidget *parent)
    : QWidget(parent), m_card(card), m_columnColor(columnColor), m_others(otherColumns), m_look(KanbanCardLook::of(card)) {
    setObjectName(QStringLiteral("kanbanCard_") + card.id);
    setCursor(Qt::OpenHandCursor);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    if (!m_others.isEmpty()) {
        const auto &c = AppTheme::colors();
        m_moveButton = new QToolButton(this);
        m_moveButton->setObjectName(QStringLiteral("kanbanMoveButton"));
        m_moveButton->setAutoRaise(true);
        m_moveButton->setCursor(Qt::PointingHandCursor);
        m_moveButton->setIcon(MaterialIcons::icon(QStringLiteral("open_with"), AppTheme::withOpacity(c.onSurfaceVariant, 0.5), 14));
        m_moveButton->setIconSize({14, 14});
        m_moveButton->setFixedSize(22, 22);
        m_moveButton->setToolTip(AppStrings::of(QStringLiteral("projdet_move_to_column")));
        connect(m_moveButton, &QToolButton::clicked, this, [this] {
            QMenu menu(this);
            for (const KanbanColumn &col : m_others) {
                QAction *a = menu.addAction(MaterialIcons::icon(QStringLiteral("circle"), QColor::fromRgba(quint32(col.colorValue)), 10),
                                            col.name);
                a->setData(col.id);
            }
            QPointer<KanbanCard> self(this);
            const QAction *chosen = menu.exec(m_moveButton->mapToGlobal(QPoint(0, m_moveButton->height())));
            if (self && chosen) Q_EMIT moveRequested(chosen->data().toString());
        });
    }
}

QStringList KanbanCard::titleLines(int width) const {
    const int reserve = m_moveButton ? 24 : 0;
    return kanbanElideLines(m_look.title, kanbanTitleFont(), std::max(40, width - 2 * kCardPad - reserve), 2);
}

int KanbanCard::heightForWidth(int width) const {
    int h = kCardPad;
    if (!m_look.labelColors.isEmpty()) h += kLabelBarH + 8;
    h += int(titleLines(width).size()) * QFontMetrics(kanbanTitleFont()).lineSpacing();
    if (!m_look.excerpt.isEmpty()) h += 4 + QFontMetrics(kanbanSmallFont()).lineSpacing();
    h += 8 + kStatusH + kCardPad;
    return h;
}

void KanbanCard::resizeEvent(QResizeEvent *) {
    if (m_moveButton) m_moveButton->move(width() - m_moveButton->width() - 6, 6);
}

void KanbanCard::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_dragging) p.setOpacity(0.25);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -2);
    // A light shadow under the card.
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::withOpacity(Qt::black, 0.06));
    p.drawRoundedRect(box.translated(0, 1.5), kCardRadius, kCardRadius);
    p.setBrush(c.surfaceContainerLowest);
    p.setPen(QPen(m_look.redBorder ? AppTheme::withOpacity(QColor::fromRgba(0xFFEF4444), 0.5)
                                   : AppTheme::withOpacity(c.outlineVariant, 0.3),
                  1));
    p.drawRoundedRect(box, kCardRadius, kCardRadius);

    int y = kCardPad;
    const int x = kCardPad;
    if (!m_look.labelColors.isEmpty()) {
        int lx = x;
        for (const QColor &col : m_look.labelColors) {
            kanbanChip(p, QRect(lx, y, kLabelBarW, kLabelBarH), col, 3);
            lx += kLabelBarW + 4;
        }
        y += kLabelBarH + 8;
    }
    p.setFont(kanbanTitleFont());
    p.setPen(c.onSurface);
    const QFontMetrics tfm(kanbanTitleFont());
    for (const QString &line : titleLines(width())) {
        p.drawText(QPoint(x, y + tfm.ascent()), line);
        y += tfm.lineSpacing();
    }
    p.setFont(kanbanSmallFont());
    const QFontMetrics sfm(kanbanSmallFont());
    if (!m_look.excerpt.isEmpty()) {
        y += 4;
        p.setPen(c.onSurfaceVariant);
        p.drawText(QPoint(x, y + sfm.ascent()), sfm.elidedText(m_look.excerpt, Qt::ElideRight, width() - 2 * kCardPad));
        y += sfm.lineSpacing();
    }
    y += 8;
    const int mid = y + kStatusH / 2;
    kanbanChip(p, QRect(x, mid - 3, 6, 6), m_look.priorityColor, 3);
    p.setPen(m_look.priorityColor);
    p.drawText(QPoint(x + 10, mid + sfm.ascent() / 2 - 1), m_look.priority);

    int right = width() - kCardPad;
    if (!m_look.due.isEmpty()) {
        QColor fg = c.onSurfaceVariant, bg = c.surfaceContainerHigh;
        if (m_look.dueTone == KanbanCardLook::DueTone::overdue) fg = QColor::fromRgba(0xFFEF4444);
        if (m_look.dueTone == KanbanCardLook::DueTone::soon) fg = QColor::fromRgba(0xFFF59E0B);
        if (m_look.dueTone != KanbanCardLook::DueTone::neutral) bg = AppTheme::withOpacity(fg, 0.12);
        const int w = sfm.horizontalAdvance(m_look.due) + 28;
        const QRect chip(right - w, y, w, kStatusH);
        kanbanChip(p, chip, bg, 6);
        MaterialIcons::paint(p, QRectF(chip.left() + 6, chip.top() + 3, 14, 14), QStringLiteral("calendar_today"), fg);
        p.setPen(fg);
        p.drawText(QPoint(chip.left() + 22, mid + sfm.ascent() / 2 - 1), m_look.due);
        right = chip.left() - 8;
    }
    if (!m_look.checklist.isEmpty()) {
        const int w = sfm.horizontalAdvance(m_look.checklist);
        p.setPen(c.onSurfaceVariant);
        p.drawText(QPoint(right - w, mid + sfm.ascent() / 2 - 1), m_look.checklist);
        MaterialIcons::paint(p, QRectF(right - w - 17, mid - 7, 14, 14), QStringLiteral("checklist"), c.onSurfaceVariant);
    }
}

QPixmap KanbanCard::preview() const {
    const auto &c = AppTheme::colors();
    const QFontMetrics tfm(kanbanTitleFont());
    const QFontMetrics sfm(kanbanSmallFont());
    const QStringList lines = kanbanElideLines(m_look.title, kanbanTitleFont(), kPreviewWidth - 2 * kCardPad, 2);
    const int h = kCardPad + kStatusH + 4 + int(lines.size()) * tfm.lineSpacing() + kCardPad + 6;
    const qreal dpr = devicePixelRatioF();
    QPixmap pm(QSize(kPreviewWidth + 6, h) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(2, 1, kPreviewWidth - 2, h - 6);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::withOpacity(Qt::black, 0.18)); // a deeper shadow than a resting card
    p.drawRoundedRect(box.translated(1, 3), kCardRadius, kCardRadius);
    p.setBrush(c.surfaceContainerLowest);
    p.setPen(QPen(AppTheme::withOpacity(m_columnColor, 0.7), 2));
    p.drawRoundedRect(box, kCardRadius, kCardRadius);
    int y = kCardPad + 1;
    const int mid = y + kStatusH / 2;
    kanbanChip(p, QRect(kCardPad + 2, mid - 3, 6, 6), m_look.priorityColor, 3);
    p.setFont(kanbanSmallFont());
    p.setPen(m_look.priorityColor);
    p.drawText(QPoint(kCardPad + 12, mid + sfm.ascent() / 2 - 1), m_look.priority);
    y += kStatusH + 4;
    p.setFont(kanbanTitleFont());
    p.setPen(c.onSurface);
    for (const QString &line : lines) {
        p.drawText(QPoint(kCardPad + 2, y + tfm.ascent()), line);
        y += tfm.lineSpacing();
    }
    return pm;
}

void KanbanCard::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) m_pressAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void KanbanCard::mouseMoveEvent(QMouseEvent *event) {
    if (m_pressAt && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        const QPoint grab = *m_pressAt;
        m_pressAt.reset();
        startDrag(grab);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void KanbanCard::mouseReleaseEvent(QMouseEvent *event) {
    const bool tap = m_pressAt && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressAt.reset();
    if (tap) Q_EMIT tapped();
}

bool KanbanCard::anyDragging() { return g_kanbanDrags > 0; }

void KanbanCard::startDrag(const QPoint &grab) {
    QPointer<KanbanCard> self(this);
    auto *drag = new QDrag(this);
    drag->setMimeData(CardDragData{m_card.id}.toMime());
    drag->setPixmap(preview());
    drag->setHotSpot(QPoint(std::clamp(grab.x(), 0, kPreviewWidth - 1), std::clamp(grab.y(), 0, 40)));
    m_dragging = true;
    update();
    ++g_kanbanDrags;
    drag->exec(Qt::MoveAction);
    --g_kanbanDrags;
    if (!self) return;
    m_dragging = false;
    update();
}
