#include "presentation/screens/learning_hub/learning_hub_screen.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/route_stack.h"
#include "support/screenshot_folder.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace learning_hub_screen_test {

using learning::SupportedLanguage;
using View = LearningHubScreen::View;
using Crumb = LearningHubScreen::Crumb;

class LearningHubScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppTheme::apply(false);
        language = AppStrings::language();
        AppStrings::setLanguage("id");
    }
    void TearDown() override {
        _CopyBtn::setResetScheduler({});
        _CopyBtn::setResetDelay(_CopyBtn::kResetMs);
        AppStrings::setLanguage(language);
    }

    // The hub as the first page of a stack, as the desktop tab holds it.
    struct Host {
        std::unique_ptr<RouteStack> stack;
        LearningHubScreen *hub = nullptr;
    };
    static Host shown(std::function<void()> onBack = {}, int width = 1280) {
        Host h;
        h.hub = new LearningHubScreen(std::move(onBack));
        h.stack = std::make_unique<RouteStack>(h.hub);
        h.stack->resize(width, 860);
        h.stack->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(h.stack.get()));
        return h;
    }

    static void tap(QWidget *w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QCoreApplication::processEvents();
    }
    template <typename V> static V *body(LearningHubScreen &hub) { return qobject_cast<V *>(hub.body()); }

    static void submit(LearningHubScreen &hub, const QString &text) {
        auto *grid = body<_LevelGridView>(hub);
        ASSERT_NE(grid, nullptr);
        grid->searchField()->setFocus();
        grid->searchField()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(grid->searchField(), Qt::Key_Backspace);
        else
            QTest::keyClicks(grid->searchField(), text);
        QTest::keyClick(grid->searchField(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // One step of a path through the hub, written "what:argument".
    static void step(LearningHubScreen &hub, const QString &s) {
        const QString what = s.section(':', 0, 0), arg = s.section(':', 1);
        SCOPED_TRACE(s.toStdString());
        if (what == "level") {
            auto *grid = body<_LevelGridView>(hub);
            ASSERT_NE(grid, nullptr);
            tap(grid->levelCards().value(arg.toInt()));
        } else if (what == "concept") {
            auto *list = body<_ConceptListView>(hub);
            ASSERT_NE(list, nullptr);
            _ConceptCard *card = nullptr;
            for (_ConceptCard *c : list->cards())
                if (c->topic()->id == arg) card = c;
            tap(card);
        } else if (what == "lang" || what == "see") {
            QWidget *target = nullptr;
            if (auto *picker = body<_LanguagePickerView>(hub)) {
                for (_LangTile *t : picker->grid()->tiles())
                    if (learning::name(t->language()) == arg) target = t;
            } else if (auto *lesson = body<_TutorialView>(hub)) {
                for (const auto &[lang, chip] : lesson->otherLanguages())
                    if (learning::name(lang) == arg) target = chip;
            }
            tap(target);
        } else if (what == "back") {
            tap(hub.backButton());
        } else if (what == "crumb") {
            tap(hub.crumbLabels().value(arg.toInt()));
        } else if (what == "search") {
            submit(hub, arg);
        } else if (what == "hit") {
            auto *grid = body<_LevelGridView>(hub);
            ASSERT_NE(grid, nullptr);
            tap(grid->resultCards().value(arg.toInt()));
        } else {
            FAIL() << "unknown step";
        }
    }

    static QString lessonLang(LearningHubScreen &hub) {
        return hub.state()._lang ? learning::name(*hub.state()._lang) : QString();
    }

    QString language;
};

TEST_F(LearningHubScreenTest, NavigationReachesEveryViewAndBack) {
    const Crumb hubRoot{"Learning Hub", false}, hubLink{"Learning Hub", true};
    const struct Case {
        QStringList steps;
        View view;
        QList<Crumb> crumbs;
        QString lang = {};     // the lesson's language, when in a lesson
        int tiles = -1;        // picker tiles, when checked
        QString query = {};    // the submitted query afterwards
        int hits = -1;         // search cards, when checked
    } cases[] = {
        {{}, View::levelGrid, {hubRoot}},
        {{"level:1"}, View::conceptList, {hubLink, {"Pemula", false}}},
        {{"level:1", "concept:variabel"}, View::languagePicker, {hubLink, {"Pemula", true}, {"Variabel & Tipe Data", false}}, {}, 6},
        {{"level:1", "concept:variabel", "lang:go"},
         View::tutorial,
         {hubLink, {"Pemula", true}, {"Variabel & Tipe Data", true}, {"Go", false}},
         "go"},
        {{"level:1", "concept:variabel", "lang:go", "see:java"},
         View::tutorial,
         {hubLink, {"Pemula", true}, {"Variabel & Tipe Data", true}, {"Java", false}},
         "java"},
        // A concept in one language opens its lesson at once; back shows its one-tile picker.
        {{"level:0", "concept:flowchart"},
         View::tutorial,
         {hubLink, {"Pra-Pemrograman", true}, {"Flowchart & Algoritma", true}, {"General", false}},
         "general"},
        {{"level:0", "concept:flowchart", "back"},
         View::languagePicker,
         {hubLink, {"Pra-Pemrograman", true}, {"Flowchart & Algoritma", false}},
         {},
         1},
        {{"level:1", "concept:variabel", "lang:go", "back", "back"}, View::conceptList, {hubLink, {"Pemula", false}}},
        {{"level:1", "concept:variabel", "lang:go", "back", "back", "back"}, View::levelGrid, {hubRoot}},
        // Crumbs lead to their own view; the last one leads nowhere.
        {{"level:1", "concept:variabel", "lang:go", "crumb:0"}, View::levelGrid, {hubRoot}},
        {{"level:1", "concept:variabel", "lang:go", "crumb:1"}, View::conceptList, {hubLink, {"Pemula", false}}},
        {{"level:1", "concept:variabel", "lang:go", "crumb:2"},
         View::languagePicker,
         {hubLink, {"Pemula", true}, {"Variabel & Tipe Data", false}}},
        {{"level:1", "concept:variabel", "lang:go", "crumb:3"},
         View::tutorial,
         {hubLink, {"Pemula", true}, {"Variabel & Tipe Data", true}, {"Go", false}},
         "go"},
        {{"level:1", "crumb:1"}, View::conceptList, {hubLink, {"Pemula", false}}},
        // A hit opens inside its own level and clears the search.
        {{"search:git", "hit:0"},
         View::tutorial,
         {hubLink, {"Pra-Pemrograman", true}, {"Git — Dasar", true}, {"Bash/CLI", false}},
         "bash"},
        {{"search:sql", "hit:2"}, View::languagePicker, {hubLink, {"Lanjut", true}, {"ORM & Query Builder", false}}, {}, 4},
        {{"search:sql", "hit:2", "crumb:0"}, View::levelGrid, {hubRoot}, {}, -1, {}, 0},
        // Back from a level shows the grid with the same query and hits.
        {{"search:git", "level:2", "back"}, View::levelGrid, {hubRoot}, {}, -1, "git", 5},
        {{"search:git", "level:2", "crumb:0"}, View::levelGrid, {hubRoot}, {}, -1, "git", 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.steps.join(" ").toStdString());
        Host h = shown();
        for (const QString &s : c.steps) step(*h.hub, s);
        EXPECT_EQ(h.hub->view(), c.view);
        EXPECT_EQ(h.hub->crumbs(), c.crumbs);
        EXPECT_EQ(lessonLang(*h.hub), c.lang);
        if (c.tiles >= 0) {
            auto *picker = body<_LanguagePickerView>(*h.hub);
            ASSERT_NE(picker, nullptr);
            EXPECT_EQ(picker->grid()->tiles().size(), c.tiles);
        }
        EXPECT_EQ(h.hub->state()._query, c.query);
        if (auto *grid = body<_LevelGridView>(*h.hub)) {
            EXPECT_EQ(grid->searchField()->text(), c.query);
            if (c.hits >= 0) {
                EXPECT_EQ(grid->resultCards().size(), c.hits);
            }
        }
        // The hub never pushes a page.
        EXPECT_EQ(h.stack->depth(), 1);
    }
}

TEST_F(LearningHubScreenTest, CrumbsShowWhichOnesLeadSomewhere) {
    Host h = shown();
    for (const char *s : {"level:1", "concept:variabel", "lang:go"}) step(*h.hub, s);
    const QList<QLabel *> crumbs = h.hub->crumbLabels();
    ASSERT_EQ(crumbs.size(), 4);
    const QColor primary = AppTheme::colors().primary;
    for (int i = 0; i < crumbs.size(); ++i) {
        SCOPED_TRACE(i);
        const bool last = i == 3;
        EXPECT_EQ(crumbs[i]->font().underline(), !last);
        EXPECT_EQ(crumbs[i]->cursor().shape(), last ? Qt::ArrowCursor : Qt::PointingHandCursor);
        EXPECT_EQ(crumbs[i]->palette().color(QPalette::WindowText) == primary, last);
    }
    // A narrow bar cuts the crumbs with an ellipsis instead of widening the screen.
    h.stack->resize(280, 860);
    QCoreApplication::processEvents();
    EXPECT_LE(h.hub->width(), 280);
    bool cut = false;
    for (QLabel *l : crumbs) cut = cut || l->text().endsWith(QChar(0x2026));
    EXPECT_TRUE(cut);
}

TEST_F(LearningHubScreenTest, RootBackRunsOnBackClosesThePageOrDoesNothing) {
    enum class Where { withOnBack, pushedOnAPage, firstPage, noStack };
    const struct {
        Where where;
        int onBackRuns, backSignals, depthAfter;
    } cases[] = {
        {Where::withOnBack, 1, 0, 1},
        {Where::pushedOnAPage, 0, 1, 1},
        {Where::firstPage, 0, 0, 1},
        {Where::noStack, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.where));
        int runs = 0;
        std::function<void()> onBack;
        if (c.where == Where::withOnBack) onBack = [&runs] { ++runs; };
        auto *hub = new LearningHubScreen(onBack);
        QPointer<LearningHubScreen> alive(hub);
        std::unique_ptr<RouteStack> stack;
        std::unique_ptr<QWidget> lone;
        if (c.where == Where::pushedOnAPage) {
            stack = std::make_unique<RouteStack>(new QWidget);
            stack->push(hub);
        } else if (c.where == Where::noStack) {
            lone.reset(hub);
        } else {
            stack = std::make_unique<RouteStack>(hub);
        }
        QWidget *window = stack ? static_cast<QWidget *>(stack.get()) : hub;
        window->resize(900, 700);
        window->show();
        QSignalSpy signal(hub, &LearningHubScreen::backRequested);
        tap(hub->backButton());
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(runs, c.onBackRuns);
        EXPECT_EQ(signal.size(), c.backSignals);
        if (stack) {
            EXPECT_EQ(stack->depth(), c.depthAfter);
        }
        // Below the root the back control steps back instead, whatever the host.
        if (alive && alive->isVisible()) {
            step(*hub, "level:3");
            tap(hub->backButton());
            EXPECT_EQ(hub->view(), View::levelGrid);
            EXPECT_EQ(runs, c.onBackRuns);
        }
    }
}

TEST_F(LearningHubScreenTest, SearchListsHitsInCatalogueOrder) {
    using Hit = QPair<int, QString>;
    const QList<Hit> bashHits = {{0, "cli"},           {0, "git_dasar"}, {0, "git_branching"}, {0, "git_advanced"},
                                 {0, "git_kolaborasi"}, {0, "git_strategy"}, {3, "docker"},     {4, "kubernetes"},
                                 {5, "linux_admin"},    {5, "nginx"},     {5, "ssl_tls"}};
    const QList<Hit> gitHits = {{0, "git_dasar"}, {0, "git_branching"}, {0, "git_advanced"}, {0, "git_kolaborasi"}, {0, "git_strategy"}};
    const struct Case {
        QString query;
        QList<Hit> hits; // empty with total > 0: only counted
        int total;
        QString headline;
        std::optional<QStringList> litChips; // on every hit, when checked
        bool hint;
    } cases[] = {
        {"git", gitHits, 5, "5 hasil untuk \"git\"", QStringList{}, false},
        {" Git ", gitHits, 5, "5 hasil untuk \" Git \"", QStringList{}, false},
        {"BASH", bashHits, 11, "11 hasil untuk \"BASH\"", QStringList{"Bash/CLI"}, false},
        {"bash", bashHits, 11, "11 hasil untuk \"bash\"", QStringList{"Bash/CLI"}, false},
        {"cli", bashHits, 11, "11 hasil untuk \"cli\"", QStringList{"Bash/CLI"}, false},
        {"typescript", {}, 0, "Tidak ditemukan materi \"typescript\"", std::nullopt, true},
        {"sql", {{1, "sql_crud"}, {2, "orm"}, {3, "orm"}}, 3, "3 hasil untuk \"sql\"", QStringList{}, false},
        {"   ", {}, 63, "63 hasil untuk \"   \"", std::nullopt, false},
        {"zzz", {}, 0, "Tidak ditemukan materi \"zzz\"", std::nullopt, true},
    };
    Host h = shown();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        submit(*h.hub, c.query);
        auto *grid = body<_LevelGridView>(*h.hub);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(h.hub->state()._query, c.query); // as typed, untrimmed
        ASSERT_NE(grid->headline(), nullptr);
        EXPECT_EQ(grid->headline()->text(), c.headline);
        EXPECT_EQ(grid->hint() != nullptr, c.hint);
        if (grid->hint()) {
            EXPECT_EQ(grid->hint()->text(), "Coba kata kunci lain: git, docker, variabel, OOP, API...");
        }
        ASSERT_EQ(grid->resultCards().size(), c.total);
        QList<Hit> shown;
        for (_SearchResultCard *card : grid->resultCards())
            shown.append({card->hit().first->index, card->hit().second->id.toString()});
        if (!c.hits.isEmpty()) {
            EXPECT_EQ(shown, c.hits);
        }
        if (c.litChips) {
            for (_SearchResultCard *card : grid->resultCards()) {
                EXPECT_EQ(card->highlightedChips(), *c.litChips) << card->hit().second->id.toString().toStdString();
            }
        }
        EXPECT_EQ(grid->levelCards().size(), 6);
        EXPECT_NE(grid->clearButton(), nullptr);
    }
}

