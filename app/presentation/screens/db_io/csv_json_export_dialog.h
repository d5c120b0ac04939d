#pragma once
// Follows the export of chosen tables to one CSV or JSON file each: a green title band with
// the format and the table count, a progress bar while running and the log. "Background"
// closes the dialog while the export goes on; "Done" closes it at the end.
#include <QString>
#include <QStringList>
#include <memory>

#include "presentation/widgets/card_dialog.h"

class BaseSession;
class DbIoLogView;
class DbIoStatusMark;
class QLabel;
class QProgressBar;

class CsvJsonExportDialog : public CardDialog {
    Q_OBJECT
public:
    // `schemaQualifiedNames`: the tables are named "schema.table" (a PostgreSQL listing of
    // whole databases) and `session` is connected to the database itself. `ownsSession`: the
    // session is the export's own and is closed when it ends.
    CsvJsonExportDialog(QWidget *host, std::shared_ptr<BaseSession> session, QString database, QStringList tables, QString format,
                        QString outputDir, QString timestamp, bool schemaQualifiedNames = false, bool ownsSession = false);

    QStringList logs() const;
    bool isDone() const { return m_done; }
    bool hasErrors() const { return m_hasErrors; }
    int exported() const { return m_exported; }

Q_SIGNALS:
    void exportFinished(bool hasErrors);

private:
    void log(const QString &line);
    void setExported(int n);
    void finish(bool hasErrors);

    QStringList m_tables;
    bool m_done = false;
    bool m_hasErrors = false;
    int m_exported = 0;
    DbIoLogView *m_log;
    DbIoStatusMark *m_status;
    QWidget *m_progressBlock;
    QLabel *m_count;
    QProgressBar *m_bar;
    QPushButton *m_button;
};
