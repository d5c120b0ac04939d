#include "presentation/providers/git_account_provider.h"

#include <functional>
#include <memory>

#include "core/utils/async.h"
#include "core/utils/log.h"
#include "domain/services/security/secure_store.h"
#include "presentation/providers/notify_after_save.h"

namespace {

// The value of an ended future: its failure rethrown, a cancelled one failing as such. (A
// failed future also reports isCanceled(), so that alone cannot tell the two apart.)
template <typename T> T endedValue(const QFuture<T> &future) {
    if (future.resultCount() > 0) return future.result();
    QFuture<T>(future).waitForFinished(); // rethrows a failure
    throw AppException(QStringLiteral("cancelled"));
}

using TokenStep = std::function<QFuture<QString>(const QString &)>;

struct TokenWalk {
    QList<GitAccount> accounts;
    TokenStep step;
    std::shared_ptr<QPromise<QList<GitAccount>>> promise;
};

// One account after the other, so a failure stops the walk and nothing half-done escapes.
void walkFrom(QObject *context, std::shared_ptr<TokenWalk> walk, int i) {
    if (i == walk->accounts.size()) {
        walk->promise->addResult(walk->accounts);
        walk->promise->finish();
        return;
    }
    const QFuture<QString> done = walk->step(walk->accounts[i].token());
    async::ended(done).then(context, [context, walk, i, done] {
        try {
            walk->accounts[i] = walk->accounts[i].withToken(endedValue(done));
        } catch (...) {
            walk->promise->setException(std::current_exception());
            walk->promise->finish();
            return;
        }
        walkFrom(context, walk, i + 1);
    });
}

// Every account with its token replaced by what step gives for it; fails on the first failure.
QFuture<QList<GitAccount>> withTokens(QObject *context, const QList<GitAccount> &accounts, TokenStep step) {
    auto walk = std::make_shared<TokenWalk>(TokenWalk{accounts, std::move(step), async::startedPromise<QList<GitAccount>>()});
    walkFrom(context, walk, 0);
    return walk->promise->future();
}

} // namespace

GitAccountProvider::GitAccountProvider()
    : m_store({.key = QString::fromLatin1(kStoreKey),
               .storeName = QStringLiteral("GitAccountProvider"),
               .format = StoredListFormat::TextPerItem,
               .keepGoodElements = false},
              [](const GitAccount &a) { return a.toJson(); }, &GitAccount::fromJson),
      m_saves() {
    load();
}

GitAccountProvider::~GitAccountProvider() = default;

QFuture<void> GitAccountProvider::load() {
    if (m_loadStarted) return m_gate.whenOpen();
    m_loadStarted = true;
    auto reveal = [this](QList<GitAccount> items) {
        return withTokens(this, items, [this](const QString &token) {
            if (SecureStore::isProtected(token)) return SecureStore::reveal(token);
            if (!token.isEmpty()) m_plainTokenRead = true;
            return async::ready(token);
        });
    };
    m_store.load(reveal).then(this, [this](const StoredListLoad<GitAccount> &result) {
        if (result.state == StoredListState::Loaded) {
            m_accounts = result.items;
        } else if (result.state == StoredListState::Unreadable) {
            wfLog("GitAccountProvider") << "stored accounts could not be read; none loaded, kept under" << result.backupKey;
            m_plainTokenRead = false;
        }
        notifyListeners();
        // Once per load, ahead of any change that waited for it.
        if (m_plainTokenRead)
            save().onFailed(this, [](const std::exception &e) {
                wfLog("GitAccountProvider") << "plain tokens stay until a later save:" << displayMessage(e);
            });
        m_gate.open();
    });
    return m_gate.whenOpen();
}

QFuture<void> GitAccountProvider::add(GitAccount account) {
    return m_gate.run<void>(this, [this, account] {
        m_accounts << account;
        return saveThenNotify();
    });
}

QFuture<void> GitAccountProvider::remove(const QString &id) {
    return m_gate.run<void>(this, [this, id] {
        m_accounts.removeIf([&id](const GitAccount &a) { return a.id() == id; });
        return saveThenNotify();
    });
}

QFuture<void> GitAccountProvider::saveThenNotify() {
    return StoreSaves::notifyAfter(save(), this, [this] { notifyListeners(); });
}

// Each save protects the tokens of the list as it is now (StoreSaves::Turns keeps the order).
QFuture<void> GitAccountProvider::save() {
    const QList<GitAccount> snapshot = m_accounts;
    return m_saves.save<QList<GitAccount>>(
        this, [this, snapshot] { return withTokens(this, snapshot, &SecureStore::protect); },
        [this](const QList<GitAccount> &sealed) { return m_store.save(sealed); });
}

QFuture<void> GitAccountProvider::whenSaved() {
    auto promise = async::startedPromise();
    m_gate.whenOpen().then(this, [this, promise] {
        m_saves.whenSaved(this, [this] { return m_store.whenIdle(); }).then(this, [promise] { promise->finish(); });
    });
    return promise->future();
}
