#include "presentation/screens/rest_client/rest_client_style.h"

#include <QHash>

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
