#pragma once
// The explorer's import wizard: step 0 picks the file (SQL, gzip-compressed SQL, CSV or
// JSON) and, for SQL, how it runs (the clients or the built-in import), for CSV and JSON the
// table it goes to; step 1 shows a summary and starts the import.
#include <QString>
#include <QStringList>

#include "core/utils/row.h"
#include "domain/services/backup/backup_settings.h"
#include "presentation/screens/db_io/db_io_actions.h"
#include "presentation/widgets/card_dialog.h"

class QComboBox;

class ImportWizard : public CardDialog {
    Q_OBJECT
public:
    // The card's height on every step (less in a short window).
    static constexpr int kSteadyHeight = 540;
    ImportWizard(DbIoContext ctx, QString target);
    // Opens the wizard over the explorer; null when the explorer is gone.
    static ImportWizard *openFor(const DbIoContext &ctx, const QString &target);

    int step() const { return m_step; }
    const QString &filePath() const { return m_filePath; }
    const QString &format() const { return m_format; }
    BackupMethod method() const { return m_method; }
    const QString &table() const { return m_table; }
    QStringList tableNames() const;
    // A CSV or JSON import fills a table that exists: true while the chosen one is not among
    // the database's tables (once they are known), and Next stays off.
    bool tableMissing() const;

    // The controls' actions.
    void pickFile(); // the file chooser
    void setFile(const QString &path);
    void setMethod(BackupMethod method);
    void setTable(const QString &table);
    void next();
    void back();
    void startImport();
    // The summary's method line (step 1).
    QString methodText() const;

Q_SIGNALS:
    void stateChanged();

private:
    void rebuild();
    void buildFileStep();
    void buildConfirmStep();
    void clearContent();

    DbIoContext m_ctx;
    QString m_target;
    QString m_filePath;
    QString m_format = QStringLiteral("sql");
    int m_step = 0;
    BackupMethod m_method;
    QString m_table;
    Rows m_rows;
    bool m_tablesKnown = false;
};
