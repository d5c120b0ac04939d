#include "presentation/widgets/explain_plan_view.h"
#include "presentation/widgets/kit/elided_label.h"

#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// --- Icons ---------------------------------------------------------------------------------
// Drawn with the painter so the view does not depend on icon fonts being installed.

enum class Glyph {
    Warning,
    Bolt,
    Merge,
    Sort,
    Function,
    Grid,
    Layers,
    Dataset,
    Info,
    Tree,
    Flame,
    Rows,
    Actual,
    Scan,
    Filter,
    Key,
    Cost
};

Glyph glyphOf(ExplainPlanView::OpIcon icon) {
    switch (icon) {
    case ExplainPlanView::OpIcon::Warning: return Glyph::Warning;
    case ExplainPlanView::OpIcon::Bolt: return Glyph::Bolt;
    case ExplainPlanView::OpIcon::Merge: return Glyph::Merge;
    case ExplainPlanView::OpIcon::Sort: return Glyph::Sort;
    case ExplainPlanView::OpIcon::Function: return Glyph::Function;
    case ExplainPlanView::OpIcon::Grid: return Glyph::Grid;
    case ExplainPlanView::OpIcon::Layers: return Glyph::Layers;
    case ExplainPlanView::OpIcon::Dataset: return Glyph::Dataset;
    }
    return Glyph::Dataset;
}

