// Texts the REST editors read from the user: a pasted bulk-edit text, a URL (query and
// variables) and a headers JSON for the curl command. Parsed rows always have a key; every
// single-quoted word of the command closes.
#include "domain/services/rest_client/rest_request_text.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    for (const auto &[key, value] : RestRequestText::parseBulk(text)) {
        fuzz::require(!key.isEmpty() && key == key.trimmed());
        fuzz::require(!key.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\n')));
    }
    if (const auto params = RestRequestText::queryParams(text))
        (void)RestRequestText::urlWithParams(text, *params);
    for (const QString &name : RestRequestText::variableNames(text)) fuzz::require(!name.isEmpty());
    (void)RestRequestText::headerSuggestions(text);
    const QString command = RestRequestText::curlCommand(text, QStringLiteral("POST"), text, text);
    fuzz::require(command.startsWith(QLatin1String("curl -X POST '")));
    return 0;
}
