#include "presentation/providers/ai_assistant_provider.h"

#include "core/utils/app_exception.h"

#include <QPromise>
#include <memory>

#include "core/utils/async.h"
#include "core/utils/log.h"
#include "domain/services/ai/ai_service.h"
#include "domain/services/security/secure_store.h"
#include "platform/preferences.h"

namespace {
const QString kActiveKey = QStringLiteral("ai_active_provider");
const QString kConfigsKey = QStringLiteral("ai_provider_configs");

int slot(AiProviderType type) { return int(AiProviders::all().indexOf(type)); }
} // namespace

AiAssistantProvider::AiAssistantProvider() : m_saveTail(async::ready()) {
    for (AiProviderType t : AiProviders::all()) m_configs << AiProviderConfig(t);
}

AiProviderConfig AiAssistantProvider::activeConfig() const { return m_configs[slot(m_active)]; }

QMap<AiProviderType, AiProviderConfig> AiAssistantProvider::allConfigs() const {
    QMap<AiProviderType, AiProviderConfig> out;
    for (const AiProviderConfig &c : m_configs) out.insert(c.type, c);
    return out;
}

QFuture<void> AiAssistantProvider::init() {
    Preferences &prefs = Preferences::instance();
    if (auto active = prefs.getString(kActiveKey)) m_active = AiProviders::fromName(*active);

    QList<AiProviderConfig> loaded;
    if (auto text = prefs.getString(kConfigsKey)) {
        const auto parsed = json::parse(*text);
        if (parsed && parsed->is_object()) {
            for (auto it = parsed->begin(); it != parsed->end(); ++it) {
                if (!it.value().is_object()) break; // the first entry that cannot be read ends the walk
                AiProviderConfig c = AiProviderConfig::fromJson(it.value());
                c.type = AiProviders::fromName(QString::fromStdString(it.key()));
                loaded << c;
            }
        }
    }

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto pending = std::make_shared<int>(1);
    auto plainSeen = std::make_shared<bool>(false);
    auto finish = [this, promise, pending, plainSeen] {
        if (--*pending > 0) return;
        notifyListeners();
        if (*plainSeen) persist();
        promise->finish();
    };
    for (const AiProviderConfig &c : loaded) {
        const int at = slot(c.type);
        m_configs[at] = c;
        if (SecureStore::isProtected(c.apiKey)) {
            m_configs[at].apiKey.clear();
            ++*pending;
            const QString stored = c.apiKey;
            const AiProviderType type = c.type;
            SecureStore::reveal(stored)
                .then(this,
                      [this, at, stored, finish](const QString &key) {
                          if (m_configs[at].apiKey.isEmpty()) m_configs[at].apiKey = key;
                          finish();
                      })
                .onFailed(this, [type, finish](const std::exception &e) {
                    wfLog("AiAssistantProvider")
                        << "key of" << AiProviders::name(type) << "cannot be revealed:" << displayMessage(e);
                    finish();
                });
        } else if (!c.apiKey.isEmpty()) {
            *plainSeen = true;
        }
    }
    finish();
    return promise->future();
}

QFuture<void> AiAssistantProvider::updateConfig(const AiProviderConfig &config) {
    m_configs[slot(config.type)] = config;
    return persist().then(this, [this] { notifyListeners(); });
}

QFuture<void> AiAssistantProvider::setActiveType(AiProviderType type) {
    m_active = type;
    notifyListeners();
    return persist();
}

QFuture<QString> AiAssistantProvider::testConnection() {
    return async::recover(
        AiService::testConnection(activeConfig())
            .then(this, [](const QString &answer) { return QStringLiteral("✅ Berhasil! Response: ") + answer; }),
        [](const std::exception &e) { return QStringLiteral("❌ ") + displayMessage(e); });
}

// Saves run one after another, each writing the state current when it runs.
QFuture<void> AiAssistantProvider::persist() {
    QFuture<void> next = m_saveTail.then(this, [this] { return writeNow(); }).unwrap();
    m_saveTail = next.onFailed([] {}); // a failed save must not stop the ones after it
    return next;
}

QFuture<void> AiAssistantProvider::writeNow() {
    const QList<AiProviderConfig> configs = m_configs;
    const AiProviderType active = m_active;
    auto protectedKeys = std::make_shared<QStringList>();
    for (int i = 0; i < configs.size(); ++i) *protectedKeys << QString();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto pending = std::make_shared<int>(1);
    auto failed = std::make_shared<bool>(false);
    auto write = [configs, active, protectedKeys, promise, pending, failed] {
        if (--*pending > 0 || *failed) return;
        Json all = Json::object();
        for (int i = 0; i < configs.size(); ++i) {
            Json j = configs[i].toJson();
            j["apiKey"] = (*protectedKeys)[i];
            all[AiProviders::name(configs[i].type).toStdString()] = j;
        }
        Preferences::instance().setString(kActiveKey, AiProviders::name(active));
        Preferences::instance().setString(kConfigsKey, json::dump(all));
        promise->finish();
    };
    for (int i = 0; i < configs.size(); ++i) {
        if (configs[i].apiKey.isEmpty()) continue;
        ++*pending;
        SecureStore::protect(configs[i].apiKey)
            .then(this,
                  [protectedKeys, i, write](const QString &p) {
                      (*protectedKeys)[i] = p;
                      write();
                  })
            .onFailed(this, [promise, failed](const std::exception &e) {
                // Nothing is written: the stored keys stay as they were, and the caller hears why.
                if (*failed) return;
                *failed = true;
                promise->setException(AppException(displayMessage(e)));
                promise->finish();
            });
    }
    write();
    return promise->future();
}