TEST_F(LearningHubScreenTest, ResultCardsNameTheirLevel) {
    Host h = shown();
    submit(*h.hub, "orm");
    auto *grid = body<_LevelGridView>(*h.hub);
    ASSERT_NE(grid, nullptr);
    QStringList chips;
    for (_SearchResultCard *card : grid->resultCards())
        if (card->hit().second->id == u"orm") chips << card->levelChip();
    EXPECT_EQ(chips, QStringList({"Level 2 — Menengah", "Level 3 — Lanjut"}));
    // Blanks match every entry, a concept in two levels once per level.
    EXPECT_EQ(_LevelGridView::_searchResults("  ").size(), 63);
    EXPECT_TRUE(_LevelGridView::_searchResults(QString()).isEmpty());
}

TEST_F(LearningHubScreenTest, SearchRunsOnSubmitOnly) {
    Host h = shown();
    auto grid = [&] { return body<_LevelGridView>(*h.hub); };
    h.stack->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.stack.get()));
    grid()->searchField()->setFocus();
    // Typed but not submitted: no block, no clear button.
    QTest::keyClicks(grid()->searchField(), "git");
    QCoreApplication::processEvents();
    EXPECT_EQ(grid()->headline(), nullptr);
    EXPECT_EQ(grid()->clearButton(), nullptr);
    QTest::keyClick(grid()->searchField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(grid()->resultCards().size(), 5);
    EXPECT_TRUE(grid()->searchField()->hasFocus());
    // Typing on keeps the old hits.
    QTest::keyClicks(grid()->searchField(), "zzz");
    QCoreApplication::processEvents();
    EXPECT_EQ(grid()->resultCards().size(), 5);
    EXPECT_EQ(grid()->headline()->text(), "5 hasil untuk \"git\"");
    EXPECT_EQ(grid()->searchField()->text(), "gitzzz");
    // The typed text survives a trip into a level and back.
    step(*h.hub, "level:0");
    step(*h.hub, "back");
    EXPECT_EQ(grid()->searchField()->text(), "gitzzz");
    EXPECT_EQ(grid()->resultCards().size(), 5);
    // An empty submit removes the block.
    submit(*h.hub, QString());
    EXPECT_EQ(grid()->headline(), nullptr);
    EXPECT_EQ(grid()->clearButton(), nullptr);
    EXPECT_TRUE(grid()->resultCards().isEmpty());
    // The clear button empties field and query.
    submit(*h.hub, "docker");
    ASSERT_NE(grid()->clearButton(), nullptr);
    EXPECT_TRUE(grid()->clearButton()->isVisible());
    tap(grid()->clearButton());
    EXPECT_EQ(h.hub->state()._query, QString());
    EXPECT_EQ(grid()->searchField()->text(), QString());
    EXPECT_EQ(grid()->headline(), nullptr);
}

