#pragma once
// The request bodies and display rules of the Firebase manager's users view and message
// sender. Pure functions, so their exact forms are tested without a network.
//
// - Users: the downloadAccount body is exactly {"maxResults": 1000}. The sort key of a user
//   is its createdAt or lastLoginAt text; absent keys come first ascending and last
//   descending, other texts compare as whole numbers (a text that is none counts as 0).
//   Times show in local time as "YYYY-MM-DD HH:MM:SS.mmm"; absent or not whole, "-".
// - Messages: the FCM HTTP v1 send body. Its keys, each only with a value: android, apns (the
//   JSON numbers 1), data, notification, token or topic. The trimmed target that starts with
//   "/topics/" is a topic without that prefix, anything else a token. The data field's JSON
//   object goes with every value as text (numbers in their shortest round-trip decimal,
//   nested values as compact JSON); text that is no JSON object sends no "data".
#include <QString>
#include <optional>

#include "core/utils/json.h"

namespace FirebasePayloads {

Json downloadAccountBody();
// The text of a user's `key` ("createdAt" or "lastLoginAt"); none when absent or null.
std::optional<QString> userKey(const Json &user, const char *key);
// True when a comes before b.
bool userKeyBefore(const std::optional<QString> &a, const std::optional<QString> &b, bool ascending);
// A milliseconds-since-epoch text in local time, or "-".
QString userTime(const std::optional<QString> &millis);
// A text field of a user, or "-".
QString userText(const Json &user, const char *key);

// The data object of a message, or none when the field sends no "data".
std::optional<Json> fcmData(const QString &dataText);
// {"message": {...}} for the trimmed target.
Json fcmMessage(const QString &target, const QString &title, const QString &body, const QString &dataText);
// The send path for a project id, the id encoded as one path segment.
QString fcmSendPath(const QString &projectId);

} // namespace FirebasePayloads
