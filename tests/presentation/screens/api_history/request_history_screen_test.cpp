#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "domain/services/api_workspace/request_history_storage.h"
#include "platform/preferences.h"
#include "presentation/screens/api_history/request_history_screen.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace request_history_screen_test {

namespace {
using testawait::await;

RequestHistoryEntry entry(const QString &id, const QString &headers = {}, const QString &body = {},
                          const QString &response = R"({"ok":true})") {
    RequestHistoryEntry e;
    e.id = id;
    e.method = "GET";
    e.url = "https://api.test/items/" + id;
    e.headers = headers;
    e.body = body;
    e.statusCode = 200;
    e.responseBody = response;
    e.responseTimeMs = 182;
    e.timestamp = ApiTime::now();
    return e;
}

class RequestHistoryScreenTest : public testenv::PreferencesTest {
protected:
    void open() {
        window.resize(700, 600);
        auto *l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        screen = new RequestHistoryScreen([this](const RequestHistoryEntry &e) { replayed << e.id; }, &window);
        l->addWidget(screen);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->isLoading(); }, 10000));
    }
    bool deleteAllShown() const { return screen->findChild<QPushButton *>("historyDeleteAll")->isVisibleTo(screen); }
    QList<QWidget *> tiles() const {
        QList<QWidget *> out;
        for (auto *t : screen->findChildren<QWidget *>("historyTile"))
            if (t->isVisibleTo(screen)) out << t;
        return out;
    }
    static QStringList sectionTitles(OverlayPanel *sheet) {
        QStringList out;
        for (auto *l : sheet->findChild<QWidget *>("historyDetailBody")->findChildren<QLabel *>())
            if (l->objectName().isEmpty() && !l->text().isEmpty()) out << l->text();
        return out;
    }
    void answerConfirm(const char *button) {
        ASSERT_TRUE(QTest::qWaitFor([] { return activeConfirm() != nullptr; }, 5000));
        QTest::mouseClick(activeConfirm()->findChild<QPushButton *>(button), Qt::LeftButton);
    }

    QWidget window;
    RequestHistoryScreen *screen = nullptr;
    QStringList replayed;
};
} // namespace

TEST(RequestHistoryScreenRulesTest, AgesAreWholeUnitsCutTowardsZero) {
    const QDateTime now = QDateTime::currentDateTime();
    const std::pair<qint64, const char *> table[] = {{0, "0s ago"},
                                                     {30, "30s ago"},
                                                     {59, "59s ago"},
                                                     {90, "1m ago"},
                                                     {3599, "59m ago"},
                                                     {2 * 3600, "2h ago"},
                                                     {23 * 3600 + 59 * 60, "23h ago"},
                                                     {24 * 3600, "1d ago"},
                                                     {49 * 3600, "2d ago"}};
    for (const auto &[seconds, text] : table)
        EXPECT_EQ(RequestHistoryScreen::timeAgo(now.addSecs(-seconds), now), text) << seconds;
    EXPECT_EQ(RequestHistoryScreen::timeAgo(now.addMSecs(-59999), now), "59s ago");
}

TEST(RequestHistoryScreenRulesTest, BadgeColoursFollowStatusClassAndExactMethod) {
    const std::pair<int, QRgb> statuses[] = {{204, 0xFF10B981}, {302, 0xFFF59E0B}, {404, 0xFFEF4444},
                                             {500, 0xFFEF4444}, {0, 0xFF9E9E9E},   {199, 0xFF9E9E9E}};
    for (const auto &[code, colour] : statuses) EXPECT_EQ(RequestHistoryScreen::statusColor(code), colour) << code;
    const std::pair<const char *, QRgb> methods[] = {{"GET", 0xFF10B981},    {"POST", 0xFFF59E0B},   {"PUT", 0xFF3B82F6},
                                                     {"PATCH", 0xFF8B5CF6},  {"DELETE", 0xFFEF4444}, {"get", 0xFF9E9E9E},
                                                     {"OPTIONS", 0xFF9E9E9E}};
    for (const auto &[method, colour] : methods) EXPECT_EQ(RequestHistoryScreen::methodColor(method), colour) << method;
    EXPECT_EQ(RequestHistoryScreen::responseText(R"({"ok":true})"), "{\n  \"ok\": true\n}");
    EXPECT_EQ(RequestHistoryScreen::responseText("plain {"), "plain {");
}

TEST_F(RequestHistoryScreenTest, WithoutHistoryItShowsTheEmptyStateAndNoDeleteAll) {
    open();
    EXPECT_TRUE(screen->entries().isEmpty());
    EXPECT_TRUE(screen->findChild<QWidget *>("historyEmpty")->isVisibleTo(screen));
    EXPECT_FALSE(deleteAllShown());
}

