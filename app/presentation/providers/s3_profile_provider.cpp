#include "presentation/providers/s3_profile_provider.h"

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "domain/services/security/secure_store.h"
#include "presentation/providers/notify_after_save.h"

S3ProfileProvider::S3ProfileProvider()
    : m_store({.key = QString::fromLatin1(kStoreKey),
               .storeName = QStringLiteral("S3ProfileProvider"),
               .protect = true,
               .format = StoredListFormat::JsonArrayText,
               .keepGoodElements = false,
               .revealFailedLog = QStringLiteral("S3ProfileProvider: profil tidak bisa didekripsi — ")},
              [](const S3Profile &p) { return p.toJson(); }, &S3Profile::fromJson) {
    load();
}

S3ProfileProvider::~S3ProfileProvider() = default;

QFuture<void> S3ProfileProvider::load() {
    if (m_loadStarted) return m_gate.whenOpen();
    m_loadStarted = true;
    m_store.load().then(this, [this](const StoredListLoad<S3Profile> &result) {
        if (result.state == StoredListState::Loaded) {
            m_profiles = result.items;
        } else if (result.state == StoredListState::Unreadable && !result.wasProtected) {
            // A protected list that does not open was logged by the reveal already.
            qDebug().noquote() << QStringLiteral("S3ProfileProvider: JSON rusak — ") +
                                      QStringLiteral("the stored list is kept under ") + result.backupKey;
        }
        notifyListeners();
        m_gate.open();
    });
    return m_gate.whenOpen();
}

QFuture<void> S3ProfileProvider::_save() {
    const QFuture<void> written = m_store.save(m_profiles);
    auto promise = async::startedPromise();
    async::ended(written).then(this, [written, promise] {
        try {
            QFuture<void>(written).waitForFinished();
        } catch (const SecureStoreException &) {
            // Nothing was written: the list is never at rest in clear.
            promise->setException(SecureStoreException(AppStrings::of(QStringLiteral("os_profiles_not_protected"))));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return StoreSaves::notifyAfter(promise->future(), this, [this] { notifyListeners(); });
}

QFuture<void> S3ProfileProvider::add(S3Profile profile) {
    return m_gate.run<void>(this, [this, profile] {
        m_profiles << profile;
        return _save();
    });
}

QFuture<void> S3ProfileProvider::update(S3Profile profile) {
    return m_gate.run<void>(this, [this, profile] {
        for (S3Profile &p : m_profiles)
            if (p.id == profile.id) {
                p = profile;
                return _save();
            }
        return async::ready();
    });
}

QFuture<void> S3ProfileProvider::remove(const QString &id) {
    return m_gate.run<void>(this, [this, id] {
        m_profiles.removeIf([&id](const S3Profile &p) { return p.id == id; });
        return _save();
    });
}
