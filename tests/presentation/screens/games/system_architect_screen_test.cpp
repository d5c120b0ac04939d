#include "presentation/screens/games/system_architect_screen.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "platform/haptics.h"
#include "platform/preferences.h"
#include "presentation/screens/games/quiz_game_parts.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace system_architect_screen_test {

using namespace sysarch;
using T = _CompType;

// ---------------------------------------------------------------------------------------------
// The catalogue and the levels.

TEST(SystemArchitectModel, CatalogueInKindOrder) {
    const struct {
        T type;
        const char *text, *name, *icon, *description;
        QRgb color;
        int capacity, latency, cost;
    } rows[] = {
        {T::cdn, "_CompType.cdn", "CDN", "\U0001F310", "Global content delivery", 0xFF0EA5E9, 100000, 5, 20},
        {T::firewall, "_CompType.firewall", "Firewall", "\U0001F6E1\uFE0F", "Security layer", 0xFFEF4444, 50000, 2, 30},
        {T::loadBalancer, "_CompType.loadBalancer", "Load Balancer", "\u2696\uFE0F", "Distribute traffic", 0xFF6366F1, 50000, 5, 50},
        {T::apiGateway, "_CompType.apiGateway", "API Gateway", "\U0001F500", "Route & auth", 0xFFEC4899, 30000, 10, 40},
        {T::webServer, "_CompType.webServer", "Web Server", "\U0001F5A5\uFE0F", "Handle HTTP requests", 0xFF10B981, 5000, 20, 15},
        {T::microservice, "_CompType.microservice", "Microservice", "\u2699\uFE0F", "Specific business logic", 0xFF8B5CF6, 3000, 30, 20},
        {T::cache, "_CompType.cache", "Cache (Redis)", "\u26A1", "In-memory store", 0xFFD97706, 100000, 1, 25},
        {T::database, "_CompType.database", "Database", "\U0001F5C4\uFE0F", "Persistent storage", 0xFF3B82F6, 2000, 50, 80},
        {T::queue, "_CompType.queue", "Message Queue", "\U0001F4EC", "Async processing", 0xFFF59E0B, 20000, 5, 15},
        {T::storage, "_CompType.storage", "Object Storage", "\U0001F4E6", "File & asset storage", 0xFF64748B, 5000, 80, 10},
    };
    ASSERT_EQ(_components().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto &r = rows[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(int(r.type), int(i)); // catalogue order is the kinds' order
        EXPECT_EQ(toString(r.type), QLatin1String(r.text));
        const _Component *c = _compByType(r.type);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c, &_components().at(qsizetype(i)));
        EXPECT_EQ(c->type, r.type);
        EXPECT_EQ(c->name, QString::fromUtf8(r.name));
        EXPECT_EQ(c->icon, QString::fromUtf8(r.icon));
        EXPECT_EQ(c->description, QString::fromUtf8(r.description));
        EXPECT_EQ(c->color.rgba(), r.color);
        EXPECT_EQ(c->capacityRps, r.capacity);
        EXPECT_EQ(c->latencyMs, r.latency);
        EXPECT_EQ(c->costPerMonth, r.cost);
    }
}

