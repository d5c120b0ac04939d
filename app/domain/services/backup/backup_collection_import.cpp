#include "domain/services/backup/backup_collection_import.h"

#include <chrono>

#include "core/l10n/app_strings.h"
#include "platform/preferences.h"

namespace BackupCollectionImport {

namespace {

const QString kCollectionsKey = QStringLiteral("api_collections");
const QString kRequestsKey = QStringLiteral("api_requests");

qint64 collectionImportMicros(const MicrosClock &now) {
    if (now) return now();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

const Json *collectionImportMember(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// A value's text form: a text as it is, anything else as its JSON text.
QString collectionImportTextOf(const Json *value, const QString &whenAbsent) {
    if (!value) return whenAbsent;
    if (value->is_string()) return QString::fromStdString(value->get<std::string>());
    return QString::fromStdString(value->dump());
}

[[noreturn]] void collectionImportTypeError(const QString &what, const char *expected) {
    throw AppException(QStringLiteral("type error: %1 is not %2").arg(what, QLatin1String(expected)));
}

// The stored list under the key, an empty one when missing.
Json collectionImportStoredList(Preferences &prefs, const QString &key) {
    const QString text = prefs.getString(key).value_or(QStringLiteral("[]"));
    Json list;
    try {
        list = Json::parse(text.toStdString());
    } catch (const Json::exception &e) {
        throw AppException(QStringLiteral("\"%1\": %2").arg(key, QString::fromUtf8(e.what())));
    }
    if (!list.is_array()) collectionImportTypeError(QLatin1Char('"') + key + QLatin1Char('"'), "a list");
    return list;
}

void collectionImportWrite(Preferences &prefs, const QString &key, const Json &list) {
    if (!prefs.setString(key, QString::fromStdString(list.dump())))
        throw AppException(AppStrings::of(QStringLiteral("expimp_err_prefs")));
}

QString collectionImportUrl(const Json &request) {
    const Json *url = collectionImportMember(request, "url");
    if (!url) return QString();
    if (url->is_string()) return QString::fromStdString(url->get<std::string>());
    if (url->is_object()) return collectionImportTextOf(collectionImportMember(*url, "raw"), QString());
    collectionImportTypeError(QStringLiteral("\"url\""), "a text or an object");
}

} // namespace

void processItems(const Json &items, const QString &collectionId, Json &requests, int &counter, const MicrosClock &now) {
    if (!items.is_array()) collectionImportTypeError(QStringLiteral("\"item\""), "a list");
    for (const Json &entry : items) {
        if (!entry.is_object()) collectionImportTypeError(QStringLiteral("an entry of \"item\""), "an object");
        const Json *request = collectionImportMember(entry, "request");
        if (!request) {
            // A folder: its requests land at the collection's top level, where the folder stands.
            if (const Json *inner = collectionImportMember(entry, "item")) processItems(*inner, collectionId, requests, counter, now);
            continue;
        }
        if (!request->is_object()) collectionImportTypeError(QStringLiteral("\"request\""), "an object");
        Json record = Json::object();
        record["id"] = QStringLiteral("%1_%2").arg(collectionImportMicros(now)).arg(counter);
        record["collectionId"] = collectionId;
        record["folderId"] = nullptr;
        record["name"] = collectionImportTextOf(collectionImportMember(entry, "name"), QStringLiteral("Request"));
        record["method"] = collectionImportTextOf(collectionImportMember(*request, "method"), QStringLiteral("GET"));
        record["url"] = collectionImportUrl(*request);
        const Json *header = collectionImportMember(*request, "header");
        record["headers"] = header ? header->dump() : std::string("[]");
        record["body"] = R"({"mode":"raw","raw":""})";
        record["params"] = "[]";
        ++counter;
        requests.push_back(std::move(record));
    }
}

Result importInto(const QByteArray &bytes, Preferences &prefs, const MicrosClock &now) {
    Json root;
    try {
        root = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const Json::exception &e) {
        throw AppException(QString::fromUtf8(e.what()));
    }
    if (!root.is_object()) collectionImportTypeError(QStringLiteral("the file"), "a JSON object");
    const Json *info = collectionImportMember(root, "info");
    const Json *items = collectionImportMember(root, "item");
    if (!info || !items) throw InvalidCollection(AppStrings::of(QStringLiteral("expimp_invalid_postman")));
    if (!info->is_object()) collectionImportTypeError(QStringLiteral("\"info\""), "an object");
    if (!items->is_array()) collectionImportTypeError(QStringLiteral("\"item\""), "a list");

    Result result;
    result.name = collectionImportTextOf(collectionImportMember(*info, "name"), QStringLiteral("Imported Collection"));
    const Json *description = collectionImportMember(*info, "description");
    result.collectionId = QString::number(collectionImportMicros(now));

    Json collection = Json::object();
    collection["id"] = result.collectionId;
    collection["name"] = result.name;
    collection["description"] = description && description->is_string() ? description->get<std::string>() : std::string();
    Json collections = collectionImportStoredList(prefs, kCollectionsKey);
    collections.push_back(std::move(collection));
    collectionImportWrite(prefs, kCollectionsKey, collections);

    Json requests = collectionImportStoredList(prefs, kRequestsKey);
    processItems(*items, result.collectionId, requests, result.requests, now);
    collectionImportWrite(prefs, kRequestsKey, requests);
    return result;
}

} // namespace BackupCollectionImport
