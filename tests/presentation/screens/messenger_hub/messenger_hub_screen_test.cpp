#include "presentation/screens/messenger_hub/messenger_hub_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/web_view/web_view.h"
#include "support/await.h"
#include "support/loopback_http_server.h"

namespace messenger_hub_screen_test {

constexpr int kPageMs = 30000;

// A service's page; "/framed" holds a frame from `frameOrigin`.
HttpAnswer hubFixturePage(const HttpExchange &ex, const QString &name, const QString &frameOrigin) {
    HttpAnswer a;
    a.contentType = "text/html; charset=utf-8";
    if (ex.path == "/favicon.ico") {
        a.status = 404;
        return a;
    }
    QByteArray body = "<html><head><title>" + name.toUtf8() + "</title></head><body>" + name.toUtf8();
    if (ex.path == "/framed") body += "<iframe id=f src=\"" + frameOrigin.toUtf8() + "/frame\"></iframe>";
    if (ex.path == "/frame")
        body += "<script>"
                "try { new Notification('FromFrame', {body: 'x'}); } catch (e) {}"
                "try { AppNotifier.postMessage('{\"title\":\"FrameBridge\"}'); } catch (e) {}"
                "try { var t = qt.webChannelTransport; t.send(JSON.stringify({type: 3, id: 1}));"
                " t.send(JSON.stringify({type: 6, object: 'AppNotifier', method: 'postMessage', args: ['{\"title\":\"FrameRaw\"}'], id: 2})); } catch (e) {}"
                "document.title = 'frame-ran';</script>";
    a.body = body + "</body></html>";
    return a;
}

struct Shown {
    QString id, title, body;
    std::function<void()> clicked;
};

class MessengerHubTest : public ::testing::Test {
protected:
    void SetUp() override {
        options.telegramUrl = telegram.baseUrl() + "/k/";
        options.whatsappUrl = whatsapp.baseUrl() + "/";
        options.discordUrl = discord.baseUrl() + "/app";
        options.storageRoot = dir.path();
        options.notify = [this](const QString &id, const QString &t, const QString &b, std::function<void()> c) { shown.append({id, t, b, c}); };
    }
    std::unique_ptr<MessengerHubScreen> make() {
        auto s = std::make_unique<MessengerHubScreen>(options);
        s->resize(1280, 860);
        s->show();
        return s;
    }
    // The service's view exists, has loaded and carries the shim.
    static bool ready(MessengerHubScreen &s, const QString &id) {
        BrowsingView *v = s.controller(id);
        return v && !s.loading(id) && s.progress(id) == 1.0;
    }
    static QVariant run(MessengerHubScreen &s, const QString &id, const QString &script) {
        return testawait::await(s.controller(id)->runJavaScript(script), kPageMs);
    }

    LoopbackHttpServer other{[](const HttpExchange &ex) { return hubFixturePage(ex, "Elsewhere", QString()); }};
    LoopbackHttpServer telegram{[this](const HttpExchange &ex) { return hubFixturePage(ex, "Telegram", other.baseUrl()); }};
    LoopbackHttpServer whatsapp{[](const HttpExchange &ex) { return hubFixturePage(ex, "WhatsApp", QString()); }};
    LoopbackHttpServer discord{[](const HttpExchange &ex) { return hubFixturePage(ex, "Discord", QString()); }};
    QTemporaryDir dir;
    MessengerHubScreen::Options options;
    QList<Shown> shown;
};

TEST_F(MessengerHubTest, APagesNotificationIsShownAndCountedOnlyForAHiddenService) {
    auto s = make();
    EXPECT_EQ(s->controller("whatsapp"), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->controller("telegram") != nullptr; }, 5000));
    if (!s->controller("telegram")->isAvailable()) GTEST_SKIP() << WebViews::loadError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(*s, "telegram"); }, kPageMs));
    for (const HttpExchange &ex : telegram.requests()) EXPECT_EQ(ex.header("User-Agent"), messenger_hub::kHubUserAgent.toUtf8());
    EXPECT_EQ(run(*s, "telegram", "Notification.permission").toString(), "granted");

    // The shown service: a desktop notification, no count.
    run(*s, "telegram", "new Notification('Alice', {body: 'hi'}); 1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 1; }, 5000));
    EXPECT_EQ(shown[0].id, "msghub_telegram");
    EXPECT_EQ(shown[0].title, "✈️ Alice");
    EXPECT_EQ(shown[0].body, "hi");
    QTest::qWait(50);
    EXPECT_EQ(s->unread("telegram"), 0);

    // Ten from WhatsApp while Telegram shows: "9+" on its chip, 10 on the bell.
    s->switchTab(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(*s, "whatsapp"); }, kPageMs));
    s->switchTab(0);
    run(*s, "whatsapp", "for (let i = 0; i < 10; i++) new Notification('Bob ' + i, {body: 'm'}); 1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->unread("whatsapp") == 10; }, 5000));
    EXPECT_EQ(s->totalUnread(), 10);
    auto *badge = s->findChild<QWidget *>("msghubChip_whatsapp")->findChild<QLabel *>("msghubBadge");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->text(), "9+");
    auto *bell = s->findChild<QPushButton *>("msghubBell");
    EXPECT_TRUE(bell->isVisible());
    EXPECT_EQ(bell->text(), "10");

    // The notification's click opens its service and clears its count; so does the chip.
    ASSERT_EQ(shown.size(), 11);
    shown.last().clicked();
    EXPECT_EQ(s->activeIndex(), 1);
    EXPECT_EQ(s->unread("whatsapp"), 0);
    EXPECT_FALSE(bell->isVisible());
    run(*s, "telegram", "new Notification('Carol'); 1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->unread("telegram") == 1; }, 5000));
    QTest::mouseClick(s->findChild<QWidget *>("msghubChip_telegram"), Qt::LeftButton);
    EXPECT_EQ(s->activeIndex(), 0);
    EXPECT_EQ(s->unread("telegram"), 0);
}

