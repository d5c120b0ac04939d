#pragma once
// The records of the BI worksheets: fields, pills, shelves, filters and worksheets, their JSON
// forms, the plan of a shelf's output columns, the result record every chart draws, and the
// in-memory aggregator that computes a shelf from rows already held (a worksheet's snapshot).
//
// - Every enumeration is stored by its value name, read back exactly (case-sensitive); any
//   other stored value takes the key's fallback, never an error.
// - fromJson throws AppException only where a list, object or number has the wrong JSON type;
//   the reader of a stored list then treats the whole list as unreadable.
// - A value of a snapshot or result row is a JSON value (text, integer, real, boolean or null);
//   a row is a JSON object from column name (or alias) to value.
// - Everything here is synchronous and has no side effects. The SQL text is written by
//   domain/services/dbi (it needs the session's dialect); the stored lists are read and
//   written there too.
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "core/utils/json.h"
#include "core/utils/row.h"

enum class DbiRole { dimension, measure };
enum class DbiDataType { text, number, date, boolean };
enum class DbiAgg { none, sum, avg, count, countDistinct, min, max };
enum class DbiDatePart { none, year, month, day };
enum class DbiSort { none, asc, desc };
enum class DbiShelfSlot { columns, rows, color, size, label };
enum class DbiFilterKind { inList, range, dateRange, topN };
// `auto_` is stored as "auto" (the word is taken in C++).
enum class DbiChartType { auto_, bar, barStacked, barGrouped, line, area, pie, scatter, heatmap, treemap, kpi, pivotTable };

// The type name and the value names of each enumeration, in value order.
template <typename E> struct DbiEnumInfo;
template <> struct DbiEnumInfo<DbiRole> {
    static constexpr const char *type = "DbiRole";
    static constexpr std::array<const char *, 2> names{"dimension", "measure"};
};
template <> struct DbiEnumInfo<DbiDataType> {
    static constexpr const char *type = "DbiDataType";
    static constexpr std::array<const char *, 4> names{"text", "number", "date", "boolean"};
};
template <> struct DbiEnumInfo<DbiAgg> {
    static constexpr const char *type = "DbiAgg";
    static constexpr std::array<const char *, 7> names{"none", "sum", "avg", "count", "countDistinct", "min", "max"};
};
template <> struct DbiEnumInfo<DbiDatePart> {
    static constexpr const char *type = "DbiDatePart";
    static constexpr std::array<const char *, 4> names{"none", "year", "month", "day"};
};
template <> struct DbiEnumInfo<DbiSort> {
    static constexpr const char *type = "DbiSort";
    static constexpr std::array<const char *, 3> names{"none", "asc", "desc"};
};
template <> struct DbiEnumInfo<DbiShelfSlot> {
    static constexpr const char *type = "DbiShelfSlot";
    static constexpr std::array<const char *, 5> names{"columns", "rows", "color", "size", "label"};
};
template <> struct DbiEnumInfo<DbiFilterKind> {
    static constexpr const char *type = "DbiFilterKind";
    static constexpr std::array<const char *, 4> names{"inList", "range", "dateRange", "topN"};
};
template <> struct DbiEnumInfo<DbiChartType> {
    static constexpr const char *type = "DbiChartType";
    static constexpr std::array<const char *, 12> names{"auto",    "bar",     "barStacked", "barGrouped", "line", "area",
                                                        "pie",     "scatter", "heatmap",    "treemap",    "kpi",  "pivotTable"};
};

