#include "presentation/providers/sync_sources.h"

#include <QPointer>
#include <exception>
#include <optional>

#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/models/iso_date_time.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/providers/bookmark_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/query_history_provider.h"
#include "presentation/providers/quick_command_provider.h"
#include "presentation/providers/snippet_provider.h"

namespace {

// All or nothing: the store is called only when every map reads.
template <typename Record> std::optional<QList<Record>> syncSourcesReadEvery(const QList<Json> &maps) {
    QList<Record> out;
    out.reserve(maps.size());
    for (const Json &map : maps) {
        if (!map.is_object()) return std::nullopt;
        try {
            out << Record::fromJson(map);
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }
    return out;
}

// The record's content stays out of the text: it is the user's data.
QFuture<void> syncSourcesRefused(const QString &type) {
    return async::failed<void>(QStringLiteral("%1: a record from the server could not be read").arg(type));
}

QFuture<void> syncSourcesGone(const QString &type) {
    return async::failed<void>(QStringLiteral("%1: the store is no longer there").arg(type));
}

qint64 syncSourcesBookmarkTime(const QString &createdAt) {
    const auto parsed = isoTime::parse(createdAt);
    return parsed && parsed->time.isValid() ? parsed->time.toMSecsSinceEpoch() : 0;
}

// One source over a store whose records read with Record::fromJson.
template <typename Store, typename Record, typename List, typename Describe, typename Replace>
SyncSource syncSourcesOf(const QString &type, Store &store, List list, Describe describe, Replace replace) {
    QPointer<Store> held(&store);
    SyncSource source;
    source.type = type;
    source.readLocal = [held, list, describe]() {
        QList<SyncLocalRecord> out;
        if (!held) return out;
        for (const Record &r : list(*held)) out << describe(r);
        return out;
    };
    source.replaceAll = [held, type, replace](const QList<Json> &maps) -> QFuture<void> {
        if (!held) return syncSourcesGone(type);
        auto records = syncSourcesReadEvery<Record>(maps);
        if (!records) return syncSourcesRefused(type);
        return replace(*held, std::move(*records));
    };
    return source;
}

} // namespace

QList<SyncSource> buildSyncSources(StoreRegistry &registry) {
    QList<SyncSource> sources;
    sources << syncSourcesOf<SnippetProvider, Snippet>(
        QStringLiteral("snippet"), registry.get<SnippetProvider>(), [](SnippetProvider &s) { return s.snippets(); },
        [](const Snippet &r) { return SyncLocalRecord{r.id, r.toJson(), r.updatedAt.toMSecsSinceEpoch()}; },
        [](SnippetProvider &s, QList<Snippet> list) { return s.restoreAll(std::move(list)); });
    sources << syncSourcesOf<NotesProvider, Note>(
        QStringLiteral("note"), registry.get<NotesProvider>(), [](NotesProvider &s) { return s.notes(); },
        [](const Note &r) { return SyncLocalRecord{r.id, r.toJson(), r.updatedAt.msecsSinceEpoch()}; },
        [](NotesProvider &s, QList<Note> list) { return s.replaceLivePages(std::move(list)); });
    sources << syncSourcesOf<ConnectionProvider, ConnectionProfile>(
        QStringLiteral("connection_profile"), registry.get<ConnectionProvider>(),
        [](ConnectionProvider &s) { return s.profiles(); },
        [](const ConnectionProfile &r) { return SyncLocalRecord{r.id, r.toJson(), r.updatedAt.toMSecsSinceEpoch()}; },
        [](ConnectionProvider &s, QList<ConnectionProfile> list) { return s.restoreAll(std::move(list)); });
    sources << syncSourcesOf<BookmarkProvider, QueryBookmark>(
        QStringLiteral("query_bookmark"), registry.get<BookmarkProvider>(), [](BookmarkProvider &s) { return s.bookmarks(); },
        [](const QueryBookmark &r) { return SyncLocalRecord{r.id, r.toJson(), syncSourcesBookmarkTime(r.createdAt)}; },
        [](BookmarkProvider &s, QList<QueryBookmark> list) { return s.restoreAll(std::move(list)); });
    sources << syncSourcesOf<QueryHistoryProvider, QueryHistory>(
        QStringLiteral("query_history"), registry.get<QueryHistoryProvider>(),
        [](QueryHistoryProvider &s) { return s.history(); },
        [](const QueryHistory &r) { return SyncLocalRecord{r.id, r.toJson(), r.executedAt.toMSecsSinceEpoch()}; },
        [](QueryHistoryProvider &s, QList<QueryHistory> list) { return s.replaceAll(std::move(list)); });

    // A collection travels as one bundle with its folders and requests, dated by the collection.
    QPointer<ApiWorkspaceProvider> workspace(&registry.get<ApiWorkspaceProvider>());
    SyncSource collections;
    collections.type = QStringLiteral("rest_collection");
    collections.readLocal = [workspace]() {
        QList<SyncLocalRecord> out;
        if (!workspace) return out;
        for (const ApiCollection &c : workspace->collections())
            out << SyncLocalRecord{c.id, workspace->collectionBundleJson(c), c.updatedAt.msecsSinceEpoch()};
        return out;
    };
    collections.replaceAll = [workspace](const QList<Json> &maps) -> QFuture<void> {
        if (!workspace) return syncSourcesGone(QStringLiteral("rest_collection"));
        return workspace->restoreCollectionBundles(maps);
    };
    sources << collections;

    sources << syncSourcesOf<QuickCommandProvider, QuickCommand>(
        QStringLiteral("quick_command"), registry.get<QuickCommandProvider>(),
        [](QuickCommandProvider &s) { return s.commands(); },
        [](const QuickCommand &r) { return SyncLocalRecord{r.id, r.toJson(), r.updatedAt.time.toMSecsSinceEpoch()}; },
        [](QuickCommandProvider &s, QList<QuickCommand> list) { return s.replaceAll(list); });
    return sources;
}
