#include "presentation/screens/sftp_manager/sftp_drop_overlay.h"

#include <QEvent>
#include <QPainter>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/label.h"

SftpDropOverlay::SftpDropOverlay(QWidget *host, QWidget *over) : QWidget(host), m_over(over) {
    setObjectName(QStringLiteral("sftpDropOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    over->installEventFilter(this);
    hide();
}

void SftpDropOverlay::follow() {
    const QPoint topLeft = m_over->mapTo(parentWidget(), QPoint(0, 0));
    setGeometry(QRect(topLeft, m_over->size()));
}

void SftpDropOverlay::showWith(const QColor &color, double tint, const QString &icon, const QString &title, const QString &line) {
    m_color = color;
    m_tint = tint;
    m_icon = icon;
    m_title = title;
    m_line = line;
    follow();
    show();
    raise();
    update();
}

bool SftpDropOverlay::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_over && (event->type() == QEvent::Resize || event->type() == QEvent::Move) && isVisible()) follow();
    return QWidget::eventFilter(watched, event);
}

void SftpDropOverlay::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = rect();
    p.fillRect(r, AppTheme::withOpacity(m_color, m_tint));
    p.setPen(QPen(AppTheme::withOpacity(m_color, 0.5), 1.5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(r).adjusted(6, 6, -6, -6), 10, 10);
    const QPoint c = r.center();
    if (!m_icon.isEmpty()) MaterialIcons::paint(p, QRectF(c.x() - 20, c.y() - 62, 40, 40), m_icon, m_color);
    p.setPen(m_color);
    p.setFont(Kit::bodyFont(16, QFont::Bold));
    p.drawText(QRect(r.left(), c.y() - 18, r.width(), 24), Qt::AlignCenter, m_title);
    QFont mono(AppTheme::robotoMonoFamily());
    mono.setPixelSize(11);
    p.setFont(mono);
    p.drawText(QRect(r.left() + 8, c.y() + 10, r.width() - 16, 20), Qt::AlignCenter,
               QFontMetrics(mono).elidedText(m_line, Qt::ElideMiddle, r.width() - 16));
}
