#include "presentation/screens/graphql_client/gql_json_tree_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <cmath>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/floating_message.h"

namespace {

constexpr int kMargin = 12;
constexpr int kIndent = 16;
constexpr int kArrow = 16;
constexpr int kCopySize = 14;

// Characters of a UTF-8 text by line, without making a QString of it.
QList<qsizetype> lineLengths(const std::string &s) {
    QList<qsizetype> out{0};
    for (unsigned char c : s) {
        if (c == '\n')
            out.append(0);
        else if ((c & 0xC0) != 0x80)
            ++out.last();
    }
    return out;
}

} // namespace

GqlJsonTreeView::Colors GqlJsonTreeView::colorsFor(bool dark) {
    const auto &c = AppTheme::colors();
    const QColor muted = AppTheme::withOpacity(c.onSurfaceVariant.isValid() ? c.onSurfaceVariant : c.onSurface, 0.7);
    if (dark) return {QColor(0x79C0FF), QColor(0xA5D6FF), QColor(0xFF7B72), QColor(0xD2A8FF), QColor(0x8B949E), muted};
    return {QColor(0x0550AE), QColor(0x0A3069), QColor(0xCF222E), QColor(0x8250DF), QColor(0x57606A), muted};
}

GqlJsonTreeView::GqlJsonTreeView(QWidget *parent) : QAbstractScrollArea(parent), m_colors(colorsFor(AppTheme::isDark())) {
    setObjectName(QStringLiteral("gqlJsonTree"));
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    m_font = QFont(AppTheme::codeFamily());
    m_font.setPixelSize(12);
    m_font.setStyleHint(QFont::Monospace);
    m_bold = m_font;
    m_bold.setWeight(QFont::DemiBold);
    m_small = m_font;
    m_small.setPixelSize(11);
    const QFontMetricsF fm(m_font);
    m_advance = fm.horizontalAdvance(QLatin1Char('M'));
    m_line = int(std::ceil(fm.lineSpacing())) + 2;
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void GqlJsonTreeView::setData(Json value) {
    m_model.setData(std::move(value));
    verticalScrollBar()->setValue(0);
    rebuildRows();
}

void GqlJsonTreeView::setDark(bool dark) {
    m_colors = colorsFor(dark);
    viewport()->update();
}

void GqlJsonTreeView::rebuildRows() {
    m_rows = m_model.rows();
    relayout();
}

int GqlJsonTreeView::textLeft(int row) const { return kMargin + m_rows[row].depth * kIndent + kArrow; }

QString GqlJsonTreeView::labelOf(int row) const {
    const auto &r = m_rows[row];
    return r.key ? QLatin1Char('"') + r.keyText() + QStringLiteral("\": ") : QString();
}

int GqlJsonTreeView::lineCount(int row, int width) const {
    const auto &r = m_rows[row];
    if (r.isOpening()) return 1;
    const int perLine = std::max(1, int(width / m_advance));
    const qsizetype label = r.key ? qsizetype(r.key->size()) + 4 : 0;
    QList<qsizetype> lines;
    if (r.node->is_string()) {
        lines = lineLengths(r.node->get_ref<const std::string &>());
        lines.first() += label + 1;
        lines.last() += 1;
    } else {
        lines = {label + qsizetype(GqlJsonTreeNode::leafText(*r.node).size())};
    }
    int count = 0;
    for (qsizetype n : lines) count += std::max<qsizetype>(1, (n + perLine - 1) / perLine);
    return count;
}

void GqlJsonTreeView::relayout() {
    const int width = viewport()->width();
    m_tops.resize(m_rows.size() + 1);
    int y = kMargin;
    for (int i = 0; i < m_rows.size(); ++i) {
        m_tops[i] = y;
        y += lineCount(i, std::max(40, width - textLeft(i) - kMargin)) * (m_line - 2) + 4;
    }
    m_tops[m_rows.size()] = y;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, y + kMargin - viewport()->height()));
    viewport()->update();
}

QRect GqlJsonTreeView::rowRect(int row) const {
    if (row < 0 || row >= m_rows.size()) return {};
    const int scroll = verticalScrollBar()->value();
    return QRect(0, m_tops[row] - scroll, viewport()->width(), m_tops[row + 1] - m_tops[row]);
}

QRect GqlJsonTreeView::copyControl(int row) const {
    if (row < 0 || row >= m_rows.size() || !m_rows[row].isOpening()) return {};
    const QRect r = rowRect(row);
    const QString text = labelOf(row) + GqlJsonTreeNode::preview(*m_rows[row].node);
    const int textWidth = int(std::ceil(text.size() * m_advance));
    const int left = std::min(textLeft(row) + textWidth + 4, viewport()->width() - kMargin - kCopySize);
    return QRect(left, r.top() + (r.height() - kCopySize) / 2, kCopySize, kCopySize);
}

