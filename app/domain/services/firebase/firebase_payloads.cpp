#include "domain/services/firebase/firebase_payloads.h"

#include <QDateTime>
#include <QUrl>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#include "domain/services/firebase/firestore_values.h"

namespace {

std::optional<std::int64_t> wholeOf(const QString &text) {
    const std::string s = text.toStdString();
    std::int64_t out = 0;
    if (s.empty()) return std::nullopt;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return out;
}

std::string dataText(const Json &v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_float()) return FirestoreValues::ecmaNumber(v.get<double>()).toStdString();
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

namespace FirebasePayloads {

Json downloadAccountBody() { return Json{{"maxResults", 1000}}; }

std::optional<QString> userKey(const Json &user, const char *key) {
    if (!user.is_object() || !user.contains(key) || user[key].is_null()) return std::nullopt;
    const Json &v = user[key];
    return QString::fromStdString(v.is_string() ? v.get<std::string>() : v.dump());
}

bool userKeyBefore(const std::optional<QString> &a, const std::optional<QString> &b, bool ascending) {
    if (!a && !b) return false;
    if (!a) return ascending;
    if (!b) return !ascending;
    const std::int64_t x = wholeOf(*a).value_or(0);
    const std::int64_t y = wholeOf(*b).value_or(0);
    return ascending ? x < y : y < x;
}

QString userTime(const std::optional<QString> &millis) {
    if (!millis) return QStringLiteral("-");
    const auto ms = wholeOf(*millis);
    if (!ms) return QStringLiteral("-");
    return QDateTime::fromMSecsSinceEpoch(*ms).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString userText(const Json &user, const char *key) {
    const auto v = userKey(user, key);
    return v ? *v : QStringLiteral("-");
}

std::optional<Json> fcmData(const QString &text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    const Json decoded = Json::parse(text.toStdString(), nullptr, false);
    if (decoded.is_discarded() || !decoded.is_object()) return std::nullopt;
    Json out = Json::object();
    for (const auto &[k, v] : decoded.items()) out[k] = dataText(v);
    return out;
}

Json fcmMessage(const QString &target, const QString &title, const QString &body, const QString &dataText) {
    static const QString kTopics = QStringLiteral("/topics/");
    const QString trimmed = target.trimmed();
    Json message = Json::object();
    message["android"] = Json{{"notification", Json{{"sound", "default"}}}};
    Json aps = Json::object();
    aps["sound"] = "default";
    aps["mutable-content"] = 1;
    aps["content-available"] = 1;
    message["apns"] = Json{{"payload", Json{{"aps", aps}}}};
    if (auto data = fcmData(dataText)) message["data"] = *data;
    Json notification = Json::object();
    notification["body"] = body.toStdString();
    notification["title"] = title.toStdString();
    message["notification"] = notification;
    if (trimmed.startsWith(kTopics))
        message["topic"] = trimmed.mid(kTopics.size()).toStdString();
    else
        message["token"] = trimmed.toStdString();
    return Json{{"message", message}};
}

QString fcmSendPath(const QString &projectId) {
    return QStringLiteral("v1/projects/") + QString::fromLatin1(QUrl::toPercentEncoding(projectId)) + QStringLiteral("/messages:send");
}

} // namespace FirebasePayloads