TEST(SystemArchitectModel, LevelsAndTheirBlueprints) {
    const struct {
        const char *icon, *title;
        int rps, latency, budget, slotCount;
    } rows[] = {
        {"📝", "Simple Blog", 500, 300, 200, 2},
        {"🔌", "REST API", 10000, 100, 300, 4},
        {"🛒", "E-Commerce", 50000, 100, 500, 6},
        {"💬", "Real-time Chat", 30000, 50, 400, 5},
        {"🌍", "Global Platform", 100000, 80, 1000, 8},
        {"🎬", "Video Streaming", 80000, 150, 800, 6},
        {"📡", "IoT Data Pipeline", 50000, 200, 600, 6},
        {"🏦", "Banking System", 20000, 50, 1500, 6},
        {"🔍", "Search Engine", 40000, 200, 900, 7},
        {"🏢", "Multi-tenant SaaS", 60000, 100, 1200, 8},
        {"📱", "Social Media Feed", 200000, 80, 2000, 8},
        {"📊", "Real-time Analytics", 100000, 100, 2500, 6},
        {"💳", "Fintech Payment", 10000, 100, 3000, 7},
        {"🤖", "ML Inference Platform", 30000, 200, 3500, 8},
        {"🚀", "Hyper-scale Global", 500000, 50, 10000, 9},
    };
    const QList<_Challenge> levels = _buildChallenges();
    ASSERT_EQ(levels.size(), std::size(rows));
    const QStringList categories = {"Global", "Edge", "App", "Cache", "Async", "Data", "Storage"};
    for (int i = 0; i < int(levels.size()); ++i) {
        const _Challenge &c = levels.at(i);
        const auto &r = rows[i];
        SCOPED_TRACE(r.title);
        EXPECT_EQ(c.level, i + 1);
        EXPECT_EQ(c.icon, QString::fromUtf8(r.icon));
        EXPECT_EQ(c.title, QLatin1String(r.title));
        EXPECT_EQ(c.targetRps, r.rps);
        EXPECT_EQ(c.maxLatencyMs, r.latency);
        EXPECT_EQ(c.budget, r.budget);
        ASSERT_EQ(c.slots_.size(), r.slotCount);
        ASSERT_EQ(c.solution.size(), r.slotCount);
        const bool singleKinds = QList<int>{11, 13, 14, 15}.contains(c.level);
        for (int k = 0; k < r.slotCount; ++k) {
            const _Slot &s = c.slots_.at(k);
            SCOPED_TRACE(s.label.toStdString());
            EXPECT_EQ(s.id, "s" + QString::number(k + 1));
            EXPECT_FALSE(s.label.isEmpty());
            EXPECT_TRUE(categories.contains(s.category)) << s.category.toStdString();
            ASSERT_FALSE(s.accepts.isEmpty());
            EXPECT_EQ(c.solution.at(k), s.accepts.first());
            EXPECT_FALSE(s.selected);
            if (singleKinds) {
                EXPECT_EQ(s.accepts.size(), 1);
            }
            if (c.level <= 2) {
                EXPECT_GT(s.accepts.size(), 1);
            }
        }
        // The scenario texts: two or three sentences, and a flow left to right.
        const qsizetype sentences = c.description.count(QRegularExpression("[.!?](\\s|$)"));
        EXPECT_GE(sentences, 2) << c.description.toStdString();
        EXPECT_LE(sentences, 3) << c.description.toStdString();
        EXPECT_TRUE(c.idealFlow.contains(QString::fromUtf8(" → "))) << c.idealFlow.toStdString();
        EXPECT_FALSE(c.idealFlow.contains('\n'));
    }
}

TEST(SystemArchitectModel, TheLevelsGivenInFull) {
    const QList<_Challenge> levels = _buildChallenges();
    const struct {
        int level;
        QStringList labels, categories;
        QList<QList<T>> accepts;
        const char *description, *idealFlow;
    } rows[] = {
        {2,
         {"Edge", "App Server", "Cache", "Database"},
         {"Edge", "App", "Cache", "Data"},
         {{T::loadBalancer, T::cdn, T::apiGateway}, {T::webServer, T::microservice, T::apiGateway}, {T::cache, T::queue}, {T::database, T::storage}},
         "API backend untuk mobile app dengan 10.000 req/s. Perlu load balancing dan caching untuk performa.",
         "Load Balancer → Web Server → Cache + Database"},
        {3,
         {"CDN Layer", "Security", "Load Balancer", "App Server", "Cache", "Database"},
         {"Global", "Edge", "Edge", "App", "Cache", "Data"},
         {{T::cdn}, {T::firewall, T::apiGateway}, {T::loadBalancer, T::apiGateway}, {T::webServer, T::microservice}, {T::cache}, {T::database}},
         "Platform e-commerce dengan promo flash sale. Puncak 50.000 req/s, latency <100ms, aman dari serangan.",
         "CDN → Firewall → Load Balancer → Web Server → Cache → Database"},
        {15,
         {"Global CDN", "DDoS / WAF", "API Gateway", "Global Load Balancer", "Service Mesh", "Distributed Cache", "Event Bus",
          "Global DB Cluster", "Object Storage"},
         {"Global", "Edge", "Edge", "Edge", "App", "Cache", "Async", "Data", "Storage"},
         {{T::cdn}, {T::firewall}, {T::apiGateway}, {T::loadBalancer}, {T::microservice}, {T::cache}, {T::queue}, {T::database}, {T::storage}},
         nullptr,
         nullptr},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.level);
        const _Challenge &c = levels.at(r.level - 1);
        QStringList labels, categories;
        QList<QList<T>> accepts;
        for (const _Slot &s : c.slots_) {
            labels << s.label;
            categories << s.category;
            accepts << s.accepts;
        }
        EXPECT_EQ(labels, r.labels);
        EXPECT_EQ(categories, r.categories);
        EXPECT_EQ(accepts, r.accepts);
        if (r.description) {
            EXPECT_EQ(c.description, QString::fromUtf8(r.description));
        }
        if (r.idealFlow) {
            EXPECT_EQ(c.idealFlow, QString::fromUtf8(r.idealFlow));
        }
    }
}

