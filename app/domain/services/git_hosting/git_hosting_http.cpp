#include "domain/services/git_hosting/git_hosting_http.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/git_hosting/git_hosting_json.h"

namespace {

int g_testLimitMs = 0;

struct CallState {
    QPointer<QNetworkAccessManager> manager;
    QDeadlineTimer deadline;
    int limitMs = 0;
    std::shared_ptr<QPromise<HttpResponse>> promise;

    void end() {
        if (manager) manager->deleteLater();
    }
    void fail(const QString &message) {
        promise->setException(AppException(message));
        promise->finish();
        end();
    }
    void answer(const HttpResponse &r) {
        promise->addResult(r);
        promise->finish();
        end();
    }
};

struct Hop {
    QUrl url;
    QByteArray method;
    GitHeaders headers;
    std::optional<QByteArray> body;
};

QString shownAddress(const QUrl &url) { return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery); }

QString refusal(const QUrl &url) {
    return QStringLiteral("Refused: the address is not https, and the token is only sent over https: ") + shownAddress(url);
}

std::optional<QByteArray> responseHeader(const HttpResponse &r, const QByteArray &name) {
    for (const auto &[key, value] : r.headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return std::nullopt;
}

void sendHop(std::shared_ptr<CallState> call, Hop hop, int redirects) {
    const qint64 left = call->deadline.remainingTime();
    if (left <= 0) return call->fail(HttpCall::timeoutText(call->limitMs, hop.url.host()));
    QNetworkRequest request(hop.url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : hop.headers) request.setRawHeader(name.toUtf8(), value.toUtf8());
    HttpCall::send(call->manager, request, hop.method, hop.body, call->limitMs, 0, int(left))
        .then(call->manager, [call, hop, redirects](const HttpResponse &answer) {
            const int status = answer.status;
            const auto location = responseHeader(answer, "Location");
            const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
            if (!redirect || !location) return call->answer(answer);
            if (redirects >= GitHostingHttp::kMaxRedirects)
                return call->fail(QStringLiteral("Too many redirects: more than %1").arg(GitHostingHttp::kMaxRedirects));
            const QUrl next = hop.url.resolved(QUrl(QString::fromLatin1(*location), QUrl::TolerantMode));
            if (!next.isValid() || !GitHostingHttp::allowedAddress(next)) return call->fail(refusal(next));
            Hop following = hop;
            following.url = next;
            if (status == 303 || ((status == 301 || status == 302) && hop.method == "POST")) {
                following.method = "GET";
                following.body.reset();
                following.headers.removeIf([](const auto &h) { return h.first.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0; });
            }
            // The token belongs to the account's origin: a storage host never sees it.
            if (!HttpCall::sameOrigin(next, hop.url))
                following.headers.removeIf([](const auto &h) {
                    return h.first.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0 ||
                           h.first.compare(QLatin1String("PRIVATE-TOKEN"), Qt::CaseInsensitive) == 0;
                });
            sendHop(call, std::move(following), redirects + 1);
        })
        .onFailed(call->manager, [call, hop, left](const AppException &e) {
            // A hop's own share of the limit ran out: name the call's limit.
            if (e.message() == HttpCall::timeoutText(int(left), hop.url.host()))
                return call->fail(HttpCall::timeoutText(call->limitMs, hop.url.host()));
            call->fail(e.message());
        })
        .onFailed(call->manager, [call](const std::exception &e) { call->fail(QString::fromUtf8(e.what())); });
}

} // namespace

QString GitHostingHttp::serviceWord(const GitAccount &account) { return GitProviders::label(account.provider()); }

