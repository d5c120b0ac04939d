#include "domain/services/backup/backup_restore_prefs.h"

#include <QCoreApplication>
#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "domain/models/ai_message.h"
#include "domain/models/ai_provider_config.h"
#include "domain/models/api_collection.h"
#include "domain/models/email_account.h"
#include "domain/models/firebase_project.h"
#include "domain/models/pomodoro_session.h"
#include "domain/models/remote_desktop_profile.h"
#include "domain/models/request_history_entry.h"
#include "domain/models/vibe_session_profile.h"
#include "domain/services/api_workspace/request_history_storage.h"
#include "domain/services/backup/backup_reader.h"
#include "domain/services/backup/backup_stored_forms.h"
#include "domain/services/cloud_dns/cloud_dns_records.h"
#include "domain/services/local_terminal/saved_layout.h"
#include "domain/services/quick_utils/saved_json.h"
#include "domain/services/security/secure_store.h"
#include "platform/preferences.h"

namespace BackupRestorePrefs {

namespace {

using PrefsStep = std::function<QFuture<void>()>;
using PrefsCheck = std::function<void(const Json &)>;

template <typename T> PrefsCheck prefsReaderOf() {
    return [](const Json &j) { (void)T::fromJson(j); };
}


QString prefsText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

[[noreturn]] void prefsRefuse(const char *textKey, const char *section) {
    throw AppException(prefsText(textKey) + QStringLiteral(" ") + QString::fromLatin1(section));
}

QFuture<void> prefsWritten(bool ok) { return ok ? async::ready() : async::failed(prefsText("expimp_err_prefs")); }

// The file's objects the owner can read; the others are left out, with one line per section.
QList<Json> prefsReadable(const char *section, const QList<Json> &objects, const PrefsCheck &check) {
    QList<Json> out;
    out.reserve(objects.size());
    for (const Json &o : objects) {
        try {
            if (check) check(o);
            out << o;
        } catch (...) {
        }
    }
    if (out.size() < objects.size())
        wfLog("Backup") << section << ": left out" << (objects.size() - out.size()) << "element(s) its owner cannot read";
    return out;
}

template <typename L> QList<Json> prefsObjectsOf(const L &list) {
    QList<Json> out;
    for (const Json &e : list)
        if (e.is_object()) out << e;
    return out;
}

// The "id" of a record as a JSON value, none when absent or null (such a record is always new).
std::optional<std::string> prefsIdOf(const Json &record) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find("id");
    if (it == record.end() || it->is_null()) return std::nullopt;
    return it->dump();
}

// The file's records whose id no present record has, in file order.
QList<Json> prefsNewById(const QList<Json> &present, const QList<Json> &file) {
    std::set<std::string> ids;
    for (const Json &p : present)
        if (auto id = prefsIdOf(p)) ids.insert(*id);
    QList<Json> out;
    for (const Json &f : file) {
        const auto id = prefsIdOf(f);
        if (!id || !ids.count(*id)) out << f;
    }
    return out;
}

QList<Json> prefsDecodedObjects(const std::optional<QString> &text) {
    if (!text) return {};
    const auto doc = json::parse(*text);
    if (!doc || !doc->is_array()) return {};
    return prefsObjectsOf(*doc);
}

bool prefsIsCredential(const QString &key) {
    return BackupStoredForms::entryOf(key).protection != BackupStoredForms::Protection::none;
}

// A list of records merged by id into one JSON array text under key.
struct PrefsMapList {
    const char *section;
    QString key;
    QList<Json> records; // the file's objects its owner reads
};

// A list of records merged by id into a list of JSON texts under key.
struct PrefsTextList {
    const char *section;
    QString key;
    QList<Json> records;
};

QFuture<void> prefsWriteText(Preferences &prefs, const QString &key, const QString &text) {
    if (prefsIsCredential(key)) return BackupStoredForms::write(BackupStoredForms::entryOf(key), {true, text, {}});
    return prefsWritten(prefs.setString(key, text));
}

// The value of a text entry, revealed when its owner protects it.
QFuture<std::optional<QString>> prefsReadText(Preferences &prefs, const QString &key) {
    if (!prefsIsCredential(key)) return async::ready(prefs.getString(key));
    return async::andThen(BackupStoredForms::read(BackupStoredForms::entryOf(key)), [](const BackupStoredForms::Value &v) {
        return async::ready(v.present ? std::optional<QString>(v.text) : std::nullopt);
    });
}

// Present objects of the entry, then the file's new ones, written as one JSON array text.
QFuture<void> restoreMapListPref(Preferences &prefs, const PrefsMapList &list) {
    if (list.records.isEmpty()) return async::ready();
    return async::andThen(prefsReadText(prefs, list.key), [list, &prefs](const std::optional<QString> &present) {
        const QList<Json> objects = prefsDecodedObjects(present);
        Json out = Json::array();
        for (const Json &o : objects) out.push_back(o);
        for (const Json &o : prefsNewById(objects, list.records)) out.push_back(o);
        return prefsWriteText(prefs, list.key, json::dump(out));
    });
}

// Present records (texts that decode to objects), then the file's new ones, one text each.
QFuture<void> restoreStringListJsonPref(const PrefsTextList &list) {
    if (list.records.isEmpty()) return async::ready();
    const BackupStoredForms::Entry entry = BackupStoredForms::entryOf(list.key, BackupStoredForms::Kind::textList);
    return async::andThen(BackupStoredForms::read(entry), [list, entry](const BackupStoredForms::Value &present) {
        QList<Json> objects;
        for (const QString &t : present.list)
            if (auto o = json::parse(t); o && o->is_object()) objects << *o;
        BackupStoredForms::Value out{true, {}, {}};
        for (const Json &o : objects) out.list << json::dump(o);
        for (const Json &o : prefsNewById(objects, list.records)) out.list << json::dump(o);
        return BackupStoredForms::write(entry, out);
    });
}

constexpr const char *kPrefsSavedResponsesKey = "rest_saved_responses";
constexpr int kPrefsSavedResponsesLimit = 50;
constexpr const char *kPrefsRequestHistoryKey = "wrenfold_request_history";
constexpr int kPrefsRequestHistoryLimit = 200;
constexpr const char *kPrefsLayoutsKey = "local_terminal_layouts_v1";
constexpr const char *kPrefsWsUrlsKey = "ws_saved_urls";
constexpr const char *kPrefsAiConfigsKey = "ai_provider_configs";

const Json *prefsSection(const Json &backup, const char *key) {
    const auto it = backup.find(key);
    if (it == backup.end() || it->is_null()) return nullptr;
    return &*it;
}

// A record-list section: absent gives none, anything but a list is refused.
std::optional<QList<Json>> prefsRequiredList(const Json &backup, const char *key) {
    const Json *v = prefsSection(backup, key);
    if (!v) return std::nullopt;
    if (!v->is_array()) prefsRefuse("expimp_err_not_list", key);
    return prefsObjectsOf(*v);
}

// A section read by the preference functions: the wrong type is skipped without notice.
QList<Json> prefsLooseObjects(const Json *v) {
    if (!v || !v->is_array()) return {};
    return prefsObjectsOf(*v);
}

std::optional<QString> prefsTextOf(const Json &backup, const char *key) {
    const Json *v = prefsSection(backup, key);
    if (!v || !v->is_string()) return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

bool prefsIsGameScoreName(const QString &name) {
    static const QString prefix = QStringLiteral("typing_v2_hs_");
    if (name == QLatin1String("game_code_sprint_best_wpm")) return true;
    return name.startsWith(prefix) && isPlainName(name.mid(prefix.size()));
}

} // namespace

bool isPlainName(const QString &name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]{1,200}\\z"));
    return plain.match(name).hasMatch();
}

