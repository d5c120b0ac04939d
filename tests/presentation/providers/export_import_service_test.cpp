#include "presentation/providers/export_import_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/utils/json.h"
#include "domain/services/backup/backup_file.h"
#include "domain/services/cloud_dns/cloud_account_store.h"
#include "domain/services/security/encryption_service.h"
#include "domain/services/security/secure_store.h"
#include "platform/app_paths.h"
#include "platform/preferences.h"
#include "platform/share_sheet.h"
#include "presentation/providers/backup_stores_fixture.h"
#include "presentation/providers/bookmark_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/email_account_provider.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/project_provider.h"
#include "presentation/providers/query_history_provider.h"
#include "presentation/providers/quick_command_provider.h"
#include "presentation/providers/remote_desktop_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/providers/tasks_provider.h"
#include "presentation/providers/theme_provider.h"
#include "support/await.h"
#include "support/notes_files.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace export_import_service_test {

using testawait::await;
using testawait::failureOf;

using backupfixture::kFieldKey;

// A fixed instant: 2025-03-07 09:15:42.123456 local time (the stamp is local).
std::chrono::system_clock::time_point fixedInstant(int micros = 123456) {
    std::tm t{};
    t.tm_year = 2025 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 15;
    t.tm_sec = 42;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t)) + std::chrono::microseconds(micros);
}

QStringList writtenSectionKeys(bool conditionalToo) {
    QStringList out;
    for (const BackupFile::Section &s : BackupFile::sections()) {
        if (s.written == BackupFile::SectionWrite::readOnly) continue;
        if (s.written == BackupFile::SectionWrite::conditional && !conditionalToo) continue;
        out << QLatin1String(s.key);
    }
    return out;
}

// Runs a program on the file (jq, openssl); its standard output.
QByteArray runTool(const QString &program, const QStringList &args, const QByteArray &input = {}) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000)) {
        ADD_FAILURE() << program.toStdString() << " did not start";
        return {};
    }
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// The enc text opened by openssl with the installation key.
QByteArray opensslDecrypt(const QString &enc) {
    const QStringList parts = enc.split(':');
    if (parts.size() != 3) return {};
    const QByteArray iv = QByteArray::fromBase64(parts[1].toLatin1()).toHex();
    return runTool("openssl", {"enc", "-d", "-aes-256-cbc", "-K", QString::fromLatin1(kFieldKey.toHex()), "-iv",
                               QString::fromLatin1(iv)},
                   QByteArray::fromBase64(parts[2].toLatin1()));
}

class ExportImportServiceTest : public backupfixture::BackupStoresTest {
protected:
    void SetUp() override {
        BackupStoresTest::SetUp();
        docs = home.path() + "/Documents/deep/inside";
    }
    QFuture<void> startExport(std::chrono::system_clock::time_point at = fixedInstant()) {
        BackupExportOptions o;
        o.documentsFolder = docs;
        o.now = [at] { return at; };
        return ExportImportService::exportAll(stores(), {}, o);
    }
    QString filePath() const { return docs + "/wrenfold_backup_2025-03-07T09-15-42.json"; }
    // Exports and reads the file back.
    Json exported() {
        await(startExport());
        QFile f(filePath());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << filePath().toStdString();
        return Json::parse(f.readAll().toStdString());
    }
    QStringList filesInDocs() const { return QDir(docs).entryList(QDir::Files | QDir::Hidden); }
    static QString decrypted(const Json &enc) { return EncryptionService::decrypt(QString::fromStdString(enc.get<std::string>())); }
};

// ---- the format ----

TEST(BackupFileFormat, TimeTextsKeepMicrosecondsOnlyWhenThereAreAny) {
    struct Case {
        int micros;
        const char *exportedAt;
    } cases[] = {
        {123456, "2025-03-07T09:15:42.123456"},
        {123000, "2025-03-07T09:15:42.123"},
        {0, "2025-03-07T09:15:42.000"},
        {1, "2025-03-07T09:15:42.000001"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BackupFile::exportedAt(fixedInstant(c.micros)), c.exportedAt) << c.micros;
        EXPECT_EQ(BackupFile::fileStamp(fixedInstant(c.micros)), "2025-03-07T09-15-42") << c.micros;
    }
    EXPECT_EQ(BackupFile::fileName("2025-03-07T09-15-42"), "wrenfold_backup_2025-03-07T09-15-42.json");
}

