#pragma once
// The code generator's column model: one record per column of a table's schema rows
// (BaseSession::getTableSchema of any engine), the twelve kinds every type mapping of the
// code generators rests on, and the naming functions.
//
// Contract:
// - Col::fromRow takes, per field, the first listed key whose value is not null; an empty
//   text counts as a value. Name: Field, column_name, name (else empty). Type: Type,
//   data_type, type (else "text"). Null flag: Null, is_nullable (else "YES"); nullable unless
//   it is "NO" upper-cased. Key flag: Key, column_key; primary when upper-cased it contains
//   "PRI". Extra: Extra. Default: Default, column_default (else empty), unchanged.
// - The size part is read by a pattern anchored at the start only: "int(10) unsigned" is int
//   with length 10; without a match "unsigned" and "zerofill" are removed from the type.
// - Name comparisons are exact and case-sensitive unless a rule lower-cases first.
#include <QList>
#include <QString>
#include <optional>

#include "core/utils/row.h"

namespace Codegen {

enum class Kind { Bool, Int, BigInt, Double, Decimal, DateTime, Date, Time, Json, Uuid, Text, String };

struct Col {
    QString name;
    QString baseType; // trimmed, lower-cased, without the size part
    std::optional<int> length;
    std::optional<int> precision;
    std::optional<int> scale;
    bool nullable = true;
    bool primaryKey = false;
    bool autoIncrement = false;
    QString defaultValue; // empty when there is none

    static Col fromRow(const Row &row);
    Kind kind() const;
    bool isTimestampCol() const; // created_at or updated_at
};

// The records of schema rows, in order, without nameless ones.
QList<Col> columnsFromRows(const Rows &rows);

QString kindName(Kind kind); // "bool", "int", ... as the kinds are called
const Col *pk(const QList<Col> &cols);
bool hasTimestamps(const QList<Col> &cols);
bool hasSoftDelete(const QList<Col> &cols);

QString studly(const QString &text);
QString camel(const QString &text);
QString singular(const QString &text);
QString className(const QString &table); // studly(singular(table))

} // namespace Codegen
