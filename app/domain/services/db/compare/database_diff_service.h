#pragma once
// Schema and row comparison of two saved connections, and the scripts that make the target
// match the source. Static operations without state: the compare screens call them, read the
// results (made whole here, never changed afterwards) and hand them to the script builders.
//
// The SQL form of a side comes from its session's dialect(), never from the engine's name, so
// CockroachDB and Supabase get the PostgreSQL form. Scripts are built for review: everything
// that would drop something on the target is written commented out.
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <functional>
#include <optional>

#include "core/utils/row.h"
#include "domain/services/db/sql_dialect.h"

class BaseSession;
class ConnectionProfile;
class SessionPool;

enum class DiffStatus { same, onlyInSource, onlyInTarget, different };
// "DiffStatus." + the value's name.
QString diffStatusText(DiffStatus status);

// One column, index or foreign key by name. `changes` is not empty exactly when the status is
// `different`.
struct SchemaItemDiff {
    QString name;
    DiffStatus status = DiffStatus::same;
    std::optional<Row> source; // absent when onlyInTarget
    std::optional<Row> target; // absent when onlyInSource
    QStringList changes;
};
// changes among "Type", "Null", "Key", "Default", "AutoIncrement", "Collation", "Order"
struct ColumnDiff : SchemaItemDiff {};
// changes among "columns", "unique"
struct IndexDiff : SchemaItemDiff {};
// changes among "columns", "ref_table", "ref_column", "on_delete", "on_update"
struct ForeignKeyDiff : SchemaItemDiff {};

struct TableSchemaDiff {
    QString tableName;
    DiffStatus status = DiffStatus::same;
    QList<ColumnDiff> columns; // the three lists only for a table on both sides
    QList<IndexDiff> indexes;
    QList<ForeignKeyDiff> foreignKeys;
    QString createSql;        // a MySQL source's own CREATE TABLE text, source-only tables
    Rows sourceColumns;       // source-only and shared tables
    Rows sourceIndexes;       // source-only tables
    Rows sourceForeignKeys;   // source-only tables, one row per constraint
    bool hasIndexChanges() const;
    bool hasFkChanges() const;
};

struct SchemaDiffResult {
    QList<TableSchemaDiff> tables; // sorted by code units
    int totalTables = 0;
    int sameCount = 0;
    int onlyInSourceCount = 0;
    int onlyInTargetCount = 0;
    int differentCount = 0;
    // The form the script is written in: the target session's dialect.
    SqlDialect targetDialect = SqlDialect::mySql;
};

struct RowDiff {
    DiffStatus status = DiffStatus::same;
    std::optional<Row> source;
    std::optional<Row> target;
    QString pk; // the key's text, "__null__" when the row has no key value
    QStringList changedColumns;
    bool keyIsNull = false; // the key column holds null: no statement can find the row
};

struct TableDataDiffResult {
    QString tableName; // the source table, as the dialog shows it
    QList<RowDiff> rows;
    int sourceRowCount = 0;
    int targetRowCount = 0;
    int sameCount = 0;
    int onlyInSourceCount = 0;
    int onlyInTargetCount = 0;
    int differentCount = 0;
    bool truncated = false;
    int limit = 0;
    // The compared target table: the sync script writes here, not to tableName.
    QString targetTable;
    SqlDialect targetDialect = SqlDialect::mySql;
};

class DatabaseDiffService {
public:
    static constexpr QLatin1String nullKey{"__null__"};
    // The script header's time; microseconds are written when not zero.
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Reads one call after another on the two pooled sessions and releases both on every path.
    // `pool` defaults to SessionPool::instance(); called on the UI thread.
    static QFuture<SchemaDiffResult> compareSchema(const ConnectionProfile &sourceProfile, const QString &sourceDb,
                                                   const ConnectionProfile &targetProfile, const QString &targetDb,
                                                   SessionPool *pool = nullptr);
    static QFuture<TableDataDiffResult> compareTableData(int limit, const QString &pkColumn,
                                                         const ConnectionProfile &sourceProfile,
                                                         const ConnectionProfile &targetProfile,
                                                         const QString &sourceDb, const QString &targetDb,
                                                         const QString &sourceTable, const QString &targetTable,
                                                         SessionPool *pool = nullptr);

    static QString generateAlterScript(const SchemaDiffResult &result, const QString &engine, const QString &targetDb,
                                       const Clock &clock = {});
    static QString generateDataSyncScript(const TableDataDiffResult &result, const QString &engine,
                                          const QString &pkColumn, bool includeDeletes, bool includeInserts,
                                          bool includeUpdates, const QString &targetDb, const Clock &clock = {});

    // The building blocks, public for the tests and the fuzz target.
    static QString _composePgType(const Row &typeRow);
    // The PostgreSQL type query of one table; a "schema.table" name is split at its first dot.
    static QString pgTypeQuery(const QString &schema, const QString &table);
    static QList<ColumnDiff> _compareColumns(const Rows &source, const Rows &target);
    static QList<IndexDiff> _compareIndexes(const Rows &source, const Rows &target);
    static QList<ForeignKeyDiff> _compareForeignKeys(const Rows &source, const Rows &target);
    // One row per constraint: the column pairs of a composite key joined by ", " in order.
    static Rows mergeForeignKeyRows(const Rows &rows);
    static QString _colName(const Row &row);
    static bool _isAutoInc(const Row &row);
    static bool _idxUnique(const Row &row);
    static QString _normIndexCols(const QString &fields);
    // Table states and counts from the pieces read; the comparison's last step.
    static SchemaDiffResult assemble(QList<TableSchemaDiff> tables, SqlDialect targetDialect);
    static TableDataDiffResult pairRows(const Rows &source, const Rows &target, const QString &pkColumn, int limit);
    static QStringList _findChangedColumns(const Row &source, const Row &target);

    static QString _tblRef(SqlDialect form, const QString &database, const QString &table);
    static QString _mysqlColDef(const Row &column);
    static QString _mysqlDefaultClause(const Row &column);
    // newColumn: a column the target does not have yet (serial instead of a nextval default).
    static QString _pgColDef(const Row &column, bool newColumn);
    static QString _createIndexStmt(SqlDialect form, const QString &database, const QString &table, const Row &index);
    static QString _addFkStmt(SqlDialect form, const QString &database, const QString &table, const Row &fk);
    static QString _buildPgCreate(const TableSchemaDiff &table, const QString &database);
    static QString _transformMysqlCreate(const QString &createSql, const QString &targetDb, const QString &table);
    static QString _commentOut(const QString &text);
    static QString _escVal(const QVariant &value, SqlDialect form);
    static QString quoteName(SqlDialect form, const QString &name);
    static QString headerTime(const Clock &clock);
};
