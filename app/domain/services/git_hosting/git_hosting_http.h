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
// - Lists follow their pages (sendPaged): GitHub's Link rel="next", only while it stays under
//   the account's address, and GitLab's X-Next-Page, up to kListBound items; a list the bound
//   cut says so (HostedList::cut, with GitLab's X-Total when given) and its screen shows
//   "showing N of M".
// - A 403 or 429 that carries a rate-limit reset (X-RateLimit-Reset, RateLimit-Reset: seconds
//   since the epoch) names the local time the limit resets in its message.
// No token appears in any text this layer makes or logs.
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QCoreApplication>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/async.h"
#include "domain/models/git_account.h"
#include "domain/services/db/http_call.h"

// Header name and value pairs, in the order they are sent.
using GitHeaders = QList<QPair<QString, QString>>;

// A list read page by page: the items, and whether the bound cut it (total: the service's
// count when it gives one).
template <typename T> struct HostedList : QList<T> {
    bool cut = false;
    std::optional<qint64> total;
};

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

// Throws AppException "<service> <status>: <service message>" unless the status is in ok; a
// rate-limit refusal adds when the limit resets.
void check(const HttpResponse &response, const QString &service, const QList<int> &ok = {200});

constexpr int kListBound = 1000;
// The path of the page after the answer to `path`: Link rel="next" when it lies under the
// account's address, else X-Next-Page set as the "page" of `path`'s query; absent on the last.
std::optional<QString> nextPagePath(const GitAccount &account, const QString &path, const HttpResponse &response);
// X-Total, when given.
std::optional<qint64> totalCount(const HttpResponse &response);
// "showing N of M" for a list the bound cut (M unknown: "showing the first N").
QString showingNote(int shown, std::optional<qint64> total);

// The pages of a list from `request` on, each read by `readPage` (which throws on a bad answer),
// until the last page or `bound` items.
template <typename T>
QFuture<HostedList<T>> sendPaged(const GitAccount &account, Request request, std::function<QList<T>(const HttpResponse &)> readPage,
                                 int bound = kListBound) {
    struct Walk {
        HostedList<T> list;
        std::shared_ptr<QPromise<HostedList<T>>> promise = async::startedPromise<HostedList<T>>();
        std::function<void(Request)> step;
        void end(std::exception_ptr error) {
            if (error)
                promise->setException(error);
            else
                promise->addResult(list);
            promise->finish();
            step = nullptr; // the walk held itself through this
        }
    };
    auto w = std::make_shared<Walk>();
    w->step = [w, account, readPage, bound](Request req) {
        QFuture<HttpResponse> answer = send(account, req);
        async::ended(answer).then(QCoreApplication::instance(), [w, account, readPage, bound, req, answer] {
            if (const auto error = async::errorOf(answer)) return w->end(error);
            try {
                const HttpResponse r = answer.result();
                QList<T> items = readPage(r);
                if (!w->list.total) w->list.total = totalCount(r);
                bool dropped = false;
                for (T &item : items) {
                    if (int(w->list.size()) >= bound) {
                        dropped = true;
                        break;
                    }
                    w->list.append(std::move(item));
                }
                const auto next = items.isEmpty() ? std::nullopt : nextPagePath(account, req.path, r);
                if (next && int(w->list.size()) < bound) {
                    Request again = req;
                    again.path = *next;
                    return w->step(again);
                }
                w->list.cut = dropped || next.has_value();
                w->end(nullptr);
            } catch (...) {
                w->end(std::current_exception());
            }
        });
    };
    auto future = w->promise->future();
    w->step(std::move(request));
    return future;
}

} // namespace GitHostingHttp