struct Prepared {
    std::optional<QList<Json>> savedResponses;                   // 14
    std::optional<QList<Json>> requestHistory;                   // 15, entries as their owner writes them
    std::optional<QList<std::pair<QString, Json>>> savedQueries; // 20, id and value
    std::optional<QList<Json>> layouts;                          // 21
    QList<PrefsMapList> apiLists;                                // 22
    std::optional<QString> apiActiveEnvId;                       // 23
    std::optional<QString> apiColSortMode;                       // 24
    QList<PrefsMapList> ownerLists;                              // 25
    QStringList wsUrls;                                          // 26
    std::optional<QList<std::pair<QString, int>>> gameScores;    // 27
    QList<PrefsMapList> encLists;                                // 28
    QList<PrefsTextList> encTextLists;                           // 29
    std::optional<Json> aiConfigs;                               // 30, members its owner reads
    std::optional<QString> aiActive;                             // 31

    bool writesCredential() const {
        const auto any = [](const auto &lists) {
            for (const auto &l : lists)
                if (!l.records.isEmpty() && prefsIsCredential(l.key)) return true;
            return false;
        };
        return any(ownerLists) || any(encLists) || any(encTextLists) || aiConfigs.has_value();
    }
};

namespace {

// Every check that does not need the keychain, in step order.
// An element of a text-list section still in the stored protected form: its list, its place.
struct PrefsSealed {
    int list;
    int at;
    QString text;
};

void prefsPrepareNow(const Json &backup, Prepared &p, QList<PrefsSealed> &sealed) {
    // 14, 15: the REST client's lists.
    p.savedResponses = prefsRequiredList(backup, "rest_saved_responses");
    if (auto entries = prefsRequiredList(backup, "rest_request_history")) {
        QList<Json> read;
        for (const Json &e : prefsReadable("rest_request_history", *entries, prefsReaderOf<RequestHistoryEntry>()))
            read << RequestHistoryEntry::fromJson(e).toJson();
        p.requestHistory = read;
    }

    // 20: saved queries, under plain ids only.
    if (const Json *v = prefsSection(backup, "saved_queries")) {
        if (!v->is_object()) prefsRefuse("expimp_err_not_map", "saved_queries");
        QList<std::pair<QString, Json>> queries;
        for (auto it = v->begin(); it != v->end(); ++it) {
            const QString id = QString::fromStdString(it.key());
            if (isPlainName(id)) queries.append(std::pair<QString, Json>(id, it.value()));
        }
        p.savedQueries = queries;
    }

    // 21: terminal layouts.
    if (auto layouts = prefsRequiredList(backup, "local_terminal_layouts"))
        p.layouts = prefsReadable("local_terminal_layouts", *layouts, prefsReaderOf<lterm::SavedLayout>());

    // 22-24: the API workspace.
    const struct {
        const char *section;
        PrefsCheck check;
    } api[] = {{"api_collections", prefsReaderOf<ApiCollection>()},
               {"api_folders", prefsReaderOf<ApiFolder>()},
               {"api_requests", prefsReaderOf<ApiRequest>()},
               {"api_environments", prefsReaderOf<ApiEnvironment>()}};
    for (const auto &a : api)
        p.apiLists << PrefsMapList{a.section, QString::fromLatin1(a.section),
                                   prefsReadable(a.section, prefsLooseObjects(prefsSection(backup, a.section)), a.check)};
    p.apiActiveEnvId = prefsTextOf(backup, "api_active_env_id");
    p.apiColSortMode = prefsTextOf(backup, "api_col_sort_mode");

    // 25: the lists of the owners that read all or nothing.
    const struct {
        const char *section;
        const char *key;
        PrefsCheck check;
    } owners[] = {{"vibe_session_profiles", "vibe_session_profiles", prefsReaderOf<VibeSessionProfile>()},
                  {"pomodoro_history", "pomodoro_history", prefsReaderOf<PomodoroSession>()},
                  {"json_formatter_saved", "json_formatter_saved_v1", prefsReaderOf<QuickUtils::SavedJson>()},
                  {"ai_chat_sessions", "ai_chat_sessions_v2", prefsReaderOf<AiChatSession>()}};
    for (const auto &o : owners)
        p.ownerLists << PrefsMapList{o.section, QString::fromLatin1(o.key),
                                     prefsReadable(o.section, prefsLooseObjects(prefsSection(backup, o.section)), o.check)};

    // 26: WebSocket addresses.
    if (const Json *v = prefsSection(backup, "ws_saved_urls"); v && v->is_array())
        for (const Json &e : *v)
            if (e.is_string()) p.wsUrls << QString::fromStdString(e.get<std::string>());

    // 27: game scores, integers under the game keys only.
    if (const Json *v = prefsSection(backup, "game_scores"); v && v->is_object()) {
        QList<std::pair<QString, int>> scores;
        for (auto it = v->begin(); it != v->end(); ++it) {
            const QString name = QString::fromStdString(it.key());
            if (!prefsIsGameScoreName(name) || !it.value().is_number_integer()) continue;
            // An integer the preference store cannot hold is not a score any game wrote.
            if (it.value().is_number_unsigned() ? it.value().get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())
                                                : (it.value().get<std::int64_t>() > std::numeric_limits<int>::max() ||
                                                   it.value().get<std::int64_t>() < std::numeric_limits<int>::min()))
                continue;
            scores.append(std::pair<QString, int>(name, int(it.value().get<std::int64_t>())));
        }
        p.gameScores = scores;
    }

