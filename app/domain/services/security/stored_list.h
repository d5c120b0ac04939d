#pragma once
// A whole list of records saved under one preference key, either as one JSON array text
// (optionally protected by SecureStore) or as a list of JSON texts, one per record.
//
//   StoredList<Bookmark> list({.key = "saved_bookmarks", .storeName = "BookmarkProvider"},
//                             [](const Bookmark &b) { return b.toJson(); }, &Bookmark::fromJson);
//   list.load().then(this, [this](const StoredListLoad<Bookmark> &r) { m_items = r.items; ... });
//   list.save(m_items);   // snapshot now, written after earlier saves
//
// What it guarantees:
// - Nothing stored is lost. A stored value that cannot be read (reveal fails, the JSON does not
//   parse, an element does not decode, or the entry holds another kind of value) is copied
//   under key + "_unreadable_backup" before load() finishes, so no later save can overwrite it
//   first. An existing backup is never overwritten: a different unreadable value goes to the
//   first free key + "_unreadable_backup_2", "_3", ...; a value already kept (equal text, or
//   for protected stores equal once revealed) is not copied again. In a protected store a
//   plain-text value is protected before it is copied. Beside a list kept so, the entry's text
//   as the file held it goes under the backup key + "_raw" (the parser may have read only part
//   of it), and the preference file itself is copied aside before anything is written.
// - A list found in plain text in a protected store is saved again, protected, during load.
// - Saves run one at a time in the order they were asked for; while one is being written,
//   newer requests replace each other, so the stored value always ends as the latest content.
//   Saves asked for while load() is running wait for it.
// - load() always finishes on a later turn of the event loop, so the store can connect and
//   take changes first; LoadGate (below) holds those changes until the list is in memory.
//
// Note: a QFuture takes only one continuation (a second .then replaces the first), so every
// future handed out here is a fresh one.
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/json.h"

enum class StoredListFormat {
    JsonArrayText, // one string entry holding a JSON array
    TextPerItem,   // a string-list entry, one JSON object text per record (with protect: each text by itself)
    ObjectText,    // one string entry holding a single JSON object: a list of at most one record
};

struct StoredListOptions {
    QString key;
    QString storeName;    // names the store in debug lines
    bool protect = false; // pass the JSON text (TextPerItem: each record's text) through SecureStore
    StoredListFormat format = StoredListFormat::JsonArrayText;
    // false: one element that does not decode makes the whole value unreadable (the list loads
    // empty). true: such elements are skipped, the others load; the whole stored value is
    // still copied to the backup key first.
    bool keepGoodElements = false;
    // Debug line written when reveal fails, followed by the error text. Empty: a default line
    // naming the store.
    QString revealFailedLog;
};

enum class StoredListState {
    Absent,     // no entry under the key
    Loaded,     // the value was read (possibly with skipped elements)
    Unreadable, // nothing usable; the value was copied to backupKey
};

template <typename T> struct StoredListLoad {
    QList<T> items;
    StoredListState state = StoredListState::Absent;
    int skipped = 0; // elements left out (keepGoodElements)
    // The file's text of the entry is not what the value read writes back (a wrong byte made
    // the settings reader stop early): the entry is kept under the backup key all the same.
    bool partial = false;
    bool wasProtected = false;
    QString backupKey; // where the stored value was copied, empty when it was not needed
};

// Passes each text through step, one after the other, on the context's thread; the first
// failure fails the whole.
QFuture<QStringList> storedListEach(QObject *context, QStringList texts, std::function<QFuture<QString>(const QString &)> step);

// The text-level part shared by every record type.
class StoredListCore : public QObject {
    Q_OBJECT
public:
    explicit StoredListCore(StoredListOptions options, QObject *parent = nullptr);
    ~StoredListCore() override;

