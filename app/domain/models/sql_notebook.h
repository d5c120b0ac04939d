#pragma once
// The SQL notebook's records: a notebook is a named page of ordered SQL and Markdown cells for
// one database of one saved connection. Notebooks are kept as one JSON array text under
// "sql_notebooks_v1" (SqlNotebookStore, domain/services/sql_notebook/sql_notebook_store.h).
//
// - Stored form, keys in this order: notebook "id", "name", "engine", "database",
//   "connectionId" (left out when absent), "updatedAt" (integer milliseconds), "cells"; cell
//   "id", "type" ("markdown" or "sql"), "source". Results are never stored.
// - Reading: absent or null keys take their defaults, other values their text form; an
//   "updatedAt" that is no number, or "cells" that is no array of objects, fails the read
//   (AppException). A cell type other than exactly "markdown" reads as sql.
// - The clock (microseconds since the epoch) is replaceable for tests; cell ids are those
//   microseconds, "_" and a counter of the run, so two cells of one microsecond differ.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/utils/json.h"
#include "core/utils/row.h"

enum class NotebookCellType { markdown, sql };

QString notebookCellTypeName(NotebookCellType type);          // "markdown", "sql"
QString notebookCellTypeText(NotebookCellType type);          // "NotebookCellType.sql"
NotebookCellType _cellTypeByName(const Json &value);          // sql unless exactly "markdown"

namespace notebook_clock {
using Source = std::function<qint64()>;
qint64 nowMicros();
qint64 nowMillis();
// Replaces the clock; an empty source puts the system clock back.
void set(Source source);
} // namespace notebook_clock

// The outcome of one run of an SQL cell.
struct NotebookCellResult {
    QStringList columns; // in first-appearance order among the kept rows
    Rows rows;           // the kept rows, in the order returned
    qint64 total = 0;    // every row the statement returned
    qint64 elapsedMs = 0;
    std::optional<QString> error;

    static NotebookCellResult failure(const QString &error, qint64 elapsedMs);
    bool capped() const { return rows.size() < total; }
};

struct NotebookCell {
    QString id;
    NotebookCellType type = NotebookCellType::sql;
    QString source;
    std::optional<NotebookCellResult> lastResult; // never stored

    static NotebookCell sql();
    static NotebookCell markdown(const QString &source = {});
    static QString _newId();

    Json toJson() const;
    static NotebookCell fromJson(const Json &j);
};

struct SqlNotebook {
    QString id;
    QString name;
    QString engine;
    QString database;
    std::optional<QString> connectionId;
    QList<NotebookCell> cells;
    qint64 updatedAt = 0;

    static QString newId(); // "nb_" and the current microseconds
    static SqlNotebook blank(const std::optional<QString> &connectionId, const QString &database, const QString &engine);

    Json toJson() const;
    static SqlNotebook fromJson(const Json &j);

    // The stored entry's text. readList: nullopt when the text as a whole cannot be read (not
    // JSON, not an array, a notebook that fails); elements that are not objects are skipped.
    // Both keep the array's order; sorting is the store's.
    static std::optional<QList<SqlNotebook>> readList(const QString &text);
    static QString writeList(const QList<SqlNotebook> &notebooks);
    // One element of the stored array: nullopt for a non-object, AppException when it fails.
    static std::optional<SqlNotebook> readElement(const Json &element);
    // Equal stored forms (the results are not compared).
    bool sameStored(const SqlNotebook &other) const { return toJson() == other.toJson(); }
};

// The rows of a run kept for display, with their columns collected in first-appearance order.
NotebookCellResult notebookResult(Rows rows, qint64 total, qint64 elapsedMs);
