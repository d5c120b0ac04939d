#include "presentation/screens/vibe_session/vibe_preview_address.h"

#include <QRegularExpression>

namespace VibePreviewAddress {

QString normalize(const QString &address) {
    QString s = address.trimmed();
    if (s.isEmpty()) return s;
    static const QRegularExpression slashesFirst(QStringLiteral("^(https?)//+:"), QRegularExpression::CaseInsensitiveOption);
    s.replace(slashesFirst, QStringLiteral("\\1://"));
    if (s.startsWith(QLatin1String("://"))) s.prepend(QStringLiteral("https"));
    static const QRegularExpression hasScheme(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*://"));
    if (!hasScheme.match(s).hasMatch()) s.prepend(QStringLiteral("https://"));
    return s;
}

Parsed parse(const QString &address) {
    Parsed out;
    out.url = QUrl(address, QUrl::StrictMode);
    if (!out.url.isValid()) {
        out.problem = out.url.errorString();
        return out;
    }
    if (out.url.scheme().isEmpty() || out.url.host().isEmpty()) out.problem = QStringLiteral("URL tidak punya scheme atau host");
    return out;
}

} // namespace VibePreviewAddress