TEST(SystemArchitectModel, EveryBuildIsFresh) {
    QList<_Challenge> a = _buildChallenges();
    a[0].slots_[0].selected = T::webServer;
    const QList<_Challenge> b = _buildChallenges();
    EXPECT_FALSE(b.at(0).slots_.at(0).selected);
    EXPECT_TRUE(a.at(0).slots_.at(0).selected);
}

// ---------------------------------------------------------------------------------------------
// Grading.

namespace {
void fillKey(_Challenge &c, int upTo = -1) {
    for (int i = 0; i < int(c.slots_.size()) && (upTo < 0 || i < upTo); ++i) c.slots_[i].selected = c.solution.at(i);
}
} // namespace

TEST(SystemArchitectGrading, TotalsAndScores) {
    const struct {
        int level;
        bool key;
        int elapsed;
        bool timedOut;
        int estimate, latency, cost, score;
    } rows[] = {
        {1, true, 20, false, 3500, 70, 95, 1700},
        {15, true, 0, false, 13445, 188, 290, 1100 + 240},
        {15, true, 50, false, 13445, 188, 290, 1100 + 140},
        {3, true, 30, false, 34437, 83, 220, 1300 + 180},
        {3, false, 120, true, 0, 0, 0, 300}, // time out, nothing filled
        {1, true, 0, true, 3500, 70, 95, 1500},
    };
    const QList<_Challenge> levels = _buildChallenges();
    for (const auto &r : rows) {
        SCOPED_TRACE(r.level);
        _Challenge c = levels.at(r.level - 1);
        if (r.key) fillKey(c);
        const Grade g = grade(c);
        EXPECT_EQ(g.estimateRps, r.estimate);
        EXPECT_EQ(g.latencyMs, r.latency);
        EXPECT_EQ(g.costPerMonth, r.cost);
        EXPECT_EQ(g.accuracy, r.key ? 100 : 0);
        EXPECT_EQ(scoreOf(c, g, r.elapsed, r.timedOut), r.score);
    }
}

TEST(SystemArchitectGrading, PassMark) {
    // Levels chosen for their slot counts: the first `right` slots hold the key, the rest nothing
    // or a wrong kind.
    const struct {
        int level, slotCount, right;
        bool wrongRest;
        int accuracy;
        bool passed;
    } rows[] = {
        {2, 4, 3, false, 75, true}, {9, 7, 5, true, 71, true}, {1, 2, 1, true, 50, false},
        {3, 6, 4, false, 67, false}, {5, 8, 5, true, 63, false},
    };
    const QList<_Challenge> levels = _buildChallenges();
    for (const auto &r : rows) {
        SCOPED_TRACE(r.level);
        _Challenge c = levels.at(r.level - 1);
        ASSERT_EQ(c.slots_.size(), r.slotCount);
        fillKey(c, r.right);
        if (r.wrongRest)
            for (int i = r.right; i < r.slotCount; ++i) c.slots_[i].selected = c.solution.at(i) == T::storage ? T::cdn : T::storage;
        const Grade g = grade(c);
        EXPECT_EQ(g.correct, r.right);
        EXPECT_EQ(g.accuracy, r.accuracy);
        EXPECT_EQ(g.passed(), r.passed);
    }
}

