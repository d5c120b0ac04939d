#include "utils/fenced_text.h"

#include <QRegularExpression>

QList<FencedPart> splitFenced(const QString &text, const QRegularExpression &fence) {
    QList<FencedPart> parts;
    qsizetype at = 0;
    auto it = fence.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() > at) parts.append({text.mid(at, m.capturedStart() - at), false, {}});
        parts.append({m.captured(2), true, m.captured(1)});
        at = m.capturedEnd();
    }
    if (at < text.size()) parts.append({text.mid(at), false, {}});
    if (parts.isEmpty()) parts.append({text, false, {}});
    return parts;
}
