#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPromise>
#include <QPushButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/notes/notes_storage_service.h"
#include "main.h"
#include "platform/preferences.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/app_values.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/cloud_sync_provider.h"
#include "presentation/providers/placeholder_providers.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/providers/theme_provider.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/screens/code_review/code_review_screen.h"
#include "presentation/screens/connections/add_connection_screen.h"
#include "presentation/screens/git_client/git_client_screen.h"
#include "presentation/screens/git_client/git_staging_panel.h"
#include "presentation/screens/notes/block_page_editor.h"
#include "presentation/screens/prompt_engineer/prompt_engineer_screen.h"
#include "presentation/screens/rest_client/rest_client_screen.h"
#include "presentation/screens/rest_client/rest_client_state.h"
#include "presentation/screens/shell/home_screen.h"
#include "presentation/screens/snippets/snippet_editor_screen.h"
#include "presentation/screens/ssh/add_ssh_profile_screen.h"
#include "presentation/screens/sql_editor/custom_query_screen.h"
#include "presentation/screens/table_data/table_data_grid.h"
#include "presentation/screens/table_data/table_data_model.h"
#include "presentation/screens/table_data/table_data_screen.h"
#include "presentation/screens/table_data/table_data_test_support.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/git_repo.h"
#include "support/locked_keychain.h"
#include "support/notes_files.h"
#include "support/slow_keychain.h"
#include "support/sql_engines.h"
#include "support/stub_session.h"
#include "support/stub_ssh_tab.h"
#include "support/test_env.h"

namespace tessmark_app_test {

namespace {
struct StubTab : StubSshTab {
    StubTab() : StubSshTab(ConnectionProfile("t", "t", "SSH Only", "h", 22, "u", "")) {}
};
// A terminal tab whose dispose ends only when the test says so.
struct HeldTab : StubTab {
    explicit HeldTab(std::shared_ptr<QPromise<void>> held) : held(std::move(held)) {}
    QFuture<void> dispose() override {
        ++disposes;
        return held->future();
    }
    std::shared_ptr<QPromise<void>> held;
};
struct StubVibe : VibeRuntimeSession {
    explicit StubVibe(QString id) : VibeRuntimeSession({}, SshProfile()), id(std::move(id)) {}
    QString profileId() const override { return id; }
    QFuture<void> disposeSession() override {
        ++disposes;
        return async::ready();
    }
    QString id;
    int disposes = 0;
};
ConnectionProfile profileWithId(const QString &id) { return ConnectionProfile(id, id, "MySQL", "localhost", 3306, "root", ""); }

// Presses a button of the close dialog once it is shown.
void answerCloseDialog(const char *buttonName, QString *bodyText = nullptr, QString *unsavedText = nullptr) {
    QTimer::singleShot(0, [=] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() != "closeConfirmDialog" || !w->isVisible()) continue;
            if (bodyText) *bodyText = w->findChild<QLabel *>("closeBody")->text();
            if (unsavedText) *unsavedText = w->findChild<QLabel *>("closeUnsaved")->text();
            w->findChild<QPushButton *>(buttonName)->click();
            return;
        }
        answerCloseDialog(buttonName, bodyText, unsavedText); // not shown yet
    });
}

class RootAppTest : public testenv::PreferencesTest {
protected:
    void start(const QStringList &args) {
        window = std::make_unique<QMainWindow>();
        appMain(args, window.get());
        window->show();
    }
    void TearDown() override {
        window.reset();
        Keychain::setInstance(nullptr);
    }
    // A page whose save is still under way (its key answers late) when the close is asked.
    void startNotesSave() {
        testnotes::clearNotesFiles();
        Keychain::setInstance(std::make_unique<testkeys::SlowKeychain>(keys.path(), 1500));
        (void)stores<NotesProvider>().create();
    }
    bool notesWritten() { return QFileInfo::exists(stores<NotesProvider>().storage().primaryFile()); }
    QTemporaryDir keys;
    QVariant requestClose() {
        MethodChannel channel(QString::fromLatin1(kWindowLifecycleChannel));
        auto f = channel.invokeMethod("requestClose");
        EXPECT_TRUE(async::waitFor(f, 5000));
        return f.result();
    }
    std::unique_ptr<QMainWindow> window;
};

