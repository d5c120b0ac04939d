#include "domain/services/cloud_dns/cloud_dns_answers.h"

#include "core/utils/app_exception.h"
#include "core/utils/json.h"

Json CloudProviderModel::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["type"] = type;
    j["apiKey"] = apiKey;
    return j;
}

CloudProviderModel CloudProviderModel::fromJson(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("an account is not a JSON object"));
    auto text = [&j](const char *key) {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_string())
            throw AppException(QStringLiteral("an account without the text \"%1\"").arg(QLatin1String(key)));
        return QString::fromStdString(it->get<std::string>());
    };
    CloudProviderModel m;
    m.id = text("id");
    m.name = text("name");
    m.type = text("type");
    m.apiKey = text("apiKey");
    return m;
}

std::optional<QString> CloudDns::authorization(const QString &type, const QString &apiKey) {
    if (type == QLatin1String("godaddy")) return QStringLiteral("sso-key ") + apiKey;
    if (type == QLatin1String("cloudflare") || type == QLatin1String("hostinger")) return QStringLiteral("Bearer ") + apiKey;
    return std::nullopt;
}

namespace {

using DnsHeaders = QList<QPair<QByteArray, QByteArray>>;

const QByteArray kDnsJsonType = "application/json";

QByteArray dnsBodyBytes(const Json &j) { return QByteArray::fromStdString(j.dump()); }

DnsHeaders dnsProviderHeaders(CloudDnsProvider p, bool withBody) {
    switch (p) {
    case CloudDnsProvider::godaddy:
        return withBody ? DnsHeaders{{"Content-Type", kDnsJsonType}} : DnsHeaders{{"Accept", kDnsJsonType}};
    case CloudDnsProvider::cloudflare:
        return DnsHeaders{{"Content-Type", kDnsJsonType}}; // every request, the GETs too
    case CloudDnsProvider::hostinger:
        return withBody ? DnsHeaders{{"Content-Type", kDnsJsonType}, {"Accept", kDnsJsonType}} : DnsHeaders{{"Accept", kDnsJsonType}};
    }
    return {};
}

DnsRequest dnsRequest(CloudDnsProvider p, const char *method, const QString &path, std::optional<Json> body = std::nullopt) {
    DnsRequest r;
    r.method = method;
    r.path = path;
    r.headers = dnsProviderHeaders(p, body.has_value());
    if (body) r.body = dnsBodyBytes(*body);
    return r;
}

QString goDaddySetPath(const DomainItem &d, const QString &type, const QString &name) {
    return QStringLiteral("/v1/domains/") + d.name + QStringLiteral("/records/") + type + QLatin1Char('/') + name;
}
QString hostingerZonePath(const DomainItem &d) { return QStringLiteral("/api/dns/v1/zones/") + d.name; }
QString cloudflareRecordsPath(const DomainItem &d) { return QStringLiteral("/client/v4/zones/") + d.id + QStringLiteral("/dns_records"); }

Json goDaddyRecord(const QString &content, const QString &name, qint64 ttl, const QString &type) {
    Json o = Json::object();
    o["data"] = content;
    o["name"] = name;
    o["ttl"] = ttl;
    o["type"] = type;
    return o;
}

Json hostingerZoneBody(bool overwrite, const QString &name, const QString &type, qint64 ttl, const QStringList &contents) {
    Json records = Json::array();
    for (const QString &c : contents) {
        Json r = Json::object();
        r["content"] = c;
        records.push_back(std::move(r));
    }
    Json set = Json::object();
    set["name"] = name;
    set["type"] = type;
    set["ttl"] = ttl;
    set["records"] = std::move(records);
    Json body = Json::object();
    body["overwrite"] = overwrite;
    body["zone"] = Json::array({std::move(set)});
    return body;
}

Json cloudflareRecord(const QString &type, const QString &name, const QString &content, qint64 ttl) {
    Json o = Json::object();
    o["type"] = type;
    o["name"] = name;
    o["content"] = content;
    o["ttl"] = ttl;
    return o;
}

// The set without its first record equal to the entry.
QList<DnsEntry> dnsSetWithout(QList<DnsEntry> set, const DnsEntry &entry) {
    const qsizetype at = set.indexOf(entry);
    if (at >= 0) set.removeAt(at);
    return set;
}

Json dnsParsedAnswer(CloudDnsProvider p, const DnsAnswer &a) {
    Json j = Json::parse(a.body.constBegin(), a.body.constEnd(), nullptr, false);
    if (j.is_discarded())
        throw AppException(CloudDnsRules::serviceName(p) + QStringLiteral(" %1: the answer is not JSON").arg(a.status));
    return j;
}

[[noreturn]] void dnsShapeFault(CloudDnsProvider p, const QString &what) {
    throw AppException(CloudDnsRules::serviceName(p) + QStringLiteral(": ") + what);
}

const Json *dnsMember(const Json &o, const char *key) {
    const auto it = o.find(key);
    return it == o.end() || it->is_null() ? nullptr : &*it;
}

// A text dnsMember; absent or null gives nothing, another type is a shape fault.
std::optional<QString> dnsTextMember(CloudDnsProvider p, const Json &o, const char *key) {
    const Json *v = dnsMember(o, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) dnsShapeFault(p, QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
    return QString::fromStdString(v->get<std::string>());
}

QString dnsRequiredMember(CloudDnsProvider p, const Json &o, const char *key, const char *what) {
    const auto v = dnsTextMember(p, o, key);
    if (!v) dnsShapeFault(p, QStringLiteral("%1 without \"%2\"").arg(QLatin1String(what), QLatin1String(key)));
    return *v;
}

// An id or date the providers give as a number or a text: decimal for a number.
std::optional<QString> dnsNumberOrText(CloudDnsProvider p, const Json &o, const char *key) {
    const Json *v = dnsMember(o, key);
    if (!v) return std::nullopt;
    if (v->is_string()) return QString::fromStdString(v->get<std::string>());
    if (v->is_number()) return QString::fromStdString(v->dump());
    dnsShapeFault(p, QStringLiteral("\"%1\" is neither a number nor a text").arg(QLatin1String(key)));
}

qint64 dnsTtlMember(CloudDnsProvider p, const Json &o) {
    const Json *v = dnsMember(o, "ttl");
    if (!v) return CloudDns::kDefaultTtl;
    if (v->is_number_integer()) return v->get<qint64>();
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (d >= -9.2e18 && d <= 9.2e18) return qint64(d);
    }
    dnsShapeFault(p, QStringLiteral("\"ttl\" is not a whole number"));
}

const Json &dnsArrayOf(CloudDnsProvider p, const Json &j) {
    if (!j.is_array()) dnsShapeFault(p, QStringLiteral("the answer is not a list"));
    return j;
}

const Json &dnsObjectOf(CloudDnsProvider p, const Json &j) {
    if (!j.is_object()) dnsShapeFault(p, QStringLiteral("a list element is not an object"));
    return j;
}

QString dnsDateOf(const std::optional<QString> &text) { return text ? text->left(10) : QStringLiteral("-"); }

// Status and body for GoDaddy and Hostinger: "<Service>[ DNS] <status>: <body>".
void dnsCheckStatus(CloudDnsProvider p, const DnsAnswer &a, bool recordList, bool acceptNoContent = false) {
    if (a.status == 200 || (acceptNoContent && a.status == 204)) return;
    throw AppException(CloudDnsRules::serviceName(p) + (recordList ? QStringLiteral(" DNS ") : QStringLiteral(" ")) +
                       QString::number(a.status) + QStringLiteral(": ") + QString::fromUtf8(a.body));
}

// Cloudflare decides by "success" alone; the answer must be an object.
Json cloudflareChecked(const DnsAnswer &a) {
    const Json j = dnsParsedAnswer(CloudDnsProvider::cloudflare, a);
    if (!j.is_object()) dnsShapeFault(CloudDnsProvider::cloudflare, QStringLiteral("the answer is not an object"));
    const Json *ok = dnsMember(j, "success");
    if (ok && ok->is_boolean() && ok->get<bool>()) return j;
    QString message = QStringLiteral("null");
    if (const Json *errors = dnsMember(j, "errors"); errors && errors->is_array() && !errors->empty() && errors->front().is_object())
        if (const Json *m = dnsMember(errors->front(), "message"))
            message = m->is_string() ? QString::fromStdString(m->get<std::string>()) : QString::fromStdString(m->dump());
    throw AppException(QStringLiteral("Cloudflare: ") + message);
}

const Json &cloudflareResult(const Json &j) {
    const Json *r = dnsMember(j, "result");
    if (!r || !r->is_array()) dnsShapeFault(CloudDnsProvider::cloudflare, QStringLiteral("\"result\" is not a list"));
    return *r;
}

} // namespace

