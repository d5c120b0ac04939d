#include "domain/services/api_workspace/saved_response_storage.h"

#include "domain/services/api_workspace/serial_stored_list.h"

namespace {
// Made on first use on the UI thread and kept for the run (its futures may outlive statics).
SerialStoredList<SavedResponse> &savedResponses() {
    static auto *list = new SerialStoredList<SavedResponse>(
        {.key = QStringLiteral("rest_saved_responses"),
         .storeName = QStringLiteral("SavedResponseStorage"),
         .format = StoredListFormat::TextPerItem,
         .keepGoodElements = true},
        [](const SavedResponse &r) { return r.toJson(); }, &SavedResponse::fromJson);
    return *list;
}
} // namespace

QFuture<QList<SavedResponse>> SavedResponseStorage::load() { return savedResponses().load(); }

QFuture<void> SavedResponseStorage::save(QList<SavedResponse> responses) { return savedResponses().save(responses); }

QFuture<void> SavedResponseStorage::add(SavedResponse response) {
    return savedResponses().change([response](QList<SavedResponse> &items) {
        items.prepend(response);
        if (items.size() > kLimit) items.resize(kLimit);
    });
}

QFuture<void> SavedResponseStorage::remove(QString id) {
    return savedResponses().change(
        [id](QList<SavedResponse> &items) { items.removeIf([&](const auto &r) { return r.id == id; }); });
}
