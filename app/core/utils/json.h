#pragma once
// Records and user data use an order-keeping JSON (Qt's JSON sorts keys and folds
// integers into doubles). Adapters let QString, QStringList and QDateTime appear directly.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

using Json = nlohmann::ordered_json;

namespace nlohmann {
template <> struct adl_serializer<QString> {
    static void to_json(ordered_json &j, const QString &s) { j = s.toStdString(); }
    static void from_json(const ordered_json &j, QString &s) {
        s = j.is_string() ? QString::fromStdString(j.get<std::string>()) : QString();
    }
};
template <> struct adl_serializer<QStringList> {
    static void to_json(ordered_json &j, const QStringList &l) {
        j = ordered_json::array();
        for (const auto &s : l) j.push_back(s.toStdString());
    }
    static void from_json(const ordered_json &j, QStringList &l) {
        l.clear();
        if (!j.is_array()) return;
        for (const auto &e : j)
            if (e.is_string()) l << QString::fromStdString(e.get<std::string>());
    }
};
// Times are stored as ISO-8601 text.
template <> struct adl_serializer<QDateTime> {
    static void to_json(ordered_json &j, const QDateTime &d) {
        if (d.isValid())
            j = d.toString(Qt::ISODateWithMs).toStdString();
        else
            j = nullptr;
    }
    static void from_json(const ordered_json &j, QDateTime &d) {
        d = j.is_string() ? QDateTime::fromString(QString::fromStdString(j.get<std::string>()), Qt::ISODateWithMs) : QDateTime();
    }
};
template <typename T> struct adl_serializer<std::optional<T>> {
    static void to_json(ordered_json &j, const std::optional<T> &o) {
        if (o)
            j = *o;
        else
            j = nullptr;
    }
    static void from_json(const ordered_json &j, std::optional<T> &o) {
        if (j.is_null())
            o.reset();
        else
            o = j.get<T>();
    }
};
} // namespace nlohmann

namespace json {
// Field readers with defaults for missing or mistyped keys, as every record decoder needs.
QString str(const Json &j, const char *key, const QString &def = {});
std::optional<QString> optStr(const Json &j, const char *key);
int integer(const Json &j, const char *key, int def = 0);
qint64 int64(const Json &j, const char *key, qint64 def = 0);
double number(const Json &j, const char *key, double def = 0);
bool boolean(const Json &j, const char *key, bool def = false);
QStringList strList(const Json &j, const char *key);
QDateTime time(const Json &j, const char *key);

// Parses text; std::nullopt when it is not valid JSON.
std::optional<Json> parse(const QString &text);
QString dump(const Json &j, int indent = -1);
} // namespace json