TEST(SystemArchitectGrading, NumbersAndTheClock) {
    const struct {
        int n;
        const char *text;
    } nums[] = {{0, "0"}, {500, "500"}, {999, "999"}, {1000, "1K"}, {1499, "1K"}, {1500, "2K"}, {10000, "10K"}, {200000, "200K"}, {500000, "500K"}};
    for (const auto &r : nums) EXPECT_EQ(_SystemArchitectScreenState::_fmtNum(r.n), r.text) << r.n;

    _SystemArchitectScreenState s;
    s.detach();
    const struct {
        int elapsed;
        const char *text;
        QColor color;
    } clock[] = {
        {0, "02:00", QuizGame::kGreen}, {59, "01:01", QuizGame::kGreen}, {60, "01:00", QuizGame::kAmber}, {61, "00:59", QuizGame::kAmber},
        {89, "00:31", QuizGame::kAmber}, {90, "00:30", QuizGame::kRed},  {120, "00:00", QuizGame::kRed},
    };
    for (const auto &r : clock) {
        s._elapsed = r.elapsed;
        EXPECT_EQ(s._timerStr(), r.text) << r.elapsed;
        EXPECT_EQ(s.timerColor(), r.color) << r.elapsed;
    }
}

// ---------------------------------------------------------------------------------------------
// The screen.

class SystemArchitectScreenTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        AppTheme::apply(false);
        language = AppStrings::language();
        AppStrings::setLanguage("en");
        Haptics::setBackendForTesting(&haptics);
    }
    void TearDown() override {
        Preferences::instance().setAccessSpy({});
        Haptics::setBackendForTesting(nullptr);
        AppStrings::setLanguage(language);
    }
    std::unique_ptr<SystemArchitectScreen> open(int tickMs = 1000) {
        auto s = std::make_unique<SystemArchitectScreen>();
        s->state().setTickIntervalForTesting(tickMs);
        s->resize(1280, 860);
        s->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(s.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return s->state()._progressLoaded; }, 5000));
        return s;
    }
    static QStringList tileNames(OverlayPanel *sheet) {
        QStringList out;
        for (auto *w : sheet->findChildren<QWidget *>())
            if (w->objectName().startsWith("sysArchTile_")) out << w->objectName().mid(12);
        return out;
    }
    static QWidget *tile(OverlayPanel *sheet, const char *kind) { return sheet->findChild<QWidget *>(QStringLiteral("sysArchTile_") + kind); }
    // Fills slot i through the picker.
    static void pick(SystemArchitectScreen &s, int slot, const char *kind) {
        OverlayPanel *sheet = s._openPicker(slot);
        ASSERT_NE(sheet, nullptr);
        QPointer<OverlayPanel> guard(sheet);
        QWidget *t = tile(sheet, kind);
        ASSERT_NE(t, nullptr) << kind;
        QTest::mouseClick(t, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 2000));
    }
    static void pickKey(SystemArchitectScreen &s, int upTo = -1) {
        const _Challenge &c = s.state()._challenge();
        for (int i = 0; i < int(c.slots_.size()) && (upTo < 0 || i < upTo); ++i)
            pick(s, i, toString(c.solution.at(i)).mid(10).toLatin1().constData());
    }
    template <typename W = QWidget> static W *find(SystemArchitectScreen &s, const char *name) {
        return s.findChild<W *>(QLatin1String(name));
    }
    Haptics::CountingBackend haptics;
    QString language;
};

