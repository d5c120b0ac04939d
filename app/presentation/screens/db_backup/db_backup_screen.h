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
// restore is pending work too. The Schema Diff tab and the scheduled tasks page are
// placeholders here.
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
    QFuture<void> _browseRestoreFile();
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
    QWidget *buildPlaceholderTab(const char *key);
    QWidget *buildLogPanel();
    QWidget *_buildRestoreForm();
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
    void logWriterNotBuilt(const QString &writer);
    void goBack();

    db_backup::DbBackupState m_state;
    std::function<void()> m_onBack;
    bool m_dark = false;
    bool m_restyleQueued = false;
    std::shared_ptr<std::atomic_bool> m_cancel;
    QFuture<void> m_run;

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
};
