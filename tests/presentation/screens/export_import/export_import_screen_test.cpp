// The backup screen over the real stores, preference store and SecureStore's key files; file
// dialogs, the share sheet and the replace dialog answered in place; snacks read off the window.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/utils/json.h"
#include "core/utils/store_registry.h"
#include "domain/models/engine_names.h"
#include "domain/services/backup/backup_reader.h"
#include "domain/services/backup/backup_stored_forms.h"
#include "domain/services/security/encryption_service.h"
#include "platform/preferences.h"
#include "platform/share_sheet.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/backup_stores_fixture.h"
#include "presentation/providers/bookmark_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/export_import_service.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/project_provider.h"
#include "presentation/providers/query_history_provider.h"
#include "presentation/providers/quick_command_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/providers/tasks_provider.h"
#include "presentation/providers/theme_provider.h"
#include "presentation/screens/export_import/export_import_screen.h"
#include "presentation/screens/rest_client/rest_client_state.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/filter_chip.h"
#include "presentation/widgets/floating_message.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/notes_files.h"
#include "support/qt_printers.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"

namespace export_import_screen_test {

using testawait::await;
using testawait::spinUntil;

QStringList pillTexts(const ExportImportModel::Pills &pills) {
    QStringList out;
    for (const auto &p : pills) out << QStringLiteral("%1 %2").arg(p.count).arg(p.label);
    return out;
}

ConnectionProfile profile(const QString &id, const QString &engine) {
    return ConnectionProfile(id, id, engine, QStringLiteral("127.0.0.1"), 1, QStringLiteral("u"), QString());
}

class ExportImportScreenTest : public backupfixture::BackupEnvTest {
protected:
    void SetUp() override {
        BackupEnvTest::SetUp();
        FilePicker::setRequestAnswerForTesting([this](const FilePicker::Request &r) -> std::optional<QStringList> {
            dialogTitles << r.title;
            if (!nextPick) return std::nullopt;
            return QStringList{*nextPick};
        });
        buildStores();
    }
    // The stores over the current preference file, emptied of their examples.
    void buildStores() {
        registry = buildStoreRegistry();
        backupfixture::loadEmpty(backupStores());
        // The texts the tests read are the Indonesian ones.
        await(registry->get<LocaleProvider>().setLanguage("id"), 5000);
    }
    // A new preference file and new stores, for a table whose cases each start from nothing.
    void startAfresh() {
        window.reset();
        await(registry->get<NotesProvider>().flush());
        registry.reset();
        freshPrefs = std::make_unique<QTemporaryDir>();
        Preferences::setInstanceFile(freshPrefs->filePath("prefs.ini"));
        testnotes::clearNotesFiles();
        buildStores();
    }
    void TearDown() override {
        window.reset();
        await(registry->get<NotesProvider>().flush());
        registry.reset();
        AppStrings::setLanguage(QStringLiteral("en"));
        FilePicker::setRequestAnswerForTesting({});
        BackupEnvTest::TearDown();
    }

    ExportImportScreen *open(int width = 1280) {
        window = std::make_unique<QWidget>();
        window->resize(width, 860);
        auto *l = new QVBoxLayout(window.get());
        l->setContentsMargins(0, 0, 0, 0);
        screen = new ExportImportScreen(window.get());
        l->addWidget(screen);
        window->show();
        settleCounts();
        return screen;
    }
    void settleCounts() { ASSERT_TRUE(spinUntil([this] { return screen->countsSettled(); }, 5000)); }
    QStringList pills() {
        settleCounts();
        return pillTexts(screen->currentPills());
    }

