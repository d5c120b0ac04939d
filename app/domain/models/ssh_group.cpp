#include "domain/models/ssh_group.h"

#include <QUuid>

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"

Json SshGroup::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["colorValue"] = colorValue;
    j["parentId"] = parentId;
    return j;
}

SshGroup SshGroup::fromJson(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("type error: a group is not a map"));
    SshGroup g;
    g.id = json::strict::requiredText(j, "id");
    if (auto name = json::strict::optionalText(j, "name")) g.name = *name;
    if (const Json *color = json::strict::find(j, "colorValue")) {
        if (!color->is_number_integer()) json::strict::typeError("colorValue", "an integer");
        g.colorValue = color->get<qint64>();
    }
    g.parentId = json::strict::optionalText(j, "parentId");
    return g;
}

SshGroup SshGroup::create(const QString &name, std::optional<qint64> colorValue, std::optional<QString> parentId) {
    SshGroup g;
    g.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    g.name = name;
    g.colorValue = colorValue.value_or(kDefaultColor);
    g.parentId = std::move(parentId);
    return g;
}
