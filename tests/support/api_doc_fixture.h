#pragma once
// One small collection for the documentation writers: root, top-level folder, sub-folder and
// an empty folder; raw JSON and XML, form data, url-encoded and binary bodies, an auth-only
// body; examples 201, 302, 404 and 503; names holding "<", "&" and quotes.
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>

#include "domain/models/api_collection.h"
#include "domain/models/saved_response.h"

namespace api_doc_fixture {

struct Collection {
    ApiCollection collection;
    QList<ApiFolder> folders;
    QList<ApiRequest> requests;
    QList<SavedResponse> examples;
};

inline ApiRequest request(const QString &id, const QString &name, const QString &method, const QString &url, const QString &headers,
                          const QString &body, std::optional<QString> folderId = std::nullopt) {
    ApiRequest r;
    r.id = id;
    r.name = name;
    r.method = method;
    r.url = url;
    r.headers = headers;
    r.body = body;
    r.collectionId = QStringLiteral("col-1");
    r.folderId = std::move(folderId);
    return r;
}

inline SavedResponse example(const QString &id, const QString &requestId, int status, const QString &name, const QString &body, int ms) {
    SavedResponse e;
    e.id = id;
    e.name = name;
    e.statusCode = status;
    e.responseBody = body;
    e.responseTimeMs = ms;
    e.requestId = requestId;
    return e;
}

inline Collection shop() {
    Collection c;
    c.collection.id = QStringLiteral("col-1");
    c.collection.name = QStringLiteral("Shop \"API\" <v2> & more");
    c.collection.description = QStringLiteral("  Orders and users of the shop.  ");

    auto folder = [](const QString &id, const QString &name, std::optional<QString> parent = std::nullopt) {
        ApiFolder f;
        f.id = id;
        f.name = name;
        f.collectionId = QStringLiteral("col-1");
        f.parentFolderId = std::move(parent);
        return f;
    };
    c.folders = {folder(QStringLiteral("f-orders"), QStringLiteral("Orders & <Returns>")), folder(QStringLiteral("f-empty"), QStringLiteral("Empty")),
                 folder(QStringLiteral("f-archive"), QStringLiteral("Archive"), QStringLiteral("f-orders"))};

    c.requests = {
        request(QStringLiteral("r-1"), QStringLiteral("List users (v2)"), QStringLiteral("GET"), QStringLiteral("{{baseUrl}}/users?page=2&q=a+b%21"),
                QStringLiteral(R"([{"key":"Accept","value":"application/json"},{"key":"X-Trace","value":"on","description":"trace id"},)"
                               R"({"key":"X-Off","value":"1","disabled":true}])"),
                QStringLiteral(R"({"_postman_auth":{"type":"bearer","bearer":[{"key":"token","value":"t0k"}]}})")),
        request(QStringLiteral("r-2"), QStringLiteral("Create user"), QStringLiteral("POST"), QStringLiteral("{{ baseUrl }}/users"),
                QStringLiteral(R"({"Content-Type":"application/json"})"),
                QStringLiteral(R"({"mode":"raw","raw":"{\"name\":\"Ann\",\"tags\":[\"a\"],\"age\":30,\"score\":1.5}","options":{"raw":{"language":"json"}}})")),
        request(QStringLiteral("r-3"), QStringLiteral("Replace order"), QStringLiteral("PUT"), QStringLiteral("https://api.example.com:8443/orders/:orderId"),
                QStringLiteral(R"({"Content-Type":"application/xml","X-Note":"it's"})"),
                QStringLiteral(R"({"mode":"raw","raw":"<order id=\"1\"/>","options":{"raw":{"language":"xml"}}})"), QStringLiteral("f-orders")),
        request(QStringLiteral("r-4"), QStringLiteral("Add <item> & \"note\""), QStringLiteral("POST"),
                QStringLiteral("https://api.example.com:8443/orders/{{orderId}}/items"), QStringLiteral("[]"),
                QStringLiteral(R"({"mode":"formdata","formdata":[{"key":"a","value":"1"},{"key":"who","value":"O'Brien"},{"key":"a","value":"2"}]})"),
                QStringLiteral("f-orders")),
        request(QStringLiteral("r-5"), QStringLiteral("Archive"), QStringLiteral("patch"), QStringLiteral("{{baseUrl}}/archive"), QStringLiteral(""),
                QStringLiteral(R"({"mode":"urlencoded","urlencoded":[{"key":"days","value":"30"},{"key":"all","value":"yes"}]})"), QStringLiteral("f-archive")),
        request(QStringLiteral("r-6"), QStringLiteral("/files/{name}"), QStringLiteral("DELETE"), QStringLiteral("{{baseUrl}}/files/{name}"), QStringLiteral("{}"),
                QStringLiteral(R"({"mode":"binary"})")),
    };

    c.examples = {
        example(QStringLiteral("e-1"), QStringLiteral("r-2"), 201, QStringLiteral("Created"), QStringLiteral(R"({"id":7,"name":"Ann"})"), 45),
        example(QStringLiteral("e-2"), QStringLiteral("r-3"), 302, QStringLiteral("Moved"), QString(), 12),
        example(QStringLiteral("e-3"), QStringLiteral("r-3"), 404, QStringLiteral("Not <found>"), QStringLiteral(R"({"error":"missing"})"), 8),
        example(QStringLiteral("e-4"), QStringLiteral("r-4"), 503, QStringLiteral("Unavailable"), QStringLiteral("Service down"), 30),
        example(QStringLiteral("e-5"), QStringLiteral("r-other"), 200, QStringLiteral("Of another request"), QStringLiteral("{}"), 1),
    };
    return c;
}

// The generation time the golden files hold.
inline QDateTime fixedNow() { return QDateTime(QDate(2026, 3, 4), QTime(9, 5)); }

inline QString goldenPath(const QString &relative) { return QStringLiteral(WF_TEST_SOURCE_DIR "/") + relative; }

// The golden text; with WF_UPDATE_GOLDEN=1 the file is first rewritten from `actual`.
inline QString golden(const QString &relative, const QString &actual) {
    QFile f(goldenPath(relative));
    if (qEnvironmentVariableIntValue("WF_UPDATE_GOLDEN") == 1 && f.open(QIODevice::WriteOnly)) {
        f.write(actual.toUtf8());
        f.close();
    }
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing golden file %1>").arg(relative);
    return QString::fromUtf8(f.readAll());
}

} // namespace api_doc_fixture
