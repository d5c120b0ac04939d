#include "core/l10n/app_strings.h"
#include "presentation/widgets/json_viewer/json_tree_view.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/json_viewer/json_view_colors.h"

// Named apart from the result rows (core/utils/row.h) that a unity batch may also hold.
using JsonRow = jsonview::Row;
using jsonview::RowKind;

namespace {
constexpr int kPadLeft = 4;
constexpr int kVPad = 1;
constexpr int kGutterGap = 6;
constexpr int kChevronBox = 16;
constexpr int kIndent = 14;
constexpr int kLabelGap = 8;
constexpr int kButton = 20;
constexpr int kButtonsReserve = 6 + 2 * kButton + 2 + 6; // gap, two buttons and their gap, right margin

int digitsOf(qsizetype n) { return int(QString::number(std::max<qsizetype>(n, 1)).size()); }

QString countLabel(const JsonRow &row) {
    return trCount_(row.childCount, row.kind == RowKind::mapOpen ? "count_fields" : "count_items");
}

// Printable ASCII only: every character one cell of a fixed-pitch font.
bool isCellText(const QString &text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

QString joined(const QList<jsonview::Span> &spans) {
    QString out;
    for (const auto &s : spans) out += s.text;
    return out;
}

// Line breaks inside a value break the shown line; other control characters show as spaces.
QString displayedRowText(QString text) {
    for (QChar &c : text) {
        if (c == u'\n' || c == u'\r')
            c = QChar::LineSeparator;
        else if (c.unicode() < 0x20)
            c = u' ';
    }
    return text;
}
} // namespace

JsonTreeView::JsonTreeView(QWidget *parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("jsonTreeView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    m_font = AppTheme::monospaceFont();
    m_font.setPixelSize(12);
    m_boldFont = m_font;
    m_boldFont.setWeight(QFont::DemiBold);
    m_smallFont = m_font;
    m_smallFont.setPixelSize(10);
    const QFontMetricsF fm(m_font);
    m_charWidth = fm.horizontalAdvance(QLatin1Char('M'));
    m_fixedPitch = QFontInfo(m_font).fixedPitch() && qFuzzyCompare(fm.horizontalAdvance(QLatin1Char('i')), m_charWidth) &&
                   qFuzzyCompare(QFontMetricsF(m_boldFont).horizontalAdvance(QLatin1Char('W')), m_charWidth);
    m_lineHeight = int(std::ceil(12 * 1.45));
}

void JsonTreeView::setRows(QList<JsonRow> rows, const QString &query) {
    m_rows = std::move(rows);
    m_query = query;
    m_gutter = 7 * digitsOf(m_rows.size()) + 20;
    if (m_hovered >= m_rows.size()) m_hovered = -1;
    relayout();
    viewport()->update();
}

int JsonTreeView::textLeft(int row) const { return kPadLeft + m_gutter + kGutterGap + kChevronBox + m_rows[row].depth * kIndent; }

int JsonTreeView::textWidth(int row) const {
    const JsonRow &r = m_rows[row];
    int reserve = kButtonsReserve;
    if (r.isOpening()) reserve += kLabelGap + int(std::ceil(QFontMetricsF(m_smallFont).horizontalAdvance(countLabel(r))));
    return std::max(40, viewport()->width() - textLeft(row) - reserve);
}

QString JsonTreeView::plainText(int row) const { return joined(jsonview::JsonViewModel::rowSpans(m_rows[row], QString())); }

int JsonTreeView::measure(int row) const {
    const QString text = plainText(row);
    const int width = textWidth(row);
    int lines = 1;
    if (m_fixedPitch && isCellText(text)) {
        const int cols = std::max(1, int(width / m_charWidth));
        lines = std::max<qsizetype>(1, (text.size() + cols - 1) / cols);
    } else {
        QTextLayout layout(displayedRowText(text), m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
        lines = std::max(1, lines);
    }
    return lines * m_lineHeight + 2 * kVPad;
}

void JsonTreeView::relayout() {
    m_layoutWidth = viewport()->width();
    m_tops.resize(m_rows.size() + 1);
    int y = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        m_tops[i] = y;
        y += measure(i);
    }
    m_tops[m_rows.size()] = y;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(m_lineHeight * 3);
    verticalScrollBar()->setRange(0, std::max(0, y - viewport()->height()));
}

void JsonTreeView::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    if (viewport()->width() != m_layoutWidth)
        relayout();
    else
        verticalScrollBar()->setRange(0, std::max(0, m_tops.value(m_rows.size()) - viewport()->height()));
}

void JsonTreeView::changeEvent(QEvent *event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) viewport()->update();
}

