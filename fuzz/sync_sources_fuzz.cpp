// Decrypted sync records as a sync run hands them on: the bytes as one type's list of record
// maps (the selector byte picks the type), given to that source's replaceAll over the real
// stores. A list holding one map the source cannot read must fail and leave the store exactly
// as it was; a list that was taken must list again and go back in as it lists.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <memory>

#include "core/utils/store_registry.h"
#include "domain/services/security/secure_store.h"
#include "fuzz_input.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/providers/bookmark_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/query_history_provider.h"
#include "presentation/providers/quick_command_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/providers/sync_sources.h"

namespace {

constexpr int kMostMaps = 64;

// Loads and saves finish on later turns of the event loop; one that never does is a hang.
template <typename T> bool settled(QFuture<T> future) {
    QElapsedTimer clock;
    clock.start();
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (clock.elapsed() > 5000) std::abort();
    }
    return !async::errorOf(future) && !future.isCanceled();
}

struct Stores {
    StoreRegistry registry;
    QList<SyncSource> sources;
};

Stores &stores() {
    static int argc = 1;
    static char name[] = "sync_sources_fuzz";
    static char *argv[] = {name, nullptr};
    static const bool paths = [] {
        // The notes file goes to the application data folder: a scratch one.
        qputenv("XDG_DATA_HOME", QFile::encodeName(fuzz::scratchFile("data")));
        return true;
    }();
    (void)paths;
    static QCoreApplication app(argc, argv);
    static Stores *made = [] {
        Preferences::setInstanceFile(fuzz::scratchFile("preferences.ini"));
        Keychain::setInstance(std::make_unique<FileKeychain>(fuzz::scratchFile("keychain")));
        Keychain::setKeyFile(std::make_unique<FileKeychain>(fuzz::scratchFile("keyfile")));
        SecureStore::resetForTesting();
        auto *s = new Stores;
        StoreRegistry &r = s->registry;
        r.registerLazy<SnippetProvider>("SnippetProvider", [] { return new SnippetProvider; });
        r.registerLazy<NotesProvider>("NotesProvider", [] { return new NotesProvider; });
        r.registerLazy<ConnectionProvider>("ConnectionProvider", [] { return new ConnectionProvider; });
        r.registerLazy<BookmarkProvider>("BookmarkProvider", [] { return new BookmarkProvider; });
        r.registerLazy<QueryHistoryProvider>("QueryHistoryProvider", [] { return new QueryHistoryProvider; });
        r.registerLazy<ApiWorkspaceProvider>("ApiWorkspaceProvider", [] { return new ApiWorkspaceProvider; });
        r.registerLazy<QuickCommandProvider>("QuickCommandProvider", [] { return new QuickCommandProvider; });
        settled(r.get<SnippetProvider>().load());
        settled(r.get<NotesProvider>().load());
        settled(r.get<ConnectionProvider>().load());
        settled(r.get<BookmarkProvider>().load());
        settled(r.get<QueryHistoryProvider>().load());
        settled(r.get<ApiWorkspaceProvider>().load());
        settled(r.get<QuickCommandProvider>().init());
        s->sources = buildSyncSources(r);
        return s;
    }();
    return *made;
}

// What the store shows of itself: its listing, and for notes the trash too.
Json stateOf(Stores &s, const SyncSource &source) {
    Json state = Json::array();
    for (const SyncLocalRecord &r : source.readLocal())
        state.push_back(Json::array({r.id.toStdString(), r.json, r.updatedAt}));
    if (source.type == QLatin1String("note"))
        for (const Note &n : s.registry.get<NotesProvider>().trash()) state.push_back(n.toJson());
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Stores &s = stores();
    const uint8_t selector = fuzz::takeSelector(data, size);
    SyncSource &source = s.sources[selector % s.sources.size()];
    const auto parsed = fuzz::jsonOf(data, size);
    if (!parsed || !parsed->is_array() || parsed->size() > kMostMaps) return 0;
    QList<Json> maps;
    for (const Json &m : *parsed) maps << m;

    // The collection store skips a bundle it cannot read instead of refusing the list.
    const bool allOrNothing = source.type != QLatin1String("rest_collection");
    const Json before = stateOf(s, source);
    if (allOrNothing) {
        QList<Json> spoiled = maps;
        spoiled.insert(spoiled.size() / 2, Json::object({{"id", 5}}));
        fuzz::require(!settled(source.replaceAll(spoiled)));
        fuzz::require(stateOf(s, source) == before);
    }

    if (!settled(source.replaceAll(maps))) {
        fuzz::require(allOrNothing && stateOf(s, source) == before);
        return 0;
    }
    const QList<SyncLocalRecord> listed = source.readLocal();
    QList<Json> again;
    for (const SyncLocalRecord &r : listed) again << r.json;
    fuzz::require(settled(source.replaceAll(again)));
    QStringList ids, idsAgain;
    for (const SyncLocalRecord &r : listed) ids << r.id;
    for (const SyncLocalRecord &r : source.readLocal()) idsAgain << r.id;
    fuzz::require(ids == idsAgain);
    return 0;
}
