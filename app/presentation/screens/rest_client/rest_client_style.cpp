#include "presentation/screens/rest_client/rest_client_style.h"

#include <QHash>

#include "core/theme/app_theme.h"

QColor RestStyle::methodColor(const QString &method) {
    static const QHash<QString, QRgb> table = {
        {QStringLiteral("GET"), 0x0CBB52},   {QStringLiteral("POST"), 0xFFA41C}, {QStringLiteral("PUT"), 0x1098F7},
        {QStringLiteral("PATCH"), 0x8B5CF6}, {QStringLiteral("DELETE"), 0xFF4747}, {QStringLiteral("HEAD"), 0x00B8D9},
        {QStringLiteral("OPTIONS"), 0xEC4899},
    };
    return QColor::fromRgb(table.value(method, 0x6B7785));
}

QString RestStyle::methodBadgeText(const QString &method) {
    return method.size() > 3 ? method.left(3) : method;
}

QString RestStyle::fieldStyle() {
    const auto &c = AppTheme::colors();
    return QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 8px; padding: 6px 8px; color: %3; }"
                          "QLineEdit:focus { border-color: %4; }")
        .arg(AppTheme::css(c.surfaceContainer), AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.8)),
             AppTheme::css(c.onSurface), AppTheme::css(kAccent));
}

QString RestStyle::comboStyle() {
    const auto &c = AppTheme::colors();
    return QStringLiteral("QComboBox { background: %1; border: 1px solid %2; border-radius: 8px; padding: 5px 8px; color: %3; }")
        .arg(AppTheme::css(c.surfaceContainer), AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.8)),
             AppTheme::css(c.onSurface));
}
