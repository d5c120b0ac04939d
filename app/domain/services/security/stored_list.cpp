#include "domain/services/security/stored_list.h"

#include <QDebug>
#include <algorithm>
#include <functional>

#include "core/utils/async.h"
#include "domain/services/security/secure_store.h"
#include "platform/preferences.h"

StoredListCore::StoredListCore(StoredListOptions options, QObject *parent) : QObject(parent), m_options(std::move(options)) {}

namespace {

QFuture<QString> storedListProtectPlain(const QString &text) {
    return SecureStore::isProtected(text) ? async::ready(text) : SecureStore::protect(text);
}

} // namespace

// Passes each text through step, one after the other; the first failure fails the whole.
QFuture<QStringList> storedListEach(QObject *context, QStringList texts, std::function<QFuture<QString>(const QString &)> step) {
    auto promise = async::startedPromise<QStringList>();
    auto out = std::make_shared<QStringList>();
    auto next = std::make_shared<std::function<void(qsizetype)>>();
    *next = [context, texts, step, promise, out, next](qsizetype i) {
        if (i >= texts.size()) {
            promise->addResult(*out);
            promise->finish();
            *next = nullptr; // the chain held itself through this
            return;
        }
        const QFuture<QString> done = step(texts[i]);
        async::ended(done).then(context, [promise, out, next, done, i] {
            try {
                out->append(async::take(done));
            } catch (...) {
                promise->setException(std::current_exception());
                promise->finish();
                *next = nullptr;
                return;
            }
            (*next)(i + 1);
        });
    };
    (*next)(0);
    return promise->future();
}

StoredListCore::~StoredListCore() = default;

QString StoredListCore::backupKey(const QString &key, int n) {
    const QString base = key + QStringLiteral("_unreadable_backup");
    return n <= 1 ? base : base + QLatin1Char('_') + QString::number(n);
}

// Loading always finishes on a later turn of the event loop, never inside the call, so the
// store that asked can connect its listeners first and queue changes meanwhile.
QFuture<StoredListCore::Raw> StoredListCore::readRaw() {
    auto promise = std::make_shared<QPromise<Raw>>();
    promise->start();
    readNow().then(this, [this, promise](const Raw &raw) {
        QMetaObject::invokeMethod(
            this,
            [promise, raw] {
                promise->addResult(raw);
                promise->finish();
            },
            Qt::QueuedConnection);
    });
    return promise->future();
}

QFuture<StoredListCore::Raw> StoredListCore::readNow() {
    m_loading = true;
    m_stored = std::monostate{};
    auto &prefs = Preferences::instance();
    const QString &key = m_options.key;
    Raw raw;

    m_storedRaw.reset();
    if (m_options.format == StoredListFormat::TextPerItem) {
        if (auto list = prefs.getStringList(key)) {
            m_stored = *list;
            raw.state = StoredListState::Loaded;
            raw.texts = *list;
            raw.partial = !prefs.entryRoundTrips(key);
            raw.wasProtected = std::all_of(list->begin(), list->end(), [](const QString &t) { return SecureStore::isProtected(t); });
            if (m_options.protect) {
                // Each element is revealed by itself; the first that cannot be makes the value unreadable.
                auto promise = std::make_shared<QPromise<Raw>>();
                promise->start();
                const QFuture<QStringList> revealed = storedListEach(this, *list, &SecureStore::reveal);
                async::ended(revealed).then(this, [this, promise, raw, revealed]() mutable {
                    try {
                        raw.texts = async::take(revealed);
                    } catch (...) {
                        const QString line = m_options.revealFailedLog.isEmpty()
                                                 ? m_options.storeName + QStringLiteral(": stored element cannot be revealed — ")
                                                 : m_options.revealFailedLog;
                        qDebug().noquote() << line + exceptionText(std::current_exception());
                        raw.error = std::current_exception();
                        raw.texts.clear();
                        raw.state = StoredListState::Unreadable;
                    }
                    promise->addResult(raw);
                    promise->finish();
                });
                return promise->future();
            }
        } else if (auto text = prefs.getString(key)) {
            m_stored = *text; // another kind of value: kept, not read
            raw.state = StoredListState::Unreadable;
        } else if (prefs.contains(key)) {
            raw.state = StoredListState::Unreadable;
        }
        return async::ready(raw);
    }

    const auto text = prefs.getString(key);
    if (!text) {
        if (auto list = prefs.getStringList(key)) {
            m_stored = *list;
            raw.state = StoredListState::Unreadable;
        } else if (prefs.contains(key)) {
            raw.state = StoredListState::Unreadable;
        }
        return async::ready(raw);
    }
    m_stored = *text;
    raw.wasProtected = SecureStore::isProtected(*text);
    if (!m_options.protect) {
        raw.state = StoredListState::Loaded;
        raw.texts = {*text};
        return async::ready(raw);
    }

    auto promise = std::make_shared<QPromise<Raw>>();
    promise->start();
    SecureStore::reveal(*text).then(this, [this, promise, raw](QFuture<QString> revealed) mutable {
        try {
            raw.texts = {revealed.result()};
            raw.state = StoredListState::Loaded;
        } catch (...) {
            const QString line = m_options.revealFailedLog.isEmpty()
                                     ? m_options.storeName + QStringLiteral(": stored list cannot be revealed — ")
                                     : m_options.revealFailedLog;
            qDebug().noquote() << line + exceptionText(std::current_exception());
            raw.error = std::current_exception();
            raw.state = StoredListState::Unreadable;
        }
        promise->addResult(raw);
        promise->finish();
    });
    return promise->future();
}

