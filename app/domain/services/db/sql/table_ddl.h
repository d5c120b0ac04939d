#pragma once
// The table designer's pending changes and the statements they become, per engine:
// MySQL/MariaDB ALTER TABLE forms, PostgreSQL's own forms (ALTER COLUMN ... TYPE, CREATE
// INDEX, COMMENT ON, trigger functions), and what SQLite's ALTER TABLE can do (the rest is
// listed as not supported). Identifiers are quoted for the engine and literals escaped.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/utils/row.h"
#include "domain/services/db/sql_dialect.h"

// What the catalogue adds to a schema row where the session's row lacks it.
struct FieldInfo {
    QString comment;
    std::optional<QString> defaultSql; // none: derive it from the row's Default
    QString generationExpression;
    bool generatedStored = false;
    QString formattedType; // PostgreSQL: "character varying(20)", "numeric(10,2)"
    QString collation;     // MySQL: the column's collation and character set
    QString characterSet;
    QString check; // MariaDB: the column's own CHECK clause (a JSON column's json_valid)
};

// One column of the designer. The loaded values are kept beside the edited ones, so a rename
// can name the old column and only what changed is written.
struct FieldRow {
    QString name;
    QString length;
    QString decimals;
    QString defaultValue; // as the field shows it
    QString comment;
    QString type; // base type in capitals, without length
    bool notNull = false;
    bool isPrimaryKey = false;
    QString extra; // the schema's extra attributes, as loaded
    bool isExisting = false;

    // As loaded.
    QString originalName;
    QString originalType;
    QString originalLength;
    QString originalDecimals;
    bool originalNotNull = false;
    QString originalDefault;    // the field text as loaded
    QString originalDefaultSql; // the default as SQL (a quoted literal or an expression); empty: none
    QString originalComment;
    QString typeSuffix;           // what follows the type and length: " unsigned", "('a','b')" ...
    QString generationExpression; // a generated column's expression
    bool generatedStored = false;
    QString collation; // MySQL text columns: kept on MODIFY, which would reset them to the table's
    QString characterSet;
    QString check; // MariaDB: the column's CHECK clause, written again on MODIFY, which drops it

    using Info = struct FieldInfo;
    // A schema row of getTableSchema. PostgreSQL type names become the names of its type list
    // (character varying -> VARCHAR).
    static FieldRow fromMap(const Row &schemaRow, SqlDialect dialect = SqlDialect::mySql, const FieldInfo &info = FieldInfo());
    static FieldRow empty();
    bool isRenamed() const { return isExisting && name.trimmed() != originalName; }
    bool typeChanged() const;
    bool defaultChanged() const { return defaultValue.trimmed() != originalDefault.trimmed(); }
    bool commentChanged() const { return comment.trimmed() != originalComment.trimmed(); }
};
using FieldRowPtr = std::shared_ptr<FieldRow>;

// Everything the designer holds pending, and what it needs to write it.
struct DesignerChanges {
    QString database; // database (MySQL), schema (PostgreSQL); unused by SQLite
    QString table;
    QList<FieldRowPtr> fields;   // existing columns, current state
    QList<FieldRowPtr> modified; // existing columns edited, order of first edit
    QList<FieldRowPtr> dropped;
    QList<FieldRowPtr> added;
    QList<Row> existingIndexes; // as loaded, for restoring after a failed re-create
    QStringList droppedIndexes;
    QList<Row> addedIndexes;          // Key_name, Fields (columns quoted for the engine), Non_unique, Index_type
    QStringList primaryIndexNames;    // indexes that are the primary key ("PRIMARY", "t_pkey")
    QStringList constraintIndexNames; // PostgreSQL indexes that belong to a constraint
    QList<Row> existingForeignKeys;
    QStringList droppedForeignKeys;
    QList<Row> addedForeignKeys;
    QList<Row> existingTriggers;
    QStringList droppedTriggers;
    QList<Row> addedTriggers;
    QString tableComment;
    bool commentChanged = false;

    // Forgets every pending edit; the loaded state stays.
    void clearEdits();
};

struct DdlStatement {
    QString sql;     // one statement, without its final ";"
    QString restore; // for a drop that an edit re-creates: the statement that puts back the old object
    bool isTrigger = false;
};

struct DdlScript {
    QList<DdlStatement> statements;
    QStringList unsupported;    // changes the engine cannot make, in words
    bool transactional = false; // the engine can run the statements in one transaction

    bool isEmpty() const { return statements.isEmpty(); }
    // The preview text: every statement ended by ";" on lines of its own; MySQL trigger
    // statements between DELIMITER lines, so the shared statement splitter cuts the text into
    // exactly these statements.
    QString text(SqlDialect dialect) const;
};

namespace table_ddl {

// The referential actions offered, and the designer's type lists.
const QStringList &referentialActions();
const QStringList &postgresTypes();
const QStringList &mySqlTypes();
const QStringList &sqliteTypes();

// BaseSession::quoteIdentifier.
QString q(const QString &identifier, SqlDialect dialect);
// A PostgreSQL "schema.table" name split; a bare name lies in `database` (the schema).
QString schemaOf(const QString &database, const QString &table);
QString bareTable(const QString &table);
// The designer's table: `db`.`t`, "schema"."t" (a "schema.t" name is split), "t" for SQLite.
QString qualifiedTable(SqlDialect dialect, const QString &database, const QString &table);
// A default as SQL: NULL, CURRENT_TIMESTAMP and its relatives, TRUE/FALSE and an already
// quoted literal stay as written; any other text becomes an escaped string literal.
QString defaultSql(const QString &text, SqlDialect dialect);
QString stringLiteral(const QString &text, SqlDialect dialect);
// "a, b" -> ["a", "b"] (each trimmed, quotes of the engine removed).
QStringList splitColumnList(const QString &text);
// The index columns of a loaded "Fields" text, without their quotes or ASC/DESC.
QStringList indexColumnNames(const QString &fields);
// "Fields" of an index made in the designer: each column quoted, followed by " ASC".
QString indexFields(const QStringList &columns, SqlDialect dialect);

// The column definition of one row (name, type, NOT NULL, DEFAULT, attributes, COMMENT).
QString columnDefinition(const FieldRow &row, SqlDialect dialect);
DdlScript generate(const DesignerChanges &changes, SqlDialect dialect);

// An SQLite trigger row carries the whole CREATE TRIGGER text and no timing or event: a
// plain "timing event ON table [FOR EACH ROW] BEGIN ... END" trigger becomes the row the
// other engines give (timing, event, body); any other stays whole.
Row sqliteTriggerRow(const Row &loaded);

// Foreign keys of getForeignKeys merged into one row per constraint, columns joined by ", "
// (PostgreSQL and SQLite answer one row per column pair).
QList<Row> mergeForeignKeys(const Rows &rows);

} // namespace table_ddl
