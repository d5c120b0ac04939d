#include "domain/models/ssh_snippet.h"

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"

Json SshSnippet::toJson() const {
    Json j = Json::object();
    j["title"] = title;
    j["command"] = command;
    j["category"] = category;
    return j;
}

SshSnippet SshSnippet::fromJson(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("type error: a snippet is not an object"));
    SshSnippet s;
    s.title = json::strict::optionalText(j, "title").value_or(QString());
    s.command = json::strict::optionalText(j, "command").value_or(QString());
    s.category = json::strict::optionalText(j, "category").value_or(QString());
    return s;
}
