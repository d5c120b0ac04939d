#pragma once
// The database explorer's import and export operations: the SQL dump (native or through
// mysqldump / pg_dump, locally or on the SSH server), the SQL restore (native or through
// mysql / psql), and the CSV and JSON table export and import. Each opens its progress dialog
// over the explorer; none blocks the UI thread. The wizards (export_wizard, import_wizard)
// sit on top and start these.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/row.h"
#include "domain/models/connection_profile.h"
#include "domain/services/backup/backup_settings.h"

class BaseSession;

// What the operations need of the explorer.
struct DbIoContext {
    QPointer<QWidget> host; // the explorer screen; "still shown" while it lives
    std::shared_ptr<BaseSession> session;
    ConnectionProfile profile{QString(), QString(), QString(), QString(), 0, QString(), QString()};
    // The explorer's loaded tables of a database ("name", "rows", "size"), none when it has
    // not listed that database.
    std::function<std::optional<Rows>(const QString &database)> loadedTables;
    // Reloads (and selects) the tables of a database after an import.
    std::function<void(const QString &database)> reloadTables;
};

namespace DbIoActions {

// The wizard's Start Export: asks for the folder, then the SQL dump or the table files.
void runExport(const DbIoContext &ctx, const QString &database, BackupMethod method, bool compress, const QString &format,
               bool noCreateInfo, bool noData, const std::optional<QStringList> &tables);

struct SqlExportOptions {
    bool compress = false;
    BackupMethod method = BackupMethod::cliTool;
    bool noCreateInfo = false;
    bool noData = false;
    std::optional<QString> outputFolder; // none: ask for one
    std::optional<QStringList> tables;   // none: every table
};
// Every SQL export: the native dump or the dump program (locally or over SSH).
void exportDatabase(const DbIoContext &ctx, const QString &database, const SqlExportOptions &options = {});
// One CSV or JSON file per table; without a list, the tables the explorer listed.
void exportTablesData(const DbIoContext &ctx, const QString &database, const QString &format, const QString &folder,
                      const std::optional<QStringList> &tables, const QString &stamp);

// Every SQL import: asks for the file when none is given; the native import, the client on
// the SSH server, or the local client (the native import when no client is installed).
void importDatabase(const DbIoContext &ctx, const QString &target, const std::optional<QString> &filePath = std::nullopt,
                    BackupMethod method = BackupMethod::cliTool);
void importTableData(const DbIoContext &ctx, const QString &database, const QString &table, const QString &filePath,
                     const QString &format);

// The format of an import file by its name: "csv", "json", else "sql" (case-sensitive).
QString importFormatOf(const QString &path);

} // namespace DbIoActions