TEST_F(RequestHistoryScreenTest, TheSheetShowsOnlyTheSectionsThatHaveTextAndReplayHandsOverTheEntry) {
    await(RequestHistoryStorage::add(entry("old", R"({"Accept":"*/*"})", "payload")));
    await(RequestHistoryStorage::add(entry("new")));
    open();
    ASSERT_EQ(tiles().size(), 2);
    EXPECT_TRUE(deleteAllShown());
    EXPECT_EQ(tiles()[0]->findChild<QLabel *>("historyStatus")->text(), "200");
    EXPECT_EQ(tiles()[0]->findChild<QLabel *>("historyAge")->text(), "0s ago");

    QTest::mouseClick(tiles()[0], Qt::LeftButton);
    auto *sheet = window.findChild<OverlayPanel *>("historyDetailSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sectionTitles(sheet), QStringList{"RESPONSE"});
    const auto codes = sheet->findChildren<QLabel *>("historyCodeText");
    ASSERT_EQ(codes.size(), 1);
    EXPECT_EQ(codes[0]->text(), "{\n  \"ok\": true\n}");
    sheet->close();
    QTest::qWait(0);

    OverlayPanel *full = screen->showDetail(screen->entries()[1]);
    EXPECT_EQ(sectionTitles(full), QStringList({"HEADERS", "BODY", "RESPONSE"}));
    QPointer<OverlayPanel> guard(full);
    QTest::mouseClick(full->findChild<QPushButton *>("historyReplay"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull() || !guard->isVisible(); }, 5000));
    EXPECT_EQ(replayed, QStringList{"old"});
    EXPECT_TRUE(screen->isVisible());
}

TEST_F(RequestHistoryScreenTest, ATruncatedResponseIsMarkedWithItsFullSize) {
    await(RequestHistoryStorage::add(entry("whole")));
    await(RequestHistoryStorage::add(entry("cut", {}, {}, QString(600 * 1024, 'x'))));
    open();
    ASSERT_EQ(tiles().size(), 2);
    const auto marked = [](QWidget *w, const char *name) {
        auto *l = w->findChild<QLabel *>(name);
        return l && !l->isHidden() ? l->text() : QString();
    };
    EXPECT_EQ(marked(tiles()[0], "historyTruncatedMark"), "truncated");
    EXPECT_EQ(marked(tiles()[1], "historyTruncatedMark"), "");
    OverlayPanel *cut = screen->showDetail(screen->entries()[0]);
    const QLocale locale;
    EXPECT_EQ(marked(cut, "historyTruncatedNote"),
              QString("Response truncated: %1 of %2 kept.")
                  .arg(locale.formattedDataSize(RequestHistoryEntry::kMaxResponseBytes), locale.formattedDataSize(600 * 1024)));
    cut->close();
    QTest::qWait(0);
    OverlayPanel *whole = screen->showDetail(screen->entries()[1]);
    EXPECT_EQ(marked(whole, "historyTruncatedNote"), "");
    whole->close();
}

TEST_F(RequestHistoryScreenTest, DeleteAllAsksFirstAndOnlyYesClears) {
    for (int i = 0; i < 12; ++i) await(RequestHistoryStorage::add(entry(QString::number(i))));
    open();
    ASSERT_EQ(screen->entries().size(), 12);

    auto cancelled = screen->clearAll();
    ASSERT_TRUE(QTest::qWaitFor([] { return activeConfirm() != nullptr; }, 5000));
    EXPECT_EQ(activeConfirm()->findChild<QLabel *>("confirmTitle")->text(), "Delete All History?");
    EXPECT_EQ(activeConfirm()->findChild<QLabel *>("confirmText")->text(), "12 entries will be permanently deleted.");
    answerConfirm("confirmCancel");
    await(cancelled);
    EXPECT_EQ(screen->entries().size(), 12);

    auto dismissed = screen->clearAll();
    ASSERT_TRUE(QTest::qWaitFor([] { return activeConfirm() != nullptr; }, 5000));
    activeConfirm()->close();
    await(dismissed);
    EXPECT_EQ(screen->entries().size(), 12);
    EXPECT_TRUE(Preferences::instance().contains("wrenfold_request_history"));

    (void)QTest::qWaitFor([] { return activeConfirm() == nullptr; }, 2000);
    QTest::mouseClick(screen->findChild<QPushButton *>("historyDeleteAll"), Qt::LeftButton);
    answerConfirm("confirmOk");
    EXPECT_TRUE(QTest::qWaitFor([this] { return screen->entries().isEmpty(); }, 5000));
    EXPECT_FALSE(Preferences::instance().contains("wrenfold_request_history"));
    EXPECT_TRUE(screen->findChild<QWidget *>("historyEmpty")->isVisibleTo(screen));
    EXPECT_FALSE(deleteAllShown());
}

} // namespace request_history_screen_test
