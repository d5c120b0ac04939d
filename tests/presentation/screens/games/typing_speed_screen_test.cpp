#include "presentation/screens/games/typing_speed_screen.h"

#include "core/theme/app_theme.h"
#include "platform/preferences.h"
#include "presentation/widgets/file_picker.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"

#include <QDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace typing_speed_screen_test {

// ---------------------------------------------------------------------------------------------
// Catalogue.

struct LanguageRow {
    const char *language;
    const char *color;
    QStringList level1, level2, level3;
};

const LanguageRow kCatalogueRows[] = {
    {"Go", "#00acd7", {"Variable", "If / Else", "For Loop", "Function"}, {"Range", "Struct", "Map", "Error", "Defer"}, {"Goroutine", "Channel", "Interface"}},
    {"Rust", "#dea584", {"Variable", "If / Else", "Loop", "Function"}, {"Struct", "Enum", "Match"}, {"Option", "Vec", "Closure"}},
    {"Python", "#3572a5", {"Variable", "If / Else", "For Loop", "Function"}, {"List Comp", "Dict", "Lambda"}, {"Class", "Exception", "Generator"}},
    {"JavaScript", "#f7df1e", {"Variable", "Arrow Fn"}, {"Destructure", "Array Ops", "Optional"}, {"Async/Await", "Class", "Promise"}},
    {"TypeScript", "#3178c6", {"Types", "Enum"}, {"Interface", "Union"}, {"Utility", "Generic", "Async"}},
    {"Dart", "#54c5f8", {"Variable", "Null Safety"}, {"List", "Class", "Async"}, {"Extension", "Mixin"}},
    {"PHP", "#8892bf", {"Variable", "Array"}, {"Foreach", "Function"}, {"Class", "Match"}},
    {"SQL", "#336791", {"SELECT", "INSERT", "UPDATE"}, {"JOIN", "GROUP BY", "CREATE"}, {"Subquery", "Window"}},
    {"Bash", "#4eaa25", {"Variable", "For Loop"}, {"If / Else", "Function"}, {"Array", "String"}},
    {"Linux", "#e95420", {"File Ops", "Permissions", "Process"}, {"Disk & Memory", "Networking", "Systemd"}, {"Find & Grep", "Cron & Env"}},
    {"Docker", "#2496ed", {"Run", "PS & Logs"}, {"Build", "Exec & Copy", "Compose"}, {"Dockerfile", "Network & Vol"}},
    {"Git", "#f05032", {"Basics", "Branch"}, {"Remote", "Log & Diff", "Stash"}, {"Rebase & Reset", "Tag & Submodule"}},
    {"Nginx", "#009639", {"Basic Server", "Static Files"}, {"PHP-FPM", "Reverse Proxy"}, {"SSL/TLS", "Rate Limit"}},
    {"YAML", "#cb171e", {"Docker Compose"}, {"GitHub Actions"}, {"K8s Deployment", "K8s Service"}},
};

TEST(TypingCatalogue, LanguagesTitlesLevelsAndColoursInOrder) {
    QStringList languages;
    int total = 0;
    for (const LanguageRow &row : kCatalogueRows) {
        SCOPED_TRACE(row.language);
        languages << row.language;
        const QList<_Snippet> *list = TypingCatalogue::snippets(row.language);
        ASSERT_NE(list, nullptr);
        QStringList titles;
        QList<int> levels;
        for (const _Snippet &s : *list) {
            titles << s.title;
            levels << s.level;
        }
        const QStringList expected = row.level1 + row.level2 + row.level3;
        EXPECT_EQ(titles, expected);
        QList<int> expectedLevels;
        for (int level = 1; level <= 3; ++level)
            for (qsizetype i = 0; i < (level == 1 ? row.level1 : level == 2 ? row.level2 : row.level3).size(); ++i)
                expectedLevels << level;
        EXPECT_EQ(levels, expectedLevels);
        EXPECT_EQ(AppTheme::css(TypingCatalogue::color(row.language).value_or(QColor())), row.color);
        total += int(list->size());
    }
    EXPECT_EQ(TypingCatalogue::languages(), languages);
    EXPECT_EQ(total, TypingCatalogue::kCatalogueSize);
    // "Custom" closes the colour table and has no list.
    ASSERT_EQ(TypingCatalogue::colors().size(), 15);
    EXPECT_EQ(TypingCatalogue::colors().last().first, "Custom");
    EXPECT_EQ(TypingCatalogue::color("Custom"), QColor(0xA78BFA));
    EXPECT_EQ(TypingCatalogue::snippets("Custom"), nullptr);
    EXPECT_FALSE(TypingCatalogue::color("Cobol").has_value());
}

