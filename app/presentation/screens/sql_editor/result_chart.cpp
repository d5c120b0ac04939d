#include "presentation/screens/sql_editor/result_chart.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace ResultChart {

QString chartFmt(double v) {
    const double a = std::fabs(v);
    if (a >= 1e9) return QString::number(v / 1e9, 'f', 1) + u'B';
    if (a >= 1e6) return QString::number(v / 1e6, 'f', 1) + u'M';
    if (a >= 1e3) return QString::number(v / 1e3, 'f', 1) + u'K';
    if (v == std::floor(v)) return QString::number(qint64(v));
    return QString::number(v, 'f', 1);
}

QColor paletteColor(int index) {
    static const QRgb palette[] = {0xFF6366F1, 0xFF10B981, 0xFFF59E0B, 0xFFEF4444, 0xFF06B6D4,
                                   0xFF8B5CF6, 0xFFEC4899, 0xFF84CC16, 0xFF14B8A6, 0xFFF97316};
    return QColor::fromRgba(palette[index % 10]);
}

namespace result_chart_local {

std::optional<double> numberOf(const QVariant &v) {
    if (!v.isValid() || v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional(d) : std::nullopt;
}

} // namespace result_chart_local
using namespace result_chart_local;

QString defaultValueColumn(const Rows &rows, const QStringList &columns) {
    if (columns.isEmpty()) return QString();
    const qsizetype n = qMin<qsizetype>(rows.size(), kMaxPoints);
    for (const QString &c : columns)
        for (qsizetype i = 0; i < n; ++i)
            if (numberOf(rows[i].value(c))) return c;
    return columns.size() >= 2 ? columns[1] : columns[0];
}

ChartPoints points(const Rows &rows, const QString &category, const QString &value) {
    ChartPoints out;
    for (const Row &r : rows) {
        if (out.size() >= kMaxPoints) break;
        const auto v = numberOf(r.value(value));
        if (!v) continue;
        out << ChartPoint{r.isNull(category) ? QString() : r.text(category), *v};
    }
    return out;
}

Scale scale(const ChartPoints &points) {
    Scale s{0, 0};
    if (points.isEmpty()) return {0, 1};
    double top = points.first().value, bottom = top;
    for (const ChartPoint &p : points) {
        top = qMax(top, p.value);
        bottom = qMin(bottom, p.value);
    }
    s.top = qMax(top, 0.0);
    s.bottom = qMin(bottom, 0.0);
    if (s.top == s.bottom) s.top = s.bottom + 1;
    return s;
}

int labelStep(int n) { return n < 1 ? 1 : qBound(1, int(std::ceil(n / 8.0)), n); }

} // namespace ResultChart

// --- painter ---

ResultChartPainter::ResultChartPainter(QString kind, std::shared_ptr<const ChartPoints> points, QColor axisColor,
                                       QColor textColor)
    : m_kind(std::move(kind)), m_points(std::move(points)), m_axis(axisColor), m_text(textColor) {}

bool ResultChartPainter::shouldRepaint(const ResultChartPainter &old) const {
    return !(old.m_kind == m_kind && old.m_points == m_points && old.m_axis == m_axis && old.m_text == m_text);
}

