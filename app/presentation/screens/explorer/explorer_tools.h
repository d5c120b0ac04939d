#pragma once
// The screens of other tools that the database explorer opens on its session, each built
// through one function here; the tools not built yet show a placeholder until their issue
// switches the function to the real screen.
// A page (embedded false) is pushed over the explorer and closes itself with close(); an
// embedded screen fills a tab or a floating window.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class BaseSession;
class ConnectionProfile;

namespace ExplorerTools {

using SessionPtr = std::shared_ptr<BaseSession>;
// Called by the query editor's save-query action with (name, sql, database); answers whether
// the query was stored.
using SaveQueryHandler = std::function<bool(const QString &, const QString &, const QString &)>;

QWidget *tableDataScreen(const SessionPtr &session, const QString &database, const QString &table, bool embedded,
                         std::function<void()> onClose = {});
// The designer takes its dialect from the session.
QWidget *tableDesignerScreen(const SessionPtr &session, const QString &database, const QString &table);
QWidget *tableSchemaScreen(const SessionPtr &session, const QString &database, const QString &table);
// `profile` is the explorer's: the editor opens its own connection from it.
QWidget *customQueryScreen(const SessionPtr &session, const std::optional<QString> &database, bool embedded,
                           const std::optional<QString> &initialSql, SaveQueryHandler onSaveQuery,
                           const std::optional<QString> &environment, const ConnectionProfile &profile);
QWidget *dbiScreen(const SessionPtr &session, const QString &database, const std::optional<QString> &table, const QString &engine,
                   const QString &profileId);
QWidget *sqlNotebookScreen(const SessionPtr &session, const QString &database, const QString &engine, const QString &profileId);
QWidget *schemaDiffScreen(const ConnectionProfile &profile, const QString &database);
QWidget *dataDiffScreen(const ConnectionProfile &profile, const QString &database);
// Floating-window contents (embedded).
QWidget *tableTransferScreen(const SessionPtr &session, const QString &engine, const QString &database, const QString &table);
QWidget *dbCodegenScreen(const SessionPtr &session, const QString &database, const QString &table);
// The chat's queries run on a read-only connection of its own, opened from `profile`.
QWidget *dbChatScreen(const SessionPtr &session, const QString &database, const QString &engine, const ConnectionProfile &profile);

// The import and export wizards of a database; `cliDefaults` marks the schema sheet's
// entries, which start the command-line dump or restore directly.
void showExportWizard(QWidget *explorer, const SessionPtr &session, const ConnectionProfile &profile, const QString &database,
                      bool cliDefaults = false);
void showImportWizard(QWidget *explorer, const SessionPtr &session, const ConnectionProfile &profile, const QString &database,
                      bool cliDefaults = false);

// The stand-in page or panel of a tool that is not available yet; object name
// "explorerToolPlaceholder", property "tool" = `tool`.
QWidget *placeholder(const QString &tool, const QString &subtitle, bool embedded);

} // namespace ExplorerTools

// Placeholder: what a tool that is not built yet shows when the explorer opens it. As a page
// its back arrow asks the route stack to close it.
class ExplorerToolPlaceholder : public QWidget {
    Q_OBJECT
public:
    ExplorerToolPlaceholder(const QString &tool, const QString &subtitle, bool embedded);

Q_SIGNALS:
    void backRequested();
};
