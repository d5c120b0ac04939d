#include "presentation/screens/games/regex_quest_screen.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "platform/haptics.h"
#include "platform/preferences.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace regex_quest_screen_test {

using namespace RegexQuestRules;

// ---------------------------------------------------------------------------------------------
// Content.

struct GoldenLevel {
    int number;
    const char *title, *hint;
    const char *sample; // null: written with the level, checked by solving below
    QStringList mustMatch, mustNotMatch;
};

const GoldenLevel kGolden[] = {
    {1, "Match Digits Only", "Gunakan \\d untuk digit, ^ dan $ untuk awal/akhir string", "^\\d+$", {"123", "0", "9999"}, {"abc", "12a", "", " 1"}},
    {2, "Email Domain", "Escape titik dengan \\.  dan gunakan $ untuk akhir", nullptr, {"test@example.com", "user@example.com"}, {"test@sample.org", "@example.com", "test@exampleXcom"}},
    {3, "HTTP/HTTPS URL", "Gunakan \? agar karakter opsional. s\? berarti s boleh ada atau tidak", "^https\?://", {"http://example.com", "https://wrenfold.dev"}, {"ftp://files.example.com", "example.com", "//cdn.example.com"}},
    {4, "Hex Color Code", "Hex: karakter 0-9 dan A-F. Gunakan {} untuk jumlah karakter", "^#[0-9A-Fa-f]{6}$", {"#FF0000", "#abc123", "#000000"}, {"#GG0000", "FF0000", "#12345", "#1234567"}},
    {5, "Indonesian Phone", "Gunakan | untuk OR, () untuk grouping, {n,m} untuk range panjang", "^(\\+62|08)\\d{8,11}$", {"+628123456789", "081234567890", "08111222333"}, {"1234567890", "+1800555", "08abc", "081"}},
    {6, "IPv4 Address", "1-3 digit, dipisah titik, 4 kali. Gunakan {1,3} dan escape titik", "^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$", {"192.168.1.1", "10.0.0.1", "255.255.255.0"}, {"999.999", "192.168.1", "abc.def.ghi.jkl", "192.168.1.1.1"}},
    {7, "SQL SELECT Statement", "(\?i) untuk case-insensitive. \\s+ untuk spasi, .+ untuk apapun", "(\?i)^SELECT\\s+.+\\s+FROM\\s+\\w+", {"SELECT * FROM users", "select id from orders", "SELECT name FROM products"}, {"INSERT INTO users", "UPDATE users", "SELECT FROM", "DELETE users"}},
    {8, "Semantic Version", "Format: angka.angka.angka dengan \\. sebagai separator", "^\\d+\\.\\d+\\.\\d+$", {"1.0.0", "2.3.14", "0.0.1"}, {"1.0", "1.0.0.0", "v1.0.0", "1.a.0"}},
    {9, "Docker Image Tag", "Lowercase, angka, titik/dash/underscore, opsional :tag di akhir", "^[a-z0-9]+(\?:[._-][a-z0-9]+)*(:[a-z0-9._-]+)\?$", {"nginx", "node:18-alpine", "my-app:latest", "redis:7.0"}, {"NGINX", "my app", ":latest", "_invalid"}},
    {10, "JWT Token", "JWT = 3 bagian base64url dipisah titik. Base64url: A-Z, a-z, 0-9, _, -", "^[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+$", {"Rq4TuPw7Mv2Xs9Lk3Hd6.Nb8Fc5Gz1Wy0Qj4Ep7T.mK2vR8sQ1"}, {"header.payload", "not.a.jwt!", "only-two.parts"}},
    {11, "SQL Injection Pattern", "Deteksi kata berbahaya SQL. (\?i) case-insensitive, | untuk OR", "(\?i)(union|select|drop|delete|insert|update|exec|script)", {"'; DROP TABLE users; --", "UNION SELECT * FROM passwords", "exec xp_cmdshell"}, {"hello world", "find me", "get data please"}},
    {12, "CRON Expression", "5 field cron dipisah spasi: menit jam hari bulan weekday", nullptr, {"* * * * *", "0 12 * * *", "*/5 * * * 1-5", "0 0 1 1 *"}, {"* * * *", "* * * * * *", "invalid", "0 12 *"}},
    {13, "Git Branch Name", "Git branch: tidak ada spasi, tidak mulai/akhir dengan /, tidak ada karakter khusus", "^(\?!.*\\/\\/)(\?!.*\\.$)[^\\s~^:\?*\\\\[]+$", {"main", "feature/login", "fix/bug-123", "release-1.0"}, {"feature//login", "branch name", "feat.", "feat~name"}},
    {14, "API Version Path", "Path mulai /api/v diikuti angka dan slash. Gunakan \\\\ untuk escape /", "^\\/api\\/v\\d+\\/", {"/api/v1/users", "/api/v2/products", "/api/v10/orders"}, {"/api/users", "/v1/users", "api/v1/data", "/api/va/users"}},
    {15, "Markdown Bold", "Bold Markdown: **teks** atau __teks__. Escape * dengan \\*", nullptr, {"**bold text**", "__also bold__", "**Hello World**"}, {"*italic*", "_single_", "**unclosed", "** **"}},
    {16, "Base64 String", "Base64: A-Z, a-z, 0-9, +, /. Diakhiri 0-2 tanda = (padding)", "^[A-Za-z0-9+/]*={0,2}$", {"aGVsbG8=", "dGVzdA==", "SGVsbG8gV29ybGQ="}, {"hello!", "base64===", "invalid@base64"}},
    {17, "Log Level", "Format log level: [LEVEL] dengan bracket dan salah satu kata tertentu", "\\[(DEBUG|INFO|WARN|ERROR|FATAL)\\]", {"[INFO] Server started", "[ERROR] Connection failed", "[DEBUG] Request received"}, {"[VERBOSE] something", "INFO server", "[info] lowercase"}},
    {18, "Environment Variable", "Format env: ${NAMA_VAR} — uppercase, angka, underscore", "^\\$\\{[A-Z_][A-Z0-9_]*\\}$", {"${DATABASE_URL}", "${API_KEY}", "${PORT}"}, {"${lowercase}", "$DATABASE_URL", "${123INVALID}", "${MY VAR}"}},
    {19, "HTTP Status Code", "HTTP status: 100-599, 3 digit, diawali 1-5", "^[1-5][0-9]{2}$", {"200", "404", "500", "301"}, {"99", "600", "2000", "abc", "20"}},
    {20, "ISO 8601 Date", "Format: YYYY-MM-DD. Bulan 01-12, hari 01-31 dengan validasi digit pertama", "^\\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\\d|3[01])$", {"2024-01-15", "2023-12-31", "2024-02-29"}, {"2024-13-01", "2024-00-15", "24-01-15", "2024/01/15"}},
};

