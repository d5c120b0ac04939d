#include "presentation/screens/sql_editor/safety_chip.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/sql_editor/query_editor_core.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::withOpacity;

namespace {
constexpr int kIcon = 13;
constexpr int kChipPadX = 8;
constexpr int kChipPadY = 4;
constexpr int kGap = 4;
constexpr qreal kRadius = 8;

QFont chipFont() { return Kit::labelFont(Kit::pt(10), QFont::Bold); }
} // namespace

SafetyChip::SafetyChip(QWidget *parent) : SafetyChip(Spec{}, parent) {}

SafetyChip::SafetyChip(const Spec &spec, QWidget *parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSpec(spec);
}

void SafetyChip::setSpec(const Spec &spec) {
    m_spec = spec;
    setText(spec.label);
    setToolTip(spec.tooltip);
    setEnabled(spec.enabled);
    setCursor(spec.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateGeometry();
    update();
}

QSize SafetyChip::sizeHint() const {
    const QFontMetrics fm(chipFont());
    const int iconWidth = m_spec.icon.isEmpty() ? 0 : kIcon + kGap;
    return {kChipPadX * 2 + iconWidth + fm.horizontalAdvance(m_spec.label), kChipPadY * 2 + qMax(kIcon, fm.height())};
}

void SafetyChip::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool active = m_spec.active;
    QColor fg = active && m_spec.enabled ? m_spec.color : c.onSurfaceVariant;
    if (!m_spec.enabled) fg = withOpacity(c.onSurfaceVariant, 0.35);
    const QColor fill = active ? withOpacity(m_spec.color, 0.14) : QColor(Qt::transparent);
    const QColor border = active ? withOpacity(m_spec.color, 0.60) : withOpacity(c.outlineVariant, 0.40);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    p.fillPath(path, fill);
    p.setPen(QPen(border, 1));
    p.drawPath(path);
    int x = kChipPadX;
    if (!m_spec.icon.isEmpty()) {
        MaterialIcons::paint(p, QRectF(x, (height() - kIcon) / 2.0, kIcon, kIcon), m_spec.icon, fg);
        x += kIcon + kGap;
    }
    p.setFont(chipFont());
    p.setPen(fg);
    p.drawText(QRect(x, 0, width() - x - kChipPadX + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_spec.label);
}

namespace SqlEditorChips {

SafetyChip::Spec readOnly(const QueryEditorCore &core) {
    const bool on = core.isReadOnly();
    return {on,
            AccentColors::kAmber,
            on ? QStringLiteral("lock") : QStringLiteral("lock_open"),
            QStringLiteral("Read-Only"),
            on ? QStringLiteral("Koneksi READ-ONLY — hanya SELECT diizinkan. Klik untuk nonaktif.")
               : QStringLiteral("Aktifkan mode READ-ONLY (blokir tulis)."),
            true};
}

SafetyChip::Spec transaction(const QueryEditorCore &core) {
    const bool supported = core.transactionSupported();
    QString tooltip;
    if (!supported)
        tooltip = QStringLiteral("Engine ") + core.transactionEngine() + QStringLiteral(" tidak mendukung transaksi manual.");
    else if (core.transactionMode())
        tooltip = QStringLiteral("Mode transaksi ON — run akan BEGIN tanpa auto-commit.");
    else
        tooltip = QStringLiteral("Aktifkan mode transaksi (manual commit/rollback).");
    return {core.transactionMode(),
            AppTheme::colors().tertiary,
            QStringLiteral("account_balance"),
            QStringLiteral("Transaction"),
            tooltip,
            supported};
}

SafetyChip::Spec commit() {
    return {true, AccentColors::kGreen, QStringLiteral("check"), QStringLiteral("Commit"), QStringLiteral("COMMIT transaksi"),
            true};
}

SafetyChip::Spec rollback() {
    return {
        true, AppTheme::colors().error, QStringLiteral("undo"), QStringLiteral("Rollback"), QStringLiteral("ROLLBACK transaksi"),
        true};
}

} // namespace SqlEditorChips
