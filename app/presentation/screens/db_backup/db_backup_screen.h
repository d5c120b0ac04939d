#pragma once
// The database backup screen (tool "backup"): backs up, restores and compares databases from
// one state (DbBackupState) shared by its three tabs, with one output log and one progress bar.
//
// Sessions: every load of names and every run makes its own session with SessionFactory::create,
// connects it, uses it and disposes it; the screen never takes one from the pool. Loads run as
// futures on the UI thread; a backup runs the blocking native writer on the import/export pool
// and reports back through queued calls. A database list that arrives after another connection
// was chosen is dropped. A running backup is the screen's pending work: closing asks, and a
// discard cancels the run (the writer leaves no file under the final name).
//
// The Restore tab restores SQL dumps natively (sql_restore), SQLite files (sqlite_file) and
// MongoDB JSON backups (mongo_json), each on the import/export pool like a backup. A running
// restore is pending work too.
//
// The CLI Tool method runs mysqldump or pg_dump (cli_backup): locally through the shell, over
// SSH through the SSH layer's exec. The Schema Diff tab compares the Backup tab's source with
// a target of the same engine on two sessions of its own (schema_migration) and shows the
// migration script in a dialog that copies and saves it.
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

#include "presentation/screens/db_backup/db_backup_state.h"
#include "presentation/widgets/unsaved_changes.h"

class BackupMethodPicker;
class BackupSettings;
class ShellCommandRun;
class QColor;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class ToggleSwitch;
namespace Kit {
class LayoutButton;
}
namespace db_backup {
class PickerBox;
}
namespace cli_backup {
struct Plan;
}
template <typename T> class QPromise;

class DbBackupScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    // `onBack`: what the back control does (the desktop's Home); empty: backRequested().
    explicit DbBackupScreen(std::function<void()> onBack = {}, QWidget *parent = nullptr);
    ~DbBackupScreen() override;

    const db_backup::DbBackupState &state() const { return m_state; }

    // The operations behind the controls (tests call them as the controls do).
    void _log(const QString &message, db_backup::LogType type = db_backup::LogType::info);
    QFuture<void> _loadDatabases(const ConnectionProfile &profile);
    QFuture<void> _loadTablesForBackup();
    QFuture<void> _showTablePicker();
    QFuture<void> _browseOutputFolder();
    // Completes when the run has ended (its log written, the flags reset).
    QFuture<void> _runBackup();
    void cancelBackup();
    // The command-line writer (the method "CLI Tool" for MySQL, MariaDB and PostgreSQL).
    QFuture<void> _runBackupCli();
    // Where the dump programs are looked up (tests give one with their own locations).
    void useSettings(BackupSettings &settings) { m_settings = &settings; }
    QFuture<void> _browseRestoreFile();
    // The Schema Diff tab.
    QFuture<void> _loadDiffTargetDbs(const ConnectionProfile &profile);
    // Completes when the comparison has ended (the dialog open on success).
    QFuture<void> _runSchemaDiff();
    void _showDiffResultDialog();
    QFuture<void> _saveDiffResult();
    void chooseDiffTarget(const ConnectionProfile &profile);
    void chooseDiffTargetDb(const QString &name);
    // Completes when the run has ended.
    QFuture<void> _runRestore();

    // Choices as the pickers make them.
    void chooseConnection(const ConnectionProfile &profile);
    void chooseDatabase(const QString &name);
    void chooseRestoreDatabase(const QString &name);

    QLineEdit *connSearch() const { return _connSearchCtrl; }
    QLineEdit *dbSearch() const { return _dbSearchCtrl; }
    QPlainTextEdit *logView() const { return _logScroll; }
    QTabBar *tabs() const { return _tabController; }

    // UnsavedChanges: a running backup or restore.
    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override; // waits for the run to end
    void discardUnsavedChanges() override;        // cancels it (a SQLite restore, a file swap, runs to its end)

