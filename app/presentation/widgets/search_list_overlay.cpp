#include "presentation/widgets/search_list_overlay.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

SearchListRow::SearchListRow(std::function<void()> onTap, QWidget *parent) : QFrame(parent), m_onTap(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
}

void SearchListRow::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) m_onTap();
}

SearchListOverlay::SearchListOverlay(QWidget *window) : QWidget(window ? window->window() : nullptr) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
}

SearchListOverlay::Parts SearchListOverlay::buildPanel(const QPalette &colors, const QString &name, const QString &icon,
                                                      const QString &title, const QString &count, const QString &searchHint) {
    const QColor primary = colors.color(QPalette::Highlight);
    const QColor muted = colors.color(QPalette::PlaceholderText);
    Parts parts;
    m_panel = new QFrame(this);
    m_panel->setObjectName(name + QStringLiteral("Panel"));
    m_panel->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 12px; }")
                               .arg(m_panel->objectName(), colors.color(QPalette::Window).name()));
    auto *col = new QVBoxLayout(m_panel);
    col->setContentsMargins(0, 0, 0, 8); // keeps the rounded bottom corners clear of the list
    col->setSpacing(0);

    auto *header = new QWidget(m_panel);
    auto *hrow = new QHBoxLayout(header);
    hrow->setContentsMargins(16, 14, 8, 10);
    hrow->setSpacing(8);
    hrow->addWidget(Kit::iconLabel(icon, primary, 18, header));
    auto *titleLabel = new ElidedLabel(title, header);
    titleLabel->setFont(Kit::font(QFont(), Kit::pt(14), QFont::Bold));
    hrow->addWidget(titleLabel);
    parts.count = new QLabel(count, header);
    parts.count->setFont(Kit::font(QFont(), Kit::pt(11)));
    parts.count->setStyleSheet(QStringLiteral("color: %1;").arg(muted.name()));
    hrow->addWidget(parts.count);
    hrow->addStretch(1);
    auto *closeButton = new QPushButton(MaterialIcons::glyph(QStringLiteral("close")), header);
    closeButton->setFont(MaterialIcons::font(18));
    closeButton->setFlat(true);
    closeButton->setCursor(Qt::PointingHandCursor);
    closeButton->setObjectName(name + QStringLiteral("Close"));
    connect(closeButton, &QPushButton::clicked, this, &SearchListOverlay::dismiss);
    hrow->addWidget(closeButton);
    col->addWidget(header);

    auto *searchBox = new QWidget(m_panel);
    auto *srow = new QHBoxLayout(searchBox);
    srow->setContentsMargins(16, 0, 16, 10);
    parts.search = new QLineEdit(searchBox);
    parts.search->setPlaceholderText(searchHint);
    parts.search->setClearButtonEnabled(true);
    parts.search->addAction(MaterialIcons::icon(QStringLiteral("search"), muted, 16), QLineEdit::LeadingPosition);
    srow->addWidget(parts.search);
    col->addWidget(searchBox);

    m_scroll = new QScrollArea(m_panel);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_listHost = new QWidget(m_scroll);
    parts.list = new QVBoxLayout(m_listHost);
    parts.list->setContentsMargins(0, 0, 0, 0);
    parts.list->setSpacing(0);
    m_scroll->setWidget(m_listHost);
    col->addWidget(m_scroll);

    parts.empty = new QLabel(m_panel);
    parts.empty->setAlignment(Qt::AlignCenter);
    parts.empty->setWordWrap(true);
    parts.empty->setStyleSheet(QStringLiteral("color: %1; padding: 24px;").arg(muted.name()));
    col->addWidget(parts.empty);
    return parts;
}

void SearchListOverlay::startOverlay(QWidget *focus) {
    if (parentWidget()) {
        parentWidget()->installEventFilter(this);
        setGeometry(parentWidget()->rect());
    }
    place();
    show();
    raise();
    if (focus) focus->setFocus();
}

void SearchListOverlay::place() {
    if (!m_panel || !m_panel->layout()) return;
    const QWidget *host = parentWidget();
    const QSize area = host ? host->size() : size();
    const int width = std::max(0, std::min(480, area.width() - 48));
    const int maxHeight = std::max(0, std::min(540, area.height() - 128));
    const QMargins margins = m_panel->layout()->contentsMargins();
    int chrome = margins.top() + margins.bottom();
    for (int i = 0; i < m_panel->layout()->count(); ++i) {
        QWidget *w = m_panel->layout()->itemAt(i)->widget();
        if (w && w != m_scroll && !w->isHidden()) chrome += w->sizeHint().height();
    }
    if (m_scroll && !m_scroll->isHidden() && m_listHost) {
        const int content = m_listHost->sizeHint().height();
        m_scroll->setFixedHeight(std::max(0, std::min(content, maxHeight - chrome)));
        chrome += m_scroll->height();
    }
    const int height = std::min(chrome, maxHeight);
    m_panel->setFixedSize(width, height);
    m_panel->move((area.width() - width) / 2, std::max(64, (area.height() - height) / 2));
}

bool SearchListOverlay::endOverlay() {
    if (m_ended) return false;
    m_ended = true;
    hide();
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    deleteLater();
    return true;
}

void SearchListOverlay::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, int(0.35 * 255)));
}

void SearchListOverlay::mousePressEvent(QMouseEvent *event) {
    if (m_panel && !m_panel->geometry().contains(event->position().toPoint())) dismiss();
}

void SearchListOverlay::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SearchListOverlay::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        place();
    }
    return QWidget::eventFilter(watched, event);
}