std::optional<QList<std::optional<Json>>> StoredListCore::elements(const Raw &raw) const {
    QList<std::optional<Json>> out;
    if (m_options.format == StoredListFormat::TextPerItem) {
        for (const QString &t : raw.texts) out.append(json::parse(t));
        return out;
    }
    const auto doc = json::parse(raw.texts.value(0));
    if (m_options.format == StoredListFormat::ObjectText) {
        if (!doc || !doc->is_object()) return std::nullopt;
        out.append(std::optional<Json>(*doc));
        return out;
    }
    if (!doc || !doc->is_array()) return std::nullopt;
    for (const auto &e : *doc) out.append(std::optional<Json>(e));
    return out;
}

void StoredListCore::finishLoad() {
    m_loading = false;
    pump();
}

QFuture<QString> StoredListCore::keepUnreadable() {
    auto done = std::make_shared<QPromise<QString>>();
    done->start();
    if (std::holds_alternative<std::monostate>(m_stored)) {
        // An entry of a kind the preference store cannot read back: its text in the file is
        // kept under the first free backup key, with a copy of the file.
        auto &prefs = Preferences::instance();
        const std::optional<QString> raw = m_options.protect ? std::nullopt : prefs.rawEntry(m_options.key);
        QString kept;
        if (raw) {
            (void)prefs.keepFileCopy();
            int n = 1;
            while (prefs.contains(backupKey(m_options.key, n))) ++n;
            kept = backupKey(m_options.key, n) + QStringLiteral("_raw");
            prefs.setString(kept, *raw);
        }
        done->addResult(kept);
        done->finish();
    } else {
        // Before the first write after a partial read: the file as it is, and the entry's own text.
        if (!std::holds_alternative<QString>(m_stored) || !m_options.protect) {
            m_storedRaw = Preferences::instance().rawEntry(m_options.key);
            if (!Preferences::instance().keepFileCopy())
                qDebug().noquote() << m_options.storeName + QStringLiteral(": the preference file could not be copied aside");
        }
        backupText(1, done);
    }
    return done->future();
}

// Walks key_unreadable_backup, _2, _3, ... until it finds a copy of the stored value (nothing
// to do) or a free key (copy it there).
void StoredListCore::backupText(int n, std::shared_ptr<QPromise<QString>> done) {
    auto &prefs = Preferences::instance();
    const QString key = backupKey(m_options.key, n);
    if (!prefs.contains(key)) {
        writeBackup(key, done);
        return;
    }
    if (const auto *list = std::get_if<QStringList>(&m_stored)) {
        if (prefs.getStringList(key) == *list) {
            done->addResult(key);
            done->finish();
        } else {
            backupText(n + 1, done);
        }
        return;
    }
    const QString &text = std::get<QString>(m_stored);
    const auto existing = prefs.getString(key);
    if (existing == text) {
        done->addResult(key);
        done->finish();
        return;
    }
    // A plain value was copied protected, under a fresh nonce: compare what it reveals to.
    if (existing && m_options.protect && !SecureStore::isProtected(text) && SecureStore::isProtected(*existing)) {
        SecureStore::reveal(*existing).then(this, [this, n, key, text, done](QFuture<QString> revealed) {
            bool same = false;
            try {
                same = revealed.result() == text;
            } catch (...) {}
            if (same) {
                done->addResult(key);
                done->finish();
            } else {
                backupText(n + 1, done);
            }
        });
        return;
    }
    backupText(n + 1, done);
}

