#include "presentation/widgets/terminal/pane_chrome.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"

namespace PaneChrome {

void paintZone(QPainter &p, const QRect &zone, const QRect &bounds, const QColor &accent, const QString &label,
               const QFont &font, QSizeF padding, double level) {
    if (level <= 0) return;
    p.fillRect(zone, AppTheme::withOpacity(accent, 0.25 * level));
    p.setPen(QPen(AppTheme::withOpacity(accent, level), 2));
    p.drawRect(QRectF(zone).adjusted(1, 1, -1, -1));
    const QFontMetrics fm(font);
    QRectF chip(0, 0, fm.horizontalAdvance(label) + 2 * padding.width(), fm.height() + 2 * padding.height());
    chip.moveCenter(QRectF(zone).center());
    // A side zone is narrower than its label: keep the label inside the pane.
    if (chip.left() < bounds.left() + 4) chip.moveLeft(bounds.left() + 4);
    if (chip.right() > bounds.right() - 4) chip.moveRight(bounds.right() - 4);
    QPainterPath path;
    path.addRoundedRect(chip, 8, 8);
    p.fillPath(path, AppTheme::withOpacity(accent, 0.85 * level));
    p.setFont(font);
    p.setPen(AppTheme::withOpacity(Qt::white, level));
    p.drawText(chip, Qt::AlignCenter, label);
}

void HeaderTint::setFaint(bool faint) {
    m_faint = faint;
    update();
}

void HeaderTint::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), AppTheme::withOpacity(m_accent, m_faint ? 0.05 : 0.12));
    p.fillRect(QRect(0, height() - 1, width(), 1), AppTheme::withOpacity(m_accent, m_faint ? 0.15 : 0.35));
}

void DragPlaceholder::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), m_fill);
    MaterialIcons::paint(p, QRectF(QPointF(width() / 2.0 - 18, height() / 2.0 - 18), QSizeF(36, 36)), m_icon, m_iconColor);
}

void BorderFrame::setBorder(QColor color) {
    if (color.isValid()) m_border = color;
    m_fade.setOn(color.isValid());
}

void BorderFrame::paintEvent(QPaintEvent *) {
    if (m_fade.level() <= 0 || !m_border.isValid()) return;
    QPainter p(this);
    p.setPen(QPen(AppTheme::withOpacity(m_border, m_border.alphaF() * m_fade.level()), 2));
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

} // namespace PaneChrome
