// A saved request's body text as the REST client opens it: any text opens, and what a save
// writes of the opened tab opens again as the same body kind, authentication and raw text.
#include "domain/services/rest_client/rest_stored_request.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    using namespace RestStoredRequest;
    const Body body = readBody(text);
    const QString written = writeBody(body.bodyType, body.rawSubType, body.rawBody, body.formRows.value_or(QList<Row>()), body.auth);
    const Body again = readBody(written);
    fuzz::require(again.bodyType == body.bodyType);
    fuzz::require(again.auth.authType == body.auth.authType);
    if (body.bodyType == QLatin1String("raw")) fuzz::require(again.rawBody == body.rawBody.trimmed());
    (void)openedMethod(text);
    return 0;
}
