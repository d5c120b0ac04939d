#pragma once
// Readers of the services' JSON answers. A key that is absent or null gives the default; a
// value of another kind throws AppException ("type error: …"), so a damaged answer fails the
// whole call and never gives a partial list.
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "core/utils/app_exception.h"
#include "core/utils/json.h"
#include "domain/services/db/http_call.h"

namespace GitJson {

QString text(const Json &j, const char *key);
std::optional<QString> optText(const Json &j, const char *key);
// Key `inner` of the object under `outer`; absent when `outer` is absent.
std::optional<QString> nestedText(const Json &j, const char *outer, const char *inner);
int integer(const Json &j, const char *key);
bool boolean(const Json &j, const char *key, bool def = false);
// A numeric id as decimal text (a text id as it is); empty when absent.
QString idText(const Json &j, const char *key);
// The array under key; an empty one when absent.
const Json &arrayAt(const Json &j, const char *key);
// Throws unless j is an object.
void requireObject(const Json &j);

// The 200 answer decoded as JSON, or "<service> <status>: the answer is not JSON".
Json decode(const HttpResponse &response, const QString &service);
// Every element of an array (each an object) mapped; any failure fails the call with the
// service's error form.
template <typename T>
QList<T> mapArray(const HttpResponse &response, const QString &service, const Json &array, const std::function<T(const Json &)> &map);
// Throws the service's error form for a decoding failure of a 200 answer.
// The service's message in an error body: "message", else "error" (as text), else the body cut
// to its first 120 characters. Never fails.
QString serviceMessage(const QByteArray &body);
[[noreturn]] void decodeFailed(const HttpResponse &response, const QString &service, const QString &detail);

} // namespace GitJson

template <typename T>
QList<T> GitJson::mapArray(const HttpResponse &response, const QString &service, const Json &array,
                           const std::function<T(const Json &)> &map) {
    if (!array.is_array()) decodeFailed(response, service, QStringLiteral("the answer is not a list"));
    QList<T> out;
    out.reserve(qsizetype(array.size()));
    try {
        for (const Json &e : array) {
            requireObject(e);
            out.append(map(e));
        }
    } catch (const AppException &e) {
        decodeFailed(response, service, e.message());
    }
    return out;
}
