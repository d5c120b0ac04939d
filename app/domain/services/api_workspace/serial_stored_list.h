#pragma once
// A stored list whose reads and read-change-writes run one after another, so a change never
// works on a list another change is about to replace.
#include <functional>

#include "core/utils/async.h"
#include "domain/services/api_workspace/serial_queue.h"
#include "domain/services/security/stored_list.h"

template <typename T> class SerialStoredList {
public:
    SerialStoredList(StoredListOptions options, typename StoredList<T>::ToJson toJson, typename StoredList<T>::FromJson fromJson)
        : m_list(std::move(options), std::move(toJson), std::move(fromJson)) {}

    QFuture<QList<T>> load() {
        return m_queue.run<QList<T>>([this] { return read(); });
    }

    QFuture<void> save(QList<T> items) {
        return m_queue.run<void>([this, items] { return m_list.save(items); });
    }

    // Reads, changes and writes back, as one job of the queue.
    QFuture<void> change(std::function<void(QList<T> &)> edit) {
        return m_queue.run<void>([this, edit] {
            return read()
                .then([this, edit](QList<T> items) {
                    edit(items);
                    return m_list.save(items);
                })
                .unwrap();
        });
    }

    // Reads and lets `edit` change the list; writes it back only when `edit` returns true.
    QFuture<QList<T>> loadChanging(std::function<bool(QList<T> &)> edit) {
        return m_queue.run<QList<T>>([this, edit] {
            return read()
                .then([this, edit](QList<T> items) {
                    if (!edit(items)) return async::ready(items);
                    return m_list.save(items).then([items] { return items; });
                })
                .unwrap();
        });
    }

    // Runs `job` once the writes before it have ended, as one job of the queue.
    QFuture<void> afterWrites(std::function<void()> job) {
        return m_queue.run<void>([this, job] { return m_list.whenIdle().then(job); });
    }

private:
    QFuture<QList<T>> read() {
        return m_list.load().then([](const StoredListLoad<T> &r) { return r.items; });
    }

    StoredList<T> m_list;
    SerialQueue m_queue;
};
