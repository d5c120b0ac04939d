#pragma once
// One table of a schema comparison: a header with the status, and for a table that differs the
// changed columns, indexes and foreign keys below it (expanded at the start; a tap on the
// header folds it). Tables of the other statuses show the header alone and take no tap.
#include <QFrame>
#include <QString>

#include "domain/services/db/compare/database_diff_service.h"

class QLabel;
class QVBoxLayout;

// A small pill with an icon and a count, its tooltip on hover.
QWidget *_MiniBadge(const QString &icon, int count, const QColor &color, const QString &tooltip, QWidget *parent = nullptr);

class _TableDiffCard : public QFrame {
    Q_OBJECT
public:
    _TableDiffCard(TableSchemaDiff diff, QString sourceDatabase, QString targetDatabase, QWidget *parent = nullptr);

    const TableSchemaDiff &diff() const { return m_diff; }
    bool expanded() const { return m_expanded; }
    // The tap on the header: folds or unfolds a table that differs, nothing else.
    void toggle();
    // The column table's headings follow the databases chosen now.
    void setDatabases(const QString &sourceDatabase, const QString &targetDatabase);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHeader();
    void buildBody();
    QWidget *_buildColumnTable();
    QWidget *_buildIndexSection();
    QWidget *_buildFkSection();
    QWidget *_objRow(const SchemaItemDiff &item, const QString &detail);

    TableSchemaDiff m_diff;
    QString m_sourceDb, m_targetDb;
    bool m_expanded;
    QWidget *m_header = nullptr;
    QLabel *m_chevron = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_sourceHeading = nullptr;
    QLabel *m_targetHeading = nullptr;
};
