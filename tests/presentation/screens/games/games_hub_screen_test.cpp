#include "presentation/screens/games/games_hub_screen.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "platform/preferences.h"
#include "presentation/widgets/route_stack.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace games_hub_screen_test {

class GamesHubScreenTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        AppTheme::apply(false);
        language = AppStrings::language();
    }
    void TearDown() override {
        Preferences::instance().setAccessSpy({});
        AppStrings::setLanguage(language);
    }
    // The hub as the first page of a stack (as the desktop shell holds it).
    struct Host {
        std::unique_ptr<RouteStack> stack;
        GamesHubScreen *hub = nullptr;
    };
    static Host shown() {
        Host h;
        h.hub = new GamesHubScreen;
        h.stack = std::make_unique<RouteStack>(h.hub);
        h.stack->resize(1280, 860);
        h.stack->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(h.stack.get()));
        return h;
    }
    // As the application does: the new language, then Qt's LanguageChange to the widgets.
    static void switchLanguage(QWidget &w, const QString &code) {
        AppStrings::setLanguage(code);
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&w, &change);
        QCoreApplication::processEvents();
    }
    static QList<QStringList> cardTexts(GamesHubScreen &hub) {
        QList<QStringList> out;
        for (auto *card : hub.cards()) out << card->texts();
        return out;
    }
    QString language;
};

TEST_F(GamesHubScreenTest, CardsInBothLanguages) {
    const struct {
        const char *lang, *tagline;
        QList<QStringList> cards;
    } rows[] = {
        {"en",
         "Sharpen your programming skills while playing",
         {{"\u2328\uFE0F", "Typing Speed", "PLAY", "Code Typing Challenge",
           "Test your real code typing speed with 14+ programming languages. Choose Beginner, Middle, or Senior level — each level "
           "has snippets that match your skill!",
           "⏱ Real-time WPM", "🎯 Accuracy", "🏆 High Score/Language", "3 Level", "14 Languages"},
          {"🧠", "Code Challenge", "PLAY", "Algorithm & Logic Quiz",
           "Answer multiple-choice coding questions — from string manipulation, SQL optimization, to concurrency and Big O. 12 "
           "questions, 3 difficulty levels, with in-depth explanations for each answer!",
           "⏱ 60 Seconds", "12 Questions", "3 Difficulty", "💡 Explanation", "🔥 Streak Bonus"},
          {"\U0001F3D7\uFE0F", "System Architect", "PLAY", "Design & Deploy Challenge",
           "Design a system architecture that meets the requirements: traffic, latency, and budget. Arrange the right components "
           "before time runs out!",
           "5 Level", "🔄 Load Balancer", "💾 Database", "📊 Scoring"},
          {"🐛", "Bug Hunt", "PLAY", "Spot the Error",
           "Find the bug in a code snippet in a short time. Logic error, null pointer, SQL injection — the further you go, the "
           "trickier it gets!",
           "⏱ 30 Seconds", "🔍 10 Level", "💡 Explanation", "6 Categories"},
          {"🧩", "Regex Quest", "PLAY", "Pattern Matching Puzzle",
           "Write the right regex to match correct strings and reject wrong ones. 20 levels from easy to expert.", "20 Level",
           "✅ Live Validation", "💡 Hint System", "🏆 Score"}}},
        {"id",
         "Asah skill programming sambil bermain",
         {{"\u2328\uFE0F", "Typing Speed", "PLAY", "Code Typing Challenge",
           "Uji kecepatan mengetik kode nyata dengan 14+ bahasa pemrograman. Pilih level Pemula, Middle, atau Senior — setiap level "
           "punya snippet yang sesuai skill-mu!",
           "⏱ Real-time WPM", "🎯 Akurasi", "🏆 High Score/Bahasa", "3 Level", "14 Bahasa"},
          {"🧠", "Code Challenge", "PLAY", "Algorithm & Logic Quiz",
           "Jawab soal coding pilihan ganda — dari string manipulation, SQL optimization, hingga concurrency dan Big O. 12 soal, 3 "
           "tingkat kesulitan, dengan penjelasan mendalam tiap jawaban!",
           "⏱ 60 Detik", "12 Soal", "3 Difficulty", "💡 Explanation", "🔥 Streak Bonus"},
          {"\U0001F3D7\uFE0F", "System Architect", "PLAY", "Design & Deploy Challenge",
           "Rancang arsitektur sistem yang mampu memenuhi requirements: traffic, latency, dan budget. Susun komponen yang tepat "
           "sebelum waktu habis!",
           "5 Level", "🔄 Load Balancer", "💾 Database", "📊 Scoring"},
          {"🐛", "Bug Hunt", "PLAY", "Spot the Error",
           "Temukan bug di potongan kode dalam waktu singkat. Logic error, null pointer, SQL injection — makin lanjut makin tricky!",
           "⏱ 30 Detik", "🔍 10 Level", "💡 Penjelasan", "6 Kategori"},
          {"🧩", "Regex Quest", "PLAY", "Pattern Matching Puzzle",
           "Tulis regex yang tepat untuk match string yang benar dan reject yang salah. 20 level dari mudah hingga expert.",
           "20 Level", "✅ Live Validation", "💡 Hint System", "🏆 Score"}}},
    };
    AppStrings::setLanguage("en");
    Host h = shown();
    for (const auto &r : rows) {
        SCOPED_TRACE(r.lang);
        switchLanguage(*h.hub, r.lang);
        EXPECT_EQ(h.hub->header()->tagline(), QString::fromUtf8(r.tagline));
        const auto shownCards = cardTexts(*h.hub);
        ASSERT_EQ(shownCards.size(), r.cards.size());
        for (int i = 0; i < int(r.cards.size()); ++i) EXPECT_EQ(shownCards.at(i), r.cards.at(i)) << i;
    }
}

