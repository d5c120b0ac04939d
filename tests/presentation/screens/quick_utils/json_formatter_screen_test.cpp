#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <deque>

#include "core/theme/app_theme.h"
#include "domain/services/quick_utils/saved_json.h"
#include "platform/preferences.h"
#include "presentation/screens/quick_utils/json_formatter_screen.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/filter_chip.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "support/dialogs.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"
#include "support/time_zone_for_test.h"

namespace json_formatter_screen_test {

using namespace QuickUtils;

namespace {

// Answers the screen's questions from a script, in order; records what was asked.
struct ScriptedDialogs : JsonFormatterDialogs {
    std::deque<std::optional<QString>> names;
    std::deque<bool> deletes;
    QStringList asked;
    void askName(QWidget *, const QString &title, const QString &, const QString &initial,
                 std::function<void(std::optional<QString>)> done) override {
        asked << title + ": " + initial;
        std::optional<QString> answer = names.empty() ? std::nullopt : names.front();
        if (!names.empty()) names.pop_front();
        done(answer ? std::optional<QString>(answer->trimmed()) : std::nullopt);
    }
    void confirmDelete(QWidget *, const QString &name, std::function<void(bool)> done) override {
        asked << "delete: " + name;
        const bool yes = !deletes.empty() && deletes.front();
        if (!deletes.empty()) deletes.pop_front();
        done(yes);
    }
};

constexpr qint64 kNowUs = 1741053907LL * 1000000; // 2025-03-04 09:05:07 in Jakarta

class JsonFormatterTest : public testenv::PreferencesTest {
protected:
    std::unique_ptr<JsonFormatterScreen> screen;
    ScriptedDialogs *dialogs = nullptr;
    qint64 now = kNowUs;

    void open(bool embedded = false) {
        auto d = std::make_unique<ScriptedDialogs>();
        dialogs = d.get();
        screen = std::make_unique<JsonFormatterScreen>(embedded, nullptr, std::move(d));
        screen->setClock([this] { return now; });
        screen->resize(1000, 700);
        screen->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->loading(); }, 10000));
    }
    void type(const QString &text) { screen->findChild<QPlainTextEdit *>("jsonfmtInput")->setPlainText(text); }
    QString input() { return screen->findChild<QPlainTextEdit *>("jsonfmtInput")->toPlainText(); }
    QStringList savedNames() const {
        QStringList out;
        for (const auto &s : screen->saved()) out << s.name;
        return out;
    }
    QList<QWidget *> listRows() const {
        QList<QWidget *> rows;
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == "jsonfmtSavedRow" && w->isVisible() && !Kit::isDiscarded(w, nullptr)) rows << w;
        return rows;
    }
    // Closes the screen with whatever it holds: nothing may be asked of a test without a window.
    void TearDown() override {
        if (screen) screen->discardUnsavedChanges();
        screen.reset();
        testenv::PreferencesTest::TearDown();
    }
};

} // namespace

TEST_F(JsonFormatterTest, FormatsAsTheUserTypesAndSwitchesModes) {
    open();
    auto *stack = screen->findChild<QStackedWidget *>("jsonfmtOutputStack");
    EXPECT_EQ(stack->currentWidget()->objectName(), "jsonfmtWaiting");
    type(" \n ");
    EXPECT_TRUE(screen->output().isEmpty());
    EXPECT_TRUE(screen->errorText().isEmpty());
    EXPECT_EQ(stack->currentWidget()->objectName(), "jsonfmtWaiting");
    type(R"({"b":1,"a":[1,2,{}]})");
    EXPECT_EQ(screen->output(), "{\n  \"b\": 1,\n  \"a\": [\n    1,\n    2,\n    {}\n  ]\n}");
    screen->findChild<_FilterChip *>("jsonfmtMinify")->click();
    EXPECT_EQ(screen->output(), R"({"b":1,"a":[1,2,{}]})");
    EXPECT_TRUE(screen->findChild<_FilterChip *>("jsonfmtMinify")->selected());
    EXPECT_FALSE(screen->findChild<_FilterChip *>("jsonfmtBeautify")->selected());

    // Invalid input keeps the error view across mode changes; Copy does nothing then.
    QGuiApplication::clipboard()->setText("before");
    type("\n\n  {\"a\": x}");
    EXPECT_EQ(stack->currentWidget()->objectName(), "jsonfmtErrorView");
    EXPECT_TRUE(screen->output().isEmpty());
    EXPECT_TRUE(screen->errorText().startsWith("unexpected character at line 1, character 7")) << screen->errorText().toStdString();
    screen->findChild<_FilterChip *>("jsonfmtBeautify")->click();
    EXPECT_EQ(stack->currentWidget()->objectName(), "jsonfmtErrorView");
    screen->findChild<QPushButton *>("jsonfmtCopy")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

    // Paste replaces the whole input; Clear empties it and both results.
    QGuiApplication::clipboard()->setText("[true]");
    screen->findChild<QPushButton *>("jsonfmtPaste")->click();
    EXPECT_EQ(input(), "[true]");
    EXPECT_EQ(screen->output(), "[\n  true\n]");
    screen->findChild<QPushButton *>("jsonfmtCopy")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "[\n  true\n]");
    screen->findChild<QPushButton *>("jsonfmtClear")->click();
    EXPECT_TRUE(input().isEmpty());
    EXPECT_TRUE(screen->output().isEmpty() && screen->errorText().isEmpty());
}

