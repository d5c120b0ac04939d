#pragma once
// A pasted Postman collection (the v2.1 shape: a root object with an "item" array) as a new
// load tester app: folders become groups, requests steps, collection variables the app's
// variables, and the variable setters of the requests' test scripts extraction rules.
//
// Only three texts are refused, each with a message for the user: text that is no JSON (the
// JSON reader's own description), a root that is no object, a root without an "item" array.
// Any other oddity takes a default: skipped items, "GET" for a method outside the six, empty
// URL, headers, body and rules. A header, an url-encoded body entry or a collection variable
// without a key is skipped. Fuzzed (postman_loadtest) over any bytes, with the export read
// back.
#include <QList>
#include <QString>

#include "core/utils/app_exception.h"
#include "core/utils/json.h"
#include "domain/services/load_tester/load_test_model.h"

namespace loadtest {

// The app; throws AppException with the message to show.
ProjectPtr _parsePostman(const QString &text);
// Appends a group per folder level that holds requests (the top one as "Requests"), each
// before the groups of its sub-folders; folderPath is empty at the top.
void _pmCollect(const Json &items, const QString &folderPath, QList<GroupPtr> &groups);
StepPtr _pmStep(const Json &item);
QString _pmUrl(const Json &url);
QString _pmHeaders(const Json &header);
QString _pmBody(const Json &body);
// The "name = path" rules of the test scripts' ".set(name, value)" calls whose value is a
// plain path into the response.
QString _pmExtract(const Json &events);

// The setter calls of one script, left to right: name and value expression, untrimmed.
struct SetterCall {
    QString name;
    QString expression;
};
QList<SetterCall> setterCalls(const QString &script);
// The rule's path of one value expression; empty when the expression is not a plain path.
QString extractionPath(const QString &expression);

} // namespace loadtest