Q_SIGNALS:
    void backRequested();
    // After every change of the state the screen shows (tests wait on it).
    void stateChanged();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildUi();
    QWidget *buildHeader();
    QWidget *_buildBackupForm();
    QWidget *_buildSchemaDiffForm();
    void refreshSchemaDiffForm();
    QWidget *buildLogPanel();
    QWidget *_buildRestoreForm();
    // A tab's run button ("run" + name) and the cancel button under it ("cancel" + name), closing its column.
    void addRunControls(QVBoxLayout *column, const QColor &color, const QString &icon, const char *key, const QString &name,
                        const std::function<void()> &run, QPushButton *&runButton, QPushButton *&cancelButton);
    // A connection and an output folder are chosen; else the missing one is logged.
    bool backupInputsChosen();
    void refreshRestoreForm();
    void refreshRestoreDbPicker();
    // The database picker of the Backup tab or of the Restore tab, with its search field.
    db_backup::PickerBox *makeDatabasePicker(bool restore);
    // One database picker drawn from its part of the state (both tabs have one).
    void drawDatabasePicker(db_backup::PickerBox *picker, const QStringList &names, const QString &chosen, const QString &query,
                            bool open, QLineEdit *search, const QString &rowName, const std::function<void(const QString &)> &choose,
                            const char *promptName);
    void placeConnPicker(int tab);
    QFuture<void> _runSqliteBackup();
    QFuture<void> _runMongoBackup();
    QFuture<void> _runSqliteRestore();
    QFuture<void> _runMongoRestore();
    QFuture<void> _runSqlRestore();
    // Runs `job` on the import/export pool with the screen's log and progress; `restore` tells
    // which running flag it holds. `after` runs on the UI thread once it has ended.
    using JobLog = std::function<void(const QString &, db_backup::LogType)>;
    using JobProgress = std::function<void(double)>;
    using JobCancelled = std::function<bool()>;
    QFuture<void> runScreenJob(bool restore, std::function<void(const JobLog &, const JobProgress &, const JobCancelled &)> job,
                               std::shared_ptr<void> keepAlive, std::function<void()> after = {});
    void _connSelectButton();
    void refresh();
    void refreshConnPicker();
    void refreshDbPicker();
    void refreshTableButton();
    void appendLogLine(const db_backup::LogEntry &entry);
    void scrollLogToEnd();
    void _initSettings();
    QFuture<void> _runBackupNative();
    void startCliRun(const cli_backup::Plan &plan, const ConnectionProfile &profile, const std::shared_ptr<QPromise<void>> &promise);
    void goBack();

    db_backup::DbBackupState m_state;
    std::function<void()> m_onBack;
    bool m_dark = false;
    bool m_restyleQueued = false;
    std::shared_ptr<std::atomic_bool> m_cancel;
    QFuture<void> m_run;
    BackupSettings *m_settings = nullptr;
    bool m_cliPending = false; // the program's path is being resolved
    QPointer<ShellCommandRun> m_shellRun;
    QFuture<void> m_diffRun;
    int m_diffTargetLoads = 0;

    // The controllers of the state (widgets): tab bar, log scroll, three search fields.
    QTabBar *_tabController = nullptr;
    QPlainTextEdit *_logScroll = nullptr;
    QLineEdit *_connSearchCtrl = nullptr;
    QLineEdit *_dbSearchCtrl = nullptr;
    QLineEdit *_restoreDbSearchCtrl = nullptr;

    QWidget *m_root = nullptr;
    QLabel *m_subtitle = nullptr;
    QProgressBar *m_progress = nullptr;
    QStackedWidget *m_forms = nullptr;
    db_backup::PickerBox *m_connPicker = nullptr;
    db_backup::PickerBox *m_dbPicker = nullptr;
    db_backup::PickerBox *m_restoreDbPicker = nullptr;
    QVBoxLayout *m_backupColumn = nullptr;
    QVBoxLayout *m_restoreColumn = nullptr;
    QLabel *m_restoreFilePath = nullptr;
    QVBoxLayout *m_errorModes = nullptr;
    QPushButton *m_restoreButton = nullptr;
    QPushButton *m_cancelRestore = nullptr;
    Kit::LayoutButton *m_tableButton = nullptr;
    QPushButton *m_sqlChip = nullptr;
    QPushButton *m_gzChip = nullptr;
    BackupMethodPicker *m_methodPicker = nullptr;
    QLabel *m_outputPath = nullptr;
    QPushButton *m_runButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_clearLog = nullptr;
    QStackedWidget *m_logStack = nullptr;
    QFrame *m_diffSource = nullptr;
    QComboBox *m_diffConnBox = nullptr;
    QComboBox *m_diffDbBox = nullptr;
    QStackedWidget *m_diffDbIcon = nullptr;
    QPushButton *m_diffRunButton = nullptr;
    QPushButton *m_diffViewButton = nullptr;
};
