#pragma once
// The readers of the first chunk of each direction of a tunnelled connection: the visitor's
// request line and the local service's status line. They read only the first 2,048 and 64
// bytes they are given, and take any bytes (TLS, SSH greetings, binary) without failing.
#include <QDateTime>
#include <QString>
#include <optional>

// One logged HTTP connection of a tunnel. Method, path, status and sizes only; bodies are
// never kept.
struct TunnelRequestLog {
    QDateTime time;
    QString method;
    QString path;
    int status = 0; // 0 until the response's first chunk, and when it has no status line
    qint64 requestBytes = 0;
    qint64 responseBytes = 0;
    std::optional<qint64> durationUs; // local connect to the response's first chunk
};

namespace tunnel_chunks {

constexpr qsizetype kRequestBytes = 2048;
constexpr qsizetype kStatusBytes = 64;

// An entry (time now, status 0) when the first line, split at single spaces, has at least
// three parts and the third begins "HTTP/"; nothing otherwise.
std::optional<TunnelRequestLog> _parseRequest(const char *data, qsizetype size);
// The code of a status line that begins "HTTP/"; 0 for anything else.
int _parseStatus(const char *data, qsizetype size);

} // namespace tunnel_chunks
