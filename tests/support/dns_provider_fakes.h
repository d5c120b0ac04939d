#pragma once
// Stand-ins for the GoDaddy, Cloudflare and Hostinger DNS APIs on a loopback server. Each keeps
// a small zone state and applies its provider's semantics: GoDaddy's PATCH adds to a type/name
// set, PUT replaces the set and DELETE removes it; Cloudflare's records have ids; Hostinger's
// PUT adds to a set or, with "overwrite", replaces it, and its DELETE removes the sets its
// filters name. Every request is recorded (method, path, headers, exact body bytes) by the
// server; `answerFirst` may answer a request in place of the fake (a failure, a delay).
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "domain/services/cloud_dns/cloud_api_service.h"
#include "support/loopback_http_server.h"

namespace dnsfake {

struct Record {
    QString id; // Cloudflare only
    QString type;
    QString name;
    QString content;
    qint64 ttl = 3600;
    bool disabled = false; // Hostinger only
};

struct Domain {
    QString id;
    QString name;
    QString status = QStringLiteral("ACTIVE");
    QString expires = QStringLiteral("2027-05-01T00:00:00.000Z");
    QList<Record> records;
};

class FakeProvider {
public:
    explicit FakeProvider(CloudDnsProvider kind);
    CloudDnsProvider kind() const { return m_kind; }
    QString baseUrl() const { return m_server->baseUrl(); }
    LoopbackHttpServer &server() { return *m_server; }
    QList<HttpExchange> requests() const { return m_server->requests(); }

    QList<Domain> domains;
    // Answers a request before the fake when it gives a value.
    std::function<std::optional<HttpAnswer>(const HttpExchange &)> answerFirst;

    Domain *domain(const QString &nameOrId);
    // The records of a domain with this type and name, in zone order.
    QList<Record> set(const QString &domain, const QString &type, const QString &name);

private:
    HttpAnswer answer(const HttpExchange &ex);
    HttpAnswer godaddy(const HttpExchange &ex);
    HttpAnswer cloudflare(const HttpExchange &ex);
    HttpAnswer hostinger(const HttpExchange &ex);

    CloudDnsProvider m_kind;
    int m_nextId = 1;
    std::unique_ptr<LoopbackHttpServer> m_server;
};

// The three fakes, and the endpoints that reach them.
struct Fakes {
    FakeProvider godaddy{CloudDnsProvider::godaddy};
    FakeProvider cloudflare{CloudDnsProvider::cloudflare};
    FakeProvider hostinger{CloudDnsProvider::hostinger};
    CloudApiEndpoints endpoints(int limitMs = 5000) const;
    FakeProvider &of(CloudDnsProvider kind);
};

// A small zone: "shop.example" with an A record, three MX records and a TXT record.
Domain sampleDomain(const QString &id = QStringLiteral("z1"), const QString &name = QStringLiteral("shop.example"));
CloudProviderModel account(CloudDnsProvider kind, const QString &id = QStringLiteral("acc-1"));

} // namespace dnsfake
