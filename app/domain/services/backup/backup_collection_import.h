#pragma once
// The backup screen's import of one Postman Collection file (v2.0 / v2.1) into the API
// workspace. Unlike the REST client's own import (rest_client/postman_collection), it keeps no
// folders and no bodies: one new collection record and one request record per request of the
// file, depth-first in file order, appended straight to the workspace's two preference
// entries. The caller has the workspace store load again afterwards.
//
// Records written, members in this order:
//   "api_collections" += {"id": micros, "name", "description"}
//   "api_requests"    += {"id": micros + "_" + n, "collectionId", "folderId": null, "name",
//                         "method", "url", "headers", "body": {"mode":"raw","raw":""}, "params": "[]"}
// where micros is the clock read anew for each record and n the request's running number.
//
// Failures (AppException), in the order they can happen:
//   - not JSON, a root that is not an object, an "info" that is not an object, an "item" that
//     is not a list: nothing written;
//   - "info" or "item" missing or null: InvalidCollection, nothing written;
//   - a stored "api_collections" that is not a JSON list: nothing written;
//   - a stored "api_requests" that is not a JSON list, an entry that is not an object, a
//     folder's "item" that is not a list, a "request" that is not an object, a "url" that is
//     neither text, object nor null: the collection record is already written, no request is.
// A failed preference write fails with "expimp_err_prefs".
#include <QByteArray>
#include <QString>
#include <functional>

#include "core/utils/app_exception.h"
#include "core/utils/json.h"

class Preferences;

namespace BackupCollectionImport {

// "info" or "item" is missing: the message is "expimp_invalid_postman" alone, shown without
// the import's failure prefix.
class InvalidCollection : public AppException {
public:
    using AppException::AppException;
    void raise() const override { throw *this; }
    InvalidCollection *clone() const override { return new InvalidCollection(*this); }
};

struct Result {
    QString collectionId;
    QString name;
    int requests = 0;
};

// Microseconds since the Unix epoch; empty: std::chrono's system clock.
using MicrosClock = std::function<qint64()>;

// The records of the file's requests, appended to `requests` (the stored list); `counter`
// gives each its running number and is raised by one per request. Throws as above.
void processItems(const Json &items, const QString &collectionId, Json &requests, int &counter,
                  const MicrosClock &now = {});

// Reads the file's bytes and writes both entries into `prefs`.
Result importInto(const QByteArray &bytes, Preferences &prefs, const MicrosClock &now = {});

} // namespace BackupCollectionImport