TEST(BackupFileFormat, DocumentFollowsTheTableAndRefusesGaps) {
    std::map<std::string, Json> values;
    for (const QString &k : writtenSectionKeys(false)) values[k.toStdString()] = 0;
    values["game_scores"] = Json::object();
    const Json doc = BackupFile::document(values);
    QStringList order;
    for (auto it = doc.begin(); it != doc.end(); ++it) order << QString::fromStdString(it.key());
    QStringList expected = writtenSectionKeys(false);
    expected.insert(expected.indexOf("rest_request_history") + 1, "game_scores");
    EXPECT_EQ(order, expected);

    auto missing = values;
    missing.erase("theme");
    EXPECT_THROW(BackupFile::document(missing), AppException);
    auto older = values;
    older["rest_sort_mode"] = "x"; // read only: never written
    EXPECT_THROW(BackupFile::document(older), AppException);
}

// ---- exports ----

TEST_F(ExportImportServiceTest, EmptyStoresGiveOnlyTheAlwaysSections) {
    const Json doc = exported();
    Json masked = doc;
    masked["exportedAt"] = "*";
    const Json golden = Json::parse(R"({
      "version": 1, "exportedAt": "*", "connections": [], "sshProfiles": [], "sshGroups": [],
      "connectionGroups": [], "db_sort_mode": "manual", "ssh_sort_mode": "manual", "projects": [],
      "kanbanColumns": [], "tasks": [], "notes": [], "noteAssets": {}, "bookmarks": [], "snippets": [],
      "quickCommands": [], "queryHistory": [], "theme": "light", "rest_saved_responses": [],
      "rest_request_history": []})");
    EXPECT_EQ(masked.dump(), golden.dump());
    EXPECT_EQ(doc["exportedAt"], "2025-03-07T09:15:42.123456");

    // jq reads the file on its own, in the table's order; the text is indented by two spaces.
    const QByteArray keys = runTool("jq", {"-c", "keys_unsorted", filePath()});
    EXPECT_EQ(Json::parse(keys.toStdString()), Json(writtenSectionKeys(false)));
    QFile f(filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("{\n  \"version\": 1,\n  \"exportedAt\""));
}