TEST_F(SystemArchitectScreenTest, PickerStartsTheClockAndFillsSlots) {
    auto s = open(60000);
    auto &st = s->state();
    EXPECT_EQ(s->timerPill()->text(), QString::fromUtf8("⏱ 02:00"));
    EXPECT_FALSE(st._timerRunning);
    auto *hint = find<QLabel>(*s, "sysArchFillHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), "Fill all 2 slots to submit");

    // The picker offers what the slot accepts, in catalogue order; closing it leaves the clock on.
    st.selectLevel(0);
    OverlayPanel *sheet = s->_openPicker(0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(st._timerRunning);
    EXPECT_EQ(tileNames(sheet), QStringList({"webServer", "microservice"}));
    EXPECT_EQ(sheet->findChild<QPushButton *>("sysArchRemove"), nullptr);
    QPointer<OverlayPanel> guard(sheet);
    sheet->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 2000));
    EXPECT_TRUE(st._timerRunning);
    EXPECT_FALSE(st._challenge().slots_.at(0).selected);

    pick(*s, 0, "microservice");
    EXPECT_EQ(st._challenge().slots_.at(0).selected, T::microservice);
    // Reopened: the current choice is marked and can be removed.
    sheet = s->_openPicker(0);
    ASSERT_NE(tile(sheet, "microservice"), nullptr);
    EXPECT_TRUE(tile(sheet, "microservice")->property("current").toBool());
    EXPECT_FALSE(tile(sheet, "webServer")->property("current").toBool());
    guard = sheet;
    auto *remove = sheet->findChild<QPushButton *>("sysArchRemove");
    ASSERT_NE(remove, nullptr);
    remove->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 2000));
    EXPECT_FALSE(st._challenge().slots_.at(0).selected);
    EXPECT_TRUE(st._timerRunning);
}

TEST_F(SystemArchitectScreenTest, OneKindMayFillSeveralSlotsAndOffersFollowTheCatalogue) {
    Preferences::instance().setInt(_SystemArchitectScreenState::kProgressKey, 1);
    auto s = open(60000);
    s->state().selectLevel(1);
    OverlayPanel *sheet = s->_openPicker(0);
    EXPECT_EQ(tileNames(sheet), QStringList({"cdn", "loadBalancer", "apiGateway"}));
    sheet->close();
    pick(*s, 0, "apiGateway");
    pick(*s, 1, "apiGateway");
    EXPECT_EQ(s->state()._challenge().slots_.at(0).selected, T::apiGateway);
    EXPECT_EQ(s->state()._challenge().slots_.at(1).selected, T::apiGateway);
    EXPECT_EQ(s->cards().size(), 4);
}

TEST_F(SystemArchitectScreenTest, SubmittingShowsTheResult) {
    auto s = open(60000);
    auto &st = s->state();
    pickKey(*s);
    st._elapsed = 20;
    auto *submit = find<QPushButton>(*s, "sysArchSubmit");
    ASSERT_NE(submit, nullptr);
    submit->click();
    EXPECT_TRUE(st._showResult);
    EXPECT_FALSE(st._timerRunning);
    EXPECT_EQ(st._score, 1700);
    EXPECT_EQ(haptics.count(Haptics::Tap::medium), 1);
    EXPECT_EQ(find<QLabel>(*s, "sysArchResultEmoji")->text(), QString::fromUtf8("🎉"));
    EXPECT_EQ(find<QLabel>(*s, "sysArchVerdict")->text(), "Solid Architecture!");
    EXPECT_EQ(find<QLabel>(*s, "sysArchScoreTileValue")->text(), "1700");
    EXPECT_EQ(find<QLabel>(*s, "sysArchAccuracyTileValue")->text(), "100%");
    EXPECT_EQ(find<QLabel>(*s, "sysArchCorrectTileValue")->text(), "2/2");
    // Progress is written a moment later, and the next level opens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return st._maxLevel == 1; }, 2000));
    EXPECT_EQ(Preferences::instance().getInt(_SystemArchitectScreenState::kProgressKey, 0), 1);
    auto *next = find<QPushButton>(*s, "sysArchNext");
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->isEnabled());
    EXPECT_TRUE(next->text().contains("Level 2"));

    ASSERT_EQ(find<QWidget>(*s, "sysArchIdeal"), nullptr);
    find<QPushButton>(*s, "sysArchRevealIdeal")->click();
    ASSERT_NE(find<QLabel>(*s, "sysArchIdealFlow"), nullptr);
    EXPECT_EQ(find<QLabel>(*s, "sysArchIdealFlow")->text(), st._challenge().idealFlow);

    next->click();
    EXPECT_EQ(st._levelIndex, 1);
    EXPECT_FALSE(st._showResult);
    EXPECT_EQ(st._score, 0);
    EXPECT_EQ(s->timerPill()->text(), QString::fromUtf8("⏱ 02:00"));
}

