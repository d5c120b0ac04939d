#pragma once
// The query editor's result grid: every row of the result is held by the model, but the view
// lays out and paints only the rows in sight (fixed row heights), so a result of 100,000 rows
// scrolls without a pause. NULL, and a column a row lacks, show "NULL" dimmed. Read-only: no
// sorting, no editing, no cell selection.
#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>

#include "core/utils/row.h"

class QueryResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // True for a NULL or missing cell.
    static constexpr int NullRole = Qt::UserRole + 1;

    explicit QueryResultModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}
    void setResult(const Rows &rows, const QStringList &columns);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    Rows m_rows;
    QStringList m_columns;
};

class QueryResultGrid : public QTableView {
    Q_OBJECT
public:
    explicit QueryResultGrid(QWidget *parent = nullptr);
    // Shows the result; column widths follow the header and the first rows' texts.
    void setResult(const Rows &rows, const QStringList &columns);
    QueryResultModel *resultModel() const { return m_model; }
    // Rows painted by the last paint (tests: only those in sight).
    int paintedRows() const;
    void restyle();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QueryResultModel *m_model;
};