TEST_F(RootAppTest, CloseIsRefusedOnCancelAndLeavesSessionsAlone) {
    start({});
    auto &sessions = stores<ActiveSessionProvider>();
    auto a = std::make_shared<StubSession>(), b = std::make_shared<StubSession>();
    sessions.addSession(profileWithId("a"), a);
    sessions.addSession(profileWithId("b"), b);
    sessions.addSftpSession(profileWithId("s"), nullptr);
    QString body;
    answerCloseDialog("closeCancel", &body);
    EXPECT_EQ(requestClose(), QVariant(false));
    EXPECT_EQ(body, "Masih ada sesi aktif: 2 DB session, 1 SFTP session.");
    EXPECT_EQ(a->disposes + b->disposes, 0);
    EXPECT_EQ(sessions.databaseSessionCount(), 2);
}

TEST_F(RootAppTest, CloseDisposesSessionsAndFlushesNotesOnConfirm) {
    start({});
    startNotesSave();
    auto &sessions = stores<ActiveSessionProvider>();
    QList<std::shared_ptr<StubTab>> tabs{std::make_shared<StubTab>(), std::make_shared<StubTab>(), std::make_shared<StubTab>()};
    sessions.addSshSession("h1", tabs[0]);
    sessions.addSshSession("h1", tabs[1]);
    sessions.addSshSession("h2", tabs[2]);
    auto db = std::make_shared<StubSession>();
    db->failDispose = true; // one failure does not stop the others
    sessions.addSession(profileWithId("db"), db);
    QString body;
    answerCloseDialog("closeConfirm", &body);
    EXPECT_EQ(requestClose(), QVariant(true));
    EXPECT_EQ(body, "Masih ada sesi aktif: 1 DB session, 3 SSH session.");
    EXPECT_EQ(db->disposes, 1);
    for (const auto &t : tabs) EXPECT_EQ(t->disposes, 1);
    EXPECT_EQ(sessions.databaseSessionCount() + sessions.sshSessionCount(), 0);
    EXPECT_TRUE(notesWritten()) << "the close waited for the notes save";
}

// Nothing to end and nothing unsaved: the window closes at once, without a question.
TEST_F(RootAppTest, WithoutCountedSessionsOnlyNotesAreFlushed) {
    start({});
    startNotesSave();
    auto vibe = std::make_shared<StubVibe>("v1");
    stores<ActiveSessionProvider>().addVibeSession(vibe);
    EXPECT_EQ(requestClose(), QVariant(true));
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == "closeConfirmDialog" && w->isVisible()) << "nothing to ask";
    EXPECT_EQ(vibe->disposes, 0); // vibe sessions keep running; only counted sessions are closed
    EXPECT_TRUE(notesWritten()) << "the close waited for the notes save";
}

// A table edit not saved yet is named in the question and saved, dropped or kept as answered.
class CloseWithEditsTest : public RootAppTest, public ::testing::WithParamInterface<const char *> {
protected:
    void TearDown() override {
        data = nullptr;
        RootAppTest::TearDown();
        if (engine) testenv::closeEngine(*engine);
    }
    void type(const QString &text) { tabledatatest::typeName(data, text); }
    QString stored() { return tabledatatest::storedName(*engine); }
    std::shared_ptr<testenv::SqlEngine> engine;
    TableDataScreen *data = nullptr;
};