TEST_F(GamesHubScreenTest, EachCardPushesItsGame) {
    const char *screens[] = {"TypingSpeedScreen", "CodeChallengeScreen", "SystemArchitectScreen", "BugHuntScreen", "RegexQuestScreen"};
    Host h = shown();
    const auto before = cardTexts(*h.hub);
    ASSERT_EQ(h.hub->cards().size(), int(std::size(screens)));
    for (int i = 0; i < int(std::size(screens)); ++i) {
        SCOPED_TRACE(screens[i]);
        QTest::mouseClick(h.hub->cards().at(i), Qt::LeftButton);
        ASSERT_EQ(h.stack->depth(), 2);
        // Pushed as it is (its own back control closes it, no extra bar).
        EXPECT_STREQ(h.stack->top()->metaObject()->className(), screens[i]);
        ASSERT_TRUE(QMetaObject::invokeMethod(h.stack->top(), "backRequested"));
        EXPECT_EQ(h.stack->depth(), 1);
        EXPECT_EQ(h.stack->top(), h.hub);
        EXPECT_EQ(cardTexts(*h.hub), before);
    }
}

TEST_F(GamesHubScreenTest, BackClosesOnlyAPushedHub) {
    // Inside the shell (the first page): nothing happens.
    Host h = shown();
    h.hub->header()->backButton()->click();
    EXPECT_EQ(h.stack->top(), h.hub);
    EXPECT_TRUE(h.hub->isVisible());

    // Pushed above another page: it closes.
    auto *pushed = new GamesHubScreen;
    h.stack->push(pushed);
    ASSERT_EQ(h.stack->top(), pushed);
    pushed->header()->backButton()->click();
    EXPECT_EQ(h.stack->top(), h.hub);
}

TEST_F(GamesHubScreenTest, TouchesNoPreference) {
    QStringList touched;
    Preferences::instance().setAccessSpy([&](const QString &key, bool write) { touched << (write ? "write " : "read ") + key; });
    {
        Host h = shown();
        switchLanguage(*h.hub, AppStrings::language() == "en" ? "id" : "en");
        h.hub->list()->verticalScrollBar()->setValue(200);
        QCoreApplication::processEvents();
    }
    Preferences::instance().setAccessSpy({});
    EXPECT_EQ(touched, QStringList());
}

TEST_F(GamesHubScreenTest, HeaderCollapsesAsTheListScrolls) {
    Host h = shown();
    h.stack->resize(1280, 500);
    QCoreApplication::processEvents();
    auto *bar = h.hub->list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200);
    const struct {
        int offset, height;
    } rows[] = {{0, 160}, {40, 120}, {104, 56}, {200, 56}, {10, 150}};
    for (const auto &r : rows) {
        bar->setValue(r.offset);
        EXPECT_EQ(h.hub->header()->height(), r.height) << r.offset;
        EXPECT_EQ(h.hub->header()->y(), 0);
    }
}

// Light and dark, expanded and collapsed (WF_SCREENSHOT=/tmp/x.png).
TEST_F(GamesHubScreenTest, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    AppStrings::setLanguage("id");
    shotfolder::eachLook({1280}, [](int width, const QString &suffix) {
        Host h = shown();
        h.stack->resize(width, 860);
        QTest::qWait(100);
        shotfolder::save(*h.stack, "gameshub-expanded-" + suffix);
        h.hub->list()->verticalScrollBar()->setValue(300);
        QTest::qWait(100);
        shotfolder::save(*h.stack, "gameshub-collapsed-" + suffix);
    });
}

} // namespace games_hub_screen_test