TEST_F(ExportImportServiceTest, EveryAreaFilledGivesEverySectionInOrder) {
    ConnectionProfile c("c1", "Main", "MySQL", "127.0.0.1", 3306, "root", "db-pw");
    await(connections->addProfile(c));
    SshGroup g;
    g.id = "g1";
    g.name = "Group";
    await(connections->addGroup(g));
    await(ssh->addGroup(g));
    SshProfile s;
    s.id = "s1";
    s.host = "h";
    s.username = "u";
    await(ssh->add(s));
    await(projects->add("Board", "d", 1));
    TasksProvider::NewCard card;
    card.title = "Card";
    await(tasks->addCard(card));
    await(notes->create());
    await(bookmarks->add("B", "SELECT 1"));
    await(snippets->add("S", "SELECT 2", "", SnippetCategory::select, SnippetType::sql, {}));
    QuickCommand q;
    q.id = "q1";
    q.name = "Q";
    q.command = "ls";
    await(quick->add(q));
    await(history->add("SELECT 3", "main", true, 4));
    auto &prefs = Preferences::instance();
    prefs.setString("saved_queries_c1", R"({"main":[{"name":"n","sql":"SELECT 4","savedAt":"2025-01-01T00:00:00.000"}]})");
    prefs.setStringList("rest_saved_responses", {R"({"id":"r1"})"});
    prefs.setString("wrenfold_request_history", R"([{"id":"1","method":"GET","url":"http://x","headers":"","body":"","statusCode":200,"responseBody":"","responseTimeMs":1,"timestamp":"2025-01-01T00:00:00.000"}])");
    for (const char *key : {"api_collections", "api_folders", "api_requests", "api_environments", "local_terminal_layouts_v1",
                            "vibe_session_profiles", "pomodoro_history", "json_formatter_saved_v1"})
        prefs.setString(key, R"([{"id":"x"}])");
    prefs.setString("api_active_env_id", "env");
    prefs.setString("api_col_sort_mode", "manual");
    prefs.setString("ai_chat_sessions_v2", await(SecureStore::protect(R"([{"id":"chat"}])")));
    prefs.setStringList("ws_saved_urls", {"ws://a"});
    prefs.setInt("typing_v2_hs_Go", 87);
    prefs.setString("ai_provider_configs", R"({"gemini":{"apiKey":""}})");
    prefs.setString("ai_active_provider", "gemini");
    prefs.setString("email_accounts_v1", await(SecureStore::protect("[]")));
    prefs.setStringList("remote_desktop_profiles", {R"({"id":"rd"})"});
    prefs.setStringList("cloud_providers_v2", {R"({"id":"cp","name":"n","type":"cloudflare","apiKey":"k"})"});
    prefs.setString("firebase_projects_v1", await(SecureStore::protect("[]")));

    const Json doc = exported();
    QStringList order;
    for (auto it = doc.begin(); it != doc.end(); ++it) order << QString::fromStdString(it.key());
    EXPECT_EQ(order, writtenSectionKeys(true));
    for (const char *list : {"connections", "sshProfiles", "sshGroups", "connectionGroups", "projects", "tasks", "notes",
                             "bookmarks", "snippets", "quickCommands", "queryHistory", "rest_saved_responses",
                             "rest_request_history"})
        EXPECT_EQ(doc[list].size(), 1u) << list;
    EXPECT_EQ(doc["ai_chat_sessions"], Json::parse(R"([{"id":"chat"}])"));
    EXPECT_EQ(doc["saved_queries"]["c1"]["main"][0]["sql"], "SELECT 4");
    EXPECT_EQ(runTool("jq", {"-r", ".saved_queries.c1.main[0].name", filePath()}).trimmed(), "n");
}

TEST_F(ExportImportServiceTest, SecretFieldsAreEncTextsThatOpenWithTheInstallationKey) {
    ConnectionProfile full("c1", "A", "MySQL", "h", 3306, "u", "db-secret");
    full.restAuthToken = "token-secret";
    ConnectionProfile empty("c2", "B", "MySQL", "h", 3306, "u", "");
    await(connections->addProfile(full));
    await(connections->addProfile(empty));
    SshProfile s;
    s.id = "s1";
    s.host = "h";
    s.password = "ssh-secret";
    s.passphrase = "phrase-secret";
    await(ssh->add(s));
    const Json doc = exported();
    const auto byId = [](const Json &list, const char *id) {
        for (const Json &e : list)
            if (e["id"] == id) return e;
        return Json();
    };
    struct Case {
        const char *section, *id, *field, *plain;
    } cases[] = {
        {"connections", "c1", "password", "db-secret"},
        {"connections", "c1", "restAuthToken", "token-secret"},
        {"sshProfiles", "s1", "password", "ssh-secret"},
        {"sshProfiles", "s1", "passphrase", "phrase-secret"},
        {"connections", "c2", "password", ""},
    };
    for (const Case &c : cases) {
        const Json value = byId(doc[c.section], c.id)[c.field];
        ASSERT_TRUE(value.is_string()) << c.field;
        const QString text = QString::fromStdString(value.get<std::string>());
        if (!*c.plain) {
            EXPECT_EQ(text, "") << c.field;
            continue;
        }
        EXPECT_TRUE(text.startsWith("enc:")) << c.field;
        EXPECT_EQ(EncryptionService::decrypt(text), c.plain) << c.field;
        EXPECT_EQ(opensslDecrypt(text), QByteArray(c.plain)) << c.field;
    }
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("db-secret"));
}