TEST_P(CloseWithEditsTest, TheQuestionSavesDiscardsOrKeepsThem) {
    WF_OPEN_ENGINE(e, GetParam());
    engine = e;
    tabledatatest::createItems(*engine);
    start({});
    data = new TableDataScreen(engine->session, engine->database, "items", false, {});
    data->setParent(window->centralWidget());
    data->resize(900, 500);
    data->show();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !data->isLoading() && !data->isCounting() && !data->model()->rows().isEmpty(); }, 20000));

    type("typed");
    QString unsaved;
    answerCloseDialog("closeCancel", nullptr, &unsaved);
    EXPECT_EQ(requestClose(), QVariant(false));
    EXPECT_TRUE(unsaved.contains(engine->database + ".items")) << unsaved.toStdString();
    EXPECT_TRUE(data->hasPendingChanges()) << "cancel keeps the edit";
    EXPECT_EQ(stored(), "stored");

    answerCloseDialog("closeDiscard");
    EXPECT_EQ(requestClose(), QVariant(true));
    EXPECT_FALSE(data->hasPendingChanges());
    EXPECT_EQ(stored(), "stored") << "discard writes nothing";

    type("saved on close");
    answerCloseDialog("closeConfirm");
    EXPECT_EQ(requestClose(), QVariant(true));
    EXPECT_FALSE(data->hasPendingChanges());
    EXPECT_EQ(stored(), "saved on close");
}

INSTANTIATE_TEST_SUITE_P(Engines, CloseWithEditsTest, ::testing::Values("mariadb", "postgres", "sqlite"),
                         [](const auto &info) { return std::string(info.param); });

// The root object going away while the sessions close drops the rest of its chain; the
// close is still answered (and may go ahead) instead of ending in a cancelled result.
TEST_F(RootAppTest, CloseIsAnsweredWhenTheRootGoesAwayWhileSessionsClose) {
    start({});
    auto held = async::startedPromise<void>();
    auto tab = std::make_shared<HeldTab>(held);
    stores<ActiveSessionProvider>().addSshSession("h1", tab);
    auto *root = qobject_cast<TessmarkApp *>(window->centralWidget());
    ASSERT_TRUE(root);
    answerCloseDialog("closeConfirm");
    QFuture<bool> closing = root->confirmClose();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->disposes > 0; }, 5000));
    window.reset();
    held->finish();
    ASSERT_TRUE(async::waitFor(closing, 5000));
    EXPECT_TRUE(closing.result());
}

TEST_F(RootAppTest, OtherChannelMethodsAreAnsweredTrue) {
    start({});
    MethodChannel channel(QString::fromLatin1(kWindowLifecycleChannel));
    auto f = channel.invokeMethod("somethingElse");
    ASSERT_TRUE(async::waitFor(f, 2000));
    EXPECT_EQ(f.result(), QVariant(true));
}

TEST_F(RootAppTest, PaletteShortcutCountsCtrlKAndPWithoutShift) {
    start({});
    const int before = commandPaletteNotifier().value();
    QWidget *target = window->centralWidget();
    QTest::keyClick(target, Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_K, Qt::MetaModifier);
    QTest::keyClick(target, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(target, Qt::Key_K);
    EXPECT_EQ(commandPaletteNotifier().value(), before + 2);
}

TEST_F(RootAppTest, CompactWindowWithViewSkipsSplashAndInstallsNoSyncBuilder) {
    start({"--compact", "--view=rest"});
    auto *root = qobject_cast<TessmarkApp *>(window->centralWidget());
    ASSERT_TRUE(root);
    auto *home = qobject_cast<HomeScreen *>(root->currentScreen());
    ASSERT_TRUE(home);
    EXPECT_TRUE(home->compact());
    EXPECT_EQ(home->view(), "rest");
    EXPECT_FALSE(stores<CloudSyncProvider>().hasSourcesBuilder());
}

TEST_F(RootAppTest, WindowShowsSplashThenHomeWhenOnboardingIsDone) {
    Preferences::instance().setBool("onboarding_done_v1", true);
    start({"--view=notes"});
    auto *root = qobject_cast<TessmarkApp *>(window->centralWidget());
    ASSERT_TRUE(root);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(stores<CloudSyncProvider>().hasSourcesBuilder());
    EXPECT_TRUE(QTest::qWaitFor([&] { return qobject_cast<HomeScreen *>(root->currentScreen()) != nullptr; }, 15000));
    auto *home = qobject_cast<HomeScreen *>(root->currentScreen());
    EXPECT_FALSE(home->compact());
    EXPECT_EQ(home->view(), "notes");
}
} // namespace