    QString writeFile(const QString &name, const QByteArray &bytes) {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    void pick(const QByteArray &bytes) {
        nextPick = writeFile(QStringLiteral("backup.json"), bytes);
        screen->_doPick();
        ASSERT_TRUE(spinUntil([this] { return screen->pickedBackup() || screen->errorText(); }, 5000));
    }
    void importCollection(const QByteArray &bytes) {
        nextPick = writeFile(QStringLiteral("collection.json"), bytes);
        screen->_doImportPostman();
        ASSERT_TRUE(spinUntil([this] { return !screen->collectionImporting(); }, 5000));
    }
    QString snack() const { return FloatingMessage::current(screen); }
    QPushButton *button(const char *name) const { return screen->findChild<QPushButton *>(QString::fromLatin1(name)); }
    Json storedList(const char *key) {
        return Json::parse(Preferences::instance().getString(QString::fromLatin1(key), QStringLiteral("[]")).toStdString());
    }
    BackupStores backupStores() {
        return BackupStores{registry->get<ConnectionProvider>(), registry->get<SshProfileProvider>(),
                            registry->get<ProjectProvider>(),    registry->get<TasksProvider>(),
                            registry->get<NotesProvider>(),      registry->get<BookmarkProvider>(),
                            registry->get<SnippetProvider>(),    registry->get<QuickCommandProvider>(),
                            registry->get<QueryHistoryProvider>(), registry->get<ThemeProvider>()};
    }

    QTemporaryDir files;
    std::unique_ptr<QTemporaryDir> freshPrefs;
    std::optional<QString> nextPick;
    QStringList dialogTitles;
    std::unique_ptr<StoreRegistry> registry;
    std::unique_ptr<QWidget> window;
    ExportImportScreen *screen = nullptr;
};

const QStringList kEmptyCard = {"0 Connections", "0 SSH Profiles", "0 Projects", "0 Tasks", "0 Notes", "0 Bookmarks"};

TEST_F(ExportImportScreenTest, CurrentDataCardShowsEachPillByItsRule) {
    using Fixture = ExportImportScreenTest;
    struct Case {
        const char *name;
        std::function<void(Fixture &)> store;
        QStringList pills;
    } cases[] = {
        {"nothing saved", [](Fixture &) {}, kEmptyCard},
        {"two REST APIs among five connections",
         [](Fixture &) {
             auto &c = stores<ConnectionProvider>();
             for (const char *id : {"a", "b", "c"}) await(c.addProfile(profile(id, EngineNames::mysql)));
             for (const char *id : {"r1", "r2"}) await(c.addProfile(profile(id, EngineNames::restApi)));
         },
         QStringList{"5 Connections", "2 REST APIs"} + kEmptyCard.mid(1)},
        {"saved queries: a text that is not an object adds nothing, lists of 3 and 4 add 7",
         [](Fixture &) {
             auto &c = stores<ConnectionProvider>();
             await(c.addProfile(profile("p1", EngineNames::mysql)));
             await(c.addProfile(profile("p2", EngineNames::mysql)));
             Preferences::instance().setString("saved_queries_p1", "[1, 2]");
             Preferences::instance().setString("saved_queries_p2", R"({"a": [1, 2, 3], "b": [1, 2, 3, 4], "c": "x"})");
         },
         QStringList{"2 Connections"} + kEmptyCard.mid(1) + QStringList{"7 Saved Queries"}},
        {"a lenStr key holding an empty object shows no pill",
         [](Fixture &) {
             Preferences::instance().setString("api_requests", "{}");
             Preferences::instance().setString("pomodoro_history", "[1, 2]");
             Preferences::instance().setString("vibe_session_profiles", "not json");
         },
         kEmptyCard + QStringList{"2 Pomodoro"}},
        {"two protected mail accounts",
         [](Fixture &) {
             await(BackupStoredForms::write(BackupStoredForms::entryOf("email_accounts_v1"),
                                            {true, R"([{"id":"m1"},{"id":"m2"}])", {}}));
             ASSERT_TRUE(Preferences::instance().getString("email_accounts_v1", "").startsWith("encv1:"));
         },
         kEmptyCard + QStringList{"2 Email"}},
        {"VNC and Cloud from their lists of texts",
         [](Fixture &) {
             Preferences::instance().setStringList("remote_desktop_profiles", {R"({"id":"v1"})", R"({"id":"v2"})", "x"});
             Preferences::instance().setStringList("cloud_providers_v2", {R"({"id":"c1"})"});
         },
         kEmptyCard + QStringList{"3 VNC", "1 Cloud"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        c.store(*this);
        open();
        EXPECT_EQ(pills(), c.pills);
    }
}

TEST_F(ExportImportScreenTest, StoreChangeRedrawsAndLaterCountsKeepTheirOldValuesMeanwhile) {
    Preferences::instance().setString("pomodoro_history", "[1, 2]");
    open();
    EXPECT_EQ(pills(), kEmptyCard + QStringList{"2 Pomodoro"});

    await(stores<ConnectionProvider>().addProfile(profile("a", EngineNames::mysql)));
    ASSERT_TRUE(spinUntil([this] { return pillTexts(screen->currentPills()).contains("1 Connections"); }, 5000));

    Preferences::instance().setString("pomodoro_history", "[1, 2, 3]");
    screen->redrawDataCard();
    EXPECT_EQ(pillTexts(screen->currentPills()).last(), "2 Pomodoro") << "the old count stays until the new one arrives";
    EXPECT_EQ(pills().last(), "3 Pomodoro");
}

TEST_F(ExportImportScreenTest, PreviewShowsTheCreationLineAndTheThirtyCounts) {
    struct Case {
        const char *exportedAt; // null: no member
        std::optional<QString> line;
    } cases[] = {
        {"\"2025-01-31T09:15:42.123456\"", QStringLiteral("Dibuat: 2025-01-31 09:15:42")},
        {"\"2025-01-31T09\"", QStringLiteral("Dibuat: 2025-01-31 09")},
        {"20250131", std::nullopt},
        {nullptr, std::nullopt},
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.exportedAt ? c.exportedAt : "none");
        QByteArray file = R"({"version": 1, "connections": [{"id": "a"}, {"id": "b"}])";
        if (c.exportedAt) file += QByteArray(", \"exportedAt\": ") + c.exportedAt;
        pick(file + "}");
        ASSERT_TRUE(screen->pickedBackup());
        auto *line = screen->findChild<QLabel *>("expimpCreated");
        EXPECT_EQ(line ? std::optional<QString>(line->text()) : std::nullopt, c.line);
        if (line) {
            EXPECT_EQ(line->textFormat(), Qt::PlainText);
        }
    }

    const auto summary = BackupReader::summarize(*screen->pickedBackup());
    ASSERT_EQ(summary.size(), 30);
    QStringList expected;
    for (const auto &[label, count] : summary) expected << QStringLiteral("%1 %2").arg(count).arg(label);
    QStringList shown;
    for (auto *badge : screen->findChild<QWidget *>("expimpSummaryPills")->findChildren<QWidget *>("expimpBadge"))
        shown << QStringLiteral("%1 %2").arg(badge->property("badgeCount").toLongLong()).arg(badge->property("badgeLabel").toString());
    EXPECT_EQ(shown, expected);
}

TEST_F(ExportImportScreenTest, ChipsFlipTheirSectionAndTheChoiceSurvivesANewPick) {
    open();
    pick(R"({"version": 1})");
    auto *notes = screen->findChild<_FilterChip *>("expimpChip_notes");
    ASSERT_TRUE(notes);
    notes->click();
    EXPECT_FALSE(notes->selected());
    pick(R"({"version": 1})");
    const auto &sel = screen->sectionSelection();
    ASSERT_EQ(sel.size(), 9);
    for (const auto &[key, on] : sel) EXPECT_EQ(on, key != "notes") << key.toStdString();
    auto *again = screen->findChild<_FilterChip *>("expimpChip_notes");
    EXPECT_FALSE(again->selected());
    again->click();
    EXPECT_TRUE(screen->sectionSelection()[4].second);
}

TEST_F(ExportImportScreenTest, ExportReportsItsOutcome) {
    open();
    screen->_doExport();
    ASSERT_TRUE(spinUntil([this] { return !screen->exporting(); }, 10000));
    EXPECT_EQ(share.calls.size(), 1);
    EXPECT_EQ(snack(), "File backup berhasil disimpan!");
    EXPECT_FALSE(screen->errorText());

    share.failWith = QStringLiteral("the sheet broke");
    screen->_doExport();
    ASSERT_TRUE(spinUntil([this] { return !screen->exporting(); }, 10000));
    EXPECT_EQ(screen->errorText(), QStringLiteral("Export gagal: the sheet broke"));
    ASSERT_TRUE(screen->findChild<QLabel *>("expimpErrorText"));
    EXPECT_EQ(screen->findChild<QLabel *>("expimpErrorText")->textFormat(), Qt::PlainText);
}

TEST_F(ExportImportScreenTest, PickFailuresBecomeOneLineAndACancelChangesNothing) {
    open();
    pick(R"({"exportedAt": "2025-01-31"})");
    EXPECT_EQ(screen->errorText(), QStringLiteral("File tidak valid: File bukan backup Wrenfold yang valid."));
    EXPECT_FALSE(screen->pickedBackup());

    pick(R"({"version": 1,)");
    ASSERT_TRUE(screen->errorText());
    EXPECT_TRUE(screen->errorText()->startsWith("File tidak valid: ")) << screen->errorText()->toStdString();
    EXPECT_FALSE(screen->errorText()->contains("FormatException")) << screen->errorText()->toStdString();

    nextPick.reset();
    screen->_doPick();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(screen->errorText()) << "a new pick clears the error";
    EXPECT_FALSE(screen->pickedBackup());
    EXPECT_EQ(dialogTitles.last(), "Pilih file backup JSON");
}

TEST_F(ExportImportScreenTest, DismissedReplaceChangesNothing) {
    await(stores<ConnectionProvider>().addProfile(profile("keep", EngineNames::mysql)));
    open();
    pick(R"({"version": 1, "connections": []})");
    screen->_confirmReplace();
    QDialog *dialog = testdialogs::dialogNamed("expimpReplaceDialog", 5000);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel *>("dialogText")->text(), tr_("expimp_replace_warning"));
    EXPECT_TRUE(tr_("expimp_replace_warning").contains("\n\nTindakan ini tidak dapat dibatalkan!"));
    dialog->findChild<QAbstractButton *>("dialogCancel")->click();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(screen->importing());
    EXPECT_TRUE(screen->pickedBackup());
    EXPECT_EQ(stores<ConnectionProvider>().profiles().size(), 1);
    EXPECT_FALSE(screen->errorText());
}

TEST_F(ExportImportScreenTest, FailedRestoreKeepsThePreviewForAnotherTry) {
    open();
    // A section of the wrong kind fails the restore before anything changes.
    pick(R"({"version": 1, "connections": "not a list"})");
    screen->_doImport(false);
    ASSERT_TRUE(spinUntil([this] { return !screen->importing(); }, 10000));
    ASSERT_TRUE(screen->errorText());
    EXPECT_TRUE(screen->errorText()->startsWith("Import gagal: ")) << screen->errorText()->toStdString();
    EXPECT_TRUE(screen->pickedBackup());
    ASSERT_TRUE(button("expimpMerge"));
    EXPECT_TRUE(button("expimpMerge")->isEnabled());
    button("expimpMerge")->click();
    EXPECT_TRUE(screen->importing());
    EXPECT_FALSE(screen->errorText());
    ASSERT_TRUE(spinUntil([this] { return !screen->importing(); }, 10000));
}

TEST_F(ExportImportScreenTest, EachBusyFlagDisablesOnlyItsOwnControls) {
    struct Case {
        const char *name;
        std::function<void(ExportImportScreen &)> start;
        QStringList disabled;
    } cases[] = {
        {"export", [](ExportImportScreen &s) { s._doExport(); }, {"expimpExportButton"}},
        {"restore", [](ExportImportScreen &s) { s._doImport(false); }, {"expimpPickButton", "expimpMerge", "expimpReplace"}},
        {"collection import", [](ExportImportScreen &s) { s._doImportPostman(); }, {"expimpPostmanButton"}},
    };
    const QStringList all = {"expimpExportButton", "expimpRestExport", "expimpPickButton", "expimpPostmanButton", "expimpMerge",
                             "expimpReplace"};
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        nextPick.reset();
        pick(R"({"version": 1})");
        ASSERT_TRUE(screen->pickedBackup());
        nextPick = writeFile("c.json", R"({"info": {}, "item": []})");
        c.start(*screen);
        for (const QString &name : all) {
            auto *b = screen->findChild<QPushButton *>(name);
            ASSERT_TRUE(b) << name.toStdString();
            EXPECT_EQ(b->isEnabled(), !c.disabled.contains(name)) << name.toStdString();
        }
        ASSERT_TRUE(spinUntil([this] { return !screen->exporting() && !screen->importing() && !screen->collectionImporting(); }, 10000));
    }
}

TEST_F(ExportImportScreenTest, TheSettingsPageIsThisScreenAndItsBackArrowLeavesIt) {
    std::unique_ptr<QWidget> page(ToolScreens::create("export_import", ToolScreenContext{}));
    auto *created = qobject_cast<ExportImportScreen *>(page.get());
    ASSERT_TRUE(created);
    bool back = false;
    QObject::connect(created, &ExportImportScreen::backRequested, [&back] { back = true; });
    created->findChild<QToolButton *>("expimpBack")->click();
    EXPECT_TRUE(back);
}

TEST_F(ExportImportScreenTest, RestHintOnlyShowsAHint) {
    open();
    button("expimpRestExport")->click();
    EXPECT_EQ(snack(), tr_("expimp_rest_hint"));
    EXPECT_TRUE(share.calls.isEmpty());
    EXPECT_TRUE(dialogTitles.isEmpty());
}

TEST_F(ExportImportScreenTest, ClosingTheScreenMidExportShowsNothing) {
    auto held = std::make_shared<QPromise<void>>();
    held->start();
    bool asked = false;
    ShareSheet::setBackendForTesting([held, &asked](const ShareSheet::Request &) {
        asked = true;
        return held->future();
    });
    open();
    screen->_doExport();
    ASSERT_TRUE(spinUntil([&] { return asked; }, 10000));
    delete screen;
    screen = nullptr;
    held->finish();
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(FloatingMessage::current(window.get()), QString());
}

// ---- the collection import ----

TEST_F(ExportImportScreenTest, CollectionImportWritesOneCollectionAndItsRequests) {
    struct Case {
        const char *name;
        QByteArray file;
        const char *storedRequests; // null: nothing stored
        int collections;
        QStringList requests; // "name method url headers"
        QString message;      // the snack, or the error text when it starts with "!"
    } cases[] = {
        {"info without item", R"({"info": {"name": "A"}})", nullptr, 0, {}, "!File bukan Postman Collection yang valid."},
        {"item missing info", R"({"item": []})", nullptr, 0, {}, "!File bukan Postman Collection yang valid."},
        {"an empty item list", R"({"info": {"name": "Empty"}, "item": []})", nullptr, 1, {},
         "✅ \"Empty\" diimport — 0 requests"},
        {"a folder with a sub-folder of two requests and one of its own",
         R"({"info": {"name": "Shop"}, "item": [{"name": "F", "item": [
              {"name": "Sub", "item": [{"name": "a", "request": {"method": "POST", "url": "http://x/a"}},
                                       {"name": "b", "request": {"url": "http://x/b"}}]},
              {"name": "c", "request": {"method": "PUT", "url": {"raw": "http://x/c"}}}]},
            {"name": "skipped entry"}]})",
         nullptr, 1, {"a POST http://x/a []", "b GET http://x/b []", "c PUT http://x/c []"},
         "✅ \"Shop\" diimport — 3 requests"},
        {"url objects, missing names and headers, bodies ignored",
         R"({"info": {"name": 7}, "item": [
              {"request": {"url": {"host": ["x"], "path": ["p"]}, "body": {"mode": "raw", "raw": "{\"a\":1}"}}},
              {"name": "h", "request": {"header": [{"key": "X-A", "value": "1"}]}}]})",
         nullptr, 1, {"Request GET  []", R"(h GET  [{"key":"X-A","value":"1"}])"}, "✅ \"7\" diimport — 2 requests"},
        {"a request given as a bare URL text", R"({"info": {}, "item": [{"name": "x", "request": "http://x"}]})", nullptr,
         1, {}, "!Import Postman gagal: type error: \"request\" is not an object"},
        {"a stored request list that is not a list", R"({"info": {"name": "N"}, "item": []})", R"({"a": 1})", 1, {},
         "!Import Postman gagal: type error: \"api_requests\" is not a list"},
        {"not JSON", "{\"info\": ", nullptr, 0, {}, "!Import Postman gagal: "},
        {"an item that is not a list", R"({"info": {}, "item": {}})", nullptr, 0, {},
         "!Import Postman gagal: type error: \"item\" is not a list"},
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Preferences::instance().remove("api_collections");
        if (c.storedRequests)
            Preferences::instance().setString("api_requests", c.storedRequests);
        else
            Preferences::instance().remove("api_requests");
        FloatingMessage::show(screen, QString(), 0);
        importCollection(c.file);

        const Json collections = storedList("api_collections");
        ASSERT_EQ(int(collections.size()), c.collections);
        if (c.message.startsWith('!')) {
            ASSERT_TRUE(screen->errorText());
            EXPECT_TRUE(screen->errorText()->startsWith(c.message.mid(1))) << screen->errorText()->toStdString();
        } else {
            EXPECT_FALSE(screen->errorText());
            EXPECT_EQ(snack(), c.message);
        }
        if (c.storedRequests) {
            EXPECT_EQ(Preferences::instance().getString("api_requests", ""), c.storedRequests);
            continue;
        }
        const Json requests = storedList("api_requests");
        QStringList shown;
        QSet<QString> ids;
        for (size_t i = 0; i < requests.size(); ++i) {
            const Json &r = requests[i];
            shown << QStringLiteral("%1 %2 %3 %4")
                         .arg(QString::fromStdString(r["name"]), QString::fromStdString(r["method"]),
                              QString::fromStdString(r["url"]), QString::fromStdString(r["headers"]));
            const QString id = QString::fromStdString(r["id"]);
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+_%1$").arg(i)).match(id).hasMatch()) << id.toStdString();
            ids.insert(id);
            EXPECT_EQ(r["collectionId"], collections[0]["id"]);
            EXPECT_TRUE(r["folderId"].is_null());
            EXPECT_EQ(r["body"], R"({"mode":"raw","raw":""})");
            EXPECT_EQ(r["params"], "[]");
        }
        EXPECT_EQ(shown, c.requests);
        EXPECT_EQ(ids.size(), requests.size());
    }
}

