// The outside half of DependencyAuditService: registry and OSV requests.
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPromise>
#include <QUrl>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/db/http_call.h"
#include "domain/services/dependency_audit/dependency_audit_service.h"
#include "platform/preferences.h"

namespace {

QByteArray depLookupEncoded(const QString &text) { return QUrl::toPercentEncoding(text); }

QFuture<HttpResponse> depLookupSend(QNetworkAccessManager *manager, const QString &url, const QByteArray &verb,
                                    const std::optional<QByteArray> &body, int timeoutMs,
                                    const QList<QPair<QByteArray, QByteArray>> &headers) {
    QNetworkRequest request(QUrl::fromEncoded(url.toUtf8(), QUrl::StrictMode));
    for (const auto &[name, value] : headers) request.setRawHeader(name, value);
    return HttpCall::send(manager, request, verb, body, timeoutMs, 0, timeoutMs);
}

// The state one fillLatest shares between its lookups.
struct LatestRun {
    DependencyList deps;
    DependencyAuditService::Progress progress;
    std::shared_ptr<QPromise<void>> promise;
    int done = 0;
    int pendingInGroup = 0;
    qsizetype next = 0;
};

// The state of one fillVulnerabilities.
struct VulnRun {
    DependencyList all;
    DependencyList targets;
    std::shared_ptr<QPromise<void>> promise;
    QList<QPair<QString, QStringList>> records; // name → ids, in the order first recorded
    QStringList ids;                           // distinct, in the order first met
    QHash<QString, Vulnerability> details;
    qsizetype chunk = 0;
    qsizetype detail = 0;
};

// Records the ids a 200 answer lists per query of the chunk; fails on a body that does not decode.
void depVulnRecord(VulnRun &run, const QByteArray &body, const DependencyList &chunk) {
    const Json doc = Json::parse(body.toStdString());
    if (!doc.is_object()) throw AppException(QStringLiteral("Jawaban OSV bukan objek JSON"));
    const auto results = doc.find("results");
    if (results == doc.end()) return;
    if (!results->is_array()) throw AppException(QStringLiteral("Jawaban OSV: \"results\" bukan list"));
    for (qsizetype i = 0; i < std::min<qsizetype>(qsizetype(results->size()), chunk.size()); ++i) {
        const Json &result = (*results)[size_t(i)];
        if (!result.is_object()) throw AppException(QStringLiteral("Jawaban OSV: hasil bukan objek"));
        const auto vulns = result.find("vulns");
        if (vulns == result.end()) continue;
        if (!vulns->is_array()) throw AppException(QStringLiteral("Jawaban OSV: \"vulns\" bukan list"));
        if (vulns->empty()) continue;
        QStringList ids;
        for (const Json &v : *vulns) ids << json::str(v, "id");
        const QString name = chunk[i]->name;
        const auto rec = std::find_if(run.records.begin(), run.records.end(), [&](const auto &x) { return x.first == name; });
        if (rec != run.records.end())
            rec->second = ids;
        else
            run.records << qMakePair(name, ids);
    }
}

} // namespace

DependencyAuditEndpoints DependencyAuditEndpoints::fromSettings() {
    DependencyAuditEndpoints e;
    Preferences &p = Preferences::instance();
    auto setting = [&p](const char *key, QString &field) {
        const QString value = p.getString(QString::fromLatin1(key), QString()).trimmed();
        if (!value.isEmpty()) field = value.endsWith(u'/') ? value.chopped(1) : value;
    };
    setting("dep_audit_npm_url", e.npm);
    setting("dep_audit_packagist_url", e.packagist);
    setting("dep_audit_pub_url", e.pub);
    setting("dep_audit_osv_url", e.osv);
    setting("dep_audit_osv_web_url", e.osvWeb);
    setting("dep_audit_github_advisories_url", e.githubAdvisories);
    return e;
}

DependencyAuditService::DependencyAuditService(DependencyAuditEndpoints endpoints)
    : m_endpoints(std::move(endpoints)),
      m_manager(new QNetworkAccessManager, [](QNetworkAccessManager *m) { m->deleteLater(); }) {}

