#include "presentation/screens/table_data/table_data_model.h"

#include <algorithm>
#include <cmath>

#include "core/l10n/app_strings.h"
#include "domain/services/db/base_session.h"

TableDataModel::TableDataModel(QObject *parent) : QAbstractTableModel(parent) {}

void TableDataModel::setPage(Rows rows, QStringList columns, QStringList keyColumns, QHash<QString, QString> columnTypes) {
    beginResetModel();
    m_rows = std::move(rows);
    m_columns = std::move(columns);
    m_keyColumns = std::move(keyColumns);
    m_columnTypes = std::move(columnTypes);
    m_pending.clear();
    m_pendingOrder.clear();
    m_selected.clear();
    m_anchor.reset();
    m_editingRow.reset();
    m_editingColumn.clear();
    endResetModel();
    Q_EMIT pendingChanged();
    Q_EMIT selectionChanged();
    Q_EMIT editChanged();
}

void TableDataModel::clearPage() { setPage({}, m_columns, m_keyColumns, m_columnTypes); }

void TableDataModel::setForeignKeys(QHash<QString, ForeignKeyRef> foreignKeys) {
    m_foreignKeys = std::move(foreignKeys);
    if (!m_rows.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool TableDataModel::isDatetimeColumn(const QString &column) const {
    const QString t = m_columnTypes.value(column).toLower();
    return t.contains(QLatin1String("date")) || t.contains(QLatin1String("time"));
}

TableDataModel::ColumnKind TableDataModel::kindOf(int section) const {
    if (section == 0) return ColumnKind::select;
    if (section == 1) return ColumnKind::number;
    const int n = int(m_columns.size());
    if (section < kLeadingColumns + n) return ColumnKind::data;
    if (section == kLeadingColumns + n) return ColumnKind::duplicate;
    return ColumnKind::remove;
}

QString TableDataModel::columnAt(int section) const {
    const int i = section - kLeadingColumns;
    return kindOf(section) == ColumnKind::data && i >= 0 && i < m_columns.size() ? m_columns[i] : QString();
}

int TableDataModel::sectionOf(const QString &column) const {
    const int i = int(m_columns.indexOf(column));
    return i < 0 ? -1 : i + kLeadingColumns;
}

bool TableDataModel::hasPending(int row, const QString &column) const {
    const auto it = m_pending.constFind(row);
    return it != m_pending.constEnd() && it->contains(column);
}

QVariant TableDataModel::displayedValue(int row, const QString &column) const {
    const auto it = m_pending.constFind(row);
    if (it != m_pending.constEnd() && it->contains(column)) return it->value(column);
    if (row < 0 || row >= m_rows.size()) return {};
    return m_rows[row].value(column);
}

QString TableDataModel::textOf(const QVariant &value) { return BaseSession::valueText(value); }

QString TableDataModel::editorText(int row, const QString &column) const {
    const QVariant v = displayedValue(row, column);
    return v.isValid() && !v.isNull() ? textOf(v) : QString();
}

void TableDataModel::beginEdit(int row, const QString &column) {
    const std::optional<int> previous = m_editingRow;
    m_editingRow = row;
    m_editingColumn = column;
    const QVariant v = displayedValue(row, column);
    m_editInitialNull = !v.isValid() || v.isNull();
    m_editInitialText = editorText(row, column);
    if (previous && *previous != row) rowChanged(*previous);
    rowChanged(row);
    Q_EMIT editChanged();
}

bool TableDataModel::commitEdit(const QString &text, bool modified) {
    if (!m_editingRow || !modified) return false;
    if (text == m_editInitialText && !m_editInitialNull) return false;
    setPendingValue(*m_editingRow, m_editingColumn, text);
    m_editInitialText = text;
    m_editInitialNull = false;
    return true;
}

void TableDataModel::endEdit() {
    if (!m_editingRow) return;
    const int row = *m_editingRow;
    m_editingRow.reset();
    m_editingColumn.clear();
    rowChanged(row);
    Q_EMIT editChanged();
}

void TableDataModel::setCellNull(int row, const QString &column) {
    if (m_editingRow && *m_editingRow == row && m_editingColumn == column) endEdit();
    setPendingValue(row, column, QVariant());
}

void TableDataModel::setPendingValue(int row, const QString &column, const QVariant &value) {
    if (row < 0 || row >= m_rows.size()) return;
    if (!m_pending.contains(row)) m_pendingOrder << row;
    m_pending[row].set(column, value);
    rowChanged(row);
    Q_EMIT pendingChanged();
}

int TableDataModel::changedCellCount() const {
    int n = 0;
    for (const Row &r : m_pending) n += r.size();
    return n;
}

void TableDataModel::clearPendingChanges() {
    const QList<int> rows = m_pendingOrder;
    m_pending.clear();
    m_pendingOrder.clear();
    for (int r : rows) rowChanged(r);
    Q_EMIT pendingChanged();
}

void TableDataModel::markRowSaved(int row, const Row &taken, const Row &written) {
    if (row < 0 || row >= m_rows.size()) return;
    for (const auto &[column, value] : written.entries()) m_rows[row].set(column, value);
    auto it = m_pending.find(row);
    if (it != m_pending.end()) {
        Row &pending = *it;
        for (const auto &[column, value] : taken.entries()) {
            if (!pending.contains(column)) continue;
            const QVariant now = pending.value(column);
            const bool bothNull = (now.isNull() || !now.isValid()) && (value.isNull() || !value.isValid());
            if (bothNull || now == value) pending.remove(column);
        }
        if (pending.isEmpty()) {
            m_pending.erase(it);
            m_pendingOrder.removeAll(row);
        }
    }
    rowChanged(row);
    Q_EMIT pendingChanged();
}

Row TableDataModel::keyMap(int row) const {
    Row key;
    if (row < 0 || row >= m_rows.size()) return key;
    for (const QString &k : m_keyColumns) key.set(k, m_rows[row].value(k));
    return key;
}

void TableDataModel::toggleRowSelection(int row, bool shift) {
    if (shift && m_anchor && *m_anchor != row) {
        const int from = std::min(*m_anchor, row), to = std::max(*m_anchor, row);
        for (int i = from; i <= to; ++i) m_selected.insert(i);
    } else {
        if (m_selected.contains(row))
            m_selected.remove(row);
        else
            m_selected.insert(row);
        m_anchor = row;
    }
    if (!m_rows.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    Q_EMIT selectionChanged();
}

void TableDataModel::toggleSelectAll() {
    if (m_selected.size() == m_rows.size())
        clearSelection();
    else
        selectAllRows();
}

void TableDataModel::selectAllRows() {
    for (int i = 0; i < m_rows.size(); ++i) m_selected.insert(i);
    if (!m_rows.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    Q_EMIT selectionChanged();
}

void TableDataModel::selectRow(int row) {
    if (m_selected.contains(row)) return;
    m_selected.insert(row);
    rowChanged(row);
    Q_EMIT selectionChanged();
}

void TableDataModel::clearSelection() {
    m_selected.clear();
    if (!m_rows.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    Q_EMIT selectionChanged();
}

Qt::CheckState TableDataModel::selectAllState() const {
    if (!m_rows.isEmpty() && m_selected.size() == m_rows.size()) return Qt::Checked;
    if (m_selected.isEmpty()) return Qt::Unchecked;
    return Qt::PartiallyChecked;
}

QList<int> TableDataModel::selectedRowsSorted() const {
    QList<int> out(m_selected.begin(), m_selected.end());
    std::sort(out.begin(), out.end());
    return out;
}

int TableDataModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int TableDataModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : kLeadingColumns + int(m_columns.size()) + kTrailingColumns;
}

QVariant TableDataModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const int row = index.row();
    const ColumnKind kind = kindOf(index.column());
    switch (role) {
    case KindRole: return int(kind);
    case RowSelectedRole: return m_selected.contains(row);
    case RowPendingRole: return m_pending.contains(row);
    default: break;
    }
    if (kind == ColumnKind::number && role == Qt::DisplayRole) return row + 1;
    if (kind != ColumnKind::data) return {};
    const QString column = columnAt(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant v = displayedValue(row, column);
        if (!v.isValid() || v.isNull()) return QStringLiteral("NULL");
        QString t = textOf(v);
        const int nl = int(t.indexOf(QLatin1Char('\n')));
        return nl >= 0 ? t.left(nl) : t;
    }
    case Qt::ToolTipRole: return {};
    case IsNullRole: {
        const QVariant v = displayedValue(row, column);
        return !v.isValid() || v.isNull();
    }
    case IsPendingRole: return hasPending(row, column);
    case IsKeyRole: return isKeyColumn(column);
    case IsForeignKeyRole: return m_foreignKeys.contains(column);
    case ColumnNameRole: return column;
    case EditingRole: return m_editingRow && *m_editingRow == row && m_editingColumn == column;
    default: return {};
    }
}

QVariant TableDataModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (kindOf(section)) {
    case ColumnKind::number: return QStringLiteral("#");
    case ColumnKind::data: return columnAt(section);
    default: return QString();
    }
}

void TableDataModel::rowChanged(int row) {
    if (row < 0 || row >= m_rows.size()) return;
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

namespace table_paging {

std::optional<int> pageCount(qint64 totalCount) {
    if (totalCount < 0) return std::nullopt;
    const qint64 pages = (totalCount + kPageSize - 1) / kPageSize;
    return int(std::clamp<qint64>(pages, 1, kMaxPages));
}

bool hasPrevious(int page) { return page > 0; }

bool hasNext(int page, qint64 totalCount, int rowsOnPage) {
    if (const auto pages = pageCount(totalCount)) return page < *pages - 1;
    return rowsOnPage >= kPageSize;
}

QString rangeText(int page, int rowsOnPage, qint64 totalCount) {
    const qint64 first = qint64(page) * kPageSize + 1;
    const qint64 last = qint64(page) * kPageSize + rowsOnPage;
    QString text = QString::number(first) + QStringLiteral("–") + QString::number(last) + QLatin1Char(' ');
    if (totalCount >= 0)
        text += AppStrings::of(QStringLiteral("td_of")) + QLatin1Char(' ') + QString::number(totalCount) + QLatin1Char(' ');
    return text + AppStrings::of(QStringLiteral("td_rows_lower"));
}

QString pageLabel(int page, qint64 totalCount) {
    QString text = AppStrings::of(QStringLiteral("td_page")) + QLatin1Char(' ') + QString::number(page + 1);
    if (const auto pages = pageCount(totalCount)) text += QStringLiteral(" / ") + QString::number(*pages);
    return text;
}

} // namespace table_paging

namespace table_widths {

QHash<QString, double> computeAutoWidths(const Rows &rows, const QStringList &columns) {
    QHash<QString, double> out;
    const int sample = int(std::min<qsizetype>(rows.size(), 50));
    for (const QString &c : columns) {
        int longest = 4;
        for (int i = 0; i < sample && longest < 48; ++i) {
            if (rows[i].isNull(c)) continue;
            QString t = BaseSession::valueText(rows[i].value(c));
            const int nl = int(t.indexOf(QLatin1Char('\n')));
            if (nl >= 0) t.truncate(nl);
            longest = std::max(longest, int(t.size()));
        }
        longest = std::min(longest, 48);
        const double w = std::max(longest * 7.4 + 26, c.size() * 6.8 + 44);
        out.insert(c, std::clamp(w, 70.0, 380.0));
    }
    return out;
}

} // namespace table_widths
