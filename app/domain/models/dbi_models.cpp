#include "domain/models/dbi_models.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "core/utils/app_exception.h"

namespace dbi {

QString realText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The shortest digits come from the scientific form; fixed notation from to_chars would
    // print every digit of the binary value (123456789012345683968 for 1.2345678901234568e20).
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const size_t e = sci.find('e');
    const bool negative = sci[0] == '-';
    std::string digits = sci.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exponent = std::stoi(sci.substr(e + 1));
    const double a = std::fabs(value);
    std::string out;
    if (a >= 1e21 || (a != 0 && a < 1e-6)) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += '.' + digits.substr(1);
        out += 'e';
        out += exponent < 0 ? '-' : '+';
        out += std::to_string(std::abs(exponent));
    } else if (a == 0) {
        out = "0.0";
    } else if (exponent >= int(digits.size()) - 1) {
        out = digits + std::string(size_t(exponent - int(digits.size()) + 1), '0') + ".0";
    } else if (exponent >= 0) {
        out = digits.substr(0, size_t(exponent + 1)) + '.' + digits.substr(size_t(exponent + 1));
    } else {
        out = "0." + std::string(size_t(-exponent - 1), '0') + digits;
    }
    return QString::fromLatin1((negative ? "-" : "") + out);
}

QString chartTypeLabel(DbiChartType type) {
    static const std::array<const char *, 12> labels{"Auto", "Bar",     "Bar (tumpuk)", "Bar (grup)", "Line", "Area",
                                                     "Pie",  "Scatter", "Heatmap",      "Treemap",    "KPI",  "Pivot"};
    return QString::fromUtf8(labels[size_t(type)]);
}

QString valueText(const Json &value) {
    if (value.is_null()) return {};
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_number_float()) return realText(value.get<double>());
    return QString::fromStdString(value.dump());
}

} // namespace dbi

