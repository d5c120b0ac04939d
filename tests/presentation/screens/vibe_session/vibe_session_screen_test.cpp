// The vibe session screen over sessions that never go on the network (the runtime itself is
// tested against the namespaced host): what the app bar allows in each state, the status bar,
// the body's split, the embedded preview in a real web view, the system browser through the
// recording opener, the address repairs and dialogs, reopening, Disconnect and Retry, the key
// bar, and the screenshots.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "platform/url_launcher.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/screens/shell/active_sessions_block.h"
#include "presentation/screens/vibe_session/vibe_preview_address.h"
#include "presentation/widgets/route_stack.h"
#include "presentation/screens/vibe_session/vibe_session_screen.h"
#include "presentation/screens/vibe_session/vibe_special_key_bar.h"
#include "presentation/screens/vibe_session/vibe_terminal_pane.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/terminal/terminal_view.h"
#include "presentation/widgets/web_view/web_view.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/loopback_http_server.h"
#include "support/qt_printers.h"
#include "support/screenshot_folder.h"

namespace vibe_session_screen_test {

namespace {
using testawait::await;
using testawait::spinUntil;

constexpr int kPageMs = 30000;

// A session the test moves through its states by hand; it records what it was sent.
struct ScriptedVibe : VibeRuntimeSession {
    using VibeRuntimeSession::VibeRuntimeSession;
    QFuture<void> connect() override {
        ++connects;
        return async::ready();
    }
    void becomeConnected(QList<QPair<int, QString>> ports = {}) {
        setPortStatusForTesting(std::move(ports));
        setStateForTesting(false, true, {});
    }
    void fail(const QString &error) { setStateForTesting(false, false, error); }
    void closeByHost() { setStateForTesting(false, false, {}, true); }
    int connects = 0;
};

class VibeSessionScreenTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        stores<ActiveSessionProvider>().setVibeSessionFactory([this](const VibeProfileRef &p, const SshProfile &h) {
            auto s = std::make_shared<ScriptedVibe>(p, h);
            made << s;
            return s;
        });
        UrlLauncher::setOpenerForTesting([this](const QUrl &u) {
            opened << u.toString();
            if (openerThrows) throw AppException("no browser here");
            return openerAnswer;
        });
        host.id = "ssh-1";
        host.host = "vps.example";
        host.username = "dev";
    }
    void TearDown() override {
        UrlLauncher::setOpenerForTesting({});
        AppStoresTest::TearDown();
    }
    VibeProfileRef profile(bool embedded, bool autoOpen) {
        auto p = std::make_shared<VibeSessionProfile>(VibeSessionProfile::create("ssh-1"));
        p->alias = "shop";
        p->useEmbeddedPreview = embedded;
        p->autoOpenPreview = autoOpen;
        return p;
    }
    std::unique_ptr<VibeSessionScreen> screen(const VibeProfileRef &p, int width = 1280) {
        auto s = std::make_unique<VibeSessionScreen>(p, host);
        s->resize(width, 860);
        s->show();
        s->activateWindow();
        (void)QTest::qWaitForWindowActive(s.get(), 2000);
        return s;
    }
    ScriptedVibe &session(VibeSessionScreen &s) { return static_cast<ScriptedVibe &>(*s.runtime()); }
    template <typename T = QPushButton> static T *find(QWidget &w, const char *name) { return w.findChild<T *>(name); }
    static QString text(QWidget &w, const char *name) { return find<QLabel>(w, name)->text(); }

    SshProfile host;
    QList<std::shared_ptr<ScriptedVibe>> made;
    QStringList opened;
    bool openerAnswer = true;
    bool openerThrows = false;
};

