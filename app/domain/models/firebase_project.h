#pragma once
// One Firebase project imported from its service-account file. Entries are told apart by `id`
// only; the same file imported twice gives two entries. `jsonString` is the whole file text
// with its private key: it is kept only in memory and in the protected saved list, and is
// never written to a log, a failure text or the screen.
#include <QString>

#include "core/utils/json.h"

struct FirebaseProject {
    QString id;        // random version-4 UUID made at import
    QString projectId; // the file's project_id
    QString clientEmail;
    QString jsonString;

    // The four keys in the order id, projectId, clientEmail, jsonString.
    Json toJson() const;
    // Fails (AppException) when one of the four keys is missing or not text.
    static FirebaseProject fromJson(const Json &json);
    bool operator==(const FirebaseProject &) const = default;
};
