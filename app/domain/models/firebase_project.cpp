#include "domain/models/firebase_project.h"

#include "core/utils/app_exception.h"

Json FirebaseProject::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["projectId"] = projectId;
    j["clientEmail"] = clientEmail;
    j["jsonString"] = jsonString;
    return j;
}

FirebaseProject FirebaseProject::fromJson(const Json &json) {
    const auto text = [&](const char *key) {
        const auto it = json.is_object() ? json.find(key) : json.end();
        if (it == json.end() || !it->is_string())
            throw AppException(QStringLiteral("FirebaseProject: \"%1\" is missing or not text").arg(QLatin1String(key)));
        return QString::fromStdString(it->get<std::string>());
    };
    return {text("id"), text("projectId"), text("clientEmail"), text("jsonString")};
}
