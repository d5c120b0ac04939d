#include "domain/services/rest_client/rest_exchange.h"

#include <QTemporaryFile>

#include "core/utils/app_exception.h"
#include "domain/services/db/http_call.h"
#include "domain/services/db/rest_api_session.h"
#include "domain/services/db/service_threads.h"
#include "domain/services/rest_client/rest_auth.h"
#include "domain/services/rest_client/rest_transport.h"
#include "platform/preferences.h"

namespace {

void removeHeader(RestHeaders &headers, const QString &name) {
    headers.removeIf([&name](const QPair<QString, QString> &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

std::optional<QString> headerOf(const HttpResponse &answer, const QByteArray &name) {
    for (const auto &[key, value] : answer.headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return QString::fromLatin1(value);
    return std::nullopt;
}

} // namespace

const QString RestExchange::kTimeoutPreference = QStringLiteral("rest_request_timeout_s");

int RestExchange::inactivityLimitMs() {
    const int seconds = Preferences::instance().getInt(kTimeoutPreference, kDefaultTimeoutSeconds);
    return (seconds > 0 ? seconds : kDefaultTimeoutSeconds) * 1000;
}

namespace {

bool readsFiles(const PreparedRequest &plan) {
    return plan.body == PreparedRequest::Body::file || !plan.fileParts.isEmpty();
}

} // namespace

RestExchange::RestExchange(PreparedRequest plan, int inactivityLimitMs, QObject *parent)
    : QObject(parent), m_plan(std::move(plan)), m_limitMs(inactivityLimitMs), m_promise(std::make_shared<QPromise<RestOutcome>>()) {
    m_promise->start();
}

RestExchange::~RestExchange() {
    if (m_call) RestTransport::shared().cancel(m_call);
}

qint64 RestExchange::receivedBytes() const {
    return m_call ? m_call->received.load(std::memory_order_relaxed) : 0;
}

qint64 RestExchange::expectedBytes() const {
    return m_call ? m_call->expected.load(std::memory_order_relaxed) : -1;
}

QFuture<RestOutcome> RestExchange::start() {
    m_clock.start();
    // Taken first: a request refused at once finishes the promise before this returns.
    const QFuture<RestOutcome> future = m_promise->future();
    const PreparedRequest &plan = m_plan;
    // Drawn only for a multipart body: the random source is slow on virtual machines.
    const QByteArray boundary = plan.body == PreparedRequest::Body::multipart ? RestRequestBuilder::freshBoundary() : QByteArray();
    // Only files are read off this thread; a request of texts goes out at once.
    if (!readsFiles(plan)) {
        try {
            sendHop(RestRequestBuilder::materialize(plan, [](const QString &) -> QByteArray { return {}; }, boundary), 0, false);
        } catch (const AppException &e) {
            fail(displayMessage(e));
        }
        return future;
    }
    // Deleting the exchange is how a send stops: its continuations must outlive it.
    const QFuture<WireRequest> read = ServiceThreads::run<WireRequest>([plan, boundary] {
        return RestRequestBuilder::materialize(plan, &RestRequestBuilder::readWholeFile, boundary);
    });
    async::onEnded(this, read, [this](QFuture<WireRequest> done) {
        try {
            done.waitForFinished(); // rethrows a failure
            if (done.resultCount() == 0) return fail(QStringLiteral("The request could not be prepared"));
            sendHop(done.result(), 0, false);
        } catch (const AppException &e) {
            fail(displayMessage(e));
        } catch (...) {
            fail(QStringLiteral("The request could not be prepared"));
        }
    });
    return future;
}

void RestExchange::sendHop(WireRequest wire, int redirects, bool digestAnswered) {
    RestWireCall call;
    call.url = wire.url;
    call.method = wire.method;
    for (const auto &[name, value] : wire.headers) call.headers.append({name.toUtf8(), value.toUtf8()});
    call.body = wire.body;
    call.inactivityMs = m_limitMs;
    call.spillPastBytes = RestResponse::kInMemoryBytes;
    RestTransport::Started started;
    try {
        started = RestTransport::shared().send(std::move(call));
    } catch (const AppException &e) {
        return fail(displayMessage(e));
    }
    m_call = started.call;
    // The transport ends a cancelled call on its own thread, after this exchange may be gone.
    async::onEnded(this, started.answer, [this, wire, redirects, digestAnswered](QFuture<HttpResponse> done) {
        try {
            done.waitForFinished(); // rethrows a failure
            if (done.resultCount() == 0) return; // cancelled: its owner is going
            m_call.reset();
            onAnswer(wire, done.result(), redirects, digestAnswered);
        } catch (const AppException &e) {
            fail(displayMessage(e));
        } catch (...) {
            fail(QStringLiteral("The request failed"));
        }
    });
}

void RestExchange::onAnswer(const WireRequest &wire, const HttpResponse &answer, int redirects, bool digestAnswered) {
    const int status = answer.status;
    const auto location = headerOf(answer, "Location");
    if ((status == 301 || status == 302 || status == 303 || status == 307 || status == 308) && location) {
        if (redirects >= kMaxRedirects)
            return fail(QStringLiteral("Redirect limit exceeded: more than %1 redirects").arg(kMaxRedirects));
        const QUrl next = wire.url.resolved(QUrl(*location, QUrl::TolerantMode));
        const QString scheme = next.scheme().toLower();
        if (!next.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            return fail(QStringLiteral("Redirect to an address that is not http or https: ") + *location);
        WireRequest hop = wire;
        hop.url = next;
        if ((status == 303 && wire.method != "HEAD") || ((status == 301 || status == 302) && wire.method == "POST")) {
            hop.method = "GET";
            hop.body.reset();
            removeHeader(hop.headers, QStringLiteral("Content-Type"));
        }
        if (!RestApiSession::sameOrigin(next, wire.url)) {
            m_crossedOrigin = true;
            for (const char *name : {"Authorization", "Proxy-Authorization", "Cookie"}) removeHeader(hop.headers, QString::fromLatin1(name));
            if (m_plan.apiKeyHeader) removeHeader(hop.headers, *m_plan.apiKeyHeader);
        }
        return sendHop(std::move(hop), redirects + 1, digestAnswered);
    }
    if (status == 401 && m_plan.digest && !digestAnswered && !m_crossedOrigin) {
        const auto challenge = RestAuth::parseDigestChallenge(headerOf(answer, "WWW-Authenticate").value_or(QString()));
        if (challenge && RestAuth::digestAlgorithmSupported(challenge->algorithm)) {
            QByteArray target = wire.url.path(QUrl::FullyEncoded).toLatin1();
            if (target.isEmpty()) target = "/";
            if (wire.url.hasQuery()) target += '?' + wire.url.query(QUrl::FullyEncoded).toLatin1();
            WireRequest retry = wire;
            removeHeader(retry.headers, QStringLiteral("Authorization"));
            retry.headers.append({QStringLiteral("Authorization"),
                                  RestAuth::digestAuthorization(*challenge, m_plan.digest->first, m_plan.digest->second,
                                                                wire.method, target, RestAuth::freshClientNonce())});
            return sendHop(std::move(retry), redirects, true);
        }
    }
    RestOutcome outcome;
    RestResponse response;
    response.statusCode = status;
    response.headers = RestResponseText::normalizeHeaders(answer.headers);
    if (answer.bodyFile) {
        // Only the part shown is decoded; the bytes stay in the file for Download.
        response.bodyFile = answer.bodyFile;
        response.bodyFileSize = answer.bodySize;
        const QByteArray shown = answer.bodyFile->read(RestResponse::kShownBytes);
        answer.bodyFile->seek(0);
        response.bodyText = RestResponseText::decodeBody(shown, QString::fromLatin1(answer.contentType));
    } else {
        response.bodyBytes = answer.body;
        response.bodyText = RestResponseText::decodeBody(answer.body, QString::fromLatin1(answer.contentType));
    }
    outcome.response = std::move(response);
    finish(std::move(outcome));
}

void RestExchange::finish(RestOutcome outcome) {
    if (!m_promise) return;
    outcome.elapsedUs = m_clock.nsecsElapsed() / 1000;
    m_promise->addResult(std::move(outcome));
    m_promise->finish();
    m_promise.reset();
}

void RestExchange::fail(const QString &message) {
    RestOutcome outcome;
    outcome.error = message;
    finish(std::move(outcome));
}