TEST_F(VibeSessionScreenTest, TheAppBarAndStatusFollowTheSession) {
    auto s = screen(profile(true, false));
    ScriptedVibe &v = session(*s);
    EXPECT_EQ(v.connects, 1);
    // Connecting: only Disconnect, no key bar.
    for (const char *name : {"vibeOpenPreview", "vibePaneToggle", "vibeRestart"}) EXPECT_FALSE(find(*s, name)->isEnabled()) << name;
    EXPECT_TRUE(find(*s, "vibeDisconnect")->isEnabled());
    EXPECT_FALSE(s->terminalPane()->keyBar()->isVisible());
    EXPECT_EQ(text(*s, "vibeStatusText"), "Connecting...");
    EXPECT_EQ(find(*s, "vibeOpenPreview")->toolTip(), "Open preview (http://localhost:3000)");
    EXPECT_EQ(text(*s, "vibeAlias"), "shop");
    EXPECT_EQ(text(*s, "vibeProviderChip"), "Claude Code");

    v.becomeConnected({{3000, "ok"}, {5173, "Address already in use"}});
    for (const char *name : {"vibeOpenPreview", "vibePaneToggle", "vibeRestart", "vibeDisconnect"})
        EXPECT_TRUE(find(*s, name)->isEnabled()) << name;
    EXPECT_TRUE(s->terminalPane()->keyBar()->isVisible());
    EXPECT_EQ(text(*s, "vibeStatusText"), "Connected · dev@vps.example");
    EXPECT_EQ(text(*s, "vibePorts"), ":3000 :5173✗");
    EXPECT_FALSE(find<QLabel>(*s, "vibeErrorBand")->isVisible());
    EXPECT_FALSE(s->terminalPane()->showsErrorState());

    v.fail("Connection refused");
    EXPECT_EQ(text(*s, "vibeStatusText"), "Disconnected");
    EXPECT_TRUE(find<QLabel>(*s, "vibeErrorBand")->isVisible());
    EXPECT_EQ(text(*s, "vibeErrorBand"), "Connection refused");
    EXPECT_TRUE(s->terminalPane()->showsErrorState());
    EXPECT_EQ(text(*s, "vibeErrorText"), "Connection refused");
    EXPECT_FALSE(s->terminalPane()->keyBar()->isVisible());
}

TEST_F(VibeSessionScreenTest, TheEmbeddedPreviewShowsTheSpinnerLoadsTheDetectedAddressAndSplitsOnlyWhenWide) {
    LoopbackHttpServer page([](const HttpExchange &) {
        return HttpAnswer{200, "<html><body><h1>dev</h1><a id=f href='file:///etc/hostname'>file</a></body></html>", "text/html"};
    });
    auto s = screen(profile(true, true), 1200);
    ScriptedVibe &v = session(*s);
    v.becomeConnected();
    ASSERT_TRUE(s->webView());
    EXPECT_TRUE(s->previewPaneVisible()) << "the pane is there from the start";
    EXPECT_TRUE(find<QWidget>(*s, "vibeLoadingLayer")->isVisible());
    QSignalSpy loaded(s->webView(), &WebView::loadFinished);
    v.onStdoutChunk(QStringLiteral("  Local: http://127.0.0.1:%1/\r\n").arg(page.port()));
    const QString expected = QStringLiteral("http://localhost:%1/").arg(page.port());
    EXPECT_EQ(v.previewUrl(), expected);
    EXPECT_EQ(text(*s, "vibeAddress"), expected);
    ASSERT_TRUE(!loaded.isEmpty() || loaded.wait(kPageMs));
    EXPECT_TRUE(s->pageLoaded());
    EXPECT_FALSE(find<QWidget>(*s, "vibeLoadingLayer")->isVisible());
    EXPECT_EQ(s->webView()->url().toString(), expected);
    EXPECT_TRUE(opened.isEmpty()) << "nothing went to the system browser";

    // A file: link of the page leaves it where it is.
    (void)await(s->webView()->runJavaScript("document.getElementById('f').click(); 1"), kPageMs);
    QTest::qWait(500);
    EXPECT_EQ(s->webView()->url().toString(), expected);

    // The toggle hides and shows the pane; narrower than 900 pixels there is no pane at all.
    find(*s, "vibePaneToggle")->click();
    EXPECT_FALSE(s->previewPaneVisible());
    EXPECT_EQ(find(*s, "vibePaneToggle")->toolTip(), "Show preview");
    find(*s, "vibePaneToggle")->click();
    EXPECT_TRUE(s->previewPaneVisible());
    s->resize(800, 860);
    QTest::qWait(0);
    EXPECT_FALSE(s->previewPaneVisible());
    find(*s, "vibePaneToggle")->click();
    EXPECT_FALSE(s->previewPaneVisible());
    find(*s, "vibePaneToggle")->click();
    EXPECT_FALSE(s->previewPaneVisible());
    EXPECT_TRUE(s->paneShown());
    s->resize(1200, 860);
    QTest::qWait(0);
    EXPECT_TRUE(s->previewPaneVisible());
}

