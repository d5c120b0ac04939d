#include "domain/models/ssh_group.h"

#include <QUuid>

#include "core/utils/app_exception.h"

namespace {
[[noreturn]] void typeError(const char *key) {
    throw AppException(QStringLiteral("type error: \"%1\" of a group has the wrong type").arg(QLatin1String(key)));
}
const Json *find(const Json &j, const char *key) {
    auto it = j.find(key);
    return it == j.end() || it->is_null() ? nullptr : &*it;
}
} // namespace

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
    const Json *id = find(j, "id");
    if (!id || !id->is_string()) typeError("id");
    g.id = QString::fromStdString(id->get<std::string>());
    if (const Json *name = find(j, "name")) {
        if (!name->is_string()) typeError("name");
        g.name = QString::fromStdString(name->get<std::string>());
    }
    if (const Json *color = find(j, "colorValue")) {
        if (!color->is_number_integer()) typeError("colorValue");
        g.colorValue = color->get<qint64>();
    }
    if (const Json *parent = find(j, "parentId")) {
        if (!parent->is_string()) typeError("parentId");
        g.parentId = QString::fromStdString(parent->get<std::string>());
    }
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