TEST_F(MessengerHubTest, PostedTextsBecomeTitlesAndBodiesAsWritten) {
    const struct {
        const char *script, *title, *body;
    } cases[] = {
        {"new Notification('Dan', {body: ''})", "✈️ Dan", "Telegram — new message"},
        {"new Notification('', {body: 'b'})", "✈️ ", "b"},
        {"AppNotifier.postMessage('{\"body\":\"b\"}')", "✈️ Telegram", "b"},
        {"new Notification('E', {body: 'one\\ntwo'})", "✈️ E", "one\\ntwo"}, // the escape as it came
    };
    auto s = make();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->controller("telegram") != nullptr; }, 5000));
    if (!s->controller("telegram")->isAvailable()) GTEST_SKIP();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(*s, "telegram"); }, kPageMs));
    for (const auto &c : cases) {
        shown.clear();
        run(*s, "telegram", QString::fromUtf8(c.script) + "; 1");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 5000)) << c.script;
        EXPECT_EQ(shown[0].title, QString::fromUtf8(c.title)) << c.script;
        EXPECT_EQ(shown[0].body, QString::fromUtf8(c.body)) << c.script;
    }
    // In Indonesian the default body follows the language.
    AppStrings::setLanguage("id");
    shown.clear();
    s->handleWebNotif(2, R"({"title":"F","body":""})");
    AppStrings::setLanguage("en");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].body, "Discord — pesan baru");
    EXPECT_EQ(shown[0].title, "🎮 F");
}

TEST_F(MessengerHubTest, TheShimIsPatchedOncePerPageAndAgainAfterAReload) {
    auto s = make();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->controller("telegram") != nullptr; }, 5000));
    if (!s->controller("telegram")->isAvailable()) GTEST_SKIP();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(*s, "telegram"); }, kPageMs));
    run(*s, "telegram", "window.__first = Notification; 1");
    run(*s, "telegram", messenger_hub::notificationShim());
    EXPECT_TRUE(run(*s, "telegram", "window.__first === Notification").toBool());
    EXPECT_TRUE(run(*s, "telegram", "Object.getOwnPropertyDescriptor(window, 'Notification').configurable").toBool());

    s->reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->loading("telegram"); }, kPageMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(*s, "telegram"); }, kPageMs));
    EXPECT_TRUE(run(*s, "telegram", "window.__appNotifPatched === true && window.__first === undefined").toBool());
    run(*s, "telegram", "new Notification('After reload'); 1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 5000));
    EXPECT_EQ(shown[0].title, "✈️ After reload");
}

