#pragma once
// One send of the REST client, from the prepared request to the final response.
//
// Transport: RestTransport (libcurl on a worker thread of its own, one connection cache for the
// process, so connections to a server are kept alive and reused between sends; no cookies kept;
// credentials are the request's own, never cached); deleting the exchange aborts its call; TLS
// peer and host checks as libcurl does them, never switched off. Files of the body are read off
// the UI thread first. Redirects are
// followed here, at most 5 (a sixth fails the send): 303, and 301/302 of a POST, go on as a GET
// without body, the others keep method and body; only http and https targets are followed, and
// a hop to another origin (scheme, host or port) drops Authorization, Proxy-Authorization,
// Cookie and the API-key header first. Digest: a 401 with a Digest challenge (on the same
// origin) is answered once with the computed Authorization; a second 401 is the answer.
// Time: microseconds from start() to the whole final response, over every hop. Inactivity: a
// hop that receives nothing for the limit fails with the client's time-out text; connecting
// has 15 s at most.
//
// The future carries the outcome (a response, or the failure text of the client); it is
// cancelled when the exchange is deleted before the end, which is how a send is stopped.
#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <memory>
#include <optional>

#include "domain/services/rest_client/rest_request_builder.h"
#include "domain/services/rest_client/rest_response.h"

#include "domain/services/rest_client/rest_transport.h"

struct HttpResponse;

struct RestOutcome {
    std::optional<RestResponse> response;
    QString error; // when no response arrived
    qint64 elapsedUs = 0;
};

class RestExchange : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRedirects = 5;
    // The preference that holds the inactivity limit in seconds, and its default.
    static const QString kTimeoutPreference;
    static constexpr int kDefaultTimeoutSeconds = 120;
    // The limit in force (the default when the preference is absent or not above 0).
    static int inactivityLimitMs();

    RestExchange(PreparedRequest plan, int inactivityLimitMs, QObject *parent = nullptr);
    ~RestExchange() override;

    // Starts the exchange (once).
    QFuture<RestOutcome> start();
    // The body bytes of the running hop so far, and its announced size (-1: not known), for a
    // progress figure read by a timer: no event per piece.
    qint64 receivedBytes() const;
    qint64 expectedBytes() const;

private:
    void sendHop(WireRequest wire, int redirects, bool digestAnswered);
    void onAnswer(const WireRequest &wire, const HttpResponse &answer, int redirects, bool digestAnswered);
    void finish(RestOutcome outcome);
    void fail(const QString &message);

    PreparedRequest m_plan;
    int m_limitMs;
    bool m_crossedOrigin = false;
    std::shared_ptr<RestTransport::Call> m_call; // the running hop's
    std::shared_ptr<QPromise<RestOutcome>> m_promise;
    QElapsedTimer m_clock;
};
