#pragma once
// The compose body as the list of insert operations the sent HTML is made from, and that HTML.
// The editor is a QTextEdit: deltaOf reads its document into one insert per text fragment and
// one per block end (the block's attributes on its "\n"); an image becomes an embedded object.
// Inline attributes: bold, italic, underline, strike, code (a fragment marked kCodeProperty),
// link, color, background ("#rrggbb"). Block attributes: header (1-6), list ("bullet",
// "ordered", "checked", "unchecked"), blockquote and code-block (block properties of ours).
//
// The HTML writes every line as a block of its own: consecutive list lines are one-item lists
// each, an empty line is "<p><br></p>", check-list lines are plain paragraphs.
#include <QList>
#include <QString>
#include <QTextFormat>
#include <QVariant>
#include <QVariantMap>
#include <optional>

class QTextDocument;

struct DeltaOp {
    QVariant insert; // a text, or a map for an embedded object (an image)
    QVariantMap attributes;
    bool operator==(const DeltaOp &) const = default;
};
using Delta = QList<DeltaOp>;

namespace MailDelta {
// Format properties of ours: the inline code mark, the quote and the code block.
inline constexpr int kCodeProperty = QTextFormat::UserProperty + 0x4d31;
inline constexpr int kQuoteProperty = QTextFormat::UserProperty + 0x4d32;
inline constexpr int kCodeBlockProperty = QTextFormat::UserProperty + 0x4d33;

Delta deltaOf(const QTextDocument &document);

QString _escape(const QString &text);
QString _wrapInline(const QString &escaped, const QVariantMap &attributes);
QString _deltaToHtml(const Delta &ops);
} // namespace MailDelta
