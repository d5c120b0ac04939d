#include "core/utils/json_strict.h"

#include <limits>

#include "core/utils/app_exception.h"

namespace json::strict {

void typeError(const char *key, const char *expected) {
    throw AppException(QStringLiteral("type error: \"%1\" is not %2").arg(QLatin1String(key), QLatin1String(expected)));
}

const Json *find(const Json &j, const char *key) {
    auto it = j.find(key);
    return it == j.end() || it->is_null() ? nullptr : &*it;
}

QString requiredText(const Json &j, const char *key) {
    const Json *v = find(j, key);
    if (!v || !v->is_string()) typeError(key, "a text");
    return QString::fromStdString(v->get<std::string>());
}

std::optional<QString> optionalText(const Json &j, const char *key) {
    const Json *v = find(j, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) typeError(key, "a text");
    return QString::fromStdString(v->get<std::string>());
}

std::optional<int> optionalInt(const Json &j, const char *key) {
    const Json *v = find(j, key);
    if (!v) return std::nullopt;
    if (!v->is_number_integer()) typeError(key, "an integer");
    // Above the signed range get<qint64> would wrap, 2^64-1 reading as -1.
    if (v->is_number_unsigned() && v->get<quint64>() > quint64(std::numeric_limits<int>::max())) typeError(key, "an integer");
    const qint64 n = v->get<qint64>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) typeError(key, "an integer");
    return int(n);
}

int requiredInt(const Json &j, const char *key) {
    const auto v = optionalInt(j, key);
    if (!v) typeError(key, "an integer");
    return *v;
}

bool boolOr(const Json &j, const char *key, bool def) {
    const Json *v = find(j, key);
    if (!v) return def;
    if (!v->is_boolean()) typeError(key, "a boolean");
    return v->get<bool>();
}

} // namespace json::strict
