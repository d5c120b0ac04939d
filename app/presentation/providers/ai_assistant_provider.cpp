#include "presentation/providers/ai_assistant_provider.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QtConcurrent>
#include <algorithm>
#include <memory>
#include <utility>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "domain/models/iso_date_time.h"
#include "domain/services/ai/ai_service.h"
#include "domain/services/security/secure_store.h"
#include "platform/app_paths.h"
#include "platform/durable_file.h"
#include "platform/preferences.h"

namespace {
const QString kActiveKey = QStringLiteral("ai_active_provider");
const QString kConfigsKey = QStringLiteral("ai_provider_configs");
const QString kSessionsKey = QStringLiteral("ai_chat_sessions_v2");
constexpr qsizetype kTitleLength = 40;

int slot(AiProviderType type) { return int(AiProviders::all().indexOf(type)); }

// The first 40 characters and "...", never cutting a character written as two UTF-16 units.
QString titleFrom(const QString &text) {
    if (text.size() <= kTitleLength) return text;
    qsizetype cut = kTitleLength;
    if (text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut) + QStringLiteral("...");
}
} // namespace

AiAssistantProvider::AiAssistantProvider()
    : m_saveTail(async::ready()),
      m_sessionStore(
          {.key = kSessionsKey, .storeName = QStringLiteral("AiAssistantProvider"), .protect = true, .keepGoodElements = true},
          [](const AiChatSession &s) { return s.toJson(kStoredMessages); }, &AiChatSession::fromJson) {
    for (AiProviderType t : AiProviders::all()) m_configs << AiProviderConfig(t);
}

AiAssistantProvider::~AiAssistantProvider() = default;

AiProviderConfig AiAssistantProvider::activeConfig() const { return m_configs[slot(m_active)]; }

QMap<AiProviderType, AiProviderConfig> AiAssistantProvider::allConfigs() const {
    QMap<AiProviderType, AiProviderConfig> out;
    for (const AiProviderConfig &c : m_configs) out.insert(c.type, c);
    return out;
}

QFuture<void> AiAssistantProvider::init() {
    if (m_initStarted) return m_gate.whenOpen();
    m_initStarted = true;
    auto pending = std::make_shared<int>(2);
    auto done = [this, pending] {
        if (--*pending > 0) return;
        if (m_sessions.isEmpty())
            addEmptySession(); // not saved until something changes
        else
            m_activeSessionId = m_sessions.first().id;
        notifyListeners();
        m_gate.open();
    };
    loadConfigs(done);
    m_sessionStore.load().then(this, [this, done](const StoredListLoad<AiChatSession> &loaded) {
        if (loaded.skipped > 0 || loaded.state == StoredListState::Unreadable)
            wfLog("AiAssistantProvider") << "chat sessions not read:" << loaded.skipped << "kept under" << loaded.backupKey;
        m_sessions = loaded.items;
        // A plain list was written back protected as it was read; this write caps it too.
        if (loaded.state == StoredListState::Loaded && !loaded.wasProtected) saveSessions();
        done();
    });
    return m_gate.whenOpen();
}

QFuture<void> AiAssistantProvider::reload() {
    auto promise = async::startedPromise<void>();
    init().then(this, [this, promise] {
        m_configs.clear();
        for (AiProviderType t : AiProviders::all()) m_configs << AiProviderConfig(t);
        m_active = AiProviderType::groq;
        auto pending = std::make_shared<int>(2);
        auto done = [this, pending, promise] {
            if (--*pending > 0) return;
            if (m_sessions.isEmpty())
                addEmptySession();
            else
                m_activeSessionId = m_sessions.first().id;
            notifyListeners();
            promise->finish();
        };
        loadConfigs(done);
        m_sessionStore.load().then(this, [this, done](const StoredListLoad<AiChatSession> &loaded) {
            m_sessions = loaded.items;
            if (loaded.state == StoredListState::Loaded && !loaded.wasProtected) saveSessions();
            done();
        });
    });
    return promise->future();
}