void ResultChartPainter::paint(QPainter &p, const QSizeF &size) const {
    if (!m_points || m_points->isEmpty() || size.width() <= 0 || size.height() <= 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (m_kind == QLatin1String("pie"))
        paintPie(p, size);
    else
        paintAxisChart(p, size);
    p.restore();
}

void ResultChartPainter::paintText(QPainter &p, const QString &text, QPointF at, Qt::Alignment align, qreal maxWidth) const {
    QFont f = p.font();
    f.setPointSizeF(9);
    p.setFont(f);
    const QFontMetricsF fm(f);
    const QString shown = fm.elidedText(text, Qt::ElideRight, qMax<qreal>(maxWidth, 0));
    const qreal w = fm.horizontalAdvance(shown);
    if (align & Qt::AlignRight)
        at.rx() -= w;
    else if (align & Qt::AlignHCenter)
        at.rx() -= w / 2;
    p.setPen(m_text);
    p.drawText(QRectF(at, QSizeF(w + 1, fm.height())), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

void ResultChartPainter::paintAxisChart(QPainter &p, const QSizeF &size) const {
    using namespace ResultChart;
    const ChartPoints &pts = *m_points;
    const int n = int(pts.size());
    const qreal w = size.width(), h = size.height();
    const qreal W = w - kLeft - kRight, H = h - kTop - kBottom;
    if (W <= 0 || H <= 0) return;
    const Scale s = scale(pts);
    const double R = s.top - s.bottom;
    const auto y = [&](double v) { return kTop + (1 - (v - s.bottom) / R) * H; };
    const qreal y0 = y(0);

    for (int i = 0; i <= 4; ++i) {
        const double t = s.bottom + i * R / 4;
        p.setPen(QPen(withOpacity(m_axis, 0.20), 0.5));
        p.drawLine(QPointF(kLeft, y(t)), QPointF(kLeft + W, y(t)));
        paintText(p, chartFmt(t), QPointF(40, y(t) - 5), Qt::AlignRight, 38);
    }
    const int step = labelStep(n);
    const auto label = [&](int i, qreal x, qreal maxWidth) {
        if (i % step != 0) return;
        const QString text = pts[i].label.isEmpty() ? QStringLiteral("—") : pts[i].label;
        paintText(p, text, QPointF(x, h - 28), Qt::AlignHCenter, maxWidth);
    };

    if (m_kind == QLatin1String("bar")) {
        const qreal f = W / n;
        const qreal g = qMin(0.62 * f, 42.0);
        for (int i = 0; i < n; ++i) {
            const qreal cx = kLeft + i * f + f / 2;
            const qreal yv = y(pts[i].value);
            const qreal top = qMin(yv, y0);
            const qreal height = qBound<qreal>(1, std::fabs(yv - y0), H);
            const QRectF bar(cx - g / 2, top, g, height);
            const qreal r = qMin<qreal>(3, qMin(bar.width(), bar.height()) / 2);
            QPainterPath path;
            path.moveTo(bar.left(), bar.bottom());
            path.lineTo(bar.left(), bar.top() + r);
            path.quadTo(bar.left(), bar.top(), bar.left() + r, bar.top());
            path.lineTo(bar.right() - r, bar.top());
            path.quadTo(bar.right(), bar.top(), bar.right(), bar.top() + r);
            path.lineTo(bar.right(), bar.bottom());
            path.closeSubpath();
            p.fillPath(path, paletteColor(i));
            label(i, cx, f + 8);
        }
    } else {
        const qreal spacing = n == 1 ? W : W / (n - 1);
        const auto x = [&](int i) { return n == 1 ? kLeft + W / 2 : kLeft + i * W / (n - 1); };
        QPolygonF line;
        for (int i = 0; i < n; ++i) line << QPointF(x(i), y(pts[i].value));
        QPen pen(QColor::fromRgba(0xFF6366F1), 2);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(line);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < n; ++i) {
            p.setBrush(paletteColor(i));
            p.drawEllipse(line[i], 3, 3);
        }
        for (int i = 0; i < n; ++i) label(i, x(i), 24 + spacing);
    }

    p.setPen(QPen(withOpacity(m_axis, 0.50), 1));
    p.drawLine(QPointF(kLeft, kTop), QPointF(kLeft, kTop + H));
    p.drawLine(QPointF(kLeft, y0), QPointF(kLeft + W, y0));
}

void ResultChartPainter::paintPie(QPainter &p, const QSizeF &size) const {
    double total = 0;
    for (const ChartPoint &pt : *m_points) total += std::fabs(pt.value);
    if (total <= 0) return;
    const qreal r = qMin(size.width(), size.height()) / 2 - 16;
    if (r <= 0) return;
    const QRectF box(size.width() / 2 - r, size.height() / 2 - r, 2 * r, 2 * r);
    // Qt's angles run counter-clockwise from three o'clock in 1/16 degrees.
    double start = 90.0;
    for (int i = 0; i < m_points->size(); ++i) {
        const double sweep = std::fabs((*m_points)[i].value) / total * 360.0;
        const int a = int(std::lround(start * 16)), s = -int(std::lround(sweep * 16));
        p.setPen(Qt::NoPen);
        p.setBrush(ResultChart::paletteColor(i));
        p.drawPie(box, a, s);
        p.setPen(QPen(withOpacity(QColor(Qt::white), 0.60), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPie(box, a, s);
        start -= sweep;
    }
}

// --- view ---

ResultChartView::ResultChartView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cqChartArea"));
    setFixedHeight(260);
}

void ResultChartView::setPainter(std::unique_ptr<ResultChartPainter> painter) {
    const bool again = !m_painter || !painter || painter->shouldRepaint(*m_painter);
    m_painter = std::move(painter);
    if (again) {
        ++m_repaints;
        update();
    }
}

void ResultChartView::paintEvent(QPaintEvent *) {
    if (!m_painter) return;
    QPainter p(this);
    m_painter->paint(p, size());
}

// --- dialog ---

namespace result_chart_local {

const QString kKinds[] = {QStringLiteral("bar"), QStringLiteral("line"), QStringLiteral("pie")};


} // namespace result_chart_local
using namespace result_chart_local;

ResultChartDialog::ResultChartDialog(QWidget *host, Rows rows, QStringList columns)
    : CardDialog(host, 600, QStringLiteral("cqChartDialog")), m_rows(std::move(rows)), m_columns(std::move(columns)) {
    const auto &c = AppTheme::colors();
    setWidthRule([](int window) { return qMin(int(window * 0.92), 600); });
    m_category = m_columns.value(0);
    m_value = ResultChart::defaultValueColumn(m_rows, m_columns);

    QHBoxLayout *title = setTitle(QStringLiteral("bar_chart"), QStringLiteral("Visualisasi Hasil"), AccentColors::kViolet);
    title->addStretch(1);
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QStringLiteral("Tutup"), 18);
    close->setObjectName(QStringLiteral("cqChartClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    title->addWidget(close);

    auto *segments = new QWidget;
    auto *segRow = new QHBoxLayout(segments);
    segRow->setContentsMargins(0, 0, 0, 0);
    segRow->setSpacing(0);
    auto *group = new QButtonGroup(segments);
    const QString icons[] = {QStringLiteral("bar_chart"), QStringLiteral("show_chart"), QStringLiteral("pie_chart")};
    const QString labels[] = {QStringLiteral("Bar"), QStringLiteral("Line"), QStringLiteral("Pie")};
    const QString names[] = {QStringLiteral("cqChartBar"), QStringLiteral("cqChartLine"), QStringLiteral("cqChartPie")};
    for (int i = 0; i < 3; ++i) {
        auto *b = new QPushButton(labels[i]);
        b->setObjectName(names[i]);
        b->setCheckable(true);
        b->setChecked(i == 0);
        b->setCursor(Qt::PointingHandCursor);
        b->setIcon(MaterialIcons::icon(icons[i], c.primary, 16));
        // One rounded pill across the three: only its outer corners are round.
        const QString radius =
            QStringLiteral("border-radius: 0px; ") +
            (i == 0   ? QStringLiteral("border-top-left-radius: 16px; border-bottom-left-radius: 16px;")
             : i == 2 ? QStringLiteral("border-top-right-radius: 16px; border-bottom-right-radius: 16px;")
                      : QString());
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; padding: 5px "
                                        "14px; %3 } QPushButton:checked { background: %4; color: %5; }")
                             .arg(css(c.onSurface), css(c.outline), radius, css(c.secondaryContainer),
                                  css(c.onSecondaryContainer)));
        group->addButton(b, i);
        segRow->addWidget(b);
    }
    segRow->addStretch(1);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { setKind(kKinds[id]); });
    content()->addWidget(segments);

    auto *pickers = new QWidget;
    auto *pickRow = new QHBoxLayout(pickers);
    pickRow->setContentsMargins(0, 4, 0, 4);
    pickRow->setSpacing(12);
    pickRow->addWidget(columnDropdown(QStringLiteral("Kategori (X)"), m_category, QStringLiteral("cqChartCategory"),
                                      [this](const QString &col) { setCategoryColumn(col); }),
                       1);
    pickRow->addWidget(columnDropdown(QStringLiteral("Nilai (Y)"), m_value, QStringLiteral("cqChartValue"),
                                      [this](const QString &col) { setValueColumn(col); }),
                       1);
    content()->addWidget(pickers);

    auto *area = new QWidget;
    m_area = new QVBoxLayout(area);
    m_area->setContentsMargins(0, 0, 0, 0);
    m_area->setSpacing(8);
    content()->addWidget(area);
    rebuild();
}

QWidget *ResultChartDialog::columnDropdown(const QString &label, const QString &selected, const QString &name,
                                           const std::function<void(const QString &)> &changed) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    col->addWidget(Kit::label(label, c.onSurfaceVariant, Kit::pt(9), 600));
    auto *combo = new QComboBox;
    combo->setObjectName(name);
    combo->addItems(m_columns);
    combo->setCurrentText(selected);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(6);
    connect(combo, &QComboBox::currentTextChanged, this, [changed](const QString &text) {
        if (!text.isEmpty()) changed(text);
    });
    col->addWidget(combo);
    return box;
}