void paintGlyph(QPainter &p, Glyph g, const QRectF &r, const QColor &c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = r.width(), h = r.height(), x = r.x(), y = r.y();
    QPen pen(c, std::max<qreal>(1.2, w / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    auto pt = [&](qreal fx, qreal fy) { return QPointF(x + fx * w, y + fy * h); };
    switch (g) {
    case Glyph::Warning: {
        QPolygonF tri{pt(0.5, 0.08), pt(0.95, 0.9), pt(0.05, 0.9)};
        p.drawPolygon(tri);
        p.drawLine(pt(0.5, 0.38), pt(0.5, 0.62));
        p.drawPoint(pt(0.5, 0.76));
        break;
    }
    case Glyph::Bolt: {
        p.setBrush(c);
        p.drawPolygon(QPolygonF{pt(0.58, 0.04), pt(0.18, 0.56), pt(0.46, 0.56), pt(0.38, 0.96), pt(0.82, 0.42), pt(0.54, 0.42)});
        break;
    }
    case Glyph::Merge:
        p.drawLine(pt(0.2, 0.1), pt(0.2, 0.3));
        p.drawLine(pt(0.8, 0.1), pt(0.8, 0.3));
        p.drawLine(pt(0.2, 0.3), pt(0.5, 0.6));
        p.drawLine(pt(0.8, 0.3), pt(0.5, 0.6));
        p.drawLine(pt(0.5, 0.6), pt(0.5, 0.92));
        p.drawLine(pt(0.32, 0.76), pt(0.5, 0.94));
        p.drawLine(pt(0.68, 0.76), pt(0.5, 0.94));
        break;
    case Glyph::Sort:
        p.drawLine(pt(0.12, 0.25), pt(0.88, 0.25));
        p.drawLine(pt(0.12, 0.5), pt(0.66, 0.5));
        p.drawLine(pt(0.12, 0.75), pt(0.42, 0.75));
        break;
    case Glyph::Function: {
        QPainterPath path(pt(0.78, 0.14));
        path.cubicTo(pt(0.6, 0.02), pt(0.46, 0.12), pt(0.44, 0.34));
        path.lineTo(pt(0.38, 0.72));
        path.cubicTo(pt(0.35, 0.92), pt(0.22, 0.96), pt(0.14, 0.88));
        p.drawPath(path);
        p.drawLine(pt(0.24, 0.42), pt(0.7, 0.42));
        break;
    }
    case Glyph::Grid:
        p.drawRect(QRectF(pt(0.12, 0.12), pt(0.88, 0.88)));
        p.drawLine(pt(0.37, 0.12), pt(0.37, 0.88));
        p.drawLine(pt(0.63, 0.12), pt(0.63, 0.88));
        p.drawLine(pt(0.12, 0.37), pt(0.88, 0.37));
        p.drawLine(pt(0.12, 0.63), pt(0.88, 0.63));
        break;
    case Glyph::Layers:
        p.drawPolygon(QPolygonF{pt(0.5, 0.12), pt(0.92, 0.34), pt(0.5, 0.56), pt(0.08, 0.34)});
        p.drawPolyline(QPolygonF{pt(0.08, 0.52), pt(0.5, 0.74), pt(0.92, 0.52)});
        p.drawPolyline(QPolygonF{pt(0.08, 0.7), pt(0.5, 0.92), pt(0.92, 0.7)});
        break;
    case Glyph::Dataset:
        p.drawEllipse(QRectF(pt(0.14, 0.08), pt(0.86, 0.32)));
        p.drawLine(pt(0.14, 0.2), pt(0.14, 0.8));
        p.drawLine(pt(0.86, 0.2), pt(0.86, 0.8));
        p.drawArc(QRectF(pt(0.14, 0.38), pt(0.86, 0.62)), 180 * 16, 180 * 16);
        p.drawArc(QRectF(pt(0.14, 0.68), pt(0.86, 0.92)), 180 * 16, 180 * 16);
        break;
    case Glyph::Info:
        p.drawEllipse(QRectF(pt(0.08, 0.08), pt(0.92, 0.92)));
        p.drawLine(pt(0.5, 0.45), pt(0.5, 0.72));
        p.drawPoint(pt(0.5, 0.3));
        break;
    case Glyph::Tree:
        p.drawRect(QRectF(pt(0.08, 0.08), pt(0.36, 0.32)));
        p.drawRect(QRectF(pt(0.6, 0.4), pt(0.92, 0.6)));
        p.drawRect(QRectF(pt(0.6, 0.74), pt(0.92, 0.94)));
        p.drawPolyline(QPolygonF{pt(0.22, 0.32), pt(0.22, 0.84), pt(0.6, 0.84)});
        p.drawLine(pt(0.22, 0.5), pt(0.6, 0.5));
        break;
    case Glyph::Flame: {
        QPainterPath path(pt(0.5, 0.04));
        path.cubicTo(pt(0.62, 0.3), pt(0.9, 0.42), pt(0.86, 0.66));
        path.cubicTo(pt(0.82, 0.9), pt(0.62, 0.98), pt(0.5, 0.98));
        path.cubicTo(pt(0.3, 0.98), pt(0.14, 0.86), pt(0.14, 0.64));
        path.cubicTo(pt(0.14, 0.46), pt(0.3, 0.38), pt(0.34, 0.24));
        path.cubicTo(pt(0.44, 0.34), pt(0.44, 0.46), pt(0.42, 0.52));
        path.cubicTo(pt(0.56, 0.42), pt(0.56, 0.2), pt(0.5, 0.04));
        p.setBrush(c);
        p.drawPath(path);
        break;
    }
    case Glyph::Rows:
        for (qreal fy : {0.22, 0.5, 0.78}) {
            p.drawPoint(pt(0.14, fy));
            p.drawLine(pt(0.34, fy), pt(0.88, fy));
        }
        break;
    case Glyph::Actual: p.drawPolyline(QPolygonF{pt(0.12, 0.52), pt(0.4, 0.8), pt(0.9, 0.22)}); break;
    case Glyph::Scan:
        p.drawEllipse(QRectF(pt(0.1, 0.1), pt(0.64, 0.64)));
        p.drawLine(pt(0.58, 0.58), pt(0.9, 0.9));
        break;
    case Glyph::Filter:
        p.drawPolygon(QPolygonF{pt(0.08, 0.14), pt(0.92, 0.14), pt(0.58, 0.52), pt(0.58, 0.88), pt(0.42, 0.78), pt(0.42, 0.52)});
        break;
    case Glyph::Key:
        p.drawEllipse(QRectF(pt(0.06, 0.3), pt(0.46, 0.7)));
        p.drawLine(pt(0.46, 0.5), pt(0.94, 0.5));
        p.drawLine(pt(0.8, 0.5), pt(0.8, 0.7));
        p.drawLine(pt(0.66, 0.5), pt(0.66, 0.66));
        break;
    case Glyph::Cost:
        p.drawEllipse(QRectF(pt(0.08, 0.08), pt(0.92, 0.92)));
        p.drawLine(pt(0.5, 0.24), pt(0.5, 0.76));
        p.drawLine(pt(0.36, 0.38), pt(0.64, 0.38));
        p.drawLine(pt(0.36, 0.62), pt(0.64, 0.62));
        break;
    }
    p.restore();
}

// A glyph, optionally on a small rounded square tinted with its colour.
class GlyphWidget : public QWidget {
public:
    GlyphWidget(Glyph g, QColor color, int size, bool tinted, QWidget *parent = nullptr)
        : QWidget(parent), m_glyph(g), m_color(std::move(color)), m_tinted(tinted) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QRectF r = rect();
        if (m_tinted) {
            QColor tint = m_color;
            tint.setAlphaF(0.16);
            p.setPen(Qt::NoPen);
            p.setBrush(tint);
            p.drawRoundedRect(r, 6, 6);
            r = r.adjusted(r.width() * 0.22, r.height() * 0.22, -r.width() * 0.22, -r.height() * 0.22);
        }
        paintGlyph(p, m_glyph, r, m_color);
    }

private:
    Glyph m_glyph;
    QColor m_color;
    bool m_tinted;
};

// A line of text cut with an ellipsis when the room is short; text() keeps the whole of it.
QFont monoFont(qreal pointSize) { return AppTheme::monospaceFont(pointSize); }

// A figure of a card: an icon and a monospaced text on a rounded background.
class Chip : public QWidget {
public:
    Chip(Glyph g, const QString &text, const QColor &color, bool highlight, QWidget *parent)
        : QWidget(parent), m_glyph(g), m_text(text), m_color(color), m_highlight(highlight) {
        setObjectName(QStringLiteral("explainChip"));
        setProperty("chipText", text);
        setProperty("highlight", highlight);
        setFont(monoFont(8.5));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        const int h = fm.height() + 6;
        return {kPad + kIcon + 4 + fm.horizontalAdvance(m_text) + kPad, h};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor bg = m_color;
        bg.setAlphaF(m_highlight ? 0.16 : 0.08);
        QColor border = m_color;
        border.setAlphaF(m_highlight ? 0.6 : 0.25);
        p.setPen(QPen(border, 1));
        p.setBrush(bg);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        const int iconTop = (height() - kIcon) / 2;
        paintGlyph(p, m_glyph, QRectF(kPad, iconTop, kIcon, kIcon), m_color);
        p.setPen(m_highlight ? m_color : palette().color(QPalette::WindowText));
        p.drawText(QRect(kPad + kIcon + 4, 0, width() - kPad - kIcon - 4, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    static constexpr int kPad = 6;
    static constexpr int kIcon = 10;
    Glyph m_glyph;
    QString m_text;
    QColor m_color;
    bool m_highlight;
};

Chip *chip(Glyph g, const QString &text, const QColor &color, QWidget *parent, bool highlight = false) {
    return new Chip(g, text, color, highlight, parent);
}

// One operation: icon, label, operator, figures and further facts.
class NodeCard : public QWidget {
public:
    NodeCard(const ExplainNode &node, bool isHottest, const ExplainPlanView::Colors &colors, QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("explainNodeCard"));
        setProperty("hottest", isHottest);
        const auto style = ExplainPlanView::_opStyle(node.nodeType.value_or(node.label), colors);
        m_accent = isHottest ? colors.error : style.color;
        m_hottest = isHottest;

        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(10, 8, 10, 8);
        col->setSpacing(4);

        auto *top = new QHBoxLayout;
        top->setSpacing(8);
        top->addWidget(new GlyphWidget(glyphOf(style.icon), m_accent, 22, true, this));
        auto *label = new ElidedLabel(node.label, this);
        label->setMinimumVisibleWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("W…")));
        label->setObjectName(QStringLiteral("explainNodeLabel"));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        top->addWidget(label, 1);
        if (isHottest) {
            auto *flame = new GlyphWidget(Glyph::Flame, colors.error, 14, false, this);
            flame->setObjectName(QStringLiteral("explainHotMark"));
            top->addWidget(flame);
        }
        col->addLayout(top);

        if (node.nodeType && node.nodeType->compare(node.label, Qt::CaseInsensitive) != 0) {
            auto *type = new QLabel(*node.nodeType, this);
            type->setObjectName(QStringLiteral("explainNodeType"));
            type->setFont(monoFont(8.5));
            QPalette pal = type->palette();
            pal.setColor(QPalette::WindowText, style.color);
            type->setPalette(pal);
            col->addWidget(type);
        }

        auto *chipsHost = new QWidget(this);
        auto *chips = new FlowLayout(chipsHost, 6);
        const QColor chipColor = colors.muted;
        auto fmt = ExplainPlanView::_fmtNum;
        if (node.estimatedRows)
            chips->addWidget(chip(Glyph::Rows, QStringLiteral("rows ") + fmt(*node.estimatedRows), chipColor, chipsHost));
        if (node.actualRows)
            chips->addWidget(chip(Glyph::Actual, QStringLiteral("actual ") + fmt(*node.actualRows), chipColor, chipsHost));
        if (node.rowsExamined)
            chips->addWidget(chip(Glyph::Scan, QStringLiteral("scan ") + fmt(*node.rowsExamined), chipColor, chipsHost));
        if (node.filteredPercent) chips->addWidget(chip(Glyph::Filter, fmt(*node.filteredPercent) + u'%', chipColor, chipsHost));
        if (node.indexName && !node.indexName->isEmpty())
            chips->addWidget(chip(Glyph::Key, *node.indexName, chipColor, chipsHost));
        if (node.cost)
            chips->addWidget(chip(Glyph::Cost, QStringLiteral("cost ") + fmt(*node.cost), isHottest ? colors.error : chipColor,
                                  chipsHost, isHottest));
        if (chips->count() > 0)
            col->addWidget(chipsHost);
        else
            chipsHost->hide();

        for (const auto &[name, value] : node.details) {
            auto *line = new QLabel(this);
            line->setObjectName(QStringLiteral("explainDetail"));
            line->setTextFormat(Qt::RichText);
            line->setText(QStringLiteral("<b>%1</b>: %2").arg(name.toHtmlEscaped(), value.toHtmlEscaped()));
            line->setProperty("detailText", name + QStringLiteral(": ") + value);
            line->setFont(monoFont(8));
            line->setWordWrap(true);
            col->addWidget(line);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor bg = m_accent;
        bg.setAlphaF(m_hottest ? 0.09 : 0.04);
        QColor border = m_accent;
        border.setAlphaF(m_hottest ? 0.75 : 0.3);
        p.setPen(QPen(border, m_hottest ? 1.5 : 1));
        p.setBrush(bg);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
    }

private:
    QColor m_accent;
    bool m_hottest = false;
};

// A card and, below it, its children indented beside a vertical guide line.
class TreeNode : public QWidget {
public:
    TreeNode(const ExplainNode &node, int depth, double maxSelf, const ExplainPlanView::Colors &colors, QWidget *parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("explainTreeNode"));
        setProperty("depth", depth);
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(6);
        const bool hottest = maxSelf > 0 && node.selfCost() >= maxSelf;
        col->addWidget(new NodeCard(node, hottest, colors, this));
        if (node.children.isEmpty()) return;

        auto *row = new QHBoxLayout;
        row->setContentsMargins(10, 0, 0, 0);
        row->setSpacing(10);
        auto *guide = new QWidget(this);
        guide->setObjectName(QStringLiteral("explainGuide"));
        guide->setFixedWidth(2);
        guide->setAutoFillBackground(true);
        QPalette pal = guide->palette();
        pal.setColor(QPalette::Window, colors.outline);
        guide->setPalette(pal);
        row->addWidget(guide);
        auto *kids = new QVBoxLayout;
        kids->setSpacing(6);
        for (const auto &child : node.children) kids->addWidget(new TreeNode(child, depth + 1, maxSelf, colors, this));
        row->addLayout(kids, 1);
        col->addLayout(row);
    }
};

bool present(const std::optional<QString> &s) { return s && !s->trimmed().isEmpty(); }

} // namespace

