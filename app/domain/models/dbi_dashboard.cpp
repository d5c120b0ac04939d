#include "domain/models/dbi_dashboard.h"

#include "core/utils/app_exception.h"

QString DbiDashboardTile::displayTitle() const {
    const QString t = title.value_or(QString()).trimmed();
    return t.isEmpty() ? worksheetName : t;
}

Json DbiDashboardTile::toJson() const {
    Json j = Json::object();
    j["worksheetName"] = worksheetName;
    j["worksheetTable"] = worksheetTable;
    if (title) j["title"] = *title;
    j["x"] = x;
    j["y"] = y;
    j["w"] = w;
    j["h"] = h;
    return j;
}

DbiDashboardTile DbiDashboardTile::fromJson(const Json &j) {
    dbi::requireObject(j);
    DbiDashboardTile t;
    t.worksheetName = dbi::readText(j, "worksheetName", {});
    t.worksheetTable = dbi::readText(j, "worksheetTable", {});
    t.title = dbi::readOptText(j, "title");
    t.x = dbi::readInt(j, "x", 0);
    t.y = dbi::readInt(j, "y", 0);
    t.w = dbi::readInt(j, "w", 6);
    t.h = dbi::readInt(j, "h", 3);
    return t;
}

bool DbiGlobalFilter::isActive() const {
    if (!enabled) return false;
    if (kind == DbiFilterKind::dateRange)
        return (dateStart && !dateStart->isEmpty()) || (dateEnd && !dateEnd->isEmpty());
    return !values.isEmpty();
}

QString DbiGlobalFilter::summary() const {
    if (kind == DbiFilterKind::dateRange) return dbi::dateRangeSummary(dateStart, dateEnd);
    return values.isEmpty() ? QStringLiteral("semua") : QString::number(values.size()) + QStringLiteral(" nilai");
}

DbiFilterDef DbiGlobalFilter::toFilterDef() const {
    DbiFilterDef f;
    f.field = {field, QString(), DbiRole::dimension, kind == DbiFilterKind::dateRange ? DbiDataType::date : DbiDataType::text};
    f.kind = kind;
    f.values = values;
    f.dateStart = dateStart;
    f.dateEnd = dateEnd;
    return f;
}

Json DbiGlobalFilter::toJson() const {
    Json j = Json::object();
    j["field"] = field;
    j["kind"] = dbi::valueName(kind).toStdString();
    j["values"] = values;
    j["dateStart"] = dbi::optionalJson(dateStart);
    j["dateEnd"] = dbi::optionalJson(dateEnd);
    j["enabled"] = enabled;
    return j;
}

DbiGlobalFilter DbiGlobalFilter::fromJson(const Json &j) {
    dbi::requireObject(j);
    DbiGlobalFilter f;
    f.field = dbi::readText(j, "field", {});
    f.kind = dbi::_enumByName(dbi::values<DbiFilterKind>(), dbi::stored(j, "kind"), DbiFilterKind::inList);
    f.values = dbi::readTextList(j, "values");
    f.dateStart = dbi::readOptText(j, "dateStart");
    f.dateEnd = dbi::readOptText(j, "dateEnd");
    const Json &enabled = dbi::stored(j, "enabled");
    f.enabled = !(enabled.is_boolean() && !enabled.get<bool>());
    return f;
}

Json DbiDashboard::toJson() const {
    Json j = Json::object();
    j["name"] = name;
    Json tileArray = Json::array();
    for (const auto &t : tiles) tileArray.push_back(t.toJson());
    j["tiles"] = tileArray;
    Json filterArray = Json::array();
    for (const auto &f : globalFilters) filterArray.push_back(f.toJson());
    j["globalFilters"] = filterArray;
    return j;
}

DbiDashboard DbiDashboard::fromJson(const Json &j) {
    dbi::requireObject(j);
    DbiDashboard d;
    d.name = dbi::readText(j, "name", QStringLiteral("Dashboard"));
    d.tiles = dbi::readObjects<DbiDashboardTile>(j, "tiles");
    d.globalFilters = dbi::readObjects<DbiGlobalFilter>(j, "globalFilters");
    return d;
}

DbiShelf dbiTileShelf(const DbiWorksheet &worksheet, const QList<DbiGlobalFilter> &filters) {
    DbiShelf shelf = worksheet.shelf.clone();
    const QStringList referenced = worksheet.referencedFieldNames();
    for (const auto &f : filters)
        if (f.isActive() && referenced.contains(f.field)) shelf.filters << f.toFilterDef();
    return shelf;
}