TEST_F(LearningHubScreenTest, LevelCardsShowIndexTitleAndCount) {
    Host h = shown();
    auto *grid = body<_LevelGridView>(*h.hub);
    ASSERT_NE(grid, nullptr);
    const struct {
        const char *chip, *title, *count;
    } rows[] = {{"Level 0", "Pra-Pemrograman", "7"}, {"Level 1", "Pemula", "15"}, {"Level 2", "Menengah", "12"},
                {"Level 3", "Lanjut", "12"},         {"Level 4", "Expert", "9"},  {"Level 5", "Spesialisasi", "8"}};
    ASSERT_EQ(grid->levelCards().size(), 6);
    for (int i = 0; i < 6; ++i) {
        const QStringList t = grid->levelCards()[i]->texts();
        SCOPED_TRACE(t.join(" | ").toStdString());
        ASSERT_EQ(t.size(), 7);
        EXPECT_EQ(t[1], rows[i].chip);
        EXPECT_EQ(t[2], rows[i].title);
        EXPECT_EQ(t[5], rows[i].count);
        EXPECT_EQ(t[6], "konsep");
        EXPECT_FALSE(t[0].isEmpty()); // the emoji
    }
}

TEST_F(LearningHubScreenTest, HoverTintsCardsOnly) {
    Host h = shown();
    _LevelCard *card = body<_LevelGridView>(*h.hub)->levelCards().first();
    EXPECT_FALSE(card->hovered());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(card, &enter);
    EXPECT_TRUE(card->hovered());
    QTRY_COMPARE_WITH_TIMEOUT(card->hoverLevel(), 1.0, 2000);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(card, &leave);
    EXPECT_FALSE(card->hovered());
    QTRY_COMPARE_WITH_TIMEOUT(card->hoverLevel(), 0.0, 2000);
}

