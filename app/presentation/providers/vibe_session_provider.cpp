#include "presentation/providers/vibe_session_provider.h"

#include <QPointer>
#include <algorithm>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"

VibeSessionProvider::VibeSessionProvider()
    : m_store({.key = QString::fromLatin1(kKey), .storeName = QStringLiteral("VibeSessionProvider")},
              [](const VibeSessionProfile &p) { return p.toJson(); }, &VibeSessionProfile::fromJson) {
    (void)load();
}

VibeSessionProvider::~VibeSessionProvider() = default;

QFuture<void> VibeSessionProvider::load() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_store.load().then(this, [this, promise](const StoredListLoad<VibeSessionProfile> &loaded) {
        m_gate.open();
        if (loaded.state == StoredListState::Unreadable) {
            promise->setException(std::make_exception_ptr(
                AppException(QStringLiteral("vibe_session_profiles could not be read; kept under ") + loaded.backupKey)));
            promise->finish();
            return;
        }
        // Absent: none stored (a restore's clearing), so none shown.
        QList<VibeProfileRef> list;
        for (const auto &p : loaded.items) list << std::make_shared<VibeSessionProfile>(p);
        m_profiles = list;
        m_loaded = true;
        notifyListeners();
        promise->finish();
    });
    return promise->future();
}

QList<VibeProfileRef> VibeSessionProvider::profiles() const {
    QList<VibeProfileRef> out = m_profiles;
    std::stable_sort(out.begin(), out.end(), [](const VibeProfileRef &a, const VibeProfileRef &b) {
        const qint64 ta = a->lastUsedAt ? a->lastUsedAt->toMSecsSinceEpoch() : 0;
        const qint64 tb = b->lastUsedAt ? b->lastUsedAt->toMSecsSinceEpoch() : 0;
        if (ta != tb) return ta > tb;
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        return a->alias.toLower() < b->alias.toLower();
    });
    return out;
}

VibeProfileRef VibeSessionProvider::find(const QString &id) const {
    for (const auto &p : m_profiles)
        if (p->id == id) return p;
    return nullptr;
}

QFuture<void> VibeSessionProvider::saveThenNotify() {
    QList<VibeSessionProfile> snapshot;
    for (const auto &p : std::as_const(m_profiles)) snapshot << *p;
    QPointer<VibeSessionProvider> self(this);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QFuture<void> saved = m_store.save(snapshot);
    async::ended(saved).then(this, [self, saved, promise] {
        try {
            async::take(saved);
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        if (self) self->notifyListeners();
        promise->finish();
    });
    return promise->future();
}

QFuture<void> VibeSessionProvider::add(VibeProfileRef profile) {
    return m_gate.run<void>(this, [this, profile] {
        m_profiles.append(profile);
        return saveThenNotify();
    });
}

QFuture<void> VibeSessionProvider::update(VibeProfileRef profile) {
    return m_gate.run<void>(this, [this, profile] {
        for (auto &p : m_profiles) {
            if (p->id == profile->id) {
                p = profile;
                return saveThenNotify();
            }
        }
        return async::ready();
    });
}

QFuture<void> VibeSessionProvider::remove(const QString &id) {
    return m_gate.run<void>(this, [this, id] {
        m_profiles.removeIf([&](const VibeProfileRef &p) { return p->id == id; });
        return saveThenNotify();
    });
}

QFuture<void> VibeSessionProvider::markUsed(const QString &id) {
    return m_gate.run<void>(this, [this, id] {
        const VibeProfileRef p = find(id);
        if (!p) return async::ready();
        ++p->usageCount;
        const QDateTime now = QDateTime::currentDateTime();
        p->lastUsedAt = now;
        p->lastUsedMicros = 0;
        return saveThenNotify();
    });
}
