// Raw bytes a caller sends the webhook inspector: read in pieces as a socket delivers them
// (the body limit must hold while reading), then made into captures, checked for JSON and
// formatted; each request path also goes through the mock server's route choice.
#include "domain/services/api_mock_server/mock_routes.h"
#include "domain/services/webhook_inspector/webhook_capture.h"
#include "domain/services/webhook_inspector/webhook_http_reader.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const qint64 limit = 64;
    WebhookHttpReader reader(limit);
    const qsizetype step = 1 + selector % 17;
    static const QList<MockRoute> routes = [] {
        QList<MockRoute> r(3);
        r[0].method = "GET", r[0].path = "/users/:id", r[0].body = "[1]", r[0].hasExample = true;
        r[1].method = "POST", r[1].path = "/users/{id}/x";
        r[2].method = "GET", r[2].path = "/";
        return r;
    }();
    int id = 0;
    for (qsizetype at = 0; at < bytes.size() || at == 0; at += step) {
        reader.feed(bytes.mid(at, step));
        while (reader.hasRequest()) {
            const WebhookHttpRequest r = reader.takeRequest();
            fuzz::require(r.body.size() <= limit);
            fuzz::require(!r.bodyTooLarge || r.body.isEmpty());
            const WebhookCapture c = WebhookText::captureOf(r, ++id, "?", QDateTime(), 0, "note");
            const QString pretty = WebhookText::pretty(c.body);
            if (pretty != c.body) fuzz::require(Json::accept(c.body.toStdString()));
            (void)c.isJson();
            const QString curl = WebhookText::asCurl(c, "8088");
            fuzz::require(curl.startsWith("curl -X '") && !curl.endsWith(u'\n'));
            const MockAnswer a = MockRoutes::answer(routes, c.method.toUpper(), c.path);
            fuzz::require(a.status == 404 || a.matched);
        }
        if (reader.failed() || bytes.isEmpty()) break;
    }
    return 0;
}
