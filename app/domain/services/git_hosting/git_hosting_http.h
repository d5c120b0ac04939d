#pragma once
// The one road of the git hosting helpers to a service: one request on behalf of an account.
//
// - The address is the account's baseUrl followed directly by the path. It must be https, or
//   http to a loopback host; anything else is refused before any connection, since the token
//   would travel in clear.
// - A network manager of its own per call, deleted when the call ends, so no connection
//   outlives its call and no cookie reaches another call.
// - Redirects are followed here, at most kMaxRedirects, under the same address rule; a hop to
//   another origin (scheme, host or port) goes without Authorization and PRIVATE-TOKEN. 303,
//   and 301/302 of a POST, continue as a GET without body.
// - limitMs bounds the whole call, every hop included (20 s for the account helpers, 25 s for
//   the review helpers); a test may shorten every limit.
// - Failures: the time-out text, the network's own error text, or the refusal. An HTTP status
//   is an answer; the callers turn it into "GitHub 401: …" through GitHostingHttp::check.
// No token appears in any text this layer makes or logs.
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

#include "domain/models/git_account.h"
#include "domain/services/db/http_call.h"

// Header name and value pairs, in the order they are sent.
using GitHeaders = QList<QPair<QString, QString>>;

namespace GitHostingHttp {

constexpr int kMaxRedirects = 5;
constexpr int kAccountLimitMs = 20000;
constexpr int kReviewLimitMs = 25000;

struct Request {
    QByteArray method = "GET";
    QString path; // appended to the account's baseUrl as it is (query included)
    GitHeaders headers;
    std::optional<QByteArray> body; // sent with "Content-Type" "application/json"
    int limitMs = kAccountLimitMs;
};

// "GitHub" or "GitLab" by the account's provider.
QString serviceWord(const GitAccount &account);
// https, or http to 127.0.0.0/8, ::1 or localhost.
bool allowedAddress(const QUrl &url);
// The limit in force for a nominal one (the test seam's when set).
int limitFor(int nominalMs);
// 0 restores the real limits.
void setLimitForTesting(int ms);

QFuture<HttpResponse> send(const GitAccount &account, Request request);

// Throws AppException "<service> <status>: <service message>" unless the status is in ok.
void check(const HttpResponse &response, const QString &service, const QList<int> &ok = {200});

} // namespace GitHostingHttp
