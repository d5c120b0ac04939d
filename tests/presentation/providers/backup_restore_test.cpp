#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "core/l10n/app_strings.h"
#include "core/utils/restore_scope.h"
#include "domain/services/backup/backup_restore_records.h"
#include "domain/services/cloud_dns/cloud_account_store.h"
#include "domain/services/security/encryption_service.h"
#include "domain/services/security/secure_store.h"
#include "platform/app_paths.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "platform/share_sheet.h"
#include "presentation/providers/backup_stores_fixture.h"
#include "presentation/providers/bookmark_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/export_import_service.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/project_provider.h"
#include "presentation/providers/query_history_provider.h"
#include "presentation/providers/quick_command_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/providers/tasks_provider.h"
#include "presentation/providers/theme_provider.h"
#include "support/await.h"
#include "support/locked_keychain.h"
#include "support/notes_files.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace backup_restore_test {

using testawait::await;
using testawait::failureOf;

const QByteArray kPng = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");

class BackupRestoreTest : public backupfixture::BackupStoresTest {
public: // the cases' lambdas reach the stores
    void SetUp() override {
        BackupStoresTest::SetUp();
        docs = home.path() + "/Documents";
    }
    void TearDown() override {
        await(connections->whenSaved());
        BackupStoresTest::TearDown();
    }
    QFuture<void> restore(const Json &backup, bool replace) {
        return ExportImportService::restoreAll(backup, replace, Preferences::instance(), stores());
    }
    // The file the export writes, read back.
    Json exported() {
        await(ExportImportService::exportAll(stores(), {}, BackupExportOptions{docs, {}}));
        const QStringList files = QDir(docs).entryList({"wrenfold_backup_*.json"}, QDir::Files);
        EXPECT_EQ(files.size(), 1);
        QFile f(docs + "/" + files.value(0));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const Json doc = Json::parse(f.readAll().toStdString());
        f.close();
        QFile::remove(f.fileName());
        return doc;
    }

    // One or two records in every store, with secrets, a subpage, an image and a trashed page.
    void populate() {
        SshGroup parent;
        parent.id = "g1";
        parent.name = "Parent";
        SshGroup child;
        child.id = "g2";
        child.name = "Child";
        child.parentId = "g1";
        await(connections->addGroup(parent));
        await(connections->addGroup(child));
        ConnectionProfile c("c1", "Main", "MySQL", "127.0.0.1", 3306, "root", "db-pw");
        c.restAuthToken = "rest-token";
        c.sshPassword = "ssh-pw";
        c.groupId = "g2";
        await(connections->addProfile(c));
        await(connections->addProfile(ConnectionProfile("c2", "Other", "PostgreSQL", "h", 5432, "u", "")));
        await(ssh->addGroup(parent));
        SshProfile s;
        s.id = "s1";
        s.host = "h";
        s.username = "u";
        s.password = "ssh-secret";
        s.passphrase = "phrase";
        s.groupId = "g1";
        await(ssh->add(s));
        const Project board = await(projects->add("Board", "d", 1));
        TasksProvider::NewCard card;
        card.title = "Card";
        card.projectId = board.id;
        await(tasks->addCard(card));
        Note page = await(notes->create());
        const QString imageDir = AppPaths::applicationSupport() + "/notes-assets";
        QDir().mkpath(imageDir);
        QFile img(imageDir + "/cover.png");
        EXPECT_TRUE(img.open(QIODevice::WriteOnly));
        img.write(kPng);
        img.close();
        page.title = "Page";
        page.cover = "i:" + img.fileName();
        await(notes->restoreAll({page}));
        await(notes->create(page.id));
        const Note gone = await(notes->create());
        await(notes->deletePage(gone.id));
        await(bookmarks->add("B", "SELECT 1"));
        await(snippets->add("S", "SELECT 2", "", SnippetCategory::select, SnippetType::sql, {}));
        QuickCommand q;
        q.id = "q1";
        q.name = "Q";
        q.command = "ls";
        await(quick->add(q));
        await(history->add("SELECT 3", "main", true, 4));
        await(connections->setSortMode(ProfileSortMode::byName));
        await(ssh->setSortMode(SshSortMode::byUsage));
    }

