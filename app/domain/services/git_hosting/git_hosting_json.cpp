#include "domain/services/git_hosting/git_hosting_json.h"

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"

namespace GitJson {

QString text(const Json &j, const char *key) { return json::strict::optionalText(j, key).value_or(QString()); }

std::optional<QString> optText(const Json &j, const char *key) { return json::strict::optionalText(j, key); }

std::optional<QString> nestedText(const Json &j, const char *outer, const char *inner) {
    const Json *o = json::strict::find(j, outer);
    if (!o) return std::nullopt;
    if (!o->is_object()) json::strict::typeError(outer, "a map");
    return json::strict::optionalText(*o, inner);
}

int integer(const Json &j, const char *key) { return json::strict::optionalInt(j, key).value_or(0); }

bool boolean(const Json &j, const char *key, bool def) { return json::strict::boolOr(j, key, def); }

QString idText(const Json &j, const char *key) {
    const Json *v = json::strict::find(j, key);
    if (!v) return QString();
    if (v->is_number_unsigned()) return QString::number(v->get<quint64>());
    if (v->is_number_integer()) return QString::number(v->get<qint64>());
    if (v->is_string()) return QString::fromStdString(v->get<std::string>());
    json::strict::typeError(key, "an id");
}

const Json &arrayAt(const Json &j, const char *key) {
    static const Json empty = Json::array();
    const Json *v = json::strict::find(j, key);
    if (!v) return empty;
    if (!v->is_array()) json::strict::typeError(key, "a list");
    return *v;
}

void requireObject(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("type error: an element is not a map"));
}

Json decode(const HttpResponse &response, const QString &service) {
    const Json j = Json::parse(response.body.constData(), response.body.constData() + response.body.size(), nullptr, false);
    if (j.is_discarded()) decodeFailed(response, service, QStringLiteral("the answer is not JSON"));
    return j;
}

void decodeFailed(const HttpResponse &response, const QString &service, const QString &detail) {
    throw AppException(service + QLatin1Char(' ') + QString::number(response.status) + QStringLiteral(": ") + detail);
}

QString serviceMessage(const QByteArray &body) {
    constexpr qsizetype kMessageCut = 120;
    const Json j = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (!j.is_discarded() && j.is_object()) {
        for (const char *key : {"message", "error"}) {
            const Json *v = json::strict::find(j, key);
            if (!v) continue;
            if (v->is_string()) return QString::fromStdString(v->get<std::string>());
            return json::dump(*v);
        }
    }
    const QString text = QString::fromUtf8(body);
    return text.size() <= kMessageCut ? text : text.left(kMessageCut);
}

} // namespace GitJson