std::optional<CloudDnsProvider> CloudDnsRules::providerOf(const QString &type) {
    if (type == QLatin1String("hostinger")) return CloudDnsProvider::hostinger;
    if (type == QLatin1String("cloudflare")) return CloudDnsProvider::cloudflare;
    if (type == QLatin1String("godaddy")) return CloudDnsProvider::godaddy;
    return std::nullopt;
}

QString CloudDnsRules::serviceName(CloudDnsProvider provider) {
    switch (provider) {
    case CloudDnsProvider::godaddy: return QStringLiteral("GoDaddy");
    case CloudDnsProvider::cloudflare: return QStringLiteral("Cloudflare");
    case CloudDnsProvider::hostinger: return QStringLiteral("Hostinger");
    }
    return {};
}

DnsRequest CloudDnsRules::listDomains(CloudDnsProvider p) {
    switch (p) {
    case CloudDnsProvider::godaddy: return dnsRequest(p, "GET", QStringLiteral("/v1/domains"));
    case CloudDnsProvider::cloudflare: return dnsRequest(p, "GET", QStringLiteral("/client/v4/zones"));
    case CloudDnsProvider::hostinger: return dnsRequest(p, "GET", QStringLiteral("/api/domains/v1/portfolio"));
    }
    return {};
}

