#include "domain/models/kanban_column.h"

#include <climits>

#include "core/utils/app_exception.h"

namespace {

const Json *columnField(const Json &j, const char *key) {
    const auto it = j.find(key);
    return it == j.end() || it->is_null() ? nullptr : &*it;
}

QString columnText(const Json &j, const char *key) {
    const Json *v = columnField(j, key);
    if (!v) throw AppException(QStringLiteral("a column has no \"%1\"").arg(QLatin1String(key)));
    if (!v->is_string()) throw AppException(QStringLiteral("a column's \"%1\" is not a text").arg(QLatin1String(key)));
    return QString::fromStdString(v->get<std::string>());
}

} // namespace

Json KanbanColumn::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["projectId"] = projectId;
    j["order"] = order;
    j["colorValue"] = colorValue;
    return j;
}

KanbanColumn KanbanColumn::fromJson(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("a column is not an object"));
    KanbanColumn c;
    c.id = columnText(j, "id");
    c.name = columnText(j, "name");
    c.projectId = columnText(j, "projectId");
    if (const Json *o = columnField(j, "order")) {
        if (!o->is_number_integer()) throw AppException(QStringLiteral("a column's \"order\" is not an integer"));
        const auto v = o->get<qint64>();
        if (v < INT_MIN || v > INT_MAX) throw AppException(QStringLiteral("a column's \"order\" is out of range"));
        c.order = int(v);
    }
    if (const Json *v = columnField(j, "colorValue")) {
        if (!v->is_number_integer()) throw AppException(QStringLiteral("a column's \"colorValue\" is not an integer"));
        c.colorValue = v->get<qint64>();
    }
    return c;
}

QList<KanbanColumn> defaultColumns(const QString &projectId, const std::function<QString()> &newId) {
    struct Row {
        const char *name;
        qint64 color;
    };
    static const Row kRows[] = {{"Backlog", 0xFF6B7280},
                                {"To Do", 0xFF3B82F6},
                                {"In Progress", 0xFFF59E0B},
                                {"Review", 0xFF8B5CF6},
                                {"Done", 0xFF10B981}};
    QList<KanbanColumn> out;
    int order = 0;
    for (const Row &r : kRows) out << KanbanColumn{newId(), QString::fromLatin1(r.name), projectId, order++, r.color};
    return out;
}
