#include "domain/models/project.h"

#include <algorithm>
#include <climits>

#include "core/utils/app_exception.h"

namespace {

const Json *projectField(const Json &j, const char *key) {
    const auto it = j.find(key);
    return it == j.end() || it->is_null() ? nullptr : &*it;
}

QString projectText(const Json &j, const char *key, bool required) {
    const Json *v = projectField(j, key);
    if (!v) {
        if (required) throw AppException(QStringLiteral("a project has no \"%1\"").arg(QLatin1String(key)));
        return {};
    }
    if (!v->is_string()) throw AppException(QStringLiteral("a project's \"%1\" is not a text").arg(QLatin1String(key)));
    return QString::fromStdString(v->get<std::string>());
}

} // namespace

QColor projectColor(int colorIndex) {
    return QColor::fromRgba(projectPalette[size_t(std::clamp(colorIndex, 0, int(projectPalette.size()) - 1))]);
}

Json Project::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["description"] = description;
    j["colorIndex"] = colorIndex;
    j["createdAt"] = createdAt.toIso();
    return j;
}

Project Project::fromJson(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("a project is not an object"));
    Project p;
    p.id = projectText(j, "id", true);
    p.name = projectText(j, "name", true);
    p.description = projectText(j, "description", false);
    if (const Json *c = projectField(j, "colorIndex")) {
        if (!c->is_number_integer()) throw AppException(QStringLiteral("a project's \"colorIndex\" is not an integer"));
        const auto v = c->get<qint64>();
        if (v < INT_MIN || v > INT_MAX) throw AppException(QStringLiteral("a project's \"colorIndex\" is out of range"));
        p.colorIndex = int(v);
    }
    const auto created = BoardTime::parse(projectText(j, "createdAt", true));
    if (!created) throw AppException(QStringLiteral("a project's \"createdAt\" is not an ISO-8601 date"));
    p.createdAt = *created;
    return p;
}