namespace dbi {

template <typename E> QList<E> values() {
    QList<E> out;
    for (size_t i = 0; i < DbiEnumInfo<E>::names.size(); ++i) out << static_cast<E>(i);
    return out;
}
template <typename E> QString valueName(E value) { return QString::fromLatin1(DbiEnumInfo<E>::names[size_t(value)]); }
// "DbiAgg.countDistinct".
template <typename E> QString diagnostic(E value) {
    return QString::fromLatin1(DbiEnumInfo<E>::type) + QLatin1Char('.') + valueName(value);
}
// The first of `values` whose name is exactly the stored text; the fallback for anything else
// (null for an absent key, a number, another letter case).
template <typename E> E _enumByName(const QList<E> &values, const Json &stored, E fallback) {
    if (!stored.is_string()) return fallback;
    const QString text = QString::fromStdString(stored.get<std::string>());
    for (E v : values)
        if (valueName(v) == text) return v;
    return fallback;
}

// The one text form of a real bound (filter chips, SQL, the filter editor): the shortest
// decimal that reads back as the same double, a whole number with one decimal (10.0),
// exponent form from 1e21 up and below 1e-6 (1e+21, 1e-7).
QString realText(double value);

// The label a chart kind is shown with ("Auto", "Bar (tumpuk)", ..., "Pivot").
QString chartTypeLabel(DbiChartType type);

// Text of a row value: a text unchanged, an integer in decimal, a real in realText, true or
// false, and the empty text for null.
QString valueText(const Json &value);

// "start → end", "…" for an absent bound (a present empty bound prints empty).
QString dateRangeSummary(const std::optional<QString> &start, const std::optional<QString> &end);

// Readers of the stored forms, shared by the worksheet and dashboard records. A null value
// counts as absent; "text form" takes a text unchanged and any other value as its JSON text.
[[noreturn]] void failRead(const char *what);
const Json *present(const Json &j, const char *key);
QString readText(const Json &j, const char *key, const QString &fallback);
std::optional<QString> readOptText(const Json &j, const char *key);
// Absent gives an empty list, anything but an array fails.
QStringList readTextList(const Json &j, const char *key);
// A number cut towards zero (kept within int); absent gives the fallback, other values fail.
int readInt(const Json &j, const char *key, int fallback);
// The stored value under key, null when absent.
const Json &stored(const Json &j, const char *key);
void requireObject(const Json &j);
Json optionalJson(const std::optional<QString> &v);
// An array of records; absent gives an empty list, a non-array or a non-object element fails.
template <typename T> QList<T> readObjects(const Json &j, const char *key) {
    QList<T> out;
    const Json *v = present(j, key);
    if (!v) return out;
    if (!v->is_array()) failRead(key);
    for (const auto &e : *v) {
        if (!e.is_object()) failRead(key);
        out << T::fromJson(e);
    }
    return out;
}

} // namespace dbi

struct DbiField {
    QString name;
    QString sqlType;
    DbiRole role = DbiRole::dimension;
    DbiDataType dataType = DbiDataType::text;

    // Data type from the type text, role measure exactly for numbers.
    static DbiField typed(const QString &name, const QString &sqlType);
    // A row of BaseSession::getTableSchema: name from "Field" else "column_name", type from
    // "Type" else "data_type".
    static DbiField fromSchemaRow(const Row &row);
    static DbiDataType classifySqlType(const QString &sqlType);

    Json toJson() const;
    static DbiField fromJson(const Json &j);
    bool operator==(const DbiField &) const = default;
};

struct DbiPill {
    DbiField field;
    DbiAgg agg = DbiAgg::none;
    DbiDatePart datePart = DbiDatePart::none;
    DbiSort sort = DbiSort::none;

    struct Changes {
        std::optional<DbiAgg> agg;
        std::optional<DbiDatePart> datePart;
        std::optional<DbiSort> sort;
    };

    bool isMeasure() const { return field.role == DbiRole::measure; }
    static DbiPill forField(const DbiField &field);
    DbiPill copyWith(const Changes &changes) const;
    QString displayLabel() const;

    Json toJson() const;
    static DbiPill fromJson(const Json &j);
    bool operator==(const DbiPill &) const = default;
};

struct DbiFilterDef {
    DbiField field;
    DbiFilterKind kind = DbiFilterKind::inList;
    QStringList values;
    std::optional<double> rangeMin;
    std::optional<double> rangeMax;
    std::optional<QString> dateStart;
    std::optional<QString> dateEnd;
    int topN = 10;
    DbiAgg topNAgg = DbiAgg::sum;
    std::optional<QString> topNMeasure;

    // An absent member keeps the current value.
    struct Changes {
        std::optional<QStringList> values;
        std::optional<double> rangeMin;
        std::optional<double> rangeMax;
        std::optional<QString> dateStart;
        std::optional<QString> dateEnd;
        std::optional<int> topN;
        std::optional<DbiAgg> topNAgg;
        std::optional<QString> topNMeasure;
    };
    DbiFilterDef copyWith(DbiFilterKind kind, const Changes &changes = {}) const;
    // The chip text after the field name ("3 dipilih", "−∞ … 5.0", "… → …", "Top 10").
    QString summary() const;

    Json toJson() const;
    static DbiFilterDef fromJson(const Json &j);
    bool operator==(const DbiFilterDef &) const = default;
};

// A value type: a copy is already independent (the pills and filters are immutable).
struct DbiShelf {
    QList<DbiPill> columns;
    QList<DbiPill> rows;
    std::optional<DbiPill> color;
    std::optional<DbiPill> size;
    std::optional<DbiPill> label;
    QList<DbiFilterDef> filters;

    DbiShelf clone() const { return *this; }
    bool isEmpty() const;
    QList<DbiPill> measurePills() const;
    // The size slot never yields a dimension.
    QList<DbiPill> dimensionPills() const;

