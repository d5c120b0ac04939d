#include "domain/services/api_workspace/request_history_storage.h"

#include "domain/services/api_workspace/serial_stored_list.h"
#include "platform/preferences.h"

namespace {
const QString kHistoryKey = QStringLiteral("wrenfold_request_history");

// Made on first use on the UI thread and kept for the run (its futures may outlive statics).
SerialStoredList<RequestHistoryEntry> &history() {
    static auto *list = new SerialStoredList<RequestHistoryEntry>(
        {.key = kHistoryKey, .storeName = QStringLiteral("RequestHistoryStorage")},
        [](const RequestHistoryEntry &e) { return e.toJson(); }, &RequestHistoryEntry::fromJson);
    return *list;
}
} // namespace

QFuture<QList<RequestHistoryEntry>> RequestHistoryStorage::load() {
    // A history written before bodies were bounded is trimmed once, here.
    return history().loadChanging([](QList<RequestHistoryEntry> &items) {
        bool trimmed = false;
        for (RequestHistoryEntry &e : items) trimmed |= e.boundResponse();
        return trimmed;
    });
}

QFuture<void> RequestHistoryStorage::add(RequestHistoryEntry entry) {
    entry.boundResponse();
    return history().change([entry](QList<RequestHistoryEntry> &items) {
        items.prepend(entry);
        if (items.size() > kLimit) items.resize(kLimit);
    });
}

QFuture<void> RequestHistoryStorage::clear() {
    return history().afterWrites([] { Preferences::instance().remove(kHistoryKey); });
}
