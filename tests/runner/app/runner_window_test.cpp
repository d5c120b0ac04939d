#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include "main.h"
#include "runner_window.h"
#include "sensor_plugin.h"
#include "support/await.h"

namespace runner_window_test {

namespace {

// The application's side of the window channel, answering each "requestClose" when the test
// says so.
class ScriptedApplication {
public:
    ScriptedApplication() {
        m_channel.setMethodCallHandler([this](const MethodCall &call) {
            methods << call.method;
            auto p = std::make_shared<QPromise<QVariant>>();
            p->start();
            pending << p;
            return p->future();
        });
    }
    ~ScriptedApplication() {
        m_channel.setMethodCallHandler({});
        for (auto &p : pending)
            if (!p->future().isFinished()) p->finish();
    }
    void answer(int i, const QVariant &value) {
        pending[i]->addResult(value);
        pending[i]->finish();
        QCoreApplication::processEvents();
    }
    void fail(int i, const QException &e) {
        pending[i]->setException(e);
        pending[i]->finish();
        QCoreApplication::processEvents();
    }
    QStringList methods;
    QList<std::shared_ptr<QPromise<QVariant>>> pending;

private:
    MethodChannel m_channel{QString::fromLatin1(kWindowLifecycleChannel)};
};

class RunnerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = new RunnerWindow();
        window->resize(700, 500);
        frame = window->geometry();
        window->awake([](QMainWindow *w) { w->setCentralWidget(new QLabel(QStringLiteral("content"))); });
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        delete window.data();
        SensorPlugin::uninstall();
    }
    ScriptedApplication app;
    QPointer<RunnerWindow> window;
    QRect frame;
};

TEST_F(RunnerWindowTest, EveryRefusedCloseAsksAndTheFirstTrueReplyCloses) {
    EXPECT_FALSE(window->allowCloseOnce());
    EXPECT_EQ(window->geometry().size(), frame.size()) << "the content keeps the window's frame";
    window->close();
    EXPECT_EQ(app.methods, QStringList({"requestClose"}));
    EXPECT_TRUE(window->isVisible());
    window->close(); // while the first is unanswered
    EXPECT_EQ(app.methods, QStringList({"requestClose", "requestClose"}));
    EXPECT_TRUE(window->isVisible());
    app.answer(0, true);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->allowCloseOnce()) << "the close consumed the permission";
}

TEST_F(RunnerWindowTest, AnyOtherReplyLeavesTheWindowOpen) {
    struct Case {
        const char *label;
        std::function<void(int)> reply;
    };
    const std::vector<Case> cases = {
        {"false", [this](int i) { app.answer(i, false); }},
        {"an error", [this](int i) { app.fail(i, ChannelError("ERR", "boom")); }},
        {"not implemented", [this](int i) { app.fail(i, MethodNotImplemented("requestClose")); }},
        {"1", [this](int i) { app.answer(i, 1); }},
        {"the text true", [this](int i) { app.answer(i, QString("true")); }},
    };
    int asked = 0;
    for (const Case &c : cases) {
        window->close();
        ASSERT_EQ(app.methods.size(), ++asked) << c.label << ": the next close asks again";
        c.reply(asked - 1);
        EXPECT_TRUE(window->isVisible()) << c.label;
        EXPECT_FALSE(window->allowCloseOnce()) << c.label;
    }
}

TEST_F(RunnerWindowTest, AReplyAfterTheWindowIsGone) {
    window->close();
    delete window.data();
    ASSERT_TRUE(window.isNull());
    app.answer(0, true); // nothing left to close
    EXPECT_EQ(app.methods.size(), 1);
}

TEST_F(RunnerWindowTest, ClosingTheLastWindowEndsTheApplication) {
    ASSERT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    // Other tests' windows are hidden, so this one is the last.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible()) w->hide();
    QSignalSpy last(qGuiApp, &QGuiApplication::lastWindowClosed);
    bool boundHit = false;
    QTimer::singleShot(0, window, [this] {
        window->close();
        EXPECT_TRUE(window->isVisible());
        app.answer(0, true);
    });
    // The bound of this wait: the application loop ends by itself well before.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&boundHit] {
        boundHit = true;
        QCoreApplication::quit();
    });
    bound.start(10000);
    QApplication::exec();
    EXPECT_FALSE(boundHit) << "the application did not end";
    EXPECT_EQ(last.count(), 1);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(RunnerWindowTest, PluginsInOrderThenTheSensorChannel) {
    ASSERT_NE(window->plugins(), nullptr);
    EXPECT_EQ(window->plugins()->names(),
              QStringList({"file_drop", "file_dialogs", "keychain", "desktop_notifications", "standard_paths", "printing",
                           "rich_text_editor", "share", "preferences", "url_opener", "web_view"}));
    struct Bound {
        const char *name, *backend;
    };
    for (const Bound &b : std::vector<Bound>{{"file_dialogs", "FilePicker"},
                                             {"keychain", "Keychain"},
                                             {"desktop_notifications", "DesktopNotifier"},
                                             {"standard_paths", "AppPaths"},
                                             {"printing", ""},
                                             {"rich_text_editor", ""},
                                             {"preferences", "Preferences"},
                                             {"url_opener", "UrlLauncher"},
                                             {"web_view", "WebViews"}})
        EXPECT_EQ(window->plugins()->registrar(b.name)->backend(), b.backend) << b.name;
    EXPECT_TRUE(window->acceptDrops());
    EXPECT_EQ(testawait::await(MethodChannel(QStringLiteral("app/sensors")).invokeMethod("ping")), QVariant("pong"));
}

TEST(RunnerWindowStart, BeforeItStartsAWindowClosesWithoutAsking) {
    ScriptedApplication app;
    RunnerWindow window;
    window.show();
    window.close();
    EXPECT_TRUE(app.methods.isEmpty());
    EXPECT_FALSE(window.isVisible());
}

} // namespace

} // namespace runner_window_test