const _Snippet *typingFind(const QString &language, const QString &title) {
    for (const _Snippet &s : *TypingCatalogue::snippets(language))
        if (s.title == title) return &s;
    return nullptr;
}

TEST(TypingCatalogue, GivenSnippetsByteForByte) {
    const struct {
        const char *language, *title;
        int level;
        QStringList lines;
    } rows[] = {
        {"Go", "For Loop", 1, {"for i := 0; i < 5; i++ {", "    fmt.Println(i)", "}"}},
        {"Python", "Generator", 3, {"def fib():", "    a, b = 0, 1", "    while True:", "        yield a", "        a, b = b, a + b"}},
        {"YAML", "K8s Service", 3, {"apiVersion: v1", "kind: Service", "metadata:", "  name: api-svc", "spec:", "  type: LoadBalancer",
                                    "  selector:", "    app: api", "  ports:", "  - port: 80", "    targetPort: 8080"}},
    };
    for (const auto &row : rows) {
        const _Snippet *s = typingFind(row.language, row.title);
        ASSERT_NE(s, nullptr) << row.title;
        EXPECT_EQ(s->code, row.lines.join('\n'));
        EXPECT_EQ(s->level, row.level);
    }
}

TEST(TypingCatalogue, EverySnippetCanBeTyped) {
    for (const QString &language : TypingCatalogue::languages()) {
        bool levels[4] = {};
        for (const _Snippet &s : *TypingCatalogue::snippets(language)) {
            SCOPED_TRACE((language + " " + s.title).toStdString());
            levels[s.level] = true;
            const QStringList lines = s.code.split('\n');
            EXPECT_GE(lines.size(), 2);
            EXPECT_LE(lines.size(), 16);
            EXPECT_GE(s.code.size(), 40);
            EXPECT_LE(s.code.size(), 257);
            EXPECT_EQ(s.code, s.code.trimmed());
            for (const QChar c : s.code) EXPECT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << int(c.unicode());
            for (const QString &line : lines) EXPECT_EQ(line, QString(line).remove(QRegularExpression("\\s+$")));
        }
        EXPECT_TRUE(levels[1] && levels[2] && levels[3]) << language.toStdString();
    }
    // Blank lines stand inside these two.
    EXPECT_TRUE(typingFind("Python", "For Loop")->code.contains("\n\n"));
    EXPECT_TRUE(typingFind("Python", "Class")->code.contains("\n\n"));
}