namespace {
// Presses a button of the window's close question once it is shown, running `first` just
// before; gives up after five seconds.
void answerWindowQuestion(const char *buttonName, std::function<void(QWidget *question)> first, int triesLeft = 500) {
    QTimer::singleShot(10, [=] {
        QPointer<QWidget> question;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "closeConfirmDialog" && w->isVisible()) question = w;
        if (!question) {
            if (triesLeft > 0) answerWindowQuestion(buttonName, first, triesLeft - 1);
            return;
        }
        first(question);
        if (question) question->findChild<QPushButton *>(buttonName)->click();
    });
}

// The notes page editor as the notes screen makes it: its edits go to `notes`.
BlockPageEditor *pageEditor(NotesProvider &notes, const Note &page, QWidget *parent) {
    return new BlockPageEditor(
        page,
        [&notes, id = page.id](const QString &title, const QList<NoteBlock> &blocks, const QString &icon,
                               const std::optional<QString> &cover, bool coverSet) {
            return notes.updateBlocks(id, blocks, {title, icon, cover, coverSet});
        },
        [](const QString &) {}, nullptr, &notes, {}, parent);
}

// The stored profiles' names that begin with `prefix`, sorted, joined by commas.
template <typename Profile> QString aliasesOf(const QList<Profile> &profiles, const QString &prefix) {
    QStringList aliases;
    for (const Profile &p : profiles)
        if (p.alias.startsWith(prefix)) aliases << p.alias;
    aliases.sort();
    return aliases.join(",");
}

// One screen that holds typed work: how it is made, how work is typed into it, what its store
// holds, and its own close road when it has one.
struct TypedWorkRow {
    const char *name;
    const char *summary; // what the window's question names
    std::function<void(const QString &text)> type;
    std::function<QString()> stored;
    std::function<void()> closeOwn; // the tab's or page's own close; empty: none
    std::function<bool()> closedOwn;
    std::function<void()> beforeSave; // what makes a save possible again (a keychain back)
};

class TypedWorkCloseTest : public RootAppTest {
protected:
    void TearDown() override {
        rows.clear();
        RootAppTest::TearDown();
        if (engine) testenv::closeEngine(*engine);
    }
    bool pending(QWidget *screen) { return !Unsaved::holders(screen).isEmpty(); }
    std::shared_ptr<testenv::SqlEngine> engine;
    QTemporaryDir project;
    std::vector<std::pair<QWidget *, TypedWorkRow>> rows;
};

