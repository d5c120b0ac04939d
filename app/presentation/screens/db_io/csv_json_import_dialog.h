#pragma once
// Follows the import of one CSV or JSON file into one table, one INSERT per row: a blue
// title band with the format and the file name, and the log. "Background" closes the dialog
// while the import goes on; the on-done action runs after a successful import either way.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "presentation/widgets/card_dialog.h"

class BaseSession;
class DbIoLogView;
class DbIoStatusMark;
class QLabel;

class CsvJsonImportDialog : public CardDialog {
    Q_OBJECT
public:
    CsvJsonImportDialog(QWidget *host, std::shared_ptr<BaseSession> session, QString database, QString table, QString filePath,
                        QString format, std::function<void()> onDone, bool ownsSession = false);

    QStringList logs() const;
    bool isDone() const { return m_done; }
    bool hasFailed() const { return m_failed; }
    qint64 inserted() const { return m_inserted; }

Q_SIGNALS:
    void importFinished(bool failed);

private:
    void finish(bool failed);

    bool m_done = false;
    bool m_failed = false;
    qint64 m_inserted = 0;
    DbIoLogView *m_log;
    DbIoStatusMark *m_status;
    QPushButton *m_button;
};
