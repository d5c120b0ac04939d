// What GoDaddy, Cloudflare and Hostinger answer, and the stored account elements: a reader
// either fails with AppException or gives its list. For a record list that reads, one record
// is chosen and the record-set bodies of its edit and delete must keep every other record of
// its set as listed.
#include "domain/services/cloud_dns/cloud_dns_answers.h"
#include "fuzz_input.h"

namespace {

constexpr CloudDnsProvider kProviders[] = {CloudDnsProvider::godaddy, CloudDnsProvider::cloudflare, CloudDnsProvider::hostinger};

Json bodyOf(const DnsRequest &r) {
    fuzz::require(r.body.has_value());
    const Json j = Json::parse(r.body->constBegin(), r.body->constEnd(), nullptr, false);
    fuzz::require(!j.is_discarded());
    return j;
}

Json goDaddyShape(const DnsEntry &e) {
    Json o = Json::object();
    o["data"] = e.content;
    o["name"] = e.name;
    o["ttl"] = e.ttl;
    o["type"] = e.type;
    return o;
}

QStringList hostingerContents(const Json &body) {
    QStringList out;
    for (const Json &r : body.at("zone").at(0).at("records")) out << QString::fromStdString(r.at("content").get<std::string>());
    return out;
}

void checkRecordSets(const QList<DnsEntry> &listed, uint8_t pick) {
    if (listed.isEmpty()) return;
    const DnsEntry chosen = listed[pick % listed.size()];
    const QList<DnsEntry> set = CloudDnsRules::recordSetOf(chosen, listed);
    const qsizetype at = set.indexOf(chosen);
    fuzz::require(at >= 0);
    QList<DnsEntry> rest = set;
    rest.removeAt(at);
    const DomainItem domain{QStringLiteral("1"), QStringLiteral("example.com"), QString(), QString()};
    const QString changed = chosen.content + QStringLiteral("-changed");

    // GoDaddy: the PUT of the set keeps the others, in order.
    const QList<DnsRequest> gdEdit = CloudDnsRules::edit(CloudDnsProvider::godaddy, domain, chosen, listed, changed, chosen.name, 300);
    fuzz::require(gdEdit.size() == 1 && gdEdit[0].method == "PUT");
    const Json gdEditBody = bodyOf(gdEdit[0]);
    fuzz::require(gdEditBody.size() == size_t(set.size()));
    for (qsizetype i = 0; i < set.size(); ++i)
        if (i != at) fuzz::require(gdEditBody.at(size_t(i)) == goDaddyShape(set[i]));
    const QList<DnsRequest> gdRemove = CloudDnsRules::remove(CloudDnsProvider::godaddy, domain, chosen, listed);
    fuzz::require(gdRemove.size() == 1);
    if (rest.isEmpty()) {
        fuzz::require(gdRemove[0].method == "DELETE" && !gdRemove[0].body);
    } else {
        const Json gdRemoveBody = bodyOf(gdRemove[0]);
        fuzz::require(gdRemoveBody.size() == size_t(rest.size()));
        for (qsizetype i = 0; i < rest.size(); ++i) fuzz::require(gdRemoveBody.at(size_t(i)) == goDaddyShape(rest[i]));
    }

    // Hostinger: the overwrite carries the whole set.
    QStringList expected;
    for (qsizetype i = 0; i < set.size(); ++i) expected << (i == at ? changed : set[i].content);
    const QList<DnsRequest> hoEdit = CloudDnsRules::edit(CloudDnsProvider::hostinger, domain, chosen, listed, changed, QStringLiteral("x"), 300);
    fuzz::require(hoEdit.size() == 1 && hostingerContents(bodyOf(hoEdit[0])) == expected);
    const QList<DnsRequest> hoRemove = CloudDnsRules::remove(CloudDnsProvider::hostinger, domain, chosen, listed);
    fuzz::require(hoRemove.size() == 1);
    if (rest.isEmpty()) {
        fuzz::require(hoRemove[0].method == "DELETE" && bodyOf(hoRemove[0]).contains("filters"));
    } else {
        QStringList kept;
        for (const DnsEntry &e : rest) kept << e.content;
        fuzz::require(hostingerContents(bodyOf(hoRemove[0])) == kept);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QByteArray body = fuzz::bytesOf(data, size);
    const int status = (selector & 0x40) ? 400 : 200;
    for (CloudDnsProvider p : kProviders) {
        const DnsAnswer answer{status, body};
        try {
            for (const DomainItem &d : CloudDnsRules::domains(p, answer)) fuzz::require(d.expires.size() <= 10);
        } catch (const AppException &) {
        }
        try {
            checkRecordSets(CloudDnsRules::records(p, answer), selector);
        } catch (const AppException &) {
        }
        try {
            CloudDnsRules::checkChange(p, answer, selector & 1);
        } catch (const AppException &e) {
            fuzz::require(!e.message().isEmpty());
        }
    }
    if (const auto account = CloudDnsRules::readStoredAccount(fuzz::textOf(data, size)))
        fuzz::require(CloudDnsRules::readStoredAccount(CloudDnsRules::storedAccountText(*account)) == account);
    return 0;
}
