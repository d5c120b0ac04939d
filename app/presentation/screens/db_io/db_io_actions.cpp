#include "presentation/screens/db_io/db_io_actions.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/models/engine_names.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/io/db_cli_commands.h"
#include "domain/services/db/io/db_cli_runner.h"
#include "domain/services/db/io/db_io_files.h"
#include "domain/services/db/io/db_io_job.h"
#include "domain/services/db/io/sql_dump_export.h"
#include "domain/services/db/io/sql_dump_format.h"
#include "domain/services/db/io/sql_dump_import.h"
#include "domain/services/db/session_factory.h"
#include "presentation/screens/db_io/csv_json_export_dialog.h"
#include "presentation/screens/db_io/csv_json_import_dialog.h"
#include "presentation/screens/db_io/db_io_wizard_parts.h"
#include "presentation/screens/db_io/db_job_dialog.h"
#include "presentation/screens/db_io/export_progress_dialog.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"

namespace DbIoActions {

namespace {

bool shown(const DbIoContext &ctx) { return !ctx.host.isNull(); }

// A PostgreSQL session that lists whole databases: its statements reach a database of the
// listing only through a connection of its own.
bool browsesAllDatabases(const DbIoContext &ctx) { return ctx.session && ctx.session->capabilities().browsesAllDatabases; }

// A new session on one database of the profile, for the length of one job (blocking).
std::shared_ptr<BaseSession> sideSession(const ConnectionProfile &profile, const QString &database) {
    ConnectionProfile p = profile;
    p.id = profile.id + QStringLiteral("#io:") + database;
    p.dbName = database;
    std::shared_ptr<BaseSession> s(SessionFactory::create(p.engine).release());
    async::take(s->connect(p));
    return s;
}

void releaseOnUiThread(std::shared_ptr<BaseSession> session) {
    if (!session) return;
    try {
        async::take(session->dispose());
    } catch (const std::exception &) {}
    QMetaObject::invokeMethod(
        qApp, [held = std::move(session)]() mutable { held.reset(); }, Qt::QueuedConnection);
}

// Runs `after` on the UI thread after a successful job, whether or not its dialog is shown.
std::function<void(bool)> onSuccess(std::function<void()> after) {
    return [after](bool failed) {
        if (failed || !after) return;
        QMetaObject::invokeMethod(
            qApp, [after] { after(); }, Qt::QueuedConnection);
    };
}

std::function<void()> reloadOf(const DbIoContext &ctx, const QString &database) {
    QPointer<QWidget> host = ctx.host;
    auto reload = ctx.reloadTables;
    return [host, reload, database] {
        if (host && reload) reload(database);
    };
}

void showCliMissing(const DbIoContext &ctx, const QString &client) {
    if (!shown(ctx)) return;
    FloatingMessage::show(ctx.host,
                          QStringLiteral("ⓘ CLI (") + client + QStringLiteral(") ") + AppStrings::of("dbx_cli_not_found"), 4000,
                          DbIoUi::kAmber);
}

void exportDatabaseNative(const DbIoContext &ctx, const QString &database, const QString &folder, bool noCreateInfo, bool noData,
                          const std::optional<QStringList> &tables) {
    if (!shown(ctx)) return;
    const QString file = db_io::sqlDumpPath(folder, database, db_io::exportTimestamp(), false);
    sql_dump::ExportRequest request;
    request.engine = ctx.profile.engine;
    request.host = ctx.profile.host;
    request.port = ctx.profile.port;
    request.database = database;
    request.filePath = file;
    request.noCreateInfo = noCreateInfo;
    request.noData = noData;
    request.tables = tables;
    const bool side = browsesAllDatabases(ctx);
    request.wholeDatabase = side;
    QStringList first{QStringLiteral("▶ Export Native dimulai: ") + database};
    if (tables) first << QStringLiteral("🔖 Filter: ") + QString::number(tables->size()) + QStringLiteral(" tabel terpilih");
    auto session = ctx.session;
    const ConnectionProfile profile = ctx.profile;
    auto *dialog = new DbJobDialog(
        ctx.host,
        {QStringLiteral("nativeExportDialog"), QStringLiteral("dbx_export_database_native"), QStringLiteral("upload"),
         AppTheme::colors().primary, DbIoLogView::Colours::marks},
        first,
        [session, profile, request, side, database](auto log, auto finish) {
            db_io::runJob(
                [session, profile, request, side, database, log, finish] {
                    std::shared_ptr<BaseSession> own;
                    bool failed = true;
                    try {
                        if (side) own = sideSession(profile, database);
                        const auto result = sql_dump::runExport(own ? *own : *session, request, log);
                        failed = result.error;
                        if (!failed) db_io::revealFile(request.filePath);
                    } catch (const std::exception &e) {
                        log(QStringLiteral("❌ Error: ") + displayMessage(e));
                    }
                    releaseOnUiThread(std::move(own));
                    finish(failed);
                },
                session);
        },
        true);
    dialog->open();
}

void exportDatabaseCli(const DbIoContext &ctx, const QString &database, bool compress, const QString &folder, bool noCreateInfo,
                       bool noData, const std::optional<QStringList> &tables) {
    const auto family = db_cli::familyFor(ctx.profile.engine);
    if (!family) {
        showCliMissing(ctx, QStringLiteral("mysqldump"));
        exportDatabaseNative(ctx, database, folder, noCreateInfo, noData, tables);
        return;
    }
    const QString file = db_io::sqlDumpPath(folder, database, db_io::exportTimestamp(), compress);
    const db_cli::DumpRequest dump{database, tables.value_or(QStringList()), noData, noCreateInfo, compress};
    if (ctx.profile.useSsh) {
        if (!shown(ctx)) return;
        const db_cli::SshExportRequest request{ctx.profile, dump, file};
        auto *dialog = new DbJobDialog(
            ctx.host,
            {QStringLiteral("sshExportDialog"), QStringLiteral("dbx_export_database_ssh"), QStringLiteral("cloud_download"),
             DbIoUi::kBlue, DbIoLogView::Colours::alerts},
            {QStringLiteral("▶ Export via SSH dimulai: ") + database},
            [request](auto log, auto finish) {
                db_io::runJob([request, log, finish] { finish(db_cli::runSshExport(request, log)); });
            },
            true);
        dialog->open();
        return;
    }
    // A name mysqldump would read as an option never reaches it.
    if (const std::optional<QString> refused = db_cli::refusedDumpName(*family, dump)) {
        if (shown(ctx)) FloatingMessage::show(ctx.host, db_cli::dumpNameRefusal(*refused), 5000, DbIoUi::kAmber);
        return;
    }
    const db_cli::Target target = db_cli::targetOf(ctx.profile);
    const auto environment = db_cli::childEnvironment(db_cli::processEnvironment(), *family, ctx.profile.password);
    BackupSettings &settings = BackupSettings::instance();
    (void)settings.init();
    QPointer<QWidget> host = ctx.host;
    (*family == db_cli::Family::postgres ? settings.resolvedPgDump() : settings.resolvedMysqlDump())
        .then(host.data(), [host, family, target, dump, file, database, environment](const QString &program) {
            if (!host) return;
            const QString command = db_cli::localDumpCommand(*family, program, target, dump, file);
            auto *dialog = new ExportProgressDialog(host, database, command, file, environment, false);
            dialog->open();
        });
}

void importDatabaseNative(const DbIoContext &ctx, const QString &target, const QString &file) {
    if (!shown(ctx)) return;
    auto session = ctx.session;
    const ConnectionProfile profile = ctx.profile;
    const bool side = browsesAllDatabases(ctx);
    sql_dump::ImportRequest request{ctx.profile.engine, target, file};
    request.pgSchemaTarget = !side && session->dialect() == SqlDialect::postgreSql;
    auto after = onSuccess(reloadOf(ctx, target));
    auto *dialog = new DbJobDialog(
        ctx.host,
        {QStringLiteral("nativeImportDialog"), QStringLiteral("dbx_import_database_native"), QStringLiteral("download"),
         DbIoUi::kBlue, DbIoLogView::Colours::alerts},
        {QStringLiteral("▶ Import Native dimulai: ") + target, QStringLiteral("📂 File: ") + db_io::baseName(file)},
        [session, profile, request, side, target, after](auto log, auto finish) {
            db_io::runJob(
                [session, profile, request, side, target, after, log, finish] {
                    std::shared_ptr<BaseSession> own;
                    bool failed = true;
                    try {
                        if (side) {
                            // The target database is made when missing, as the client import does.
                            if (!async::take(session->getDatabases()).contains(target))
                                async::take(session->createDatabase(target));
                            own = sideSession(profile, target);
                        }
                        failed = sql_dump::runImport(own ? *own : *session, request, log).error;
                    } catch (const std::exception &e) {
                        log(QStringLiteral("❌ Error: ") + displayMessage(e));
                    }
                    releaseOnUiThread(std::move(own));
                    finish(failed);
                    after(failed);
                },
                session);
        });
    dialog->open();
}

void importDatabaseViaSsh(const DbIoContext &ctx, const QString &target, const QString &file) {
    if (!shown(ctx)) return;
    const db_cli::SshImportRequest request{ctx.profile, target, file};
    auto after = onSuccess(reloadOf(ctx, target));
    auto *dialog = new DbJobDialog(
        ctx.host,
        {QStringLiteral("sshImportDialog"), QStringLiteral("dbx_import_database_ssh"), QStringLiteral("cloud_upload"),
         DbIoUi::kBlue, DbIoLogView::Colours::alerts},
        {QStringLiteral("▶ Import via SSH dimulai: ") + target, QStringLiteral("📂 File: ") + db_io::baseName(file)},
        [request, after](auto log, auto finish) {
            db_io::runJob([request, log, finish, after] {
                const bool failed = db_cli::runSshImport(request, log);
                finish(failed);
                after(failed);
            });
        });
    dialog->open();
}

void importWithFile(const DbIoContext &ctx, const QString &target, const QString &file, BackupMethod method) {
    if (method == BackupMethod::nativeQuery) {
        importDatabaseNative(ctx, target, file);
        return;
    }
    const auto family = db_cli::familyFor(ctx.profile.engine);
    if (!family) {
        showCliMissing(ctx, QStringLiteral("mysql"));
        importDatabaseNative(ctx, target, file);
        return;
    }
    if (ctx.profile.useSsh) {
        importDatabaseViaSsh(ctx, target, file);
        return;
    }
    BackupSettings &settings = BackupSettings::instance();
    (void)settings.init();
    const db_cli::Target t = db_cli::targetOf(ctx.profile);
    const auto environment = db_cli::childEnvironment(db_cli::processEnvironment(), *family, ctx.profile.password);
    const DbIoContext copy = ctx;
    (*family == db_cli::Family::postgres ? settings.resolvedPsqlClient() : settings.resolvedMysqlClient())
        .then(ctx.host.data(), [copy, family, t, target, file, environment](const QString &client) {
            if (!shown(copy)) return;
            const QString bare = db_cli::clientName(*family);
            if (client == bare) {
                showCliMissing(copy, bare);
                importDatabaseNative(copy, target, file);
                return;
            }
            const QString command = db_cli::localRestoreCommand(*family, client, t, {target, file});
            auto *dialog = new ExportProgressDialog(copy.host, target, command, file, environment, true, reloadOf(copy, target));
            dialog->open();
        });
}

} // namespace

QString importFormatOf(const QString &path) {
    if (path.endsWith(QLatin1String(".csv"))) return QStringLiteral("csv");
    if (path.endsWith(QLatin1String(".json"))) return QStringLiteral("json");
    return QStringLiteral("sql");
}

namespace {
// The wizard's export once its folder is chosen.
void exportIntoFolder(const DbIoContext &ctx, const QString &database, BackupMethod method, bool compress, const QString &format,
                      bool noCreateInfo, bool noData, const std::optional<QStringList> &tables, const QString &folder) {
    if (!shown(ctx)) return;
    const QString stamp = db_io::exportTimestamp();
    if (format == QLatin1String("sql")) {
        SqlExportOptions o;
        o.compress = compress;
        o.method = method;
        o.noCreateInfo = noCreateInfo;
        o.noData = noData;
        o.outputFolder = folder;
        o.tables = tables;
        exportDatabase(ctx, database, o);
        return;
    }
    exportTablesData(ctx, database, format, folder, tables, stamp);
}
} // namespace

void runExport(const DbIoContext &ctx, const QString &database, BackupMethod method, bool compress, const QString &format,
               bool noCreateInfo, bool noData, const std::optional<QStringList> &tables) {
    if (!shown(ctx)) return;
    FilePicker::chooseFolder(ctx.host, AppStrings::of("dbx_pick_output_folder"))
        .then(ctx.host, [=](const std::optional<QString> &folder) {
            if (folder) exportIntoFolder(ctx, database, method, compress, format, noCreateInfo, noData, tables, *folder);
        });
}

void exportDatabase(const DbIoContext &ctx, const QString &database, const SqlExportOptions &o) {
    if (!shown(ctx)) return;
    if (!o.outputFolder) {
        FilePicker::chooseFolder(ctx.host, AppStrings::of("dbx_pick_backup_folder"))
            .then(ctx.host, [ctx, database, o](const std::optional<QString> &folder) {
                if (!folder) return;
                SqlExportOptions chosen = o;
                chosen.outputFolder = *folder;
                exportDatabase(ctx, database, chosen);
            });
        return;
    }
    const QString folder = *o.outputFolder;
    if (folder.isEmpty()) return;
    if (o.method == BackupMethod::nativeQuery)
        exportDatabaseNative(ctx, database, folder, o.noCreateInfo, o.noData, o.tables);
    else
        exportDatabaseCli(ctx, database, o.compress, folder, o.noCreateInfo, o.noData, o.tables);
}

void exportTablesData(const DbIoContext &ctx, const QString &database, const QString &format, const QString &folder,
                      const std::optional<QStringList> &tables, const QString &stamp) {
    if (!shown(ctx)) return;
    QStringList names;
    if (tables) {
        names = *tables;
    } else if (ctx.loadedTables) {
        for (const Row &r : ctx.loadedTables(database).value_or(Rows())) names << r.text(QStringLiteral("name"));
    }
    if (names.isEmpty()) {
        // Nothing to write (the table list could not be read, or the database has none): say so.
        FloatingMessage::show(ctx.host, QStringLiteral("❌ Tidak ada tabel untuk diekspor dari ") + database + QLatin1Char('.'),
                              4000, AppTheme::colors().error);
        return;
    }
    if (!browsesAllDatabases(ctx)) {
        auto *dialog = new CsvJsonExportDialog(ctx.host, ctx.session, database, names, format, folder, stamp);
        dialog->open();
        return;
    }
    // A listing of whole databases: the export reads through a connection to the database.
    const ConnectionProfile profile = ctx.profile;
    QPointer<QWidget> host = ctx.host;
    db_io::runTask([profile, database] { return sideSession(profile, database); })
        .then(host.data(),
              [host, database, names, format, folder, stamp](std::shared_ptr<BaseSession> own) {
                  if (!host) {
                      (void)own->dispose();
                      return;
                  }
                  auto *dialog = new CsvJsonExportDialog(host, own, database, names, format, folder, stamp, true, true);
                  dialog->open();
              })
        .onFailed(host.data(), [host](const std::exception &e) {
            if (host) FloatingMessage::show(host, QStringLiteral("❌ ") + displayMessage(e), 4000, AppTheme::colors().error);
        });
}

void importDatabase(const DbIoContext &ctx, const QString &target, const std::optional<QString> &filePath, BackupMethod method) {
    if (!shown(ctx)) return;
    if (!filePath) {
        FilePicker::openFile(ctx.host, AppStrings::of("dbx_import_sql_to_database"), {QStringLiteral("SQL (*.sql *.gz)")})
            .then(ctx.host, [ctx, target, method](const std::optional<QString> &file) {
                if (file) importDatabase(ctx, target, *file, method);
            });
        return;
    }
    (void)BackupSettings::instance().init();
    importWithFile(ctx, target, *filePath, method);
}

void importTableData(const DbIoContext &ctx, const QString &database, const QString &table, const QString &filePath,
                     const QString &format) {
    if (!shown(ctx)) return;
    const auto reload = reloadOf(ctx, database);
    if (!browsesAllDatabases(ctx)) {
        auto *dialog = new CsvJsonImportDialog(ctx.host, ctx.session, database, table, filePath, format, reload);
        dialog->open();
        return;
    }
    // "schema.table" of a listing of whole databases, through a connection to the database.
    const qsizetype dot = table.indexOf(u'.');
    const QString schema = dot > 0 ? table.left(dot) : QStringLiteral("public");
    const QString name = dot > 0 ? table.mid(dot + 1) : table;
    const ConnectionProfile profile = ctx.profile;
    QPointer<QWidget> host = ctx.host;
    db_io::runTask([profile, database] { return sideSession(profile, database); })
        .then(host.data(),
              [host, schema, name, filePath, format, reload](std::shared_ptr<BaseSession> own) {
                  if (!host) {
                      (void)own->dispose();
                      return;
                  }
                  auto *dialog = new CsvJsonImportDialog(host, own, schema, name, filePath, format, reload, true);
                  dialog->open();
              })
        .onFailed(host.data(), [host](const std::exception &e) {
            if (host) FloatingMessage::show(host, QStringLiteral("❌ ") + displayMessage(e), 4000, AppTheme::colors().error);
        });
}

} // namespace DbIoActions