// The build-time generator refuses what the game could not be played with.
TEST(TypingCatalogue, TheGeneratorRefusesABrokenSnippet) {
    const QString script = QString(WF_TEST_SOURCE_DIR) + "/../scripts/gen_typing_snippets.py";
    const QString good = "a line of code long enough to count\nand a second one";
    const struct {
        const char *name;
        QByteArray text;
        bool accepted;
    } rows[] = {
        {"a good one", "@@ Go | 1 | Fine\n" + good.toUtf8() + "\n\n", true},
        {"one line", "@@ Go | 1 | One\nonly one line of code, long enough to count\n", false},
        {"too short", "@@ Go | 1 | Short\nx = 1\ny = 2\n", false},
        {"too long", "@@ Go | 1 | Long\n" + QByteArray(130, 'x') + "\n" + QByteArray(130, 'y') + "\n", false},
        {"a tab", "@@ Go | 1 | Tab\n" + good.toUtf8() + "\n\tindented by a tab\n", false},
        {"a return", "@@ Go | 1 | Return\n" + good.toUtf8() + "\r\nmore\n", false},
        {"leading space", "@@ Go | 1 | Lead\n  " + good.toUtf8() + "\n", false},
        {"trailing space on a line", "@@ Go | 1 | Trail\n" + good.toUtf8().replace("count", "count ") + "\n", false},
        {"not ascii", "@@ Go | 1 | Caf\xc3\xa9\n" + good.toUtf8() + " caf\xc3\xa9\n", false},
        {"level 4", "@@ Go | 4 | High\n" + good.toUtf8() + "\n", false},
        {"levels descend", "@@ Go | 2 | B\n" + good.toUtf8() + "\n@@ Go | 1 | A\n" + good.toUtf8() + "\n", false},
    };
    QTemporaryDir dir;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QFile in(dir.filePath("in.txt"));
        ASSERT_TRUE(in.open(QIODevice::WriteOnly | QIODevice::Truncate));
        in.write(row.text);
        in.close();
        QProcess gen;
        gen.start("python3", {script, in.fileName(), dir.filePath("out.inc")});
        ASSERT_TRUE(gen.waitForFinished(15000));
        EXPECT_EQ(gen.exitStatus() == QProcess::NormalExit && gen.exitCode() == 0, row.accepted) << gen.readAllStandardError().toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// The screen in a small offscreen host.

class TypingScreen : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        AppTheme::apply(false);
    }
    void TearDown() override {
        FilePicker::setAnswerForTesting({});
        FilePicker::setRequestAnswerForTesting({});
    }
    // Ticks are long unless a test asks for fast ones: a test sets the clock by hand.
    std::unique_ptr<TypingSpeedScreen> open(int tickMs = 60000) {
        auto s = std::make_unique<TypingSpeedScreen>();
        s->state().setTickIntervalForTesting(tickMs);
        s->state().setRandomForTesting(7);
        s->resize(1280, 860);
        s->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(s.get()));
        QCoreApplication::processEvents();
        return s;
    }
    // Plays `code` as a custom snippet.
    static void play(TypingSpeedScreen &s, const QString &code) {
        s.state().useCustom("t", code);
        QCoreApplication::processEvents();
    }
    template <typename T> static T *child(TypingSpeedScreen &s, const char *name) {
        T *w = s.findChild<T *>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void click(TypingSpeedScreen &s, const char *name) {
        QTest::mouseClick(child<QPushButton>(s, name), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
};

enum class TypingKey { backspace, tab, enter, keypadEnter, ctrlC, shiftAlone, releaseA, repeatA, composeE };

void typingSend(QWidget *w, TypingKey key) {
    switch (key) {
    case TypingKey::backspace: QTest::keyClick(w, Qt::Key_Backspace); break;
    case TypingKey::tab: QTest::keyClick(w, Qt::Key_Tab); break;
    case TypingKey::enter: QTest::keyClick(w, Qt::Key_Return); break;
    case TypingKey::keypadEnter: QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier); break;
    case TypingKey::ctrlC: {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QString(QChar(3)));
        QCoreApplication::sendEvent(w, &e);
        break;
    }
    case TypingKey::shiftAlone: QTest::keyClick(w, Qt::Key_Shift, Qt::ShiftModifier); break;
    case TypingKey::releaseA: {
        QKeyEvent e(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
        QCoreApplication::sendEvent(w, &e);
        break;
    }
    case TypingKey::repeatA: {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", true);
        QCoreApplication::sendEvent(w, &e);
        break;
    }
    case TypingKey::composeE: {
        QInputMethodEvent e;
        e.setCommitString(QString::fromUtf8("é"));
        QCoreApplication::sendEvent(w, &e);
        break;
    }
    }
}

TEST_F(TypingScreen, KeysTypeIntoTheGame) {
    const struct {
        const char *name;
        QString target, before;
        TypingKey key;
        QString after;
        bool started, finished;
        int correct, wrong;
    } rows[] = {
        {"backspace on nothing", "abcdefgh", "", TypingKey::backspace, "", false, false, 0, 0},
        {"backspace removes one", "abcdefgh", "abx", TypingKey::backspace, "ab", true, false, 2, 0},
        {"tab with four left", "x    y", "x", TypingKey::tab, "x    ", true, false, 5, 0},
        {"tab with three left", "x  y", "x", TypingKey::tab, "x", true, false, 1, 0},
        {"tab over letters", "x  abcd", "x", TypingKey::tab, "x    ", true, false, 3, 2},
        {"enter at a line break", "a\nbcd", "a", TypingKey::enter, "a\n", true, false, 2, 0},
        {"enter where none is", "ab\ncd", "a", TypingKey::enter, "a\n", true, false, 1, 1},
        {"keypad enter", "a\nbcd", "a", TypingKey::keypadEnter, "a\n", true, false, 2, 0},
        {"ctrl+c", "abcdefgh", "", TypingKey::ctrlC, "", false, false, 0, 0},
        {"shift alone", "abcdefgh", "", TypingKey::shiftAlone, "", false, false, 0, 0},
        {"a release", "abcdefgh", "", TypingKey::releaseA, "", false, false, 0, 0},
        {"auto-repeat", "aaaaaaaa", "a", TypingKey::repeatA, "aa", true, false, 2, 0},
        {"compose", QString::fromUtf8("éabc"), "", TypingKey::composeE, QString::fromUtf8("é"), true, false, 1, 0},
        {"the last character ends it, wrong or not", "abc", "xy", TypingKey::repeatA, "xya", true, true, 0, 3},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto s = open();
        play(*s, row.target);
        QTest::keyClicks(s.get(), row.before);
        typingSend(s.get(), row.key);
        const auto &st = s->state();
        EXPECT_EQ(st._typed, row.after);
        EXPECT_EQ(st._started, row.started);
        EXPECT_EQ(st._timer.isActive(), row.started && !row.finished);
        EXPECT_EQ(st._finished, row.finished);
        EXPECT_EQ(st._correct, row.correct);
        EXPECT_EQ(st._wrong, row.wrong);
    }
}

TEST_F(TypingScreen, TabAndEnterNeverMoveTheFocusOrPressAButton) {
    auto s = open();
    play(*s, "a\n    b and more");
    s->activateWindow();
    s->setFocus();
    QTest::keyClick(s.get(), Qt::Key_A);
    QTest::keyClick(s.get(), Qt::Key_Return);
    QTest::keyClick(s.get(), Qt::Key_Tab);
    EXPECT_EQ(s->state()._typed, "a\n    ");
    EXPECT_EQ(QApplication::focusWidget(), s.get());
    for (auto *button : s->findChildren<QPushButton *>()) EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->objectName().toStdString();
}

TEST_F(TypingScreen, CorrectingAWrongCharacterRaisesTheAccuracy) {
    auto s = open();
    play(*s, "abcdef");
    auto &st = s->state();
    QTest::keyClicks(s.get(), "ax");
    st._timeLeft = 20; // a second has passed, so the figures move
    QTest::keyClicks(s.get(), "c");
    EXPECT_EQ(st._wrong, 1);
    EXPECT_NEAR(st._accuracy, 66.67, 0.01);
    QTest::keyClick(s.get(), Qt::Key_Backspace);
    QTest::keyClick(s.get(), Qt::Key_Backspace);
    QTest::keyClicks(s.get(), "bc");
    EXPECT_EQ(st._wrong, 0);
    EXPECT_DOUBLE_EQ(st._accuracy, 100.0);
}

TEST_F(TypingScreen, StatisticsFromTheFigures) {
    const struct {
        int timeLeft, correct, wrong;
        int wpm;
        const char *bar;
        bool green;
    } rows[] = {
        {20, 50, 0, 60, "100%", true}, // 10 s of a 30 s game
        {20, 9, 1, 11, "90%", true},
        {20, 8, 1, 10, "89%", false},
        {6, 1, 0, 1, "100%", true},    // 0.5 rounds away from zero
        {30, 50, 3, 0, "100%", true},  // no second has passed: the figures stay
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.timeLeft * 1000 + row.correct);
        auto s = open();
        auto &st = s->state();
        st._timeLeft = row.timeLeft;
        st._correct = row.correct;
        st._wrong = row.wrong;
        st._updateStats();
        EXPECT_EQ(st._wpm, row.wpm);
        emit st.changed();
        EXPECT_EQ(s->accuracyText(), row.bar);
        auto *figure = child<QLabel>(*s, "typingAccuracy");
        EXPECT_TRUE(figure->styleSheet().contains(AppTheme::css(row.green ? QColor(0x66BB6A) : QColor(0xFF9800))));
    }
}

