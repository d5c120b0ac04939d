#pragma once
// The saved records of the API workspace: collections, their nested folders, saved requests
// and environments of {{name}} variables.
//
// JSON (a contract with the backup file and the "rest_collection" sync record): compact,
// keys in the order the fields are declared, times through ApiTime. Reading: an absent or
// null key gives the field's default; a missing required key or a value of another JSON type
// (a number where text is required, a non-integer sortOrder, a non-boolean enabled, a
// non-list variables) makes the record unreadable (AppException "type error: …").
//
//   ApiCollection  id, name (required); description (null when none); sortOrder (0);
//                  updatedAt (the epoch when absent or unparsable)
//   ApiFolder      id, name, collectionId (required); parentFolderId (written only when set)
//   ApiRequest     id, name, collectionId (required); method ("GET"); url (""); headers (the
//                  pretty Content-Type object, kDefaultHeaders); body (""); folderId (null when
//                  none); updatedAt (null when none or unparsable)
//   ApiEnvironment id, name (required); variables ([]); one unreadable variable fails it
//   EnvVariable    key (""), value (""), enabled (true), description (null when none)
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "core/utils/json.h"
#include "domain/models/api_time.h"

enum class CollectionSortMode { manual, byName };
QString collectionSortModeName(CollectionSortMode mode);
// Unknown names give manual.
CollectionSortMode collectionSortModeFromName(const QString &name);

struct ApiCollection {
    QString id;
    QString name;
    std::optional<QString> description;
    int sortOrder = 0;
    ApiTime updatedAt = ApiTime::epoch();

    Json toJson() const;
    static ApiCollection fromJson(const Json &j);
};

struct ApiFolder {
    QString id;
    QString name;
    QString collectionId;
    std::optional<QString> parentFolderId; // none: top level of the collection

    Json toJson() const;
    static ApiFolder fromJson(const Json &j);
};

struct ApiRequest {
    // What "headers" reads as when it is absent: {"Content-Type": "application/json"} printed
    // with a two-space indent, three lines, no final line feed.
    static const QString kDefaultHeaders;

    QString id;
    QString name;
    QString method = QStringLiteral("GET");
    QString url;
    QString headers = kDefaultHeaders; // a JSON array of header rows or a JSON object, as the REST client wrote it
    QString body;                      // raw text, or a Postman body object as JSON text
    QString collectionId;
    std::optional<QString> folderId; // none: the collection's root
    std::optional<ApiTime> updatedAt;

    Json toJson() const;
    static ApiRequest fromJson(const Json &j);

    // ARGB of a method name, compared upper-cased: GET green, POST blue, PUT amber, PATCH
    // violet, DELETE red, anything else grey.
    static quint32 methodColor(const QString &method);
};

struct EnvVariable {
    QString key;
    QString value;
    bool enabled = true;
    std::optional<QString> description;

    Json toJson() const;
    static EnvVariable fromJson(const Json &j);
};

// Variable name to value, in the order of first appearance.
using VariableMap = QList<QPair<QString, QString>>;

struct ApiEnvironment {
    QString id;
    QString name;
    QList<EnvVariable> variables;

    ApiEnvironment copyWith(QList<EnvVariable> newVariables) const { return {id, name, std::move(newVariables)}; }
    // The enabled variables with a non-empty key; a later one with the same key replaces the
    // value and keeps the first one's position.
    VariableMap activeMap() const;

    Json toJson() const;
    static ApiEnvironment fromJson(const Json &j);
};
