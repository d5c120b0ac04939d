// A saved request from an imported collection: URL, header text, body text and an example
// body, separated by lines of "---". Every writer takes it without throwing; the JSON export
// reads back as the tree it was written from; the YAML holds no character a reader refuses;
// the cURL text leaves nothing but option letters and line continuations outside its quotes.
#include "domain/services/api_workspace/rest_api_doc_service.h"
#include "fuzz_input.h"
#include "utils/api_doc_generator.h"

namespace {
bool shellSafe(const QString &command) {
    bool quoted = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted) {
            if (c == QLatin1Char('\\')) {
                // Either a continuation or the escaped quote of '\''.
                if (i + 1 >= command.size() || (command.at(i + 1) != QLatin1Char('\n') && command.at(i + 1) != QLatin1Char('\''))) return false;
                ++i;
            } else if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char(' ') && c != QLatin1Char('-') &&
                       c != QLatin1Char('_') && c != QLatin1Char('\n')) {
                return false;
            }
        }
    }
    return !quoted;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QStringList parts = fuzz::textOf(data, size).split(QStringLiteral("\n---\n"));
    ApiRequest r;
    r.id = QStringLiteral("r-1");
    r.name = parts.value(0).left(40);
    r.method = parts.value(0).section(QLatin1Char(' '), 0, 0);
    r.url = parts.value(0);
    r.headers = parts.value(1);
    r.body = parts.value(2);
    r.collectionId = QStringLiteral("c");
    SavedResponse e;
    e.id = QStringLiteral("e-1");
    e.requestId = r.id;
    e.statusCode = 200;
    e.responseBody = parts.value(3);
    ApiCollection c;
    c.id = QStringLiteral("c");
    c.name = r.name;
    const QList<ApiRequest> requests = {r};
    const QList<SavedResponse> examples = {e};

    const Json tree = RestApiDocService::_buildOpenApi(c, examples, requests);
    const auto json = json::parse(RestApiDocService::openApiJson(c, examples, requests));
    fuzz::require(json.has_value() && *json == tree);
    const QString yaml = RestApiDocService::openApiYaml(c, examples, requests);
    for (const QChar ch : yaml) {
        const char16_t u = ch.unicode();
        fuzz::require((u >= 0x20 || u == '\n' || u == '\t') && (u < 0x7F || u > 0x9F) && u != 0x2028 && u != 0x2029);
    }
    fuzz::require(shellSafe(RestApiDocService::_curl(r)));
    RestApiDocService::markdown(c, examples, {}, requests);
    RestApiDocService::html(c, examples, {}, requests);
    ApiDocGenerator::generateMarkdown(c, examples, {}, requests);
    ApiDocGenerator::generate(c, examples, {}, requests);
    return 0;
}
