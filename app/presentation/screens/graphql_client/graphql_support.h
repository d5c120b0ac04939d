#pragma once
// The GraphQL client's schema model and the texts it sends, without a widget: the model read
// from an introspection answer (GqlSchema and its parts), the rendering of type references,
// the introspection query, and the decoding of answer bodies.
//
// tryParse never throws: every failure gives none. A value of the wrong kind anywhere in the
// model (a "name", "kind" or "description" that is neither text nor null; for arguments also
// "description" and "defaultValue"; a list-valued key that is neither an array nor null; an
// element of such a list that is not an object) makes the whole schema none. Type references
// are walked without recursion, so a deep "ofType" chain costs its length and no stack.
//
// JSON is nlohmann's ordered_json (Json): key order kept, integers apart from reals.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/utils/json.h"

struct GqlArg {
    QString name;
    QString type; // gqlRenderTypeRef of "type"
    static GqlArg fromJson(const Json &j);
};

struct GqlField {
    QString name;
    std::optional<QString> description;
    QString type;
    QList<GqlArg> args;
    static GqlField fromJson(const Json &j);
    // An input value ("inputFields"): read like a field, no arguments.
    static GqlField fromInputValue(const Json &j);
};

struct GqlType {
    QString name;
    QString kind; // as sent: "OBJECT", "SCALAR", "ENUM", "INPUT_OBJECT", ...
    std::optional<QString> description;
    QList<GqlField> fields;
    QList<GqlField> inputFields;
    QStringList enumValues;
    // The introspection system's own types ("__Type", ...).
    bool isInternal() const { return name.startsWith(QLatin1String("__")); }
    static GqlType fromJson(const Json &j);
};

struct GqlSchema {
    QList<GqlType> types;
    std::optional<QString> queryTypeName;
    std::optional<QString> mutationTypeName;
    std::optional<QString> subscriptionTypeName;

    // Root forms: {"data": {"__schema": …}}, {"__schema": …}, or an object with a "types" array.
    static std::optional<GqlSchema> tryParse(const Json &value);
    // The root type names the schema gives, query, mutation, subscription.
    QStringList rootNames() const;
};

// The value as an object, else null.
const Json *_asMap(const Json *value);
// "[String!]!" for NON_NULL(LIST(NON_NULL(String))); "" for none; a wrapper without "ofType"
// renders its wrapped part as "".
QString gqlRenderTypeRef(const Json *ref);
// The name of the innermost named type; none when the chain ends without one.
std::optional<QString> gqlBaseTypeName(const Json *ref);

namespace graphql {

// The 52 lines of the introspection query, each ended by LF (873 characters).
const QString &introspectionQuery();

// The decoded text, or none when it is not JSON (or nested deeper than the viewers walk).
std::optional<Json> tryDecode(const QString &text);
// The message of nlohmann's parser for text that is not JSON, without its leading
// "[json.exception.parse_error.N] " kind; none when it decodes.
std::optional<QString> parseProblem(const QString &text);
// A body's text: by the charset parameter of Content-Type when it names a known one, else
// UTF-8 with bad bytes replaced.
QString decodeBody(const QByteArray &bytes, const QString &contentType);

} // namespace graphql