TEST(RegexQuestContent, TheTwentyLevels) {
    ASSERT_EQ(_regexLevels().size(), std::size(kGolden));
    for (size_t i = 0; i < std::size(kGolden); ++i) {
        const GoldenLevel &g = kGolden[i];
        const _RegexLevel &level = _regexLevels().at(qsizetype(i));
        SCOPED_TRACE(g.title);
        EXPECT_EQ(level.number, g.number);
        EXPECT_EQ(level.title, QString::fromUtf8(g.title));
        EXPECT_EQ(level.hint, QString::fromUtf8(g.hint));
        if (g.sample) {
            EXPECT_EQ(level.sample, QString::fromUtf8(g.sample));
        }
        EXPECT_EQ(level.mustMatch, g.mustMatch);
        EXPECT_EQ(level.mustNotMatch, g.mustNotMatch);
    }
}

TEST(RegexQuestContent, LevelTwoIsBuiltFromItsTwoDomains) {
    const _RegexLevel &two = _regexLevels().at(1);
    ASSERT_EQ(two.mustMatch.size(), 2);
    ASSERT_EQ(two.mustNotMatch.size(), 3);
    const QString first = two.mustMatch.at(0).section('@', 1);
    EXPECT_EQ(two.mustMatch, QStringList({"test@" + first, "user@" + first}));
    const QString second = two.mustNotMatch.at(0).section('@', 1);
    EXPECT_NE(first, second);
    for (const QString &domain : {first, second}) EXPECT_EQ(domain.count('.'), 1) << domain.toStdString();
    EXPECT_EQ(two.mustNotMatch.at(0), "test@" + second);
    EXPECT_EQ(two.mustNotMatch.at(1), "@" + first);
    EXPECT_EQ(two.mustNotMatch.at(2), "test@" + QString(first).replace('.', 'X'));
}

