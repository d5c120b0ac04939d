#include "presentation/widgets/code_editor_control/code_suggestion_list.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "core/theme/app_theme.h"
#include "presentation/widgets/code_editor_control/code_editor_surface.h"
#include "presentation/widgets/kit/label.h"

namespace {

const QColor kListText(0xFFE6EDF3);
const QColor kListMuted(0xFF8B949E);

} // namespace

CodeSuggestionList::CodeSuggestionList(QWidget *window) : QAbstractScrollArea(window) {
    setObjectName(QStringLiteral("codeSuggestionList"));
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 90));
    setGraphicsEffect(shadow);
}

void CodeSuggestionList::setEntries(const QList<CodeSnippet> &entries, int selected, bool isDark, const QColor &accent) {
    m_entries = entries;
    m_selected = selected;
    m_dark = isDark;
    m_accent = accent;
    const QColor background = QColor::fromRgba(isDark ? 0xFF1E2433 : 0xFF1E293B);
    const QColor border = isDark ? QColor::fromRgba(0xFF30363D) : AppTheme::withAlpha(accent, 0.4);
    setStyleSheet(
        QStringLiteral("#codeSuggestionList { background: %1; border: 1px solid %2; border-radius: 8px; }"
                       "#codeSuggestionList > QWidget { background: transparent; }"
                       "#codeSuggestionList QScrollBar:vertical { background: transparent; width: 6px; margin: 4px 1px; }"
                       "#codeSuggestionList QScrollBar::handle:vertical { background: %3; border-radius: 2px; }"
                       "#codeSuggestionList QScrollBar::add-line, #codeSuggestionList QScrollBar::sub-line"
                       " { height: 0; }")
            .arg(AppTheme::css(background), AppTheme::css(border), AppTheme::css(AppTheme::withAlpha(kListText, 0.25))));
    // The border lies outside the rows and their padding, so a list that fits shows no scroll bar.
    ensurePolished();
    const int content = 2 * kPadding + kRowHeight * int(entries.size()) + 2 * frameWidth();
    resize(kWidth, qMin(kMaxHeight, content));
    updateRange();
    viewport()->update();
}

void CodeSuggestionList::updateRange() {
    const int content = 2 * kPadding + kRowHeight * int(m_entries.size());
    verticalScrollBar()->setRange(0, qMax(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(kRowHeight);
}

void CodeSuggestionList::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
}

void CodeSuggestionList::revealSelected() {
    QScrollBar *bar = verticalScrollBar();
    const int y = m_selected * kRowHeight;
    const int visible = viewport()->height();
    int target = bar->value();
    if (y < bar->value())
        target = y;
    else if (y + kRowHeight > bar->value() + visible)
        target = y + kRowHeight - visible;
    bar->setValue(qBound(bar->minimum(), target, bar->maximum()));
}

QRect CodeSuggestionList::rowRect(int row) const {
    return QRect(0, kPadding + row * kRowHeight - verticalScrollBar()->value(), viewport()->width(), kRowHeight);
}

int CodeSuggestionList::rowAt(const QPoint &p) const {
    for (int i = 0; i < m_entries.size(); ++i)
        if (rowRect(i).contains(p)) return i;
    return -1;
}

void CodeSuggestionList::mousePressEvent(QMouseEvent *event) {
    const int row = rowAt(event->position().toPoint());
    if (row >= 0 && event->button() == Qt::LeftButton) Q_EMIT rowClicked(row);
    event->accept();
}

void CodeSuggestionList::paintEvent(QPaintEvent *) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const QFont labelFont = codeEditorFont(12);
    const QFont badgeFont = codeEditorFont(10);
    const QFont descriptionFont = Kit::bodyFont(11);
    QFont tagFont = Kit::bodyFont(10, QFont::DemiBold);
    // Measured on the viewport: a device-less QFontMetrics may assume another resolution and cut labels that fit.
    const QFontMetrics labelMetrics(labelFont, viewport()), descriptionMetrics(descriptionFont, viewport()),
        tagMetrics(tagFont, viewport());
    for (int i = 0; i < m_entries.size(); ++i) {
        const QRect r = rowRect(i);
        if (r.bottom() < 0 || r.top() > viewport()->height()) continue;
        const CodeSnippet &e = m_entries[i];
        if (i == m_selected) {
            p.fillRect(r, AppTheme::withAlpha(m_accent, 0.2));
            p.fillRect(QRect(r.left(), r.top(), 2, r.height()), m_accent);
        }
        int x = r.left() + 10;
        // The "{}" badge.
        const QRect badge(x, r.center().y() - 8, 20, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::withAlpha(m_accent, 0.22));
        p.drawRoundedRect(badge, 4, 4);
        p.setFont(badgeFont);
        p.setPen(m_accent.lighter(130));
        p.drawText(badge, Qt::AlignCenter, QStringLiteral("{}"));
        x = badge.right() + 9;

        const QString tag = e.isBufferWord() ? QStringLiteral("Word") : QStringLiteral("Snippet");
        const int tagWidth = tagMetrics.horizontalAdvance(tag) + 12;
        const QRect tagRect(r.right() - 8 - tagWidth, r.center().y() - 8, tagWidth, 16);

        // Cut only a label that does not fit: elidedText measures shaped text and would cut some
        // that the unshaped advance says fit.
        const int room = tagRect.left() - 8 - x;
        const QString label =
            labelMetrics.horizontalAdvance(e.label) <= room ? e.label : labelMetrics.elidedText(e.label, Qt::ElideRight, room);
        const int labelWidth = qMin(labelMetrics.horizontalAdvance(label), room);
        p.setFont(labelFont);
        p.setPen(kListText);
        p.drawText(QRect(x, r.top(), room, r.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
        x += labelWidth + 8;

        const int descriptionWidth = tagRect.left() - 8 - x;
        if (descriptionWidth > 8) {
            p.setFont(descriptionFont);
            p.setPen(kListMuted);
            p.drawText(QRect(x, r.top(), descriptionWidth, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                       descriptionMetrics.elidedText(e.description, Qt::ElideRight, descriptionWidth));
        }

        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::withAlpha(kListMuted, 0.18));
        p.drawRoundedRect(tagRect, 4, 4);
        p.setFont(tagFont);
        p.setPen(kListMuted);
        p.drawText(tagRect, Qt::AlignCenter, tag);
    }
}