ExplainPlanView::Colors ExplainPlanView::Colors::current() {
    const auto &t = AppTheme::colors();
    return {t.primary, t.secondary, t.error, t.onSurfaceVariant, t.tertiaryContainer, t.outlineVariant};
}

ExplainPlanView::OpStyle ExplainPlanView::_opStyle(const QString &text, const Colors &colors) {
    const QString t = text.toLower();
    auto has = [&](const char *s) { return t.contains(QLatin1String(s)); };
    if (has("seq scan") || t == u"all" || has("full") || has("table scan")) return {OpIcon::Warning, QColor(0xF59E0B)};
    if (has("index") || t == u"ref" || t == u"eq_ref" || t == u"const" || t == u"range" || has("bitmap"))
        return {OpIcon::Bolt, QColor(0x10B981)};
    if (has("join") || has("nested")) return {OpIcon::Merge, QColor(0x3B82F6)};
    if (has("sort") || has("order")) return {OpIcon::Sort, QColor(0x8B5CF6)};
    if (has("aggregate") || has("group")) return {OpIcon::Function, QColor(0x14B8A6)};
    if (has("hash") || has("materiali")) return {OpIcon::Grid, QColor(0x6366F1)};
    if (has("limit") || has("append") || has("union")) return {OpIcon::Layers, colors.secondary};
    return {OpIcon::Dataset, colors.primary};
}

