#include "core/l10n/app_strings.h"
#include "domain/services/rest_client/postman_collection.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "domain/services/rest_client/rest_request_builder.h"
#include "domain/services/rest_client/rest_response.h"

namespace PostmanCollection {

namespace {

[[noreturn]] void fail(const QString &why) { throw ReadError(ReadError::Kind::unreadable, why); }

QString text(const std::string &s) { return QString::fromStdString(s); }

// A member that must be text when present; absent or null gives the default.
QString textOr(const Json &object, const char *key, const QString &def) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return def;
    if (!it->is_string()) fail(QStringLiteral("\"%1\" is not text").arg(QLatin1String(key)));
    return text(it->get<std::string>());
}

// Postman files hold numbers and booleans as variable values.
QString asText(const Json &value) { return valueText(value); }

QString memberAsText(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it == object.end() ? QString() : asText(*it);
}

QString authType(const Json &auth) {
    if (!auth.is_object()) return {};
    const auto it = auth.find("type");
    return it != auth.end() && it->is_string() ? text(it->get<std::string>()) : QString();
}

std::string compact(const Json &j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

} // namespace

QString valueText(const Json &value) {
    if (value.is_null()) return {};
    if (value.is_string()) return text(value.get<std::string>());
    return text(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString subFolderPath(const QString &path, const QString &name) {
    return path.isEmpty() ? name : path + QStringLiteral(" / ") + name;
}

QString Draft::bodyPreview() const {
    const auto decoded = json::parse(body);
    if (!decoded) return QStringLiteral("body");
    const Json &b = *decoded;
    if (b.is_null() || (b.is_object() && b.empty())) return QStringLiteral("no body");
    if (!b.is_object()) return QStringLiteral("body");
    try {
        const QString mode = textOr(b, "mode", QString());
        const auto count = [&b](const char *key) -> qsizetype {
            const auto it = b.find(key);
            if (it == b.end() || it->is_null()) return 0;
            if (!it->is_array()) fail(QStringLiteral("not a list"));
            return qsizetype(it->size());
        };
        if (mode == QLatin1String("raw")) return QStringLiteral("raw • ") + trCount_(textOr(b, "raw", QString()).size(), "pe_chars");
        if (mode == QLatin1String("formdata")) return QStringLiteral("form-data • ") + trCount_(count("formdata"), "count_fields");
        if (mode == QLatin1String("urlencoded")) return QStringLiteral("urlencoded • ") + trCount_(count("urlencoded"), "count_fields");
        return mode;
    } catch (const ReadError &) {
        return QStringLiteral("body");
    }
}

void extractRequests(const Json &items, QList<Entry> &out, const QString &folderPath, const Json &folderAuth) {
    if (!items.is_array()) fail(QStringLiteral("\"item\" is not a list"));
    for (const Json &element : items) {
        if (!element.is_object()) fail(QStringLiteral("an item is not an object"));
        const auto sub = element.find("item");
        if (sub != element.end() && !sub->is_null()) {
            const QString name = textOr(element, "name", QString());
            // A folder's own auth (noauth included) stands for everything under it.
            const auto own = element.find("auth");
            const Json &inherited = own != element.end() && !authType(*own).isEmpty() ? *own : folderAuth;
            extractRequests(*sub, out, subFolderPath(folderPath, name), inherited);
            continue;
        }
        const auto request = element.find("request");
        if (request == element.end() || request->is_null()) continue;
        out.append({textOr(element, "name", QStringLiteral("Unnamed Request")), folderPath, *request, folderAuth});
    }
}

Json v21Auth(const Json &auth) {
    if (!auth.is_object()) return auth;
    Json out = auth;
    for (auto &[name, params] : out.items()) {
        if (name == "type" || !params.is_object()) continue;
        Json rows = Json::array();
        for (const auto &[key, value] : params.items()) {
            const char *type = value.is_string() ? "string" : value.is_boolean() ? "boolean" : value.is_number() ? "number" : "any";
            rows.push_back(Json{{"key", key}, {"value", value}, {"type", type}});
        }
        params = std::move(rows);
    }
    return out;
}

Draft makeDraft(const Entry &entry, const Json &collectionAuth) {
    static const Json kEmpty = Json::object();
    // Postman itself writes a request as a bare URL text in v2.0; here it must be an object.
    if (!entry.request.is_object()) fail(QStringLiteral("a request is not an object"));
    const Json &request = entry.request;
    Draft d;
    d.name = entry.name;
    d.folder = entry.folder;
    d.method = textOr(request, "method", QStringLiteral("GET")).toUpper();
    if (const auto url = request.find("url"); url != request.end() && !url->is_null()) {
        if (url->is_string())
            d.url = text(url->get<std::string>());
        else if (url->is_object())
            d.url = textOr(*url, "raw", QString());
        else
            fail(QStringLiteral("\"url\" is neither text nor an object"));
    }

    // Postman's rule: the request's own auth, else its nearest folder's, else the collection's;
    // "noauth" at any of these means none, so no token reaches a request its author excluded.
    Json auth;
    if (const auto it = request.find("auth"); it != request.end() && !authType(*it).isEmpty())
        auth = *it;
    else if (!authType(entry.folderAuth).isEmpty())
        auth = entry.folderAuth;
    else if (!authType(collectionAuth).isEmpty())
        auth = collectionAuth;

    Json body = Json::object();
    if (const auto it = request.find("body"); it != request.end() && it->is_object()) body = *it;
    if (!authType(auth).isEmpty() && authType(auth) != QLatin1String("noauth")) body["_postman_auth"] = v21Auth(auth);
    d.body = body.empty() ? QStringLiteral("{}") : text(compact(body));

    const auto header = request.find("header");
    d.headers = header != request.end() && header->is_array() ? text(compact(*header)) : QStringLiteral("[]");
    if (header != request.end() && header->is_array())
        for (const Json &row : *header)
            if (row.is_object() && !RestRequestBuilder::headerProblem(memberAsText(row, "key"), memberAsText(row, "value")).isEmpty())
                d.lineBreakHeaders << memberAsText(row, "key");
    return d;
}

namespace {

// Deeper nesting than any collection needs would make the copies and writes of the JSON
// library, which recurse, run out of stack.
constexpr int kMaxDepth = 256;

bool tooDeep(const QByteArray &bytes) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char ch : bytes) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (ch == '\\')
                escaped = true;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > kMaxDepth) return true;
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

File read(const QByteArray &bytes) {
    if (tooDeep(bytes)) fail(QStringLiteral("nested more than %1 levels deep").arg(kMaxDepth));
    Json decoded;
    try {
        decoded = Json::parse(QString::fromUtf8(bytes).toStdString());
    } catch (const std::exception &e) {
        fail(QString::fromUtf8(e.what()));
    }
    const Json &doc = decoded;
    if (!doc.is_object()) fail(QStringLiteral("the file is not a JSON object"));
    const auto items = doc.find("item");
    if (items == doc.end() || items->is_null())
        throw ReadError(ReadError::Kind::notPostman, QStringLiteral("no \"item\""));

    QList<Entry> entries;
    extractRequests(*items, entries, QString());
    if (entries.isEmpty()) throw ReadError(ReadError::Kind::noRequests, QStringLiteral("no request"));

    File file;
    file.collectionName = QStringLiteral("Imported Collection");
    if (const auto info = doc.find("info"); info != doc.end() && info->is_object())
        file.collectionName = textOr(*info, "name", file.collectionName);
    if (const auto vars = doc.find("variable"); vars != doc.end() && vars->is_array())
        for (const Json &v : *vars)
            if (v.is_object() && !memberAsText(v, "key").isEmpty()) file.variables << v;

    Json collectionAuth;
    if (const auto auth = doc.find("auth"); auth != doc.end()) collectionAuth = *auth;
    file.drafts.reserve(entries.size());
    for (const Entry &e : entries) file.drafts << makeDraft(e, collectionAuth);
    return file;
}

ImportRecords importRecords(const QList<Draft> &drafts) {
    QList<ApiFolder> folders;
    QList<ApiRequest> requests;
    QHash<QString, QString> folderIds;
    for (const Draft &d : drafts) {
        if (!d.selected) continue;
        ApiRequest r;
        r.name = d.name;
        r.method = d.method;
        r.url = d.url;
        r.headers = d.headers;
        r.body = d.body;
        if (!d.folder.isEmpty()) {
            QString prefix;
            std::optional<QString> parent;
            bool top = true;
            for (const QString &part : d.folder.split(QStringLiteral(" / "))) {
                prefix = top ? part : prefix + QStringLiteral(" / ") + part;
                top = false;
                if (!folderIds.contains(prefix)) {
                    const QString id = QString::number(folders.size());
                    folders << ApiFolder{id, part, QString(), parent};
                    folderIds.insert(prefix, id);
                }
                parent = folderIds.value(prefix);
            }
            r.folderId = parent;
        }
        requests << r;
    }
    return {folders, requests};
}

QList<EnvVariable> environmentVariables(const QList<Json> &variables) {
    QList<EnvVariable> out;
    for (const Json &v : variables) {
        if (!v.is_object()) continue;
        EnvVariable e;
        e.key = memberAsText(v, "key");
        if (e.key.isEmpty()) continue;
        e.value = memberAsText(v, "value");
        const auto disabled = v.find("disabled");
        e.enabled = !(disabled != v.end() && disabled->is_boolean() && disabled->get<bool>());
        e.description = memberAsText(v, "description");
        out << e;
    }
    return out;
}

QString fileNameBase(const QString &name) {
    QString out;
    for (const QChar ch : name) {
        const char16_t u = ch.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
                          u == '-' || u == ' ';
        if (keep) out += u == ' ' ? QLatin1Char('_') : ch;
    }
    return out;
}

QString fileTimeStamp(const QDateTime &time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).replace(QLatin1Char(':'), QLatin1Char('-'));
}

namespace {

Json headerList(const QString &stored) {
    const auto decoded = json::parse(stored);
    if (!decoded) return Json::array();
    if (decoded->is_array()) return *decoded;
    Json rows = Json::array();
    if (decoded->is_object())
        for (const auto &[key, value] : decoded->items())
            rows.push_back(Json{{"key", key}, {"value", asText(value).toStdString()}});
    return rows;
}

// The stored body as a Postman body object (and the auth it carries), as RestStoredRequest
// tells one from raw text: an object with "mode" or an object "_postman_auth".
void writeBody(Json &request, const QString &stored) {
    const auto decoded = json::parse(stored);
    if (decoded && decoded->is_object()) {
        Json body = *decoded;
        const auto auth = body.find("_postman_auth");
        const bool hasAuth = auth != body.end() && auth->is_object();
        if (body.empty()) return;
        if (body.contains("mode") || hasAuth) {
            if (hasAuth) {
                request["auth"] = v21Auth(*auth);
                body.erase("_postman_auth");
            }
            if (!body.empty()) request["body"] = body;
            return;
        }
    }
    if (stored.isEmpty()) return;
    request["body"] = Json{{"mode", "raw"}, {"raw", stored.toStdString()}};
}

struct Tree {
    const QList<ApiFolder> &folders;
    const QList<ApiRequest> &requests;
    const QString &collectionId;
    const std::function<void(Json &, const ApiRequest &)> &decorate;
    QHash<QString, QList<const ApiRequest *>> byFolder; // "" = root
    QHash<QString, QList<const ApiFolder *>> childFolders;