TEST_F(SystemArchitectScreenTest, ReviewRowsAndAFailedAttempt) {
    auto s = open(60000);
    auto &st = s->state();
    pick(*s, 0, "microservice"); // wrong
    st._submitAnswer(true);      // the second slot stays empty
    EXPECT_EQ(st._score, 500); // accuracy 0; 3000 rps, 30 ms and $20 earn all three bonuses
    const QString wrong = find<QLabel>(*s, "sysArchReviewRow1")->text();
    const QString empty = find<QLabel>(*s, "sysArchReviewRow2")->text();
    EXPECT_TRUE(wrong.startsWith(QString::fromUtf8("❌")));
    EXPECT_TRUE(wrong.contains("Microservice"));
    EXPECT_TRUE(wrong.contains("Web Server"));
    EXPECT_TRUE(empty.contains("Database"));
    EXPECT_TRUE(empty.contains(QString::fromUtf8("—empty—")));
    EXPECT_FALSE(wrong.contains(QString::fromUtf8("—empty—")));
    EXPECT_EQ(find<QLabel>(*s, "sysArchResultEmoji")->text(), QString::fromUtf8("😅"));
    EXPECT_EQ(find<QLabel>(*s, "sysArchVerdict")->text(), "Needs Revision");
    auto *next = find<QPushButton>(*s, "sysArchNext");
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->isEnabled());
    QTest::qWait(20);
    EXPECT_EQ(st._maxLevel, 0);
    EXPECT_FALSE(Preferences::instance().contains(_SystemArchitectScreenState::kProgressKey));

    find<QPushButton>(*s, "sysArchRetry")->click();
    EXPECT_FALSE(st._showResult);
    EXPECT_EQ(st._levelIndex, 0);
    EXPECT_FALSE(st._challenge().slots_.at(0).selected);
}

TEST_F(SystemArchitectScreenTest, TimeRunsOutWithNothingFilled) {
    auto s = open(1);
    auto &st = s->state();
    QPointer<OverlayPanel> sheet = s->_openPicker(0); // left open: the time-out closes it
    ASSERT_TRUE(QTest::qWaitFor([&] { return st._showResult; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, 2000));
    EXPECT_EQ(st._elapsed, 120);
    EXPECT_FALSE(st._timerRunning);
    EXPECT_EQ(st._score, 300);
    EXPECT_EQ(find<QLabel>(*s, "sysArchResultEmoji")->text(), QString::fromUtf8("😅"));
    EXPECT_EQ(haptics.count(Haptics::Tap::medium), 1);
    QTest::qWait(20);
    EXPECT_FALSE(Preferences::instance().contains(_SystemArchitectScreenState::kProgressKey));
}

TEST_F(SystemArchitectScreenTest, StoredProgressOnlyRises) {
    const struct {
        int stored, level;
        int after;
        bool written;
    } rows[] = {{5, 3, 5, false}, {14, 15, 15, true}, {0, 1, 1, true}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.level);
        Preferences::instance().setInt(_SystemArchitectScreenState::kProgressKey, r.stored);
        auto s = open(60000);
        auto &st = s->state();
        st.selectLevel(r.level - 1);
        ASSERT_EQ(st._levelIndex, r.level - 1);
        int writes = 0;
        Preferences::instance().setAccessSpy([&](const QString &key, bool write) {
            if (write && key == _SystemArchitectScreenState::kProgressKey) ++writes;
        });
        pickKey(*s);
        st._submitAnswer();
        QTest::qWait(20);
        Preferences::instance().setAccessSpy({});
        EXPECT_EQ(writes, r.written ? 1 : 0);
        EXPECT_EQ(Preferences::instance().getInt(_SystemArchitectScreenState::kProgressKey, 0), r.after);
        EXPECT_EQ(st._maxLevel, r.after);
        // The last level has no next button.
        EXPECT_EQ(find<QPushButton>(*s, "sysArchNext") == nullptr, r.level == 15);
    }
}