// A scheduler on a clock of the test's own: `advance` fires what is due, in order, and fires it
// even when its owner is gone (the button's own guard must hold then).
struct LearnFakeResets {
    struct Pending {
        qint64 due;
        int ms;
        std::function<void()> fire;
    };
    qint64 now = 0;
    QList<Pending> pending;
    QList<int> asked;
    void install() {
        _CopyBtn::setResetScheduler([this](QObject *, int ms, std::function<void()> fire) {
            asked << ms;
            pending.append({now + ms, ms, std::move(fire)});
        });
    }
    void advance(qint64 ms) {
        now += ms;
        while (!pending.isEmpty() && pending.first().due <= now) {
            auto fire = pending.takeFirst().fire;
            fire();
        }
    }
};

TEST_F(LearningHubScreenTest, CopyPutsTheCodeAndShowsTheCopiedLookForTwoSeconds) {
    LearnFakeResets resets;
    resets.install();
    Host h = shown();
    // A lesson whose example is a box-drawing diagram.
    for (const char *s : {"level:4", "concept:system_design"}) step(*h.hub, s);
    auto *lesson = body<_TutorialView>(*h.hub);
    ASSERT_NE(lesson, nullptr);
    _CopyBtn *copy = lesson->copyButton();
    const QString code = learning::learningLevels()[4].concepts[0]->content(SupportedLanguage::general)->codeExample.toString();
    ASSERT_TRUE(code.contains(QChar(0x250C))); // ┌
    EXPECT_EQ(lesson->codeLabel()->text(), code);
    EXPECT_EQ(copy->text(), "Salin");
    QGuiApplication::clipboard()->setText("old");

    tap(copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), code);
    EXPECT_TRUE(copy->copied());
    EXPECT_EQ(copy->text(), "Tersalin!");
    resets.advance(1000);
    tap(copy);
    EXPECT_TRUE(copy->copied());
    resets.advance(999);
    EXPECT_TRUE(copy->copied());
    resets.advance(1); // two seconds after the first tap
    EXPECT_FALSE(copy->copied());
    EXPECT_EQ(copy->text(), "Salin");
    resets.advance(1000); // the second tap's timer ends on the idle look
    EXPECT_FALSE(copy->copied());
    EXPECT_EQ(resets.asked, QList<int>({2000, 2000}));
    // The copied look turns green in its transition.
    tap(copy);
    QTRY_VERIFY_WITH_TIMEOUT(copy->styleSheet().contains("#10b981", Qt::CaseInsensitive), 2000);
}

