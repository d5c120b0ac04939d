#include "presentation/providers/tunnel_provider.h"

#include <QDebug>
#include <QSet>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/ssh/ssh_connector.h"
#include "presentation/providers/notify_after_save.h"

TunnelProvider::TunnelProvider()
    : m_connect(&SshConnector::connectFromProfile),
      m_store({.key = QString::fromLatin1(kStoreKey),
               .storeName = QStringLiteral("TunnelProvider"),
               .protect = false,
               .format = StoredListFormat::TextPerItem,
               .keepGoodElements = false,
               .revealFailedLog = QString()},
              [](const TunnelConfig &c) { return c.toJson(); },
              [this](const Json &j) {
                  try {
                      return TunnelConfig::fromJson(j);
                  } catch (const AppException &e) {
                      if (m_decodeError.isEmpty()) m_decodeError = e.message();
                      throw;
                  }
              }) {
    load();
}

TunnelProvider::~TunnelProvider() { dispose(); }

QFuture<void> TunnelProvider::load() {
    if (m_loadStarted) return m_gate.whenOpen();
    m_loadStarted = true;
    m_store.load().then(this, [this](const StoredListLoad<TunnelConfig> &result) {
        if (result.state == StoredListState::Loaded) {
            m_configs = result.items;
        } else if (result.state == StoredListState::Unreadable) {
            const QString why = m_decodeError.isEmpty() ? QStringLiteral("FormatException: not a JSON object") : m_decodeError;
            qDebug().noquote() << QStringLiteral("TunnelProvider: data rusak — ") + why;
        }
        notifyListeners();
        m_gate.open();
    });
    return m_gate.whenOpen();
}

ReverseTunnel *TunnelProvider::tunnelFor(const TunnelConfig &config) {
    if (ReverseTunnel *t = m_live.value(config.id, nullptr)) return t;
    auto *t = new ReverseTunnel(config, this);
    if (m_connect) t->setConnect(m_connect);
    m_live.insert(config.id, t);
    return t;
}

int TunnelProvider::activeCount() const {
    int n = 0;
    for (const ReverseTunnel *t : m_live)
        if (t->state() == TunnelState::running) ++n;
    return n;
}

int TunnelProvider::suggestRemotePort() const {
    QSet<int> used;
    for (const TunnelConfig &c : m_configs) used.insert(c.remotePort);
    int port = 9000;
    while (used.contains(port)) ++port;
    return port;
}

QFuture<void> TunnelProvider::_save() {
    return StoreSaves::notifyAfter(m_store.save(m_configs), this, [this] { notifyListeners(); });
}

QFuture<void> TunnelProvider::retire(const QString &id) {
    ReverseTunnel *t = m_live.take(id);
    if (!t) return async::ready();
    auto done = async::startedPromise();
    // The old object goes only after its SSH connection ended.
    t->stop().then(this, [t, done] {
        t->dispose();
        t->deleteLater();
        done->finish();
    });
    return done->future();
}

QFuture<void> TunnelProvider::saveAndNotify() {
    auto done = async::startedPromise();
    _save().then(this, [done](QFuture<void> saved) { async::settle(*done, saved); });
    return done->future();
}

QFuture<void> TunnelProvider::add(TunnelConfig config) {
    return m_gate.run<void>(this, [this, config] {
        m_configs << config;
        return _save();
    });
}

QFuture<void> TunnelProvider::update(TunnelConfig config) {
    return m_gate.run<void>(this, [this, config] {
        const auto it = std::find_if(m_configs.begin(), m_configs.end(), [&](const TunnelConfig &c) { return c.id == config.id; });
        if (it == m_configs.end()) return async::ready();
        *it = config;
        auto done = async::startedPromise();
        retire(config.id).then(this, [this, done] {
            saveAndNotify().then(this, [done](QFuture<void> saved) { async::settle(*done, saved); });
        });
        return done->future();
    });
}

QFuture<void> TunnelProvider::remove(const QString &id) {
    return m_gate.run<void>(this, [this, id] {
        m_configs.removeIf([&id](const TunnelConfig &c) { return c.id == id; });
        auto done = async::startedPromise();
        retire(id).then(this, [this, done] {
            saveAndNotify().then(this, [done](QFuture<void> saved) { async::settle(*done, saved); });
        });
        return done->future();
    });
}

void TunnelProvider::dispose() {
    for (ReverseTunnel *t : std::exchange(m_live, {})) {
        t->dispose();
        t->deleteLater();
    }
}
