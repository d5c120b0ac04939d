#include "core/utils/json.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace json {
namespace {
const Json *field(const Json &j, const char *key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// A JSON number as a whole number of T; none for any other value, a fraction or a number
// outside T's range, which the field readers treat as a field of the wrong type.
template <typename T> std::optional<T> whole(const Json &v) {
    static_assert(std::is_integral_v<T> && std::is_signed_v<T>);
    using Limits = std::numeric_limits<T>;
    if (v.is_number_unsigned()) {
        const auto n = v.get<quint64>();
        if (n > quint64(Limits::max())) return std::nullopt;
        return T(n);
    }
    if (v.is_number_integer()) {
        const auto n = v.get<qint64>();
        if (n < qint64(Limits::min()) || n > qint64(Limits::max())) return std::nullopt;
        return T(n);
    }
    if (!v.is_number_float()) return std::nullopt;
    // Converting a real outside the target's range is undefined; a fraction is no count either.
    // max() + 1 is a power of two, exact as a double, where max() itself may round up.
    const double d = v.get<double>();
    constexpr double above = -2.0 * double(Limits::min() / 2);
    if (!std::isfinite(d) || d != std::trunc(d) || d < double(Limits::min()) || d >= above) return std::nullopt;
    return T(d);
}
} // namespace

QString str(const Json &j, const char *key, const QString &def) {
    auto *f = field(j, key);
    return f && f->is_string() ? QString::fromStdString(f->get<std::string>()) : def;
}
std::optional<QString> optStr(const Json &j, const char *key) {
    auto *f = field(j, key);
    if (f && f->is_string()) return QString::fromStdString(f->get<std::string>());
    return std::nullopt;
}
int integer(const Json &j, const char *key, int def) {
    auto *f = field(j, key);
    return f ? whole<int>(*f).value_or(def) : def;
}
qint64 int64(const Json &j, const char *key, qint64 def) {
    auto *f = field(j, key);
    return f ? whole<qint64>(*f).value_or(def) : def;
}
double number(const Json &j, const char *key, double def) {
    auto *f = field(j, key);
    if (!f || !f->is_number()) return def;
    const double d = f->get<double>();
    return std::isfinite(d) ? d : def;
}
bool boolean(const Json &j, const char *key, bool def) {
    auto *f = field(j, key);
    return f && f->is_boolean() ? f->get<bool>() : def;
}
QStringList strList(const Json &j, const char *key) {
    auto *f = field(j, key);
    return f ? f->get<QStringList>() : QStringList();
}
QDateTime time(const Json &j, const char *key) {
    auto *f = field(j, key);
    return f ? f->get<QDateTime>() : QDateTime();
}

std::optional<Json> parse(const QString &text) {
    Json j = Json::parse(text.toStdString(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}
QString dump(const Json &j, int indent) {
    return QString::fromStdString(j.dump(indent, ' ', false, Json::error_handler_t::replace));
}
} // namespace json
