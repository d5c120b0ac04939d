#pragma once
// The seven stores cloud sync reads, in a registry of their own, on the test's preferences,
// keychain and notes folder; and one small record map per sync type.
#include <QString>
#include <memory>

#include "core/utils/json.h"
#include "core/utils/store_registry.h"
#include "domain/models/api_collection.h"
#include "domain/models/connection_profile.h"
#include "domain/models/iso_date_time.h"
#include "domain/models/note.h"
#include "domain/models/query_bookmark.h"
#include "domain/models/query_history.h"
#include "domain/models/quick_command.h"
#include "domain/models/snippet.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/providers/bookmark_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/query_history_provider.h"
#include "presentation/providers/quick_command_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "support/await.h"
#include "support/notes_files.h"
#include "support/test_env.h"

namespace testsync {

inline const char *const kSyncTypes[] = {"snippet",        "note",          "connection_profile", "query_bookmark",
                                         "query_history",  "rest_collection", "quick_command"};

class SyncStoresTest : public testenv::KeyFilesTest {
protected:
    void SetUp() override {
        KeyFilesTest::SetUp();
        testnotes::clearNotesFiles();
        registry = std::make_unique<StoreRegistry>();
        registry->registerLazy<SnippetProvider>("SnippetProvider", [] { return new SnippetProvider; });
        registry->registerLazy<NotesProvider>("NotesProvider", [] { return new NotesProvider; });
        registry->registerLazy<ConnectionProvider>("ConnectionProvider", [] { return new ConnectionProvider; });
        registry->registerLazy<BookmarkProvider>("BookmarkProvider", [] { return new BookmarkProvider; });
        registry->registerLazy<QueryHistoryProvider>("QueryHistoryProvider", [] { return new QueryHistoryProvider; });
        registry->registerLazy<ApiWorkspaceProvider>("ApiWorkspaceProvider", [] { return new ApiWorkspaceProvider; });
        registry->registerLazy<QuickCommandProvider>("QuickCommandProvider", [] { return new QuickCommandProvider; });
        testawait::await(store<SnippetProvider>().load());
        testawait::await(store<NotesProvider>().load());
        testawait::await(store<ConnectionProvider>().load());
        testawait::await(store<BookmarkProvider>().load());
        testawait::await(store<QueryHistoryProvider>().load());
        testawait::await(store<ApiWorkspaceProvider>().load());
        testawait::await(store<QuickCommandProvider>().init());
        // The snippet library and the quick commands start with examples: empty them.
        testawait::await(store<SnippetProvider>().restoreAll({}));
        testawait::await(store<QuickCommandProvider>().replaceAll({}));
    }
    void TearDown() override {
        testawait::await(store<NotesProvider>().flush());
        registry.reset();
        KeyFilesTest::TearDown();
    }
    template <typename T> T &store() { return registry->get<T>(); }

    std::unique_ptr<StoreRegistry> registry;
};

// A readable record of the type, changed at `iso` (local time, microseconds kept where the
// record keeps them).
inline Json recordMap(const QString &type, const QString &id, const QString &iso = QStringLiteral("2024-05-06T07:08:09.123456")) {
    const isoTime::Parsed at = *isoTime::parse(iso);
    if (type == "snippet") {
        Json j = Snippet(id, "Snippet " + id, "SELECT 1;", "", SnippetCategory::select, at.time, at.time).toJson();
        j["updatedAt"] = iso;
        return j;
    }
    if (type == "note") {
        Note n;
        n.id = id;
        n.title = "Page " + id;
        n.createdAt = n.updatedAt = *NoteTime::parse(iso);
        return n.toJson();
    }
    if (type == "connection_profile") {
        Json j = ConnectionProfile(id, "Alias " + id, "PostgreSQL", "127.0.0.1", 5432, "app", "s3cret").toJson();
        j["updatedAt"] = iso;
        return j;
    }
    if (type == "query_bookmark") return QueryBookmark(id, "Bookmark " + id, "SELECT 2;", iso).toJson();
    if (type == "query_history") {
        Json j = QueryHistory(id, "SELECT " + id, "public", true, std::nullopt, 0, 3, at.time).toJson();
        j["executedAt"] = iso;
        return j;
    }
    if (type == "rest_collection") {
        ApiCollection c{id, "Collection " + id, std::nullopt, 0, *ApiTime::parse(iso)};
        ApiFolder f{id + "-f", "Folder", id, std::nullopt};
        ApiRequest r;
        r.id = id + "-r";
        r.name = "Ping";
        r.url = "http://127.0.0.1/ping";
        r.collectionId = id;
        r.folderId = f.id;
        Json bundle = Json::object();
        bundle["collection"] = c.toJson();
        bundle["folders"] = Json::array({f.toJson()});
        bundle["requests"] = Json::array({r.toJson()});
        return bundle;
    }
    QuickCommand q;
    q.id = id;
    q.name = "Command " + id;
    q.command = "uptime";
    q.updatedAt = {at.time, at.micros};
    return q.toJson();
}

} // namespace testsync
