#include "presentation/widgets/sheet_handle.h"

#include <QMouseEvent>
#include <QPainter>

#include "core/theme/app_theme.h"
#include "presentation/widgets/overlay_panel.h"

SheetHandle::SheetHandle(OverlayPanel *sheet, qreal minFraction, qreal maxFraction, QWidget *parent)
    : QWidget(parent), m_sheet(sheet), m_min(minFraction), m_max(maxFraction) {
    setCursor(Qt::SizeVerCursor);
    setFixedHeight(20);
}

void SheetHandle::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::withOpacity(AppTheme::colors().onSurfaceVariant, 0.4));
    p.drawRoundedRect(QRectF(width() / 2.0 - 18, 8, 36, 4), 2, 2);
}

void SheetHandle::mousePressEvent(QMouseEvent *event) {
    m_startFraction = m_sheet->heightFraction();
    m_startY = event->globalPosition().y();
}

void SheetHandle::mouseMoveEvent(QMouseEvent *event) {
    const int windowHeight = m_sheet->height();
    if (windowHeight <= 0) return;
    const qreal delta = (m_startY - event->globalPosition().y()) / windowHeight;
    m_sheet->setHeightFraction(std::clamp(m_startFraction + delta, m_min, m_max));
}