    // 28: mail accounts and Firebase projects, one JSON array each.
    const struct {
        const char *section;
        const char *key;
        PrefsCheck check;
    } enc[] = {{"email_accounts_enc", "email_accounts_v1", prefsReaderOf<EmailAccount>()},
               {"firebase_projects_enc", "firebase_projects_v1", prefsReaderOf<FirebaseProject>()}};
    for (const auto &e : enc) {
        const auto decoded = BackupReader::decodeMaybeEncrypted(prefsSection(backup, e.section));
        p.encLists << PrefsMapList{e.section, QString::fromLatin1(e.key),
                                   prefsReadable(e.section, decoded ? prefsLooseObjects(&*decoded) : QList<Json>{}, e.check)};
    }

    // 29: remote desktop profiles and DNS accounts, one JSON text per record. An element still
    // in the stored protected form keeps its place as null and is opened later, with the keychain.
    const char *textLists[][2] = {{"remote_desktop_profiles_enc", "remote_desktop_profiles"},
                                  {"cloud_providers_enc", "cloud_providers_v2"}};
    for (const auto &t : textLists) {
        PrefsTextList list{t[0], QString::fromLatin1(t[1]), {}};
        const auto decoded = BackupReader::decodeMaybeEncrypted(prefsSection(backup, t[0]));
        if (decoded && decoded->is_array()) {
            for (const Json &e : *decoded) {
                if (e.is_object()) {
                    list.records << e;
                } else if (e.is_string()) {
                    const QString text = QString::fromStdString(e.get<std::string>());
                    if (SecureStore::isProtected(text)) {
                        sealed.append(PrefsSealed{int(p.encTextLists.size()), int(list.records.size()), text});
                        list.records << Json();
                    } else if (auto o = json::parse(text); o && o->is_object()) {
                        list.records << *o;
                    }
                }
            }
        }
        p.encTextLists << list;
    }

