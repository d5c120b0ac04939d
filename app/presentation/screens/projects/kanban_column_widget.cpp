#include "presentation/screens/projects/kanban_column_widget.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/projects/kanban_card.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

KanbanDropTarget::KanbanDropTarget(Kind kind, int slot, const QColor &color, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_slot(slot), m_color(color), m_anim(new QPropertyAnimation(this, "hover", this)) {
    setObjectName(kind == Kind::slot ? QStringLiteral("kanbanDropSlot") : QStringLiteral("kanbanDropZone"));
    setAcceptDrops(true);
    m_anim->setDuration(kind == Kind::slot ? 120 : 150);
    setFixedHeight(idleHeight());
}

void KanbanDropTarget::setHover(qreal h) {
    m_hover = h;
    setFixedHeight(idleHeight() + qRound((hoverHeight() - idleHeight()) * h));
    update();
}

void KanbanDropTarget::setHovered(bool on) {
    if (m_hovered == on) return;
    m_hovered = on;
    m_anim->stop();
    m_anim->setStartValue(m_hover);
    m_anim->setEndValue(on ? 1.0 : 0.0);
    m_anim->start();
}

QString KanbanDropTarget::text() const {
    if (m_kind == Kind::slot) return m_hovered ? AppStrings::of(QStringLiteral("projdet_place_here")) : QString();
    return AppStrings::of(m_hovered ? QStringLiteral("projdet_release_here") : QStringLiteral("projdet_drop_card_here"));
}

QSize KanbanDropTarget::sizeHint() const { return {200, height()}; }

void KanbanDropTarget::dragEnterEvent(QDragEnterEvent *event) {
    if (!CardDragData::from(event->mimeData())) return event->ignore();
    event->acceptProposedAction();
    setHovered(true);
}

void KanbanDropTarget::dragMoveEvent(QDragMoveEvent *event) {
    if (CardDragData::from(event->mimeData())) event->acceptProposedAction();
}

void KanbanDropTarget::dragLeaveEvent(QDragLeaveEvent *) { setHovered(false); }

void KanbanDropTarget::dropEvent(QDropEvent *event) {
    const auto data = CardDragData::from(event->mimeData());
    setHovered(false);
    if (!data) return event->ignore();
    event->acceptProposedAction();
    Q_EMIT dropped(data->id, m_slot);
}

void KanbanDropTarget::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal h = m_hover;
    if (m_kind == Kind::slot) {
        if (h <= 0.01) return;
        const QRectF r = QRectF(rect()).adjusted(1, 3, -1, -3);
        p.setOpacity(h);
        p.setBrush(AppTheme::withOpacity(m_color, 0.12));
        p.setPen(QPen(AppTheme::withOpacity(m_color, 0.5), 2));
        p.drawRoundedRect(r, 8, 8);
        if (r.height() > 24) {
            p.setPen(m_color);
            p.setFont(Kit::bodyFont(12, QFont::DemiBold));
            const QString t = AppStrings::of(QStringLiteral("projdet_place_here"));
            const int tw = p.fontMetrics().horizontalAdvance(t) + 18;
            const QRectF ir(r.center().x() - tw / 2.0, r.center().y() - 7, 14, 14);
            MaterialIcons::paint(p, ir, QStringLiteral("arrow_downward"), m_color);
            p.drawText(QRectF(ir.right() + 4, r.top(), tw, r.height()), Qt::AlignVCenter | Qt::AlignLeft, t);
        }
        return;
    }
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -5);
    const QColor fill = h > 0.5 ? AppTheme::withOpacity(m_color, 0.10) : c.surfaceContainer;
    p.setBrush(fill);
    p.setPen(h > 0.5 ? QPen(AppTheme::withOpacity(m_color, 0.5), 2) : QPen(AppTheme::withOpacity(c.outlineVariant, 0.5), 1));
    p.drawRoundedRect(r, 12, 12);
    p.setPen(h > 0.5 ? m_color : AppTheme::withOpacity(c.onSurfaceVariant, 0.6));
    p.setFont(Kit::bodyFont(12));
    p.drawText(r, Qt::AlignCenter, text());
}