void StoredListCore::writeBackup(const QString &key, std::shared_ptr<QPromise<QString>> done) {
    auto &prefs = Preferences::instance();
    auto logged = [this, key, done] {
        qDebug().noquote() << m_options.storeName + QStringLiteral(": unreadable stored list kept under ") + key;
        done->addResult(key);
        done->finish();
    };
    if (m_storedRaw && !m_options.protect) prefs.setString(key + QStringLiteral("_raw"), *m_storedRaw);
    if (const auto *list = std::get_if<QStringList>(&m_stored)) {
        if (!m_options.protect) {
            prefs.setStringList(key, *list);
            logged();
            return;
        }
        // Plain elements of a store that holds credentials are not copied in the clear.
        const QStringList stored = *list;
        const QFuture<QStringList> protectedList = storedListEach(this, stored, &storedListProtectPlain);
        async::ended(protectedList).then(this, [logged, key, stored, protectedList] {
            QStringList value = stored;
            try {
                value = async::take(protectedList);
            } catch (...) {}
            Preferences::instance().setStringList(key, value);
            logged();
        });
        return;
    }
    const QString text = std::get<QString>(m_stored);
    if (!m_options.protect || SecureStore::isProtected(text)) {
        prefs.setString(key, text);
        logged();
        return;
    }
    // Plain text of a store that holds credentials is not copied in the clear.
    SecureStore::protect(text).then(this, [key, logged, text](QFuture<QString> protectedText) {
        QString value = text;
        try {
            value = protectedText.result();
        } catch (...) {}
        Preferences::instance().setString(key, value);
        logged();
    });
}

QFuture<void> StoredListCore::saveElements(const QList<Json> &elements) {
    QStringList texts;
    if (m_options.format == StoredListFormat::TextPerItem) {
        for (const Json &e : elements) texts << json::dump(e);
    } else if (m_options.format == StoredListFormat::ObjectText) {
        texts << json::dump(elements.isEmpty() ? Json::object() : elements.first());
    } else {
        Json array = Json::array();
        for (const Json &e : elements) array.push_back(e);
        texts << json::dump(array);
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_pending = texts; // replaces an older request that has not started yet
    m_pendingWaiters << promise;
    pump();
    return promise->future();
}

std::exception_ptr StoredListCore::writeFailed() const {
    qDebug().noquote() << m_options.storeName + QStringLiteral(": list not written to the preference file");
    return std::make_exception_ptr(AppException(QStringLiteral("Data gagal disimpan: file preferensi tidak bisa ditulis")));
}

QFuture<void> StoredListCore::saveFailed(std::exception_ptr error) {
    qDebug().noquote() << m_options.storeName + QStringLiteral(": list not saved — ") + exceptionText(error);
    QPromise<void> p;
    p.start();
    p.setException(error);
    p.finish();
    return p.future();
}

QFuture<void> StoredListCore::whenIdle() {
    if (!m_writing && !m_pending) return async::ready();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_idleWaiters << promise;
    return promise->future();
}

void StoredListCore::settle(QList<std::shared_ptr<QPromise<void>>> waiters, std::exception_ptr error) {
    for (auto &w : waiters) {
        if (error) w->setException(error);
        w->finish();
    }
}

void StoredListCore::pump() {
    if (m_writing || m_loading) return;
    if (!m_pending) {
        settle(std::exchange(m_idleWaiters, {}), nullptr);
        return;
    }
    m_writing = true;
    const QStringList texts = *std::exchange(m_pending, std::nullopt);
    auto waiters = std::exchange(m_pendingWaiters, {});

    if (m_options.format == StoredListFormat::TextPerItem) {
        auto write = [this, waiters](QFuture<QStringList> done) {
            std::exception_ptr error;
            try {
                if (!Preferences::instance().setStringList(m_options.key, async::take(done))) error = writeFailed();
            } catch (...) {
                error = std::current_exception();
            }
            m_writing = false;
            settle(waiters, error);
            pump();
        };
        if (!m_options.protect) return write(async::ready(texts));
        const QFuture<QStringList> protectedTexts = storedListEach(this, texts, &SecureStore::protect);
        async::ended(protectedTexts).then(this, [write, protectedTexts] { write(protectedTexts); });
        return;
    }

    const QString text = texts.value(0);
    QFuture<QString> stored = m_options.protect ? SecureStore::protect(text) : async::ready(text);
    stored.then(this, [this, waiters](QFuture<QString> done) {
        std::exception_ptr error;
        try {
            if (!Preferences::instance().setString(m_options.key, done.result())) error = writeFailed();
        } catch (...) {
            error = std::current_exception();
        }
        m_writing = false;
        settle(waiters, error);
        pump();
    });
}