// The given samples solve their levels in a standard engine; ours must agree, and the written
// ones must too (without a lookbehind of variable length, which ours cannot compile).
TEST(RegexQuestContent, EverySampleSolvesItsLevel) {
    for (const _RegexLevel &level : _regexLevels()) {
        SCOPED_TRACE(level.title.toStdString());
        EXPECT_TRUE(_isValidRegex(level.sample)) << level.sample.toStdString();
        EXPECT_TRUE(_matchAll(level.sample, level)) << level.sample.toStdString();
    }
}

TEST(RegexQuestRules, PatternRulesThroughTheEngine) {
    const _RegexLevel &one = _regexLevels().at(0);
    const _RegexLevel &seven = _regexLevels().at(6);
    const _RegexLevel &thirteen = _regexLevels().at(12);
    const struct {
        const char *name;
        const char *pattern;
        const _RegexLevel &level;
        bool solves;
    } levels[] = {
        {"a digit inside 12a", "\\d+", one, false},
        {"anchored digits", "^\\d+$", one, true},
        {"the empty string", "^\\d*$", one, false},
        {"case-insensitive", "(?i)^select\\s+.+\\s+from\\s+\\w+", seven, true},
        {"case-sensitive", "^select\\s+.+\\s+from\\s+\\w+", seven, false},
        {"(?i) not at the start", "^(?i)select\\s+.+\\s+from\\s+\\w+", seven, false},
        {"lookaheads only", "^(?!.*\\/\\/)(?!.*\\.$).+$", thirteen, false},
    };
    for (const auto &row : levels) EXPECT_EQ(_matchAll(row.pattern, row.level), row.solves) << row.name;

    const struct {
        const char *pattern;
        const char *text;
        bool found;
    } searches[] = {
        {"^a.b$", "a\nb", false}, // "." stops at a line feed
        {"^b", "a\nb", false},    // "^" only at the start of the text
        {"a$", "a\nb", false},    // "$" only at its end
        {"b$", "a\nb", true},
        {"^a[^]b$", "a\nb", true},
        {"(?i)ABC", "xabcx", true}, // anywhere in the text
        {"^(?!.*\\/\\/)", "feature//login", false},
        {"^(?!.*\\/\\/)", "feature/login", true},
        {"(?!.*\\.$)^.+$", "feat.", false},
        {"\\u0041", "A", true}, // no Unicode mode: \u is the four-digit form
    };
    for (const auto &row : searches) {
        EXPECT_TRUE(_testRegex(row.pattern, QString::fromUtf8(row.text), row.found)) << row.pattern;
        EXPECT_FALSE(_testRegex(row.pattern, QString::fromUtf8(row.text), !row.found)) << row.pattern;
    }
    for (const char *bad : {"(", "a(?i)b", "(?i)(", "[a-", "a**"}) {
        EXPECT_FALSE(_isValidRegex(bad)) << bad;
        EXPECT_FALSE(_testRegex(bad, "a", true)) << bad;
        EXPECT_FALSE(_testRegex(bad, "a", false)) << bad;
    }
}