// 60 correct characters, then the clock runs out: 29 s count, never 30, and 0 never shows.
TEST_F(TypingScreen, ATimedOutGameEndsWithTheLastSecondUncounted) {
    auto s = open(5);
    const QString target = QString("abcde").repeated(14);
    play(*s, target);
    auto &st = s->state();
    QList<int> shown;
    QObject::connect(&st, &_TypingSpeedScreenState::changed, [&] { shown << st._timeLeft; });
    st._timer.stop();
    QTest::keyClicks(s.get(), target.left(60));
    st._timer.start(5);
    QTRY_VERIFY_WITH_TIMEOUT(st._finished, 5000);
    EXPECT_EQ(st._timeLeft, 1);
    EXPECT_GE(*std::min_element(shown.begin(), shown.end()), 1);
    EXPECT_EQ(st._wpm, 25);
    EXPECT_DOUBLE_EQ(st._accuracy, 100.0);
    ASSERT_NE(s->resultView(), nullptr);
    EXPECT_EQ(child<QLabel>(*s, "typingGradeTitle")->text(), "Junior Dev");
    EXPECT_EQ(child<QLabel>(*s, "typingResultAccuracy")->text(), "100.0%");
}

TEST_F(TypingScreen, TheWholeTargetBeforeTheFirstTickScoresNothing) {
    auto s = open();
    play(*s, "ab");
    QTest::keyClicks(s.get(), "ab");
    auto &st = s->state();
    ASSERT_TRUE(st._finished);
    EXPECT_FALSE(st._timer.isActive());
    EXPECT_EQ(st._wpm, 0);
    EXPECT_EQ(child<QLabel>(*s, "typingGradeTitle")->text(), "Keep Practicing");
    EXPECT_EQ(child<QLabel>(*s, "typingResultAccuracy")->text(), "100.0%");
    EXPECT_EQ(s->findChild<QLabel *>("typingRecordBadge"), nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Preferences::instance().getInt("typing_v2_hs_Custom").has_value());
    // Input after the end changes nothing.
    QTest::keyClick(s.get(), Qt::Key_Backspace);
    EXPECT_EQ(st._typed, "ab");
}