QString ExplainPlanView::_fmtNum(double v) {
    const double a = std::fabs(v);
    if (a >= 1e9) return QString::number(v / 1e9, 'f', 1) + u'B';
    if (a >= 1e6) return QString::number(v / 1e6, 'f', 1) + u'M';
    if (a >= 1e3) return QString::number(v / 1e3, 'f', 1) + u'K';
    if (v == std::floor(v)) return QString::number(v, 'f', 0);
    return QString::number(v, 'f', 2);
}

double ExplainPlanView::_maxSelfCost(const ExplainNode &root) {
    double best = root.selfCost();
    for (const auto &c : root.children) best = std::max(best, _maxSelfCost(c));
    return best;
}

ExplainPlanView::ExplainPlanView(ExplainNode root, std::optional<QString> rawJson, QString engineLabel,
                                 std::optional<QString> note, QWidget *parent)
    : QWidget(parent), m_root(std::move(root)), m_rawJson(std::move(rawJson)), m_engineLabel(std::move(engineLabel)),
      m_note(std::move(note)) {
    const Colors colors = Colors::current();
    const double maxSelf = _maxSelfCost(m_root);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    if (present(m_note)) {
        auto *box = new QWidget(this);
        box->setObjectName(QStringLiteral("explainNote"));
        box->setAutoFillBackground(true);
        QPalette pal = box->palette();
        QColor tint = colors.banner;
        tint.setAlphaF(0.35);
        pal.setColor(QPalette::Window, tint);
        box->setPalette(pal);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(10, 8, 10, 8);
        row->addWidget(new GlyphWidget(Glyph::Info, colors.primary, 16, false, box), 0, Qt::AlignTop);
        auto *text = new QLabel(*m_note, box);
        text->setObjectName(QStringLiteral("explainNoteText"));
        text->setWordWrap(true);
        row->addWidget(text, 1);
        col->addWidget(box);
    }

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new GlyphWidget(Glyph::Tree, colors.primary, 18, false, this));
    auto *title = new QLabel(QStringLiteral("Execution Plan · ") + m_engineLabel, this);
    title->setObjectName(QStringLiteral("explainTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title);
    header->addStretch(1);
    if (maxSelf > 0) {
        auto *legend = new QWidget(this);
        legend->setObjectName(QStringLiteral("explainLegend"));
        auto *lrow = new QHBoxLayout(legend);
        lrow->setContentsMargins(0, 0, 0, 0);
        lrow->setSpacing(5);
        auto *square = new QWidget(legend);
        square->setFixedSize(10, 10);
        square->setAutoFillBackground(true);
        QPalette pal = square->palette();
        pal.setColor(QPalette::Window, colors.error);
        square->setPalette(pal);
        lrow->addWidget(square);
        auto *text = new QLabel(QStringLiteral("most expensive"), legend);
        pal = text->palette();
        pal.setColor(QPalette::WindowText, colors.muted);
        text->setPalette(pal);
        lrow->addWidget(text);
        header->addWidget(legend);
    }
    col->addLayout(header);

    col->addWidget(new TreeNode(m_root, 0, maxSelf, colors, this));

    if (present(m_rawJson)) {
        auto *section = new QWidget(this);
        section->setObjectName(QStringLiteral("explainRawSection"));
        auto *scol = new QVBoxLayout(section);
        scol->setContentsMargins(0, 0, 0, 0);
        auto *toggle = new QToolButton(section);
        toggle->setObjectName(QStringLiteral("explainRawToggle"));
        toggle->setText(QStringLiteral("Raw plan (JSON)"));
        toggle->setCheckable(true);
        toggle->setChecked(false);
        toggle->setAutoRaise(true);
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setArrowType(Qt::RightArrow);
        auto *body = new QLabel(*m_rawJson, section);
        body->setObjectName(QStringLiteral("explainRawJson"));
        body->setTextFormat(Qt::PlainText);
        body->setFont(monoFont(8.5));
        body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        body->setVisible(false);
        connect(toggle, &QToolButton::toggled, body, [toggle, body](bool open) {
            toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            body->setVisible(open);
        });
        scol->addWidget(toggle, 0, Qt::AlignLeft);
        scol->addWidget(body);
        col->addWidget(section);
    }
    col->addStretch(1);
}
