#pragma once
// A read-only view of one table's columns: name, data type, nullability and key.
#include <QFuture>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/utils/row.h"

class BaseSession;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

class TableSchemaScreen : public QWidget {
    Q_OBJECT
public:
    TableSchemaScreen(std::shared_ptr<BaseSession> session, QString database, QString table, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    const Rows &schema() const { return m_schema; }

    QFuture<void> fetchSchema();
    // The refresh button: back to loading, then a new read.
    QFuture<void> refresh();

    // Reading a column map: the describe key first, the information-schema key second.
    struct Column {
        QString name; // "-" when missing
        QString type; // "-" when missing
        bool notNull = false;
        QString key; // as returned; "-" when missing
        bool isKey = false;
    };
    static Column columnOf(const Row &row);

Q_SIGNALS:
    void backRequested();
    void loaded();

private:
    void refreshBody();

    std::shared_ptr<BaseSession> m_session;
    QString m_database;
    QString m_table;
    bool m_loading = true;
    std::optional<QString> m_error;
    Rows m_schema;
    QStackedWidget *m_body = nullptr;
    QLabel *m_errorText = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QWidget *m_list = nullptr;
};