    // 30, 31: the AI settings.
    const auto configs = BackupReader::decodeMaybeEncrypted(prefsSection(backup, "ai_provider_configs_enc"));
    if (configs && configs->is_object()) {
        Json readable = Json::object();
        int left = 0;
        for (auto it = configs->begin(); it != configs->end(); ++it) {
            try {
                if (!it.value().is_object()) throw AppException(QStringLiteral("not an object"));
                (void)AiProviderConfig::fromJson(it.value());
                readable[it.key()] = it.value();
            } catch (...) {
                ++left;
            }
        }
        if (left > 0) wfLog("Backup") << "ai_provider_configs_enc : left out" << left << "member(s) its owner cannot read";
        p.aiConfigs = readable;
    }
    p.aiActive = prefsTextOf(backup, "ai_active_provider");
}

const PrefsCheck &prefsTextListCheck(const QString &key) {
    static const PrefsCheck remote = prefsReaderOf<RemoteDesktopProfile>();
    static const PrefsCheck cloud = prefsReaderOf<CloudProviderModel>();
    return key == QLatin1String("remote_desktop_profiles") ? remote : cloud;
}

} // namespace

QFuture<std::shared_ptr<const Prepared>> prepare(const Json &backup) {
    auto p = std::make_shared<Prepared>();
    QList<PrefsSealed> sealed;
    try {
        if (!backup.is_object()) throw AppException(prefsText("expimp_err_not_object"));
        prefsPrepareNow(backup, *p, sealed);
    } catch (const AppException &e) {
        return async::failed<std::shared_ptr<const Prepared>>(e);
    } catch (const std::exception &e) {
        return async::failed<std::shared_ptr<const Prepared>>(QString::fromUtf8(e.what()));
    }

    // Elements in the stored protected form are opened in place; one that does not open stays
    // null and is left out below.
    std::vector<PrefsStep> steps;
    for (const PrefsSealed &s : sealed) {
        steps.push_back([p, s] {
            auto done = async::startedPromise<void>();
            const QFuture<QString> revealed = SecureStore::reveal(s.text);
            async::ended(revealed).then(QCoreApplication::instance(), [p, s, revealed, done] {
                try {
                    if (auto o = json::parse(async::take(revealed)); o && o->is_object()) p->encTextLists[s.list].records[s.at] = *o;
                } catch (...) {
                }
                done->finish();
            });
            return done->future();
        });
    }
    // Nothing is written while the keychain cannot protect it.
    steps.push_back([p] {
        for (PrefsTextList &list : p->encTextLists)
            list.records = prefsReadable(list.section, prefsObjectsOf(list.records), prefsTextListCheck(list.key));
        if (!p->writesCredential()) return async::ready();
        auto done = async::startedPromise<void>();
        const QFuture<QString> probe = SecureStore::protect(QStringLiteral("backup-restore-probe"));
        async::ended(probe).then(QCoreApplication::instance(), [probe, done] {
            if (async::errorOf(probe)) done->setException(AppException(prefsText("expimp_err_protect")));
            done->finish();
        });
        return done->future();
    });

    auto promise = async::startedPromise<std::shared_ptr<const Prepared>>();
    const QFuture<void> checked = async::runSteps(std::move(steps));
    async::ended(checked).then(QCoreApplication::instance(), [checked, promise, p] {
        if (auto e = async::errorOf(checked))
            promise->setException(e);
        else
            promise->addResult(std::shared_ptr<const Prepared>(p));
        promise->finish();
    });
    return promise->future();
}

