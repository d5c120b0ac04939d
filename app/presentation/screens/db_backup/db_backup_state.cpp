#include "presentation/screens/db_backup/db_backup_state.h"

#include <QSet>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "domain/services/db/engine_dialect.h"
#include "domain/services/db/session_factory.h"

namespace db_backup {

QColor logColor(LogType type, const AppTheme::ColorScheme &colors) {
    switch (type) {
    case LogType::success: return QColor(0x10B981);
    case LogType::error: return QColor(0xEF4444);
    case LogType::warn: return QColor(0xF59E0B);
    case LogType::info: break;
    }
    return colors.onSurface;
}

Route routeFor(const std::optional<ConnectionProfile> &profile, BackupMethod method) {
    const Route sql = method == BackupMethod::cliTool ? Route::cliTool : Route::native;
    if (!profile) return sql;
    switch (dialectForEngine(profile->engine)) {
    case SqlDialect::mySql:
    case SqlDialect::postgreSql: return sql;
    case SqlDialect::sqlite: return Route::sqlite;
    case SqlDialect::noSql:
        // Firestore and REST speak no SQL either; only the MongoDB session has a writer.
        return SessionFactory::kindFor(profile->engine) == SessionKind::mongoDb ? Route::mongoDb : Route::unsupported;
    case SqlDialect::generic: break;
    }
    return Route::unsupported;
}

QString defaultOutputPath() {
    const QByteArray home = qgetenv("HOME");
    return (home.isEmpty() ? QStringLiteral("/tmp") : QString::fromLocal8Bit(home)) + QStringLiteral("/backups");
}

QStringList userDatabases(const QStringList &names) {
    static const QSet<QString> system{QStringLiteral("information_schema"), QStringLiteral("performance_schema"),
                                      QStringLiteral("sys"), QStringLiteral("mysql")};
    QStringList out;
    for (const QString &n : names)
        if (!system.contains(n.toLower())) out << n;
    // QString's operator< compares UTF-16 code units.
    std::sort(out.begin(), out.end());
    return out;
}

QList<ConnectionProfile> offeredConnections(const QList<ConnectionProfile> &profiles) {
    QList<ConnectionProfile> out;
    for (const ConnectionProfile &p : profiles)
        if (!p.isSshOnly()) out << p;
    return out;
}

QList<ConnectionProfile> matchingConnections(const QList<ConnectionProfile> &offered, const QString &query) {
    const QString q = query.toLower();
    QList<ConnectionProfile> out;
    for (const ConnectionProfile &p : offered)
        if (p.alias.toLower().contains(q) || p.host.toLower().contains(q) || p.engine.toLower().contains(q)) out << p;
    return out;
}

QStringList matchingNames(const QStringList &names, const QString &query) {
    const QString q = query.toLower();
    QStringList out;
    for (const QString &n : names)
        if (n.toLower().contains(q)) out << n;
    return out;
}

QString noMatchText(const QString &query, const char *emptyKey) {
    if (query.isEmpty()) return AppStrings::of(emptyKey);
    return QStringLiteral("Tidak ada cocok \"") + query + u'"';
}

QString tableFilterText(const QStringList &selected) {
    if (selected.isEmpty()) return AppStrings::of("dbbackup_all_tables");
    return QString::number(selected.size()) + QStringLiteral(" tabel dipilih");
}

QStringList appliedTables(const QStringList &tables, const QStringList &working) {
    return working.size() >= tables.size() ? QStringList() : working;
}

QString hostPort(const ConnectionProfile &profile) { return profile.host + u':' + QString::number(profile.port); }

void DbBackupState::toggleConnList() {
    _connListOpen = !_connListOpen;
    if (_connListOpen) {
        _dbListOpen = false;
        _restoreDbListOpen = false;
    } else {
        _connQuery.clear();
    }
}

void DbBackupState::toggleDbList() {
    _dbListOpen = !_dbListOpen;
    if (_dbListOpen) {
        _connListOpen = false;
        _restoreDbListOpen = false;
    } else {
        _dbQuery.clear();
    }
}

void DbBackupState::toggleRestoreDbList() {
    _restoreDbListOpen = !_restoreDbListOpen;
    if (_restoreDbListOpen) {
        _connListOpen = false;
        _dbListOpen = false;
    } else {
        _restoreDbQuery.clear();
    }
}

void DbBackupState::chooseConnection(const ConnectionProfile &profile) {
    _profile = profile;
    _connListOpen = false;
    _connQuery.clear();
    _dbQuery.clear();
}

void DbBackupState::chooseDatabase(const QString &name) {
    _database = name;
    _dbListOpen = false;
    _dbQuery.clear();
    _tables.clear();
    _selectedTables.clear();
}

void DbBackupState::chooseRestoreDatabase(const QString &name) {
    _restoreDatabase = name;
    _restoreDbListOpen = false;
    _restoreDbQuery.clear();
}

int DbBackupState::beginDatabaseLoad() {
    _loadingDatabases = true;
    _databases.clear();
    _restoreDatabases.clear();
    _tables.clear();
    _database.clear();
    _restoreDatabase.clear();
    _selectedTables.clear();
    return ++m_databaseLoads;
}

bool DbBackupState::finishDatabaseLoad(int ticket, const QString &profileId, const QStringList &names) {
    if (!isLatestDatabaseLoad(ticket) || !_profile || _profile->id != profileId) return false;
    _loadingDatabases = false;
    _databases = userDatabases(names);
    _restoreDatabases = _databases;
    const QString preferred = _profile->dbName.value_or(QString());
    if (!preferred.isEmpty() && _databases.contains(preferred)) {
        _database = preferred;
        _restoreDatabase = preferred;
    }
    return true;
}

bool DbBackupState::failDatabaseLoad(int ticket) {
    if (!isLatestDatabaseLoad(ticket)) return false;
    _loadingDatabases = false;
    _databases.clear();
    _restoreDatabases.clear();
    return true;
}

QString DbBackupState::backupDatabase() const {
    if (!_database.isEmpty()) return _database;
    if (_profile && _profile->dbName && !_profile->dbName->isEmpty()) return *_profile->dbName;
    return QStringLiteral("database");
}

} // namespace db_backup
