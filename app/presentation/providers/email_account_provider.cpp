#include "presentation/providers/email_account_provider.h"

#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "domain/services/security/secure_store.h"

EmailAccountProvider::EmailAccountProvider()
    : m_store({.key = QString::fromLatin1(kStoreKey),
               .storeName = QStringLiteral("EmailAccountProvider"),
               .protect = true,
               .format = StoredListFormat::JsonArrayText,
               .keepGoodElements = false,
               .revealFailedLog = QStringLiteral("EmailAccountProvider: akun email tidak bisa didekripsi — ")},
              [](const EmailAccount &a) { return a.toJson(); }, &EmailAccount::fromJson) {
    load();
}

EmailAccountProvider::~EmailAccountProvider() = default;

QFuture<void> EmailAccountProvider::load() {
    if (m_loadStarted) return m_gate.whenOpen();
    m_loadStarted = true;
    m_store.load().then(this, [this](const StoredListLoad<EmailAccount> &result) {
        if (result.state == StoredListState::Loaded) {
            m_accounts = result.items;
        } else if (result.state == StoredListState::Unreadable && !result.wasProtected) {
            qDebug().noquote() << QStringLiteral("EmailAccountProvider: the stored list is unreadable; kept under ") +
                                      result.backupKey;
        }
        notifyListeners();
        m_gate.open();
    });
    return m_gate.whenOpen();
}

QFuture<void> EmailAccountProvider::reload() {
    auto promise = async::startedPromise<void>();
    load().then(this, [this, promise] {
        m_store.load().then(this, [this, promise](const StoredListLoad<EmailAccount> &result) {
            m_accounts = result.state == StoredListState::Loaded ? result.items : QList<EmailAccount>{};
            notifyListeners();
            promise->finish();
        });
    });
    return promise->future();
}

QList<EmailAccount> EmailAccountProvider::accounts() const {
    QList<EmailAccount> list = m_accounts;
    const auto used = [](const EmailAccount &a) { return a.lastUsedAt ? a.lastUsedAt->toMSecsSinceEpoch() : qint64(0); };
    std::stable_sort(list.begin(), list.end(), [&used](const EmailAccount &a, const EmailAccount &b) {
        if (used(a) != used(b)) return used(a) > used(b);
        if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
        return a.alias.toLower() < b.alias.toLower();
    });
    return list;
}

QFuture<void> EmailAccountProvider::_save() {
    const QFuture<void> written = m_store.save(m_accounts);
    auto promise = async::startedPromise();
    async::ended(written).then(this, [this, written, promise] {
        try {
            QFuture<void>(written).waitForFinished();
            notifyListeners();
        } catch (const SecureStoreException &) {
            // Nothing was written: the accounts are never at rest in clear.
            promise->setException(SecureStoreException(AppStrings::of(QStringLiteral("emailacc_not_protected"))));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return promise->future();
}

QFuture<void> EmailAccountProvider::add(EmailAccount account) {
    return m_gate.run<void>(this, [this, account] {
        m_accounts << account;
        return _save();
    });
}

QFuture<void> EmailAccountProvider::update(EmailAccount account) {
    return m_gate.run<void>(this, [this, account] {
        for (EmailAccount &a : m_accounts)
            if (a.id == account.id) {
                a = account;
                return _save();
            }
        return async::ready();
    });
}

QFuture<void> EmailAccountProvider::remove(const QString &id) {
    return m_gate.run<void>(this, [this, id] {
        m_accounts.removeIf([&id](const EmailAccount &a) { return a.id == id; });
        return _save();
    });
}

QFuture<void> EmailAccountProvider::markUsed(const QString &id) {
    return m_gate.run<void>(this, [this, id] {
        for (EmailAccount &a : m_accounts)
            if (a.id == id) {
                ++a.usageCount;
                a.lastUsedAt = QDateTime::currentDateTime();
                return _save();
            }
        return async::ready();
    });
}
