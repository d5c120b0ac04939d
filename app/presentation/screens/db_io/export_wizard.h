#pragma once
// The explorer's export wizard: step 0 picks the format (SQL dump, CSV or JSON; for SQL the
// dump method), step 1 the tables (all, or a searchable custom selection), step 2 the dump
// options with a summary; Start Export asks for the folder and starts the export. Only the
// dump method outlives the wizard (it is saved as the backup method when picked).
#include <QString>
#include <QStringList>

#include "core/utils/row.h"
#include "domain/services/backup/backup_settings.h"
#include "presentation/screens/db_io/db_io_actions.h"
#include "presentation/widgets/card_dialog.h"

class QLineEdit;
class QTreeWidget;
class QVBoxLayout;
class BackupMethodPicker;

class ExportWizard : public CardDialog {
    Q_OBJECT
public:
    // The card's height on every step (less in a short window).
    static constexpr int kSteadyHeight = 600;
    ExportWizard(DbIoContext ctx, QString database);
    // Opens the wizard over the explorer; null when the explorer is gone.
    static ExportWizard *openFor(const DbIoContext &ctx, const QString &database);

    // The state, and the controls' actions (tests use them as a tap would).
    int step() const { return m_step; }
    const QString &format() const { return m_format; }
    BackupMethod method() const { return m_method; }
    bool allTables() const { return m_allTables; }
    const QStringList &picked() const { return m_picked; }
    const QString &filter() const { return m_filter; }
    bool noData() const { return m_noData; }
    bool noCreateInfo() const { return m_noCreateInfo; }
    bool compress() const { return m_compress; }
    const Rows &tableRows() const { return m_rows; }
    QStringList visibleTables() const;
    // The count the step-1 Next button exports, and whether it is enabled.
    int exportCount() const;
    bool canLeaveTables() const;
    // The counter badge of step 1, and the label of the select toggle.
    QString badgeText() const;
    QString toggleText() const;

    void setFormat(const QString &format);
    void setMethod(BackupMethod method);
    void next();
    void back();
    void chooseAllTables();
    void chooseCustomTables();
    void toggleTable(const QString &name);
    void toggleVisible();
    void setFilter(const QString &text);
    void setNoData(bool on);
    void setNoCreateInfo(bool on);
    void setCompress(bool on);
    void startExport();

Q_SIGNALS:
    void stateChanged();

private:
    void rebuild();
    void rebuildTableArea();
    void buildFormatStep();
    void buildTablesStep();
    void buildOptionsStep();
    void clearContent();
    void setRows(const Rows &rows);

    DbIoContext m_ctx;
    QString m_database;
    int m_step = 0;
    QString m_format = QStringLiteral("sql");
    BackupMethod m_method;
    bool m_allTables = true;
    QStringList m_picked;
    QString m_filter;
    bool m_noData = false;
    bool m_noCreateInfo = false;
    bool m_compress = false;
    Rows m_rows;
    bool m_loadingRows = false;
    QWidget *m_tableArea = nullptr;
    QVBoxLayout *m_tableAreaLayout = nullptr;
    QLineEdit *m_search = nullptr;
};