// The first entry that cannot be read ends the walk; a plain key is saved again protected.
void AiAssistantProvider::loadConfigs(const std::function<void()> &done) {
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

    auto pending = std::make_shared<int>(1);
    auto plainSeen = std::make_shared<bool>(false);
    auto finish = [this, done, pending, plainSeen] {
        if (--*pending > 0) return;
        if (*plainSeen) persist();
        done();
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

// Saves run one after another, each writing the state current when it runs. A QFuture takes
// one continuation only (a second replaces the first), so the turn the next save waits for and
// the result the caller continues on are futures of their own; a failed save ends its turn too.
QFuture<void> AiAssistantProvider::persist() {
    auto result = async::startedPromise();
    auto turn = async::startedPromise();
    const QFuture<void> before = std::exchange(m_saveTail, turn->future());
    QFuture<void>(before).then(this, [this, result, turn] {
        writeNow().then([result, turn](QFuture<void> written) {
            try {
                written.waitForFinished();
            } catch (...) {
                result->setException(std::current_exception());
            }
            result->finish();
            turn->finish();
        });
    });
    return result->future();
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

// --- chat sessions ---

qsizetype AiAssistantProvider::indexOfSession(const QString &id) const {
    for (qsizetype i = 0; i < m_sessions.size(); ++i)
        if (m_sessions[i].id == id) return i;
    return -1;
}

qsizetype AiAssistantProvider::activeIndex() const {
    if (m_activeSessionId.isEmpty()) return -1;
    const qsizetype at = indexOfSession(m_activeSessionId);
    return at >= 0 ? at : (m_sessions.isEmpty() ? -1 : 0);
}

std::optional<AiChatSession> AiAssistantProvider::activeSession() const {
    const qsizetype at = activeIndex();
    if (at < 0) return std::nullopt;
    return m_sessions[at];
}

QList<AiMessage> AiAssistantProvider::messages() const {
    const qsizetype at = activeIndex();
    return at < 0 ? QList<AiMessage>() : m_sessions[at].messages;
}

// In front and active. Ids are the creation time in milliseconds; two sessions made within
// one millisecond get the next free one, since deleting goes by id.
void AiAssistantProvider::addEmptySession() {
    AiChatSession session = AiChatSession::create();
    for (qint64 ms = session.createdAt.toMSecsSinceEpoch(); indexOfSession(session.id) >= 0;)
        session.id = QStringLiteral("sess_") + QString::number(++ms);
    m_sessions.prepend(session);
    m_activeSessionId = session.id;
}

void AiAssistantProvider::saveSessions() {
    m_sessionStore.save(m_sessions.mid(0, kStoredSessions)).onFailed(this, [](const std::exception &e) {
        wfLog("AiAssistantProvider") << "chat sessions not saved:" << displayMessage(e);
    });
}

void AiAssistantProvider::createNewSession() {
    m_gate.run<void>(this, [this] {
        addEmptySession();
        m_lastError.clear();
        saveSessions();
        notifyListeners();
        return async::ready();
    });
}

void AiAssistantProvider::switchSession(const QString &id) {
    m_gate.run<void>(this, [this, id] {
        m_activeSessionId = id;
        m_lastError.clear();
        notifyListeners();
        return async::ready();
    });
}

void AiAssistantProvider::deleteSession(const QString &id) {
    m_gate.run<void>(this, [this, id] {
        m_sessions.removeIf([&](const AiChatSession &s) { return s.id == id; });
        if (m_sessions.isEmpty())
            addEmptySession();
        else if (m_activeSessionId == id)
            m_activeSessionId = m_sessions.first().id;
        saveSessions();
        notifyListeners();
        return async::ready();
    });
}

void AiAssistantProvider::renameSession(const QString &id, const QString &title) {
    m_gate.run<void>(this, [this, id, title] {
        const qsizetype at = indexOfSession(id);
        if (at < 0) return async::ready();
        m_sessions[at].title = title;
        saveSessions();
        notifyListeners();
        return async::ready();
    });
}

void AiAssistantProvider::clearCurrentSession() {
    m_gate.run<void>(this, [this] {
        if (const qsizetype at = activeIndex(); at >= 0) {
            m_sessions[at].messages.clear();
            m_sessions[at].title.clear();
        }
        m_lastError.clear();
        saveSessions();
        notifyListeners();
        return async::ready();
    });
}

QFuture<void> AiAssistantProvider::sendMessage(const QString &text, const QString &context) {
    return m_gate.run<void>(this, [this, text, context]() -> QFuture<void> {
        if (text.trimmed().isEmpty()) return async::ready();
        if (m_sending) {
            wfLog("AiAssistantProvider") << "a question is still awaiting its answer; the new one is refused";
            return async::ready();
        }
        m_lastError.clear();
        if (activeIndex() < 0) {
            addEmptySession();
            saveSessions();
            notifyListeners();
        }
        const QString sent = context.isEmpty() ? text : text + QStringLiteral("\n\n") + context;
        AiChatSession &session = m_sessions[activeIndex()];
        if (session.messages.isEmpty() && session.title.isEmpty()) session.title = titleFrom(sent);
        session.messages << AiMessage::user(sent) << AiMessage::loading();
        session.updatedAt = QDateTime::currentDateTime();
        m_sending = true;
        notifyListeners();

        QList<AiMessage> history;
        for (const AiMessage &m : session.messages)
            if (!m.isLoading) history << m;
        const QString sessionId = session.id;
        auto promise = async::startedPromise();
        AiService::sendMessage(activeConfig(), history).then(this, [this, sessionId, promise](QFuture<QString> done) {
            try {
                finishSend(sessionId, done.result(), false);
            } catch (const std::exception &e) {
                finishSend(sessionId, displayMessage(e), true);
            }
            promise->finish();
        });
        return promise->future();
    });
}

void AiAssistantProvider::finishSend(const QString &sessionId, const QString &answer, bool failed) {
    m_sending = false;
    if (failed) m_lastError = answer;
    if (const qsizetype at = indexOfSession(sessionId); at >= 0) {
        QList<AiMessage> &list = m_sessions[at].messages;
        const auto placeholder = std::find_if(list.begin(), list.end(), [](const AiMessage &m) { return m.isLoading; });
        if (placeholder != list.end()) {
            list.erase(placeholder);
            list << AiMessage::assistant(failed ? QStringLiteral("❌ ") + answer : answer);
        }
    }
    saveSessions();
    notifyListeners();
}

QFuture<QString> AiAssistantProvider::exportAllSessionsToJson() {
    const QDateTime now = QDateTime::currentDateTime();
    Json sessions = Json::array();
    for (const AiChatSession &s : m_sessions)
        if (!s.messages.isEmpty()) sessions.push_back(s.toJson());
    Json out = Json::object();
    out["exportedAt"] = isoTime::format(now);
    out["provider"] = AiProviders::name(m_active);
    out["sessions"] = sessions;
    const QByteArray bytes = json::dump(out, 2).toUtf8();
    const QString stamp = isoTime::format(now).left(19).replace(QLatin1Char(':'), QLatin1Char('-'));
    return QtConcurrent::run([bytes, stamp] {
        const QString folder = AppPaths::documents();
        if (folder.isEmpty()) throw AppException(QStringLiteral("Export gagal: folder Documents tidak ditemukan"));
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
            throw AppException(QStringLiteral("Export gagal: folder %1 tidak bisa dibuat").arg(folder));
        const QString path = folder + QStringLiteral("/wrenfold_ai_chat_") + stamp + QStringLiteral(".json");
        // The user asked for the chats in clear; nobody else on the machine reads them.
        QString why;
        if (!DurableFile::write(path, bytes, &why, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw AppException(QStringLiteral("Export gagal: ") + why);
        return path;
    });
}

QFuture<void> AiAssistantProvider::whenSessionsSaved() {
    return m_gate.run<void>(this, [this] { return m_sessionStore.whenIdle(); });
}
