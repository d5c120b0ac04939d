#pragma once
// One collection handed to another user as a short URL, through public paste services.
//
// Share bundle: {"version": 1, "source": "Wrenfold", "exportedAt": now, "collection": {...},
// "folders": [...], "requests": [...]} (keys in that order; the receiver reads only the last
// three, see ApiWorkspaceProvider::importBundle).
// Payload: the bundle as compact UTF-8 JSON, gzip (RFC 1952, default level), padded
// base64url (RFC 4648), no line breaks.
// Share text (what is uploaded and what a share URL serves): "WRENFOLD_SHARE_V1", a line feed,
// the payload.
//
// Safety: buildBundle replaces every secret with a {{name}} variable before anything leaves the
// machine, so the shared collection still reads: each value whose key names a secret (contains
// token, secret, password, passwd, pwd, key, auth, session, cookie, credential or signature,
// any case) in headers (both stored forms: an array of {"key","value",…} rows, or an object of
// name to value), in the URL's query, in url-encoded and form-data bodies, in raw JSON bodies
// (objects and arrays under a secret key whole), and in a url-encoded raw text when the
// request says so; the URL's user and password; every parameter value of a body's
// "_postman_auth" object. A value that is already a lone {{variable}}, or empty, stays.
// Downloads and the inflated payload are capped at 50 MB each; a larger answer or payload
// fails with its own message.
//
// Failures are AppExceptions with a message for the user:
//   upload  "Semua layanan upload tidak tersedia. Coba lagi nanti." when all three failed
//   fetch   "Bukan format Wrenfold Share yang valid" (200 without the header line),
//           "Gagal mengambil data (N)" (another status), the network error or time-out text
//   decode  "Data share rusak: …" naming the step that failed, or "terlalu besar"
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <optional>

#include "core/utils/json.h"

class CollectionShareService {
public:
    static constexpr qint64 kMaxBytes = 50LL * 1024 * 1024;
    static constexpr int kTimeoutMs = 15000;
    static const QString kHeader; // "WRENFOLD_SHARE_V1"

    // The three services, tried in this order. Base addresses are preference entries
    // ("api_share_filedrop_url", "api_share_paste_url", "api_share_form_paste_url").
    struct Endpoints {
        QString fileDrop;           // raw PUT to /wrenfold_collection.txt, 200, body = the URL
        QString pasteJson;          // POST /documents, 200 {"key": …}, URL = base + "/raw/" + key
        QString pasteForm;          // POST /api/v2/ (content, syntax, expiry_days), 201, URL = body + ".txt"
        int timeoutMs = kTimeoutMs; // each attempt's limit
        static Endpoints fromSettings();
    };

    // One value replaced: the request's name, where it was, and the variable it became.
    struct Replaced {
        enum class Place { header, query, body, urlUser, urlPassword, auth };
        QString request;
        Place place = Place::header;
        QString key; // the header, parameter, member or auth parameter name
        QString variable;
        bool operator==(const Replaced &) const = default;
    };
    static bool isSecretName(const QString &key);
    // The variable a key becomes: lower case, every run of other characters than a-z, 0-9 as "_".
    static QString variableFor(const QString &key);

    // The share bundle with secrets replaced; *credentialsRemoved counts them, *replaced lists them.
    static Json buildBundle(const Json &collection, const QList<Json> &folders, const QList<Json> &requests,
                            int *credentialsRemoved = nullptr, QList<Replaced> *replaced = nullptr);
    // Replaces the secrets of one request map in place; returns how many it replaced.
    static int stripCredentials(Json &request, QList<Replaced> *replaced = nullptr);

    static QString encodeBundle(const Json &bundle);
    static QString shareText(const QString &payload) { return kHeader + QLatin1Char('\n') + payload; }
    // Throws AppException when a step fails or the top level is not a JSON object.
    static Json decodeBundle(const QString &payload);

    // The share URL of the first service that takes the share text.
    static QFuture<QString> uploadToPublicPaste(const QString &payload, const Endpoints &endpoints = Endpoints::fromSettings());
    // The payload behind a share URL (http or https only).
    static QFuture<QString> fetchFromUrl(const QString &url, int timeoutMs = kTimeoutMs);

    // gzip (RFC 1952) of bytes, and its inverse; nullopt for data that is not gzip, and
    // *tooBig set when the inflated size would pass maxBytes.
    static QByteArray gzip(const QByteArray &data);
    static std::optional<QByteArray> gunzip(const QByteArray &data, qint64 maxBytes, bool *tooBig = nullptr);
};