TEST_F(ExportImportScreenTest, ImportedCollectionShowsInTheWorkspaceAndOpensWithItsHeaders) {
    auto &workspace = stores<ApiWorkspaceProvider>();
    await(workspace.load());
    open();
    const QByteArray file = R"({"info": {"name": "<b>Shop</b>", "description": {"content": "x"}}, "item": [
        {"name": "List", "request": {"method": "GET", "url": "http://x/items",
         "header": [{"key": "X-A", "value": "1"}, {"key": "X-B", "value": "2", "disabled": true}]}}]})";
    importCollection(file);
    EXPECT_EQ(dialogTitles.last(), "Pilih Postman Collection JSON");
    EXPECT_EQ(snack(), "✅ \"<b>Shop</b>\" diimport — 1 requests");
    auto *text = window->findChild<QLabel *>("floatingMessageText");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);

    importCollection(file);
    const QList<ApiCollection> collections = workspace.collections();
    ASSERT_EQ(collections.size(), 2) << "the same file twice gives two collections";
    EXPECT_NE(collections[0].id, collections[1].id);
    EXPECT_EQ(collections[0].name, "<b>Shop</b>");
    EXPECT_EQ(collections[0].description.value_or(QString()), QString());

    std::optional<ApiRequest> saved;
    for (const ApiRequest &r : workspace.requests())
        if (r.collectionId == collections[0].id) saved = r;
    ASSERT_TRUE(saved);
    RestClientState rest;
    rest.loadSavedRequest(*saved, false);
    QStringList rows;
    for (const auto &row : rest.activeTab().headerRows) rows << (row->enabled ? QString() : QStringLiteral("!")) + row->key + "=" + row->value;
    EXPECT_EQ(rows, (QStringList{"X-A=1", "!X-B=2", "="}));
    EXPECT_EQ(rest.activeTab().bodyType, "raw");
}