QFuture<void> apply(std::shared_ptr<const Prepared> prepared, bool replace, Preferences &prefs) {
    if (!prepared) return async::ready();
    const Prepared &p = *prepared;
    std::vector<PrefsStep> steps;
    const auto keep = prepared; // the steps hold the prepared sections until the last one ran

    // 14: at most 50 saved responses, present ones first.
    if (p.savedResponses && !p.savedResponses->isEmpty()) {
        steps.push_back([keep, &prefs] {
            QStringList texts = prefs.getStringList(QString::fromLatin1(kPrefsSavedResponsesKey)).value_or(QStringList{});
            QList<Json> present;
            for (const QString &t : texts)
                if (auto o = json::parse(t); o && o->is_object()) present << *o;
            for (const Json &r : prefsNewById(present, *keep->savedResponses)) texts << json::dump(r);
            return prefsWritten(prefs.setStringList(QString::fromLatin1(kPrefsSavedResponsesKey), texts.mid(0, kPrefsSavedResponsesLimit)));
        });
    }

    // 15: at most 200 request-history entries, present ones first.
    if (p.requestHistory && !p.requestHistory->isEmpty()) {
        steps.push_back([keep, &prefs] {
            auto done = async::startedPromise<void>();
            const QFuture<QList<RequestHistoryEntry>> loaded = RequestHistoryStorage::load();
            async::ended(loaded).then(QCoreApplication::instance(), [keep, loaded, done, &prefs] {
                try {
                    QList<Json> present;
                    for (const RequestHistoryEntry &e : async::take(loaded)) present << e.toJson();
                    Json out = Json::array();
                    for (const Json &e : present + prefsNewById(present, *keep->requestHistory)) {
                        if (int(out.size()) >= kPrefsRequestHistoryLimit) break;
                        out.push_back(e);
                    }
                    if (!prefs.setString(QString::fromLatin1(kPrefsRequestHistoryKey), json::dump(out)))
                        throw AppException(prefsText("expimp_err_prefs"));
                } catch (...) {
                    done->setException(std::current_exception());
                }
                done->finish();
            });
            return done->future();
        });
    }

    // 20: saved queries; a merge adds schemas and queries of new names.
    if (p.savedQueries) {
        steps.push_back([keep, replace, &prefs] {
            for (const auto &entry : *keep->savedQueries) {
                const QString &id = entry.first;
                const Json &value = entry.second;
                const QString key = QString::fromLatin1("saved_queries_") + id;
                Json result = value;
                const std::optional<QString> present = prefs.getString(key);
                if (!replace && present && !present->isEmpty()) {
                    const auto merged = [&]() -> std::optional<Json> {
                        auto base = json::parse(*present);
                        if (!base || !base->is_object() || !value.is_object()) return std::nullopt;
                        for (auto it = value.begin(); it != value.end(); ++it) {
                            if (!it.value().is_array()) return std::nullopt;
                            if (!base->contains(it.key())) {
                                (*base)[it.key()] = it.value();
                                continue;
                            }
                            Json &list = (*base)[it.key()];
                            if (!list.is_array()) return std::nullopt;
                            std::set<std::string> names;
                            for (const Json &q : list)
                                if (q.is_object() && q.contains("name")) names.insert(q["name"].dump());
                            for (const Json &q : it.value())
                                if (!(q.is_object() && q.contains("name") && names.count(q["name"].dump()))) list.push_back(q);
                        }
                        return base;
                    }();
                    if (merged) result = *merged;
                }
                if (!prefs.setString(key, json::dump(result))) return async::failed(prefsText("expimp_err_prefs"));
            }
            return async::ready();
        });
    }

    // 21: terminal layouts after every present element.
    if (p.layouts && !p.layouts->isEmpty()) {
        steps.push_back([keep, &prefs] {
            Json out = Json::array();
            std::set<std::string> ids;
            if (auto text = prefs.getString(QString::fromLatin1(kPrefsLayoutsKey))) {
                if (auto doc = json::parse(*text); doc && doc->is_array()) {
                    out = *doc;
                    for (const Json &e : out)
                        if (e.is_object() && e.contains("id") && e["id"].is_string()) ids.insert(e["id"].get<std::string>());
                }
            }
            for (const Json &l : *keep->layouts) {
                const auto it = l.find("id");
                if (it == l.end() || !it->is_string() || !ids.count(it->get<std::string>())) out.push_back(l);
            }
            return prefsWritten(prefs.setString(QString::fromLatin1(kPrefsLayoutsKey), json::dump(out)));
        });
    }

    // 22-24: the API workspace.
    for (const PrefsMapList &l : p.apiLists) steps.push_back([keep, &l, &prefs] { return restoreMapListPref(prefs, l); });
    if (p.apiActiveEnvId) {
        steps.push_back([keep, replace, &prefs] {
            const QString key = QStringLiteral("api_active_env_id");
            if (!replace && prefs.contains(key)) return async::ready();
            return prefsWritten(prefs.setString(key, *keep->apiActiveEnvId));
        });
    }
    if (p.apiColSortMode)
        steps.push_back([keep, &prefs] { return prefsWritten(prefs.setString(QStringLiteral("api_col_sort_mode"), *keep->apiColSortMode)); });

    // 25: vibe sessions, pomodoro, saved JSON documents, AI chats.
    for (const PrefsMapList &l : p.ownerLists) steps.push_back([keep, &l, &prefs] { return restoreMapListPref(prefs, l); });

    // 26: WebSocket addresses, no length limit.
    if (!p.wsUrls.isEmpty()) {
        steps.push_back([keep, &prefs] {
            const QString key = QString::fromLatin1(kPrefsWsUrlsKey);
            QStringList urls = prefs.getStringList(key).value_or(QStringList{});
            for (const QString &u : keep->wsUrls)
                if (!urls.contains(u)) urls << u;
            return prefsWritten(prefs.setStringList(key, urls));
        });
    }

    // 27: game scores; a merge keeps the higher.
    if (p.gameScores) {
        steps.push_back([keep, replace, &prefs] {
            for (const auto &[key, value] : *keep->gameScores) {
                const int stored = prefs.getInt(key).value_or(0);
                if ((replace || stored < value) && !prefs.setInt(key, value)) return async::failed(prefsText("expimp_err_prefs"));
            }
            return async::ready();
        });
    }

    // 28, 29: the credential lists, through their owners' protected forms.
    for (const PrefsMapList &l : p.encLists) steps.push_back([keep, &l, &prefs] { return restoreMapListPref(prefs, l); });
    for (const PrefsTextList &l : p.encTextLists) steps.push_back([keep, &l] { return restoreStringListJsonPref(l); });

    // 30: AI settings, adding only the kinds not set up yet.
    if (p.aiConfigs) {
        steps.push_back([keep, replace, &prefs] {
            const QString key = QString::fromLatin1(kPrefsAiConfigsKey);
            const QFuture<std::optional<QString>> present =
                replace ? async::ready(std::optional<QString>()) : prefsReadText(prefs, key);
            auto done = async::startedPromise<void>();
            async::ended(present).then(QCoreApplication::instance(), [keep, present, done, key, &prefs] {
                QFuture<void> written;
                try {
                    Json base = Json::object();
                    if (const auto text = async::take(present))
                        if (auto doc = json::parse(*text); doc && doc->is_object()) base = *doc;
                    for (auto it = keep->aiConfigs->begin(); it != keep->aiConfigs->end(); ++it)
                        if (!base.contains(it.key())) base[it.key()] = it.value();
                    written = prefsWriteText(prefs, key, json::dump(base));
                } catch (...) {
                    done->setException(std::current_exception());
                    done->finish();
                    return;
                }
                async::ended(written).then(QCoreApplication::instance(), [written, done] {
                    if (auto e = async::errorOf(written)) done->setException(e);
                    done->finish();
                });
            });
            return done->future();
        });
    }

    // 31: the active AI kind, kept in a merge when one is set.
    if (p.aiActive) {
        steps.push_back([keep, replace, &prefs] {
            const QString key = QStringLiteral("ai_active_provider");
            if (!replace && prefs.contains(key)) return async::ready();
            return prefsWritten(prefs.setString(key, *keep->aiActive));
        });
    }

    return async::runSteps(std::move(steps));
}

} // namespace BackupRestorePrefs