TEST_F(JsonFormatterTest, LargeInputsFormatOnAWorkerAfterAPause) {
    open();
    QSignalSpy done(screen.get(), &JsonFormatterScreen::formatted);
    QString big = "[";
    while (big.size() <= JsonFormatterScreen::kWorkerFrom) big += "1234567890,\n";
    big += "0]";
    type(big);
    EXPECT_EQ(done.count(), 0); // nothing yet: the pause has not passed
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, 15000));
    EXPECT_TRUE(screen->output().startsWith("[\n  1234567890,"));
}

TEST_F(JsonFormatterTest, LayoutIsSideBySideAboveSevenHundred) {
    open();
    for (const auto &[width, beside] : {std::pair{700, false}, std::pair{701, true}, std::pair{1280, true}, std::pair{400, false}}) {
        screen->resize(width, 600);
        QTest::qWait(10);
        EXPECT_EQ(screen->sideBySide(), beside) << width;
    }
}

TEST_F(JsonFormatterTest, EmbeddedKeepsTheAppBarWithoutBack) {
    open(true);
    EXPECT_TRUE(screen->findChild<QLabel *>("jsonfmtTitle")->isVisible());
    EXPECT_EQ(screen->findChild<QLabel *>("jsonfmtTitle")->text(), "JSON Formatter & Validator");
    EXPECT_TRUE(screen->findChild<QPushButton *>("jsonfmtSavedButton")->isVisible());
    EXPECT_FALSE(screen->findChild<QToolButton *>("jsonfmtBack")->isVisible());
    screen.reset();
    open(false);
    EXPECT_TRUE(screen->findChild<QToolButton *>("jsonfmtBack")->isVisible());
    std::unique_ptr<QWidget> fromShell(ToolScreens::create("json", {}));
    EXPECT_TRUE(qobject_cast<JsonFormatterScreen *>(fromShell.get()));
}

TEST_F(JsonFormatterTest, StoredTextsLoadOrLeaveAnEmptyListWithTheTextKept) {
    TimeZoneForTest zone("Asia/Jakarta");
    const char *record = R"({"id":"1","name":"%1","content":"{}","createdAt":"2025-03-04T09:05:07.000","updatedAt":"%2"})";
    auto one = [&](const char *name, const char *updated) { return QString::fromLatin1(record).arg(name, updated); };
    const struct {
        const char *label;
        std::optional<QString> stored;
        QStringList names;
        bool kept; // the stored text went to the backup entry
    } rows[] = {
        {"missing", std::nullopt, {}, false},
        {"empty", QString(), {}, false},
        {"empty array", "[]", {}, false},
        {"no updatedAt", R"([{"id":"1","name":"a","content":"{}","createdAt":"2025-03-04T09:05:07"}])", {}, true},
        {"not JSON", "[{", {}, true},
        {"zone designator", "[" + one("z", "2025-03-04T02:05:07Z") + "]", {"z"}, false},
        {"blank for T", "[" + one("b", "2025-03-04 09:05:07.000") + "]", {"b"}, false},
        {"3 and 6 digits, newest first", "[" + one("three", "2025-03-04T09:05:07.123") + "," + one("six", "2025-03-04T09:05:07.123456") + "]",
         {"six", "three"}, false},
    };
    for (const auto &row : rows) {
        Preferences::instance().remove(kSavedJsonKey);
        Preferences::instance().remove(QString::fromLatin1(kSavedJsonKey) + "_unreadable_backup");
        if (row.stored) Preferences::instance().setString(kSavedJsonKey, *row.stored);
        open();
        EXPECT_EQ(savedNames(), row.names) << row.label;
        const auto backup = Preferences::instance().getString(QString::fromLatin1(kSavedJsonKey) + "_unreadable_backup");
        EXPECT_EQ(backup.has_value(), row.kept) << row.label;
        if (row.kept) {
            EXPECT_EQ(*backup, *row.stored) << row.label;
        }
        screen.reset();
    }
}

