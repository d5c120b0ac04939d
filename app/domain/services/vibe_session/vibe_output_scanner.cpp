#include "domain/services/vibe_session/vibe_output_scanner.h"

#include <QRegularExpression>

#include "core/utils/shell_quote.h"

namespace VibeOutput {

std::optional<QString> detectAddress(const QString &piece, const std::optional<QString> &customUrl) {
    static const QRegularExpression re(QStringLiteral("http://(?:localhost|127\\.0\\.0\\.1)(?::(\\d+))?(/[^\\s\\x1b]*)?"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(piece);
    if (!m.hasMatch()) return std::nullopt;
    if (customUrl && !customUrl->trimmed().isEmpty()) return customUrl->trimmed();
    QString address = QStringLiteral("http://localhost");
    bool ok = false;
    const int port = m.captured(1).toInt(&ok);
    if (ok) address += QLatin1Char(':') + QString::number(port);
    if (m.capturedLength(2) > 0) address += m.captured(2);
    return address;
}

std::optional<QString> VibePreviewDetector::take(const QString &piece, bool autoOpen, const std::optional<QString> &customUrl) {
    if (m_detected || !autoOpen) return std::nullopt;
    auto address = detectAddress(piece, customUrl);
    if (address) m_detected = true;
    return address;
}

QString folderChange(const QString &path) {
    const QString p = path.trimmed();
    QString word;
    if (p == QLatin1String("~"))
        word = p;
    else if (p.startsWith(QLatin1String("~/")))
        word = p.size() > 2 ? QStringLiteral("~/") + singleQuoted(p.mid(2)) : QStringLiteral("~/");
    else
        word = singleQuoted(p);
    return QStringLiteral("cd ") + word + QLatin1Char('\r');
}

} // namespace VibeOutput