QRect JsonTreeView::rowRect(int row) const {
    if (row < 0 || row >= m_rows.size()) return {};
    const int top = m_tops[row] - verticalScrollBar()->value();
    return QRect(0, top, viewport()->width(), m_tops[row + 1] - m_tops[row]);
}

QRect JsonTreeView::copyValueButton(int row) const {
    const QRect r = rowRect(row);
    if (r.isNull()) return {};
    return QRect(r.right() - 6 - 2 * kButton - 2 + 1, r.top() + (m_lineHeight + 2 * kVPad - kButton) / 2, kButton, kButton);
}

QRect JsonTreeView::copyPathButton(int row) const { return copyValueButton(row).translated(kButton + 2, 0); }

int JsonTreeView::rowAt(const QPoint &pos) const {
    const int y = pos.y() + verticalScrollBar()->value();
    if (m_rows.isEmpty() || y < 0 || y >= m_tops[m_rows.size()]) return -1;
    const auto it = std::upper_bound(m_tops.begin(), m_tops.begin() + m_rows.size(), y);
    return int(it - m_tops.begin()) - 1;
}

void JsonTreeView::scrollToRow(int row) {
    if (row >= 0 && row < m_rows.size()) verticalScrollBar()->setValue(m_tops[row]);
}

void JsonTreeView::setHovered(int row) {
    if (row == m_hovered) return;
    const QRect before = rowRect(m_hovered);
    m_hovered = row;
    viewport()->update(before);
    viewport()->update(rowRect(m_hovered));
}

void JsonTreeView::mouseMoveEvent(QMouseEvent *event) {
    const int row = rowAt(event->position().toPoint());
    setHovered(row);
    const bool hand = row >= 0 && (m_rows[row].isOpening() ||
                                   (!m_rows[row].isClosing() && (copyValueButton(row).contains(event->position().toPoint()) ||
                                                                 copyPathButton(row).contains(event->position().toPoint()))));
    viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void JsonTreeView::leaveEvent(QEvent *event) {
    QAbstractScrollArea::leaveEvent(event);
    setHovered(-1);
}

void JsonTreeView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos);
    if (row < 0) return;
    if (!m_rows[row].isClosing()) {
        if (copyValueButton(row).contains(pos)) return Q_EMIT copyValueRequested(row);
        if (copyPathButton(row).contains(pos)) return Q_EMIT copyPathRequested(row);
    }
    if (m_rows[row].isOpening()) Q_EMIT toggleRequested(row);
}

