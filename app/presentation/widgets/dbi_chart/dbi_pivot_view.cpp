#include "presentation/widgets/dbi_chart/dbi_pivot_view.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "presentation/widgets/dbi_chart/dbi_chart_spec.h"
#include "presentation/widgets/dbi_chart/dbi_empty_chart.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::css;

namespace dbi_pivot_view_local {

const QString kMissing = QStringLiteral("—");
const QString kColumnJoin = QStringLiteral(" · ");

QString joined(const DbiRow &row, const QList<DbiResolvedField> &dims, const QString &by) {
    QStringList texts;
    for (const DbiResolvedField &d : dims) texts << DbiResultSet::strAt(row, d.alias);
    return texts.join(by);
}

} // namespace dbi_pivot_view_local
using namespace dbi_pivot_view_local;

// --- KPI ---

QList<_KpiView::Tile> _KpiView::tiles(const DbiResultSet &result) {
    QList<Tile> out;
    for (const DbiResolvedField &m : result.measures()) {
        double sum = 0;
        bool any = false;
        for (const DbiRow &row : result.rows())
            if (const auto v = DbiResultSet::numAt(row, m.alias)) {
                sum += *v;
                any = true;
            }
        out << Tile{m.label, any ? dbiFormatNumber(sum) : kMissing};
    }
    return out;
}

QWidget *_KpiView::_kpiTile(const QString &label, const QString &value, int index, const AppTheme::ColorScheme &scheme,
                            QWidget *parent) {
    const QColor colour = dbiPaletteColor(index);
    auto *tile = new QFrame(parent);
    tile->setObjectName(QStringLiteral("dbiKpiTile"));
    tile->setFixedWidth(kTileWidth);
    tile->setStyleSheet(QStringLiteral("#dbiKpiTile { border: 1.5px solid %1; border-radius: 12px; background: %2; }")
                            .arg(css(colour), css(AppTheme::withAlpha(colour, 0.06))));
    auto *col = new QVBoxLayout(tile);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(6);
    auto *name = Kit::styled(new ElidedLabel(label.toUpper(), tile), DbiChartColors::from(scheme).text, 11, QFont::DemiBold);
    name->setObjectName(QStringLiteral("dbiKpiLabel"));
    auto *number = Kit::styled(new ElidedLabel(value, tile), colour, 28, QFont::Bold);
    number->setObjectName(QStringLiteral("dbiKpiValue"));
    col->addWidget(name);
    col->addWidget(number);
    return tile;
}

_KpiView::_KpiView(const DbiResultSet &result, const AppTheme::ColorScheme &scheme, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dbiKpiView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const QList<Tile> all = tiles(result);
    if (all.isEmpty()) {
        outer->addWidget(new _EmptyChart(scheme, this));
        return;
    }
    auto *area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget(area);
    page->setAutoFillBackground(false);
    auto *pageCol = new QVBoxLayout(page);
    pageCol->setContentsMargins(12, 12, 12, 12);
    auto *flow = new FlowLayout(nullptr, 12);
    flow->setCentered(true);
    for (int i = 0; i < all.size(); ++i) flow->addWidget(_kpiTile(all[i].label, all[i].value, i, scheme, page));
    pageCol->addLayout(flow);
    pageCol->addStretch(1);
    area->setWidget(page);
    outer->addWidget(area);
}

// --- Pivot ---