    Json toJson() const;
    static DbiShelf fromJson(const Json &j);
    bool operator==(const DbiShelf &) const = default;
};

using DbiRow = Json; // an object: column name or alias -> value

struct DbiWorksheet {
    QString name = QStringLiteral("Worksheet");
    QString engine;
    QString database;
    QString table;
    bool inMemory = false;
    DbiShelf shelf;
    DbiChartType chartType = DbiChartType::auto_;
    std::optional<QString> connectionId;
    std::optional<QStringList> snapshotColumns;
    std::optional<QList<DbiRow>> snapshotRows;

    // Field names of the pills, then the filters, then the snapshot columns; first-met order.
    QStringList referencedFieldNames() const;

    Json toJson() const;
    static DbiWorksheet fromJson(const Json &j);
    bool operator==(const DbiWorksheet &) const = default;
};

// --- The plan of a shelf -------------------------------------------------------------------

struct DbiPlanEntry {
    DbiPill pill;
    DbiShelfSlot slot = DbiShelfSlot::columns;
    QString alias; // "f" + position in the plan
    bool isMeasure() const { return pill.isMeasure(); }
};

struct DbiResolvedField {
    QString alias;
    QString label;
    DbiShelfSlot slot = DbiShelfSlot::columns;
    bool operator==(const DbiResolvedField &) const = default;
};

struct DbiResolver {
    // columns, rows, then color, size and label; one running alias counter.
    static QList<DbiPlanEntry> plan(const DbiShelf &shelf);
    static QList<DbiResolvedField> dimensions(const QList<DbiPlanEntry> &plan);
    static QList<DbiResolvedField> measures(const QList<DbiPlanEntry> &plan);
    static DbiResolvedField _resolved(const DbiPlanEntry &entry);
};

// The cell number of a chart: a plain integer or decimal (optional sign, fraction and
// exponent, blanks around ignored). Hexadecimal, NaN, Infinity and values that overflow give
// none, so sums and scales stay finite.
std::optional<double> dbiCellNumber(const QString &text);

// One result of a shelf, from SQL or from the aggregator; nothing changes it once made.
class DbiResultSet {
public:
    DbiResultSet() = default;
    DbiResultSet(QList<DbiResolvedField> dimensions, QList<DbiResolvedField> measures, QList<DbiRow> rows, bool truncated)
        : m_dimensions(std::move(dimensions)), m_measures(std::move(measures)), m_rows(std::move(rows)),
          m_truncated(truncated) {}

    const QList<DbiResolvedField> &dimensions() const { return m_dimensions; }
    const QList<DbiResolvedField> &measures() const { return m_measures; }
    const QList<DbiRow> &rows() const { return m_rows; }
    bool truncated() const { return m_truncated; }
    bool isEmpty() const { return m_rows.isEmpty(); }

    QList<DbiResolvedField> dimsInSlot(DbiShelfSlot slot) const;
    // The row's value under alias as text; empty when missing or null.
    static QString strAt(const DbiRow &row, const QString &alias);
    static std::optional<double> numAt(const DbiRow &row, const QString &alias) { return dbiCellNumber(strAt(row, alias)); }

private:
    QList<DbiResolvedField> m_dimensions;
    QList<DbiResolvedField> m_measures;
    QList<DbiRow> m_rows;
    bool m_truncated = false;
};

// --- Computing a shelf over rows in memory -----------------------------------------------------

struct DbiInMemoryAggregator {
    static constexpr int maxRows = 5000;

    // Filters, groups (first-met order), aggregates, sorts or ranks, and cuts at 5000 rows.
    // Throws AppException for a top-N below 0.
    static DbiResultSet aggregate(const DbiShelf &shelf, const QList<DbiRow> &rows);

    static bool _passesFilters(const DbiRow &row, const DbiShelf &shelf);
    // The ISO date read from the value's text, as year, year-month or year-month-day (a zone
    // or offset gives the UTC date); the text unchanged when it is no date.
    static QString _datePart(const Json &value, DbiDatePart part);
    static Json _applyAgg(const QList<const DbiRow *> &rows, const DbiPill &pill);
    static void _applySort(QList<DbiRow> &rows, const QList<DbiPlanEntry> &plan);
    static double _asNum(const Json &value) { return readsAsNumber(value).value_or(0); }
    // The aggregator's wider number rule: the trimmed text as an integer (a 0x prefix reads
    // hexadecimal) or a real (NaN and Infinity accepted). Not the chart's cell number.
    static std::optional<double> readsAsNumber(const Json &value);
};
