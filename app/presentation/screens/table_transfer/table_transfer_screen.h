#pragma once
// The table transfer: copies one table of the explorer's open session into a table of another
// saved MySQL, MariaDB or PostgreSQL-family connection (TableTransferRun does the copy). The
// explorer shows it in a floating window; it has no title bar of its own. Texts are fixed
// Indonesian texts, as the rest of the tool's.
//
// Pool references: the screen holds exactly one lease while shown, for the connection whose
// databases it lists, and none once closed. A connection choice that ends after a newer one,
// or after the screen closed, gives its lease back at once. A run holds a lease of its own, so
// closing the screen during a run keeps the session open until the run ends.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/db/transfer/table_transfer_run.h"

class BaseSession;
class BusySpinner;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SearchableConnDropdown;
class SearchableStringField;
class ToggleSwitch;

class TableTransferScreen : public QWidget {
    Q_OBJECT
public:
    using ProfileSource = std::function<QList<ConnectionProfile>()>;

    // `profiles` defaults to the connection store, `pool` to the application's pool.
    TableTransferScreen(std::shared_ptr<BaseSession> source, QString sourceEngine, QString sourceDatabase, QString sourceTable,
                        bool embedded = true, SessionPool *pool = nullptr, ProfileSource profiles = {}, QWidget *parent = nullptr);
    ~TableTransferScreen() override;

    // The last part of "schema.table" (a dot at the start is part of the name).
    static QString bareTableName(const QString &name);

    // The target connection choice (the connection picker's callback).
    void selectTarget(const ConnectionProfile &profile);
    void selectDatabase(const QString &name);
    // Starts a run with the options as set (the run button).
    void startRun();

    // State, for tests.
    const std::optional<ConnectionProfile> &targetProfile() const { return m_targetProfile; }
    const QStringList &targetDatabases() const { return m_targetDatabases; }
    const std::optional<QString> &targetDatabase() const { return m_targetDb; }
    bool loadingDatabases() const { return m_loadingDbs; }
    bool running() const { return m_running; }
    const SessionLease &lease() const { return m_lease; }
    const TableTransferRun::Options &options() const { return m_options; }
    TableTransferRun *currentRun() const { return m_run; }
    QList<ConnectionProfile> offeredProfiles() const;

private:
    QWidget *card(QWidget *content);
    QWidget *sectionTitle(const QString &text);
    QWidget *buildSourceCard();
    void buildTargetCards(QVBoxLayout *column);
    QWidget *buildOptionsCard();
    QWidget *buildProgressCard();
    QWidget *buildLogCard();
    void addSwitchRow(QVBoxLayout *into, const QString &label, bool on, std::function<void(bool)> set, QList<QWidget *> &group);
    void refresh();
    void appendLog(const TableTransferRun::LogLine &line);
    void snack(const QString &text, bool isError = false);
    QFuture<bool> confirmCascade(const QStringList &tables);
    void releaseLease();

    std::shared_ptr<BaseSession> m_source;
    QString m_sourceEngine;
    QString m_sourceDatabase;
    QString m_sourceTable;
    SessionPool *m_pool;
    ProfileSource m_profiles;

    std::optional<ConnectionProfile> m_targetProfile;
    SessionLease m_lease;
    quint64 m_choice = 0; // the newest connection choice; older ones give their lease back
    QStringList m_targetDatabases;
    std::optional<QString> m_targetDb;
    bool m_loadingDbs = false;
    bool m_running = false;
    TableTransferRun::Options m_options;
    QPointer<TableTransferRun> m_run;
    int m_copied = 0;
    std::optional<int> m_sourceTotal;

    SearchableConnDropdown *m_connPicker = nullptr;
    SearchableStringField *m_dbPicker = nullptr;
    BusySpinner *m_dbSpinner = nullptr;
    QLineEdit *m_tableField = nullptr;
    QLineEdit *m_batchField = nullptr;
    QLineEdit *m_limitField = nullptr;
    QList<QWidget *> m_optionControls; // disabled while running
    QList<QPair<QWidget *, transfer_sql::CopyMode>> m_modeRows;
    QPushButton *m_runButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    BusySpinner *m_runSpinner = nullptr;
    QWidget *m_progressCard = nullptr;
    QLabel *m_progressText = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QWidget *m_logCard = nullptr;
    QListWidget *m_logList = nullptr;
};