TEST(RegexQuestStrings, BothLanguages) {
    const struct {
        const char *key, *id, *en;
    } rows[] = {
        {"bughunt_tap_line_with_bug", "TAP baris yang mengandung bug!", "TAP the line that contains the bug!"},
        {"bughunt_submit_answer", "Submit Jawaban", "Submit Answer"},
        {"bughunt_correct", "Benar! Bug ditemukan!", "Correct! Bug found!"},
        {"bughunt_wrong", "Salah!", "Wrong!"},
        {"bughunt_explanation", "Penjelasan:", "Explanation:"},
        {"bughunt_play_again", "Main Lagi", "Play Again"},
        {"codechal_pick_correct_answer", "Pilih jawaban yang benar:", "Pick the correct answer:"},
        {"codechal_submit_answer", "Submit Jawaban", "Submit Answer"},
        {"codechal_correct", "Benar!", "Correct!"},
        {"codechal_wrong", "Salah!", "Wrong!"},
        {"codechal_explanation", "Penjelasan:", "Explanation:"},
        {"codechal_play_again", "Main Lagi", "Play Again"},
        {"rquest_write_regex_here", "Tulis regex di sini...", "Write regex here..."},
        {"rquest_must_match", "HARUS COCOK", "MUST MATCH"},
        {"rquest_must_not_match", "TIDAK BOLEH COCOK", "MUST NOT MATCH"},
        {"rquest_show_hint", "Tampilkan Hint (-50 poin)", "Show Hint (-50 points)"},
        {"rquest_invalid_regex", "Regex tidak valid", "Invalid regex"},
        {"rquest_regex_too_slow", "Regex terlalu lambat", "Regex too slow"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(AppStrings::of(row.key, "id"), QString::fromUtf8(row.id)) << row.key;
        EXPECT_EQ(AppStrings::of(row.key, "en"), QString::fromUtf8(row.en)) << row.key;
    }
}

// ---------------------------------------------------------------------------------------------
// The screen in a small offscreen host.

class RegexQuestScreenTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        AppTheme::apply(false);
        Haptics::setBackendForTesting(&haptics);
    }
    void TearDown() override { Haptics::setBackendForTesting(nullptr); }
    std::unique_ptr<RegexQuestScreen> open(bool waitForProgress = true) {
        auto s = std::make_unique<RegexQuestScreen>();
        s->resize(1280, 860);
        s->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(s.get()));
        if (waitForProgress) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return s->state()._progressLoaded; }, 5000));
        }
        return s;
    }
    // Types the whole pattern into the input and waits for its evaluation.
    static void type(RegexQuestScreen &s, const QString &pattern) {
        s.input()->setText(pattern);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s.state().evaluating(); }, 5000));
    }
    static QStringList marks(const char *mark, qsizetype n) { return QStringList(n, QString::fromUtf8(mark)); }
    static qsizetype rowCount(RegexQuestScreen &s) { return s.state().level().mustMatch.size() + s.state().level().mustNotMatch.size(); }
    static bool chipIsCurrent(RegexQuestScreen &s, int i) { return s.chips().at(i)->styleSheet().contains("2px"); }
    Haptics::CountingBackend haptics;
};

TEST_F(RegexQuestScreenTest, MarksErrorsAndBorders) {
    auto s = open();
    auto *error = s->findChild<QLabel *>("regexQuestError");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(s->rowMarks(), marks("○", rowCount(*s)));
    const struct {
        const char *pattern;
        QStringList marks;
        const char *error;
        bool solved;
    } rows[] = {
        {"\\d+", {"✓", "✓", "✓", "✓", "✗", "✓", "✗"}, "", false},
        {"(", marks("✗", 7), "Invalid regex", false},
        {"a(?i)b", marks("✗", 7), "Invalid regex", false},
        {"^\\d+$", marks("✓", 7), "", true},
        {"", marks("○", 7), "", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.pattern);
        type(*s, row.pattern);
        EXPECT_EQ(s->rowMarks(), row.marks);
        EXPECT_EQ(error->isVisible() ? error->text() : QString(), row.error);
        EXPECT_EQ(s->state()._solved, row.solved);
        const QString box = s->patternBox()->styleSheet();
        EXPECT_EQ(box.contains("2px solid #ef4444"), *row.error != 0) << box.toStdString();
        EXPECT_EQ(box.contains("2px solid #10b981"), row.solved) << box.toStdString();
    }
}

