#pragma once
// A response the REST client received, and the texts the response pane makes of it.
//
// Headers: names lower-cased, one entry per name in arrival order (the client joins repeated
// headers). Body text: the bytes decoded by the charset parameter of Content-Type when it names
// a charset the platform knows; without one, "application/json" as UTF-8; everything else (and
// no Content-Type) as Latin-1. Bytes that do not decode become U+FFFD; the bytes themselves are
// kept as received for Download (past kInMemoryBytes in a temporary file, of which the text is
// the decoded first kShownBytes).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryFile>
#include <memory>
#include <optional>

struct RestResponse {
    // Bodies past this many bytes are kept in a temporary file, not in memory; the text shown is
    // decoded from their first kShownBytes.
    static constexpr qint64 kInMemoryBytes = 8LL * 1024 * 1024;
    static constexpr qint64 kShownBytes = 8LL * 1024 * 1024;

    int statusCode = 0;
    QList<QPair<QString, QString>> headers;
    QByteArray bodyBytes; // empty when the body is in bodyFile
    QString bodyText;     // the whole body, or the part shown of a body in a file
    std::shared_ptr<QTemporaryFile> bodyFile;
    qint64 bodyFileSize = 0;

    // The value of a header by its lower-case name; none when absent.
    std::optional<QString> header(const QString &lowerName) const;
    qint64 size() const { return bodyFile ? bodyFileSize : bodyBytes.size(); }
    // Whether bodyText holds only the first part of the body.
    bool textIsPart() const { return bodyFile && bodyFileSize > kShownBytes; }
};

namespace RestResponseText {

QString decodeBody(const QByteArray &bytes, const QString &contentType);
// The headers as the client reported them, as RestResponse keeps them.
QList<QPair<QString, QString>> normalizeHeaders(const QList<QPair<QByteArray, QByteArray>> &raw);
// One header line of an answer as the wire hands it over (line break included): a status line
// ("HTTP/...") starts the headers anew, a line starting with a space or tab continues the last
// value, "Name: value" is added trimmed; anything else (no name) is passed over. contentType
// keeps the first Content-Type of the answer.
void readHeaderLine(QByteArrayView line, QList<QPair<QByteArray, QByteArray>> &headers, QByteArray &contentType);

// The short reason text of the status chip: a table of 17 codes, else "OK" for 2xx, "Error".
QString httpStatusText(int statusCode);
enum class StatusClass { informational, success, redirect, error };
StatusClass statusClass(int statusCode);

// JSON pretty-printed with two spaces (keys in their order), any other text unchanged.
QString formatResponse(const QString &body);

// The body size as the summary shows it: bytes / 1024 with two decimals ("1.50").
QString sizeKb(qint64 bytes);
// Whole milliseconds of a duration in microseconds, cut toward zero.
qint64 wholeMs(qint64 micros);

// File extension (no dot) of a content type: the type before ";" lower-cased and trimmed, looked
// up in a table of 19 types; anything else "txt".
QString extFromContentType(const std::optional<QString> &contentType);
// The proposed download name: Content-Disposition's filename (percent-decoded; an invalid
// escape keeps the raw text), else the URL's last path segment when it has a dot and does not
// end with one, else "response." + the extension of Content-Type. A name is cut to its last
// path component and "." or ".." is refused, so a server's header can never point elsewhere.
QString suggestFileName(const RestResponse &response, const QString &urlText);
// The name part of Content-Disposition's filename, before the path cut; none when absent.
std::optional<QString> dispositionFileName(const QString &contentDisposition);

} // namespace RestResponseText
