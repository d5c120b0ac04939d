#include "support/dns_provider_fakes.h"

#include <algorithm>

#include "core/utils/json.h"

namespace dnsfake {

namespace {

HttpAnswer jsonAnswer(const Json &j, int status = 200) { return HttpAnswer{status, QByteArray::fromStdString(j.dump())}; }

Json parsedBody(const HttpExchange &ex) {
    return Json::parse(ex.body.constBegin(), ex.body.constEnd(), nullptr, false);
}

QString qs(const Json &j, const char *key) { return json::str(j, key); }

// GoDaddy and Hostinger give numeric ids; a domain whose id is not a number has none.
Json numericId(const Domain &d) {
    bool ok = false;
    const qint64 n = d.id.toLongLong(&ok);
    return ok ? Json(n) : Json();
}

} // namespace

FakeProvider::FakeProvider(CloudDnsProvider kind)
    : m_kind(kind), m_server(std::make_unique<LoopbackHttpServer>([this](const HttpExchange &ex) { return answer(ex); })) {}

Domain *FakeProvider::domain(const QString &nameOrId) {
    for (Domain &d : domains)
        if (d.name == nameOrId || d.id == nameOrId) return &d;
    return nullptr;
}

QList<Record> FakeProvider::set(const QString &domainName, const QString &type, const QString &name) {
    QList<Record> out;
    if (Domain *d = domain(domainName))
        for (const Record &r : d->records)
            if (r.type == type && r.name == name) out << r;
    return out;
}

HttpAnswer FakeProvider::answer(const HttpExchange &ex) {
    if (answerFirst)
        if (auto a = answerFirst(ex)) return *a;
    switch (m_kind) {
    case CloudDnsProvider::godaddy: return godaddy(ex);
    case CloudDnsProvider::cloudflare: return cloudflare(ex);
    case CloudDnsProvider::hostinger: return hostinger(ex);
    }
    return {404};
}

HttpAnswer FakeProvider::godaddy(const HttpExchange &ex) {
    const QStringList parts = ex.path.split(QLatin1Char('/'), Qt::SkipEmptyParts); // v1 domains <d> records <type> <name>
    if (parts.size() == 2 && ex.method == "GET") {
        Json a = Json::array();
        for (const Domain &d : domains)
            a.push_back({{"domainId", numericId(d)}, {"domain", d.name}, {"status", d.status}, {"expires", d.expires}});
        return jsonAnswer(a);
    }
    Domain *d = parts.size() >= 3 ? domain(parts[2]) : nullptr;
    if (!d) return {404, R"({"code":"NOT_FOUND"})"};
    if (parts.size() == 4 && ex.method == "GET") {
        Json a = Json::array();
        for (const Record &r : d->records) a.push_back({{"data", r.content}, {"name", r.name}, {"ttl", r.ttl}, {"type", r.type}});
        return jsonAnswer(a);
    }
    if (parts.size() != 6) return {404};
    const QString type = parts[4], name = parts[5];
    auto inSet = [&](const Record &r) { return r.type == type && r.name == name; };
    if (ex.method == "DELETE") {
        d->records.removeIf(inSet);
        return {204, {}};
    }
    const Json body = parsedBody(ex);
    if (!body.is_array()) return {422, R"({"code":"INVALID_BODY"})"};
    if (ex.method == "PUT") d->records.removeIf(inSet);
    for (const Json &o : body) d->records.append({QString(), type, qs(o, "name"), qs(o, "data"), json::int64(o, "ttl", 3600)});
    return {200, {}};
}

HttpAnswer FakeProvider::cloudflare(const HttpExchange &ex) {
    const QStringList parts = ex.path.split(QLatin1Char('/'), Qt::SkipEmptyParts); // client v4 zones <z> dns_records <id>
    auto ok = [](Json result) { return jsonAnswer({{"success", true}, {"errors", Json::array()}, {"result", std::move(result)}}); };
    if (parts.size() == 3 && ex.method == "GET") {
        Json a = Json::array();
        for (const Domain &d : domains) a.push_back({{"id", d.id}, {"name", d.name}, {"status", d.status.toLower()}});
        return ok(a);
    }
    Domain *d = parts.size() >= 4 ? domain(parts[3]) : nullptr;
    if (!d) return jsonAnswer({{"success", false}, {"errors", Json::array({{{"code", 7003}, {"message", "Could not route"}}})}}, 400);
    if (parts.size() == 5) {
        if (ex.method == "GET") {
            Json a = Json::array();
            for (const Record &r : d->records)
                a.push_back({{"id", r.id}, {"type", r.type}, {"name", r.name}, {"content", r.content}, {"ttl", r.ttl}, {"proxied", false}});
            return ok(a);
        }
        const Json body = parsedBody(ex);
        Record r{QStringLiteral("rec-%1").arg(m_nextId++), qs(body, "type"), qs(body, "name"), qs(body, "content"), json::int64(body, "ttl", 1)};
        d->records.append(r);
        return ok(Json::object());
    }
    if (parts.size() != 6) return {404};
    const auto at = std::find_if(d->records.begin(), d->records.end(), [&](const Record &r) { return r.id == parts[5]; });
    if (at == d->records.end()) return jsonAnswer({{"success", false}, {"errors", Json::array({{{"message", "Record not found"}}})}}, 404);
    if (ex.method == "DELETE") {
        d->records.erase(at);
        return ok(Json::object());
    }
    const Json body = parsedBody(ex);
    at->type = qs(body, "type");
    at->name = qs(body, "name");
    at->content = qs(body, "content");
    at->ttl = json::int64(body, "ttl", at->ttl);
    return ok(Json::object());
}

HttpAnswer FakeProvider::hostinger(const HttpExchange &ex) {
    if (ex.path == QLatin1String("/api/domains/v1/portfolio") && ex.method == "GET") {
        Json a = Json::array();
        for (const Domain &d : domains)
            a.push_back({{"id", numericId(d)}, {"domain", d.name}, {"type", "domain"}, {"status", d.status.toLower()}, {"expires_at", d.expires}});
        return jsonAnswer(a);
    }
    const QString prefix = QStringLiteral("/api/dns/v1/zones/");
    Domain *d = ex.path.startsWith(prefix) ? domain(ex.path.mid(prefix.size())) : nullptr;
    if (!d) return {404, R"({"message":"Not found"})"};
    if (ex.method == "GET") {
        Json sets = Json::array();
        for (const Record &r : d->records) {
            auto same = std::find_if(sets.begin(), sets.end(), [&](const Json &s) { return qs(s, "name") == r.name && qs(s, "type") == r.type; });
            if (same == sets.end()) {
                sets.push_back({{"name", r.name}, {"records", Json::array()}, {"ttl", r.ttl}, {"type", r.type}});
                same = sets.end() - 1;
            }
            (*same)["records"].push_back({{"content", r.content}, {"is_disabled", r.disabled}});
        }
        return jsonAnswer(sets);
    }
    const Json body = parsedBody(ex);
    if (!body.is_object()) return {422, R"({"message":"Invalid body"})"};
    if (ex.method == "DELETE") {
        for (const Json &f : body.value("filters", Json::array()))
            d->records.removeIf([&](const Record &r) { return r.name == qs(f, "name") && r.type == qs(f, "type"); });
        return {200, R"({"message":"Request accepted"})"};
    }
    const bool overwrite = json::boolean(body, "overwrite");
    for (const Json &s : body.value("zone", Json::array())) {
        const QString name = qs(s, "name"), type = qs(s, "type");
        const qint64 ttl = json::int64(s, "ttl", 14400);
        if (overwrite) d->records.removeIf([&](const Record &r) { return r.name == name && r.type == type; });
        for (const Json &c : s.value("records", Json::array())) d->records.append({QString(), type, name, qs(c, "content"), ttl});
        // A set has one TTL.
        for (Record &r : d->records)
            if (r.name == name && r.type == type) r.ttl = ttl;
    }
    return {200, R"({"message":"Request accepted"})"};
}

CloudApiEndpoints Fakes::endpoints(int limitMs) const {
    CloudApiEndpoints e;
    e.godaddy = godaddy.baseUrl();
    e.cloudflare = cloudflare.baseUrl();
    e.hostinger = hostinger.baseUrl();
    e.limitMs = limitMs;
    return e;
}

FakeProvider &Fakes::of(CloudDnsProvider kind) {
    switch (kind) {
    case CloudDnsProvider::godaddy: return godaddy;
    case CloudDnsProvider::cloudflare: return cloudflare;
    case CloudDnsProvider::hostinger: return hostinger;
    }
    return godaddy;
}

Domain sampleDomain(const QString &id, const QString &name) {
    Domain d;
    d.id = id;
    d.name = name;
    d.records = {{QStringLiteral("r1"), QStringLiteral("A"), QStringLiteral("@"), QStringLiteral("203.0.113.10"), 600},
                 {QStringLiteral("r2"), QStringLiteral("MX"), QStringLiteral("@"), QStringLiteral("mx1.mail.example"), 3600},
                 {QStringLiteral("r3"), QStringLiteral("MX"), QStringLiteral("@"), QStringLiteral("mx2.mail.example"), 3600},
                 {QStringLiteral("r4"), QStringLiteral("MX"), QStringLiteral("@"), QStringLiteral("mx3.mail.example"), 3600},
                 {QStringLiteral("r5"), QStringLiteral("TXT"), QStringLiteral("shop"), QStringLiteral("v=spf1 -all"), 1}};
    return d;
}

CloudProviderModel account(CloudDnsProvider kind, const QString &id) {
    const QString type = kind == CloudDnsProvider::godaddy      ? QStringLiteral("godaddy")
                         : kind == CloudDnsProvider::cloudflare ? QStringLiteral("cloudflare")
                                                                : QStringLiteral("hostinger");
    return {id, QStringLiteral("My ") + type, type, kind == CloudDnsProvider::godaddy ? QStringLiteral("key_abc:secret_xyz") : QStringLiteral("tok-123")};
}

} // namespace dnsfake