    struct Raw {
        StoredListState state = StoredListState::Absent;
        QStringList texts; // JsonArrayText: the one revealed text; TextPerItem: the stored texts
        bool wasProtected = false;
        bool partial = false; // see StoredListLoad::partial
        std::exception_ptr error; // why a protected value could not be revealed (state Unreadable)
    };
    // Reads (and reveals) the stored value; saves wait from now until finishLoad().
    QFuture<Raw> readRaw();
    // Copies the value readRaw() found under a backup key; yields that key.
    QFuture<QString> keepUnreadable();
    void finishLoad();

    // Elements of a read value: nullopt for an element that is not JSON. Empty optional
    // overall when the value as a whole cannot be read as a list.
    std::optional<QList<std::optional<Json>>> elements(const Raw &raw) const;

    QFuture<void> saveElements(const QList<Json> &elements);
    QFuture<void> saveFailed(std::exception_ptr error);
    bool hasPendingSave() const { return m_pending.has_value() || m_writing; }
    QFuture<void> whenIdle();

    const StoredListOptions &options() const { return m_options; }
    static QString backupKey(const QString &key, int n);

private:
    QFuture<Raw> readNow();
    void pump();
    void settle(QList<std::shared_ptr<QPromise<void>>> waiters, std::exception_ptr error);
    std::exception_ptr writeFailed() const;
    void backupText(int n, std::shared_ptr<QPromise<QString>> done);
    void writeBackup(const QString &key, std::shared_ptr<QPromise<QString>> done);

    StoredListOptions m_options;
    std::variant<std::monostate, QString, QStringList> m_stored;
    std::optional<QString> m_storedRaw; // the entry's text in the file, before the settings parser
    bool m_loading = false;
    bool m_writing = false;
    std::optional<QStringList> m_pending;
    QList<std::shared_ptr<QPromise<void>>> m_pendingWaiters;
    QList<std::shared_ptr<QPromise<void>>> m_idleWaiters;
};

template <typename T> class StoredList {
public:
    using ToJson = std::function<Json(const T &)>;
    using FromJson = std::function<T(const Json &)>;

    StoredList(StoredListOptions options, ToJson toJson, FromJson fromJson)
        : m_core(std::make_unique<StoredListCore>(std::move(options))), m_toJson(std::move(toJson)),
          m_fromJson(std::move(fromJson)) {}
    StoredList(const StoredList &) = delete;
    StoredList &operator=(const StoredList &) = delete;

    // Reads the list. Never fails: what cannot be read is kept under the backup key and the
    // result says so. Continue with .then(context, ...) on the UI thread.
    QFuture<StoredListLoad<T>> load() { return load(nullptr); }
    // Asynchronous last step of reading, on the decoded records of a readable value (revealing
    // a protected field of each, say); when it fails the value counts as unreadable and is kept
    // under the backup key like a record that does not decode.
    using ItemsStep = std::function<QFuture<QList<T>>(QList<T>)>;
    QFuture<StoredListLoad<T>> load(ItemsStep step);
    // Encodes items now and writes them after every earlier save. Fails when encoding throws
    // (then nothing is written and the stored value stays as it was) or the preference file
    // cannot be written.
    QFuture<void> save(const QList<T> &items);
    // Finishes when no save is waiting or being written.
    QFuture<void> whenIdle() { return m_core->whenIdle(); }

    const StoredListOptions &options() const { return m_core->options(); }

private:
    std::unique_ptr<StoredListCore> m_core;
    ToJson m_toJson;
    FromJson m_fromJson;
};

template <typename T> QFuture<void> StoredList<T>::save(const QList<T> &items) {
    QList<Json> elements;
    elements.reserve(items.size());
    try {
        for (const T &item : items) elements.append(m_toJson(item));
    } catch (...) {
        return m_core->saveFailed(std::current_exception());
    }
    return m_core->saveElements(elements);
}

