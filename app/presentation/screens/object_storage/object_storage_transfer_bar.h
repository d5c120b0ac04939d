#pragma once
// The transfer bar under both panels of the object storage screen: a header (icon, counts,
// Clear while nothing runs, a chevron) that opens and closes the list of transfers, newest
// first, at most 168 px high. Rows are kept while the same transfers are listed, so a progress
// chunk updates texts and bars instead of building rows again.
#include <QList>
#include <QWidget>

#include "presentation/screens/object_storage/object_storage_transfers.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ElidedLabel;

class ObjectStorageTransferBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kListMaxHeight = 168;
    static constexpr int kRowHeight = 30;

    explicit ObjectStorageTransferBar(ObjectStorageTransfers *transfers, QWidget *parent = nullptr);
    void refresh();
    // Parts the tests reach.
    QLabel *headerLabel() const { return m_text; }
    QPushButton *clearButton() const { return m_clear; }
    QScrollArea *list() const { return m_scroll; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Row {
        ObjectStorageTransferPtr transfer;
        QWidget *widget = nullptr;
        QProgressBar *bar = nullptr;
        ElidedLabel *status = nullptr;
        QLabel *amount = nullptr;
        QPushButton *stop = nullptr;
    };
    void build();
    Row makeRow(const ObjectStorageTransferPtr &t);
    void updateRow(Row &row);

    ObjectStorageTransfers *m_transfers;
    bool m_shownDark = false;
    QWidget *m_head = nullptr;
    QLabel *m_icon = nullptr, *m_text = nullptr;
    QPushButton *m_clear = nullptr, *m_chevron = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<Row> m_rows;
};