TEST_F(LearningHubScreenTest, ATimerWhoseButtonIsGoneDoesNothing) {
    LearnFakeResets resets;
    resets.install();
    const struct {
        const char *how;
    } cases[] = {{"lesson left"}, {"screen closed"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        Host h = shown();
        for (const char *s : {"level:1", "concept:variabel", "lang:python"}) step(*h.hub, s);
        auto *lesson = body<_TutorialView>(*h.hub);
        ASSERT_NE(lesson, nullptr);
        tap(lesson->copyButton());
        ASSERT_EQ(resets.pending.size(), 1);
        if (QLatin1String(c.how) == QLatin1String("lesson left")) {
            step(*h.hub, "back");
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(h.hub->view(), View::languagePicker);
        } else {
            h.stack.reset();
        }
        resets.advance(5000);
        EXPECT_TRUE(resets.pending.isEmpty());
    }
}

TEST_F(LearningHubScreenTest, TheRealTimerEndsTheCopiedLook) {
    _CopyBtn::setResetDelay(40);
    Host h = shown();
    for (const char *s : {"level:0", "concept:flowchart"}) step(*h.hub, s);
    _CopyBtn *copy = body<_TutorialView>(*h.hub)->copyButton();
    tap(copy);
    EXPECT_TRUE(copy->copied());
    QTRY_VERIFY_WITH_TIMEOUT(!copy->copied(), 5000);
    // Leaving before the timer ends is harmless.
    tap(copy);
    step(*h.hub, "back");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(120);
    EXPECT_EQ(h.hub->view(), View::languagePicker);
}

TEST_F(LearningHubScreenTest, LessonShowsItsParts) {
    Host h = shown();
    for (const char *s : {"level:1", "concept:variabel", "lang:python"}) step(*h.hub, s);
    auto *lesson = body<_TutorialView>(*h.hub);
    ASSERT_NE(lesson, nullptr);
    const learning::ConceptContent *content = learning::learningLevels()[1].concepts[0]->content(SupportedLanguage::python);
    ASSERT_NE(content, nullptr);
    QStringList others;
    for (const auto &[lang, chip] : lesson->otherLanguages()) others << chip->text();
    EXPECT_EQ(others, QStringList({"JavaScript", "Dart", "Go", "PHP", "Java"}));
    QStringList points;
    for (QLabel *l : lesson->findChildren<QLabel *>("learnKeyPoint")) points << l->text();
    ASSERT_EQ(points.size(), int(content->keyPoints.size()));
    for (int i = 0; i < points.size(); ++i) EXPECT_EQ(points[i], "•  " + content->keyPoints[i].toString());
    auto *line = lesson->findChild<QLabel *>("learnLessonLine");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "Python · " + learning::learningLevels()[1].concepts[0]->subtitle.toString());
    auto *explanation = lesson->findChild<QLabel *>("learnExplanation");
    ASSERT_NE(explanation, nullptr);
    EXPECT_TRUE(explanation->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(lesson->codeLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(lesson->codeLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(QFontInfo(lesson->codeLabel()->font()).fixedPitch());
    // A one-language lesson has no "see in" row.
    for (const char *s : {"crumb:0", "level:0", "concept:flowchart"}) step(*h.hub, s);
    EXPECT_TRUE(body<_TutorialView>(*h.hub)->otherLanguages().isEmpty());
}

TEST_F(LearningHubScreenTest, LayoutFollowsTheWidth) {
    // The picker's tiles: two columns up to 600 pixels, three above.
    const struct {
        int width, columns;
    } widths[] = {{400, 2}, {600, 2}, {601, 3}, {900, 3}};
    for (const auto &w : widths) {
        SCOPED_TRACE(w.width);
        QList<_LangTile *> tiles;
        for (SupportedLanguage l : learning::learningLevels()[1].concepts[0]->availableLanguages()) tiles << new _LangTile(l, [] {});
        _LangGrid grid(tiles);
        grid.resize(w.width, 400);
        grid.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(grid.columns(), w.columns);
        EXPECT_EQ(tiles[w.columns]->y() > tiles[0]->y(), true);
        EXPECT_EQ(tiles[w.columns - 1]->y(), tiles[0]->y());
    }
    // The search field is 400 wide, or what a narrow view leaves.
    for (int width : {1280, 300}) {
        SCOPED_TRACE(width);
        Host h = shown({}, width);
        QCoreApplication::processEvents();
        auto *grid = body<_LevelGridView>(*h.hub);
        QLineEdit *field = grid->searchField();
        QWidget *viewport = grid->findChild<QScrollArea *>()->viewport();
        const int room = viewport->width() - 2 * _LevelGridView::kPadding;
        EXPECT_EQ(field->width(), std::min(400, room));
        const QRect inView(field->mapTo(viewport, QPoint(0, 0)), field->size());
        EXPECT_TRUE(viewport->rect().contains(inView)) << inView.x() << "," << inView.width();
        EXPECT_LE(h.hub->width(), width);
    }
}

TEST_F(LearningHubScreenTest, StringTableInBothLanguages) {
    const struct {
        const char *key, *id, *en;
    } rows[] = {
        {"learn_title", "Learning Hub", "Learning Hub"},
        {"learn_subtitle", "Pilih level, lalu konsep, lalu bahasa pemrograman", "Pick a level, then concept, then programming language"},
        {"learn_search_hint", "Cari materi... ketik lalu tekan Enter", "Search topics... type and press Enter"},
        {"learn_concepts", "konsep", "concepts"},
        {"learn_pick_concept", "PILIH KONSEP", "PICK CONCEPT"},
        {"learn_pick_lang", "PILIH BAHASA PEMROGRAMAN", "PICK PROGRAMMING LANGUAGE"},
        {"learn_see_in", "Lihat di:", "View in:"},
        {"learn_key_points", "POIN PENTING", "KEY POINTS"},
        {"learn_explanation", "PENJELASAN", "EXPLANATION"},
        {"learn_code_example", "CONTOH KODE", "CODE EXAMPLE"},
        {"learn_copy", "Salin", "Copy"},
        {"learn_copied", "Tersalin!", "Copied!"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.key);
        AppStrings::setLanguage("id");
        EXPECT_EQ(AppStrings::of(r.key), QString::fromUtf8(r.id));
        AppStrings::setLanguage("en");
        EXPECT_EQ(AppStrings::of(r.key), QString::fromUtf8(r.en));
    }
    // The screen reads them on each rebuild: a new language shows at once.
    Host h = shown();
    AppStrings::setLanguage("en");
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(h.hub, &change);
    EXPECT_EQ(body<_LevelGridView>(*h.hub)->searchField()->placeholderText(), "Search topics... type and press Enter");
}

TEST_F(LearningHubScreenTest, EveryHostGetsTheHub) {
    const struct {
        ToolScreenContext::Host host;
        bool withHome, backGoesHome;
    } cases[] = {
        {ToolScreenContext::Host::desktopTab, true, true},
        {ToolScreenContext::Host::page, false, false},
        {ToolScreenContext::Host::compact, false, false},
        {ToolScreenContext::Host::narrowTab, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.host));
        int home = 0;
        ToolScreenContext ctx;
        ctx.host = c.host;
        if (c.withHome) ctx.showHome = [&home] { ++home; };
        std::unique_ptr<QWidget> screen(ToolScreens::create("learning", ctx));
        auto *hub = qobject_cast<LearningHubScreen *>(screen.get());
        ASSERT_NE(hub, nullptr);
        hub->resize(900, 700);
        hub->show();
        EXPECT_EQ(hub->view(), View::levelGrid);
        EXPECT_TRUE(hub->state()._query.isEmpty());
        tap(hub->backButton());
        EXPECT_EQ(home, c.backGoesHome ? 1 : 0);
    }
}

// Light and dark, wide and narrow (WF_SCREENSHOT=/tmp/x.png).
TEST_F(LearningHubScreenTest, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    shotfolder::eachLook({1280, 420}, [&](int width, const QString &suffix) {
        const struct {
            const char *name;
            QStringList steps;
        } shots[] = {
            {"grid-search", {"search:bash"}},
            {"grid-notfound", {"search:zzz"}},
            {"concepts", {"level:1"}},
            {"picker", {"level:1", "concept:variabel"}},
            {"lesson-diagram", {"level:4", "concept:system_design"}},
            {"lesson-six", {"level:1", "concept:variabel", "lang:python"}},
        };
        for (const auto &s : shots) {
            Host h = shown({}, width);
            for (const QString &st : s.steps) step(*h.hub, st);
            QTest::qWait(50);
            shotfolder::save(*h.stack, QString("learning-%1-%2").arg(s.name, suffix));
        }
    });
}

} // namespace learning_hub_screen_test
