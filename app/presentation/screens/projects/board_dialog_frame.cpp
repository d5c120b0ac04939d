#include "presentation/screens/projects/board_dialog_frame.h"

#include <QEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"

BoardDialogFrame::BoardDialogFrame(QWidget *host, int maxWidth, int maxHeight, const QString &objectName)
    : ModalOverlay(host), m_maxWidth(maxWidth), m_maxHeight(maxHeight) {
    const auto &c = AppTheme::colors();
    setObjectName(objectName);
    // The dialog lies over the window: it goes with the board that opened it.
    if (host && host != window()) connect(host, &QObject::destroyed, this, &QWidget::close);
    m_card = new QWidget;
    m_card->setObjectName(QStringLiteral("boardDialogCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(QStringLiteral("#boardDialogCard { background: %1; border-radius: 16px; border: 1px solid %2; }")
                              .arg(AppTheme::css(c.surfaceContainerHigh), AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.5))));
    m_outer = new QVBoxLayout(m_card);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    auto *headerHost = new QWidget(m_card);
    m_header = new QHBoxLayout(headerHost);
    m_header->setContentsMargins(20, 14, 12, 12);
    m_header->setSpacing(8);
    m_outer->addWidget(headerHost);
    m_outer->addWidget(Kit::divider(m_card));
    auto *scroll = new QScrollArea(m_card);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_bodyHost = new QWidget;
    auto *column = new QVBoxLayout(m_bodyHost);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(0);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(10);
    column->addLayout(m_body);
    column->addStretch(1);
    scroll->setWidget(m_bodyHost);
    m_scroll = scroll;
    m_bodyHost->installEventFilter(this);
    m_outer->addWidget(scroll, 1);
    setPanel(m_card);
}

void BoardDialogFrame::finishHeader() {
    m_close = Kit::iconButton(QStringLiteral("close"), AppTheme::colors().onSurfaceVariant, QString(), 20, m_card);
    m_close->setObjectName(QStringLiteral("boardDialogClose"));
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    m_header->addWidget(m_close);
}

QHBoxLayout *BoardDialogFrame::footer() {
    if (m_footer) return m_footer;
    m_outer->addWidget(Kit::divider(m_card));
    m_footerHost = new QWidget(m_card);
    m_footer = new QHBoxLayout(m_footerHost);
    m_footer->setContentsMargins(16, 10, 16, 12);
    m_footer->setSpacing(8);
    m_outer->addWidget(m_footerHost);
    return m_footer;
}

QRect BoardDialogFrame::panelGeometry(const QRect &area) const {
    const int width = qMin(m_maxWidth, area.width() - 32);
    const int bodyWidth = width - 40;
    const int body = m_bodyHost->hasHeightForWidth() ? m_bodyHost->heightForWidth(bodyWidth) : m_bodyHost->sizeHint().height();
    const QLayoutItem *scrollItem = m_outer->itemAt(m_outer->indexOf(m_scroll));
    const int chrome = m_card->sizeHint().height() - (scrollItem ? scrollItem->sizeHint().height() : 0);
    const int height = std::min({chrome + body + 4, m_maxHeight, area.height() - 32});
    return QRect(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width, height);
}

bool BoardDialogFrame::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_bodyHost && event->type() == QEvent::LayoutRequest) QTimer::singleShot(0, this, [this] { relayout(); });
    return ModalOverlay::eventFilter(watched, event);
}
