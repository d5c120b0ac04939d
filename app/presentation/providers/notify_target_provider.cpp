#include "presentation/providers/notify_target_provider.h"

#include <algorithm>

#include "core/utils/async.h"
#include "core/utils/log.h"

NotifyTargetProvider::NotifyTargetProvider()
    : m_store({.key = QString::fromLatin1(kKey),
               .storeName = QStringLiteral("NotifyTargetProvider"),
               .protect = true,
               .format = StoredListFormat::TextPerItem},
              [](const NotifyTarget &t) { return t.toJson(); }, &NotifyTarget::fromJson) {
    load();
}

NotifyTargetProvider::~NotifyTargetProvider() = default;

QFuture<void> NotifyTargetProvider::load() {
    if (m_loadStarted) return m_gate.whenOpen();
    m_loadStarted = true;
    m_store.load().then(this, [this](const StoredListLoad<NotifyTarget> &r) {
        m_targets = r.items;
        if (r.state == StoredListState::Unreadable) wfLog("NotifyTargetProvider") << "targets unreadable, kept under" << r.backupKey;
        notifyListeners();
        m_gate.open();
    });
    return m_gate.whenOpen();
}

QList<NotifyTarget> NotifyTargetProvider::firingFor(bool success) const {
    QList<NotifyTarget> out;
    for (const NotifyTarget &t : m_targets)
        if (t.enabled && (success ? t.onSuccess : t.onFailure)) out << t;
    return out;
}

QFuture<void> NotifyTargetProvider::_save() { return m_store.save(m_targets); }

QFuture<void> NotifyTargetProvider::savedThenNotified() {
    const QFuture<void> saved = _save();
    auto promise = async::startedPromise();
    async::ended(saved).then(this, [this, saved, promise] {
        notifyListeners();
        async::settle(*promise, saved);
    });
    return promise->future();
}

QFuture<void> NotifyTargetProvider::add(NotifyTarget target) {
    return m_gate.run<void>(this, [this, target] {
        m_targets << target;
        return savedThenNotified();
    });
}

QFuture<void> NotifyTargetProvider::update(NotifyTarget target) {
    return m_gate.run<void>(this, [this, target] {
        auto it = std::find_if(m_targets.begin(), m_targets.end(), [&](const NotifyTarget &t) { return t.id == target.id; });
        if (it == m_targets.end()) return async::ready();
        *it = target;
        return savedThenNotified();
    });
}

QFuture<void> NotifyTargetProvider::remove(const QString &id) {
    return m_gate.run<void>(this, [this, id] {
        m_targets.removeIf([&](const NotifyTarget &t) { return t.id == id; });
        return savedThenNotified();
    });
}
