#pragma once
// Turns one request tab's inputs into the HTTP request the REST client sends, without sending
// it: {{name}} variables replaced through the given function, the header map, one of eight
// authentication kinds, the parameter rows merged into the query, and one of five body kinds.
//
// Header map: ordered, names compared exactly (case-sensitive); setting a present name replaces
// its value in place. An enabled header row named exactly "Authorization" stops every
// authentication kind from adding anything. Query: rewritten only when an enabled parameter
// row with a key exists (or the API key or OAuth 2.0 token goes to the query); then the typed
// query is decoded into ordered name → value (a repeated name keeps its last value) and every
// name and value is written back percent-encoded as a query component (space as "+").
//
// Bodies: "formData" multipart (RFC 7578, text fields first, then files as
// application/octet-stream; its Content-Type replaces any from the rows); "urlencoded" URI-
// component encoded (space "%20"), its Content-Type set last; "binary" the chosen file's bytes;
// "raw"/"none"/binary without a file: the trimmed text, with a Content-Type by sub-type for
// "raw" when the map has none named exactly "Content-Type". GET sends no body, HEAD and OPTIONS
// none; POST, PUT, PATCH and DELETE send a text body when it is not empty. A text body is
// UTF-8; a text/* or XML Content-Type without charset gets "; charset=utf-8", and a text body
// without any Content-Type goes as "text/plain; charset=utf-8". A body of files is read by
// materialize() (off the UI thread); the plan holds only paths.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// One key/value row as the tab holds it.
struct RestRowInput {
    bool enabled = true;
    QString key;
    QString value;
    bool isFile = false; // a form-data row of type "File"
    std::optional<QString> filePath;
    std::optional<QString> fileName;
};

// Everything a send reads from the sending tab (the editors' texts where the tab has editors).
struct RestSendInput {
    QString method = QStringLiteral("GET");
    QString urlText;
    QString bodyText;
    QList<RestRowInput> headerRows;
    QList<RestRowInput> paramRows;
    QList<RestRowInput> formRows;
    QString bodyType = QStringLiteral("raw");
    QString rawSubType = QStringLiteral("JSON");
    QString authType = QStringLiteral("No Auth");
    QString authToken;
    QString authUser;
    QString authPass;
    QString apiKeyName = QStringLiteral("X-API-Key");
    QString apiKeyValue;
    QString apiKeyAddTo = QStringLiteral("header");
    QString jwtAlgorithm = QStringLiteral("HS256");
    QString jwtPayload;
    QString oauthToken;
    QString oauthAddTo = QStringLiteral("header");
    QString digestUser;
    QString digestPass;
    std::optional<QString> binaryFilePath;
};

using RestHeaders = QList<QPair<QString, QString>>;
using RestReplace = std::function<QString(const QString &)>;

struct RestFilePart {
    QString field;
    QString fileName;
    QString path;
};

struct PreparedRequest {
    enum class Body { none, text, multipart, file };
    QUrl url;
    QByteArray method;
    RestHeaders headers;
    Body body = Body::none;
    QByteArray text;                            // Body::text
    QList<QPair<QString, QString>> formFields;  // Body::multipart, in order
    QList<RestFilePart> fileParts;              // Body::multipart
    QString filePath;                           // Body::file
    std::optional<QPair<QString, QString>> digest; // user, password: answer a Digest challenge
    std::optional<QString> apiKeyHeader;           // the header the API key went into
};

// A plan with its body bytes, ready for the wire.
struct WireRequest {
    QUrl url;
    QByteArray method;
    RestHeaders headers;
    std::optional<QByteArray> body;
};

namespace RestRequestBuilder {

struct UrlStep {
    bool empty = false;           // nothing typed: nothing happens
    std::optional<QString> error; // the text for the tab when the parser rejects the URL
    QUrl url;
};
// Trims, replaces and parses the URL text.
UrlStep parseUrl(const QString &urlText, const RestReplace &replace);

// The request of the input at the parsed URL. Throws AppException when a JWT cannot be signed,
// or when a header's name or value, after variables and authentication, holds a CR, LF or NUL
// (it would go on the wire as header lines of its own).
PreparedRequest prepare(const RestSendInput &input, const QUrl &url, const RestReplace &replace);

using FileReader = std::function<QByteArray(const QString &path)>;
// Reads the files the plan names (the reader throws AppException when one cannot be read).
WireRequest materialize(const PreparedRequest &plan, const FileReader &readFile, const QByteArray &boundary);
// The whole file; AppException with the path and the reason when it cannot be read.
QByteArray readWholeFile(const QString &path);
// A random multipart boundary.
QByteArray freshBoundary();

// Letters, digits and -_.!~*'() stay; every other UTF-8 byte is %XX (a space "%20").
QByteArray encodeUriComponent(const QString &text);
// Letters, digits and -._~ stay, a space is "+", every other UTF-8 byte %XX.
QByteArray encodeQueryComponent(const QString &text);
// The query decoded into ordered name → value; a repeated name keeps its last value.
QList<QPair<QString, QString>> decodeQuery(const QByteArray &encodedQuery);
// Sets (in place, else appended) each pair into the URL's query and rewrites the query.
QUrl withQueryParams(const QUrl &url, const QList<QPair<QString, QString>> &params);

// The text of the multipart body (RFC 7578).
QByteArray multipartBody(const QList<QPair<QString, QString>> &fields,
                         const QList<QPair<RestFilePart, QByteArray>> &files, const QByteArray &boundary);

// Why a header cannot be sent ("Header "X-A" refused: …"), empty when it can.
QString headerProblem(const QString &name, const QString &value);
// Throws AppException with headerProblem's text.
void refuseLineBreaks(const QString &name, const QString &value);

// Sets name → value in an ordered header map (exact name: replaced in place, else appended).
void setHeader(RestHeaders &headers, const QString &name, const QString &value);
bool hasHeader(const RestHeaders &headers, const QString &name);

} // namespace RestRequestBuilder