    // Every store's records and every preference entry, to compare before and after.
    Json snapshot() {
        const auto list = [](const auto &items) {
            Json out = Json::array();
            for (const auto &i : items) out.push_back(i.toJson());
            return out;
        };
        Json s;
        s["connections"] = list(connections->profiles());
        s["connectionGroups"] = list(connections->connectionGroups());
        s["dbSort"] = profileSortModeName(connections->sortMode());
        s["ssh"] = list(ssh->profiles());
        s["sshGroups"] = list(ssh->sshGroups());
        s["projects"] = list(projects->projects());
        s["columns"] = list(projects->columns());
        s["tasks"] = list(tasks->tasks());
        s["notes"] = list(notes->notes());
        s["trash"] = list(notes->trash());
        s["bookmarks"] = list(bookmarks->bookmarks());
        s["snippets"] = list(snippets->snippets());
        s["quick"] = list(quick->commands());
        s["history"] = list(history->history());
        s["dark"] = theme->isDark();
        auto &prefs = Preferences::instance();
        Json entries = Json::object();
        for (const QString &key : prefs.keys()) entries[key.toStdString()] = prefs.rawEntry(key).value_or("<none>").toStdString();
        s["prefs"] = entries;
        return s;
    }

    static QStringList idsOf(const auto &items) {
        QStringList out;
        for (const auto &i : items) out << i.id;
        return out;
    }
};

// What two exports may differ in: the time, the enc texts' random vectors, the image files'
// fresh names, and the order and time stamp that adding a connection sets.
Json comparable(Json doc) {
    doc.erase("exportedAt");
    for (auto &[key, value] : doc.items())
        if (key.size() > 4 && key.compare(key.size() - 4, 4, "_enc") == 0 && value.is_string())
            value = EncryptionService::decrypt(QString::fromStdString(value.get<std::string>())).toStdString();
    for (const char *section : {"connections", "sshProfiles"})
        for (Json &map : doc[section]) {
            map = EncryptionService::decryptProfile(map);
            for (const char *field : {"restAuthToken", "passphrase"})
                if (map.contains(field) && map[field].is_string())
                    map[field] = EncryptionService::decrypt(QString::fromStdString(map[field].get<std::string>())).toStdString();
            map.erase("sortOrder");
            map.erase("updatedAt");
        }
    std::map<std::string, std::string> images; // path -> its bytes
    Json assets = Json::array();
    for (const auto &[path, asset] : doc["noteAssets"].items()) {
        images[path] = asset["data"].get<std::string>();
        assets.push_back(asset["data"]);
    }
    doc["noteAssets"] = assets;
    for (Json &page : doc["notes"])
        if (page.contains("cover") && page["cover"].is_string()) {
            const std::string cover = page["cover"].get<std::string>();
            if (cover.rfind("i:", 0) == 0 && images.count(cover.substr(2))) page["cover"] = "image:" + images[cover.substr(2)];
        }
    return doc;
}

TEST_F(BackupRestoreTest, ExportClearReplaceExportGivesTheSameFile) {
    populate();
    // A few of the entries kept outside the stores, a credential among them.
    auto &prefs = Preferences::instance();
    prefs.setString("saved_queries_c1", R"({"main":[{"name":"n","sql":"SELECT 4","savedAt":"2025-01-01T00:00:00.000"}]})");
    prefs.setStringList("ws_saved_urls", {"ws://a", "ws://b"});
    prefs.setInt("typing_v2_hs_Go", 87);
    prefs.setString("api_active_env_id", "");
    prefs.setStringList("cloud_providers_v2", QStringList{json::dump(CloudProviderModel{"cp", "n", "cloudflare", "k"}.toJson())});
    await(connections->whenSaved());
    const Json first = exported();
    ASSERT_EQ(first["noteAssets"].size(), 1u);
    await(restore(first, true));
    await(connections->whenSaved());
    const Json second = exported();
    EXPECT_EQ(comparable(second), comparable(first));
    for (const char *section : {"saved_queries", "ws_saved_urls", "game_scores", "api_active_env_id", "cloud_providers_enc"})
        EXPECT_TRUE(second.contains(section)) << section;
    // The credential went back protected.
    const QString stored = prefs.getStringList("cloud_providers_v2").value_or(QStringList()).value(0);
    EXPECT_FALSE(stored.contains("\"apiKey\":\"k\""));
    // The image came back under a fresh name, in the image folder, with its bytes.
    const QString path = QString::fromStdString(second["noteAssets"].begin().key());
    EXPECT_NE(path.toStdString(), first["noteAssets"].begin().key());
    QFile img(path);
    ASSERT_TRUE(img.open(QIODevice::ReadOnly));
    EXPECT_EQ(img.readAll(), kPng);
    // Replacing empties the trash of the page trashed before.
    EXPECT_TRUE(notes->trash().isEmpty());
    ASSERT_FALSE(connections->profiles().isEmpty());
    EXPECT_EQ(connections->profiles().first().restAuthToken, "rest-token");
}