TEST_F(ExportImportServiceTest, CredentialEntriesWrittenByTheirOwnersExportInClearInsideTheEncSections) {
    {
        EmailAccountProvider mail;
        await(mail.load());
        EmailAccount a;
        a.id = "m1";
        a.email = "me@example.org";
        a.password = "mail-secret";
        await(mail.add(a));
        await(mail.whenSaved());
    }
    {
        RemoteDesktopProvider rd;
        await(rd.init());
        for (const char *id : {"rd1", "rd2"}) {
            RemoteDesktopProfile p;
            p.id = id;
            p.host = "h";
            p.password = QString("vnc-") + id;
            p.sshPrivateKey = "PEM";
            await(rd.addProfile(p));
        }
        await(rd.whenSaved());
    }
    {
        CloudStoredAccounts accounts;
        accounts.append(CloudProviderModel{"cp1", "DNS", "cloudflare", "cf-token"});
        await(CloudAccountStore::save(accounts));
    }
    auto &prefs = Preferences::instance();
    prefs.setString("ai_provider_configs",
                    R"({"claude":{"apiKey":")" + await(SecureStore::protect("ai-secret")) + R"(","model":"m"}})");
    prefs.setString("firebase_projects_v1", await(SecureStore::protect(R"([{"id":"f1","jsonString":"sa-secret"}])")));
    // Stored protected, as the owners keep them.
    ASSERT_TRUE(SecureStore::isProtected(prefs.getString("email_accounts_v1").value_or("")));
    ASSERT_FALSE(prefs.getStringList("cloud_providers_v2").value_or(QStringList()).join("").contains("cf-token"));

    const Json doc = exported();
    const Json mail = Json::parse(decrypted(doc["email_accounts_enc"]).toStdString());
    EXPECT_EQ(mail[0]["password"], "mail-secret");
    const Json ai = Json::parse(decrypted(doc["ai_provider_configs_enc"]).toStdString());
    EXPECT_EQ(ai["claude"]["apiKey"], "ai-secret");
    EXPECT_EQ(ai["claude"]["model"], "m");
    const Json firebase = Json::parse(decrypted(doc["firebase_projects_enc"]).toStdString());
    EXPECT_EQ(firebase[0]["jsonString"], "sa-secret");

    const Json rd = Json::parse(decrypted(doc["remote_desktop_profiles_enc"]).toStdString());
    ASSERT_TRUE(rd.is_array());
    ASSERT_EQ(rd.size(), 2u);
    ASSERT_TRUE(rd[0].is_string()); // texts, not objects
    EXPECT_EQ(Json::parse(rd[0].get<std::string>())["id"], "rd1");
    EXPECT_EQ(Json::parse(rd[0].get<std::string>())["password"], "vnc-rd1");
    EXPECT_EQ(Json::parse(rd[1].get<std::string>())["sshPrivateKey"], "PEM");
    const Json cloud = Json::parse(decrypted(doc["cloud_providers_enc"]).toStdString());
    ASSERT_TRUE(cloud[0].is_string());
    EXPECT_EQ(Json::parse(cloud[0].get<std::string>())["apiKey"], "cf-token");

    // No protected form anywhere in the file.
    QFile f(filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("encv1:"));
}

TEST_F(ExportImportServiceTest, ACredentialThatCannotBeRevealedFailsBeforeAnyFile) {
    struct Case {
        const char *key;
        bool list;
    } cases[] = {{"email_accounts_v1", false}, {"remote_desktop_profiles", true}, {"ai_provider_configs", false}};
    for (const Case &c : cases) {
        auto &prefs = Preferences::instance();
        const QString broken = "encv1:AAAAAAAAAAAAAAAA.AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
        if (c.list)
            prefs.setStringList(c.key, {R"({"id":"a","password":")" + broken + R"("})"});
        else if (QString(c.key) == "ai_provider_configs")
            prefs.setString(c.key, R"({"claude":{"apiKey":")" + broken + R"("}})");
        else
            prefs.setString(c.key, broken);
        const QString failure = failureOf(startExport());
        EXPECT_TRUE(failure.startsWith("Data tidak bisa dibuka dengan kunci ini")) << c.key << failure.toStdString();
        EXPECT_FALSE(failure.contains(broken)) << c.key;
        EXPECT_TRUE(filesInDocs().isEmpty()) << c.key;
        EXPECT_TRUE(share.calls.isEmpty());
        prefs.remove(c.key);
    }
}

