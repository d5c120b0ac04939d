#pragma once
// One command snippet of the terminals' library: a plain value without an identifier (two
// equal snippets are still two entries; the snippets panel works by list position). Stored as
// {"title", "command", "category"} in that order, each a text.
#include <QString>

#include "core/utils/json.h"

struct SshSnippet {
    QString title;
    QString command; // may hold placeholders {{name}}
    QString category; // the group name; may be empty

    bool operator==(const SshSnippet &) const = default;

    Json toJson() const;
    // A missing or null key reads as "". Throws AppException when the value is not an object or
    // a key holds anything but a text, so one damaged element makes a stored list unreadable.
    static SshSnippet fromJson(const Json &j);
};