// Every screen that holds typed work keeps it until the user answers: cancel keeps it, discard
// writes nothing, save writes it; the screen's own close asks the same way.
TEST_F(TypedWorkCloseTest, EachScreenAsksBeforeTypedWorkIsDropped) {
    WF_OPEN_ENGINE(e, "sqlite");
    engine = e;
    Preferences::instance().setString(RestClientScreen::kSampleHostPreference, "sample.invalid");
    Preferences::instance().setBool("tutorial_rest_done_v1", true);
    testnotes::clearNotesFiles();
    start({});
    QWidget *host = window->centralWidget();

    // The code editor: a modified file tab.
    const QString file = project.filePath("main.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("as on disk");
    }
    auto *code = new CodeEditorScreen(host);
    testawait::await(code->openLocalFile(file));
    rows.push_back({code,
                    {"code editor", "main.txt",
                     [code](const QString &t) { code->mutableState().active()->controller->setText(t); },
                     [file] {
                         QFile f(file);
                         return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
                     },
                     {}, {}, {}}});

    // The SQL query editor: a second tab with a query typed.
    auto savedQueries = std::make_shared<QStringList>();
    auto *sql = new CustomQueryScreen(
        e->session, e->database, true, QString(""),
        [savedQueries](const QString &name, const QString &text, const QString &) {
            *savedQueries << name + "=" + text;
            return true;
        },
        std::nullopt, e->profile, host);
    sql->addTab();
    rows.push_back({sql,
                    {"sql query", "Tab 2",
                     [sql](const QString &t) {
                         if (sql->tabs().size() < 2) sql->addTab();
                         sql->setActiveTab(1);
                         sql->editor()->setPlainText(t);
                     },
                     [savedQueries] { return savedQueries->isEmpty() ? QString() : savedQueries->last(); },
                     [sql] { sql->closeTab(1); }, [sql] { return sql->tabs().size() == 1; }, {}}});

    // The REST client: a saved request whose URL was changed.
    auto &api = stores<ApiWorkspaceProvider>();
    testawait::await(api.load());
    const ApiCollection collection = testawait::await(api.createCollection("Main"));
    ApiWorkspaceProvider::SaveRequestArgs args;
    args.collectionId = collection.id;
    args.name = "Users";
    args.method = "GET";
    args.url = "https://api.test/users";
    args.headers = "{}";
    const ApiRequest request = testawait::await(api.saveRequest(args));
    auto *rest = new RestClientScreen(false, host);
    rest->loadSavedRequest(request);
    rows.push_back({rest,
                    {"rest request", "Users",
                     [rest, request](const QString &t) {
                         if (rest->state().tabs.size() < 2) rest->loadSavedRequest(request);
                         rest->state().urlCtrl().setText("https://api.test/" + t);
                     },
                     [&api, id = request.id] {
                         for (const ApiRequest &r : api.requests())
                             if (r.id == id) return r.url;
                         return QString();
                     },
                     [rest] { rest->state().askToCloseTab(rest->state().activeIndex); },
                     [rest] { return rest->state().tabs.size() == 1; }, {}}});

    // The snippet editor: a new snippet's form.
    auto *snippet = new SnippetEditorScreen(std::nullopt, host);
    auto snippetClosed = std::make_shared<int>(0);
    QObject::connect(snippet, &SnippetEditorScreen::backRequested, [snippetClosed] { ++*snippetClosed; });
    rows.push_back({snippet,
                    {"snippet form", "snippet",
                     [snippet, snippetClosed](const QString &t) {
                         *snippetClosed = 0;
                         snippet->findChild<QLineEdit *>("snippetTitleField")->setText(t);
                         snippet->findChild<QPlainTextEdit *>("snippetCodeField")->setPlainText("echo " + t);
                     },
                     [] {
                         QStringList titles;
                         for (const Snippet &s : stores<SnippetProvider>().snippets())
                             if (s.code.startsWith("echo ")) titles << s.title;
                         titles.sort();
                         return titles.join(",");
                     },
                     [snippet] { snippet->close(); }, [snippetClosed] { return *snippetClosed > 0; }, {}}});

    // The prompt engineer: a typed brief.
    auto *prompt = new PromptEngineerScreen(host);
    rows.push_back({prompt,
                    {"prompt brief", "a login page",
                     [prompt](const QString &t) { prompt->goalField()->setPlainText("a login page " + t); },
                     [] { return Preferences::instance().getString(PromptEngineerScreen::kBriefDraftKey).value_or(""); },
                     {}, {}, {}}});

    // The SSH host form: a new host typed; its own Back asks.
    auto *sshForm = new AddSshProfileScreen(std::nullopt, host);
    auto sshClosed = std::make_shared<int>(0);
    QObject::connect(sshForm, &AddSshProfileScreen::closed, [sshClosed] { ++*sshClosed; });
    rows.push_back({sshForm,
                    {"ssh profile form", "Deploy box",
                     [sshForm, sshClosed](const QString &t) {
                         *sshClosed = 0;
                         sshForm->aliasField()->setText("Deploy box " + t);
                         sshForm->hostField()->setText("10.0.0.7");
                         sshForm->userField()->setText("deploy");
                     },
                     [] { return aliasesOf(stores<SshProfileProvider>().profiles(), "Deploy box"); },
                     [sshForm] { sshForm->findChild<QToolButton *>("addSshBack")->click(); },
                     [sshClosed] { return *sshClosed > 0; }, {}}});

    // The connection form: a new connection typed; its own Back asks.
    auto *connForm = new AddConnectionScreen(std::nullopt, host);
    auto connClosed = std::make_shared<int>(0);
    QObject::connect(connForm, &AddConnectionScreen::closed, [connClosed] { ++*connClosed; });
    rows.push_back({connForm,
                    {"connection form", "Reports db",
                     [connForm, connClosed](const QString &t) {
                         *connClosed = 0;
                         qobject_cast<QLineEdit *>(connForm->fieldByLabel("CONNECTION ALIAS"))->setText("Reports db " + t);
                         qobject_cast<QLineEdit *>(connForm->fieldByLabel("HOST / IP"))->setText("db.lan");
                     },
                     [] { return aliasesOf(stores<ConnectionProvider>().profiles(), "Reports db"); },
                     [connForm] { connForm->findChild<QToolButton *>("addConnBack")->click(); },
                     [connClosed] { return *connClosed > 0; }, {}}});

    // The git client: a commit message typed; its save keeps the repository's draft, no commit.
    const testgit::Repo repo;
    repo.write("a.txt", "1\n");
    const QString firstCommit = repo.commitAll("first");
    repo.write("a.txt", "2\n"); // a change: the staging area with its message box shows
    auto *git = new GitClientScreen(host);
    git->resize(900, 600);
    git->show();
    testawait::await(git->booted());
    testawait::await(git->state().openPath(repo.path));
    git->refreshNow();
    ASSERT_NE(git->stagingPanel(), nullptr);
    git->hide();
    rows.push_back({git,
                    {"commit message", "Fix login",
                     [git](const QString &t) { git->stagingPanel()->messageField()->setPlainText("Fix login " + t); },
                     [&repo, firstCommit] {
                         if (repo.head() != firstCommit) return QString("<committed>");
                         const QString drafts = Preferences::instance().getString(GitScreenActions::kDraftsKey).value_or("");
                         return QJsonDocument::fromJson(drafts.toUtf8()).object().value(repo.path).toString();
                     },
                     {}, {}, {}}});

    // The code review: a comment typed; its save keeps the draft, never posts.
    auto *review = new CodeReviewScreen(host);
    rows.push_back({review,
                    {"review comment", "Looks good",
                     [review](const QString &t) { review->commentInput()->setPlainText("Looks good " + t); },
                     [] { return Preferences::instance().getString(CodeReviewScreen::kCommentDraftKey).value_or(""); },
                     {}, {}, {}}});

    // A notes page whose write the store refuses (no key can be had).
    Keychain::setInstance(std::make_unique<LockedKeychain>());
    auto &notes = stores<NotesProvider>();
    const Note page = testawait::await(notes.create());
    auto *editor = pageEditor(notes, page, host);
    const auto unlock = [this] { Keychain::setInstance(std::make_unique<FileKeychain>(keys.path())); };
    rows.push_back({editor,
                    {"notes page", "one",
                     [editor](const QString &t) {
                         Keychain::setInstance(std::make_unique<LockedKeychain>());
                         editor->titleField()->setText(t);
                     },
                     [unlock] {
                         // Read as the next start would, with the key; the lock stays for the page.
                         unlock();
                         const auto relock = qScopeGuard([] { Keychain::setInstance(std::make_unique<LockedKeychain>()); });
                         NotesStorageService store;
                         const auto loaded = store.load({});
                         if (!async::waitFor(loaded, 10000) || async::errorOf(loaded)) return QString("<unreadable>");
                         QStringList titles;
                         for (const Note &n : loaded.result().notes) titles << n.title;
                         return titles.join(",");
                     },
                     {}, {}, unlock}});

    const struct {
        const char *code, *heading;
    } languages[] = {{"en", "Unsaved changes:"}, {"id", "Perubahan yang belum disimpan:"}};
    for (const auto &language : languages) {
        SCOPED_TRACE(language.code);
        ASSERT_TRUE(async::waitFor(stores<LocaleProvider>().setLanguage(language.code), 5000));
        const QString tag = QString::fromLatin1(language.code) + "-";
        for (auto &[screen, row] : rows) {
            SCOPED_TRACE(row.name);
            screen->resize(900, 600);
            screen->show();
            const QString before = row.stored();

            row.type(tag + "one");
            if (row.closeOwn) {
                ASSERT_TRUE(pending(screen));
                row.closeOwn();
                ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedCancel", 5000));
                QTest::qWait(20);
                EXPECT_FALSE(row.closedOwn()) << "cancel keeps it open";
                EXPECT_EQ(row.stored(), before);
            }
            QString unsaved;
            answerWindowQuestion("closeCancel", [&](QWidget *question) {
                unsaved = question->findChild<QLabel *>("closeUnsaved")->text();
            });
            EXPECT_EQ(requestClose(), QVariant(false));
            EXPECT_TRUE(unsaved.startsWith(language.heading)) << unsaved.toStdString();
            EXPECT_TRUE(unsaved.contains(row.summary)) << unsaved.toStdString();
            EXPECT_TRUE(pending(screen)) << "cancel keeps the work";

            answerWindowQuestion("closeDiscard", [](QWidget *) {});
            EXPECT_EQ(requestClose(), QVariant(true));
            EXPECT_FALSE(pending(screen));
            EXPECT_EQ(row.stored(), before) << "discard writes nothing";

            row.type(tag + "two");
            bool asked = false;
            answerWindowQuestion("closeConfirm", [&](QWidget *) {
                asked = true;
                if (row.beforeSave) row.beforeSave();
            });
            EXPECT_EQ(requestClose(), QVariant(true));
            EXPECT_TRUE(asked);
            EXPECT_FALSE(pending(screen));
            const QString saved = row.stored();
            EXPECT_NE(saved, before);
            EXPECT_TRUE(saved.contains(tag + "two")) << saved.toStdString();

            if (row.closeOwn) {
                row.type(tag + "three");
                row.closeOwn();
                ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedSave", 5000));
                ASSERT_TRUE(QTest::qWaitFor([&] { return row.closedOwn(); }, 5000));
                EXPECT_TRUE(row.stored().contains(tag + "three")) << row.stored().toStdString();
            }
            screen->hide();
        }
    }
}

