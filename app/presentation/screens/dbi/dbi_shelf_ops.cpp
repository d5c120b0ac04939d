#include "presentation/screens/dbi/dbi_shelf_ops.h"

#include <array>
#include <cmath>
#include <limits>

namespace {

std::optional<DbiPill> &dbiMarkSlotOf(DbiShelf &shelf, DbiShelfSlot slot) {
    if (slot == DbiShelfSlot::color) return shelf.color;
    if (slot == DbiShelfSlot::size) return shelf.size;
    return shelf.label;
}

QList<DbiPill> &dbiListOf(DbiShelf &shelf, DbiShelfSlot slot) { return slot == DbiShelfSlot::rows ? shelf.rows : shelf.columns; }

} // namespace

std::optional<DbiField> _DragData::droppedField() const {
    if (field) return field;
    if (pill) return pill->field;
    return std::nullopt;
}

QByteArray _DragData::encode() const {
    Json j = Json::object();
    if (field) j["field"] = field->toJson();
    if (pill) j["pill"] = pill->toJson();
    if (from) j["from"] = Json{{"slot", dbi::valueName(from->slot).toStdString()}, {"index", from->index}};
    return QByteArray::fromStdString(j.dump());
}

std::optional<_DragData> _DragData::decode(const QByteArray &payload) {
    try {
        const Json j = Json::parse(payload.toStdString());
        if (!j.is_object()) return std::nullopt;
        _DragData d;
        if (const Json *f = dbi::present(j, "field"); f && f->is_object()) d.field = DbiField::fromJson(*f);
        if (const Json *p = dbi::present(j, "pill"); p && p->is_object()) d.pill = DbiPill::fromJson(*p);
        if (const Json *from = dbi::present(j, "from"); from && from->is_object() && d.pill) {
            _PillRef ref;
            ref.slot = dbi::_enumByName(dbi::values<DbiShelfSlot>(), dbi::stored(*from, "slot"), DbiShelfSlot::columns);
            ref.index = dbi::readInt(*from, "index", -1);
            d.from = ref;
        }
        if (!d.field && !d.pill) return std::nullopt;
        if (d.field && d.pill) d.field.reset(); // one or the other; a pill keeps its place
        return d;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

namespace dbishelf {

bool isListSlot(DbiShelfSlot slot) { return slot == DbiShelfSlot::columns || slot == DbiShelfSlot::rows; }

std::optional<DbiPill> pillAt(const DbiShelf &shelf, const _PillRef &at) {
    if (isListSlot(at.slot)) {
        const QList<DbiPill> &list = at.slot == DbiShelfSlot::rows ? shelf.rows : shelf.columns;
        if (at.index < 0 || at.index >= list.size()) return std::nullopt;
        return list[at.index];
    }
    if (at.slot == DbiShelfSlot::color) return shelf.color;
    if (at.slot == DbiShelfSlot::size) return shelf.size;
    return shelf.label;
}

void insertPill(DbiShelf &shelf, DbiShelfSlot slot, std::optional<int> index, const DbiPill &pill) {
    if (!isListSlot(slot)) {
        dbiMarkSlotOf(shelf, slot) = pill;
        return;
    }
    QList<DbiPill> &list = dbiListOf(shelf, slot);
    if (!index) {
        list.append(pill);
        return;
    }
    list.insert(qBound(0, *index, int(list.size())), pill);
}

void removeFrom(DbiShelf &shelf, const _PillRef &at) {
    if (!isListSlot(at.slot)) {
        dbiMarkSlotOf(shelf, at.slot).reset();
        return;
    }
    QList<DbiPill> &list = dbiListOf(shelf, at.slot);
    if (at.index >= 0 && at.index < list.size()) list.removeAt(at.index);
}

void placeDrop(DbiShelf &shelf, DbiShelfSlot slot, std::optional<int> index, const _DragData &drag) {
    DbiPill pill;
    if (drag.pill)
        pill = *drag.pill;
    else if (drag.field)
        pill = DbiPill::forField(*drag.field);
    else
        return;
    if (drag.pill && drag.from) {
        removeFrom(shelf, *drag.from);
        if (index && isListSlot(drag.from->slot) && drag.from->slot == slot && drag.from->index < *index) --*index;
    }
    insertPill(shelf, slot, index, pill);
}

bool putPill(DbiShelf &shelf, const _PillRef &at, const DbiPill &pill) {
    if (!isListSlot(at.slot)) {
        dbiMarkSlotOf(shelf, at.slot) = pill;
        return true;
    }
    QList<DbiPill> &list = dbiListOf(shelf, at.slot);
    if (at.index < 0 || at.index >= list.size()) return false;
    list[at.index] = pill;
    return true;
}

std::optional<DbiPill> menuChoice(const DbiPill &pill, const QString &value) {
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    if (colon < 0) return std::nullopt;
    const QString kind = value.left(colon);
    const std::string name = value.mid(colon + 1).toStdString();
    DbiPill::Changes changes;
    if (kind == QLatin1String("agg")) {
        changes.agg = dbi::_enumByName(dbi::values<DbiAgg>(), Json(name), pill.agg);
    } else if (kind == QLatin1String("date")) {
        changes.datePart = dbi::_enumByName(dbi::values<DbiDatePart>(), Json(name), pill.datePart);
    } else if (kind == QLatin1String("sort")) {
        const DbiSort wanted = name == "asc" ? DbiSort::asc : DbiSort::desc;
        changes.sort = pill.sort == wanted ? DbiSort::none : wanted;
    } else {
        return std::nullopt;
    }
    return pill.copyWith(changes);
}

QList<DbiPillMenuItem> menuItems(const DbiPill &pill) {
    QList<DbiPillMenuItem> out;
    const DbiPillMenuItem divider{QString(), QString(), false, true, false};
    if (pill.isMeasure()) {
        static const std::array<std::pair<DbiAgg, const char *>, 6> aggs{{{DbiAgg::sum, "SUM"},
                                                                          {DbiAgg::avg, "AVG"},
                                                                          {DbiAgg::count, "COUNT"},
                                                                          {DbiAgg::countDistinct, "COUNTD"},
                                                                          {DbiAgg::min, "MIN"},
                                                                          {DbiAgg::max, "MAX"}}};
        for (const auto &[agg, label] : aggs)
            out << DbiPillMenuItem{QString::fromLatin1(label), QStringLiteral("agg:") + dbi::valueName(agg), pill.agg == agg};
        out << divider;
    }
    if (pill.field.dataType == DbiDataType::date) {
        for (DbiDatePart part : {DbiDatePart::year, DbiDatePart::month, DbiDatePart::day})
            out << DbiPillMenuItem{dbi::valueName(part).toUpper(), QStringLiteral("date:") + dbi::valueName(part),
                                   pill.datePart == part};
        out << divider;
    }
    out << DbiPillMenuItem{QStringLiteral("Sort naik"), QStringLiteral("sort:asc"), pill.sort == DbiSort::asc};
    out << DbiPillMenuItem{QStringLiteral("Sort turun"), QStringLiteral("sort:desc"), pill.sort == DbiSort::desc};
    out << divider;
    out << DbiPillMenuItem{QStringLiteral("Hapus"), QStringLiteral("remove"), false, false, true};
    return out;
}

void swapRowsCols(DbiShelf &shelf) { std::swap(shelf.columns, shelf.rows); }

std::optional<double> readBound(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

int readTopN(const QString &text) {
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty()) return 10;
    for (QChar ch : t) // toLongLong alone would take blanks and a second sign
        if (!(base == 16 ? ch.isLetterOrNumber() : ch.isDigit())) return 10;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, base);
    if (!ok) return 10;
    const qlonglong signedValue = negative ? -v : v;
    if (signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max()) return 10;
    return int(signedValue);
}

QString boundText(const std::optional<double> &bound) {
    if (!bound || !std::isfinite(*bound)) return QString();
    return dbi::realText(*bound);
}

} // namespace dbishelf