TEST_F(JsonFormatterTest, SaveRenameAndDeleteWithScriptedDialogs) {
    TimeZoneForTest zone("Asia/Jakarta");
    open();
    // Nothing to save from blanks; a blank name saves nothing.
    type("  \n");
    screen->findChild<QPushButton *>("jsonfmtSave")->click();
    EXPECT_TRUE(dialogs->asked.isEmpty());
    type(" {\"a\":1} ");
    dialogs->names = {QString("   ")};
    screen->findChild<QPushButton *>("jsonfmtSave")->click();
    EXPECT_EQ(dialogs->asked.last(), "Save to Local: Snippet 2025-03-04 09:05");
    EXPECT_TRUE(screen->saved().isEmpty());

    dialogs->names = {QString("first")};
    screen->findChild<QPushButton *>("jsonfmtSave")->click();
    now += 1'000'001;
    type("[2]");
    dialogs->names = {QString("second")};
    screen->findChild<QPushButton *>("jsonfmtSave")->click();
    EXPECT_EQ(savedNames(), (QStringList{"second", "first"}));
    EXPECT_EQ(screen->saved().last().content, "{\"a\":1}");
    EXPECT_EQ(screen->saved().last().id, QString::number(kNowUs));
    EXPECT_EQ(screen->findChild<QLabel *>("jsonfmtSavedBadge")->text(), "2");

    // Rename keeps id, content and createdAt and moves the record to the top.
    const SavedJson first = screen->saved().last();
    now += 5'000'000;
    dialogs->names = {QString("renamed")};
    screen->doRename(first);
    EXPECT_EQ(savedNames(), (QStringList{"renamed", "second"}));
    const SavedJson renamed = screen->saved().first();
    EXPECT_EQ(renamed.id, first.id);
    EXPECT_EQ(renamed.content, first.content);
    EXPECT_EQ(renamed.createdAtUs, first.createdAtUs);
    EXPECT_EQ(renamed.updatedAtUs, now);

    // Only a yes deletes.
    dialogs->deletes = {false, true};
    screen->doDelete(renamed);
    EXPECT_EQ(savedNames().size(), 2);
    screen->doDelete(renamed);
    EXPECT_EQ(savedNames(), (QStringList{"second"}));

    // The list survives a restart, microseconds included.
    const QList<SavedJson> before = screen->saved();
    screen.reset();
    open();
    EXPECT_EQ(screen->saved(), before);
}