int GqlJsonTreeView::rowAt(int y) const {
    const int at = y + verticalScrollBar()->value();
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), at);
    const int row = int(it - m_tops.begin()) - 1;
    return row >= 0 && row < m_rows.size() ? row : -1;
}

void GqlJsonTreeView::toggleRow(int row) {
    if (row < 0 || row >= m_rows.size() || !m_rows[row].isOpening()) return;
    m_model.toggle(m_rows[row].node, m_rows[row].depth);
    rebuildRows();
}

void GqlJsonTreeView::copyRow(int row) {
    if (row < 0 || row >= m_rows.size() || !m_rows[row].isOpening()) return;
    QApplication::clipboard()->setText(GqlJsonTreeNode::copyText(*m_rows[row].node));
    FloatingMessage::show(this, QStringLiteral("Copied node"), 900);
    emit copied(QStringLiteral("Copied node"));
}

void GqlJsonTreeView::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void GqlJsonTreeView::mousePressEvent(QMouseEvent *event) {
    const int row = rowAt(int(event->position().y()));
    if (row < 0 || event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    if (copyControl(row).contains(event->position().toPoint()))
        copyRow(row);
    else
        toggleRow(row);
}

void GqlJsonTreeView::mouseMoveEvent(QMouseEvent *event) {
    const int row = rowAt(int(event->position().y()));
    viewport()->setCursor(row >= 0 && m_rows[row].isOpening() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void GqlJsonTreeView::paintEvent(QPaintEvent *) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::TextAntialiasing);
    const int scroll = verticalScrollBar()->value();
    const int height = viewport()->height();
    const int width = viewport()->width();
    int first = rowAt(0);
    if (first < 0) first = 0;
    for (int i = first; i < m_rows.size() && m_tops[i] - scroll < height; ++i) {
        const auto &row = m_rows[i];
        const int top = m_tops[i] - scroll;
        const int left = textLeft(i);
        const int avail = std::max(40, width - left - kMargin);
        if (row.isOpening()) {
            MaterialIcons::paint(p, QRectF(left - kArrow, top + 1, 14, 14),
                                 row.collapsed ? QStringLiteral("chevron_right") : QStringLiteral("expand_more"), m_colors.muted);
            int x = left;
            if (row.key) {
                const QString label = QLatin1Char('"') + row.keyText() + QLatin1Char('"');
                p.setFont(m_bold);
                p.setPen(m_colors.key);
                p.drawText(QRect(x, top, avail, m_line), Qt::AlignLeft | Qt::AlignVCenter, label);
                x += int(std::ceil(label.size() * m_advance));
                p.setFont(m_font);
                p.setPen(m_colors.muted);
                p.drawText(QRect(x, top, avail, m_line), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral(": "));
                x += int(std::ceil(2 * m_advance));
            }
            p.setFont(m_small);
            p.setPen(m_colors.muted);
            const QString preview = GqlJsonTreeNode::preview(*row.node);
            p.drawText(QRect(x, top, std::max(0, width - kMargin - kCopySize - 4 - x), m_line), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(m_small).elidedText(preview, Qt::ElideRight, std::max(0, width - kMargin - kCopySize - 4 - x)));
            MaterialIcons::paint(p, copyControl(i), QStringLiteral("content_copy"), AppTheme::withOpacity(m_colors.muted, 0.7));
            continue;
        }
        // A leaf: the label and the value as one wrapped layout.
        const QString label = labelOf(i);
        QString value = GqlJsonTreeNode::leafText(*row.node);
        value.replace(QLatin1Char('\n'), QChar::LineSeparator); // a break in a text breaks the line
        QColor color = m_colors.text;
        if (row.node->is_null())
            color = m_colors.null;
        else if (row.node->is_number())
            color = m_colors.number;
        else if (row.node->is_boolean())
            color = m_colors.boolean;
        QTextLayout layout(label + value, m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAnywhere);
        layout.setTextOption(option);
        QList<QTextLayout::FormatRange> formats;
        if (!label.isEmpty()) {
            QTextCharFormat key;
            key.setForeground(m_colors.key);
            key.setFontWeight(QFont::DemiBold);
            QTextCharFormat colon;
            colon.setForeground(m_colors.muted);
            formats.append({0, int(label.size()) - 2, key});
            formats.append({int(label.size()) - 2, 2, colon});
        }
        QTextCharFormat v;
        v.setForeground(color);
        formats.append({int(label.size()), int(value.size()), v});
        layout.setFormats(formats);
        layout.beginLayout();
        qreal y = 2;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(avail);
            line.setPosition(QPointF(0, y));
            y += m_line - 2;
            if (top + y > height) break; // the rest is below the view
        }
        layout.endLayout();
        layout.draw(&p, QPointF(left, top));
    }
}
