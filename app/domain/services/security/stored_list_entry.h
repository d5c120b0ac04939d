#pragma once
// One stored list for the whole process with its operations in one queue: StoredList orders
// the saves of one object only, and stores that read the list before they write it (replace
// one record, remove one) must not let another operation in between.
//
// - load(), saveAll() and update() run after every operation started before them, so a later
//   save always lands last and a load sees every save started before it.
// - update(edit) reads the list, lets `edit` change it and writes it, with nothing in between.
//   An unreadable stored text was kept under its backup key by the read (StoredList), so the
//   write cannot lose it.
// - Make it once (a function-local static) and keep it: its futures continue on its context.
#include <QFuture>
#include <QList>
#include <QObject>

#include "core/utils/async.h"
#include "domain/services/security/stored_list.h"

template <typename T> class StoredListEntry {
public:
    StoredListEntry(StoredListOptions options, typename StoredList<T>::ToJson toJson, typename StoredList<T>::FromJson fromJson)
        : m_list(std::move(options), std::move(toJson), std::move(fromJson)) {}

    QFuture<QList<T>> load() {
        return queued<QList<T>>([this] {
            return m_list.load().then(&m_context, [](const StoredListLoad<T> &r) { return r.items; });
        });
    }
    QFuture<void> saveAll(const QList<T> &items) {
        return queued<void>([this, items] { return m_list.save(items); });
    }
    template <typename Edit> QFuture<void> update(Edit edit) {
        return queued<void>([this, edit] {
            return m_list.load()
                .then(&m_context,
                      [this, edit](const StoredListLoad<T> &r) {
                          QList<T> items = r.items;
                          edit(items);
                          return m_list.save(items);
                      })
                .unwrap();
        });
    }

private:
    template <typename R, typename Op> QFuture<R> queued(Op op) {
        auto promise = async::startedPromise<R>();
        const QFuture<void> before = m_tail;
        m_tail = async::ended(promise->future());
        async::ended(before).then(&m_context, [this, promise, op] {
            const QFuture<R> done = op();
            async::ended(done).then(&m_context, [promise, done] { async::settle(*promise, done); });
        });
        return promise->future();
    }

    QObject m_context;
    StoredList<T> m_list;
    QFuture<void> m_tail = async::ready();
};
