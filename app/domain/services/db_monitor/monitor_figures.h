#pragma once
// How the database monitor turns server answers into what it shows: the three formatters,
// each figure's value from its first row, the status list, table sizes and their bars, and the
// variables view's order. Plain functions over rows, so the fuzz target reads them too.
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <optional>

#include "core/utils/row.h"
#include "domain/services/db/sql/monitor_sql.h"

namespace MonitorFigures {

using Entries = QList<QPair<QString, QString>>; // an ordered map, name to text

QString formatBytes(qint64 bytes);
QString formatNumber(qint64 count);
QString formatDuration(qint64 seconds);

// A value's text as a decimal integer; absent or unparsable counts 0.
qint64 integerOf(const QVariant &value);
// The shown value of a figure from its answer: the first row's column, with "-" (text kinds)
// or the zero reading (duration, count, bytes) when there is no row or no value.
QString figureValue(const MonitorSql::Figure &figure, const Rows &rows);
// "SHOW STATUS" rows: Variable_name to Value, in order, rows without a name skipped.
Entries statusEntries(const Rows &rows);

// A server size text ("8192 bytes", "16 kB", "1234 MB", "5 GB", "2 TB") in bytes; none when it
// is not one.
std::optional<double> sizeTextBytes(const QString &text);
// A table row's total size in bytes: MySQL's total_mb megabytes, PostgreSQL's size text.
std::optional<double> tableBytes(const Row &row, MonitorSql::Family family);
// The bar of table row `index` against the first (largest) row, 0..1.
double barFraction(const Rows &tables, int index, MonitorSql::Family family);
// What a table row shows as its size: total_mb + " MB" on MySQL, the server's text on
// PostgreSQL ("0" when missing).
QString tableSizeText(const Row &row, MonitorSql::Family family);
// Database and table of a table-size row's name for opening it: a PostgreSQL "schema.table"
// splits at its first "."; anything else keeps the chosen database.
QPair<QString, QString> tableTarget(const QString &name, const QString &database, MonitorSql::Family family);

// The variables view: the highlighted names first, then the others, each in server order, at
// most `limit` rows. The bool tells a highlighted row.
struct VariableRow {
    QString name;
    QString value;
    bool highlighted = false;
};
const QSet<QString> &highlightedVariables();
QList<VariableRow> variableRows(const Entries &status, int limit = 100);

} // namespace MonitorFigures