TEST_F(SystemArchitectScreenTest, LevelChips) {
    Preferences::instance().setInt(_SystemArchitectScreenState::kProgressKey, 2);
    auto s = open(60000);
    auto &st = s->state();
    // Always opens on level 1; chips up to the stored level are open.
    EXPECT_EQ(st._levelIndex, 0);
    ASSERT_EQ(s->chips().size(), 15);
    EXPECT_EQ(s->chips().at(0)->text(), QString::fromUtf8("📝 Lv 1"));
    EXPECT_EQ(s->chips().at(2)->text(), QString::fromUtf8("🛒 Lv 3"));
    EXPECT_EQ(s->chips().at(3)->text(), QString::fromUtf8("🔒 Lv 4"));
    EXPECT_NE(s->chips().at(3)->graphicsEffect(), nullptr);
    EXPECT_EQ(s->chips().at(2)->graphicsEffect(), nullptr);

    s->chips().at(3)->click(); // locked
    EXPECT_EQ(st._levelIndex, 0);
    s->chips().at(2)->click();
    EXPECT_EQ(st._levelIndex, 2);

    // The shown level's own chip clears its slots and stops the clock.
    pick(*s, 0, "cdn");
    EXPECT_TRUE(st._timerRunning);
    s->chips().at(2)->click();
    EXPECT_EQ(st._levelIndex, 2);
    EXPECT_FALSE(st._timerRunning);
    EXPECT_EQ(st._elapsed, 0);
    EXPECT_FALSE(st._challenge().slots_.at(0).selected);
    EXPECT_FALSE(st._timer.isActive());

    // Reopened: level 1 again with nothing chosen.
    pick(*s, 0, "cdn");
    s.reset();
    auto again = open(60000);
    EXPECT_EQ(again->state()._levelIndex, 0);
    EXPECT_FALSE(again->state()._challenge().slots_.at(0).selected);
    EXPECT_EQ(again->state()._maxLevel, 2);
}

TEST_F(SystemArchitectScreenTest, ClosedScreenIgnoresTicks) {
    auto s = open(1);
    s->_openPicker(0)->close();
    QTest::qWait(5);
    s->close();
    const int elapsed = s->state()._elapsed;
    QTest::qWait(30);
    EXPECT_EQ(s->state()._elapsed, elapsed);
    EXPECT_FALSE(s->state()._showResult);
    EXPECT_EQ(haptics.total(), 0);
}

TEST_F(SystemArchitectScreenTest, BlueprintCardsAreHalfTheWidth) {
    auto s = open(60000);
    ASSERT_EQ(s->cards().size(), 2);
    for (auto *card : s->cards()) EXPECT_EQ(card->width(), (1280 - 52) / 2);
    s->resize(800, 860);
    QTest::qWait(10);
    for (auto *card : s->cards()) EXPECT_EQ(card->width(), (800 - 52) / 2);
}

// Light and dark: a half-filled blueprint, the picker and the result with the ideal solution
// (WF_SCREENSHOT=/tmp/x.png).
TEST_F(SystemArchitectScreenTest, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    AppStrings::setLanguage("id");
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString tone = dark ? "dark" : "light";
        Preferences::instance().setInt(_SystemArchitectScreenState::kProgressKey, 4);
        auto s = open(60000);
        s->state().selectLevel(2);
        pickKey(*s, 3);
        QTest::qWait(400);
        shotfolder::save(*s, "sysarch-half-" + tone);
        s->_openPicker(3);
        QTest::qWait(300);
        shotfolder::save(*s->window(), "sysarch-picker-" + tone);
        s->picker()->close();
        QTest::qWait(50);
        pick(*s, 3, "microservice");
        pickKey(*s);
        pick(*s, 3, "microservice");
        s->state()._elapsed = 42;
        s->state()._submitAnswer();
        s->state().showIdeal();
        QTest::qWait(600);
        shotfolder::save(*s, "sysarch-result-" + tone);
    }
    AppTheme::apply(false);
}

} // namespace system_architect_screen_test