bool JsonTreeView::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int row = rowAt(help->pos());
        QString tip;
        if (row >= 0 && !m_rows[row].isClosing()) {
            if (copyValueButton(row).contains(help->pos())) tip = QStringLiteral("Salin value");
            if (copyPathButton(row).contains(help->pos())) tip = QStringLiteral("Salin path");
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void JsonTreeView::paintEvent(QPaintEvent *event) {
    QPainter p(viewport());
    p.fillRect(event->rect(), AppTheme::colors().surface);
    if (m_rows.isEmpty()) return;
    const int offset = verticalScrollBar()->value();
    int row = rowAt(QPoint(0, std::max(0, event->rect().top())));
    if (row < 0) return;
    for (; row < m_rows.size(); ++row) {
        const int top = m_tops[row] - offset;
        if (top > event->rect().bottom()) break;
        paintRow(p, row, top);
    }
}

void JsonTreeView::paintRow(QPainter &p, int row, int top) {
    const auto &c = AppTheme::colors();
    const bool dark = c.dark;
    const JsonRow &r = m_rows[row];
    const int height = m_tops[row + 1] - m_tops[row];
    const int w = viewport()->width();
    const bool hovered = row == m_hovered;
    if (hovered) p.fillRect(QRect(0, top, w, height), AppTheme::withOpacity(c.primary, 0.05));

    // Line number.
    p.setFont(m_smallFont);
    p.setPen(AppTheme::withOpacity(c.onSurfaceVariant, 0.5));
    p.drawText(QRect(kPadLeft, top + kVPad, m_gutter, m_lineHeight), Qt::AlignRight | Qt::AlignVCenter, QString::number(row + 1));

    // Chevron.
    if (r.isOpening() && r.childCount >= 1) {
        const QRectF box(kPadLeft + m_gutter + kGutterGap, top + kVPad + (m_lineHeight - kChevronBox) / 2.0, kChevronBox,
                         kChevronBox);
        MaterialIcons::paint(p, box.adjusted(1, 1, -1, -1),
                             r.collapsed ? QStringLiteral("chevron_right") : QStringLiteral("expand_more"), c.onSurfaceVariant);
    }

    // Text.
    const int left = textLeft(row);
    const int width = textWidth(row);
    const auto spans = jsonview::JsonViewModel::rowSpans(r, m_query);
    const QString text = joined(spans);
    qreal usedWidth = 0;
    const QFontMetricsF fm(m_font);
    if (m_fixedPitch && isCellText(text)) {
        const int cols = std::max(1, int(width / m_charWidth));
        const qreal baseline = kVPad + (m_lineHeight - fm.height()) / 2 + fm.ascent();
        usedWidth = std::min<qsizetype>(text.size(), cols) * m_charWidth;
        const int viewHeight = viewport()->height();
        qsizetype at = 0;
        for (const auto &s : spans) {
            for (qsizetype i = 0; i < s.text.size();) {
                const qsizetype pos = at + i;
                const qsizetype line = pos / cols;
                const qsizetype take = std::min(s.text.size() - i, (line + 1) * cols - pos);
                const qreal y = top + line * m_lineHeight;
                if (y + m_lineHeight >= 0 && y <= viewHeight) { // lines of a long value outside the view are skipped
                    const QRectF cell(left + (pos % cols) * m_charWidth, y + kVPad, take * m_charWidth, m_lineHeight);
                    if (s.hit) p.fillRect(cell, jsonview::hitBackground());
                    p.setFont(s.hit || s.strong ? m_boldFont : m_font);
                    p.setPen(jsonview::toneColor(s.tone, dark));
                    p.drawText(QPointF(cell.left(), y + baseline), s.text.mid(i, take));
                }
                i += take;
            }
            at += s.text.size();
        }
    } else {
        QTextLayout layout(displayedRowText(text), m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QList<QTextLayout::FormatRange> formats;
        int at = 0;
        for (const auto &s : spans) {
            QTextCharFormat f;
            f.setForeground(jsonview::toneColor(s.tone, dark));
            if (s.hit || s.strong) f.setFontWeight(s.hit ? QFont::Bold : QFont::DemiBold);
            if (s.hit) f.setBackground(jsonview::hitBackground());
            formats.append({at, int(s.text.size()), f});
            at += int(s.text.size());
        }
        layout.setFormats(formats);
        layout.beginLayout();
        int n = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++n) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, n * m_lineHeight + (m_lineHeight - line.height()) / 2));
            usedWidth = std::max(usedWidth, line.naturalTextWidth());
        }
        layout.endLayout();
        layout.draw(&p, QPointF(left, top + kVPad));
    }

    // Count label.
    if (r.isOpening()) {
        p.setFont(m_smallFont);
        p.setPen(AppTheme::withOpacity(c.onSurfaceVariant, 0.7));
        p.drawText(QRectF(left + usedWidth + kLabelGap, top + kVPad, w, m_lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   countLabel(r));
    }

    // Copy buttons.
    if (hovered && !r.isClosing()) {
        const QColor icon = c.onSurfaceVariant;
        for (const auto &[rect, name] : {std::pair{copyValueButton(row), QStringLiteral("content_copy")},
                                         std::pair{copyPathButton(row), QStringLiteral("alternate_email")}}) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppTheme::withOpacity(c.onSurface, 0.06));
            p.drawRoundedRect(rect, 4, 4);
            MaterialIcons::paint(p, QRectF(rect).adjusted(4, 4, -4, -4), name, icon);
        }
    }
}
