#include "core/utils/json.h"

namespace json {
namespace {
const Json *field(const Json &j, const char *key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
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
    if (f && f->is_number()) return f->is_number_integer() ? f->get<int>() : int(f->get<double>());
    return def;
}
qint64 int64(const Json &j, const char *key, qint64 def) {
    auto *f = field(j, key);
    if (f && f->is_number()) return f->is_number_integer() ? f->get<qint64>() : qint64(f->get<double>());
    return def;
}
double number(const Json &j, const char *key, double def) {
    auto *f = field(j, key);
    return f && f->is_number() ? f->get<double>() : def;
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
