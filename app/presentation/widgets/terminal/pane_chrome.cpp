#include "presentation/widgets/terminal/pane_chrome.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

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

QPixmap paintDragChip(const DragChip &chip, qreal dpr) {
    const QRectF box(chip.margin, chip.box);
    const QSizeF full(chip.box.width() + 2 * chip.margin.x(), chip.box.height() + 2 * chip.margin.y());
    QPixmap pixmap((full * dpr).toSize());
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 6; i > 0; --i) { // soft, 3 px down
        QPainterPath shade;
        shade.addRoundedRect(box.adjusted(-i, -i + 3, i, i + 3), 8 + i, 8 + i);
        p.fillPath(shade, AppTheme::withOpacity(chip.shadow, chip.shadow.alphaF() / 6));
    }
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    p.fillPath(path, chip.fill);
    const double iconTop = box.top() + (box.height() - chip.iconSize) / 2;
    MaterialIcons::paint(p, QRectF(box.left() + 8, iconTop, chip.iconSize, chip.iconSize), chip.icon, Qt::white);
    p.setPen(Qt::white);
    const QFont &f = chip.font;
    p.setFont(f);
    const QRectF text = box.adjusted(chip.iconSize + 14, 0, -8, 0);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(f).elidedText(chip.label, Qt::ElideRight, int(text.width())));
    return pixmap;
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
