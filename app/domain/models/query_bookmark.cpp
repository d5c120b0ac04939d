#include "domain/models/query_bookmark.h"

#include "core/utils/app_exception.h"

namespace {
QString bookmarkText(const Json &j, const char *key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string())
        throw AppException(QStringLiteral("type error: \"%1\" of a bookmark is not a text").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}
} // namespace

QueryBookmark::QueryBookmark(QString id_, QString title_, QString sql_, QString createdAt_)
    : id(std::move(id_)), title(std::move(title_)), sql(std::move(sql_)), createdAt(std::move(createdAt_)) {}

Json QueryBookmark::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["title"] = title;
    j["sql"] = sql;
    j["createdAt"] = createdAt;
    return j;
}

QueryBookmark QueryBookmark::fromJson(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("type error: a bookmark is not a map"));
    return QueryBookmark(bookmarkText(j, "id"), bookmarkText(j, "title"), bookmarkText(j, "sql"), bookmarkText(j, "createdAt"));
}
