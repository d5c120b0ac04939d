#include "presentation/screens/mail/mail_compose_delta.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextList>

namespace {

bool isTrue(const QVariantMap &m, const char *key) {
    const QVariant v = m.value(QString::fromLatin1(key));
    return v.typeId() == QMetaType::Bool && v.toBool();
}

std::optional<QString> textOf(const QVariantMap &m, const char *key) {
    const QVariant v = m.value(QString::fromLatin1(key));
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString();
}

bool present(const QVariantMap &m, const char *key) {
    const QVariant v = m.value(QString::fromLatin1(key));
    return v.isValid() && !v.isNull();
}

QVariantMap inlineAttributes(const QTextCharFormat &f) {
    QVariantMap a;
    if (f.fontWeight() >= QFont::Bold) a[QStringLiteral("bold")] = true;
    if (f.fontItalic()) a[QStringLiteral("italic")] = true;
    if (f.fontUnderline() && !f.isAnchor()) a[QStringLiteral("underline")] = true;
    if (f.fontStrikeOut()) a[QStringLiteral("strike")] = true;
    if (f.boolProperty(MailDelta::kCodeProperty)) a[QStringLiteral("code")] = true;
    if (f.isAnchor() && !f.anchorHref().isEmpty()) a[QStringLiteral("link")] = f.anchorHref();
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        a[QStringLiteral("color")] = f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        a[QStringLiteral("background")] = f.background().color().name();
    return a;
}

QVariantMap blockAttributes(const QTextBlock &block) {
    QVariantMap a;
    const QTextBlockFormat f = block.blockFormat();
    if (f.headingLevel() > 0) a[QStringLiteral("header")] = f.headingLevel();
    if (const QTextList *list = block.textList()) {
        const auto marker = f.marker();
        if (marker == QTextBlockFormat::MarkerType::Checked)
            a[QStringLiteral("list")] = QStringLiteral("checked");
        else if (marker == QTextBlockFormat::MarkerType::Unchecked)
            a[QStringLiteral("list")] = QStringLiteral("unchecked");
        else {
            const auto style = list->format().style();
            const bool bullet = style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                                style == QTextListFormat::ListSquare;
            a[QStringLiteral("list")] = bullet ? QStringLiteral("bullet") : QStringLiteral("ordered");
        }
    }
    if (f.boolProperty(MailDelta::kQuoteProperty)) a[QStringLiteral("blockquote")] = true;
    if (f.boolProperty(MailDelta::kCodeBlockProperty)) a[QStringLiteral("code-block")] = true;
    return a;
}

} // namespace

namespace MailDelta {

Delta deltaOf(const QTextDocument &document) {
    Delta ops;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat f = fragment.charFormat();
            if (f.isImageFormat()) {
                // One object character per image.
                for (int i = 0; i < fragment.length(); ++i)
                    ops << DeltaOp{QVariantMap{{QStringLiteral("image"), f.toImageFormat().name()}}, {}};
                continue;
            }
            ops << DeltaOp{fragment.text(), inlineAttributes(f)};
        }
        ops << DeltaOp{QStringLiteral("\n"), blockAttributes(block)};
    }
    return ops;
}

QString _escape(const QString &text) {
    QString s = text;
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    s.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return s;
}

QString _wrapInline(const QString &escaped, const QVariantMap &a) {
    QString s = escaped;
    const auto wrap = [&s](const QString &before, const QString &after) { s = before + s + after; };
    if (isTrue(a, "code")) wrap(QStringLiteral("<code>"), QStringLiteral("</code>"));
    if (isTrue(a, "bold")) wrap(QStringLiteral("<strong>"), QStringLiteral("</strong>"));
    if (isTrue(a, "italic")) wrap(QStringLiteral("<em>"), QStringLiteral("</em>"));
    if (isTrue(a, "underline")) wrap(QStringLiteral("<u>"), QStringLiteral("</u>"));
    if (isTrue(a, "strike")) wrap(QStringLiteral("<s>"), QStringLiteral("</s>"));
    if (const auto link = textOf(a, "link"))
        wrap(QStringLiteral("<a href=\"") + _escape(*link) + QStringLiteral("\">"), QStringLiteral("</a>"));
    if (const auto color = textOf(a, "color"))
        wrap(QStringLiteral("<span style=\"color:") + *color + QStringLiteral("\">"), QStringLiteral("</span>"));
    if (const auto bg = textOf(a, "background"))
        wrap(QStringLiteral("<span style=\"background-color:") + *bg + QStringLiteral("\">"), QStringLiteral("</span>"));
    return s;
}

QString _deltaToHtml(const Delta &ops) {
    QString out;
    QString line;
    const auto flushRun = [&](const std::optional<QVariantMap> &blockAttrs = std::nullopt) {
        const QString text = line;
        line.clear();
        if (text.isEmpty() && (!blockAttrs || blockAttrs->isEmpty())) {
            out += QStringLiteral("<p><br></p>");
            return;
        }
        if (blockAttrs) {
            const QVariantMap &b = *blockAttrs;
            const QString list = b.value(QStringLiteral("list")).toString();
            if (present(b, "header")) {
                const QString level = b.value(QStringLiteral("header")).toString();
                out += QStringLiteral("<h") + level + QLatin1Char('>') + text + QStringLiteral("</h") + level + QLatin1Char('>');
                return;
            }
            if (list == QLatin1String("bullet")) {
                out += QStringLiteral("<ul><li>") + text + QStringLiteral("</li></ul>");
                return;
            }
            if (list == QLatin1String("ordered")) {
                out += QStringLiteral("<ol><li>") + text + QStringLiteral("</li></ol>");
                return;
            }
            if (isTrue(b, "blockquote")) {
                out += QStringLiteral("<blockquote>") + text + QStringLiteral("</blockquote>");
                return;
            }
            if (present(b, "code-block")) {
                out += QStringLiteral("<pre><code>") + text + QStringLiteral("</code></pre>");
                return;
            }
        }
        out += QStringLiteral("<p>") + text + QStringLiteral("</p>");
    };
    for (const DeltaOp &op : ops) {
        if (op.insert.typeId() != QMetaType::QString) continue;
        const QStringList pieces = op.insert.toString().split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (!pieces[i].isEmpty()) line += _wrapInline(_escape(pieces[i]), op.attributes);
            if (i + 1 < pieces.size()) flushRun(op.attributes);
        }
    }
    if (!line.isEmpty()) flushRun();
    return QStringLiteral("<html><body>") + out + QStringLiteral("</body></html>");
}

} // namespace MailDelta