TEST_F(BackupRestoreTest, MergingTheSameFileTwiceAddsNothing) {
    populate();
    const Json file = exported();
    const Json before = snapshot();
    await(restore(file, false));
    await(restore(file, false));
    Json after = snapshot();
    // Query history entries are re-sorted by the store; everything else stands as it was.
    EXPECT_EQ(after, before);
}

bool columnsOf(BackupRestoreTest &t, const char *projectId) {
    const QList<KanbanColumn> all = t.projects->columns();
    return std::any_of(all.begin(), all.end(), [projectId](const KanbanColumn &c) { return c.projectId == projectId; });
}

TEST_F(BackupRestoreTest, MergeRules) {
    struct Case {
        const char *name;
        std::function<void(BackupRestoreTest &)> present;
        const char *file;
        bool replace;
        std::function<void(BackupRestoreTest &)> check;
    };
    const Case cases[] = {
        {"present records win and new ones follow in the file's order",
         [](BackupRestoreTest &t) {
             Project p = await(t.projects->add("Mine", "", 0));
             Project q = p;
             q.id = "p-present";
             q.name = "Present";
             await(t.projects->restoreAll({q}));
         },
         R"({"version":1,"projects":[
              {"id":"p-new2","name":"New2","description":"","colorIndex":0,"createdAt":"2025-01-01T00:00:00.000"},
              {"id":"p-present","name":"Theirs","description":"","colorIndex":0,"createdAt":"2025-01-01T00:00:00.000"},
              {"id":"p-new1","name":"New1","description":"","colorIndex":0,"createdAt":"2025-01-01T00:00:00.000"}]})",
         false,
         [](BackupRestoreTest &t) {
             EXPECT_EQ(idsOf(t.projects->projects()), QStringList({"p-present", "p-new2", "p-new1"}));
             EXPECT_EQ(t.projects->projects()[0].name, "Present");
         }},
        {"a group whose id is present is not added again",
         [](BackupRestoreTest &t) {
             SshGroup g;
             g.id = "g1";
             g.name = "Mine";
             await(t.connections->addGroup(g));
         },
         R"({"version":1,"connectionGroups":[{"id":"g1","name":"Theirs"},{"id":"g2","name":"New"},{"id":"g2","name":"Again"}]})",
         false,
         [](BackupRestoreTest &t) {
             EXPECT_EQ(idsOf(t.connections->connectionGroups()), QStringList({"g1", "g2"}));
             EXPECT_EQ(t.connections->connectionGroups()[0].name, "Mine");
             EXPECT_EQ(t.connections->connectionGroups()[1].name, "New");
         }},
        {"no columns in the file: default columns, merging",
         [](BackupRestoreTest &t) { await(t.projects->restoreAll({})); },
         R"({"version":1,"projects":[{"id":"p1","name":"B","description":"","colorIndex":0,"createdAt":"2025-01-01T00:00:00.000"}]})",
         false, [](BackupRestoreTest &t) { EXPECT_TRUE(columnsOf(t, "p1")); }},
        {"no columns in the file: default columns, replacing", [](BackupRestoreTest &) {},
         R"({"version":1,"projects":[{"id":"p1","name":"B","description":"","colorIndex":0,"createdAt":"2025-01-01T00:00:00.000"}]})",
         true,
         [](BackupRestoreTest &t) { EXPECT_TRUE(columnsOf(t, "p1")); }},
        {"a sort mode naming no mode gives manual, in the store and the entry", [](BackupRestoreTest &t) {
             await(t.connections->setSortMode(ProfileSortMode::byName));
         },
         R"({"version":1,"db_sort_mode":"byColour","ssh_sort_mode":"byName"})", false,
         [](BackupRestoreTest &t) {
             EXPECT_EQ(t.connections->sortMode(), ProfileSortMode::manual);
             EXPECT_EQ(Preferences::instance().getString("db_sort_mode"), "manual");
             EXPECT_EQ(t.ssh->sortMode(), SshSortMode::byName);
             EXPECT_EQ(Preferences::instance().getString("ssh_sort_mode"), "byName");
         }},
        {"a theme other than dark or light changes nothing", [](BackupRestoreTest &) {},
         R"({"version":1,"theme":"purple"})", false,
         [](BackupRestoreTest &t) { EXPECT_FALSE(t.theme->isDark()); }},
        {"dark while light toggles the theme", [](BackupRestoreTest &) {}, R"({"version":1,"theme":"dark"})", false,
         [](BackupRestoreTest &t) { EXPECT_TRUE(t.theme->isDark()); }},
        {"version alone changes nothing but the default columns",
         [](BackupRestoreTest &t) {
             await(t.projects->add("Board", "", 0));
             await(t.projects->restoreColumns({}));
             await(t.bookmarks->add("B", "SELECT 1"));
         },
         R"({"version":1})", false,
         [](BackupRestoreTest &t) {
             EXPECT_FALSE(t.projects->columns().isEmpty());
             EXPECT_EQ(t.bookmarks->bookmarks().size(), 1);
             EXPECT_EQ(t.projects->projects().size(), 1);
         }},
        {"the older sections are accepted and change nothing", [](BackupRestoreTest &) {},
         R"({"version":1,"rest_sort_mode":"byName","rest_collections_raw":{"id":"x"},"rest_environments_raw":[{"id":"e"}]})",
         true, [](BackupRestoreTest &t) { EXPECT_FALSE(Preferences::instance().contains("rest_sort_mode")); (void)t; }},
        {"elements of the later lists that are not objects are passed over", [](BackupRestoreTest &) {},
         R"({"version":1,"quickCommands":[1,"x",{"id":"q9","name":"Q","command":"ls"}]})", false,
         [](BackupRestoreTest &t) { EXPECT_EQ(idsOf(t.quick->commands()), QStringList({"q9"})); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.present(*this);
        const QString failure = failureOf(restore(Json::parse(c.file), c.replace));
        EXPECT_EQ(failure, QString());
        c.check(*this);
        // The next case starts from nothing.
        await(ExportImportService::clearAll(Preferences::instance(), stores()));
        await(notes->restoreAll({}));
        if (theme->isDark()) await(theme->toggle());
    }
}