// The window's question speaks the running language, its buttons included.
TEST_F(RootAppTest, TheCloseQuestionSpeaksTheRunningLanguage) {
    start({});
    QTemporaryDir dir;
    const QString file = dir.filePath("main.js");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    window->resize(1100, 700);
    auto *code = new CodeEditorScreen(window->centralWidget());
    code->resize(1100, 700);
    code->show();
    code->raise();
    testawait::await(code->openLocalFile(file));
    code->mutableState().active()->controller->setText("const answer = 42; // typed, not saved yet\n");
    const struct {
        const char *language;
        const char *title, *cancel, *discard, *save;
    } cases[] = {
        {"en", "Close Wrenfold?", "Cancel", "Discard && Close", "Save && Close"},
        {"id", "Tutup Wrenfold?", "Batal", "Buang && tutup", "Simpan && tutup"},
    };
    // WF_SCREENSHOT_DIR: the window with its question, each language in the light and the dark theme.
    const QString shots = qEnvironmentVariable("WF_SCREENSHOT_DIR");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(async::waitFor(stores<LocaleProvider>().setLanguage(c.language), 5000));
        QStringList texts;
        answerWindowQuestion("closeCancel", [&](QWidget *question) {
            for (const bool dark : {false, true}) {
                if (shots.isEmpty()) break;
                stores<ThemeProvider>().setDark(dark);
                QTest::qWait(300);
                QPixmap picture = window->grab();
                QPainter painter(&picture);
                painter.fillRect(picture.rect(), QColor(0, 0, 0, dark ? 40 : 90));
                const QPixmap shown = question->grab();
                painter.drawPixmap((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 3, shown);
                painter.end();
                QDir().mkpath(shots);
                EXPECT_TRUE(picture.save(
                    QStringLiteral("%1/close-question-%2-%3.png").arg(shots, c.language, dark ? "dark" : "light")));
                if (dark) stores<ThemeProvider>().setDark(false);
            }
            texts << question->findChild<QLabel *>("closeTitle")->text();
            for (const char *name : {"closeCancel", "closeDiscard", "closeConfirm"})
                texts << question->findChild<QPushButton *>(name)->text();
        });
        EXPECT_EQ(requestClose(), QVariant(false));
        EXPECT_EQ(texts, (QStringList{QString("<b>%1</b>").arg(c.title), c.cancel, c.discard, c.save}));
    }
}