TEST_F(TypingScreen, ResultShowsOneDecimalWhereTheBarShowsNone) {
    auto s = open();
    play(*s, "abcdefghi");
    auto &st = s->state();
    QTest::keyClicks(s.get(), "abcdefgh");
    st._timeLeft = 20;
    QTest::keyClicks(s.get(), "x");
    ASSERT_TRUE(st._finished);
    EXPECT_EQ(s->accuracyText(), "89%");
    auto *result = child<QLabel>(*s, "typingResultAccuracy");
    EXPECT_EQ(result->text(), "88.9%");
    EXPECT_TRUE(result->styleSheet().contains(AppTheme::css(QColor(0xFF9800))));
}

// A held best of 40 against results of 41, 40 and 0 (60 s of play each).
TEST_F(TypingScreen, ABestIsStoredOnlyWhenBeaten) {
    const struct {
        int correct;
        int stored;
        bool badge;
    } rows[] = {{205, 41, true}, {200, 40, true}, {0, 40, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.correct);
        Preferences::instance().setInt("typing_v2_hs_Go", 40);
        auto s = open();
        auto &st = s->state();
        QTRY_COMPARE_WITH_TIMEOUT(st._highScore, 40, 2000);
        st._started = true;
        st._duration = 61;
        st._timeLeft = 1;
        st._correct = row.correct;
        st._finishGame();
        QCoreApplication::processEvents();
        EXPECT_EQ(Preferences::instance().getInt("typing_v2_hs_Go", 0), row.stored);
        EXPECT_EQ(st._highScore, row.stored);
        EXPECT_EQ(s->findChild<QLabel *>("typingRecordBadge") != nullptr, row.badge);
        EXPECT_EQ(s->highScoreText(), QString::number(row.stored) + " WPM");
    }
}