TEST_F(BackupRestoreTest, AFileThatWouldFailPartWayChangesNothingInEitherMode) {
    populate();
    Json good = exported();
    struct Case {
        const char *name;
        std::function<void(Json &)> spoil;
        const char *failure; // a part of the text raised
    };
    const Case cases[] = {
        {"tasks holding an object", [](Json &f) { f["tasks"] = Json::object(); }, "tasks"},
        {"the third note a number",
         [](Json &f) {
             f["notes"].push_back(f["notes"][0]);
             f["notes"][2] = 5;
         },
         "notes[2]"},
        {"db_sort_mode holding a number", [](Json &f) { f["db_sort_mode"] = 3; }, "db_sort_mode"},
        {"a connection its reader refuses", [](Json &f) { f["connections"][0]["port"] = "3306"; }, "port"},
        {"an older sort mode that is not a text", [](Json &f) { f["rest_sort_mode"] = Json::array(); }, "rest_sort_mode"},
        {"a snippet its reader refuses", [](Json &f) { f["snippets"][0].erase("id"); }, "id"},
        {"the earliest step's failure is the one raised",
         [](Json &f) {
             f["bookmarks"] = "x";
             f["sshGroups"] = Json::array({1});
         },
         "sshGroups[0]"},
        {"the REST client's lists come before the later stores",
         [](Json &f) {
             f["queryHistory"] = 1;
             f["rest_request_history"] = Json::object();
         },
         "rest_request_history"},
    };
    const Json before = snapshot();
    for (const bool replace : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (replace ? " (replace)" : " (merge)"));
            Json file = good;
            c.spoil(file);
            QStringList began;
            const auto watch = QObject::connect(&RestoreScope::instance(), &RestoreScope::began, [&began] { began << "began"; });
            const QString failure = failureOf(restore(file, replace));
            QObject::disconnect(watch);
            EXPECT_TRUE(failure.contains(QLatin1String(c.failure))) << failure.toStdString();
            EXPECT_TRUE(began.isEmpty());
            EXPECT_EQ(snapshot(), before);
        }
}

TEST_F(BackupRestoreTest, ACredentialSectionWhileSecretsCannotBeProtectedChangesNothing) {
    populate();
    Json file = exported();
    const Json account = CloudProviderModel{"c9", "n", "cloudflare", "key"}.toJson();
    file["cloud_providers_enc"] = EncryptionService::encrypt(json::dump(Json::array({json::dump(account).toStdString()}))).toStdString();
    await(notes->flush());
    const Json before = snapshot();
    Keychain::setInstance(std::make_unique<LockedKeychain>());
    Keychain::setKeyFile(std::make_unique<LockedKeychain>());
    SecureStore::resetForTesting();
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "merge");
        EXPECT_EQ(failureOf(restore(file, replace)), AppStrings::of("expimp_err_protect"));
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(BackupRestoreTest, TheSecondPhaseRunsInsideOneRestoreScope) {
    int began = 0;
    int ended = 0;
    bool activeWhileChanging = false;
    QObject watcher; // the connections end with the test
    QObject::connect(&RestoreScope::instance(), &RestoreScope::began, &watcher, [&began] { ++began; });
    QObject::connect(&RestoreScope::instance(), &RestoreScope::ended, &watcher, [&ended] { ++ended; });
    QObject::connect(bookmarks.get(), &Store::changed, &watcher, [&activeWhileChanging] {
        activeWhileChanging = RestoreScope::instance().active();
    });
    await(restore(Json::parse(R"({"version":1,"bookmarks":[{"id":"b1","title":"t","sql":"s","createdAt":"2025-01-01T00:00:00.000"}]})"),
                  true));
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(activeWhileChanging);
    EXPECT_FALSE(RestoreScope::instance().active());
}