// Text typed into a notes page just before the window closes is in the store the next start
// reads: the close hands the editor's pending edit over and waits for its write.
TEST_F(RootAppTest, TheLastKeystrokesInNotesSurviveTheClose) {
    for (const int delayMs : {0, 200, 800}) {
        SCOPED_TRACE(delayMs);
        window.reset();
        testnotes::clearNotesFiles();
        start({});
        auto &notes = stores<NotesProvider>();
        const Note page = testawait::await(notes.create());
        auto *editor = pageEditor(notes, page, window->centralWidget());
        editor->show();
        const QString typed = QStringLiteral("typed %1 ms before the close").arg(delayMs);
        editor->titleField()->setFocus();
        QTest::keyClicks(editor->titleField(), typed);
        if (delayMs > 0) QTest::qWait(delayMs);
        ASSERT_EQ(requestClose(), QVariant(true));

        QProcess next;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("WF_TEST_HOME", qEnvironmentVariable("HOME"));
        env.insert("WF_READ_NOTES", "1");
        next.setProcessEnvironment(env);
        next.start(QCoreApplication::applicationFilePath(),
                   {"--gtest_filter=NotesNextStart.DISABLED_PrintTitles", "--gtest_also_run_disabled_tests"});
        ASSERT_TRUE(next.waitForFinished(60000));
        const QByteArray out = next.readAllStandardOutput();
        EXPECT_TRUE(out.contains("TITLE=" + typed.toUtf8())) << out.toStdString();
    }
}

TEST(NotesNextStart, DISABLED_PrintTitles) {
    if (qEnvironmentVariable("WF_READ_NOTES").isEmpty()) GTEST_SKIP();
    NotesStorageService store;
    const NotesLoadResult loaded = testawait::await(store.load({}), 20000);
    for (const Note &n : loaded.notes) printf("TITLE=%s\n", n.title.toUtf8().constData());
    fflush(stdout);
}
} // namespace

namespace {
class LanguageProbe : public QWidget {
public:
    int changes = 0;

protected:
    void changeEvent(QEvent *e) override {
        if (e->type() == QEvent::LanguageChange) ++changes;
        QWidget::changeEvent(e);
    }
};

TEST_F(RootAppTest, ALanguageChangeReachesEveryWidget) {
    start({});
    auto *probe = new LanguageProbe;
    probe->setParent(window->centralWidget());
    stores<LocaleProvider>().setLanguage("id");
    EXPECT_TRUE(QTest::qWaitFor([&] { return probe->changes > 0; }, 3000));
}
} // namespace

} // namespace tessmark_app_test