TEST_F(TypingScreen, TheTopBarShowsTheBestOfTheLanguageInForce) {
    auto &prefs = Preferences::instance();
    prefs.setInt("typing_v2_hs_Go", 40);
    prefs.setInt("typing_v2_hs_Rust", 12);
    prefs.setInt("typing_v2_hs_Python", 7);
    auto s = open();
    auto &st = s->state();
    QTRY_COMPARE_WITH_TIMEOUT(st._highScore, 40, 2000);
    click(*s, "typingLang_Rust");
    QTRY_COMPARE_WITH_TIMEOUT(st._highScore, 12, 2000);
    click(*s, "typingLevel_2");
    click(*s, "typingDuration_60");
    QCoreApplication::processEvents();
    EXPECT_EQ(st._highScore, 12);
    // Two changes before either read completes: the second language's best wins.
    QList<int> seen;
    QObject::connect(&st, &_TypingSpeedScreenState::changed, [&] { seen << st._highScore; });
    st.chooseLanguage("Go");
    st.chooseLanguage("Python");
    QTRY_COMPARE_WITH_TIMEOUT(st._highScore, 7, 2000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(seen.contains(40));
    EXPECT_EQ(s->highScoreText(), "7 WPM");
    // A name without an entry reads 0.
    st.chooseLanguage("YAML");
    QTRY_COMPARE_WITH_TIMEOUT(st._highScore, 0, 2000);
}

TEST_F(TypingScreen, EveryCustomSnippetSharesOneBest) {
    Preferences::instance().setInt("typing_v2_hs_Custom", 33);
    auto s = open();
    auto &st = s->state();
    st.useCustom("first", "some code here");
    QTRY_COMPARE_WITH_TIMEOUT(st._highScore, 33, 2000);
    EXPECT_EQ(st._language, "Custom");
    st._started = true;
    st._duration = 61;
    st._timeLeft = 1;
    st._correct = 250;
    st._finishGame();
    QCoreApplication::processEvents();
    EXPECT_EQ(Preferences::instance().getInt("typing_v2_hs_Custom", 0), 50);
    st.chooseLanguage("Go");
    QTRY_COMPARE_WITH_TIMEOUT(st._highScore, 0, 2000);
    st.useCustom("second", "other code");
    QTRY_COMPARE_WITH_TIMEOUT(st._highScore, 50, 2000);
}

// ---------------------------------------------------------------------------------------------
// The custom snippet dialog.

TEST_F(TypingScreen, OpenFileFillsTheFieldsFromStrictUtf8) {
    QTemporaryDir dir;
    const QString good = dir.filePath("main.test.go");
    const QString bad = dir.filePath("broken.go");
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("package main\n\nfunc main() {}\n");
        QFile b(bad);
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        b.write("ok \xff\xfe not utf-8");
    }
    auto s = open();
    QString filter;
    QString answer = bad;
    FilePicker::setRequestAnswerForTesting([&](const FilePicker::Request &r) -> std::optional<QStringList> {
        filter = r.options.filter;
        return QStringList{answer};
    });
    QDialog *dialog = s->_showCustomSnippetDialog();
    EXPECT_LE(dialog->maximumWidth(), 560);
    EXPECT_LE(dialog->maximumHeight(), 600);
    auto *name = dialog->findChild<QLineEdit *>("typingDialogName");
    auto *code = dialog->findChild<QPlainTextEdit *>("typingDialogCode");
    EXPECT_EQ(name->text(), "Custom");
    EXPECT_EQ(code->toPlainText(), "");
    auto *openFile = dialog->findChild<QPushButton *>("typingDialogOpenFile");
    QTest::mouseClick(openFile, Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_EQ(name->text(), "Custom");
    EXPECT_EQ(code->toPlainText(), "");
    EXPECT_EQ(filter, "Code (*.go *.rs *.py *.js *.ts *.dart *.php *.sql *.sh *.bash *.txt *.md)");
    answer = good;
    QTest::mouseClick(openFile, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(name->text(), QString("main"), 2000);
    EXPECT_EQ(code->toPlainText(), "package main\n\nfunc main() {}\n");
    dialog->reject();

    // Tabs and carriage returns of a file stay in the snippet (they can only be typed wrong).
    const QString crlf = dir.filePath("win.py");
    {
        QFile f(crlf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("if x:\r\n\tpass\r\n");
    }
    answer = crlf;
    dialog = s->_showCustomSnippetDialog();
    QTest::mouseClick(dialog->findChild<QPushButton *>("typingDialogOpenFile"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->findChild<QLineEdit *>("typingDialogName")->text(), QString("win"), 2000);
    QTest::mouseClick(dialog->findChild<QPushButton *>("typingDialogUse"), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(s->state()._customSnippet.has_value());
    EXPECT_EQ(s->state()._customSnippet->code, "if x:\r\n\tpass");
    EXPECT_EQ(s->state().target(), "if x:\r\n\tpass");
}

TEST_F(TypingScreen, ConfirmingTheDialog) {
    const struct {
        const char *name;
        QString typedName, code;
        bool taken;
        QString title, stored;
    } rows[] = {
        {"blank code", "x", " \n\t ", false, "", ""},
        {"empty name", "", "\n  print(1)\n\n", true, "Custom", "print(1)"},
        {"name of spaces", "   ", "print(2)", true, "   ", "print(2)"},
        {"tabs inside stay", "t", "a\tb\nc", true, "t", "a\tb\nc"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto s = open();
        auto &st = s->state();
        QTest::keyClick(s.get(), st.target().at(0).toLatin1());
        ASSERT_TRUE(st._started);
        const QString before = st.target();
        QDialog *dialog = s->_showCustomSnippetDialog();
        dialog->findChild<QLineEdit *>("typingDialogName")->setText(row.typedName);
        dialog->findChild<QPlainTextEdit *>("typingDialogCode")->setPlainText(row.code);
        QTest::mouseClick(dialog->findChild<QPushButton *>("typingDialogUse"), Qt::LeftButton);
        QCoreApplication::processEvents();
        if (!row.taken) {
            EXPECT_EQ(st._language, "Go");
            EXPECT_TRUE(st._started);
            EXPECT_TRUE(st._timer.isActive());
            EXPECT_EQ(st.target(), before);
            continue;
        }
        EXPECT_EQ(st._language, "Custom");
        EXPECT_TRUE(st._useCustom);
        ASSERT_TRUE(st._customSnippet.has_value());
        EXPECT_EQ(st._customSnippet->title, row.title);
        EXPECT_EQ(st._customSnippet->code, row.stored);
        EXPECT_EQ(st._customSnippet->level, 1);
        EXPECT_EQ(st.target(), row.stored);
        EXPECT_FALSE(st._started);
    }
}

TEST_F(TypingScreen, TheCustomChipsCloseIconReturnsToGoAndKeepsTheSnippet) {
    auto s = open();
    auto &st = s->state();
    st.chooseLanguage("Rust");
    st.useCustom("mine", "let a = 1;");
    QCoreApplication::processEvents();
    // A level chip restarts the same custom snippet.
    click(*s, "typingLevel_3");
    EXPECT_EQ(st.target(), "let a = 1;");
    click(*s, "typingCustomClose");
    QTRY_COMPARE_WITH_TIMEOUT(st._language, QString("Go"), 2000);
    EXPECT_FALSE(st._useCustom);
    EXPECT_EQ(s->findChild<QWidget *>("typingCustomChip"), nullptr);
    QDialog *dialog = s->_showCustomSnippetDialog();
    EXPECT_EQ(dialog->findChild<QLineEdit *>("typingDialogName")->text(), "mine");
    EXPECT_EQ(dialog->findChild<QPlainTextEdit *>("typingDialogCode")->toPlainText(), "let a = 1;");
    // What a cancelled dialog held is not kept.
    dialog->findChild<QLineEdit *>("typingDialogName")->setText("changed");
    QTest::mouseClick(dialog->findChild<QPushButton *>("typingDialogClose"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(st._customSnippet->title, "mine");
}

// ---------------------------------------------------------------------------------------------
// Lifecycle.

TEST_F(TypingScreen, AClosedScreenIgnoresLaterTicks) {
    auto s = open(5);
    auto &st = s->state();
    QTest::keyClick(s.get(), st.target().at(0).toLatin1());
    QTRY_VERIFY_WITH_TIMEOUT(st._timeLeft < 30, 2000);
    s->close();
    const int left = st._timeLeft;
    QTest::qWait(60);
    EXPECT_EQ(st._timeLeft, left);
    EXPECT_FALSE(st._finished);
    EXPECT_FALSE(st._timer.isActive());
}

TEST_F(TypingScreen, TheDialogNeitherPausesTheGameNorLosesTheKeyboard) {
    auto s = open(5);
    auto &st = s->state();
    s->activateWindow();
    QTest::keyClick(s.get(), st.target().at(0).toLatin1());
    QDialog *dialog = s->_showCustomSnippetDialog();
    auto *name = dialog->findChild<QLineEdit *>("typingDialogName");
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 2000);
    dialog->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isActiveWindow(), 2000);
    name->setFocus();
    st._reset(); // a fresh game asks for the focus 50 ms later
    QTest::keyClick(s.get(), st.target().at(0).toLatin1());
    QTRY_VERIFY_WITH_TIMEOUT(st._finished, 5000);
    EXPECT_TRUE(dialog->isVisible());
    QTest::qWait(80);
    EXPECT_EQ(QApplication::focusWidget(), name);
    dialog->reject();
}

TEST_F(TypingScreen, ChipsStartAFreshGame) {
    auto s = open();
    auto &st = s->state();
    QTest::keyClick(s.get(), st.target().at(0).toLatin1());
    const QString typed = st._typed;
    // The language in force: nothing happens.
    click(*s, "typingLang_Go");
    EXPECT_EQ(st._typed, typed);
    EXPECT_TRUE(st._started);
    click(*s, "typingLevel_3");
    EXPECT_EQ(st._level, 3);
    EXPECT_FALSE(st._started);
    EXPECT_EQ(st._snippet->level, 3);
    click(*s, "typingDuration_60");
    EXPECT_EQ(st._timeLeft, 60);
    EXPECT_EQ(s->timeLeftText(), "60");
    QTest::keyClick(s.get(), st.target().at(0).toLatin1());
    // The selected duration again: a fresh game all the same.
    click(*s, "typingDuration_60");
    EXPECT_FALSE(st._started);
    EXPECT_EQ(st._typed, "");
    click(*s, "typingLang_SQL");
    EXPECT_EQ(st._language, "SQL");
    EXPECT_EQ(st._snippet->level, 3);
}

TEST_F(TypingScreen, ThePickDrawsFromTheLevelAndMayRepeat) {
    auto s = open();
    auto &st = s->state();
    st._level = 2;
    QStringList drawn;
    bool repeated = false;
    for (int i = 0; i < 60; ++i) {
        st._pickSnippet();
        ASSERT_EQ(st._snippet->level, 2);
        repeated = repeated || (!drawn.isEmpty() && drawn.last() == st._snippet->title);
        drawn << st._snippet->title;
    }
    EXPECT_TRUE(repeated);
    drawn.removeDuplicates();
    EXPECT_EQ(drawn.size(), 5); // every level-2 snippet of Go
}

// ---------------------------------------------------------------------------------------------
// The character display and the hidden input.

TEST_F(TypingScreen, AKeystrokeRestylesOnlyWhatChanged) {
    auto s = open();
    QString big;
    for (int i = 0; i < 400; ++i) big += "line " + QString::number(i) + " of the big custom snippet\n";
    play(*s, big.trimmed());
    QTextDocument *doc = s->charDisplay()->view()->document();
    EXPECT_TRUE(doc->toPlainText().startsWith(QString("line 0 of the big custom snippet") + QChar(0x21B5) + "\nline 1"));
    QTest::keyClicks(s.get(), "lin");
    int touched = 0;
    QObject::connect(doc, &QTextDocument::contentsChange, [&](int, int removed, int added) { touched += qMax(removed, added); });
    QTest::keyClick(s.get(), Qt::Key_X);
    EXPECT_GT(touched, 0);
    EXPECT_LE(touched, 2);
    touched = 0;
    QTest::keyClick(s.get(), Qt::Key_Backspace);
    EXPECT_LE(touched, 2);
    // The wrong character was drawn red on red, the right one takes the accent.
    QTextCursor at(doc);
    at.setPosition(s->charDisplay()->documentPosition(2) + 1);
    EXPECT_EQ(at.charFormat().foreground().color(), s->state().accent());
}

TEST_F(TypingScreen, TheHiddenInputTypesAndIsCutToTheTarget) {
    auto s = open();
    play(*s, "abcdef");
    auto *hidden = s->hiddenInput();
    EXPECT_EQ(hidden->focusPolicy(), Qt::NoFocus);
    hidden->setPlainText("abx");
    EXPECT_EQ(s->state()._typed, "abx");
    EXPECT_TRUE(s->state()._started);
    hidden->setPlainText("abcdefgh");
    EXPECT_EQ(hidden->toPlainText(), "abcdef");
    EXPECT_EQ(s->state()._typed, "abx");
}

// Light and dark: waiting, running with wrong characters, the last seconds, the result and the
// dialog (by hand: WF_SCREENSHOT=/tmp/x.png).
TEST_F(TypingScreen, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString tone = dark ? "dark" : "light";
        auto s = open();
        auto &st = s->state();
        QTest::qWait(100);
        shotfolder::save(*s, "waiting-" + tone);
        const QString t = st.target();
        QTest::keyClicks(s.get(), t.left(12));
        QTest::keyClicks(s.get(), "zz");
        st._timeLeft = 18;
        st._updateStats();
        emit st.changed();
        QTest::qWait(200);
        shotfolder::save(*s, "running-" + tone);
        st._timeLeft = 4;
        emit st.changed();
        QTest::qWait(100);
        shotfolder::save(*s, "last-seconds-" + tone);
        st._finishGame();
        QTest::qWait(700);
        shotfolder::save(*s, "result-" + tone);
        QDialog *dialog = s->_showCustomSnippetDialog();
        dialog->findChild<QPlainTextEdit *>("typingDialogCode")->setPlainText("func main() {\n    fmt.Println(\"hi\")\n}");
        QTest::qWait(100);
        shotfolder::save(*dialog, "dialog-" + tone);
        dialog->reject();
    }
    AppTheme::apply(false);
}

} // namespace typing_speed_screen_test