    void index() {
        for (const ApiRequest &r : requests)
            if (r.collectionId == collectionId) byFolder[r.folderId.value_or(QString())] << &r;
        for (auto &list : byFolder)
            std::stable_sort(list.begin(), list.end(), [](const ApiRequest *a, const ApiRequest *b) { return a->name < b->name; });
        for (const ApiFolder &f : folders)
            if (f.collectionId == collectionId) childFolders[f.parentFolderId.value_or(QString())] << &f;
    }
    Json items(const QString &folderKey, QSet<QString> &seen) const {
        Json out = Json::array();
        for (const ApiRequest *r : byFolder.value(folderKey)) {
            Json item = requestItem(*r);
            if (decorate) decorate(item, *r);
            out.push_back(std::move(item));
        }
        for (const ApiFolder *f : childFolders.value(folderKey)) {
            // A damaged store with a parent cycle must not recurse for ever.
            if (seen.contains(f->id)) continue;
            seen.insert(f->id);
            out.push_back(Json{{"name", f->name.toStdString()}, {"item", items(f->id, seen)}});
        }
        return out;
    }
};

Json info(const QString &id, const QString &name, const std::optional<QString> &description, bool withDescription) {
    Json i = Json::object();
    i["_postman_id"] = id.toStdString();
    i["name"] = name.toStdString();
    if (withDescription) i["description"] = description.value_or(QString()).toStdString();
    i["schema"] = kSchema;
    i["_exporter_id"] = kExporterId;
    return i;
}

Json responseObject(const SavedResponse &s) {
    Json o = Json::object();
    o["id"] = s.id.toStdString();
    o["name"] = s.name.toStdString();
    o["originalRequest"] = Json{{"method", s.method.toStdString()}, {"url", s.url.toStdString()}, {"header", Json::array()}};
    o["status"] = (QString::number(s.statusCode) + QLatin1Char(' ') + RestResponseText::httpStatusText(s.statusCode)).toStdString();
    o["code"] = s.statusCode;
    o["body"] = s.responseBody.toStdString();
    o["_saved_at"] = s.savedAt.toIso().toStdString();
    o["_response_time_ms"] = s.responseTimeMs;
    return o;
}

QString matchKey(const QString &method, const QString &url) { return method + QLatin1Char('|') + url; }

} // namespace

Json requestItem(const ApiRequest &r) {
    Json request = Json::object();
    request["method"] = r.method.toStdString();
    request["url"] = r.url.toStdString();
    request["header"] = headerList(r.headers);
    writeBody(request, r.body);
    Json item = Json::object();
    item["name"] = r.name.toStdString();
    item["request"] = std::move(request);
    return item;
}

Json collectionFile(const ApiCollection &collection, const QList<ApiFolder> &folders, const QList<ApiRequest> &requests,
                    bool withDescription, const std::function<void(Json &, const ApiRequest &)> &decorate,
                    const QList<EnvVariable> &variables) {
    Tree tree{folders, requests, collection.id, decorate, {}, {}};
    tree.index();
    QSet<QString> seen;
    Json file = Json::object();
    file["info"] = info(collection.id, collection.name, collection.description, withDescription);
    file["item"] = tree.items(QString(), seen);
    Json list = Json::array();
    for (const EnvVariable &v : variables) {
        if (v.key.isEmpty()) continue;
        Json row = Json{{"key", v.key.toStdString()}, {"value", v.value.toStdString()}, {"type", "string"}};
        if (!v.enabled) row["disabled"] = true;
        if (v.description && !v.description->isEmpty()) row["description"] = v.description->toStdString();
        list.push_back(std::move(row));
    }
    if (!list.empty()) file["variable"] = std::move(list);
    return file;
}

Json workspaceFile(const QList<ApiCollection> &collections, const QList<ApiFolder> &folders,
                   const QList<ApiRequest> &requests, const QList<SavedResponse> &savedResponses) {
    if (collections.isEmpty() && savedResponses.isEmpty()) return Json();
    QHash<QString, QList<const SavedResponse *>> byKey;
    for (const SavedResponse &s : savedResponses) byKey[matchKey(s.method, s.url)] << &s;
    QSet<QString> written;
    const std::function<void(Json &, const ApiRequest &)> decorate = [&](Json &item, const ApiRequest &r) {
        const QString key = matchKey(r.method, r.url);
        written.insert(key);
        const auto matched = byKey.value(key);
        if (matched.isEmpty()) return;
        Json list = Json::array();
        for (const SavedResponse *s : matched) list.push_back(responseObject(*s));
        item["response"] = std::move(list);
    };
    Json all = Json::array();
    for (const ApiCollection &c : collections) all.push_back(collectionFile(c, folders, requests, false, decorate));

    Json orphans = Json::array();
    for (const SavedResponse &s : savedResponses) {
        if (written.contains(matchKey(s.method, s.url))) continue;
        Json item = Json::object();
        item["name"] = s.name.toStdString();
        item["request"] = Json{{"method", s.method.toStdString()}, {"url", s.url.toStdString()}, {"header", Json::array()}};
        item["response"] = Json::array({responseObject(s)});
        orphans.push_back(std::move(item));
    }
    if (!orphans.empty()) {
        Json saved = Json::object();
        saved["info"] = info(QStringLiteral("wrenfold_saved_responses"), QStringLiteral("_Saved Responses"), std::nullopt, false);
        saved["item"] = std::move(orphans);
        all.push_back(std::move(saved));
    }
    if (all.size() == 1) return all[0];
    return Json{{"collections", std::move(all)}};
}

} // namespace PostmanCollection