TEST_F(ExportImportScreenTest, Screenshots) {
    if (qEnvironmentVariableIsEmpty("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    auto &c = stores<ConnectionProvider>();
    for (const char *id : {"a", "b", "c"}) await(c.addProfile(profile(id, EngineNames::mysql)));
    await(c.addProfile(profile("r", EngineNames::restApi)));
    await(stores<BookmarkProvider>().add("b", "select 1"));
    await(stores<QueryHistoryProvider>().add("select 1", "s", true, 3));
    auto &prefs = Preferences::instance();
    prefs.setString("saved_queries_a", R"({"q": [1, 2, 3]})");
    prefs.setString("api_requests", "[1, 2, 3, 4]");
    prefs.setString("pomodoro_history", "[1, 2]");
    prefs.setString("local_terminal_layouts_v1", "[1]");
    prefs.setString("vibe_session_profiles", "[1, 2]");
    prefs.setStringList("remote_desktop_profiles", {"{}"});
    prefs.setStringList("cloud_providers_v2", {"{}", "{}"});
    const QByteArray backup = R"({"version": 1, "exportedAt": "2025-01-31T09:15:42.123456",
        "connections": [{"id": "a"}, {"id": "b"}], "notes": [{"id": "n"}], "tasks": [{"id": "t"}]})";
    shotfolder::eachLook({1280, 420}, [&](int width, const QString &suffix) {
        open(width);
        shotfolder::save(*window, "data-" + suffix);
        pick(backup);
        window->resize(width, 1500);
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        shotfolder::save(*window, "preview-" + suffix);
        pick(R"({"exportedAt": "x"})");
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        shotfolder::save(*window, "error-" + suffix);
        // One round of posted events shows the rebuilt page; the import's later steps wait
        // for rounds of their own.
        nextPick = writeFile("c.json", R"({"info": {}, "item": []})");
        screen->_doImportPostman();
        QCoreApplication::sendPostedEvents();
        for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        shotfolder::save(*window, "collection-busy-" + suffix);
        spinUntil([this] { return !screen->collectionImporting(); }, 5000);
        pick(backup);
        screen->_confirmReplace();
        if (QDialog *d = testdialogs::dialogNamed("expimpReplaceDialog", 5000)) {
            for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
            shotfolder::save(*d, "replace-" + suffix);
            d->findChild<QAbstractButton *>("dialogCancel")->click();
        }
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    });
}