TEST_F(VibeSessionScreenTest, WithoutAutoOpenThePaneWaitsForOpenPreviewAndTheBrowserProfileOpensAtOnce) {
    auto p = profile(true, false);
    p->customPreviewUrl = "http://127.0.0.1:1/configured";
    auto s = screen(p);
    ScriptedVibe &v = session(*s);
    v.becomeConnected();
    EXPECT_FALSE(s->previewPaneVisible());
    find(*s, "vibeOpenPreview")->click();
    EXPECT_TRUE(s->previewPaneVisible());
    EXPECT_EQ(v.previewUrl(), "http://127.0.0.1:1/configured");
    EXPECT_TRUE(opened.isEmpty());
    s.reset();

    auto q = profile(false, true);
    auto t = screen(q);
    ScriptedVibe &w = session(*t);
    w.becomeConnected();
    EXPECT_FALSE(t->webView()) << "no web view for the system browser";
    w.onStdoutChunk("ready on http://localhost:5173/\r\n");
    EXPECT_EQ(opened, QStringList({"http://localhost:5173/"}));
    find(*t, "vibeOpenPreview")->click();
    EXPECT_EQ(opened.last(), "http://localhost:3000") << "the configured address, not the detected one";
}

TEST_F(VibeSessionScreenTest, AddressesAreRepairedAndUnusableOnesShowTheDialog) {
    struct Case {
        const char *typed;
        const char *fixed;
    };
    for (const Case &c : std::vector<Case>{{"http//:localhost:3000", "http://localhost:3000"},
                                           {"HTTPS///:x.dev", "HTTPS://x.dev"},
                                           {"://dev.local", "https://dev.local"},
                                           {"localhost:3000", "https://localhost:3000"},
                                           {"  dev.example ", "https://dev.example"},
                                           {"ftp://files.example", "ftp://files.example"},
                                           {"", ""}})
        EXPECT_EQ(VibePreviewAddress::normalize(c.typed), c.fixed) << c.typed;
    EXPECT_FALSE(VibePreviewAddress::parse("https://").problem.isEmpty());
    EXPECT_TRUE(VibePreviewAddress::parse("https://dev.example").problem.isEmpty());

    auto s = screen(profile(false, false));
    session(*s).becomeConnected();
    s->openInSystemBrowser("dev.example");
    EXPECT_EQ(opened, QStringList({"https://dev.example"}));

    s->openInSystemBrowser("   ");
    auto *dialog = s->window()->findChild<QWidget *>("vibeUrlDialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel *>("vibeUrlDialogAddress")->text(), "(empty)");
    dialog->findChild<QPushButton *>("vibeUrlDialogClose")->click();
    QTest::qWait(0);
    EXPECT_EQ(opened.size(), 1) << "nothing opened for a blank address";

    // An opener that fails: the address goes to the clipboard and the snack says why.
    openerThrows = true;
    s->openInSystemBrowser("http://localhost:3000");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "http://localhost:3000");
    EXPECT_EQ(FloatingMessage::current(s.get()), "Failed to open browser (no browser here). URL copied.");
    openerThrows = false;
    openerAnswer = false;
    QGuiApplication::clipboard()->clear();
    s->openInSystemBrowser("http://localhost:4000");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "http://localhost:4000");
    EXPECT_EQ(FloatingMessage::current(s.get()), "Failed to open browser (The system did not open a browser). URL copied.");
}