TEST_F(ExportImportServiceTest, WriteConditions) {
    struct Case {
        const char *name;
        std::function<void(Preferences &)> store;
        std::function<void(const Json &)> check;
    } cases[] = {
        {"empty active environment is written", [](Preferences &p) { p.setString("api_active_env_id", ""); },
         [](const Json &d) { EXPECT_EQ(d.value("api_active_env_id", Json()), ""); }},
        {"absent active environment is not", [](Preferences &) {},
         [](const Json &d) { EXPECT_FALSE(d.contains("api_active_env_id")); }},
        {"empty API text is not written", [](Preferences &p) { p.setString("api_collections", ""); },
         [](const Json &d) { EXPECT_FALSE(d.contains("api_collections")); }},
        {"an undecodable saved response is skipped",
         [](Preferences &p) { p.setStringList("rest_saved_responses", {"{broken", "null", R"({"id":"ok"})"}); },
         [](const Json &d) { EXPECT_EQ(d["rest_saved_responses"], Json::parse(R"([{"id":"ok"}])")); }},
        {"saved queries of a deleted connection are not exported",
         [](Preferences &p) { p.setString("saved_queries_gone", R"({"main":[]})"); },
         [](const Json &d) { EXPECT_FALSE(d.contains("saved_queries")); }},
        {"typing best is carried, other games are not",
         [](Preferences &p) {
             p.setInt("typing_v2_hs_Go", 87);
             p.setInt("game_code_challenge_best", 5);
         },
         [](const Json &d) { EXPECT_EQ(d.value("game_scores", Json()), Json::parse(R"({"typing_v2_hs_Go": 87})")); }},
        {"empty websocket list is not written", [](Preferences &p) { p.setStringList("ws_saved_urls", {}); },
         [](const Json &d) { EXPECT_FALSE(d.contains("ws_saved_urls")); }},
        {"an empty remote desktop list is not written", [](Preferences &p) { p.setStringList("remote_desktop_profiles", {}); },
         [](const Json &d) { EXPECT_FALSE(d.contains("remote_desktop_profiles_enc")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Preferences::setInstanceFile(home.path() + "/prefs-" + QString::number(qHash(QString(c.name))) + ".ini");
        c.store(Preferences::instance());
        c.check(exported());
    }
}

TEST_F(ExportImportServiceTest, AStoredTextThatIsNotJsonFailsWithTheDecoderBeforeAnyFile) {
    for (const char *key : {"pomodoro_history", "api_requests", "ai_chat_sessions_v2"}) {
        Preferences::instance().setString(key, "[not json");
        const QString failure = failureOf(startExport());
        EXPECT_TRUE(failure.contains("parse error")) << key << ": " << failure.toStdString();
        EXPECT_TRUE(filesInDocs().isEmpty()) << key;
        Preferences::instance().remove(key);
    }
}

// ---- images ----

class ExportImportImagesTest : public ExportImportServiceTest {
protected:
    QString image(const QString &name, qint64 size) {
        const QString dir = notes->storage().assetDirectory();
        QDir().mkpath(dir);
        QFile f(dir + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.resize(size);
        return f.fileName();
    }
    // Two pages: a cover on the first, image blocks on the second.
    void pages(const QString &cover, const QStringList &blocks) {
        Note a;
        a.id = "a";
        a.title = "a";
        a.cover = "i:" + cover;
        Note b;
        b.id = "b";
        b.title = "b";
        for (const QString &p : blocks) {
            NoteBlock block;
            block.type = BlockType::image;
            block.content = p;
            b.blocks << block;
        }
        await(notes->restoreAll({a, b}));
    }
};

TEST_F(ExportImportImagesTest, CarriesEachSmallEnoughFileOnce) {
    const QString limit = image("limit.png", 10485760);
    const QString over = image("over.png", 10485761);
    const QString outside = home.path() + "/outside.png";
    QFile(outside).open(QIODevice::WriteOnly);
    pages(limit, {limit, over, notes->storage().assetDirectory() + "/missing.png", outside});
    const Json assets = exported()["noteAssets"];
    ASSERT_EQ(assets.size(), 1u) << assets.dump().substr(0, 200);
    EXPECT_EQ(assets[limit.toStdString()]["name"], "limit.png");
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(assets[limit.toStdString()]["data"].get<std::string>())).size(),
              10485760);
}

TEST_F(ExportImportImagesTest, AFolderInTheFilesPlaceFailsTheExport) {
    const QString dir = notes->storage().assetDirectory() + "/folder.png";
    QDir().mkpath(dir);
    pages(dir, {});
    EXPECT_TRUE(failureOf(startExport()).contains("folder.png"));
    EXPECT_TRUE(filesInDocs().isEmpty());
}

// ---- the file ----

TEST_F(ExportImportServiceTest, FileIsUserOnlyInACreatedFolderAndShared) {
    ASSERT_FALSE(QDir(docs).exists());
    await(startExport());
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(filePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(share.calls.size(), 1);
    ASSERT_EQ(share.calls[0].files.size(), 1);
    EXPECT_EQ(share.calls[0].files[0].path, filePath());
    EXPECT_EQ(share.calls[0].files[0].mimeType, "application/json");
    EXPECT_EQ(share.calls[0].subject, QString("Wrenfold Backup — 2025-03-07T09-15-42"));

    // A second export in the same second replaces the file: still one, no temporary left.
    await(startExport(fixedInstant(999000)));
    EXPECT_EQ(filesInDocs(), QStringList({"wrenfold_backup_2025-03-07T09-15-42.json"}));
}

TEST_F(ExportImportServiceTest, AFailingShareIsRaisedAndTheFileStays) {
    share.failWith = "sheet broke";
    EXPECT_EQ(failureOf(startExport()), "sheet broke");
    EXPECT_TRUE(QFile::exists(filePath()));
}

TEST_F(ExportImportServiceTest, AFolderThatCannotBeMadeRaisesTheFileSystemError) {
    QFile blocker(home.path() + "/Documents");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    EXPECT_FALSE(failureOf(startExport()).isEmpty());
    EXPECT_TRUE(share.calls.isEmpty());
}

// ---- clearing ----

SshGroup clearGroup(const QString &id, std::optional<QString> parent = std::nullopt) {
    SshGroup g;
    g.id = id;
    g.name = id;
    g.parentId = std::move(parent);
    return g;
}

TEST_F(ExportImportServiceTest, ClearingRemovesGroupsChildrenFirstAndEndsOnACycle) {
    // The parent listed before its child, in both stores.
    await(connections->addGroup(clearGroup("parent")));
    await(connections->addGroup(clearGroup("child", "parent")));
    await(ssh->addGroup(clearGroup("parent")));
    await(ssh->addGroup(clearGroup("child", "parent")));
    // A cycle, as a restored file can make: x -> y -> x, and one group its own parent.
    await(connections->addGroup(clearGroup("x", "y")));
    await(connections->addGroup(clearGroup("y", "x")));
    await(ssh->addGroup(clearGroup("self", "self")));
    ConnectionProfile p("c1", "A", "MySQL", "h", 3306, "u", "pw");
    p.groupId = "child";
    await(connections->addProfile(p));
    await(ExportImportService::clearAll(Preferences::instance(), stores()));
    EXPECT_TRUE(connections->connectionGroups().isEmpty());
    EXPECT_TRUE(ssh->sshGroups().isEmpty());
    EXPECT_TRUE(connections->profiles().isEmpty());
}

TEST_F(ExportImportServiceTest, ClearingMovesEveryPageToTheTrashOnce) {
    Note parent;
    parent.id = "p";
    parent.title = "p";
    parent.createdAt = parent.updatedAt = *NoteTime::parse("2024-01-02T00:00:00");
    Note c1 = parent, c2 = parent;
    c1.id = "c1";
    c1.parentId = "p";
    c2.id = "c2";
    c2.parentId = "p";
    c1.updatedAt = c2.updatedAt = *NoteTime::parse("2024-01-01T00:00:00");
    await(notes->restoreAll({c1, parent, c2}));
    ASSERT_EQ(notes->notes().first().id, "p"); // the parent goes first and takes its children along
    await(ExportImportService::clearAll(Preferences::instance(), stores()));
    EXPECT_TRUE(notes->notes().isEmpty());
    ASSERT_EQ(notes->trash().size(), 3);
    QSet<QString> batches;
    for (const Note &n : notes->trash()) batches.insert(n.deletionBatchId.value_or(""));
    EXPECT_EQ(batches.size(), 1); // one deletion, not one per page
}

TEST_F(ExportImportServiceTest, ClearingEmptiesTheStoresAndKeysAndKeepsWhatStays) {
    await(connections->addProfile(ConnectionProfile("c1", "A", "MySQL", "h", 3306, "u", "pw")));
    await(ssh->add([] {
        SshProfile s;
        s.id = "s1";
        s.host = "h";
        return s;
    }()));
    await(projects->add("Board", "", 0));
    TasksProvider::NewCard card;
    card.title = "t";
    await(tasks->addCard(card));
    await(bookmarks->add("b", "SELECT 1"));
    await(snippets->add("s", "x", "", SnippetCategory::other, SnippetType::sql, {}));
    QuickCommand q;
    q.id = "q";
    q.name = "q";
    await(quick->add(q));
    await(history->add("SELECT 1", "", true, 1));
    auto &prefs = Preferences::instance();
    for (const QString &key : ExportImportService::clearedPreferences()) prefs.setString(key, "v");
    for (const char *key : {"typing_v2_hs_Go", "game_code_sprint_best_wpm", "saved_queries_c1", "saved_queries_deleted"})
        prefs.setString(key, "1");
    const QStringList kept{"game_bug_hunt_best", "theme_is_dark", "db_sort_mode", "ssh_sort_mode", "game_arch_max_level"};
    for (const QString &key : kept) prefs.setString(key, "kept");

    await(ExportImportService::clearAll(prefs, stores()));
    EXPECT_TRUE(connections->profiles().isEmpty());
    EXPECT_TRUE(ssh->profiles().isEmpty());
    EXPECT_TRUE(projects->projects().isEmpty());
    EXPECT_TRUE(projects->columns().isEmpty());
    EXPECT_TRUE(tasks->tasks().isEmpty());
    EXPECT_TRUE(bookmarks->bookmarks().isEmpty());
    EXPECT_TRUE(snippets->snippets().isEmpty());
    EXPECT_TRUE(quick->commands().isEmpty());
    EXPECT_TRUE(history->history().isEmpty());
    for (const QString &key : ExportImportService::clearedPreferences()) EXPECT_FALSE(prefs.contains(key)) << key.toStdString();
    for (const char *key : {"typing_v2_hs_Go", "game_code_sprint_best_wpm", "saved_queries_c1", "saved_queries_deleted"})
        EXPECT_FALSE(prefs.contains(key)) << key;
    for (const QString &key : kept) EXPECT_EQ(prefs.getString(key).value_or(""), "kept") << key.toStdString();
}

TEST_F(ExportImportServiceTest, ClearingEmptyStoresOnlyRemovesKeys) {
    auto &prefs = Preferences::instance();
    prefs.setString("ws_saved_urls", "x");
    QStringList writes;
    prefs.setAccessSpy([&writes](const QString &key, bool write) {
        if (write) writes << key;
    });
    await(ExportImportService::clearAll(prefs, stores()));
    prefs.setAccessSpy({});
    EXPECT_FALSE(prefs.contains("ws_saved_urls"));
    for (const QString &key : writes)
        EXPECT_TRUE(ExportImportService::clearedPreferences().contains(key)) << "store wrote " << key.toStdString();
}

} // namespace export_import_service_test
