#pragma once
// The capture server's HTTP/1.1 request reader. QtHttpServer 6.4 accepts only the methods it
// knows and reads a whole body before a handler runs; the capture server needs any method as
// received and a body limit that acts while reading, so it reads requests itself: the request
// line, headers, Content-Length and chunked bodies, keep-alive. Bytes go in as they arrive;
// whole requests come out in order.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

struct WebhookHttpRequest {
    QByteArray method; // as received
    QByteArray target; // the request target as received
    QByteArray path;   // target up to "?" (percent-encoding kept)
    QByteArray query;  // after "?", empty when none
    bool hasQuery = false;
    QList<QPair<QByteArray, QByteArray>> headers; // names lower case, arrival order, one entry per line
    QByteArray body;
    bool bodyTooLarge = false; // body over the limit: not kept, the connection ends after the answer
    bool keepAlive = true;
};

class WebhookHttpReader {
public:
    static constexpr qsizetype kHeadLimit = 64 * 1024;

    explicit WebhookHttpReader(qint64 bodyLimit) : m_bodyLimit(bodyLimit) {}

    // Appends the bytes and reads as far as they go.
    void feed(const QByteArray &bytes);
    bool hasRequest() const { return !m_done.isEmpty(); }
    WebhookHttpRequest takeRequest() { return m_done.takeFirst(); }
    // A request that asked for "100-continue" and whose body has not come yet: true once.
    bool takeContinueWanted();

    // A malformed request: the status to answer with (400, 413, 431, 501), then close.
    int errorStatus() const { return m_error; }
    bool failed() const { return m_error != 0; }

private:
    enum class Phase { Head, Sized, ChunkSize, ChunkData, ChunkEnd, Trailers };
    bool readHead();
    bool readBody();
    void finish();
    void fail(int status) { m_error = status; }
    bool overLimit();

    qint64 m_bodyLimit;
    QByteArray m_buffer;
    Phase m_phase = Phase::Head;
    WebhookHttpRequest m_current;
    qint64 m_remaining = 0;
    bool m_continue = false;
    int m_error = 0;
    QList<WebhookHttpRequest> m_done;
};
