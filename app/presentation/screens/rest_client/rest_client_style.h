#pragma once
// The REST client's fixed colours and the method look shared by its tab bar, URL row and lists.
#include <QColor>
#include <QString>

namespace RestStyle {
// The screen's accent (the Send button, the strip's underline, Download).
inline const QColor kAccent{0xFF, 0x6C, 0x37};
inline const QColor kGreen{0x10, 0xB9, 0x81};
inline const QColor kAmber{0xF5, 0x9E, 0x0B};
inline const QColor kBlue{0x3B, 0x82, 0xF6};
// By exact, case-sensitive name: GET green, POST orange, PUT blue, PATCH violet, DELETE red,
// HEAD cyan, OPTIONS pink, anything else grey.
QColor methodColor(const QString &method);
// The first three characters of a longer method (DEL, OPT), else the method itself.
QString methodBadgeText(const QString &method);
} // namespace RestStyle

namespace RestStyle {
// The outlined text field of the REST client's dialogs.
QString fieldStyle();
// The drop-down of the REST client's dialogs.
QString comboStyle();
} // namespace RestStyle