DbiPivot DbiPivot::from(const DbiResultSet &result) {
    DbiPivot p;
    p.rowDims = result.dimsInSlot(DbiShelfSlot::rows);
    if (!p.rowDims.isEmpty())
        p.colDims = result.dimsInSlot(DbiShelfSlot::columns);
    else
        p.rowDims = result.dimensions();
    if (!result.measures().isEmpty()) p.valueMeasure = result.measures().first();
    if (!p.colDims.isEmpty()) {
        QSet<QString> seen;
        for (const DbiRow &row : result.rows()) {
            const QString key = joined(row, p.colDims, kColumnJoin);
            if (!seen.contains(key)) {
                seen.insert(key);
                p.colKeys << key;
            }
        }
        std::sort(p.colKeys.begin(), p.colKeys.end());
    }
    QHash<QString, int> rowIndex;
    for (const DbiRow &row : result.rows()) {
        QStringList headers;
        for (const DbiResolvedField &d : p.rowDims) headers << DbiResultSet::strAt(row, d.alias);
        const QString key = headers.join(QChar(1));
        auto it = rowIndex.constFind(key);
        if (it == rowIndex.constEnd()) {
            it = rowIndex.insert(key, int(p.rowKeys.size()));
            p.rowKeys << RowKey{key, headers};
            p.cells << QHash<QString, double>();
        }
        const QString column = p.colDims.isEmpty() ? QString() : joined(row, p.colDims, kColumnJoin);
        p.cells[*it].insert(column, p.valueMeasure ? DbiResultSet::numAt(row, p.valueMeasure->alias).value_or(0) : 0);
    }
    return p;
}

DbiPivotModel::DbiPivotModel(DbiPivot pivot, const AppTheme::ColorScheme &scheme, QObject *parent)
    : QAbstractTableModel(parent), m_pivot(std::move(pivot)), m_valueKeys(m_pivot.valueKeys()),
      m_text(DbiChartColors::from(scheme).text), m_onSurface(scheme.onSurface) {}

int DbiPivotModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_pivot.rowKeys.size());
}

int DbiPivotModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_pivot.rowDims.size() + m_valueKeys.size());
}

QVariant DbiPivotModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int headers = int(m_pivot.rowDims.size());
    const bool header = index.column() < headers;
    switch (role) {
    case Qt::DisplayRole: {
        if (header) return m_pivot.rowKeys[index.row()].headers.value(index.column());
        const QHash<QString, double> &cells = m_pivot.cells[index.row()];
        const auto it = cells.constFind(m_valueKeys.value(index.column() - headers));
        return it == cells.constEnd() ? kMissing : dbiFormatNumber(*it);
    }
    case Qt::FontRole: {
        QFont f = header ? Kit::bodyFont(12) : AppTheme::monospaceFont();
        f.setPixelSize(12);
        return f;
    }
    case Qt::ForegroundRole: return header ? m_text : m_onSurface;
    case Qt::TextAlignmentRole:
        return int((header ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant DbiPivotModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const int headers = int(m_pivot.rowDims.size());
    switch (role) {
    case Qt::DisplayRole:
        if (section < headers) return m_pivot.rowDims[section].label;
        if (!m_pivot.colDims.isEmpty()) return m_valueKeys.value(section - headers);
        return m_pivot.valueMeasure ? m_pivot.valueMeasure->label : QStringLiteral("value");
    case Qt::FontRole: return _PivotView::_hdr();
    case Qt::ForegroundRole: return m_onSurface;
    case Qt::TextAlignmentRole:
        return int((section < headers ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    default: return {};
    }
}

QFont _PivotView::_hdr() { return Kit::bodyFont(12, 700); }

_PivotView::_PivotView(const DbiResultSet &result, const AppTheme::ColorScheme &scheme, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("dbiPivotView"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto *table = new QTableView(this);
    table->setObjectName(QStringLiteral("dbiPivotTable"));
    m_model = new DbiPivotModel(DbiPivot::from(result), scheme, table);
    table->setModel(m_model);
    table->verticalHeader()->hide();
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setFrameShape(QFrame::NoFrame);
    table->setShowGrid(true);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->verticalHeader()->setDefaultSectionSize(30);
    // The heading row is tinted with the accent; the header's texts keep the model's font.
    table->setStyleSheet(
        QStringLiteral("QTableView { background: transparent; gridline-color: %1; border: none; }"
                       "QHeaderView::section { background: %2; color: %3; border: none;"
                       " border-bottom: 1px solid %1; padding: 6px 10px; }"
                       "QTableView::item { padding: 0 10px; }")
            .arg(css(scheme.outlineVariant), css(AppTheme::withAlpha(scheme.primary, 0.12)), css(scheme.onSurface)));
    table->horizontalHeader()->setFont(_hdr());
    table->resizeColumnsToContents();
    col->addWidget(table);
}
