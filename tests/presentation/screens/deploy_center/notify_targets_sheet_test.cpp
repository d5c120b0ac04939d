// The notification targets sheet and its dialog offscreen, over the real store and a loopback
// webhook fake: the label that follows the platform, what Save stores, the test line, the row
// subtitle, the enabled switch and delete. With WF_SCREENSHOT set, the sheet and the dialog are
// saved in both looks.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/l10n/app_strings.h"
#include "presentation/providers/notify_target_provider.h"
#include "presentation/screens/deploy_center/deploy_center_fixture.h"
#include "presentation/screens/deploy_center/notify_targets_sheet.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "support/await.h"
#include "support/loopback_http_server.h"
#include "support/loopback_peers.h"
#include "support/qt_printers.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"

namespace notify_targets_sheet_test {

namespace {
using testawait::await;
using testawait::spinUntil;

class NotifySheetTest : public deploycentertest::DeployCenterFixture {
protected:
    _NotifyTargetsSheet *sheet() {
        auto *s = new _NotifyTargetsSheet(window.get(), notify.get(), NotifyEndpoints{fake.baseUrl(), 3000});
        s->open();
        return s;
    }
    template <typename T> T *find(QWidget *in, const QString &name) const { return in->findChild<T *>(name); }
    NotifyTarget stored(const QString &id) const {
        for (const NotifyTarget &t : notify->targets())
            if (t.id == id) return t;
        return {};
    }

    HttpAnswer answer{.status = 200, .body = "ok", .contentType = "text/plain"};
    LoopbackHttpServer fake{[this](const HttpExchange &) { return answer; }};
};

} // namespace

TEST_F(NotifySheetTest, TheLabelFollowsThePlatformUntilTypedAndSaveFallsBack) {
    _NotifyTargetsSheet *s = sheet();
    ASSERT_NE(find<QLabel>(s, "notifyEmpty"), nullptr);
    QTest::mouseClick(find<QPushButton>(s, "notifyAddTarget"), Qt::LeftButton);
    _NotifyTargetDialog *d = window->findChild<_NotifyTargetDialog *>("notifyTargetDialog");
    ASSERT_NE(d, nullptr);
    QLineEdit *label = find<QLineEdit>(d, "notifyLabel");
    EXPECT_EQ(d->platform(), NotifyPlatform::telegram);
    EXPECT_EQ(label->text(), "Telegram");
    EXPECT_TRUE(find<QLineEdit>(d, "notifyToken")->isVisible());
    EXPECT_EQ(find<QLineEdit>(d, "notifyToken")->echoMode(), QLineEdit::Password);

    QTest::mouseClick(find<QPushButton>(d, "notifySegment_slack"), Qt::LeftButton);
    EXPECT_EQ(label->text(), "Slack");
    EXPECT_TRUE(find<QLineEdit>(d, "notifyWebhook")->isVisible());
    EXPECT_FALSE(find<QLineEdit>(d, "notifyToken")->isVisible());
    type(label, "Ops room");
    QTest::mouseClick(find<QPushButton>(d, "notifySegment_discord"), Qt::LeftButton);
    EXPECT_EQ(label->text(), "Ops room");
    EXPECT_NE(d->targetFromForm().id, d->targetFromForm().id); // a new target's id is made anew each time

    type(label, "");
    type(find<QLineEdit>(d, "notifyWebhook"), "  https://discord.example/api/webhooks/1/x  ");
    QTest::mouseClick(find<QPushButton>(d, "notifySave"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return notify->targets().size() == 1; }, 5000));
    const NotifyTarget t = notify->targets().first();
    EXPECT_EQ(t.label, "Discord");
    EXPECT_EQ(t.platform, NotifyPlatform::discord);
    EXPECT_EQ(t.webhookUrl, "https://discord.example/api/webhooks/1/x");
    EXPECT_TRUE(t.enabled);
    ASSERT_TRUE(spinUntil([&] { return s->findChild<QWidget *>("notifyRow_" + t.id) != nullptr; }, 5000));
}

