#pragma once
// Firestore REST v1 typed values and the plain values of decoded JSON, both ways, and the
// display text of a document. Pure functions: the Firestore browser and its fuzz target use them.
//
// - Plain values are ordered JSON: null, bool, a 64-bit integer, a double, text, lists and
//   member-ordered maps. An unsigned literal beyond the signed 64-bit range counts as a double.
// - Reading (_parseFsValue): stringValue, integerValue (its text when it is no 64-bit integer),
//   doubleValue, booleanValue, timestampValue (text as received), nullValue, arrayValue and
//   mapValue become their plain value; any other kind reads as its own one-member REST object
//   (a reference, a geo point, bytes), and a value with no member as an empty map.
// - Building (_buildFsValue): text in the UTC timestamp form (the whole text, ending in Z) is a
//   timestampValue. A one-entry map keyed referenceValue (text), geoPointValue (numeric latitude
//   and longitude) or bytesValue (base64 text) turns back into that kind, so Save keeps fields
//   the user did not touch; any other map stays a mapValue.
// - Display (_formatFirestoreDocument): pretty JSON, two spaces per level, doubles as
//   ECMAScript writes numbers (shortest round-trip digits, plain from 1e-6 up to 1e21, else
//   "1e+21", "1.5e-7") with ".0" on whole doubles so the editor reads them back as doubles.
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "core/utils/json.h"

namespace FirestoreValues {

Json _parseFsValue(const Json &value);
Json _buildFsValue(const Json &plain);
// {"fields": {...}} of a decoded JSON object's members; fails (AppException) for any other JSON.
Json _buildFirestoreDocument(const Json &object);
// "{}" for a document without fields, else the pretty JSON of its read fields.
QString _formatFirestoreDocument(const Json &document);

// The pretty JSON of a plain value at `indent` levels.
QString prettyJson(const Json &plain, int indent = 0);
// A double as ECMAScript's String(x) writes it ("3", "0.5", "1e+21", "1.5e-7", "NaN").
QString ecmaNumber(double x);
// ecmaNumber with ".0" on whole doubles written in plain notation.
QString displayDouble(double x);

// Decodes JSON text; fails with the reader's message. A literal beyond 64 bits is a double.
Json decode(const QString &text);

// The typed value of a query's value text: true/false in any case, a 64-bit integer (decimal
// or 0x hexadecimal), a double (NaN and Infinity included), else the text.
Json queryValue(const QString &text);

// The six operators of the query, in drop-down order, with their labels.
QList<std::pair<QString, QString>> queryOperators();
QString operatorLabel(const QString &op);

// The runQuery body of one field filter on a root collection.
Json runQueryBody(const QString &collectionId, const QString &fieldPath, const QString &op, const Json &restValue);

// The document id: the last "/"-separated segment of `name`; empty without a name.
QString documentId(const Json &document);

} // namespace FirestoreValues