TEST_F(VibeSessionScreenTest, ReopeningShowsTheSameSessionAndOnlyTheNewestScreenHearsIt) {
    auto p = profile(true, true);
    auto first = screen(p);
    ScriptedVibe &v = session(*first);
    v.becomeConnected({{3000, "ok"}});
    v.onStdoutChunk("http://localhost:3999/\r\n");
    first.reset();
    EXPECT_FALSE(v.isDisposed()) << "the session outlives its screen";

    auto older = screen(p);
    EXPECT_EQ(&session(*older), &v);
    EXPECT_EQ(made.size(), 1);
    EXPECT_EQ(text(*older, "vibeStatusText"), "Connected · dev@vps.example");
    EXPECT_EQ(text(*older, "vibeAddress"), "http://localhost:3999/");
    EXPECT_TRUE(older->webView()->url().isEmpty()) << "nothing is loaded again";
    EXPECT_TRUE(find<QWidget>(*older, "vibeLoadingLayer")->isVisible());

    auto newer = screen(p);
    older.reset();
    EXPECT_TRUE(v.hasCallbacksOf(newer.get())) << "closing the older screen left the newer's callbacks";
    v.fail("lost");
    EXPECT_EQ(text(*newer, "vibeStatusText"), "Disconnected");
}

TEST_F(VibeSessionScreenTest, DisconnectAskedAndRetryMakesANewSession) {
    auto p = profile(false, false);
    auto s = screen(p);
    QSignalSpy back(s.get(), &VibeSessionScreen::backRequested);
    session(*s).becomeConnected();
    for (const char *answer : {"vibeDisconnectCancel", "vibeDisconnectConfirm"}) {
        find(*s, "vibeDisconnect")->click();
        auto *dialog = s->window()->findChild<QWidget *>("vibeDisconnectDialog");
        ASSERT_TRUE(dialog) << answer;
        dialog->findChild<QPushButton *>(answer)->click();
        QTest::qWait(0);
    }
    ASSERT_TRUE(spinUntil([&] { return back.count() == 1; }, 5000));
    EXPECT_TRUE(made.first()->isDisposed());
    EXPECT_FALSE(stores<ActiveSessionProvider>().getVibeSession(p->id));
    s.reset();

    for (const bool closed : {false, true}) {
        auto t = screen(p);
        ScriptedVibe &old = session(*t);
        closed ? old.closeByHost() : old.fail("Connection refused");
        ASSERT_TRUE(t->terminalPane()->showsErrorState()) << closed;
        EXPECT_EQ(text(*t, "vibeErrorTitle"), closed ? "Session closed by the host" : "Connection failed");
        const int before = int(made.size());
        find(*t, "vibeRetryButton")->click();
        ASSERT_TRUE(spinUntil([&] { return int(made.size()) == before + 1; }, 5000));
        EXPECT_TRUE(made[before - 1]->isDisposed());
        EXPECT_EQ(t->runtime(), made.last());
        EXPECT_EQ(text(*t, "vibeStatusText"), "Connecting...");
        EXPECT_FALSE(t->terminalPane()->showsErrorState());
        EXPECT_TRUE(made.last()->hasCallbacksOf(t.get()));
    }
}

