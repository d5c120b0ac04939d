#include "presentation/screens/sql_editor/query_result_grid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "core/theme/app_theme.h"
#include "domain/services/sql_editor/result_export.h"
#include "presentation/widgets/kit/label.h"

namespace {

constexpr int kCellPadX = 10;
constexpr int kMaxColumnWidth = 420;
constexpr int kMeasuredRows = 50;
// A cell shows one line of its value; painting more of a megabyte value would only be elided.
constexpr int kPaintedChars = 600;

QString shownText(const QString &text) {
    QString s = text.left(kPaintedChars);
    for (QChar &ch : s)
        if (ch == u'\n' || ch == u'\r' || ch == u'\t') ch = u' ';
    return s;
}

class ResultCellDelegate : public QStyledItemDelegate {
public:
    explicit ResultCellDelegate(QObject *parent) : QStyledItemDelegate(parent) {}
    mutable int painted = 0;
    mutable int lastRow = -1;

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const auto &c = AppTheme::colors();
        if (index.row() != lastRow) {
            lastRow = index.row();
            ++painted;
        }
        p->fillRect(option.rect, c.surfaceContainerLow);
        p->setPen(AppTheme::withOpacity(c.outlineVariant, 0.35));
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        const bool null = index.data(QueryResultModel::NullRole).toBool();
        p->setFont(option.font);
        p->setPen(null ? c.outline : c.onSurface);
        const QRect text = option.rect.adjusted(kCellPadX, 0, -kCellPadX, 0);
        const QString shown =
            option.fontMetrics.elidedText(shownText(index.data().toString()), Qt::ElideRight, text.width());
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, shown);
    }
};

} // namespace

void QueryResultModel::setResult(const Rows &rows, const QStringList &columns) {
    beginResetModel();
    m_rows = rows;
    m_columns = columns;
    endResetModel();
}

int QueryResultModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int QueryResultModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant QueryResultModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size()) return {};
    const QVariant value = m_rows[index.row()].value(m_columns[index.column()]);
    switch (role) {
    case Qt::DisplayRole: return ResultExport::isNull(value) ? QStringLiteral("NULL") : ResultExport::textForm(value);
    case NullRole: return ResultExport::isNull(value);
    case Qt::ToolTipRole: return ResultExport::isNull(value) ? QVariant() : QVariant(ResultExport::textForm(value).left(2000));
    default: return {};
    }
}

QVariant QueryResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size()) return {};
    if (role == Qt::DisplayRole) return m_columns[section];
    return {};
}

QueryResultGrid::QueryResultGrid(QWidget *parent) : QTableView(parent), m_model(new QueryResultModel(this)) {
    setObjectName(QStringLiteral("queryResultGrid"));
    setModel(m_model);
    setItemDelegate(new ResultCellDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setWordWrap(false);
    setShowGrid(false);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // Fixed heights: the view then never measures rows out of sight.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    restyle();
}

void QueryResultGrid::restyle() {
    const auto &c = AppTheme::colors();
    setFont(AppTheme::monospaceFont(11));
    horizontalHeader()->setFont(Kit::labelFont(Kit::pt(12), QFont::Bold));
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 12);
    setStyleSheet(QStringLiteral("QTableView { background: %1; border: none; }"
                                 " QHeaderView::section { background: %2; color: %3; border: none;"
                                 " border-bottom: 1px solid %4; padding: 6px 10px; font-weight: 700; }")
                      .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.surfaceContainerHigh), AppTheme::css(c.primary),
                           AppTheme::css(c.outlineVariant)));
}

void QueryResultGrid::setResult(const Rows &rows, const QStringList &columns) {
    m_model->setResult(rows, columns);
    const QFontMetrics cell(font());
    const QFontMetrics head(horizontalHeader()->font());
    const int measured = qMin(int(rows.size()), kMeasuredRows);
    for (int col = 0; col < columns.size(); ++col) {
        // The header's own measure counts its style's padding and font: a short column never
        // elides its name.
        int width = qMax(head.horizontalAdvance(columns[col]) + 2 * kCellPadX + 8, horizontalHeader()->sectionSizeHint(col));
        for (int r = 0; r < measured; ++r)
            width = qMax(width, cell.horizontalAdvance(shownText(m_model->index(r, col).data().toString())) + 2 * kCellPadX);
        setColumnWidth(col, qMin(width, kMaxColumnWidth));
    }
}

int QueryResultGrid::paintedRows() const { return static_cast<ResultCellDelegate *>(itemDelegate())->painted; }

void QueryResultGrid::paintEvent(QPaintEvent *event) {
    auto *delegate = static_cast<ResultCellDelegate *>(itemDelegate());
    delegate->painted = 0;
    delegate->lastRow = -1;
    QTableView::paintEvent(event);
}
