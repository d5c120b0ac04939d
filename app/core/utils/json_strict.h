#pragma once
// Strict readers for saved records: a key that is absent or null gives the default, a value of
// another JSON type makes the record unreadable (AppException "type error: ..."), so a damaged
// record is never read as something else.
#include <QString>
#include <optional>

#include "core/utils/json.h"

namespace json::strict {

// The value under key, or null when it is absent or JSON null.
const Json *find(const Json &j, const char *key);
// Throws AppException: "type error: \"key\" is not <expected>".
[[noreturn]] void typeError(const char *key, const char *expected);

QString requiredText(const Json &j, const char *key);
std::optional<QString> optionalText(const Json &j, const char *key);
// An integer that fits an int.
std::optional<int> optionalInt(const Json &j, const char *key);
int requiredInt(const Json &j, const char *key);
bool boolOr(const Json &j, const char *key, bool def);

} // namespace json::strict
