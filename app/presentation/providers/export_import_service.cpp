#include "presentation/providers/export_import_service.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QtConcurrent>
#include <map>
#include <memory>
#include <vector>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/json.h"
#include "core/utils/restore_scope.h"
#include "domain/services/api_workspace/request_history_storage.h"
#include "domain/services/backup/backup_file.h"
#include "domain/services/backup/backup_restore_prefs.h"
#include "domain/services/backup/backup_restore_records.h"
#include "domain/services/backup/backup_stored_forms.h"
#include "domain/services/notes/notes_storage_service.h"
#include "domain/services/security/encryption_service.h"
#include "platform/app_paths.h"
#include "platform/preferences.h"
#include "platform/share_sheet.h"
#include "presentation/providers/bookmark_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/load_once_stores.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/project_provider.h"
#include "presentation/providers/query_history_provider.h"
#include "presentation/providers/quick_command_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/providers/tasks_provider.h"
#include "presentation/providers/theme_provider.h"

namespace {

using BackupStep = std::function<QFuture<void>()>;


// Runs a job on a pool thread; every failure arrives as an AppException.
template <typename F> auto backupOffThread(F job) -> QFuture<std::invoke_result_t<F>> {
    return QtConcurrent::run([job = std::move(job)]() mutable {
        try {
            return job();
        } catch (const QException &) {
            throw;
        } catch (const std::exception &e) {
            throw AppException(QString::fromUtf8(e.what()));
        }
    });
}

template <typename T> Json backupRecords(const QList<T> &items) {
    Json out = Json::array();
    for (const T &item : items) out.push_back(item.toJson());
    return out;
}

// A secret text member turned into its enc text when it is a non-empty plain text.
void backupEncryptField(Json &map, const char *field) {
    if (!map.contains(field) || !map[field].is_string()) return;
    const QString value = QString::fromStdString(map[field].get<std::string>());
    if (value.isEmpty() || EncryptionService::isEncrypted(value)) return;
    map[field] = EncryptionService::encrypt(value).toStdString();
}

// What the export reads before the first file operation, and what it reads after the images.
struct BackupCapture {
    std::map<std::string, Json> values; // section key -> value, in any order
    QList<Note> notes;
    QHash<QString, BackupStoredForms::Value> credentials;
    QString folder;
    QString stamp;
    QString path;
    QByteArray text;
};

} // namespace

std::optional<QString> ExportImportService::encOrNull(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return std::nullopt;
    return EncryptionService::encrypt(*text);
}

const QStringList &ExportImportService::clearedPreferences() {
    static const QStringList keys{
        "rest_saved_responses", "wrenfold_request_history", "api_collections",    "api_folders",
        "api_requests",         "api_environments",         "api_active_env_id",  "api_col_sort_mode",
        "local_terminal_layouts_v1", "vibe_session_profiles", "pomodoro_history", "json_formatter_saved_v1",
        "ai_chat_sessions_v2",  "ws_saved_urls",            "ai_provider_configs", "ai_active_provider",
        "email_accounts_v1",    "remote_desktop_profiles",  "cloud_providers_v2", "firebase_projects_v1",
    };
    return keys;
}

