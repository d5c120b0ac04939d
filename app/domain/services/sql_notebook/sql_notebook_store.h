#pragma once
// Every notebook of the application, as one JSON array text under "sql_notebooks_v1" in the
// preference store (the stored form is SqlNotebook's, domain/models/sql_notebook.h).
//
// - loadAll: newest updatedAt first; elements that are not objects are skipped; a text that is
//   not JSON, not an array, or holds a notebook that does not read loads as no notebooks,
//   without a message. Such a text is kept under "sql_notebooks_v1_unreadable_backup" first
//   (StoredList), so the save that follows writes over nothing that could be lost.
// - loadForDatabase: the exact database name; a notebook without a connection id matches every
//   connection, one with an id only that connection.
// - save stamps updatedAt on the caller's notebook (the clock of notebook_clock), then replaces
//   the first stored notebook of the same id in place, or appends it; delete removes every
//   notebook of the id. Both write the whole list.
// - Operations run one after the other in the order they were asked for; a failure of the
//   preference file reaches the caller. Continue with .then(context, ...) on the UI thread.
#include <QFuture>
#include <QList>
#include <QString>

#include "domain/models/sql_notebook.h"

struct SqlNotebookStore {
    static constexpr const char *kKey = "sql_notebooks_v1";

    static QFuture<QList<SqlNotebook>> loadAll();
    static QFuture<QList<SqlNotebook>> loadForDatabase(const QString &connectionId, const QString &database);
    static QFuture<void> save(SqlNotebook &notebook);
    static QFuture<void> delete_(const QString &id);
    static QFuture<void> _writeAll(const QList<SqlNotebook> &notebooks);
};
