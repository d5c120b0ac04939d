#pragma once
// Runs chosen statements of a generated script on the target, as the script dialogs do: one
// pooled session for the whole run, each statement (with its ";") sent after the previous one
// has finished, no transaction, going on after a failure. The lease is given back once, after
// the last statement; a failed connect holds nothing and gives nothing back.
//
// The run outlives whoever started it: outcomes go to the callbacks, which check themselves
// whether their dialog is still open. Called and answering on the UI thread.
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class ConnectionProfile;
class SessionPool;

struct ScriptRunHandlers {
    // One statement's outcome: its index and the error text (empty on success).
    std::function<void(int index, bool ok, const QString &error)> outcome;
    // The connect failed: its text; nothing ran.
    std::function<void(const QString &error)> connectFailed;
    // The data sync dialog sends a statement that already ends with ";" as it is.
    bool semicolonWhenMissing = false;
};

// `database` is the compared target database: it is handed to executeRawSql only when the
// session browses all of a PostgreSQL server's databases (a profile without a database), so
// the statements reach that database rather than the session's main connection. Statements
// qualified by their database (the MySQL form) and sessions bound to one database need none.
// The future finishes when the run is over (after the release).
QFuture<void> runScriptStatements(SessionPool &pool, const ConnectionProfile &profile, const QString &database,
                                  const QStringList &statements, QList<int> indices, ScriptRunHandlers handlers);