// ---- notes ----

Json notesFile(const QString &assetName, const std::optional<QString> &data) {
    Json file = Json::parse(R"({"version":1,"notes":[{"id":"n1","title":"Imported","blocks":[],
        "createdAt":"2025-01-01T00:00:00.000","updatedAt":"2025-01-01T00:00:00.000"}]})");
    file["notes"][0]["cover"] = ("i:" + assetName).toStdString();
    file["noteAssets"] = Json::object();
    if (data) file["noteAssets"][assetName.toStdString()] = {{"name", "photo.png"}, {"data", data->toStdString()}};
    return file;
}

TEST_F(BackupRestoreTest, NotesKeepOrEmptyTheTrashByMode) {
    const Note kept = await(notes->create());
    const Note trashed = await(notes->create());
    await(notes->deletePage(trashed.id));

    // Merging adds the new page, not one whose id lies in the trash, and keeps the trash.
    Json file = notesFile("/elsewhere/a.png", std::nullopt);
    Json again = file["notes"][0];
    again["id"] = trashed.id.toStdString();
    file["notes"].push_back(again);
    await(restore(file, false));
    EXPECT_EQ(idsOf(notes->notes()), QStringList({kept.id, "n1"}));
    EXPECT_EQ(idsOf(notes->trash()), QStringList({trashed.id}));

    // Replacing without a notes section leaves what the clearing moved in the trash.
    await(restore(Json::parse(R"({"version":1})"), true));
    EXPECT_TRUE(notes->notes().isEmpty());
    EXPECT_EQ(notes->trash().size(), 3);
}

TEST_F(BackupRestoreTest, ImagesGetFreshNamesOrAreSkippedWhenTheyCannotBeWritten) {
    const QString imageDir = AppPaths::applicationSupport() + "/notes-assets";
    await(restore(notesFile("/other/machine/a.png", QString::fromLatin1(kPng.toBase64())), false));
    const QString cover = notes->byId(QString("n1"))->cover.value_or(QString());
    ASSERT_TRUE(cover.startsWith("i:" + imageDir + "/")) << cover.toStdString();
    QFile written(cover.mid(2));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), kPng);

    // The image folder replaced by a file: the image is skipped, its reference stays.
    await(notes->restoreAll({}));
    ASSERT_TRUE(QDir(imageDir).removeRecursively());
    QFile blocker(imageDir);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Json file = notesFile("/other/machine/b.png", QString::fromLatin1(kPng.toBase64()));
    file["notes"][0]["id"] = "n2";
    EXPECT_EQ(failureOf(restore(file, false)), QString());
    EXPECT_EQ(notes->byId(QString("n2"))->cover, "i:/other/machine/b.png");
    QFile::remove(imageDir);
}

// ---- the first phase alone ----

TEST(BackupRestoreRecords, ReadsSecretsBackAndLeavesAbsentSectionsNone) {
    qputenv("WF_FIELD_KEY", backupfixture::kFieldKey);
    EncryptionService::resetKeyForTesting();
    Json conn = ConnectionProfile("c1", "A", "MySQL", "h", 3306, "u", "pw").toJson();
    conn = EncryptionService::encryptProfile(conn);
    conn["restAuthToken"] = EncryptionService::encrypt("tok").toStdString();
    Json file = {{"version", 1}, {"connections", Json::array({conn})}, {"kanbanColumns", nullptr}, {"theme", 3}};
    const BackupRestoreRecords::Records r = BackupRestoreRecords::read(file);
    ASSERT_TRUE(r.connections && r.connections->size() == 1);
    EXPECT_EQ(r.connections->first().password, "pw");
    EXPECT_EQ(r.connections->first().restAuthToken, "tok");
    EXPECT_FALSE(r.kanbanColumns);
    EXPECT_FALSE(r.notes);
    EXPECT_FALSE(r.theme);
    qunsetenv("WF_FIELD_KEY");
    EncryptionService::resetKeyForTesting();
}

} // namespace backup_restore_test
