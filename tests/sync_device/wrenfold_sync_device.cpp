// One whole device for the two-device sync tests: the seven real stores and a CloudSyncProvider
// of its own, in a process of its own (every store reads the one process-wide preference file,
// SecureStore keeps one key per run, the notes folder is the process's). The test gives each
// device its own HOME and XDG folders, so preferences, keys and notes are apart.
//
// Commands arrive on stdin, one JSON object a line; each gets one JSON line back on stdout:
// {"ok": true, ...} or {"ok": false, "error": text}. `--compact` makes a single-tool window:
// no sources builder, but the removals are journaled as in every window.
#include <QApplication>
#include <QDateTime>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>

#include "core/utils/async.h"
#include "core/utils/restore_scope.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/cloud_sync_provider.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/query_history_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/providers/sync_sources.h"

namespace {

constexpr int kWaitMs = 30000;

template <typename T> T wait(QFuture<T> f) {
    if (!async::waitFor(f, kWaitMs)) throw AppException(QStringLiteral("timed out"));
    return async::take(f);
}

QString text(const Json &j, const char *key) { return j.contains(key) && j[key].is_string() ? QString::fromStdString(j[key].get<std::string>()) : QString(); }

struct Device {
    std::unique_ptr<StoreRegistry> registry;
    std::unique_ptr<CloudSyncProvider> sync;
    QList<SyncSource> sources;
    QHash<QString, int> replaced;
    qint64 offset = 0;
    bool compact = false;

    qint64 now() const { return QDateTime::currentMSecsSinceEpoch() + offset; }

    SyncSource &source(const QString &type) {
        for (SyncSource &s : sources)
            if (s.type == type) return s;
        throw AppException(QStringLiteral("no source ") + type);
    }

    Json run(const Json &cmd) {
        const QString op = text(cmd, "op");
        Json out = {{"ok", true}};
        if (op == "login") {
            wait(sync->setServerUrl(text(cmd, "url")));
            if (cmd.value("register", false)) wait(sync->registerAccount(text(cmd, "user"), text(cmd, "password")));
            wait(sync->login(text(cmd, "user"), text(cmd, "password"), text(cmd, "passphrase")));
        } else if (op == "logout") {
            wait(sync->logout());
        } else if (op == "advance") {
            offset += cmd.value("ms", qint64(0));
        } else if (op == "sync") {
            if (compact) throw AppException(QStringLiteral("a compact window does not sync"));
            auto run = sync->syncNow(sources);
            if (!async::waitFor(run, kWaitMs)) throw AppException(QStringLiteral("timed out"));
            const auto e = async::errorOf(run);
            out["failure"] = e ? displayMessage(e) : QString();
        } else if (op == "state") {
            out["status"] = sync->status();
            out["error"] = sync->lastError().value_or(QString());
            out["lastRev"] = sync->lastRev();
            out["loggedIn"] = sync->isLoggedIn();
        } else if (op == "list") {
            Json records = Json::array();
            for (const SyncLocalRecord &r : source(text(cmd, "type")).readLocal())
                records.push_back({{"id", r.id}, {"json", r.json}, {"updatedAt", r.updatedAt}});
            out["records"] = records;
        } else if (op == "trash") {
            QStringList ids;
            for (const Note &n : registry->get<NotesProvider>().trash()) ids << n.id;
            out["ids"] = ids;
        } else if (op == "add_snippet") {
            auto &s = registry->get<SnippetProvider>();
            wait(s.add(text(cmd, "title"), QStringLiteral("SELECT 1"), QString(), SnippetCategory::other, SnippetType::sql, {}));
            for (const Snippet &x : s.snippets())
                if (x.title == text(cmd, "title")) out["id"] = x.id;
        } else if (op == "add_note") {
            const Note n = wait(registry->get<NotesProvider>().create());
            wait(registry->get<NotesProvider>().rename(n.id, text(cmd, "title")));
            out["id"] = n.id;
        } else if (op == "edit") {
            // A field changed at this device's clock, handed back through the source.
            SyncSource &src = source(text(cmd, "type"));
            QList<Json> maps;
            for (SyncLocalRecord &r : src.readLocal()) {
                if (r.id == text(cmd, "id")) {
                    r.json[cmd["field"].get<std::string>()] = cmd["value"];
                    r.json["updatedAt"] = QDateTime::fromMSecsSinceEpoch(now(), Qt::UTC).toString(Qt::ISODateWithMs);
                }
                maps.append(r.json);
            }
            wait(src.replaceAll(maps));
        } else if (op == "remove_snippet") {
            wait(registry->get<SnippetProvider>().remove(text(cmd, "id")));
        } else if (op == "delete_page") {
            wait(registry->get<NotesProvider>().deletePage(text(cmd, "id")));
        } else if (op == "restore_page") {
            auto &notes = registry->get<NotesProvider>();
            for (const Note &n : notes.trash())
                if (n.id == text(cmd, "id")) wait(notes.restoreDeletedBatch(n.deletionBatchId.value_or(n.id)));
        } else if (op == "history") {
            auto &h = registry->get<QueryHistoryProvider>();
            for (int i = 0; i < cmd.value("count", 0); ++i) wait(h.add(QStringLiteral("SELECT %1").arg(i), QStringLiteral("public"), true, 1));
        } else if (op == "backup_replace") {
            // A backup's replace keeping only the listed snippets: not the user's removals.
            RestoreScope::Guard restoring;
            QStringList keep = cmd.value("keep", Json::array()).get<QStringList>();
            auto &s = registry->get<SnippetProvider>();
            QList<Snippet> kept;
            for (const Snippet &x : s.snippets())
                if (keep.contains(x.id)) kept.append(x);
            wait(s.restoreAll(kept));
        } else if (op == "replaced") {
            Json counts = Json::object();
            for (auto it = replaced.begin(); it != replaced.end(); ++it) counts[it.key().toStdString()] = it.value();
            out["counts"] = counts;
        } else if (op == "journal") {
            Json list = Json::array();
            for (const auto &d : sync->journal()) list.push_back({{"type", d.type}, {"id", d.id}, {"sent", d.sent}});
            out["journal"] = list;
        } else {
            throw AppException(QStringLiteral("unknown op ") + op);
        }
        return out;
    }
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    Device device;
    device.compact = app.arguments().contains(QStringLiteral("--compact"));
    device.registry = buildStoreRegistry();
    auto &r = *device.registry;
    wait(r.get<SnippetProvider>().load());
    wait(r.get<NotesProvider>().load());
    device.sync = std::make_unique<CloudSyncProvider>([&device] { return device.now(); });
    wait(device.sync->whenLoaded());
    device.sync->watchRemovals(r);
    if (!device.compact) {
        device.sources = buildSyncSources(r);
        // Counted, so a test sees which stores a run handed a list.
        for (SyncSource &s : device.sources) {
            auto inner = s.replaceAll;
            s.replaceAll = [&device, type = s.type, inner](const QList<Json> &list) {
                ++device.replaced[type];
                return inner(list);
            };
        }
        device.sync->setSourcesBuilder([&device] { return device.sources; });
    }

    QSocketNotifier input(fileno(stdin), QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        input.setEnabled(false);
        std::string line;
        if (!std::getline(std::cin, line)) return app.quit();
        Json reply;
        try {
            reply = device.run(Json::parse(line));
        } catch (const std::exception &e) {
            reply = {{"ok", false}, {"error", displayMessage(e)}};
        }
        std::cout << reply.dump() << std::endl;
        input.setEnabled(true);
    });
    std::cout << Json({{"ok", true}, {"ready", true}}).dump() << std::endl;
    return app.exec();
}