TEST_F(RegexQuestScreenTest, Scoring) {
    Preferences::instance().setInt(_RegexQuestScreenState::kProgressKey, 20);
    auto s = open();
    auto &st = s->state();
    st._selectLevel(2);
    type(*s, _regexLevels().at(2).sample);
    EXPECT_EQ(st._score, 130);
    EXPECT_EQ(haptics.count(Haptics::Tap::medium), 1);
    // An edit that keeps it solved adds nothing; breaking and restoring adds again.
    type(*s, _regexLevels().at(2).sample + "?");
    EXPECT_TRUE(st._solved);
    EXPECT_EQ(st._score, 130);
    type(*s, "^ftp");
    EXPECT_FALSE(st._solved);
    type(*s, _regexLevels().at(2).sample);
    EXPECT_EQ(st._score, 260);
    // With the hint shown first: 80.
    st._selectLevel(2);
    QTest::mouseClick(s->findChild<QPushButton *>("regexQuestShowHint"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(st._hintShown);
    ASSERT_NE(s->findChild<QLabel *>("regexQuestHintText"), nullptr);
    type(*s, _regexLevels().at(2).sample);
    EXPECT_EQ(st._score, 340);
    EXPECT_EQ(haptics.count(Haptics::Tap::medium), 3);
}

TEST_F(RegexQuestScreenTest, AllTwentyWithoutHintsAndTheCompletionBox) {
    auto s = open();
    auto &st = s->state();
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i + 1);
        ASSERT_EQ(st._currentLevel, i);
        type(*s, st.level().sample);
        ASSERT_TRUE(st._solved);
        EXPECT_EQ(Preferences::instance().getInt(_RegexQuestScreenState::kProgressKey, 0), i + 1);
        auto *next = s->findChild<QPushButton *>("regexQuestNext");
        if (i < 19) {
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->text(), "Level " + QString::number(i + 2) + " →");
            QTest::mouseClick(next, Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_TRUE(s->input()->text().isEmpty());
        } else {
            EXPECT_EQ(next, nullptr);
        }
    }
    EXPECT_EQ(st._score, 4100);
    EXPECT_NE(s->findChild<QWidget *>("regexQuestComplete"), nullptr);
    EXPECT_EQ(Preferences::instance().getInt(_RegexQuestScreenState::kProgressKey, 0), 20);
}

TEST_F(RegexQuestScreenTest, Progress) {
    // Solving level 1 stores 1 and unlocks chip 2 at once.
    {
        auto s = open();
        EXPECT_EQ(s->chips().at(0)->text(), "1");
        EXPECT_EQ(s->chips().at(1)->text(), QString::fromUtf8("🔒"));
        type(*s, "^\\d+$");
        EXPECT_EQ(Preferences::instance().getInt(_RegexQuestScreenState::kProgressKey, 0), 1);
        EXPECT_EQ(s->chips().at(0)->text(), QString::fromUtf8("✅"));
        EXPECT_EQ(s->chips().at(1)->text(), "2");
        // A locked chip does nothing.
        QTest::mouseClick(s->chips().at(5), Qt::LeftButton);
        EXPECT_EQ(s->state()._currentLevel, 0);
        EXPECT_EQ(s->input()->text(), "^\\d+$");
        // The current chip empties the input.
        QTest::mouseClick(s->chips().at(0), Qt::LeftButton);
        EXPECT_TRUE(s->input()->text().isEmpty());
        EXPECT_FALSE(s->state()._solved);
        QTest::mouseClick(s->chips().at(1), Qt::LeftButton);
        EXPECT_EQ(s->state()._currentLevel, 1);
        EXPECT_TRUE(chipIsCurrent(*s, 1));
    }
    // Solving below the stored progress keeps it.
    Preferences::instance().setInt(_RegexQuestScreenState::kProgressKey, 7);
    {
        auto s = open();
        EXPECT_EQ(s->state()._unlockedLevel, 7);
        s->state()._selectLevel(3);
        type(*s, _regexLevels().at(3).sample);
        EXPECT_TRUE(s->state()._solved);
        EXPECT_EQ(Preferences::instance().getInt(_RegexQuestScreenState::kProgressKey, 0), 7);
        EXPECT_EQ(s->chips().at(7)->text(), "8");
        EXPECT_EQ(s->chips().at(8)->text(), QString::fromUtf8("🔒"));
    }
    // Until the read completes only level 1 can be chosen, and a solve then lowers nothing.
    {
        RegexQuestScreen s;
        s.state()._selectLevel(4);
        EXPECT_EQ(s.state()._currentLevel, 0);
        s.state()._onType("^\\d+$");
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.state()._solved; }, 5000));
        EXPECT_EQ(Preferences::instance().getInt(_RegexQuestScreenState::kProgressKey, 0), 7);
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.state()._progressLoaded; }, 5000));
        EXPECT_EQ(s.state()._unlockedLevel, 7);
    }
}