TEST_F(MessengerHubTest, PostsFromAnotherOriginOrAFrameAreDropped) {
    auto s = make();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->controller("telegram") != nullptr; }, 5000));
    BrowsingView *view = s->controller("telegram");
    if (!view->isAvailable()) GTEST_SKIP();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(*s, "telegram"); }, kPageMs));

    // A frame of another origin inside the service's page.
    view->loadUrl(QUrl(telegram.baseUrl() + "/framed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->loading("telegram"); }, kPageMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(*s, "telegram"); }, kPageMs));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return other.requests().size() > 0;
    }, kPageMs));
    QTest::qWait(500);
    EXPECT_TRUE(shown.isEmpty()) << shown.value(0).title.toStdString();

    // The view led to another origin: the shim runs there too, but its posts are not heard.
    view->loadUrl(QUrl(other.baseUrl() + "/k/"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->loading("telegram"); }, kPageMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(*s, "telegram") && view->url().port() == other.port(); }, kPageMs));
    run(*s, "telegram", "new Notification('Spoof', {body: 'x'}); AppNotifier.postMessage('{\"title\":\"Raw\"}'); 1");
    QTest::qWait(500);
    EXPECT_TRUE(shown.isEmpty()) << shown.value(0).title.toStdString();
    EXPECT_EQ(s->unread("telegram"), 0);
}

TEST_F(MessengerHubTest, TheProgressLineAndTheOverlayFollowTheShownServicesLoad) {
    auto s = make();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->controller("telegram") != nullptr; }, 5000));
    BrowsingView *view = s->controller("telegram");
    if (view->isAvailable()) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready(*s, "telegram"); }, kPageMs));
    }
    auto *line = s->findChild<QWidget *>("msghubProgress");
    auto *overlay = s->findChild<QWidget *>("msghubOverlay");
    const struct {
        int percent;
        bool indeterminate, overlay;
    } cases[] = {{0, true, true}, {4, true, true}, {5, false, true}, {9, false, true}, {10, false, false}, {60, false, false}};
    Q_EMIT view->loadStarted();
    for (const auto &c : cases) {
        Q_EMIT view->loadProgress(c.percent);
        QTest::qWait(0);
        QCoreApplication::processEvents();
        EXPECT_EQ(line->property("indeterminate").toBool(), c.indeterminate) << c.percent;
        EXPECT_EQ(overlay->isVisible(), c.overlay) << c.percent;
    }
    auto *connecting = s->findChild<QLabel *>("msghubConnecting");
    EXPECT_EQ(connecting->text(), "Connecting to Telegram Web...");
    EXPECT_EQ(s->findChild<QLabel *>("msghubNotice")->text(), "🔔 Notifications will appear as desktop notifications");
}

TEST_F(MessengerHubTest, ServicesNotYetVisitedShowTheirPlaceholder) {
    auto s = make();
    auto *pane = s->findChild<QWidget *>("msghubPane_discord");
    ASSERT_TRUE(pane);
    auto *text = pane->findChild<QLabel *>("msghubPlaceholderText");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "Loading Discord...");
    s->switchTab(7); // ignored
    EXPECT_EQ(s->activeIndex(), 0);
    EXPECT_EQ(s->controller("discord"), nullptr);
    s->switchTab(2);
    EXPECT_NE(s->controller("discord"), nullptr);
}

// The placeholder, the overlay, a loaded page and badges, light and dark (by hand:
// WF_SCREENSHOT=/tmp/x.png).
TEST_F(MessengerHubTest, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    const QString path = qEnvironmentVariable("WF_SCREENSHOT");
    auto save = [&](QWidget &w, const char *what, bool dark) {
        QTest::qWait(300);
        w.grab().save(QString(path).replace(".png", QString("-%1-%2.png").arg(what, dark ? "dark" : "light")));
    };
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        {
            // Before the first frame no service has its view yet.
            MessengerHubScreen first(options);
            first.resize(1280, 860);
            first.grab().save(QString(path).replace(".png", QString("-placeholder-%1.png").arg(dark ? "dark" : "light")));
        }
        auto s = make();
        s->switchTab(2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready(*s, "discord"); }, kPageMs));
        s->switchTab(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready(*s, "whatsapp"); }, kPageMs));
        Q_EMIT s->controller("whatsapp")->loadStarted();
        Q_EMIT s->controller("whatsapp")->loadProgress(3);
        save(*s, "overlay", dark);
        Q_EMIT s->controller("whatsapp")->loadProgress(100);
        Q_EMIT s->controller("whatsapp")->loadFinished(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready(*s, "whatsapp"); }, kPageMs));
        s->switchTab(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready(*s, "telegram"); }, kPageMs));
        for (int i = 0; i < 12; ++i) s->handleWebNotif(1, R"({"title":"A","body":"b"})");
        for (int i = 0; i < 3; ++i) s->handleWebNotif(2, R"({"title":"A","body":"b"})");
        ASSERT_TRUE(QTest::qWaitFor([&] { return s->totalUnread() == 15; }, 5000));
        save(*s, "badges", dark);
        s->resize(700, 600);
        save(*s, "narrow", dark);
    }
    AppTheme::apply(false);
}

} // namespace messenger_hub_screen_test