DnsRequest CloudDnsRules::listRecords(CloudDnsProvider p, const DomainItem &d) {
    switch (p) {
    case CloudDnsProvider::godaddy: return dnsRequest(p, "GET", QStringLiteral("/v1/domains/") + d.name + QStringLiteral("/records"));
    case CloudDnsProvider::cloudflare: return dnsRequest(p, "GET", cloudflareRecordsPath(d));
    case CloudDnsProvider::hostinger: return dnsRequest(p, "GET", hostingerZonePath(d));
    }
    return {};
}

DnsRequest CloudDnsRules::add(CloudDnsProvider p, const DomainItem &d, const QString &type, const QString &name,
                              const QString &content, qint64 ttl) {
    switch (p) {
    case CloudDnsProvider::godaddy:
        return dnsRequest(p, "PATCH", goDaddySetPath(d, type, name), Json::array({goDaddyRecord(content, name, ttl, type)}));
    case CloudDnsProvider::cloudflare:
        return dnsRequest(p, "POST", cloudflareRecordsPath(d), cloudflareRecord(type, name, content, ttl));
    case CloudDnsProvider::hostinger:
        return dnsRequest(p, "PUT", hostingerZonePath(d), hostingerZoneBody(false, name, type, ttl, {content}));
    }
    return {};
}

QList<DnsEntry> CloudDnsRules::recordSetOf(const DnsEntry &entry, const QList<DnsEntry> &listed) {
    QList<DnsEntry> set;
    for (const DnsEntry &e : listed)
        if (e.type == entry.type && e.name == entry.name) set.append(e);
    if (!set.contains(entry)) set = {entry};
    return set;
}

