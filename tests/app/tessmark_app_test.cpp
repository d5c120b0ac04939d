#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QMainWindow>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "main.h"
#include "platform/preferences.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/app_values.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/placeholder_providers.h"
#include "presentation/screens/shell/home_screen.h"
#include "presentation/screens/table_data/table_data_grid.h"
#include "presentation/screens/table_data/table_data_model.h"
#include "presentation/screens/table_data/table_data_screen.h"
#include "presentation/screens/table_data/table_data_test_support.h"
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
