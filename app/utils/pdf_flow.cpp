#include "utils/pdf_flow.h"

#include <QBuffer>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>
#include <QMap>
#include <functional>
#include <numeric>

namespace pdfflow {

struct Strip {
    qreal height = 0;
    std::function<void(QPainter &, qreal y)> paint; // may be empty
    int group = -1;  // the box whose background this strip lies on
    int header = -1; // the table header repeated when this strip opens a page
};

struct Group {
    BoxStyle style;
    qreal x = 0, width = 0;
};

struct Emitter {
    QList<Strip> strips;
    QList<Group> groups;
    QList<Strip> headers;
    int group = -1;
    int header = -1;
    void add(qreal height, std::function<void(QPainter &, qreal)> paint = {}) {
        strips.append(Strip{height, std::move(paint), group, header});
    }
};

namespace {

// Fonts are measured at 72 dpi, so one unit is one point.
QPaintDevice *pdfFlowMeasure() {
    static QBuffer sink;
    static QPdfWriter *writer = [] {
        sink.open(QIODevice::WriteOnly);
        auto *w = new QPdfWriter(&sink);
        w->setResolution(72);
        return w;
    }();
    return writer;
}

QFont pdfFlowFont(const TextStyle &s) {
    QFont f(s.family);
    f.setPointSizeF(s.size);
    f.setBold(s.bold);
    f.setItalic(s.italic);
    f.setUnderline(s.underline);
    f.setStrikeOut(s.strike);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

// A shaped paragraph, shared by the strips of its lines.
struct PdfFlowShaped {
    PdfFlowShaped(const QString &text, const QFont &font) : layout(text, font, pdfFlowMeasure()) {}
    QTextLayout layout;
    qreal height = 0;
};

std::shared_ptr<PdfFlowShaped> pdfFlowShape(const QList<Span> &spans, qreal width, Qt::Alignment align) {
    QString all;
    QList<QTextLayout::FormatRange> formats;
    for (const Span &span : spans) {
        QTextCharFormat format;
        format.setFont(pdfFlowFont(span.style));
        format.setForeground(span.style.color);
        formats.append({int(all.size()), int(span.text.size()), format});
        all += span.text;
    }
    all.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const TextStyle base = spans.isEmpty() ? TextStyle{} : spans.first().style;
    auto shaped = std::make_shared<PdfFlowShaped>(all, pdfFlowFont(base));
    QTextLayout &layout = shaped->layout;
    layout.setFormats(formats);
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax<qreal>(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    shaped->height = y;
    return shaped;
}

class PdfFlowText : public Block {
public:
    PdfFlowText(QList<Span> spans, qreal spacing, Qt::Alignment align) : m_spans(std::move(spans)), m_spacing(spacing), m_align(align) {}
    void layOut(Emitter &out, qreal x, qreal width) const override {
        auto shaped = pdfFlowShape(m_spans, width, m_align);
        const int n = shaped->layout.lineCount();
        for (int i = 0; i < n; ++i) {
            const QTextLine line = shaped->layout.lineAt(i);
            const qreal top = line.y();
            out.add(line.height() + (i + 1 < n ? m_spacing : 0), [shaped, i, x, top](QPainter &p, qreal y) {
                shaped->layout.lineAt(i).draw(&p, QPointF(x, y - top));
            });
        }
    }

private:
    QList<Span> m_spans;
    qreal m_spacing;
    Qt::Alignment m_align;
};

class PdfFlowBox : public Block {
public:
    PdfFlowBox(BoxStyle style, BlockPtr child) : m_style(std::move(style)), m_child(std::move(child)) {}
    void layOut(Emitter &out, qreal x, qreal width) const override {
        if (m_style.marginTop > 0) out.add(m_style.marginTop);
        const int outer = out.group;
        out.groups.append(Group{m_style, x, width});
        out.group = int(out.groups.size()) - 1;
        if (m_style.padding.top > 0) out.add(m_style.padding.top);
        if (m_child) {
            const qreal innerX = x + m_style.padding.left + m_style.border.left;
            const qreal innerW = width - m_style.padding.left - m_style.padding.right - m_style.border.left - m_style.border.right;
            m_child->layOut(out, innerX, innerW);
        }
        if (m_style.padding.bottom > 0) out.add(m_style.padding.bottom);
        out.group = outer;
        if (m_style.marginBottom > 0) out.add(m_style.marginBottom);
    }

private:
    BoxStyle m_style;
    BlockPtr m_child;
};

// Lays `block` out on its own and gives one strip that paints it all (rows are not split).
struct PdfFlowAtom {
    qreal height = 0;
    std::function<void(QPainter &, qreal)> paint;
};

PdfFlowAtom pdfFlowAtom(const BlockPtr &block, qreal x, qreal width) {
    auto inner = std::make_shared<Emitter>();
    if (block) block->layOut(*inner, x, width);
    qreal h = 0;
    for (const Strip &s : inner->strips) h += s.height;
    return {h, [inner](QPainter &p, qreal y) {
                for (const Strip &s : inner->strips) {
                    if (s.paint) s.paint(p, y);
                    y += s.height;
                }
            }};
}

class PdfFlowRow : public Block {
public:
    PdfFlowRow(qreal fixedWidth, BlockPtr fixed, BlockPtr rest, Sides padding)
        : m_fixedWidth(fixedWidth), m_fixed(std::move(fixed)), m_rest(std::move(rest)), m_padding(padding) {}
    void layOut(Emitter &out, qreal x, qreal width) const override {
        const qreal left = x + m_padding.left;
        const PdfFlowAtom a = pdfFlowAtom(m_fixed, left, m_fixedWidth);
        const PdfFlowAtom b = pdfFlowAtom(m_rest, left + m_fixedWidth, width - m_padding.left - m_padding.right - m_fixedWidth);
        const qreal top = m_padding.top;
        out.add(m_padding.top + qMax(a.height, b.height) + m_padding.bottom, [a, b, top](QPainter &p, qreal y) {
            a.paint(p, y + top);
            b.paint(p, y + top);
        });
    }

private:
    qreal m_fixedWidth;
    BlockPtr m_fixed, m_rest;
    Sides m_padding;
};

class PdfFlowColumn : public Block {
public:
    PdfFlowColumn(QList<BlockPtr> children, qreal above, qreal below) : m_children(std::move(children)), m_above(above), m_below(below) {}
    void layOut(Emitter &out, qreal x, qreal width) const override {
        if (m_above > 0) out.add(m_above);
        for (const BlockPtr &child : m_children)
            if (child) child->layOut(out, x, width);
        if (m_below > 0) out.add(m_below);
    }

private:
    QList<BlockPtr> m_children;
    qreal m_above, m_below;
};

class PdfFlowSpacer : public Block {
public:
    explicit PdfFlowSpacer(qreal height) : m_height(height) {}
    void layOut(Emitter &out, qreal, qreal) const override { out.add(m_height); }

private:
    qreal m_height;
};

class PdfFlowDivider : public Block {
public:
    PdfFlowDivider(qreal height, qreal thickness, QColor color) : m_height(height), m_thickness(thickness), m_color(color) {}
    void layOut(Emitter &out, qreal x, qreal width) const override {
        const qreal h = m_height, t = m_thickness;
        const QColor color = m_color;
        out.add(h, [x, width, h, t, color](QPainter &p, qreal y) { p.fillRect(QRectF(x, y + (h - t) / 2, width, t), color); });
    }

private:
    qreal m_height, m_thickness;
    QColor m_color;
};

class PdfFlowTable : public Block {
public:
    PdfFlowTable(QStringList header, QList<QStringList> rows, TableStyle style)
        : m_header(std::move(header)), m_rows(std::move(rows)), m_style(std::move(style)) {}

    void layOut(Emitter &out, qreal x, qreal width) const override {
        qsizetype n = m_header.size();
        for (const QStringList &r : m_rows) n = qMax(n, r.size());
        if (n == 0) return;
        const QList<qreal> widths = columnWidths(int(n), width);
        if (m_style.spaceAbove > 0) out.add(m_style.spaceAbove);
        const Strip head = rowStrip(m_header, widths, x, true);
        out.headers.append(head);
        const int outerHeader = out.header;
        out.header = int(out.headers.size()) - 1;
        out.strips.append(Strip{head.height, head.paint, out.group, -1}); // the first header is itself
        for (const QStringList &r : m_rows) {
            const Strip s = rowStrip(r, widths, x, false);
            out.add(s.height, s.paint);
        }
        out.header = outerHeader;
        if (m_style.spaceBelow > 0) out.add(m_style.spaceBelow);
    }

private:
    QList<qreal> columnWidths(int n, qreal width) const {
        const QFontMetricsF body(pdfFlowFont(m_style.bodyText), pdfFlowMeasure());
        const QFontMetricsF head(pdfFlowFont(m_style.headerText), pdfFlowMeasure());
        QList<qreal> natural(n, 1);
        for (int i = 0; i < m_header.size(); ++i) natural[i] = qMax(natural[i], head.horizontalAdvance(m_header[i]));
        for (const QStringList &r : m_rows)
            for (int i = 0; i < r.size(); ++i) natural[i] = qMax(natural[i], body.horizontalAdvance(r[i]));
        const qreal floor = width / n / 3;
        // Columns below the floor get it; the others share what is left in proportion.
        QList<bool> fixed(n, false);
        QList<qreal> out(n, 0);
        for (int pass = 0; pass < n; ++pass) {
            qreal rest = width, weight = 0;
            for (int i = 0; i < n; ++i) {
                if (fixed[i]) rest -= floor;
                else weight += natural[i];
            }
            bool changed = false;
            for (int i = 0; i < n; ++i) {
                if (fixed[i]) continue;
                out[i] = rest * natural[i] / weight;
                if (out[i] < floor) {
                    fixed[i] = true;
                    changed = true;
                }
            }
            if (!changed) break;
        }
        for (int i = 0; i < n; ++i)
            if (fixed[i]) out[i] = floor;
        return out;
    }

    Strip rowStrip(const QStringList &cells, const QList<qreal> &widths, qreal x, bool isHeader) const {
        const TableStyle &st = m_style;
        const TextStyle ts = isHeader ? st.headerText : st.bodyText;
        const Qt::Alignment align = isHeader ? Qt::AlignHCenter : Qt::AlignLeft;
        QList<std::shared_ptr<PdfFlowShaped>> shaped;
        qreal textH = 0;
        for (int i = 0; i < widths.size(); ++i) {
            const QString cell = i < cells.size() ? cells[i] : QString();
            shaped.append(pdfFlowShape({Span{cell, ts}}, widths[i] - st.cellPadding.left - st.cellPadding.right, align));
            textH = qMax(textH, shaped.last()->height);
        }
        const qreal h = textH + st.cellPadding.top + st.cellPadding.bottom;
        auto paint = [shaped, widths, x, h, textH, st, isHeader](QPainter &p, qreal y) {
            const qreal total = std::accumulate(widths.begin(), widths.end(), 0.0);
            if (isHeader && st.headerBackground.isValid()) p.fillRect(QRectF(x, y, total, h), st.headerBackground);
            qreal cx = x;
            for (int i = 0; i < widths.size(); ++i) {
                const qreal dy = st.cellPadding.top + (textH - shaped[i]->height) / 2; // vertically centred
                shaped[i]->layout.draw(&p, QPointF(cx + st.cellPadding.left, y + dy));
                cx += widths[i];
            }
            QPen pen(st.lineColor, st.lineWidth);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(x, y, total, h));
            cx = x;
            for (int i = 0; i + 1 < widths.size(); ++i) {
                cx += widths[i];
                p.drawLine(QPointF(cx, y), QPointF(cx, y + h));
            }
        };
        return Strip{h, paint, -1, -1};
    }

    QStringList m_header;
    QList<QStringList> m_rows;
    TableStyle m_style;
};

void pdfFlowPaintGroup(QPainter &p, const Group &g, qreal top, qreal bottom) {
    const BoxStyle &s = g.style;
    const QRectF r(g.x, top, g.width, bottom - top);
    if (s.background.isValid()) {
        QPainterPath path;
        path.addRoundedRect(r, s.radius, s.radius);
        p.fillPath(path, s.background);
    }
    if (s.borderColor.isValid()) {
        if (s.border.left > 0) p.fillRect(QRectF(r.left(), r.top(), s.border.left, r.height()), s.borderColor);
        if (s.border.right > 0) p.fillRect(QRectF(r.right() - s.border.right, r.top(), s.border.right, r.height()), s.borderColor);
        if (s.border.top > 0) p.fillRect(QRectF(r.left(), r.top(), r.width(), s.border.top), s.borderColor);
        if (s.border.bottom > 0) p.fillRect(QRectF(r.left(), r.bottom() - s.border.bottom, r.width(), s.border.bottom), s.borderColor);
    }
}

} // namespace

BlockPtr text(QList<Span> spans, qreal lineSpacing, Qt::Alignment align) {
    return std::make_shared<PdfFlowText>(std::move(spans), lineSpacing, align);
}
BlockPtr box(BoxStyle style, BlockPtr child) { return std::make_shared<PdfFlowBox>(std::move(style), std::move(child)); }
BlockPtr row(qreal fixedWidth, BlockPtr fixed, BlockPtr rest, Sides padding) {
    return std::make_shared<PdfFlowRow>(fixedWidth, std::move(fixed), std::move(rest), padding);
}
BlockPtr column(QList<BlockPtr> children, qreal spaceAbove, qreal spaceBelow) {
    return std::make_shared<PdfFlowColumn>(std::move(children), spaceAbove, spaceBelow);
}
BlockPtr spacer(qreal height) { return std::make_shared<PdfFlowSpacer>(height); }
BlockPtr divider(qreal height, qreal thickness, QColor color) { return std::make_shared<PdfFlowDivider>(height, thickness, color); }
BlockPtr table(QStringList header, QList<QStringList> rows, TableStyle style) {
    return std::make_shared<PdfFlowTable>(std::move(header), std::move(rows), std::move(style));
}

bool render(const QList<BlockPtr> &blocks, const Page &page, QPagedPaintDevice *device, QString *error) {
    device->setPageSize(QPageSize(page.size));
    device->setPageOrientation(QPageLayout::Portrait);
    device->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    const QSizeF paper = QPageSize(page.size).size(QPageSize::Point);
    const qreal width = paper.width() - page.margins.left() - page.margins.right();
    const qreal top = page.margins.top(), bottom = paper.height() - page.margins.bottom();

    Emitter out;
    for (const BlockPtr &b : blocks)
        if (b) b->layOut(out, page.margins.left(), width);

    // Places strips on pages: a strip that does not fit opens a new page (unless the page is
    // still empty, where it overflows rather than looping).
    struct Placed {
        const Strip *strip;
        qreal y;
    };
    QList<QList<Placed>> pages(1);
    qreal y = top;
    for (const Strip &s : out.strips) {
        if (y + s.height > bottom + 0.01 && y > top) {
            pages.append(QList<Placed>());
            y = top;
            if (s.header >= 0) {
                const Strip &h = out.headers[s.header];
                pages.last().append(Placed{&h, y});
                y += h.height;
            }
        }
        pages.last().append(Placed{&s, y});
        y += s.height;
    }

    QPainter p;
    if (!p.begin(device)) {
        if (error) *error = QStringLiteral("the page device could not be painted on");
        return false;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal scale = device->logicalDpiX() / 72.0;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0) device->newPage();
        p.resetTransform();
        p.scale(scale, scale);
        // Each page's part of a box: its background first, from its first strip to its last.
        QMap<int, QPair<qreal, qreal>> spans;
        for (const Placed &pl : pages[i]) {
            for (int g = pl.strip->group; g >= 0; g = -1) {
                auto it = spans.find(g);
                if (it == spans.end()) spans.insert(g, {pl.y, pl.y + pl.strip->height});
                else it->second = pl.y + pl.strip->height;
            }
        }
        for (auto it = spans.cbegin(); it != spans.cend(); ++it) pdfFlowPaintGroup(p, out.groups[it.key()], it->first, it->second);
        for (const Placed &pl : pages[i])
            if (pl.strip->paint) pl.strip->paint(p, pl.y);
    }
    p.end();
    return true;
}

QByteArray toPdf(const QList<BlockPtr> &blocks, const Page &page, const QString &title, QString *error) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72 * 4);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Wrenfold"));
        if (!render(blocks, page, &writer, error)) return {};
    }
    return bytes;
}

} // namespace pdfflow
