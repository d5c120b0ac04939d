#include "domain/services/api_workspace/request_history_storage.h"

#include "domain/services/api_workspace/serial_queue.h"
#include "domain/services/security/stored_list.h"
#include "platform/preferences.h"

namespace {
const QString kHistoryKey = QStringLiteral("wrenfold_request_history");

struct RequestHistoryStore {
    StoredList<RequestHistoryEntry> list{{.key = kHistoryKey, .storeName = QStringLiteral("RequestHistoryStorage")},
                                         [](const RequestHistoryEntry &e) { return e.toJson(); },
                                         &RequestHistoryEntry::fromJson};
    SerialQueue queue;
};

// Made on first use on the UI thread and kept for the run (its futures may outlive statics).
RequestHistoryStore &history() {
    static auto *store = new RequestHistoryStore;
    return *store;
}

QFuture<QList<RequestHistoryEntry>> readHistory() {
    return history().list.load().then([](const StoredListLoad<RequestHistoryEntry> &r) { return r.items; });
}
} // namespace

QFuture<QList<RequestHistoryEntry>> RequestHistoryStorage::load() {
    return history().queue.run<QList<RequestHistoryEntry>>(readHistory);
}

QFuture<void> RequestHistoryStorage::add(RequestHistoryEntry entry) {
    return history().queue.run<void>([entry] {
        return readHistory()
            .then([entry](QList<RequestHistoryEntry> items) {
                items.prepend(entry);
                if (items.size() > kLimit) items.resize(kLimit);
                return history().list.save(items);
            })
            .unwrap();
    });
}

QFuture<void> RequestHistoryStorage::clear() {
    return history().queue.run<void>([] {
        return history().list.whenIdle().then([] { Preferences::instance().remove(kHistoryKey); });
    });
}