void ResultChartDialog::setKind(const QString &kind) {
    m_kind = kind;
    for (int i = 0; i < 3; ++i)
        if (auto *b = findChild<QPushButton *>(i == 0 ? "cqChartBar" : i == 1 ? "cqChartLine" : "cqChartPie"))
            b->setChecked(kKinds[i] == kind);
    rebuild();
}

void ResultChartDialog::setCategoryColumn(const QString &column) {
    if (column.isEmpty()) return;
    m_category = column;
    rebuild();
}

void ResultChartDialog::setValueColumn(const QString &column) {
    if (column.isEmpty()) return;
    m_value = column;
    rebuild();
}

void ResultChartDialog::rebuild() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_area);
    m_points = std::make_shared<const ChartPoints>(ResultChart::points(m_rows, m_category, m_value));
    const ChartPoints &pts = *m_points;
    if (pts.isEmpty()) {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("cqChartEmpty"));
        empty->setFixedHeight(260);
        auto *col = new QVBoxLayout(empty);
        col->addStretch(1);
        col->addWidget(Kit::iconLabel(QStringLiteral("numbers"), c.onSurfaceVariant, 36), 0, Qt::AlignHCenter);
        auto *text = Kit::label(QStringLiteral("Kolom nilai harus numerik"), c.onSurfaceVariant, Kit::pt(10));
        text->setAlignment(Qt::AlignCenter);
        col->addWidget(text);
        col->addStretch(1);
        m_area->addWidget(empty);
        return;
    }
    auto *view = new ResultChartView;
    view->setPainter(std::make_unique<ResultChartPainter>(m_kind, m_points, c.onSurfaceVariant, c.onSurfaceVariant));
    m_area->addWidget(view);
    if (m_kind == QLatin1String("pie")) {
        auto *legend = new QWidget;
        legend->setObjectName(QStringLiteral("cqChartLegend"));
        auto *flow = new FlowLayout(legend, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < pts.size(); ++i) {
            auto *item = new QWidget;
            item->setObjectName(QStringLiteral("cqChartLegendItem"));
            auto *row = new QHBoxLayout(item);
            row->setContentsMargins(0, 0, 6, 0);
            row->setSpacing(5);
            auto *swatch = new QLabel;
            swatch->setFixedSize(10, 10);
            swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(css(ResultChart::paletteColor(i))));
            row->addWidget(swatch);
            const QString name = pts[i].label.isEmpty() ? QStringLiteral("—") : pts[i].label;
            auto *text = Kit::label(name + QStringLiteral(" (") + ResultChart::chartFmt(pts[i].value) + u')', c.onSurface,
                                    Kit::pt(10));
            text->setObjectName(QStringLiteral("cqChartLegendText"));
            row->addWidget(text);
            flow->addWidget(item);
        }
        m_area->addWidget(legend);
    }
    if (m_rows.size() > ResultChart::kMaxPoints) {
        auto *note = Kit::label(QStringLiteral("Menampilkan 50 titik data pertama."), c.onSurfaceVariant, Kit::pt(9));
        QFont f = note->font();
        f.setItalic(true);
        note->setFont(f);
        note->setObjectName(QStringLiteral("cqChartNote"));
        m_area->addWidget(note);
    }
}