DependencyAuditService::~DependencyAuditService() = default;

QString DependencyAuditService::registryUrl(const QString &name, PkgEcosystem ecosystem) const {
    switch (ecosystem) {
    case PkgEcosystem::npm: return m_endpoints.npm + u'/' + QString::fromLatin1(depLookupEncoded(name));
    case PkgEcosystem::pub: return m_endpoints.pub + QStringLiteral("/api/packages/") + QString::fromLatin1(depLookupEncoded(name));
    case PkgEcosystem::composer: {
        const qsizetype slash = name.indexOf(u'/');
        const QString vendor = slash < 0 ? name : name.left(slash);
        const QString package = slash < 0 ? QString() : name.mid(slash + 1);
        return m_endpoints.packagist + QStringLiteral("/p2/") + QString::fromLatin1(depLookupEncoded(vendor)) + u'/' +
               QString::fromLatin1(depLookupEncoded(package)) + QStringLiteral(".json");
    }
    }
    return {};
}

QFuture<QString> DependencyAuditService::latestVersion(const QString &name, PkgEcosystem ecosystem) {
    QList<QPair<QByteArray, QByteArray>> headers;
    if (ecosystem == PkgEcosystem::npm) headers << qMakePair(QByteArray("Accept"), QByteArray("application/vnd.npm.install-v1+json"));
    auto manager = m_manager; // kept alive until the answer
    return depLookupSend(manager.get(), registryUrl(name, ecosystem), "GET", std::nullopt, m_endpoints.timeoutMs, headers)
        .then([manager, name, ecosystem](const HttpResponse &r) {
            if (r.status != 200) return QString();
            return latestFromAnswer(r.body, name, ecosystem);
        });
}

QFuture<void> DependencyAuditService::fillLatest(const DependencyList &deps, Progress progress) {
    auto run = std::make_shared<LatestRun>();
    run->deps = deps;
    run->progress = std::move(progress);
    run->promise = async::startedPromise<void>();
    QFuture<void> future = run->promise->future();
    // Starts the next group of 8 once the last lookup of the current one has ended.
    // A copy shares the manager and outlives this object when the caller drops it early.
    auto self = std::make_shared<DependencyAuditService>(*this);
    // Starts the next group of 8 once the last lookup of the current one has ended. The steps
    // hold themselves weakly; the pending lookups hold them.
    auto startGroup = std::make_shared<std::function<void()>>();
    *startGroup = [self, run, weak = std::weak_ptr<std::function<void()>>(startGroup)] {
        // A cancelled call starts no further group.
        if (run->next >= run->deps.size() || run->promise->isCanceled()) return run->promise->finish();
        const auto strong = weak.lock();
        const qsizetype end = std::min<qsizetype>(run->next + kLookupGroup, run->deps.size());
        run->pendingInGroup = int(end - run->next);
        const qsizetype begin = run->next;
        run->next = end;
        for (qsizetype i = begin; i < end; ++i) {
            const DependencyPtr dep = run->deps[i];
            QFuture<QString> lookup;
            try {
                lookup = self->latestVersion(dep->name, dep->ecosystem);
            } catch (const std::exception &e) {
                lookup = async::failed<QString>(displayMessage(e));
            }
            async::ended(lookup).then([run, strong, dep, lookup] {
                try {
                    dep->latest = async::take(lookup);
                } catch (const std::exception &) {
                    dep->latest.clear();
                }
                ++run->done;
                if (run->progress) run->progress(run->done, int(run->deps.size()));
                if (--run->pendingInGroup == 0) (*strong)();
            });
        }
    };
    (*startGroup)();
    return future;
}

QFuture<std::optional<Vulnerability>> DependencyAuditService::_vulnDetail(const QString &id) {
    auto manager = m_manager;
    const QFuture<HttpResponse> call =
        depLookupSend(manager.get(), m_endpoints.osv + QStringLiteral("/v1/vulns/") + QString::fromLatin1(depLookupEncoded(id)),
                      "GET", std::nullopt, m_endpoints.timeoutMs, {});
    return async::ended(call).then([manager, call, id]() -> std::optional<Vulnerability> {
        try {
            const HttpResponse r = async::take(call);
            if (r.status != 200) return std::nullopt;
            return vulnFromAnswer(id, r.body);
        } catch (const std::exception &) {
            return std::nullopt;
        }
    });
}

