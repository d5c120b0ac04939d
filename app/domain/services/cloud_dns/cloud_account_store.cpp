#include "domain/services/cloud_dns/cloud_account_store.h"

#include <QCoreApplication>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/utils/async.h"
#include "domain/services/cloud_dns/cloud_dns_answers.h"
#include "domain/services/security/secure_store.h"
#include "platform/preferences.h"

QList<CloudProviderModel> CloudStoredAccounts::accounts() const {
    QList<CloudProviderModel> out;
    for (const Element &e : elements)
        if (e.account) out.append(*e.account);
    return out;
}

void CloudStoredAccounts::append(const CloudProviderModel &account) { elements.append({account, QString()}); }

void CloudStoredAccounts::removeId(const QString &id) {
    elements.removeIf([&id](const Element &e) { return e.account && e.account->id == id; });
}

namespace {

// Runs `each` on the elements one after another (SecureStore works one text at a time), then
// hands the list on.
using CloudElementStep = std::function<QFuture<void>(CloudStoredAccounts::Element &)>;

QFuture<CloudStoredAccounts> cloudAccountsEach(CloudStoredAccounts list, CloudElementStep each) {
    struct Walk {
        CloudStoredAccounts list;
        CloudElementStep each;
        std::shared_ptr<QPromise<CloudStoredAccounts>> promise = async::startedPromise<CloudStoredAccounts>();
        std::function<void(qsizetype)> next;
    };
    auto w = std::make_shared<Walk>();
    w->list = std::move(list);
    w->each = std::move(each);
    w->next = [w](qsizetype i) {
        if (i >= w->list.elements.size()) {
            w->promise->addResult(w->list);
            w->promise->finish();
            w->next = nullptr;
            return;
        }
        const QFuture<void> done = w->each(w->list.elements[i]);
        async::ended(done).then(QCoreApplication::instance(), [w, i, done] {
            if (const auto error = async::errorOf(done)) {
                w->promise->setException(error);
                w->promise->finish();
                w->next = nullptr;
                return;
            }
            w->next(i + 1);
        });
    };
    auto future = w->promise->future();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [w] { w->next(0); }, Qt::QueuedConnection);
    return future;
}

// The chain of saves: each waits for the one started before it.
QFuture<void> &cloudSaveTail() {
    static QFuture<void> tail = async::ready();
    return tail;
}

} // namespace

QFuture<CloudStoredAccounts> CloudAccountStore::load() {
    CloudStoredAccounts list;
    const QStringList texts = Preferences::instance().getStringList(QString::fromLatin1(kKey)).value_or(QStringList());
    for (const QString &text : texts) {
        CloudStoredAccounts::Element e;
        e.account = CloudDnsRules::readStoredAccount(text);
        e.kept = text;
        list.elements.append(std::move(e));
    }
    return cloudAccountsEach(std::move(list), [](CloudStoredAccounts::Element &e) -> QFuture<void> {
        if (!e.account) return async::ready();
        const QFuture<QString> opened = SecureStore::reveal(e.account->apiKey);
        auto promise = async::startedPromise<void>();
        async::ended(opened).then(QCoreApplication::instance(), [promise, opened, &e] {
            try {
                e.account->apiKey = async::take(opened);
                e.kept.clear();
            } catch (...) {
                e.account.reset(); // kept as stored, not shown
            }
            promise->finish();
        });
        return promise->future();
    });
}

QFuture<void> CloudAccountStore::save(const CloudStoredAccounts &accounts) {
    auto written = async::startedPromise<void>(); // what the caller sees
    auto link = async::startedPromise<void>();    // what the next save waits for
    const QFuture<void> before = cloudSaveTail();
    cloudSaveTail() = link->future();
    async::ended(before).then(QCoreApplication::instance(), [accounts, written, link] {
        const QFuture<CloudStoredAccounts> sealed = cloudAccountsEach(accounts, [](CloudStoredAccounts::Element &e) -> QFuture<void> {
            if (!e.account) return async::ready();
            const QFuture<QString> protectedKey = SecureStore::protect(e.account->apiKey);
            auto promise = async::startedPromise<void>();
            async::ended(protectedKey).then(QCoreApplication::instance(), [promise, protectedKey, &e] {
                try {
                    CloudProviderModel stored = *e.account;
                    stored.apiKey = async::take(protectedKey);
                    e.kept = CloudDnsRules::storedAccountText(stored);
                } catch (...) {
                    promise->setException(std::current_exception());
                }
                promise->finish();
            });
            return promise->future();
        });
        async::ended(sealed).then(QCoreApplication::instance(), [sealed, written, link] {
            if (const auto error = async::errorOf(sealed)) {
                written->setException(error);
            } else {
                QStringList texts;
                for (const auto &e : sealed.result().elements) texts << e.kept;
                Preferences::instance().setStringList(QString::fromLatin1(CloudAccountStore::kKey), texts);
            }
            written->finish();
            link->finish();
        });
    });
    return written->future();
}