bool GitHostingHttp::allowedAddress(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return !url.host().isEmpty();
    if (scheme != QLatin1String("http")) return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost")) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

int GitHostingHttp::limitFor(int nominalMs) { return g_testLimitMs > 0 ? g_testLimitMs : nominalMs; }

void GitHostingHttp::setLimitForTesting(int ms) { g_testLimitMs = ms; }

QFuture<HttpResponse> GitHostingHttp::send(const GitAccount &account, Request request) {
    const QUrl url(account.baseUrl() + request.path, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return async::failed<HttpResponse>(QStringLiteral("Not a valid address: ") + shownAddress(url));
    if (!allowedAddress(url)) return async::failed<HttpResponse>(refusal(url));

    auto call = std::make_shared<CallState>();
    call->manager = new QNetworkAccessManager();
    call->manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    call->limitMs = limitFor(request.limitMs);
    call->deadline = QDeadlineTimer(call->limitMs);
    call->promise = async::startedPromise<HttpResponse>();

    Hop hop{url, request.method, request.headers, request.body};
    if (request.body) hop.headers.append({QStringLiteral("Content-Type"), QStringLiteral("application/json")});
    sendHop(call, std::move(hop), 0);
    return call->promise->future();
}

namespace {

std::optional<QByteArray> headerOf(const HttpResponse &response, const char *name) {
    for (const auto &[key, value] : response.headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return std::nullopt;
}

} // namespace

void GitHostingHttp::check(const HttpResponse &response, const QString &service, const QList<int> &ok) {
    if (ok.contains(response.status)) return;
    QString message = service + QLatin1Char(' ') + QString::number(response.status) + QStringLiteral(": ") +
                      GitJson::serviceMessage(response.body);
    if (response.status == 403 || response.status == 429) {
        const auto reset = headerOf(response, "X-RateLimit-Reset") ? headerOf(response, "X-RateLimit-Reset") : headerOf(response, "RateLimit-Reset");
        bool number = false;
        const qint64 at = reset ? reset->trimmed().toLongLong(&number) : 0;
        if (number && at > 0)
            message += QStringLiteral(" (") + tr_("githost_rate_resets") + u' ' +
                       QDateTime::fromSecsSinceEpoch(at).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u')';
    }
    throw AppException(message);
}

std::optional<QString> GitHostingHttp::nextPagePath(const GitAccount &account, const QString &path, const HttpResponse &response) {
    if (const auto link = headerOf(response, "Link")) {
        // <https://host/x?page=2>; rel="next", <...>; rel="last" (an address may hold commas).
        qsizetype at = 0;
        while ((at = link->indexOf('<', at)) >= 0) {
            const qsizetype close = link->indexOf('>', at);
            if (close < 0) break;
            const qsizetype following = link->indexOf('<', close);
            const QByteArray params = link->mid(close + 1, following < 0 ? -1 : following - close - 1);
            const QString url = QString::fromUtf8(link->mid(at + 1, close - at - 1));
            at = close;
            if (!params.contains("rel=\"next\"")) continue;
            QString base = account.baseUrl();
            while (base.endsWith(u'/')) base.chop(1);
            // The token goes to the account's own address only.
            if (!url.startsWith(base + u'/')) return std::nullopt;
            return url.mid(base.size());
        }
        return std::nullopt;
    }
    const auto page = headerOf(response, "X-Next-Page");
    bool number = false;
    const int next = page ? page->trimmed().toInt(&number) : 0;
    if (!number || next <= 0) return std::nullopt;
    QUrl url(QStringLiteral("http://x") + path);
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("page"));
    query.addQueryItem(QStringLiteral("page"), QString::number(next));
    url.setQuery(query);
    return url.path(QUrl::FullyEncoded) + u'?' + url.query(QUrl::FullyEncoded);
}

std::optional<qint64> GitHostingHttp::totalCount(const HttpResponse &response) {
    const auto total = headerOf(response, "X-Total");
    bool number = false;
    const qint64 n = total ? total->trimmed().toLongLong(&number) : -1;
    if (!number || n < 0) return std::nullopt;
    return n;
}

QString GitHostingHttp::showingNote(int shown, std::optional<qint64> total) {
    if (total && *total > shown) return tr_("githost_showing").arg(shown).arg(*total);
    return tr_("githost_showing_first").arg(shown);
}