QFuture<void> DependencyAuditService::fillVulnerabilities(const DependencyList &deps) {
    auto run = std::make_shared<VulnRun>();
    run->all = deps;
    for (const auto &d : deps)
        if (!d->installed.isEmpty()) run->targets << d;
    run->promise = async::startedPromise<void>();
    QFuture<void> future = run->promise->future();
    if (run->targets.isEmpty()) {
        run->promise->finish();
        return future;
    }
    auto fail = [run](const QString &message) {
        run->promise->setException(AppException(message));
        run->promise->finish();
    };
    // The end: every dependency with a record gets its list, strongest first.
    auto assign = [run] {
        for (const auto &d : run->all) {
            const auto rec = std::find_if(run->records.begin(), run->records.end(), [&](const auto &r) { return r.first == d->name; });
            if (rec == run->records.end()) continue;
            QList<Vulnerability> list;
            for (const QString &id : rec->second) {
                Vulnerability v = run->details.value(id);
                if (!run->details.contains(id)) {
                    v = Vulnerability{id, QStringLiteral("Detail tidak terbaca"), QString(), QString()};
                }
                list << v;
            }
            std::stable_sort(list.begin(), list.end(), [](const Vulnerability &a, const Vulnerability &b) { return a.rank() > b.rank(); });
            d->vulns = list;
        }
        run->promise->finish();
    };
    auto self = std::make_shared<DependencyAuditService>(*this);
    // One detail after the other, then the lists; each step holds itself weakly and the
    // pending request holds it.
    auto nextDetail = std::make_shared<std::function<void()>>();
    *nextDetail = [self, run, assign, weak = std::weak_ptr<std::function<void()>>(nextDetail)] {
        if (run->promise->isCanceled()) return run->promise->finish();
        if (run->detail >= std::min<qsizetype>(run->ids.size(), kMaxDetails)) return assign();
        const QString id = run->ids[run->detail++];
        self->_vulnDetail(id).then([run, strong = weak.lock(), id](const std::optional<Vulnerability> &v) {
            if (v) run->details.insert(id, *v);
            (*strong)();
        });
    };
    auto nextChunk = std::make_shared<std::function<void()>>();
    *nextChunk = [self, run, nextDetail, fail, weak = std::weak_ptr<std::function<void()>>(nextChunk)] {
        if (run->promise->isCanceled()) return run->promise->finish();
        const qsizetype start = run->chunk * kBatchSize;
        if (start >= run->targets.size()) {
            if (run->records.isEmpty()) return run->promise->finish();
            for (const auto &rec : run->records)
                for (const QString &id : rec.second)
                    if (!id.isEmpty() && !run->ids.contains(id)) run->ids << id;
            return (*nextDetail)();
        }
        ++run->chunk;
        const DependencyList chunk = run->targets.mid(start, kBatchSize);
        Json queries = Json::array();
        for (const auto &d : chunk)
            queries.push_back(Json{{"version", d->installed.toStdString()},
                                   {"package", Json{{"name", d->name.toStdString()},
                                                    {"ecosystem", PkgEcosystemX::osvEcosystem(d->ecosystem).toStdString()}}}});
        const QByteArray body = QByteArray::fromStdString(Json{{"queries", queries}}.dump());
        const QFuture<HttpResponse> call =
            depLookupSend(self->m_manager.get(), self->m_endpoints.osv + QStringLiteral("/v1/querybatch"), "POST", body,
                          self->m_endpoints.timeoutMs, {qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))});
        async::ended(call).then([run, strong = weak.lock(), fail, call, chunk] {
            HttpResponse r;
            try {
                r = async::take(call);
                if (r.status == 200) depVulnRecord(*run, r.body, chunk);
            } catch (const std::exception &e) {
                return fail(displayMessage(e));
            }
            (*strong)();
        });
    };
    (*nextChunk)();
    return future;
}