namespace dbi {

void failRead(const char *what) { throw AppException(QStringLiteral("unreadable BI record: ") + QLatin1String(what)); }

const Json *present(const Json &j, const char *key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}

const Json &stored(const Json &j, const char *key) {
    static const Json none;
    const Json *v = present(j, key);
    return v ? *v : none;
}

namespace {
QString storedTextForm(const Json &v) {
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
}
} // namespace

QString readText(const Json &j, const char *key, const QString &fallback) {
    const Json *v = present(j, key);
    return v ? storedTextForm(*v) : fallback;
}
std::optional<QString> readOptText(const Json &j, const char *key) {
    const Json *v = present(j, key);
    if (!v) return std::nullopt;
    return storedTextForm(*v);
}
QStringList readTextList(const Json &j, const char *key) {
    QStringList out;
    const Json *v = present(j, key);
    if (!v) return out;
    if (!v->is_array()) failRead(key);
    for (const auto &e : *v) out << storedTextForm(e);
    return out;
}
int readInt(const Json &j, const char *key, int fallback) {
    const Json *v = present(j, key);
    if (!v) return fallback;
    if (!v->is_number()) failRead(key);
    if (v->is_number_unsigned()) return int(std::min<quint64>(v->get<quint64>(), quint64(std::numeric_limits<int>::max())));
    if (v->is_number_integer())
        return int(std::clamp<qint64>(v->get<qint64>(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    const double d = std::trunc(v->get<double>());
    return int(std::clamp(d, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}
void requireObject(const Json &j) {
    if (!j.is_object()) failRead("not an object");
}
Json optionalJson(const std::optional<QString> &v) { return v ? Json(*v) : Json(nullptr); }

QString dateRangeSummary(const std::optional<QString> &start, const std::optional<QString> &end) {
    const QString open = QStringLiteral("\u2026");
    return start.value_or(open) + QStringLiteral(" \u2192 ") + end.value_or(open);
}

} // namespace dbi

namespace {

using dbi::failRead;
using dbi::present;
using dbi::readOptText;
using dbi::readText;
using dbi::readTextList;

const Json &dbiRequiredObject(const Json &j, const char *key) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_object()) failRead(key);
    return *it;
}
template <typename E> E dbiEnumAt(const Json &j, const char *key, E fallback) {
    return dbi::_enumByName(dbi::values<E>(), dbi::stored(j, key), fallback);
}
template <typename E> std::string dbiNameOf(E v) { return dbi::valueName(v).toStdString(); }
// JSON has no form for NaN or an infinity: writing such a bound fails, so the stored list
// keeps its previous text.
Json dbiOptJson(const std::optional<double> &v) {
    if (!v) return nullptr;
    if (!std::isfinite(*v)) throw AppException(QStringLiteral("Batas rentang tidak terhingga tidak dapat disimpan"));
    return *v;
}
Json dbiOptJson(const std::optional<QString> &v) { return dbi::optionalJson(v); }

QString datePartWord(DbiDatePart part) { return dbi::valueName(part).toUpper(); }

} // namespace

// --- DbiField ----------------------------------------------------------------------------------

DbiField DbiField::typed(const QString &name, const QString &sqlType) {
    const DbiDataType type = classifySqlType(sqlType);
    return {name, sqlType, type == DbiDataType::number ? DbiRole::measure : DbiRole::dimension, type};
}

DbiField DbiField::fromSchemaRow(const Row &row) {
    auto entry = [&row](const char *first, const char *second) {
        for (const char *key : {first, second}) {
            const QString k = QString::fromLatin1(key);
            if (row.contains(k) && !row.isNull(k)) return row.text(k);
        }
        return QString();
    };
    return typed(entry("Field", "column_name"), entry("Type", "data_type"));
}

DbiDataType DbiField::classifySqlType(const QString &sqlType) {
    const QString t = sqlType.toLower();
    auto any = [&t](std::initializer_list<const char *> words) {
        return std::any_of(words.begin(), words.end(), [&t](const char *w) { return t.contains(QLatin1String(w)); });
    };
    if (any({"bool"})) return DbiDataType::boolean;
    if (any({"timestamp", "datetime", "date", "time"})) return DbiDataType::date;
    if (any({"int", "serial", "decimal", "numeric", "float", "double", "real", "money", "bit", "year", "number", "fixed"}))
        return DbiDataType::number;
    return DbiDataType::text;
}

Json DbiField::toJson() const {
    Json j = Json::object();
    j["name"] = name;
    j["sqlType"] = sqlType;
    j["role"] = dbiNameOf(role);
    j["dataType"] = dbiNameOf(dataType);
    return j;
}

DbiField DbiField::fromJson(const Json &j) {
    dbi::requireObject(j);
    return {readText(j, "name", {}), readText(j, "sqlType", {}), dbiEnumAt(j, "role", DbiRole::dimension),
            dbiEnumAt(j, "dataType", DbiDataType::text)};
}

// --- DbiPill -----------------------------------------------------------------------------------

DbiPill DbiPill::forField(const DbiField &field) {
    return {field, field.role == DbiRole::measure ? DbiAgg::sum : DbiAgg::none,
            field.dataType == DbiDataType::date ? DbiDatePart::year : DbiDatePart::none, DbiSort::none};
}

DbiPill DbiPill::copyWith(const Changes &c) const {
    return {field, c.agg.value_or(agg), c.datePart.value_or(datePart), c.sort.value_or(sort)};
}

QString DbiPill::displayLabel() const {
    static const std::array<const char *, 7> aggLabels{"", "SUM", "AVG", "COUNT", "COUNTD", "MIN", "MAX"};
    if (field.role == DbiRole::measure && agg != DbiAgg::none)
        return QString::fromLatin1(aggLabels[size_t(agg)]) + QLatin1Char('(') + field.name + QLatin1Char(')');
    if (field.dataType == DbiDataType::date && datePart != DbiDatePart::none)
        return datePartWord(datePart) + QLatin1Char('(') + field.name + QLatin1Char(')');
    return field.name;
}

Json DbiPill::toJson() const {
    Json j = Json::object();
    j["field"] = field.toJson();
    j["agg"] = dbiNameOf(agg);
    j["datePart"] = dbiNameOf(datePart);
    j["sort"] = dbiNameOf(sort);
    return j;
}

DbiPill DbiPill::fromJson(const Json &j) {
    dbi::requireObject(j);
    return {DbiField::fromJson(dbiRequiredObject(j, "field")), dbiEnumAt(j, "agg", DbiAgg::none),
            dbiEnumAt(j, "datePart", DbiDatePart::none), dbiEnumAt(j, "sort", DbiSort::none)};
}

// --- DbiFilterDef ------------------------------------------------------------------------------

DbiFilterDef DbiFilterDef::copyWith(DbiFilterKind newKind, const Changes &c) const {
    DbiFilterDef out = *this;
    out.kind = newKind;
    if (c.values) out.values = *c.values;
    if (c.rangeMin) out.rangeMin = c.rangeMin;
    if (c.rangeMax) out.rangeMax = c.rangeMax;
    if (c.dateStart) out.dateStart = c.dateStart;
    if (c.dateEnd) out.dateEnd = c.dateEnd;
    if (c.topN) out.topN = *c.topN;
    if (c.topNAgg) out.topNAgg = *c.topNAgg;
    if (c.topNMeasure) out.topNMeasure = c.topNMeasure;
    return out;
}

QString DbiFilterDef::summary() const {
    switch (kind) {
    case DbiFilterKind::inList:
        return values.isEmpty() ? QStringLiteral("any") : QString::number(values.size()) + QStringLiteral(" dipilih");
    case DbiFilterKind::range:
        // An infinite bound reads as none, like an absent one.
        return (rangeMin && std::isfinite(*rangeMin) ? dbi::realText(*rangeMin) : QStringLiteral("\u2212\u221E")) +
               QStringLiteral(" \u2026 ") + (rangeMax && std::isfinite(*rangeMax) ? dbi::realText(*rangeMax) : QStringLiteral("\u221E"));
    case DbiFilterKind::dateRange: return dbi::dateRangeSummary(dateStart, dateEnd);
    case DbiFilterKind::topN: return QStringLiteral("Top ") + QString::number(topN);
    }
    return {};
}

Json DbiFilterDef::toJson() const {
    Json j = Json::object();
    j["field"] = field.toJson();
    j["kind"] = dbiNameOf(kind);
    j["values"] = values;
    j["rangeMin"] = dbiOptJson(rangeMin);
    j["rangeMax"] = dbiOptJson(rangeMax);
    j["dateStart"] = dbiOptJson(dateStart);
    j["dateEnd"] = dbiOptJson(dateEnd);
    j["topN"] = topN;
    j["topNAgg"] = dbiNameOf(topNAgg);
    j["topNMeasure"] = dbiOptJson(topNMeasure);
    return j;
}

DbiFilterDef DbiFilterDef::fromJson(const Json &j) {
    dbi::requireObject(j);
    auto bound = [&j](const char *key) -> std::optional<double> {
        const Json *v = present(j, key);
        if (!v) return std::nullopt;
        if (!v->is_number()) failRead(key);
        return v->get<double>();
    };
    DbiFilterDef f;
    f.field = DbiField::fromJson(dbiRequiredObject(j, "field"));
    f.kind = dbiEnumAt(j, "kind", DbiFilterKind::inList);
    f.values = readTextList(j, "values");
    f.rangeMin = bound("rangeMin");
    f.rangeMax = bound("rangeMax");
    f.dateStart = readOptText(j, "dateStart");
    f.dateEnd = readOptText(j, "dateEnd");
    f.topN = dbi::readInt(j, "topN", 10);
    f.topNAgg = dbiEnumAt(j, "topNAgg", DbiAgg::sum);
    f.topNMeasure = readOptText(j, "topNMeasure");
    return f;
}

// --- DbiShelf ----------------------------------------------------------------------------------

bool DbiShelf::isEmpty() const { return columns.isEmpty() && rows.isEmpty() && !color && !size && !label; }

QList<DbiPill> DbiShelf::measurePills() const {
    QList<DbiPill> out;
    for (const auto *list : {&columns, &rows})
        for (const auto &p : *list)
            if (p.isMeasure()) out << p;
    for (const auto *slot : {&color, &size, &label})
        if (*slot && (*slot)->isMeasure()) out << **slot;
    return out;
}

QList<DbiPill> DbiShelf::dimensionPills() const {
    QList<DbiPill> out;
    for (const auto *list : {&columns, &rows})
        for (const auto &p : *list)
            if (!p.isMeasure()) out << p;
    for (const auto *slot : {&color, &label})
        if (*slot && !(*slot)->isMeasure()) out << **slot;
    return out;
}

namespace {
Json dbiPillList(const QList<DbiPill> &pills) {
    Json a = Json::array();
    for (const auto &p : pills) a.push_back(p.toJson());
    return a;
}
std::optional<DbiPill> dbiSlotPill(const Json &j, const char *key) {
    const Json *v = present(j, key);
    if (!v) return std::nullopt;
    if (!v->is_object()) failRead(key);
    return DbiPill::fromJson(*v);
}
Json dbiSlotJson(const std::optional<DbiPill> &p) { return p ? p->toJson() : Json(nullptr); }
} // namespace

Json DbiShelf::toJson() const {
    Json j = Json::object();
    j["columns"] = dbiPillList(columns);
    j["rows"] = dbiPillList(rows);
    j["color"] = dbiSlotJson(color);
    j["size"] = dbiSlotJson(size);
    j["label"] = dbiSlotJson(label);
    Json f = Json::array();
    for (const auto &d : filters) f.push_back(d.toJson());
    j["filters"] = f;
    return j;
}

DbiShelf DbiShelf::fromJson(const Json &j) {
    dbi::requireObject(j);
    DbiShelf s;
    s.columns = dbi::readObjects<DbiPill>(j, "columns");
    s.rows = dbi::readObjects<DbiPill>(j, "rows");
    s.color = dbiSlotPill(j, "color");
    s.size = dbiSlotPill(j, "size");
    s.label = dbiSlotPill(j, "label");
    s.filters = dbi::readObjects<DbiFilterDef>(j, "filters");
    return s;
}

// --- DbiWorksheet ------------------------------------------------------------------------------

QStringList DbiWorksheet::referencedFieldNames() const {
    QStringList out;
    auto add = [&out](const QString &name) {
        if (!out.contains(name)) out << name;
    };
    for (const auto *list : {&shelf.columns, &shelf.rows})
        for (const auto &p : *list) add(p.field.name);
    for (const auto *slot : {&shelf.color, &shelf.size, &shelf.label})
        if (*slot) add((*slot)->field.name);
    for (const auto &f : shelf.filters) add(f.field.name);
    if (snapshotColumns)
        for (const auto &c : *snapshotColumns) add(c);
    return out;
}

Json DbiWorksheet::toJson() const {
    Json j = Json::object();
    j["name"] = name;
    j["engine"] = engine;
    j["database"] = database;
    j["table"] = table;
    j["inMemory"] = inMemory;
    j["shelf"] = shelf.toJson();
    j["chartType"] = dbiNameOf(chartType);
    if (connectionId) j["connectionId"] = *connectionId;
    if (snapshotColumns) j["snapshotColumns"] = *snapshotColumns;
    if (snapshotRows) {
        Json rows = Json::array();
        for (const auto &r : *snapshotRows) rows.push_back(r);
        j["snapshotRows"] = rows;
    }
    return j;
}

DbiWorksheet DbiWorksheet::fromJson(const Json &j) {
    dbi::requireObject(j);
    DbiWorksheet w;
    w.name = readText(j, "name", QStringLiteral("Worksheet"));
    w.engine = readText(j, "engine", {});
    w.database = readText(j, "database", {});
    w.table = readText(j, "table", {});
    const Json &mem = dbi::stored(j, "inMemory");
    w.inMemory = mem.is_boolean() && mem.get<bool>();
    if (const Json *s = present(j, "shelf")) {
        if (!s->is_object()) failRead("shelf");
        w.shelf = DbiShelf::fromJson(*s);
    }
    w.chartType = dbiEnumAt(j, "chartType", DbiChartType::auto_);
    w.connectionId = readOptText(j, "connectionId");
    if (present(j, "snapshotColumns")) w.snapshotColumns = readTextList(j, "snapshotColumns");
    if (const Json *rows = present(j, "snapshotRows")) {
        if (!rows->is_array()) failRead("snapshotRows");
        QList<DbiRow> out;
        for (const auto &r : *rows) {
            if (!r.is_object()) failRead("snapshotRows");
            out << r;
        }
        w.snapshotRows = out;
    }
    return w;
}

// --- The plan ----------------------------------------------------------------------------------

QList<DbiPlanEntry> DbiResolver::plan(const DbiShelf &shelf) {
    QList<DbiPlanEntry> out;
    auto add = [&out](const DbiPill &pill, DbiShelfSlot slot) {
        out.append({pill, slot, QStringLiteral("f") + QString::number(out.size())});
    };
    for (const auto &p : shelf.columns) add(p, DbiShelfSlot::columns);
    for (const auto &p : shelf.rows) add(p, DbiShelfSlot::rows);
    if (shelf.color) add(*shelf.color, DbiShelfSlot::color);
    if (shelf.size) add(*shelf.size, DbiShelfSlot::size);
    if (shelf.label) add(*shelf.label, DbiShelfSlot::label);
    return out;
}

namespace {
QList<DbiResolvedField> dbiResolvedWhere(const QList<DbiPlanEntry> &plan, bool measures) {
    QList<DbiResolvedField> out;
    for (const auto &e : plan)
        if (e.isMeasure() == measures) out << DbiResolver::_resolved(e);
    return out;
}
} // namespace

QList<DbiResolvedField> DbiResolver::dimensions(const QList<DbiPlanEntry> &plan) { return dbiResolvedWhere(plan, false); }
QList<DbiResolvedField> DbiResolver::measures(const QList<DbiPlanEntry> &plan) { return dbiResolvedWhere(plan, true); }
DbiResolvedField DbiResolver::_resolved(const DbiPlanEntry &entry) {
    return {entry.alias, entry.pill.displayLabel(), entry.slot};
}

// --- The result record -------------------------------------------------------------------------

std::optional<double> dbiCellNumber(const QString &text) {
    static const QRegularExpression plain(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    const QString t = text.trimmed();
    if (t.isEmpty() || !plain.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

QList<DbiResolvedField> DbiResultSet::dimsInSlot(DbiShelfSlot slot) const {
    QList<DbiResolvedField> out;
    for (const auto &d : m_dimensions)
        if (d.slot == slot) out << d;
    return out;
}

QString DbiResultSet::strAt(const DbiRow &row, const QString &alias) {
    if (!row.is_object()) return {};
    const auto it = row.find(alias.toStdString());
    return it == row.end() ? QString() : dbi::valueText(*it);
}

// --- The in-memory aggregator ------------------------------------------------------------------

namespace {
const Json &dbiRowCell(const DbiRow &row, const QString &name) {
    static const Json none;
    if (!row.is_object()) return none;
    const auto it = row.find(name.toStdString());
    return it == row.end() ? none : *it;
}

// Ranks largest first; values that are no number (NaN) rank last, so the order stays strict.
bool dbiRankedBefore(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a > b;
}
} // namespace

std::optional<double> DbiInMemoryAggregator::readsAsNumber(const Json &value) {
    const QString t = dbi::valueText(value).trimmed();
    if (t.isEmpty()) return std::nullopt;
    static const QRegularExpression integer(QStringLiteral(R"(^([+-]?)(0[xX][0-9a-fA-F]+|\d+)$)"));
    if (const auto m = integer.match(t); m.hasMatch()) {
        const QString digits = m.captured(2);
        bool ok = false;
        const bool hex = digits.size() > 1 && (digits.at(1) == QLatin1Char('x') || digits.at(1) == QLatin1Char('X'));
        const qlonglong n = hex ? digits.mid(2).toLongLong(&ok, 16) : digits.toLongLong(&ok, 10);
        if (ok) return m.captured(1) == QLatin1String("-") ? -double(n) : double(n);
        if (hex) return std::nullopt; // beyond 64 bits, and no real form
    }
    static const QRegularExpression real(QStringLiteral(R"(^[+-]?((\d+\.?\d*|\.\d+)([eE][+-]?\d+)?|NaN|Infinity)$)"));
    if (!real.match(t).hasMatch()) return std::nullopt;
    const QString body = t.mid(t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')) ? 1 : 0);
    const double sign = t.startsWith(QLatin1Char('-')) ? -1.0 : 1.0;
    if (body == QLatin1String("NaN")) return std::numeric_limits<double>::quiet_NaN();
    if (body == QLatin1String("Infinity")) return sign * std::numeric_limits<double>::infinity();
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok) return d;
    // QString::toDouble refuses values beyond the double range; they read as infinities.
    return sign * std::numeric_limits<double>::infinity();
}

bool DbiInMemoryAggregator::_passesFilters(const DbiRow &row, const DbiShelf &shelf) {
    for (const auto &f : shelf.filters) {
        const Json &v = dbiRowCell(row, f.field.name);
        switch (f.kind) {
        case DbiFilterKind::inList:
            if (!f.values.isEmpty() && !f.values.contains(dbi::valueText(v))) return false;
            break;
        case DbiFilterKind::range: {
            const auto n = readsAsNumber(v);
            if (!n) return false;
            if (f.rangeMin && *n < *f.rangeMin) return false;
            if (f.rangeMax && *n > *f.rangeMax) return false;
            // NaN compares with no bound; it passes only where no bound is set.
            if (std::isnan(*n) && (f.rangeMin || f.rangeMax)) return false;
            break;
        }
        case DbiFilterKind::dateRange: {
            const QString t = dbi::valueText(v);
            if (f.dateStart && !f.dateStart->isEmpty() && t < *f.dateStart) return false;
            if (f.dateEnd && !f.dateEnd->isEmpty() && t > *f.dateEnd) return false;
            break;
        }
        case DbiFilterKind::topN: break;
        }
    }
    return true;
}

QString DbiInMemoryAggregator::_datePart(const Json &value, DbiDatePart part) {
    const QString text = dbi::valueText(value);
    if (part == DbiDatePart::none) return text;
    // Qt's ISO reader wants the T; a blank in its place is common in database texts.
    QString iso = text.trimmed();
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' ')) iso[10] = QLatin1Char('T');
    QDate date;
    if (iso.size() == 10) {
        date = QDate::fromString(iso, Qt::ISODate);
    } else {
        const QDateTime dt = QDateTime::fromString(iso, Qt::ISODate);
        if (dt.isValid()) date = dt.timeSpec() == Qt::LocalTime ? dt.date() : dt.toUTC().date();
    }
    if (!date.isValid()) return text;
    const QString year = QString::number(date.year());
    const QString month = QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
    switch (part) {
    case DbiDatePart::year: return year;
    case DbiDatePart::month: return year + QLatin1Char('-') + month;
    case DbiDatePart::day: return year + QLatin1Char('-') + month + QStringLiteral("-%1").arg(date.day(), 2, 10, QLatin1Char('0'));
    case DbiDatePart::none: break;
    }
    return text;
}

Json DbiInMemoryAggregator::_applyAgg(const QList<const DbiRow *> &rows, const DbiPill &pill) {
    const QString &name = pill.field.name;
    switch (pill.agg) {
    case DbiAgg::none: return rows.isEmpty() ? Json(nullptr) : dbiRowCell(*rows.first(), name);
    case DbiAgg::count: return qint64(std::count_if(rows.begin(), rows.end(), [&name](const DbiRow *r) { return !dbiRowCell(*r, name).is_null(); }));
    case DbiAgg::countDistinct: {
        QSet<QString> seen;
        for (const DbiRow *r : rows)
            if (const Json &v = dbiRowCell(*r, name); !v.is_null()) seen.insert(dbi::valueText(v));
        return qint64(seen.size());
    }
    case DbiAgg::sum:
    case DbiAgg::avg:
    case DbiAgg::min:
    case DbiAgg::max: break;
    }
    QList<double> numbers;
    for (const DbiRow *r : rows)
        if (const auto n = readsAsNumber(dbiRowCell(*r, name))) numbers << *n;
    if (numbers.isEmpty()) return nullptr;
    double total = 0;
    for (double n : numbers) total += n;
    switch (pill.agg) {
    case DbiAgg::sum: return total;
    case DbiAgg::avg: return total / double(numbers.size());
    case DbiAgg::min: return *std::min_element(numbers.begin(), numbers.end());
    case DbiAgg::max: return *std::max_element(numbers.begin(), numbers.end());
    default: break;
    }
    return nullptr;
}

void DbiInMemoryAggregator::_applySort(QList<DbiRow> &rows, const QList<DbiPlanEntry> &plan) {
    QList<const DbiPlanEntry *> keys;
    for (const auto &e : plan)
        if (e.pill.sort != DbiSort::none) keys << &e;
    if (keys.isEmpty()) return;
    // -1, 0 or 1: by number when both texts read as numbers, else by the texts.
    auto compare = [](const Json &a, const Json &b) {
        const auto na = readsAsNumber(a), nb = readsAsNumber(b);
        if (na && nb) return *na < *nb ? -1 : (*nb < *na ? 1 : 0);
        const int c = dbi::valueText(a).compare(dbi::valueText(b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const DbiRow &a, const DbiRow &b) {
        for (const DbiPlanEntry *k : keys) {
            int c = compare(dbiRowCell(a, k->alias), dbiRowCell(b, k->alias));
            if (k->pill.sort == DbiSort::desc) c = -c;
            if (c != 0) return c < 0;
        }
        return false;
    });
}

DbiResultSet DbiInMemoryAggregator::aggregate(const DbiShelf &shelf, const QList<DbiRow> &input) {
    const QList<DbiPlanEntry> plan = DbiResolver::plan(shelf);
    QList<const DbiPlanEntry *> dims, measures;
    for (const auto &e : plan) (e.isMeasure() ? measures : dims) << &e;

    QList<const DbiRow *> kept;
    for (const auto &row : input)
        if (_passesFilters(row, shelf)) kept << &row;

    QList<DbiRow> out;
    if (!dims.isEmpty()) {
        struct Group {
            QList<const DbiRow *> rows;
            DbiRow key;
        };
        QHash<QString, qsizetype> index;
        QList<Group> groups;
        for (const DbiRow *row : kept) {
            QStringList texts;
            for (const DbiPlanEntry *d : dims) texts << _datePart(dbiRowCell(*row, d->pill.field.name), d->pill.datePart);
            const QString key = texts.join(QChar(0x0001));
            auto it = index.find(key);
            if (it == index.end()) {
                it = index.insert(key, groups.size());
                Group g{{}, Json::object()};
                for (qsizetype i = 0; i < dims.size(); ++i) g.key[dims[i]->alias.toStdString()] = texts[i];
                groups << g;
            }
            groups[*it].rows << row;
        }
        out.reserve(groups.size());
        for (const auto &g : groups) {
            DbiRow r = g.key;
            for (const DbiPlanEntry *m : measures) r[m->alias.toStdString()] = _applyAgg(g.rows, m->pill);
            out << r;
        }
    } else if (!measures.isEmpty()) {
        DbiRow r = Json::object();
        for (const DbiPlanEntry *m : measures) r[m->alias.toStdString()] = _applyAgg(kept, m->pill);
        out << r;
    }

    const auto topN = std::find_if(shelf.filters.begin(), shelf.filters.end(),
                                   [](const DbiFilterDef &f) { return f.kind == DbiFilterKind::topN; });
    if (topN == shelf.filters.end() || !topN->topNMeasure) {
        _applySort(out, plan);
    } else {
        const DbiPlanEntry *rank = nullptr;
        for (const DbiPlanEntry *m : measures)
            if (m->pill.field.name == *topN->topNMeasure && m->pill.agg == topN->topNAgg) {
                rank = m;
                break;
            }
        if (!rank && !measures.isEmpty()) rank = measures.first();
        if (rank) {
            const std::string alias = rank->alias.toStdString();
            std::stable_sort(out.begin(), out.end(), [&alias](const DbiRow &a, const DbiRow &b) {
                return dbiRankedBefore(_asNum(a.value(alias, Json())), _asNum(b.value(alias, Json())));
            });
        }
        if (topN->topN < 0)
            throw AppException(QStringLiteral("RangeError: top-N %1 di bawah 0").arg(topN->topN));
        if (topN->topN < out.size()) out.resize(topN->topN);
    }

    const bool truncated = out.size() > maxRows;
    if (truncated) out.resize(maxRows);
    return DbiResultSet(DbiResolver::dimensions(plan), DbiResolver::measures(plan), std::move(out), truncated);
}