TEST_F(JsonFormatterTest, TheListDialogShowsRowsAndLoadsOne) {
    TimeZoneForTest zone("Asia/Jakarta");
    open();
    screen->findChild<QPushButton *>("jsonfmtSavedButton")->click();
    auto findNoSaved = [] {
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == "jsonfmtNoSaved" && w->isVisible()) return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(findNoSaved, 5000));
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == "jsonfmtSavedClose" && w->isVisible()) qobject_cast<QPushButton *>(w)->click();

    type(QString(81, 'x'));
    dialogs->names = {QString("long")};
    screen->findChild<QPushButton *>("jsonfmtSave")->click();
    screen->findChild<QPushButton *>("jsonfmtSavedButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listRows().size() == 1; }, 5000));
    auto *preview = static_cast<ElidedLabel *>(listRows().first()->findChild<QLabel *>("jsonfmtSavedPreview"));
    EXPECT_EQ(preview->fullText(), QString(80, 'x') + "…");
    EXPECT_EQ(listRows().first()->findChild<QLabel *>("jsonfmtSavedTime")->text(), "Just now");
    type("{}");
    QTest::mouseClick(listRows().first(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(input(), QString(81, 'x'));
    EXPECT_TRUE(QTest::qWaitFor([&] { return listRows().isEmpty(); }, 5000));
}

TEST_F(JsonFormatterTest, FormatTimeFollowsTheClock) {
    TimeZoneForTest zone("Asia/Jakarta");
    open();
    constexpr qint64 s = 1'000'000;
    const struct {
        qint64 ago;
        const char *text;
    } rows[] = {{59 * s, "Just now"}, {60 * s, "1m ago"}, {(23 * 3600 + 59 * 60) * s, "23h ago"},
                {(6 * 86400 + 23 * 3600) * s, "6d ago"}, {7 * 86400 * s, "25/2/2025"}, {-10 * s, "Just now"}};
    for (const auto &row : rows) EXPECT_EQ(screen->_formatTime(now - row.ago), row.text) << row.ago;
}

TEST_F(JsonFormatterTest, TheListButtonWaitsForTheRead) {
    auto d = std::make_unique<ScriptedDialogs>();
    JsonFormatterScreen fresh(false, nullptr, std::move(d));
    // The read finishes on a later turn of the event loop: until then the button is off.
    EXPECT_TRUE(fresh.loading());
    EXPECT_FALSE(fresh.findChild<QPushButton *>("jsonfmtSavedButton")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fresh.loading(); }, 10000));
    EXPECT_TRUE(fresh.findChild<QPushButton *>("jsonfmtSavedButton")->isEnabled());
    EXPECT_FALSE(fresh.findChild<QLabel *>("jsonfmtSavedBadge")->isVisibleTo(&fresh));
}

TEST_F(JsonFormatterTest, LeavingWithUnsavedInputAsksAndKeepingSavesIt) {
    open();
    type("{\"pending\":true}");
    EXPECT_TRUE(screen->hasUnsavedChanges());
    QSignalSpy back(screen.get(), &JsonFormatterScreen::backRequested);
    screen->findChild<QToolButton *>("jsonfmtBack")->click();
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedDiscard", 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return back.count() == 1; }, 5000));
    EXPECT_FALSE(screen->hasUnsavedChanges());

    type("[\"keep me\"]");
    EXPECT_TRUE(screen->hasUnsavedChanges());
    QFuture<bool> kept = screen->saveUnsavedChanges();
    ASSERT_TRUE(QTest::qWaitFor([&] { return kept.isFinished(); }, 10000));
    EXPECT_TRUE(kept.result());
    EXPECT_FALSE(screen->hasUnsavedChanges());
    EXPECT_EQ(screen->saved().first().content, "[\"keep me\"]");
}

// By hand: WF_SCREENSHOT=/tmp/x.png gives both forms in both themes.
TEST_F(JsonFormatterTest, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString tone = dark ? "dark" : "light";
        for (const bool embedded : {false, true}) {
            open(embedded);
            screen->resize(1280, 860);
            dialogs->names = {QString("orders")};
            type(R"({"id": 7, "items": [{"sku": "A-1", "qty": 2}, {"sku": "B-9", "qty": 1}], "note": "caf\u00e9"})");
            screen->findChild<QPushButton *>("jsonfmtSave")->click();
            QTest::qWait(100);
            shotfolder::save(*screen, QStringLiteral("json-%1-%2").arg(embedded ? "embedded" : "page", tone));
            type("{\"a\": [1, 2,, 3]}");
            screen->resize(700, 860);
            QTest::qWait(100);
            shotfolder::save(*screen, QStringLiteral("json-error-stacked-%1-%2").arg(embedded ? "embedded" : "page", tone));
            screen->findChild<QPushButton *>("jsonfmtSavedButton")->click();
            QTest::qWait(300);
            shotfolder::save(*screen->window(), QStringLiteral("json-list-%1-%2").arg(embedded ? "embedded" : "page", tone));
            for (QWidget *w : QApplication::allWidgets())
                if (w->objectName() == "jsonfmtSavedClose" && w->isVisible()) qobject_cast<QPushButton *>(w)->click();
            screen->discardUnsavedChanges();
            screen.reset();
            Preferences::instance().remove(kSavedJsonKey);
        }
    }
    AppTheme::apply(false);
}

} // namespace json_formatter_screen_test
