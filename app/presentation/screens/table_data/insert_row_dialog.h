#pragma once
// The insert-row dialog of the table data screen: one field per column the database does not
// fill itself, a chip that fills every field with sample values, and Insert, which writes the
// row through the session while the dialog stays open. A refused row keeps the dialog and
// everything typed, with the error in a red box.
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/utils/row.h"
#include "domain/services/db/sql_dialect.h"

class BaseSession;
class QLabel;
class QLineEdit;
class QPushButton;

class InsertRowDialog : public QDialog {
    Q_OBJECT
public:
    struct Table {
        std::shared_ptr<BaseSession> session;
        QString database;
        QString table;
        QString qualifiedTable; // for the insert of a row made only of database defaults
        SqlDialect dialect = SqlDialect::mySql;
        QStringList columns; // offered columns, in order
        QStringList keyColumns;
        QHash<QString, QString> columnTypes; // lower-cased
    };
    explicit InsertRowDialog(Table table, QWidget *parent = nullptr);

    static bool isDatetimeType(const QString &lowerType);
    QLineEdit *field(const QString &column) const { return m_fields.value(column); }
    QStringList columns() const { return m_table.columns; }
    // The values an Insert sends: every field trimmed, an empty one as NULL.
    Row values() const;
    QString errorText() const;

    void generate();
    void insert();
    void pickDateTime(const QString &column);

Q_SIGNALS:
    void inserted();

private:
    Table m_table;
    QHash<QString, QLineEdit *> m_fields;
    QLabel *m_error;
    QPushButton *m_insert;
    QPushButton *m_cancel;
    bool m_busy = false;
};