// A catastrophic pattern must not freeze the window: it ends within its budget, the event loop
// goes on meanwhile, and the next keystroke is judged as usual.
TEST_F(RegexQuestScreenTest, ACatastrophicPatternDoesNotFreezeTheWindow) {
    Preferences::instance().setInt(_RegexQuestScreenState::kProgressKey, 20);
    auto s = open();
    auto &st = s->state();
    st._selectLevel(9);
    bool served = false;
    QTimer::singleShot(0, s.get(), [&served] { served = true; });
    bool servedBeforeResult = false;
    QObject::connect(&st, &_RegexQuestScreenState::evaluated, s.get(), [&] { servedBeforeResult = served; });
    QElapsedTimer clock;
    clock.start();
    s->input()->setText("^(.+)+z$");
    EXPECT_LT(clock.elapsed(), 100) << "typing waited for the search";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !st.evaluating(); }, 5000));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(servedBeforeResult);
    EXPECT_TRUE(st._tooSlow);
    EXPECT_FALSE(st._solved);
    EXPECT_EQ(s->rowMarks(), marks("✗", rowCount(*s)));
    EXPECT_EQ(s->findChild<QLabel *>("regexQuestError")->text(), "Regex too slow");
    type(*s, st.level().sample);
    EXPECT_FALSE(st._tooSlow);
    EXPECT_TRUE(st._solved);
    EXPECT_EQ(st._score, 200);
}

// A newer edit supersedes a running evaluation: its result never lands.
TEST_F(RegexQuestScreenTest, ANewerEditDropsTheOlderResult) {
    Preferences::instance().setInt(_RegexQuestScreenState::kProgressKey, 20);
    auto s = open();
    auto &st = s->state();
    st._selectLevel(9);
    st.setBudgetForTesting(5000);
    int results = 0;
    QObject::connect(&st, &_RegexQuestScreenState::evaluated, s.get(), [&results] { ++results; });
    QElapsedTimer clock;
    clock.start();
    s->input()->setText("^(.+)+z$");
    s->input()->setText(st.level().sample);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !st.evaluating(); }, 5000));
    EXPECT_LT(clock.elapsed(), 2000) << "the superseded search was not cancelled";
    EXPECT_EQ(results, 1);
    EXPECT_FALSE(st._tooSlow);
    EXPECT_TRUE(st._solved);
    // Leaving the level drops a pending result too.
    st._selectLevel(9);
    s->input()->setText("^(.+)+z$");
    st._selectLevel(8);
    QTest::qWait(50);
    EXPECT_FALSE(st._tooSlow);
    EXPECT_EQ(s->rowMarks(), marks("○", rowCount(*s)));
}

// Light and dark: a partial pattern, an error and a solved level (WF_SCREENSHOT=/tmp/x.png).
TEST_F(RegexQuestScreenTest, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString tone = dark ? "dark" : "light";
        Preferences::instance().setInt(_RegexQuestScreenState::kProgressKey, 4);
        auto s = open();
        s->state()._selectLevel(4);
        type(*s, "^(\\+62|08)\\d+");
        QTest::qWait(200);
        shotfolder::save(*s, "rquest-partial-" + tone);
        type(*s, "^(\\+62|08");
        QTest::qWait(200);
        shotfolder::save(*s, "rquest-error-" + tone);
        s->state().showHint();
        type(*s, s->state().level().sample);
        QTest::qWait(200);
        shotfolder::save(*s, "rquest-solved-" + tone);
    }
    AppTheme::apply(false);
}

} // namespace regex_quest_screen_test