TEST_F(VibeSessionScreenTest, TheKeyBarSendsHoldsTheLatchAndGivesTheFocusBack) {
    auto s = screen(profile(false, false));
    ScriptedVibe &v = session(*s);
    QByteArray sent;
    // The scripted session has no shell: record what the bar hands over instead.
    VibeSpecialKeyBar bar([&](const QByteArray &b) { sent += b; }, s->terminalPane()->terminalView(), s.get());
    bar.show();
    EXPECT_EQ(bar.keyButton("C-c")->font().bold(), true);
    EXPECT_EQ(bar.keyButton("Esc")->font().bold(), false);
    for (const char *key : {"Ctrl", "Ctrl", "Esc", "Ctrl", "C-c", "Ctrl", "↑"}) {
        bar.keyButton(QString::fromUtf8(key))->click();
        EXPECT_TRUE(s->terminalPane()->terminalView()->hasFocus()) << key;
    }
    EXPECT_EQ(sent, QByteArray("\x1b\x03"));
    EXPECT_FALSE(bar.ctrlLatched());
    bar.keyButton("Ctrl")->click();
    bar.keyButton("Hide")->click();
    EXPECT_TRUE(bar.ctrlLatched()) << "Hide keeps the latch";
    bar.keyButton("Ctrl")->click();
    QGuiApplication::clipboard()->clear();
    bar.keyButton("Paste")->click();
    EXPECT_EQ(sent, QByteArray("\x1b\x03"));
    QGuiApplication::clipboard()->setText("héllo");
    bar.keyButton("Paste")->click();
    EXPECT_EQ(sent, QByteArray("\x1b\x03") + QString("héllo").toUtf8());
    Q_UNUSED(v);
}

TEST_F(VibeSessionScreenTest, TheHomeCardShowsTheSessionAndOpensItsScreen) {
    auto p = profile(false, false);
    auto session = std::static_pointer_cast<ScriptedVibe>(stores<ActiveSessionProvider>().ensureVibeSession(p, host));
    session->becomeConnected();
    RouteStack stack(new ActiveSessionsBlock);
    stack.resize(900, 600);
    stack.show();
    QTest::qWait(0);
    ActiveSessionRow *row = nullptr;
    for (auto *r : stack.findChildren<ActiveSessionRow *>())
        if (r->title() == "shop") row = r;
    ASSERT_TRUE(row);
    EXPECT_EQ(row->subtitle(), "Vibe · dev@vps.example");
    row->resume();
    auto *pushed = qobject_cast<VibeSessionScreen *>(stack.top());
    ASSERT_TRUE(pushed) << "the card opens the session's screen";
    EXPECT_EQ(pushed->runtime(), session);
    EXPECT_EQ(made.size(), 1) << "the running session, no new one";
}

TEST_F(VibeSessionScreenTest, Screenshots) {
    if (qEnvironmentVariableIsEmpty("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    shotfolder::eachLook({1280}, [&](int width, const QString &suffix) {
        auto p = profile(true, true);
        auto s = screen(p, width);
        ScriptedVibe &v = session(*s);
        v.becomeConnected({{3000, "ok"}, {5173, "Address already in use"}});
        v.writeLine(QStringLiteral("🔌 Connecting to vps.example:22..."));
        v.writeLine(QStringLiteral("✅ SSH connected."));
        v.writeLine(QStringLiteral("🔀 Port forward localhost:3000 → VPS:3000"));
        v.onStdoutChunk("dev@vps:~/shop$ claude\r\n  VITE v5  ready in 312 ms\r\n  ➜  Local:   http://localhost:3000/\r\n");
        QTest::qWait(300);
        shotfolder::save(*s, "preview-" + suffix);
        stores<ActiveSessionProvider>().removeVibeSession(p->id);
        s.reset();
        auto q = profile(true, true);
        auto t = screen(q, width);
        ScriptedVibe &w = session(*t);
        w.writeLine(QStringLiteral("🔌 Connecting to vps.example:22..."));
        w.fail("Koneksi ditolak: 127.0.0.1:22 (Connection refused)");
        QTest::qWait(100);
        shotfolder::save(*t, "error-" + suffix);
    });
}

} // namespace

} // namespace vibe_session_screen_test