QFuture<void> ExportImportService::exportAll(const BackupStores &stores, const QRect &shareOrigin,
                                             const BackupExportOptions &options) {
    (void)shareOrigin;
    std::function<std::chrono::system_clock::time_point()> now = options.now;
    if (!now) now = [] { return std::chrono::system_clock::now(); };
    auto run = std::make_shared<BackupCapture>();
    run->folder = options.documentsFolder.isEmpty() ? AppPaths::documents() : options.documentsFolder;
    auto &prefs = Preferences::instance();

    std::vector<BackupStep> steps;
    // 1. The preference values, as they are now. A text that must be JSON and is not fails
    // here, before any file is touched.
    steps.push_back([run, &prefs] {
        auto &v = run->values;
        Json responses = Json::array();
        for (const QString &t : prefs.getStringList(QStringLiteral("rest_saved_responses")).value_or(QStringList())) {
            const auto decoded = json::parse(t);
            if (decoded && !decoded->is_null()) responses.push_back(*decoded);
        }
        v["rest_saved_responses"] = std::move(responses);
        for (const BackupFile::Section &s : BackupFile::sections()) {
            if (!s.preference || s.value != BackupFile::SectionValue::recordList) continue;
            const QString key = QLatin1String(s.preference);
            if (!BackupFile::strictJsonPreferences().contains(key)) continue;
            const auto text = prefs.getString(key);
            if (text && !text->isEmpty() && key != QLatin1String("ai_chat_sessions_v2")) v[s.key] = BackupFile::decodeStrict(*text);
        }
        for (const char *key : {"api_active_env_id", "api_col_sort_mode", "ai_active_provider"})
            if (const auto text = prefs.getString(QLatin1String(key))) v[key] = *text;
        const QStringList urls = prefs.getStringList(QStringLiteral("ws_saved_urls")).value_or(QStringList());
        if (!urls.isEmpty()) v["ws_saved_urls"] = urls;
        return async::ready();
    });
    // The credential entries, revealed in their owners' forms.
    for (const BackupStoredForms::Entry &entry : BackupStoredForms::credentialEntries()) {
        steps.push_back([run, entry] {
            auto promise = async::startedPromise<void>();
            const QFuture<BackupStoredForms::Value> read = BackupStoredForms::read(entry);
            async::ended(read).then(QCoreApplication::instance(), [run, entry, read, promise] {
                try {
                    run->credentials.insert(entry.key, async::take(read));
                    const BackupStoredForms::Value &value = run->credentials[entry.key];
                    // The chats are a section of records: their text must be JSON.
                    if (entry.key == QLatin1String("ai_chat_sessions_v2") && value.present && !value.text.isEmpty())
                        run->values["ai_chat_sessions"] = BackupFile::decodeStrict(value.text);
                } catch (...) {
                    promise->setException(std::current_exception());
                }
                promise->finish();
            });
            return promise->future();
        });
    }
    // 2, 3 and the store lists captured before the first file operation.
    steps.push_back([run, &prefs, stores, now] {
        auto &v = run->values;
        Json scores = Json::object();
        for (const QString &key : prefs.keys()) {
            if (!BackupFile::isGameScoreKey(key)) continue;
            if (const auto n = prefs.getInt(key))
                scores[key.toStdString()] = *n;
            else if (const auto t = prefs.getString(key))
                scores[key.toStdString()] = *t;
        }
        if (!scores.empty()) v["game_scores"] = std::move(scores);

        const QList<ConnectionProfile> profiles = stores.connections.profiles();
        Json saved = Json::object();
        for (const ConnectionProfile &p : profiles) {
            const QString text = prefs.getString(QLatin1String(BackupFile::kSavedQueriesPrefix) + p.id).value_or(QString());
            if (text.isEmpty()) continue;
            if (const auto decoded = json::parse(text)) saved[p.id.toStdString()] = *decoded;
        }
        if (!saved.empty()) v["saved_queries"] = std::move(saved);

        v["version"] = 1;
        v["exportedAt"] = BackupFile::exportedAt(now());
        Json connections = Json::array();
        for (const ConnectionProfile &p : profiles) {
            Json map = EncryptionService::encryptProfile(p.toJson());
            backupEncryptField(map, "restAuthToken");
            connections.push_back(std::move(map));
        }
        v["connections"] = std::move(connections);
        Json ssh = Json::array();
        for (const SshProfile &p : stores.sshProfiles.profiles()) {
            Json map = EncryptionService::encryptProfile(p.toJson());
            backupEncryptField(map, "passphrase");
            ssh.push_back(std::move(map));
        }
        v["sshProfiles"] = std::move(ssh);
        v["sshGroups"] = backupRecords(stores.sshProfiles.sshGroups());
        v["connectionGroups"] = backupRecords(stores.connections.connectionGroups());
        v["db_sort_mode"] = profileSortModeName(stores.connections.sortMode());
        v["ssh_sort_mode"] = sshSortModeName(stores.sshProfiles.sortMode());
        v["projects"] = backupRecords(stores.projects.projects());
        v["kanbanColumns"] = backupRecords(stores.projects.columns());
        v["tasks"] = backupRecords(stores.tasks.tasks());
        run->notes = stores.notes.notes();
        v["notes"] = backupRecords(run->notes);

        // The five enc sections: the revealed owner's text, or the JSON array of the revealed
        // element texts.
        const auto text = [run](const char *key) -> std::optional<QString> {
            const BackupStoredForms::Value value = run->credentials.value(QLatin1String(key));
            if (!value.present) return std::nullopt;
            return value.text;
        };
        const auto list = [run](const char *key) -> std::optional<QString> {
            const QStringList l = run->credentials.value(QLatin1String(key)).list;
            if (l.isEmpty()) return std::nullopt;
            return json::dump(Json(l));
        };
        const auto put = [&v](const char *section, const std::optional<QString> &enc) {
            if (enc) v[section] = *enc;
        };
        put("ai_provider_configs_enc", encOrNull(text("ai_provider_configs")));
        put("email_accounts_enc", encOrNull(text("email_accounts_v1")));
        put("remote_desktop_profiles_enc", encOrNull(list("remote_desktop_profiles")));
        put("cloud_providers_enc", encOrNull(list("cloud_providers_v2")));
        put("firebase_projects_enc", encOrNull(text("firebase_projects_v1")));
        return async::ready();
    });
    // The images, read and turned into Base64 on the notes worker of a new instance.
    steps.push_back([run] {
        auto storage = std::make_shared<NotesStorageService>();
        auto promise = async::startedPromise<void>();
        const QFuture<Json> assets = storage->exportAssets(run->notes);
        async::ended(assets).then(QCoreApplication::instance(), [run, assets, promise, storage] {
            try {
                run->values["noteAssets"] = async::take(assets);
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return promise->future();
    });
    // The lists read after the images, then the request history.
    steps.push_back([run, stores] {
        auto &v = run->values;
        v["bookmarks"] = backupRecords(stores.bookmarks.bookmarks());
        v["snippets"] = backupRecords(stores.snippets.snippets());
        v["quickCommands"] = backupRecords(stores.quickCommands.commands());
        v["queryHistory"] = backupRecords(stores.queryHistory.history());
        v["theme"] = stores.theme.isDark() ? "dark" : "light";
        auto promise = async::startedPromise<void>();
        const QFuture<QList<RequestHistoryEntry>> history = RequestHistoryStorage::load();
        async::ended(history).then(QCoreApplication::instance(), [run, history, promise] {
            QList<RequestHistoryEntry> entries;
            try {
                entries = async::take(history);
            } catch (...) {
                // an unreadable history exports as none
            }
            run->values["rest_request_history"] = backupRecords(entries);
            promise->finish();
        });
        return promise->future();
    });
    // 4, 5: the document and its text, built off the UI thread.
    steps.push_back([run, now] {
        run->stamp = BackupFile::fileStamp(now());
        auto promise = async::startedPromise<void>();
        const QFuture<QByteArray> text = backupOffThread([run] {
            std::map<std::string, Json> values = std::move(run->values);
            run->values.clear();
            return BackupFile::encode(BackupFile::document(std::move(values)));
        });
        async::ended(text).then(QCoreApplication::instance(), [run, text, promise] {
            try {
                run->text = async::take(text);
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return promise->future();
    });
    // 6 to 8: the folder and the file.
    steps.push_back([run] {
        auto promise = async::startedPromise<void>();
        const QFuture<QString> written = backupOffThread(
            [folder = run->folder, name = BackupFile::fileName(run->stamp), text = run->text] { return BackupFile::write(folder, name, text); });
        async::ended(written).then(QCoreApplication::instance(), [run, written, promise] {
            try {
                run->path = async::take(written);
                run->text.clear();
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return promise->future();
    });
    // 9: the share sheet; its failure comes after the file, which stays.
    steps.push_back([run] {
        ShareSheet::Request request;
        request.files << ShareSheet::SharedFile{run->path, QLatin1String(BackupFile::kMimeType)};
        request.subject = BackupFile::shareSubject(run->stamp);
        return ShareSheet::share(request);
    });
    return async::runSteps(std::move(steps));
}

namespace {

// Removes every group, children first. A group is removed once no group names it as parent;
// when none is free (the parents form a cycle, which a restored file can bring), one group of
// the cycle moves to the top level and the walk goes on, so the clearing always ends.
template <typename Store>
QFuture<void> backupClearGroups(Store &store, std::function<QList<SshGroup>()> groups) {
    auto promise = async::startedPromise<void>();
    auto next = std::make_shared<std::function<void()>>();
    *next = [&store, groups, promise, next] {
        const auto stop = [promise, next](std::exception_ptr e) {
            if (e) promise->setException(e);
            promise->finish();
            *next = nullptr;
        };
        const QList<SshGroup> all = groups();
        if (all.isEmpty()) return stop(nullptr);
        QSet<QString> parents;
        for (const SshGroup &g : all)
            if (g.parentId && !g.parentId->isEmpty()) parents.insert(*g.parentId);
        const SshGroup *free = nullptr;
        for (const SshGroup &g : all)
            if (!parents.contains(g.id)) {
                free = &g;
                break;
            }
        if (!free) {
            // Every group is someone's parent, so some group has one: lifting it drops one
            // parent link, and links only ever go, so the walk ends.
            SshGroup lifted = all.first();
            for (const SshGroup &g : all)
                if (g.parentId && !g.parentId->isEmpty()) {
                    lifted = g;
                    break;
                }
            lifted.parentId.reset();
            const QFuture<void> moved = store.updateGroup(lifted);
            async::ended(moved).then(QCoreApplication::instance(), [moved, next, stop] {
                if (auto e = async::errorOf(moved)) return stop(e);
                (*next)();
            });
            return;
        }
        const QString id = free->id;
        const QFuture<bool> removed = store.removeGroup(id);
        async::ended(removed).then(QCoreApplication::instance(), [removed, next, stop, id] {
            if (auto e = async::errorOf(removed)) return stop(e);
            if (!removed.result())
                return stop(std::make_exception_ptr(AppException(AppStrings::of(QStringLiteral("expimp_err_group")) +
                                                                 QStringLiteral(" ") + id)));
            (*next)();
        });
    };
    (*next)();
    return promise->future();
}

template <typename T> QFuture<void> backupAsVoid(QFuture<T> f) { return QFuture<void>(f); }

} // namespace

QFuture<void> ExportImportService::clearAll(Preferences &preferences, const BackupStores &stores) {
    std::vector<BackupStep> steps;
    for (const ConnectionProfile &p : stores.connections.profiles())
        steps.push_back([stores, id = p.id] { return stores.connections.removeProfile(id); });
    steps.push_back([stores] {
        return backupClearGroups(stores.connections, [stores] { return stores.connections.connectionGroups(); });
    });
    steps.push_back([stores] {
        std::vector<BackupStep> inner;
        for (const SshProfile &p : stores.sshProfiles.profiles())
            inner.push_back([stores, id = p.id] { return stores.sshProfiles.remove(id); });
        inner.push_back([stores] { return backupClearGroups(stores.sshProfiles, [stores] { return stores.sshProfiles.sshGroups(); }); });
        inner.push_back([stores] {
            std::vector<BackupStep> projects;
            for (const Project &p : stores.projects.projects())
                projects.push_back([stores, id = p.id] { return stores.projects.remove(id); });
            return async::runSteps(std::move(projects));
        });
        inner.push_back([stores] {
            std::vector<BackupStep> tasks;
            for (const TaskItem &t : stores.tasks.tasks()) tasks.push_back([stores, id = t.id] { return stores.tasks.delete_(id); });
            return async::runSteps(std::move(tasks));
        });
        inner.push_back([stores] {
            std::vector<BackupStep> notes;
            for (const Note &n : stores.notes.notes())
                notes.push_back([stores, id = n.id] {
                    // Moved already with an ancestor: passed over.
                    if (!stores.notes.byId(id)) return async::ready();
                    return backupAsVoid(stores.notes.deletePage(id));
                });
            return async::runSteps(std::move(notes));
        });
        inner.push_back([stores] {
            std::vector<BackupStep> bookmarks;
            for (const QueryBookmark &b : stores.bookmarks.bookmarks())
                bookmarks.push_back([stores, id = b.id] { return stores.bookmarks.remove(id); });
            return async::runSteps(std::move(bookmarks));
        });
        inner.push_back([stores] {
            std::vector<BackupStep> snippets;
            for (const Snippet &s : stores.snippets.snippets())
                snippets.push_back([stores, id = s.id] { return stores.snippets.remove(id); });
            return async::runSteps(std::move(snippets));
        });
        // An empty store is left alone: nothing to remove, nothing to save.
        inner.push_back([stores] { return stores.quickCommands.commands().isEmpty() ? async::ready() : stores.quickCommands.clearAll(); });
        inner.push_back([stores] { return stores.queryHistory.history().isEmpty() ? async::ready() : stores.queryHistory.clearAll(); });
        return async::runSteps(std::move(inner));
    });
    steps.push_back([&preferences] {
        for (const QString &key : clearedPreferences()) preferences.remove(key);
        const QStringList keys = preferences.keys();
        for (const QString &key : keys)
            if (BackupFile::isGameScoreKey(key)) preferences.remove(key);
        for (const QString &key : keys)
            if (key.startsWith(QLatin1String(BackupFile::kSavedQueriesPrefix))) preferences.remove(key);
        return async::ready();
    });
    return async::runSteps(std::move(steps));
}

QFuture<std::optional<Json>> ExportImportService::pickAndParse(QFuture<std::optional<QString>> picked) {
    return picked.then(QtFuture::Launch::Async, [](const std::optional<QString> &path) -> std::optional<Json> {
            if (!path || path->isEmpty()) return std::nullopt;
            try {
                return std::optional<Json>(std::in_place, BackupReader::readFile(*path));
            } catch (const QException &) {
                throw;
            } catch (const std::exception &e) {
                throw AppException(QString::fromUtf8(e.what()));
            }
        });
}

namespace {

// The file's records whose id no present record has, after the present ones.
template <typename T> QList<T> restoreMerged(const QList<T> &present, const QList<T> &file) {
    QSet<QString> ids;
    for (const T &r : present) ids.insert(r.id);
    QList<T> out = present;
    for (const T &r : file)
        if (!ids.contains(r.id)) out.append(r);
    return out;
}

template <typename T> QList<T> restoreMergedOrFile(bool replace, const QList<T> &present, const QList<T> &file) {
    return replace ? file : restoreMerged(present, file);
}

// One add step per record of the file whose id the store does not hold when its turn comes.
template <typename T>
QFuture<void> restoreAddEach(const QList<T> &records, std::function<bool(const QString &)> present,
                             std::function<QFuture<void>(const T &)> add) {
    std::vector<BackupStep> steps;
    for (const T &r : records)
        steps.push_back([r, present, add] { return present(r.id) ? async::ready() : add(r); });
    return async::runSteps(std::move(steps));
}

template <typename T> bool restoreHasId(const QList<T> &list, const QString &id) {
    return std::any_of(list.begin(), list.end(), [&id](const T &x) { return x.id == id; });
}

// The sort mode's preference as the file names it, then the store's mode of that name
// ("manual" for a name it does not know), which writes the mode's own name.
template <typename Store, typename Mode>
QFuture<void> restoreSortMode(Preferences &preferences, const char *key, const QString &name, Store &store, Mode mode) {
    if (!preferences.setString(QLatin1String(key), name))
        return async::failed(AppStrings::of(QStringLiteral("expimp_err_prefs")));
    return store.setSortMode(mode);
}

// Phase 2 for the stores' sections, in the steps' order. The quick commands, snippets and
// query history come right after the sort modes, before the preference sections: they touch
// no entry those sections write.
std::vector<BackupStep> restoreRecordSteps(std::shared_ptr<const BackupRestoreRecords::Records> r, bool replace,
                                           Preferences &preferences, const BackupStores &stores) {
    std::vector<BackupStep> steps;
    if (r->connectionGroups)
        steps.push_back([r, stores] {
            return restoreAddEach<SshGroup>(
                *r->connectionGroups, [stores](const QString &id) { return restoreHasId(stores.connections.connectionGroups(), id); },
                [stores](const SshGroup &g) { return stores.connections.addGroup(g); });
        });
    if (r->connections)
        steps.push_back([r, stores] {
            for (const ConnectionProfile &p : *r->connections)
                // The store saves in the background: its future is not waited for.
                if (!restoreHasId(stores.connections.profiles(), p.id)) (void)stores.connections.addProfile(p);
            return async::ready();
        });
    if (r->sshGroups)
        steps.push_back([r, stores] {
            return restoreAddEach<SshGroup>(
                *r->sshGroups, [stores](const QString &id) { return restoreHasId(stores.sshProfiles.sshGroups(), id); },
                [stores](const SshGroup &g) { return stores.sshProfiles.addGroup(g); });
        });
    if (r->sshProfiles)
        steps.push_back([r, stores] {
            return restoreAddEach<SshProfile>(
                *r->sshProfiles, [stores](const QString &id) { return restoreHasId(stores.sshProfiles.profiles(), id); },
                [stores](const SshProfile &p) { return stores.sshProfiles.add(p); });
        });
    if (r->projects)
        steps.push_back([r, replace, stores] {
            return stores.projects.restoreAll(restoreMergedOrFile(replace, stores.projects.projects(), *r->projects));
        });
    steps.push_back([r, replace, stores] {
        if (!r->kanbanColumns) return stores.projects.migrateOldProjects();
        return stores.projects.restoreColumns(restoreMergedOrFile(replace, stores.projects.columns(), *r->kanbanColumns));
    });
    if (r->tasks)
        steps.push_back([r, replace, stores] {
            return stores.tasks.restoreAll(restoreMergedOrFile(replace, stores.tasks.tasks(), *r->tasks));
        });
    if (r->notes)
        steps.push_back([r, replace, stores] {
            // The images first, whatever the mode: fresh names, the pages pointed at them.
            auto storage = std::make_shared<NotesStorageService>();
            auto promise = async::startedPromise<void>();
            const QFuture<QList<Note>> pages = storage->restoreAssets(*r->notes, r->noteAssets);
            async::ended(pages).then(QCoreApplication::instance(), [pages, promise, storage, replace, stores] {
                QFuture<void> stored;
                try {
                    QList<Note> restored = async::take(pages);
                    stored = replace ? stores.notes.restoreAll(std::move(restored)) : stores.notes.addPages(restored);
                } catch (...) {
                    promise->setException(std::current_exception());
                    promise->finish();
                    return;
                }
                async::ended(stored).then(QCoreApplication::instance(), [stored, promise] {
                    if (auto e = async::errorOf(stored)) promise->setException(e);
                    promise->finish();
                });
            });
            return promise->future();
        });
    if (r->bookmarks)
        steps.push_back([r, replace, stores] {
            return stores.bookmarks.restoreAll(restoreMergedOrFile(replace, stores.bookmarks.bookmarks(), *r->bookmarks));
        });
    if (r->theme)
        steps.push_back([r, stores] {
            const bool dark = *r->theme == QLatin1String("dark");
            // The toggle finishes in the background.
            if ((dark || *r->theme == QLatin1String("light")) && dark != stores.theme.isDark()) (void)stores.theme.toggle();
            return async::ready();
        });
    if (r->dbSortMode)
        steps.push_back([r, stores, &preferences] {
            return restoreSortMode(preferences, "db_sort_mode", *r->dbSortMode, stores.connections,
                                   profileSortModeFromName(*r->dbSortMode));
        });
    if (r->sshSortMode)
        steps.push_back([r, stores, &preferences] {
            return restoreSortMode(preferences, "ssh_sort_mode", *r->sshSortMode, stores.sshProfiles,
                                   sshSortModeFromName(*r->sshSortMode));
        });
    if (r->snippets)
        steps.push_back([r, replace, stores] {
            return stores.snippets.restoreAll(restoreMergedOrFile(replace, stores.snippets.snippets(), *r->snippets));
        });
    if (r->quickCommands) steps.push_back([r, stores] { return stores.quickCommands.restoreAll(*r->quickCommands); });
    if (r->queryHistory) steps.push_back([r, stores] { return stores.queryHistory.restoreAll(*r->queryHistory); });
    return steps;
}

} // namespace

QFuture<void> ExportImportService::restoreAll(const Json &backup, bool replace, Preferences &preferences,
                                              const BackupStores &stores) {
    // Phase 1: the whole file checked and read, nothing changed.
    std::shared_ptr<const BackupRestoreRecords::Records> records;
    QFuture<std::shared_ptr<const BackupRestorePrefs::Prepared>> prepared;
    try {
        records = std::make_shared<const BackupRestoreRecords::Records>(BackupRestoreRecords::read(backup));
        prepared = BackupRestorePrefs::prepare(backup);
    } catch (const QException &e) {
        return async::failed(e);
    } catch (const std::exception &e) {
        return async::failed(QString::fromUtf8(e.what()));
    }
    auto promise = async::startedPromise<void>();
    async::ended(prepared).then(QCoreApplication::instance(), [prepared, records, replace, &preferences, stores, promise] {
        std::shared_ptr<const BackupRestorePrefs::Prepared> prefs;
        try {
            prefs = async::take(prepared);
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        // Phase 2, marked as a restore for whoever records removals.
        auto scope = std::make_shared<RestoreScope::Guard>();
        std::vector<BackupStep> steps;
        if (replace) steps.push_back([&preferences, stores] { return ExportImportService::clearAll(preferences, stores); });
        for (BackupStep &step : restoreRecordSteps(records, replace, preferences, stores)) steps.push_back(std::move(step));
        steps.push_back([prefs, replace, &preferences] { return BackupRestorePrefs::apply(prefs, replace, preferences); });
        const QFuture<void> done = async::runSteps(std::move(steps));
        async::ended(done).then(QCoreApplication::instance(), [done, promise, scope]() mutable {
            scope.reset();
            // Also after a failure, so what the load-once stores show matches what is stored.
            reloadLoadOnceStores();
            if (auto e = async::errorOf(done)) promise->setException(e);
            promise->finish();
        });
    });
    return promise->future();
}

BackupReader::Summary ExportImportService::summarize(const Json &backup) { return BackupReader::summarize(backup); }