template <typename T> QFuture<StoredListLoad<T>> StoredList<T>::load(ItemsStep step) {
    auto promise = std::make_shared<QPromise<StoredListLoad<T>>>();
    promise->start();
    StoredListCore *core = m_core.get();
    auto finish = [core, promise, toJson = m_toJson](StoredListLoad<T> result) {
        // A plain list in a protected store is written again, protected. A save already
        // waiting carries newer content and protects it anyway.
        if (result.state == StoredListState::Loaded && core->options().protect && !result.wasProtected &&
            !core->hasPendingSave()) {
            QList<Json> elements;
            try {
                for (const T &item : result.items) elements.append(toJson(item));
                (void)core->saveElements(elements);
            } catch (...) {
                (void)core->saveFailed(std::current_exception());
            }
        }
        core->finishLoad();
        promise->addResult(std::move(result));
        promise->finish();
    };
    auto conclude = [core, finish](StoredListLoad<T> result) {
        if (result.state == StoredListState::Unreadable || result.skipped > 0 || result.partial) {
            core->keepUnreadable().then(core, [finish, result](const QString &backupKey) mutable {
                result.backupKey = backupKey;
                finish(std::move(result));
            });
            return;
        }
        finish(std::move(result));
    };
    core->readRaw().then(core, [core, conclude, step, fromJson = m_fromJson](const StoredListCore::Raw &raw) {
        StoredListLoad<T> result;
        result.state = raw.state;
        result.wasProtected = raw.wasProtected;
        result.partial = raw.partial;
        if (raw.state == StoredListState::Loaded) {
            if (const auto elements = core->elements(raw)) {
                for (const auto &e : *elements) {
                    try {
                        if (!e) throw AppException(QStringLiteral("not JSON"));
                        result.items << fromJson(*e);
                    } catch (...) {
                        ++result.skipped;
                    }
                }
                if (result.skipped > 0 && !core->options().keepGoodElements) result.state = StoredListState::Unreadable;
            } else {
                result.state = StoredListState::Unreadable;
            }
            if (result.state == StoredListState::Unreadable) {
                result.items.clear();
                result.skipped = 0;
            }
        }
        if (step && result.state == StoredListState::Loaded) {
            const QFuture<QList<T>> stepped = step(result.items);
            async::ended(stepped).then(core, [stepped, conclude, result]() mutable {
                try {
                    if (stepped.isCanceled()) throw AppException(QStringLiteral("reading was cancelled"));
                    result.items = stepped.result();
                } catch (...) {
                    result.state = StoredListState::Unreadable;
                    result.items.clear();
                    result.skipped = 0;
                }
                conclude(std::move(result));
            });
            return;
        }
        conclude(std::move(result));
    });
    return promise->future();
}

// Holds a store's changes until its loading has finished, then runs them in the order they
// were asked for, so an early change neither is overwritten by the stored list nor
// overwrites it.
//
//   QFuture<void> MyStore::add(Item i) {
//       return m_gate.run<void>(this, [this, i] { m_items << i; notifyListeners(); return m_list.save(m_items); });
//   }
//   ... when loading is done: m_gate.open();
class LoadGate {
public:
    bool isOpen() const { return m_open; }

    // Runs op at once when open, else when open() is called. The result follows op's future.
    template <typename R> QFuture<R> run(QObject *context, std::function<QFuture<R>()> op) {
        if (m_open) return op();
        auto promise = std::make_shared<QPromise<R>>();
        promise->start();
        m_queue.push_back([context, op, promise] {
            auto forward = [promise](QFuture<R> done) {
                async::settle(*promise, done);
            };
            QFuture<R> started = op();
            if (context)
                started.then(context, forward);
            else
                started.then(forward);
        });
        return promise->future();
    }

    // A fresh future that finishes once the gate is open.
    QFuture<void> whenOpen() {
        return run<void>(nullptr, [] {
            QPromise<void> p;
            p.start();
            p.finish();
            return p.future();
        });
    }

    void open() {
        if (m_open) return;
        m_open = true;
        auto queued = std::exchange(m_queue, {});
        for (auto &f : queued) f();
    }

private:
    bool m_open = false;
    std::vector<std::function<void()>> m_queue;
};
