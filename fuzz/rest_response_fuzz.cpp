// What a server sends the REST client: a WWW-Authenticate value, a Content-Type and a body, a
// Content-Disposition, and header lines as the wire hands them over. The first line of the input
// is the header value, the rest the body, also read as header lines. A proposed download name
// never holds a path separator and is never "." or ".."; a header read from a line has a name.
#include "domain/services/rest_client/rest_auth.h"
#include "domain/services/rest_client/rest_response.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const qsizetype cut = bytes.indexOf('\n');
    const QString header = QString::fromLatin1(cut < 0 ? bytes : bytes.left(cut));
    const QByteArray body = cut < 0 ? QByteArray() : bytes.mid(cut + 1);

    if (const auto challenge = RestAuth::parseDigestChallenge(header)) {
        fuzz::require(!challenge->nonce.isEmpty());
        if (RestAuth::digestAlgorithmSupported(challenge->algorithm))
            fuzz::require(RestAuth::digestAuthorization(*challenge, "u", "p", "GET", "/", "00ff").startsWith("Digest "));
    }
    (void)RestResponseText::decodeBody(body, header);
    (void)RestResponseText::formatResponse(QString::fromUtf8(body));

    QList<QPair<QByteArray, QByteArray>> lines;
    QByteArray contentType;
    for (const QByteArray &line : body.split('\n'))
        RestResponseText::readHeaderLine(line, lines, contentType);
    for (const auto &[name, value] : lines) fuzz::require(!name.isEmpty() && !name.contains('\n'));
    (void)RestResponseText::normalizeHeaders(lines);

    RestResponse response;
    response.headers = RestResponseText::normalizeHeaders({{"Content-Disposition", header.toLatin1()}, {"Content-Type", header.toLatin1()}});
    const QString name = RestResponseText::suggestFileName(response, QString::fromUtf8(body));
    fuzz::require(!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."));
    fuzz::require(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
    return 0;
}
