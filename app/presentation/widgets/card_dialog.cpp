#include "presentation/widgets/card_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::css;
using AppTheme::withOpacity;

CardDialog::CardDialog(QWidget *host, int width, const QString &objectName) : ModalOverlay(host), m_width(width) {
    const auto &c = AppTheme::colors();
    setObjectName(objectName);
    m_card = new QWidget;
    m_card->setObjectName(QStringLiteral("dialogCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(QStringLiteral("#dialogCard { background: %1; border-radius: 16px; border: 1px solid %2; }")
                              .arg(css(c.surfaceContainerHigh), css(withOpacity(c.outlineVariant, 0.5))));
    m_outer = new QVBoxLayout(m_card);
    m_outer->setContentsMargins(22, 20, 22, 16);
    m_outer->setSpacing(14);
    auto *scroll = new QScrollArea(m_card);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(12);
    bodyColumn->addLayout(m_content);
    bodyColumn->addStretch();
    scroll->setWidget(body);
    m_scroll = scroll;
    m_body = body;
    // The card follows its content: fields, previews and error boxes come and go.
    body->installEventFilter(this);
    m_outer->addWidget(scroll, 1);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    m_actions->addStretch();
    m_outer->addLayout(m_actions);
    setPanel(m_card);
}

QHBoxLayout *CardDialog::setTitle(const QString &icon, const QString &title, const QColor &color) {
    const auto &c = AppTheme::colors();
    const QColor col = color.isValid() ? color : c.onSurface;
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    if (!icon.isEmpty()) row->addWidget(Kit::iconLabel(icon, color.isValid() ? color : c.primary, 22, m_card));
    auto *t = Kit::label(title, col, Kit::pt(12.5), 700, m_card);
    t->setObjectName(QStringLiteral("dialogTitle"));
    t->setWordWrap(true);
    row->addWidget(t, 1);
    m_outer->insertLayout(0, row);
    return row;
}

QLabel *CardDialog::addTintedBox(const QString &text, const QColor &color, const QString &icon) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("tintedBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#tintedBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(css(withOpacity(color, 0.10)), css(withOpacity(color, 0.30))));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    if (!icon.isEmpty()) row->addWidget(Kit::iconLabel(icon, color, 18, box), 0, Qt::AlignTop);
    auto *l = Kit::label(text, c.onSurface, Kit::pt(9.5), 400, box);
    l->setObjectName(QStringLiteral("dialogMessage"));
    l->setWordWrap(true);
    row->addWidget(l, 1);
    m_content->addWidget(box);
    return l;
}

QRect CardDialog::panelGeometry(const QRect &area) const {
    int width = m_widthRule ? m_widthRule(area.width()) : m_width;
    width = qMin(width, area.width() - 24);
    int height;
    if (m_fixedHeightFraction > 0) {
        height = int(area.height() * m_fixedHeightFraction);
    } else if (m_steadyHeight > 0) {
        height = qMin(m_steadyHeight, int(area.height() * m_heightFraction));
    } else {
        const int bodyWidth = width - m_outer->contentsMargins().left() - m_outer->contentsMargins().right();
        const int body = m_body->hasHeightForWidth() ? m_body->heightForWidth(bodyWidth) : m_body->sizeHint().height();
        // The scroll area's share as the card's layout counts it (its own size hint can be 0
        // while the layout reserves its minimum size).
        const QLayoutItem *scrollItem = m_outer->itemAt(m_outer->indexOf(m_scroll));
        const int chrome = m_card->sizeHint().height() - (scrollItem ? scrollItem->sizeHint().height() : 0);
        height = qMin(chrome + body + 6, int(area.height() * m_heightFraction));
    }
    return QRect(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width, height);
}

QPushButton *CardDialog::defaultButton() const {
    if (QPushButton *marked = ModalOverlay::defaultButton()) return marked;
    for (int i = m_actions->count() - 1; i >= 0; --i)
        if (auto *b = qobject_cast<QPushButton *>(m_actions->itemAt(i)->widget()); b && b->isVisible() && b->isEnabled())
            return b;
    return nullptr;
}

bool CardDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_body && event->type() == QEvent::LayoutRequest) QTimer::singleShot(0, this, [this] { relayout(); });
    return ModalOverlay::eventFilter(watched, event);
}
