#include "domain/services/api_workspace/saved_response_storage.h"

#include "domain/services/api_workspace/serial_queue.h"
#include "domain/services/security/stored_list.h"

namespace {
struct SavedResponseStore {
    StoredList<SavedResponse> list{{.key = QStringLiteral("rest_saved_responses"),
                                    .storeName = QStringLiteral("SavedResponseStorage"),
                                    .format = StoredListFormat::TextPerItem,
                                    .keepGoodElements = true},
                                   [](const SavedResponse &r) { return r.toJson(); },
                                   &SavedResponse::fromJson};
    SerialQueue queue;
};

// Made on first use on the UI thread and kept for the run (its futures may outlive statics).
SavedResponseStore &savedResponses() {
    static auto *store = new SavedResponseStore;
    return *store;
}

QFuture<QList<SavedResponse>> readSavedResponses() {
    return savedResponses().list.load().then([](const StoredListLoad<SavedResponse> &r) { return r.items; });
}

// Reads, changes and writes back, as one job of the queue.
QFuture<void> changeSavedResponses(std::function<void(QList<SavedResponse> &)> change) {
    return savedResponses().queue.run<void>([change] {
        return readSavedResponses().then([change](QList<SavedResponse> items) {
            change(items);
            return savedResponses().list.save(items);
        }).unwrap();
    });
}
} // namespace

QFuture<QList<SavedResponse>> SavedResponseStorage::load() {
    return savedResponses().queue.run<QList<SavedResponse>>(readSavedResponses);
}

QFuture<void> SavedResponseStorage::save(QList<SavedResponse> responses) {
    return savedResponses().queue.run<void>([responses] { return savedResponses().list.save(responses); });
}

QFuture<void> SavedResponseStorage::add(SavedResponse response) {
    return changeSavedResponses([response](QList<SavedResponse> &items) {
        items.prepend(response);
        if (items.size() > kLimit) items.resize(kLimit);
    });
}

QFuture<void> SavedResponseStorage::remove(QString id) {
    return changeSavedResponses([id](QList<SavedResponse> &items) { items.removeIf([&](const auto &r) { return r.id == id; }); });
}
