#pragma once
// The one state of the database backup screen, shared by its three tabs, as plain data: the
// user's choices, the loaded names, the run flags, the log. The screen draws it and calls the
// transitions below; every rule that decides what a picker offers or what a choice clears is
// here, so it is tested without widgets.
//
// The search-field, tab and log-scroll controllers are widgets and live on the screen.
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/theme/app_theme.h"
#include "domain/models/connection_profile.h"
#include "domain/services/backup/backup_settings.h"
#include "domain/services/db/io/native_backup_writer.h"

namespace db_backup {

// The log's levels are the writer's: info, success, error, warn.
using LogType = native_backup::LogType;
// info in the normal text colour, success green, error red, warn amber.
QColor logColor(LogType type, const AppTheme::ColorScheme &colors);

struct LogEntry {
    QString message;
    QDateTime time; // local
    LogType type = LogType::info;
};

// Which writer a backup goes to; decided from the engine's dialect and session class.
enum class Route { native, cliTool, sqlite, mongoDb, unsupported };
Route routeFor(const std::optional<ConnectionProfile> &profile, BackupMethod method);

// HOME + "/backups", "/tmp/backups" without HOME.
QString defaultOutputPath();
// The four system databases dropped whatever their case, the rest in code-unit order.
QStringList userDatabases(const QStringList &names);
// The profiles the pickers offer: all but "SSH Only", in the store's order.
QList<ConnectionProfile> offeredConnections(const QList<ConnectionProfile> &profiles);
// Those whose lower-cased alias, host or engine holds the (lower-cased) query.
QList<ConnectionProfile> matchingConnections(const QList<ConnectionProfile> &offered, const QString &query);
QStringList matchingNames(const QStringList &names, const QString &query);
// "Tidak ada cocok \"query\"", or the text of `emptyKey` without a query.
QString noMatchText(const QString &query, const char *emptyKey);
// The table filter button's text: "All tables", or the count and " tabel dipilih".
QString tableFilterText(const QStringList &selected);
// What Apply stores from the picker's working copy: every table is the empty set.
QStringList appliedTables(const QStringList &tables, const QStringList &working);
// "host:port" under a connection's alias.
QString hostPort(const ConnectionProfile &profile);

struct DbBackupState {
    std::optional<ConnectionProfile> _profile;
    QString _database;
    QString _outputDir;
    bool _compress = false;
    bool _includeStructure = true;
    bool _includeData = true;
    bool _includeViews = true;
    bool _dropBeforeInsert = false; // shown and stored; no writer reads it
    bool _backupRunning = false;
    double _progress = 0.0;
    QStringList _databases;
    bool _loadingDatabases = false;
    QStringList _tables;
    QStringList _selectedTables; // a set in insertion order; empty means every table
    bool _loadingTables = false;
    bool _verifyRows = true;
    std::optional<ConnectionProfile> _diffTarget;
    QString _diffTargetDb;
    QStringList _diffTargetDbs;
    bool _loadingDiffTargetDbs = false;
    bool _diffRunning = false;
    QString _diffResult;
    QString _restoreFile;
    QString _restoreDatabase;
    QStringList _restoreDatabases;
    bool _restoreRunning = false;
    bool _connListOpen = false;
    QString _connQuery;
    bool _dbListOpen = false;
    QString _dbQuery;
    bool _restoreDbListOpen = false;
    QString _restoreDbQuery;
    bool _stopOnError = false;
    bool _emitCreateDatabase = false;
    bool _wrapInTransaction = false;
    BackupMethod _method = BackupMethod::nativeQuery;
    QList<LogEntry> _logs;

    // --- transitions ---

    // Opening one list closes the other two; closing the connection list clears its query
    // (the screen clears the field).
    void toggleConnList();
    void toggleDbList();
    void toggleRestoreDbList();
    // A chosen connection: the list closes, both searches clear. The caller loads its names.
    void chooseConnection(const ConnectionProfile &profile);
    // A chosen Backup-tab database: the list closes, the table names and the filter go.
    void chooseDatabase(const QString &name);
    void chooseRestoreDatabase(const QString &name);

    // A load of database names starts: the lists, the choices and the filter are emptied.
    // Answers the load's ticket.
    int beginDatabaseLoad();
    // The names of the load `ticket` for `profileId` arrived. A load that is no longer the
    // latest, or one for a connection no longer chosen, is dropped (false).
    bool finishDatabaseLoad(int ticket, const QString &profileId, const QStringList &names);
    // The load failed: empty lists. False when the load was stale.
    bool failDatabaseLoad(int ticket);
    bool isLatestDatabaseLoad(int ticket) const { return ticket == m_databaseLoads; }

    // The database the native writer dumps: the chosen one, else the profile's, else "database".
    QString backupDatabase() const;

private:
    int m_databaseLoads = 0;
};

} // namespace db_backup
