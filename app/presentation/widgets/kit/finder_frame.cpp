#include "presentation/widgets/kit/finder_frame.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"

FinderFrame::FinderFrame(const Look &look, QWidget *parent) : QWidget(parent), m_look(look) {
    const auto &c = AppTheme::colors();
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, m_look.accentLine ? 2 : 0, 0, 0);
    m_column->setSpacing(0);

    auto *search = new QWidget(this);
    m_searchRow = new QHBoxLayout(search);
    m_searchRow->setContentsMargins(m_look.searchMargins);
    m_searchRow->setSpacing(10);
    m_searchRow->addWidget(Kit::iconLabel(m_look.icon, m_look.iconColor, m_look.iconSize, search));
    m_field = new QLineEdit(search);
    m_field->setFrame(false);
    QFont f = m_field->font();
    f.setPixelSize(m_look.fieldPixelSize);
    m_field->setFont(f);
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }").arg(AppTheme::css(c.onSurface)));
    m_searchRow->addWidget(m_field, 1);
    m_column->addWidget(search);
    m_column->addWidget(Kit::divider(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_column->addWidget(m_scroll, 1);
}

void FinderFrame::setList(QWidget *list) {
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(list);
    if (old) old->deleteLater();
}

void FinderFrame::setFooter(QWidget *footer) {
    if (m_look.footerDivider) m_column->addWidget(Kit::divider(this));
    footer->setParent(this);
    m_column->addWidget(footer);
}

void FinderFrame::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_look.radius, m_look.radius);
    p.fillPath(path, c.surface);
    p.setPen(QPen(c.outlineVariant, 1));
    p.drawPath(path);
    if (!m_look.accentLine) return;
    p.setClipPath(path);
    QLinearGradient g(rect().topLeft(), rect().topRight());
    g.setColorAt(0, QColor(0x6366F1));
    g.setColorAt(0.5, QColor(0x8B5CF6));
    g.setColorAt(1, QColor(0x0EA5E9));
    p.fillRect(QRect(0, 0, width(), 2), g);
}
