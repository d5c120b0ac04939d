#pragma once
// The list both panels of the object storage screen show: 32-pixel painted rows of an icon, the
// name cut with an ellipsis and two right-aligned monospaced columns (size 78 px, date 108 px);
// a selected row is shaded with the primary colour at 14 %. Rows are painted lazily, so a
// folder of tens of thousands of entries scrolls and filters without a widget per row.
#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QListView>
#include <QString>
#include <functional>

struct ObjectStorageRow {
    QString key; // the path or object key a gesture acts on
    QString icon;
    QColor iconColor;
    QString name, size, date;
    bool selected = false;
};

class ObjectStorageRowModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setRows(QList<ObjectStorageRow> rows);
    const QList<ObjectStorageRow> &rows() const { return m_rows; }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<ObjectStorageRow> m_rows;
};

class ObjectStorageRowList : public QListView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 32;
    static constexpr int kSizeWidth = 78;
    static constexpr int kDateWidth = 108;

    explicit ObjectStorageRowList(QWidget *parent = nullptr);
    ObjectStorageRowModel *rowModel() const { return m_model; }
    void setRows(QList<ObjectStorageRow> rows) { m_model->setRows(std::move(rows)); }

    // Gestures by row; tests call them as the pointer would.
    std::function<void(int)> tapped, doubleTapped;
    std::function<void(int, QPoint)> secondaryClicked;

private:
    ObjectStorageRowModel *m_model;
};
