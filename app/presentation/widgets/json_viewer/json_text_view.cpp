#include "presentation/widgets/json_viewer/json_text_view.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>

#include "core/theme/app_theme.h"
#include "presentation/widgets/json_viewer/json_view_colors.h"

namespace {
constexpr int kColoredState = 1;
}

JsonTextView::JsonTextView(QWidget *parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("jsonTextView"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    // The theme draws text edits as input fields; a response body is read, not typed.
    setStyleSheet(QStringLiteral("#jsonTextView, #jsonTextView:focus, #jsonTextView:hover { background: transparent; "
                                 "border: none; border-radius: 0; padding: 6px 12px; }"));
    QFont f = AppTheme::monospaceFont();
    f.setPixelSize(12);
    setFont(f);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

QString JsonTextView::displayLines(const QString &text, qsizetype width, bool *cut) {
    if (cut) *cut = false;
    qsizetype longest = 0, start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = text.size();
        longest = std::max(longest, end - start);
        if (longest > width) break;
        start = end + 1;
    }
    if (longest <= width) return text;
    if (cut) *cut = true;
    QString out;
    out.reserve(text.size() + text.size() / width + 1);
    start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = text.size();
        for (qsizetype at = start; at < end; at += width) {
            if (at > start) out += QLatin1Char('\n');
            out += QStringView(text).mid(at, std::min(width, end - at));
        }
        if (end < text.size()) out += QLatin1Char('\n');
        start = end + 1;
    }
    return out;
}

void JsonTextView::showText(const QString &text, bool colored) {
    if (m_hasText && colored == m_colored && text == m_source) return;
    m_hasText = true;
    m_colored = colored;
    m_source = text;
    bool cut = false;
    const QString shown = displayLines(text, kDisplayLineWidth, &cut);
    m_cut = cut || text.size() > kLargeText;
    setLineWrapMode(m_cut ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    setPlainText(shown);
}

void JsonTextView::paintEvent(QPaintEvent *event) {
    QPlainTextEdit::paintEvent(event);
    if (!m_colored || m_colorQueued) return;
    for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
        if (blockBoundingGeometry(b).translated(contentOffset()).top() > viewport()->height()) break;
        if (b.userState() != kColoredState) {
            m_colorQueued = true; // changing formats inside a paint would paint again at once
            QTimer::singleShot(0, this, [this] {
                m_colorQueued = false;
                colorVisibleLines();
            });
            return;
        }
    }
}

void JsonTextView::colorVisibleLines() {
    if (!m_colored) return;
    const bool dark = AppTheme::colors().dark;
    for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
        if (blockBoundingGeometry(b).translated(contentOffset()).top() > viewport()->height()) break;
        if (b.userState() == kColoredState) continue;
        QList<QTextLayout::FormatRange> formats;
        for (const auto &t : jsonview::JsonViewModel::colorize(b.text())) {
            QTextCharFormat f;
            f.setForeground(jsonview::toneColor(t.tone, dark));
            formats.append({t.start, t.length, f});
        }
        b.layout()->setFormats(formats);
        b.setUserState(kColoredState);
        document()->markContentsDirty(b.position(), b.length());
    }
}