TEST_F(NotifySheetTest, TestShowsItsOutcomeInTheStatusLine) {
    _NotifyTargetsSheet *s = sheet();
    _NotifyTargetDialog *d = s->_showEdit(std::nullopt);
    d->choosePlatform(NotifyPlatform::slack);
    QPushButton *test = find<QPushButton>(d, "notifyTest");
    QTest::mouseClick(test, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return test->isEnabled(); }, 5000));
    EXPECT_EQ(d->statusText(), "Failed: Exception: Slack butuh Webhook URL.");

    type(find<QLineEdit>(d, "notifyWebhook"), fake.baseUrl() + "/hook");
    QTest::mouseClick(test, Qt::LeftButton);
    EXPECT_EQ(d->statusText(), "Sending test...");
    EXPECT_FALSE(test->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return test->isEnabled(); }, 5000));
    EXPECT_EQ(d->statusText(), QStringLiteral("Sent ✓ check your channel."));
    ASSERT_EQ(fake.requests().size(), 1);
    EXPECT_EQ(fake.requests()[0].body, QStringLiteral(R"({"text":"🔔 Test deploy notification from Wrenfold."})").toUtf8());
    EXPECT_TRUE(notify->targets().isEmpty()); // a test never saves

    answer = {.status = 403, .body = R"({"error":"invalid_token"})"};
    QTest::mouseClick(test, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return test->isEnabled(); }, 5000));
    EXPECT_EQ(d->statusText(), "Failed: Exception: Slack 403: invalid_token");

    // A test that ends after the dialog closed shows nothing and breaks nothing.
    answer = {.status = 200, .body = "ok", .delayMs = 300};
    QTest::mouseClick(test, Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>(d, "notifyCancel"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(spinUntil([&] { return fake.requests().size() == 3; }, 5000));
    QTest::qWait(500);
    EXPECT_TRUE(notify->targets().isEmpty());
}

TEST_F(NotifySheetTest, RowsSwitchDeleteAndKeepTheOtherPlatformsFields) {
    NotifyTarget quiet = NotifyTarget::create(NotifyPlatform::slack);
    quiet.onSuccess = quiet.onFailure = false;
    NotifyTarget tg = NotifyTarget::create(NotifyPlatform::telegram);
    tg.id += "_tg";
    tg.botToken = "123:abc";
    tg.chatId = "-100";
    await(notify->add(quiet));
    await(notify->add(tg));
    _NotifyTargetsSheet *s = sheet();

    QWidget *quietRow = find<QWidget>(s, "notifyRow_" + quiet.id);
    QWidget *tgRow = find<QWidget>(s, "notifyRow_" + tg.id);
    ASSERT_TRUE(quietRow && tgRow);
    EXPECT_EQ(find<QLabel>(quietRow, "notifySubtitle")->text(), QStringLiteral("Slack · "));
    EXPECT_EQ(find<QLabel>(tgRow, "notifySubtitle")->text(), QStringLiteral("Telegram · success + failure"));

    QTest::mouseClick(find<ToggleSwitch>(tgRow, "notifyEnabled"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !stored(tg.id).enabled; }, 5000));
    EXPECT_TRUE(notify->firingFor(true).isEmpty());
    auto reloaded = std::make_unique<NotifyTargetProvider>();
    await(reloaded->load(), 5000);
    EXPECT_FALSE(reloaded->targets().value(1).enabled); // saved at once

    // Switched to Slack and saved: the token and chat id stay in the record.
    _NotifyTargetDialog *d = s->_showEdit(stored(tg.id));
    EXPECT_EQ(find<QLineEdit>(d, "notifyToken")->text(), "123:abc");
    d->choosePlatform(NotifyPlatform::slack);
    d->save();
    ASSERT_TRUE(spinUntil([&] { return stored(tg.id).platform == NotifyPlatform::slack; }, 5000));
    EXPECT_EQ(stored(tg.id).botToken, "123:abc");
    EXPECT_EQ(stored(tg.id).chatId, "-100");
    EXPECT_EQ(stored(tg.id).label, "Slack");
    EXPECT_FALSE(stored(tg.id).enabled);

    quietRow = find<QWidget>(s, "notifyRow_" + quiet.id);
    QTest::mouseClick(find<QPushButton>(quietRow, "notifyDelete"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return notify->targets().size() == 1; }, 5000));
    EXPECT_EQ(notify->targets().first().id, tg.id);
}

TEST_F(NotifySheetTest, Screenshots) {
    if (qEnvironmentVariableIsEmpty("WF_SCREENSHOT")) GTEST_SKIP() << "set WF_SCREENSHOT to save the pictures";
    NotifyTarget a = NotifyTarget::create(NotifyPlatform::telegram);
    a.label = "Ops Telegram";
    NotifyTarget b = NotifyTarget::create(NotifyPlatform::slack);
    b.id += "_b";
    b.label = "#deploys";
    b.onSuccess = false;
    NotifyTarget c = NotifyTarget::create(NotifyPlatform::discord);
    c.id += "_c";
    c.enabled = false;
    for (const auto &t : {a, b, c}) await(notify->add(t));
    shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
        auto *s = sheet();
        QTest::qWait(400);
        shotfolder::save(*window, "sheet-" + suffix);
        _NotifyTargetDialog *d = s->_showEdit(std::nullopt);
        find<QLineEdit>(d, "notifyToken")->setText("123456:secret");
        d->choosePlatform(NotifyPlatform::telegram);
        QTest::qWait(300);
        shotfolder::save(*window, "dialog-telegram-" + suffix);
        d->choosePlatform(NotifyPlatform::slack);
        d->test();
        QTest::qWait(500);
        shotfolder::save(*window, "dialog-slack-" + suffix);
        d->close();
        s->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
}

} // namespace notify_targets_sheet_test
