// Saved lists as the stores load them: the bytes stored under a preference key, read by
// StoredList with a record type's fromJson behind it (profiles, groups, bookmarks, history).
// A value it refuses must stay where it was and be copied under the backup key; a list it
// accepts, saved back, must load again to the same records.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>

#include "domain/models/connection_profile.h"
#include "domain/models/query_bookmark.h"
#include "domain/models/query_history.h"
#include "domain/models/ssh_group.h"
#include "domain/services/security/stored_list.h"
#include "fuzz_input.h"
#include "platform/preferences.h"

namespace {

const QString kKey = QStringLiteral("fuzz_records");

QCoreApplication &app() {
    static int argc = 1;
    static char name[] = "stored_records_fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    static const bool prefs = [] {
        Preferences::setInstanceFile(fuzz::scratchFile("preferences.ini"));
        return true;
    }();
    (void)prefs;
    return instance;
}

// Loads finish on a later turn of the event loop; one that never does is a hang.
template <typename T> T await(QFuture<T> future) {
    QElapsedTimer clock;
    clock.start();
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (clock.elapsed() > 2000) std::abort();
    }
    if constexpr (!std::is_void_v<T>) return future.result();
}

template <typename T> void check(const StoredListOptions &options, const QString &text) {
    Preferences &prefs = Preferences::instance();
    for (const QString &k : prefs.keys()) prefs.remove(k);
    const bool perItem = options.format == StoredListFormat::TextPerItem;
    // Per-item lists are one JSON text per line here.
    const QStringList items = text.split(QLatin1Char('\n'));
    if (perItem)
        prefs.setStringList(kKey, items);
    else
        prefs.setString(kKey, text);

    StoredList<T> list(options, [](const T &r) { return r.toJson(); }, &T::fromJson);
    const StoredListLoad<T> loaded = await(list.load());
    const bool refusedSome = loaded.state == StoredListState::Unreadable || loaded.skipped > 0;
    if (refusedSome) {
        fuzz::require(!loaded.backupKey.isEmpty());
        if (perItem) {
            fuzz::require(prefs.getStringList(kKey) == items);
            fuzz::require(prefs.getStringList(loaded.backupKey) == items);
        } else {
            fuzz::require(prefs.getString(kKey) == text);
            fuzz::require(prefs.getString(loaded.backupKey) == text);
        }
    }
    if (loaded.state != StoredListState::Loaded) return;

    await(list.save(loaded.items));
    StoredList<T> again(options, [](const T &r) { return r.toJson(); }, &T::fromJson);
    const StoredListLoad<T> reread = await(again.load());
    fuzz::require(reread.state == StoredListState::Loaded && reread.skipped == 0);
    fuzz::require(reread.items.size() == loaded.items.size());
    for (qsizetype i = 0; i < reread.items.size(); ++i)
        fuzz::require(reread.items[i].toJson() == loaded.items[i].toJson());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    app();
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString text = fuzz::textOf(data, size);
    StoredListOptions options{.key = kKey, .storeName = QStringLiteral("fuzz")};
    switch (selector % 4) {
    case 0:
        check<ConnectionProfile>(options, text);
        break;
    case 1:
        check<SshGroup>(options, text);
        break;
    case 2:
        options.keepGoodElements = true;
        check<QueryBookmark>(options, text);
        break;
    default:
        options.format = StoredListFormat::TextPerItem;
        check<QueryHistory>(options, text);
        break;
    }
    return 0;
}