KanbanPageDots::KanbanPageDots(int index, int count, const QColor &color, QWidget *parent)
    : QWidget(parent), m_index(index), m_count(count), m_color(color) {
    setObjectName(QStringLiteral("kanbanPageDots"));
    setFixedHeight(13);
}

QList<int> KanbanPageDots::barWidths() const {
    QList<int> out;
    for (int i = 0; i < m_count; ++i) out << (i == m_index ? 16 : 6);
    return out;
}

QSize KanbanPageDots::sizeHint() const { return {m_count * 10 + 10, 13}; }

void KanbanPageDots::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QList<int> widths = barWidths();
    int total = 0;
    for (int w : widths) total += w + 4;
    int x = (width() - total) / 2 + 2;
    for (int i = 0; i < widths.size(); ++i) {
        p.setBrush(i == m_index ? m_color : AppTheme::colors().outline);
        p.drawRoundedRect(QRectF(x, 4, widths[i], 5), 2.5, 2.5);
        x += widths[i] + 4;
    }
}

KanbanColumnWidget::KanbanColumnWidget(Inputs inputs, QWidget *parent)
    : QWidget(parent), m_in(std::move(inputs)), m_color(QColor::fromRgba(quint32(m_in.column.colorValue))) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("kanbanColumn_") + m_in.column.id);
    setFixedWidth(m_in.paged ? std::max(200, m_in.windowWidth - 24) : 280);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(1, 1, 1, 8);
    v->setSpacing(0);

    // Header band.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("kanbanColumnHeader"));
    header->setFixedHeight(48);
    header->setAttribute(Qt::WA_StyledBackground);
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(14, 0, 6, 0);
    h->setSpacing(8);
    auto *dot = new QWidget(header);
    dot->setFixedSize(10, 10);
    dot->setStyleSheet(QStringLiteral("background:%1;border-radius:5px;").arg(AppTheme::css(m_color)));
    h->addWidget(dot);
    auto *name = Kit::styled(new ElidedLabel(m_in.column.name, header), c.onSurface, 14, QFont::Bold);
    name->setObjectName(QStringLiteral("kanbanColumnName"));
    h->addWidget(name, 1);
    auto *count = Kit::badge(countText(), m_color, 11, QFont::DemiBold, {.tint = 0.15, .radius = 9, .padY = 1, .padX = 7}, header);
    count->setObjectName(QStringLiteral("kanbanColumnCount"));
    h->addWidget(count, 0, Qt::AlignVCenter);
    m_menu = new QToolButton(header);
    m_menu->setObjectName(QStringLiteral("kanbanColumnMenu"));
    m_menu->setAutoRaise(true);
    m_menu->setIcon(MaterialIcons::icon(QStringLiteral("more_vert"), c.onSurfaceVariant, 18));
    m_menu->setCursor(Qt::PointingHandCursor);
    connect(m_menu, &QToolButton::clicked, this, [this] {
        const auto &cc = AppTheme::colors();
        QMenu menu(this);
        menu.setStyleSheet(QStringLiteral("QMenu::item { min-height: 40px; padding: 4px 16px 4px 8px; }"));
        QAction *rename = menu.addAction(MaterialIcons::icon(QStringLiteral("edit"), cc.onSurface, 18), QStringLiteral("Rename"));
        rename->setData(QStringLiteral("edit"));
        QAction *del = menu.addAction(MaterialIcons::icon(QStringLiteral("delete"), QColor::fromRgba(0xFFEF4444), 18),
                                      AppStrings::of(QStringLiteral("projdet_delete_column")));
        del->setData(QStringLiteral("delete"));
        const QAction *chosen = menu.exec(m_menu->mapToGlobal(QPoint(0, m_menu->height())));
        if (!chosen) return;
        if (chosen->data() == QStringLiteral("edit")) Q_EMIT renameRequested();
        if (chosen->data() == QStringLiteral("delete")) Q_EMIT deleteRequested();
    });
    h->addWidget(m_menu);
    header->setStyleSheet(QStringLiteral("#kanbanColumnHeader { background:%1; border-top-left-radius:15px; "
                                         "border-top-right-radius:15px; border-bottom:1px solid %2; }")
                              .arg(AppTheme::css(AppTheme::withOpacity(m_color, 0.10)), AppTheme::css(AppTheme::withOpacity(m_color, 0.30))));
    v->addWidget(header);

    if (m_in.paged && m_in.count >= 2) {
        m_dots = new KanbanPageDots(m_in.index, m_in.count, m_color, this);
        v->addSpacing(6);
        v->addWidget(m_dots);
    }

    // The cards with their slots.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("kanbanCardList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *list = new QWidget;
    auto *lv = new QVBoxLayout(list);
    lv->setContentsMargins(10, 8, 10, 4);
    lv->setSpacing(0);
    QList<KanbanColumn> others;
    for (const KanbanColumn &col : m_in.columns)
        if (col.id != m_in.column.id) others << col;
    auto addTarget = [&](KanbanDropTarget::Kind kind, int slot) {
        auto *t = new KanbanDropTarget(kind, slot, m_color, list);
        connect(t, &KanbanDropTarget::dropped, this, &KanbanColumnWidget::dropOnSlot);
        m_targets << t;
        lv->addWidget(t);
    };
    if (m_in.cards.isEmpty()) {
        addTarget(KanbanDropTarget::Kind::zone, 0);
    } else {
        for (int i = 0; i < m_in.cards.size(); ++i) {
            addTarget(KanbanDropTarget::Kind::slot, i);
            const TaskItem card = m_in.cards[i];
            auto *view = new KanbanCard(card, m_color, others, list);
            connect(view, &KanbanCard::tapped, this, [this, card] { Q_EMIT openRequested(card); });
            connect(view, &KanbanCard::moveRequested, this,
                    [this, id = card.id](const QString &columnId) { Q_EMIT moveRequested(id, columnId, 9999); });
            m_cards << view;
            lv->addWidget(view);
        }
        addTarget(KanbanDropTarget::Kind::slot, int(m_in.cards.size()));
    }
    lv->addStretch(1);
    scroll->setWidget(list);
    const int maxList = m_in.paged ? int(m_in.windowHeight * 0.65) : 560;
    scroll->setMaximumHeight(std::max(120, maxList));
    int want = 12;
    for (int i = 0; i < lv->count(); ++i)
        if (QWidget *w = lv->itemAt(i)->widget()) want += w->hasHeightForWidth() ? w->heightForWidth(width() - 22) : w->height();
    scroll->setMinimumHeight(std::min(want, scroll->maximumHeight()));
    v->addWidget(scroll);

    // Add card.
    m_addCard = new QPushButton(MaterialIcons::icon(QStringLiteral("add"), m_color, 16),
                                AppStrings::of(QStringLiteral("projdet_add_card")), this);
    m_addCard->setObjectName(QStringLiteral("kanbanAddCard"));
    m_addCard->setCursor(Qt::PointingHandCursor);
    m_addCard->setFixedHeight(38);
    m_addCard->setStyleSheet(QStringLiteral("QPushButton { color:%1; background:%2; border:none; border-radius:10px; font-weight:600; }"
                                            "QPushButton:hover { background:%3; }")
                                 .arg(AppTheme::css(m_color), AppTheme::css(AppTheme::withOpacity(m_color, 0.06)),
                                      AppTheme::css(AppTheme::withOpacity(m_color, 0.12))));
    connect(m_addCard, &QPushButton::clicked, this, &KanbanColumnWidget::addCardRequested);
    auto *addRow = new QHBoxLayout;
    addRow->setContentsMargins(10, 4, 10, 0);
    addRow->addWidget(m_addCard);
    v->addLayout(addRow);
    v->addStretch(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
}

QString KanbanColumnWidget::countText() const { return QString::number(m_in.cards.size()); }

void KanbanColumnWidget::dropOnSlot(const QString &cardId, int slot) {
    int position = slot;
    for (int i = 0; i < m_in.cards.size(); ++i)
        if (m_in.cards[i].id == cardId && i < slot) position = slot - 1;
    Q_EMIT moveRequested(cardId, m_in.column.id, position);
}

void KanbanColumnWidget::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(c.surfaceContainerLow);
    p.setPen(QPen(AppTheme::withOpacity(c.outlineVariant, 0.4), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}