QList<DnsRequest> CloudDnsRules::edit(CloudDnsProvider p, const DomainItem &d, const DnsEntry &entry, const QList<DnsEntry> &listed,
                                      const QString &content, const QString &name, qint64 ttl) {
    const QList<DnsEntry> set = recordSetOf(entry, listed);
    switch (p) {
    case CloudDnsProvider::godaddy: {
        const QString path = goDaddySetPath(d, entry.type, entry.name);
        if (set.size() == 1)
            return {dnsRequest(p, "PUT", path, Json::array({goDaddyRecord(content, name, ttl, entry.type)}))};
        Json records = Json::array();
        if (name == entry.name) {
            bool changed = false;
            for (const DnsEntry &e : set) {
                const bool chosen = !changed && e == entry;
                changed = changed || chosen;
                records.push_back(chosen ? goDaddyRecord(content, name, ttl, e.type) : goDaddyRecord(e.content, e.name, e.ttl, e.type));
            }
            return {dnsRequest(p, "PUT", path, std::move(records))};
        }
        // Renamed out of its set: the set keeps the others, the record moves to its new name.
        for (const DnsEntry &e : dnsSetWithout(set, entry)) records.push_back(goDaddyRecord(e.content, e.name, e.ttl, e.type));
        return {dnsRequest(p, "PUT", path, std::move(records)), add(p, d, entry.type, name, content, ttl)};
    }
    case CloudDnsProvider::cloudflare:
        if (entry.id.isEmpty())
            throw AppException(QStringLiteral("Record ID tidak tersedia untuk edit via Cloudflare. Hapus dan buat ulang."));
        return {dnsRequest(p, "PATCH", cloudflareRecordsPath(d) + QLatin1Char('/') + entry.id, cloudflareRecord(entry.type, name, content, ttl))};
    case CloudDnsProvider::hostinger: {
        // The set keeps its name and type; the name argument is not sent.
        QStringList contents;
        bool changed = false;
        for (const DnsEntry &e : set) {
            const bool chosen = !changed && e == entry;
            changed = changed || chosen;
            contents << (chosen ? content : e.content);
        }
        return {dnsRequest(p, "PUT", hostingerZonePath(d), hostingerZoneBody(true, entry.name, entry.type, ttl, contents))};
    }
    }
    return {};
}

QList<DnsRequest> CloudDnsRules::remove(CloudDnsProvider p, const DomainItem &d, const DnsEntry &entry, const QList<DnsEntry> &listed) {
    const QList<DnsEntry> rest = dnsSetWithout(recordSetOf(entry, listed), entry);
    switch (p) {
    case CloudDnsProvider::godaddy: {
        const QString path = goDaddySetPath(d, entry.type, entry.name);
        if (rest.isEmpty()) return {dnsRequest(p, "DELETE", path)};
        Json records = Json::array();
        for (const DnsEntry &e : rest) records.push_back(goDaddyRecord(e.content, e.name, e.ttl, e.type));
        return {dnsRequest(p, "PUT", path, std::move(records))};
    }
    case CloudDnsProvider::cloudflare:
        if (entry.id.isEmpty()) throw AppException(QStringLiteral("Record ID tidak tersedia. Hapus manual via Cloudflare Dashboard."));
        return {dnsRequest(p, "DELETE", cloudflareRecordsPath(d) + QLatin1Char('/') + entry.id)};
    case CloudDnsProvider::hostinger: {
        if (rest.isEmpty()) {
            Json filter = Json::object();
            filter["name"] = entry.name;
            filter["type"] = entry.type;
            Json body = Json::object();
            body["filters"] = Json::array({std::move(filter)});
            return {dnsRequest(p, "DELETE", hostingerZonePath(d), std::move(body))};
        }
        QStringList contents;
        for (const DnsEntry &e : rest) contents << e.content;
        return {dnsRequest(p, "PUT", hostingerZonePath(d), hostingerZoneBody(true, entry.name, entry.type, entry.ttl, contents))};
    }
    }
    return {};
}

