#pragma once
// The REST client's wire: one HTTP request and its answer through libcurl (the curl module),
// no redirect followed and no authentication answered, which is the exchange's part.
//
// Threading: one worker thread of its own for the process, with one libcurl multi handle and a
// few easy handles it reuses, so every send shares one connection cache (a run of requests to a
// server goes over one kept-alive connection) and neither the UI thread nor Qt's event dispatch
// touches a byte of the transfer. A finished answer reaches the caller's thread in one event
// (the future's continuation); the body arrives on the worker, in memory up to spillPastBytes
// and past that in a temporary file (written by a thread of that call while the next bytes
// arrive), so a large download costs its bytes once and no events.
//
// Time: a call that sees no byte either way for inactivityMs fails with HttpCall::timeoutText;
// connecting (with the TLS handshake) has kConnectTimeoutMs at most. TLS peer and host checks as
// libcurl does them against the system's CA store, never switched off; the failure names the
// certificate problem. No proxy (the client never used one), no cookies kept, only http and
// https. The answer's content encoding (gzip, deflate, br, zstd) is decoded unless the request
// names its own Accept-Encoding. Headers are sent as given (the exchange refused line breaks
// before); a body is sent with its length, with no Content-Type of libcurl's own.
//
// Cancel: cancel() aborts the call and closes its connection; the future then finishes without
// a result.
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QUrl>
#include <atomic>
#include <memory>
#include <optional>

#include "domain/services/db/http_call.h"

struct RestWireCall {
    QUrl url;
    QByteArray method;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body; // none: no body (HEAD is a real HEAD)
    int inactivityMs = 0;
    qint64 spillPastBytes = 0; // 0: the whole body in memory
};

class RestTransport {
public:
    static constexpr int kConnectTimeoutMs = 15000;

    // One running call: its progress, read from any thread, and the handle cancel() takes.
    struct Call {
        std::atomic<qint64> received{0};
        std::atomic<qint64> expected{-1}; // the body's announced size; -1 while unknown
        std::atomic<bool> cancelled{false}; // set through cancel()
    };
    struct Started {
        QFuture<HttpResponse> answer; // fails with AppException(the reason)
        std::shared_ptr<Call> call;
    };

    // The process's transport, its thread started on first use.
    static RestTransport &shared();
    ~RestTransport();
    RestTransport(const RestTransport &) = delete;
    RestTransport &operator=(const RestTransport &) = delete;

    // Any thread. When libcurl cannot be loaded the future fails with the reason.
    Started send(RestWireCall call);
    void cancel(const std::shared_ptr<Call> &call);

private:
    RestTransport();
    struct Worker;
    std::unique_ptr<Worker> m_worker;
};
