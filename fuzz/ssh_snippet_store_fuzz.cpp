// The terminals' snippet library as SshSnippetStore loads it: the bytes stored under
// "ssh_snippets_v1", the version entry absent, 0 or current (the selector). Whatever is stored,
// the load must finish with the version current and the returned list saved; a value it could
// not read must be kept, unchanged, under the backup key; a merge must leave every seed command
// exactly once; a readable list at the current version must come back as it was stored.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QHash>

#include "core/utils/json.h"
#include "domain/models/ssh_snippet.h"
#include "domain/services/ssh/ssh_snippet_store.h"
#include "fuzz_input.h"
#include "platform/preferences.h"

namespace {

QCoreApplication &app() {
    static int argc = 1;
    static char name[] = "ssh_snippet_store_fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    static const bool prefs = [] {
        Preferences::setInstanceFile(fuzz::scratchFile("preferences.ini"));
        return true;
    }();
    (void)prefs;
    return instance;
}

template <typename T> T await(QFuture<T> future) {
    QElapsedTimer clock;
    clock.start();
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (clock.elapsed() > 5000) std::abort();
    }
    return future.result();
}

// The stored text read as the store reads it; none when it is unreadable.
std::optional<QList<SshSnippet>> readable(const QString &text) {
    const auto doc = json::parse(text);
    if (!doc || !doc->is_array()) return std::nullopt;
    QList<SshSnippet> out;
    try {
        for (const Json &e : *doc) out << SshSnippet::fromJson(e);
    } catch (const AppException &) {
        return std::nullopt;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    app();
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString text = fuzz::textOf(data, size);
    Preferences &prefs = Preferences::instance();
    for (const QString &k : prefs.keys()) prefs.remove(k);
    prefs.setString(SshSnippetStore::key(), text);
    const int version = selector % 3;
    if (version == 1) prefs.setInt(SshSnippetStore::versionKey(), 0);
    if (version == 2) prefs.setInt(SshSnippetStore::versionKey(), SshSnippetStore::kSeedVersion);

    const QList<SshSnippet> loaded = await(SshSnippetStore::load());
    fuzz::require(prefs.getInt(SshSnippetStore::versionKey()) == SshSnippetStore::kSeedVersion);
    fuzz::require(readable(prefs.getString(SshSnippetStore::key(), QString())) == loaded);

    const auto stored = readable(text);
    const QString backup = SshSnippetStore::key() + QStringLiteral("_unreadable_backup");
    if (!stored) {
        fuzz::require(prefs.getString(backup) == text);
    } else if (version == 2) {
        fuzz::require(loaded == *stored);
    }
    if (!stored || version < 2) {
        QHash<QString, int> seen;
        for (const SshSnippet &s : loaded) ++seen[s.command];
        for (const SshSnippet &s : SshSnippetStore::seed()) fuzz::require(seen.value(s.command) == 1);
    }
    return 0;
}