QList<DomainItem> CloudDnsRules::domains(CloudDnsProvider p, const DnsAnswer &a) {
    QList<DomainItem> out;
    switch (p) {
    case CloudDnsProvider::godaddy: {
        dnsCheckStatus(p, a, false);
        const Json answerJson = dnsParsedAnswer(p, a);
        for (const Json &e : dnsArrayOf(p, answerJson)) {
            const Json &o = dnsObjectOf(p, e);
            out.append({dnsNumberOrText(p, o, "domainId").value_or(QString()), dnsTextMember(p, o, "domain").value_or(QString()),
                        dnsTextMember(p, o, "status").value_or(QString()), dnsDateOf(dnsNumberOrText(p, o, "expires"))});
        }
        break;
    }
    case CloudDnsProvider::cloudflare: {
        const Json answerJson = cloudflareChecked(a);
        for (const Json &e : cloudflareResult(answerJson)) {
            const Json &o = dnsObjectOf(p, e);
            out.append({dnsRequiredMember(p, o, "id", "a zone"), dnsRequiredMember(p, o, "name", "a zone"),
                        dnsRequiredMember(p, o, "status", "a zone"), QStringLiteral("Auto-renew")});
        }
        break;
    }
    case CloudDnsProvider::hostinger: {
        dnsCheckStatus(p, a, false);
        const Json answerJson = dnsParsedAnswer(p, a);
        for (const Json &e : dnsArrayOf(p, answerJson)) {
            const Json &o = dnsObjectOf(p, e);
            const auto name = dnsTextMember(p, o, "domain");
            if (!name) continue;
            out.append({dnsNumberOrText(p, o, "id").value_or(QString()), *name, dnsTextMember(p, o, "status").value_or(QStringLiteral("unknown")),
                        dnsDateOf(dnsNumberOrText(p, o, "expires_at"))});
        }
        break;
    }
    }
    return out;
}

QList<DnsEntry> CloudDnsRules::records(CloudDnsProvider p, const DnsAnswer &a) {
    QList<DnsEntry> out;
    switch (p) {
    case CloudDnsProvider::godaddy: {
        dnsCheckStatus(p, a, true);
        const Json answerJson = dnsParsedAnswer(p, a);
        for (const Json &e : dnsArrayOf(p, answerJson)) {
            const Json &o = dnsObjectOf(p, e);
            out.append({QString(), dnsRequiredMember(p, o, "type", "a record"), dnsRequiredMember(p, o, "name", "a record"),
                        dnsRequiredMember(p, o, "data", "a record"), dnsTtlMember(p, o)});
        }
        break;
    }
    case CloudDnsProvider::cloudflare: {
        const Json answerJson = cloudflareChecked(a);
        for (const Json &e : cloudflareResult(answerJson)) {
            const Json &o = dnsObjectOf(p, e);
            out.append({dnsTextMember(p, o, "id").value_or(QString()), dnsRequiredMember(p, o, "type", "a record"),
                        dnsRequiredMember(p, o, "name", "a record"), dnsRequiredMember(p, o, "content", "a record"), dnsTtlMember(p, o)});
        }
        break;
    }
    case CloudDnsProvider::hostinger: {
        dnsCheckStatus(p, a, true);
        const Json answerJson = dnsParsedAnswer(p, a);
        for (const Json &e : dnsArrayOf(p, answerJson)) {
            const Json &set = dnsObjectOf(p, e);
            const Json *records = dnsMember(set, "records");
            if (!records) continue;
            if (!records->is_array()) dnsShapeFault(p, QStringLiteral("\"records\" is not a list"));
            const QString type = dnsTextMember(p, set, "type").value_or(QString());
            const QString name = dnsTextMember(p, set, "name").value_or(QStringLiteral("@"));
            const qint64 ttl = dnsTtlMember(p, set);
            for (const Json &r : *records) {
                const Json &record = dnsObjectOf(p, r);
                const Json *disabled = dnsMember(record, "is_disabled");
                if (disabled && disabled->is_boolean() && disabled->get<bool>()) continue;
                out.append({QString(), type, name, dnsTextMember(p, record, "content").value_or(QString()), ttl});
            }
        }
        break;
    }
    }
    return out;
}

void CloudDnsRules::checkChange(CloudDnsProvider p, const DnsAnswer &a, bool isDelete) {
    if (p == CloudDnsProvider::cloudflare) {
        cloudflareChecked(a);
        return;
    }
    dnsCheckStatus(p, a, false, isDelete && p == CloudDnsProvider::godaddy);
}

std::optional<CloudProviderModel> CloudDnsRules::readStoredAccount(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    const Json j = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    try {
        return CloudProviderModel::fromJson(j);
    } catch (const AppException &) {
        return std::nullopt;
    }
}

QString CloudDnsRules::storedAccountText(const CloudProviderModel &account) { return QString::fromStdString(account.toJson().dump()); }