// ---- flows that need a working restore ----

class ExportImportScreenRestoreFlows : public ExportImportScreenTest {
protected:
    // Exports what the stores hold, empties them and answers the next pick with that file.
    void exportThenClear() {
        BackupExportOptions options;
        options.documentsFolder = files.filePath("docs");
        await(ExportImportService::exportAll(backupStores(), {}, options));
        const QStringList written = QDir(options.documentsFolder).entryList({"*.json"}, QDir::Files);
        ASSERT_EQ(written.size(), 1);
        nextPick = options.documentsFolder + "/" + written[0];
        await(ExportImportService::clearAll(Preferences::instance(), backupStores()));
    }
    void addData() {
        await(stores<ConnectionProvider>().addProfile(profile("c1", EngineNames::mysql)));
        await(stores<NotesProvider>().create());
    }
};

TEST_F(ExportImportScreenRestoreFlows, NotesOffWithMergeRestoresEverythingButTheNotes) {
    addData();
    exportThenClear();
    open();
    screen->_doPick();
    ASSERT_TRUE(spinUntil([this] { return bool(screen->pickedBackup()); }, 5000));
    screen->findChild<_FilterChip *>("expimpChip_notes")->click();
    button("expimpMerge")->click();
    ASSERT_TRUE(spinUntil([this] { return !screen->importing(); }, 10000));
    EXPECT_FALSE(screen->errorText()) << screen->errorText().value_or("").toStdString();
    EXPECT_FALSE(screen->pickedBackup());
    EXPECT_EQ(snack(), "✅ Data backup berhasil digabungkan (merge)!");
    EXPECT_EQ(stores<ConnectionProvider>().profiles().size(), 1);
    EXPECT_TRUE(stores<NotesProvider>().notes().isEmpty());
}

TEST_F(ExportImportScreenRestoreFlows, ConfirmedReplaceClearsThenRestores) {
    addData();
    exportThenClear();
    await(stores<ConnectionProvider>().addProfile(profile("later", EngineNames::mysql)));
    open();
    screen->_doPick();
    ASSERT_TRUE(spinUntil([this] { return bool(screen->pickedBackup()); }, 5000));
    button("expimpReplace")->click();
    ASSERT_TRUE(testdialogs::answer("expimpReplaceDialog", "dialogConfirm", 5000));
    ASSERT_TRUE(spinUntil([this] { return screen->importing(); }, 5000));
    ASSERT_TRUE(spinUntil([this] { return !screen->importing(); }, 10000));
    EXPECT_FALSE(screen->errorText()) << screen->errorText().value_or("").toStdString();
    EXPECT_EQ(snack(), "✅ Semua data lama dihapus & data backup berhasil diimport!");
    const QList<ConnectionProfile> profiles = stores<ConnectionProvider>().profiles();
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(profiles[0].id, "c1");
    EXPECT_EQ(stores<NotesProvider>().notes().size(), 1);
}

} // namespace export_import_screen_test
