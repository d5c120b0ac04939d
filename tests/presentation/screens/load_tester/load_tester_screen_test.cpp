// The load tester screen over a real state: layouts, the rail and header, the scope, Back and
// Stop during runs against the harness's httpbin, the editor's reorder and delete rules driven
// through drop events on the real cards, the number rows, the report panel and closing the tab
// with edits pending.
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QDropEvent>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "domain/services/load_tester/load_test_http_client.h"
#include "presentation/screens/load_tester/load_tester_dialogs.h"
#include "presentation/screens/load_tester/load_tester_editor.h"
#include "presentation/screens/load_tester/load_tester_report.h"
#include "presentation/screens/load_tester/load_tester_screen.h"
#include "presentation/screens/load_tester/load_tester_screen_state.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/test_env.h"

namespace load_tester_screen_test {

using namespace loadtest;
using testawait::await;

namespace {

struct RecordingDialogs : LoadTesterDialogs {
    int reports = 0, exports = 0, imports = 0;
    void _showReportExport(QWidget *, const std::shared_ptr<LoadTesterScreenState> &, std::shared_ptr<const RunReport>) override {
        ++reports;
    }
    void _showExport(QWidget *, const std::shared_ptr<LoadTesterScreenState> &) override { ++exports; }
    void _showImport(QWidget *, const std::shared_ptr<LoadTesterScreenState> &) override { ++imports; }
};

ProjectPtr appOf(const QString &name, const QList<QStringList> &groups) {
    auto p = std::make_shared<Project>(name);
    int g = 0;
    for (const auto &steps : groups) {
        auto group = std::make_shared<Group>(QStringLiteral("G%1").arg(++g));
        for (const auto &s : steps) group->steps << std::make_shared<Step>(s);
        p->groups << group;
    }
    return p;
}

QStringList names(const QList<StepPtr> &steps) {
    QStringList out;
    for (const auto &s : steps) out << s->name.text();
    return out;
}

class LoadTesterScreenTest : public testenv::KeyFilesTest {
protected:
    void SetUp() override {
        testenv::KeyFilesTest::SetUp();
        AppTheme::apply(false);
    }
    void TearDown() override {
        screen.reset();
        HttpClient::runDefaults() = HttpClient::Options{};
    }
    // A shown screen over the given apps (none: the loading view).
    LoadTesterScreen *open(QList<ProjectPtr> apps, int width = 1280) {
        state = LoadTesterScreenState::create();
        state->_projects = std::move(apps);
        auto d = std::make_unique<RecordingDialogs>();
        dialogs = d.get();
        LoadTesterScreenOptions o;
        o.state = state;
        o.dialogs = std::move(d);
        o.load = false;
        o.clock = [this] { return now; };
        screen = std::make_unique<LoadTesterScreen>(std::move(o));
        screen->resize(width, 860);
        screen->show();
        QCoreApplication::processEvents();
        return screen.get();
    }
    template <typename T> T *find(const char *name) const { return screen->findChild<T *>(QString::fromLatin1(name)); }
    bool shown(const char *name) const {
        auto *w = find<QWidget>(name);
        return w && w->isVisibleTo(screen.get());
    }
    std::optional<QString> httpbin() {
        const auto server = testenv::server("HTTPBIN");
        if (!server) return std::nullopt;
        return QString("http://%1:%2").arg(server->host).arg(server->port);
    }
    void drop(QWidget *target, const QString &mime, const QByteArray &payload, QWidget *at, bool below) {
        QCoreApplication::processEvents(); // the cards' geometry after the last rebuild
        QMimeData data;
        data.setData(mime, payload);
        const QPoint p = at->mapTo(target, QPoint(at->width() / 2, below ? at->height() - 2 : 2));
        QDragEnterEvent enter(p, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent dropped(QPointF(p), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        QCoreApplication::processEvents();
    }

    std::shared_ptr<LoadTesterScreenState> state;
    std::unique_ptr<LoadTesterScreen> screen;
    RecordingDialogs *dialogs = nullptr;
    QDateTime now = QDateTime::currentDateTime();
};

} // namespace

TEST_F(LoadTesterScreenTest, LoadingViewAndLayoutSwitch) {
    open({});
    EXPECT_TRUE(shown("loadTesterLoading"));
    EXPECT_FALSE(shown("loadTesterAppBar"));
    EXPECT_FALSE(shown("loadTesterRail"));
    state->_projects = {appOf("A", {{"s"}})};
    state->requestRedraw();
    EXPECT_FALSE(shown("loadTesterLoading"));
    EXPECT_TRUE(shown("loadTesterAppBar"));
    struct Case {
        int width;
        bool rail;
    } cases[] = {{760, true}, {759, false}, {1280, true}};
    for (const auto &c : cases) {
        screen->resize(c.width, 860);
        QCoreApplication::processEvents();
        EXPECT_EQ(shown("loadTesterRail"), c.rail) << c.width;
        EXPECT_EQ(shown("loadTesterChipBar"), !c.rail) << c.width;
        if (c.rail) {
            EXPECT_EQ(find<QWidget>("loadTesterRail")->width(), 210);
        }
    }
    // The home shell's tool id builds this screen.
    std::unique_ptr<QWidget> fromShell(ToolScreens::create("load_test", {}));
    EXPECT_TRUE(qobject_cast<LoadTesterScreen *>(fromShell.get()));
    // The app bar's buttons reach the exchange dialogs.
    find<QPushButton>("loadTesterImport")->click();
    find<QPushButton>("loadTesterExport")->click();
    EXPECT_EQ(dialogs->imports, 1);
    EXPECT_EQ(dialogs->exports, 1);
    EXPECT_EQ(find<QPushButton>("loadTesterImport")->toolTip(), "Import from Postman");
}

TEST_F(LoadTesterScreenTest, RailHeaderDeleteAndScope) {
    open({appOf("One", {{"a"}})});
    EXPECT_FALSE(shown("deleteApp"));
    auto *scope = find<QComboBox>("scopeChoice");
    for (int i = 0; i < scope->count(); ++i) EXPECT_NE(scope->itemData(i).toString(), "all");

    state->_projects << appOf("Two", {{"a", "b"}, {}, {"c", "d", "e"}}) << appOf("Three", {{"x"}});
    state->_selected = 2;
    state->requestRedraw();
    EXPECT_TRUE(shown("deleteApp"));
    EXPECT_EQ(scope->itemData(scope->count() - 1).toString(), "all");
    EXPECT_EQ(scope->itemText(scope->count() - 1), "All apps (3)");

    // A cleared name: the rail reads App 3, the header shows its hint.
    auto *name = find<QLineEdit>("appName");
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Delete);
    auto *model = find<QListView>("railList")->model();
    EXPECT_EQ(model->index(2, 0).data().toString(), "App 3");
    EXPECT_EQ(name->placeholderText(), "App name");
    EXPECT_EQ(model->index(1, 0).data(Qt::UserRole).toString(), "5");
    EXPECT_EQ(find<QLabel>("railCount")->text(), "3");

    // The scope follows the selected app: the second group of an app with one group is the app.
    state->_selected = 1;
    state->_scope = "feature:1";
    state->requestRedraw();
    EXPECT_EQ(screen->runButtonText(), "Run — Feature G2");
    state->_selected = 2;
    state->requestRedraw();
    EXPECT_EQ(screen->runButtonText(), "Run — This app");
    EXPECT_EQ(scope->currentData().toString(), "app");

    // Deleting the last app on one press selects the new last one.
    find<QPushButton>("deleteApp")->click();
    EXPECT_EQ(state->_projects.size(), 2);
    EXPECT_EQ(state->_selected, 1);
    EXPECT_EQ(name->text(), "Two");
}

TEST_F(LoadTesterScreenTest, ReorderByDropsOnTheCards) {
    open({appOf("A", {{"A", "B", "C"}, {"x"}, {"y"}})});
    auto *list = screen->groupList();
    auto group = state->_projects[0]->groups[0];
    group->expanded = true;
    state->requestRedraw();
    auto *card = list->cards()[0];
    const auto abc = group->steps;
    const auto stepPayload = [&](int from) { return QByteArray::number(quintptr(group.get())) + ':' + QByteArray::number(from); };
    const auto numbers = [&] {
        QStringList out;
        for (auto *s : card->stepCards()) out << s->findChild<QLabel *>("stepNumber")->text();
        return out;
    };

    struct Case {
        const char *what;
        int from;
        int onCard;
        bool below;
        bool running;
        QStringList expected;
    } cases[] = {
        {"A below C", 0, 2, true, false, {"B", "C", "A"}},
        {"C above A", 2, 0, false, false, {"C", "A", "B"}},
        {"a drop while running", 0, 2, true, true, {"A", "B", "C"}},
    };
    for (const auto &c : cases) {
        group->steps = abc;
        state->requestRedraw();
        state->_running = c.running;
        drop(card->stepList(), LoadTesterEditor::kStepMime, stepPayload(c.from), card->stepCards()[c.onCard], c.below);
        state->_running = false;
        state->requestRedraw();
        EXPECT_EQ(names(group->steps), c.expected) << c.what;
        EXPECT_EQ(numbers(), (QStringList{"1", "2", "3"})) << c.what;
    }

    // A moved card keeps its field's text and cursor: C above A again, with A's URL being edited.
    group->steps = abc;
    state->requestRedraw();
    auto *urlOfA = card->stepCards()[0]->findChild<QLineEdit *>("stepUrl");
    urlOfA->setFocus();
    QTest::keyClicks(urlOfA, "http://h/abc");
    urlOfA->setCursorPosition(3);
    drop(card->stepList(), LoadTesterEditor::kStepMime, stepPayload(2), card->stepCards()[0], false);
    EXPECT_EQ(names(group->steps), (QStringList{"C", "A", "B"}));
    EXPECT_EQ(card->stepCards()[1]->findChild<QLineEdit *>("stepUrl"), urlOfA) << "the card of A moved with its record";
    EXPECT_EQ(urlOfA->text(), "http://h/abc");
    EXPECT_EQ(urlOfA->cursorPosition(), 3);
    EXPECT_EQ(abc[0]->url.text(), "http://h/abc");

    // A step from another group is refused.
    drop(card->stepList(), LoadTesterEditor::kStepMime, QByteArray::number(quintptr(state->_projects[0]->groups[1].get())) + ":0",
         card->stepCards()[0], false);
    EXPECT_EQ(names(group->steps), (QStringList{"C", "A", "B"}));

    // Groups: a move resets a "feature:" scope to the app.
    state->_scope = "feature:1";
    auto groups = list->cards();
    drop(list, LoadTesterEditor::kGroupMime, "0", groups[2], true);
    EXPECT_EQ(state->_projects[0]->groups[2], group);
    EXPECT_EQ(state->_scope, "app");
    EXPECT_EQ(list->cards()[2], card) << "the group card moved, not rebuilt";
}

TEST_F(LoadTesterScreenTest, AddDeleteAndTheRunningSet) {
    open({appOf("A", {{}})});
    auto *list = screen->groupList();
    auto *only = list->cards()[0];
    EXPECT_FALSE(only->findChild<QPushButton *>("groupDelete")->isVisibleTo(only)) << "the only group has no delete";
    // Add request on a closed empty group opens it with an expanded Step 1.
    ASSERT_FALSE(state->_projects[0]->groups[0]->expanded);
    only->findChild<QPushButton *>("groupAddRequest")->click();
    const auto g = state->_projects[0]->groups[0];
    EXPECT_TRUE(g->expanded);
    ASSERT_EQ(g->steps.size(), 1);
    EXPECT_EQ(g->steps[0]->name.text(), "Step 1");
    EXPECT_TRUE(g->steps[0]->expanded);
    EXPECT_EQ(only->findChild<QLabel *>("groupReqBadge")->text(), "1 req");

    find<QPushButton>("addFeature")->click();
    ASSERT_EQ(list->cards().size(), 2);
    auto *second = list->cards()[1];
    EXPECT_EQ(state->_projects[0]->groups[1]->name.text(), "Group 2");
    EXPECT_FALSE(state->_projects[0]->groups[1]->expanded);
    second->findChild<QPushButton *>("groupToggle")->click();
    EXPECT_TRUE(second->findChild<QLabel *>("groupEmpty")->isVisibleTo(second));
    EXPECT_EQ(second->findChild<QLabel *>("groupEmpty")->text(), "No requests yet. Tap + above.");
    EXPECT_TRUE(only->findChild<QPushButton *>("groupDelete")->isVisibleTo(only));

    // While running: structure disabled, texts and toggles live.
    state->_running = true;
    state->requestRedraw();
    auto *step = only->stepCards()[0];
    for (QWidget *w : QList<QWidget *>{find<QPushButton>("addFeature"), only->findChild<QPushButton *>("groupAddRequest"),
                                       only->findChild<QPushButton *>("groupDelete"), step->findChild<QPushButton *>("stepDelete"),
                                       step->findChild<QComboBox *>("stepMethod"), find<QComboBox>("scopeChoice"), find<QPushButton>("runButton"),
                                       find<QSlider>("concurrencySlider"), find<QLineEdit>("concurrencyField")})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget *w : QList<QWidget *>{find<QLineEdit>("appName"), step->findChild<QLineEdit *>("stepUrl"), only->findChild<QLineEdit *>("groupName"),
                                       only->findChild<QPushButton *>("groupToggle"), step->findChild<QPushButton *>("stepToggle"),
                                       find<QPushButton>("loadTesterSave"), find<QPushButton>("railNewApp")})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    state->_running = false;
    state->requestRedraw();

    // Every step has a delete; the group can be emptied.
    step->findChild<QPushButton *>("stepDelete")->click();
    EXPECT_TRUE(g->steps.isEmpty());
}

TEST(LoadTesterGhostsTest, Placeholders) {
    struct Case {
        QWidget *ghost;
        QString name, badge;
    };
    auto named = std::make_shared<Group>("Auth");
    named->steps << std::make_shared<Step>("s");
    auto post = std::make_shared<Step>("", "POST");
    const Case cases[] = {{LoadTesterEditor::_dragGhost(nullptr), "Feature", "0 req"},
                          {LoadTesterEditor::_dragGhost(std::make_shared<Group>("")), "Feature", "0 req"},
                          {LoadTesterEditor::_dragGhost(named), "Auth", "1 req"},
                          {LoadTesterEditor::_stepGhost(nullptr), "Request", "GET"},
                          {LoadTesterEditor::_stepGhost(post), "Request", "POST"}};
    for (const auto &c : cases) {
        EXPECT_EQ(c.ghost->findChild<QLabel *>("ghostName")->text(), c.name);
        auto *badge = c.ghost->findChild<QLabel *>("groupReqBadge");
        if (!badge) badge = c.ghost->findChild<QLabel *>("ghostMethod");
        EXPECT_EQ(badge->text(), c.badge);
        delete c.ghost;
    }
    EXPECT_EQ(LoadTesterEditor::itemAt(QList<int>{1, 2}, 2), 0);
    EXPECT_EQ(LoadTesterEditor::itemAt(QList<int>{1, 2}, -1), 0);
}

TEST_F(LoadTesterScreenTest, NumberRowsAndWarning) {
    open({appOf("A", {{"s"}})});
    auto *field = find<QLineEdit>("iterationsField");
    auto *conc = find<QLineEdit>("concurrencyField");
    struct Case {
        QLineEdit *field;
        const char *typed;
        int LoadTesterScreenState::*setting;
        int expected;
    } cases[] = {{field, "0", &LoadTesterScreenState::_iterations, 1},
                 {conc, "99999", &LoadTesterScreenState::_concurrency, 500},
                 {field, "", &LoadTesterScreenState::_iterations, 1},
                 {field, "007", &LoadTesterScreenState::_iterations, 7}};
    for (const auto &c : cases) {
        c.field->setFocus();
        c.field->selectAll();
        QTest::keyClick(c.field, Qt::Key_Delete);
        QTest::keyClicks(c.field, c.typed);
        QTest::keyClick(c.field, Qt::Key_Return);
        EXPECT_EQ((*state).*c.setting, c.expected) << c.typed;
        EXPECT_EQ(c.field->text(), QString::number(c.expected)) << c.typed;
    }
    QTest::keyClicks(field, "-+.,x e");
    EXPECT_EQ(field->text(), "7") << "only digits are typed";

    auto *slider = find<QSlider>("concurrencySlider");
    slider->setValue(250);
    EXPECT_EQ(state->_concurrency, 3);
    slider->setValue(240);
    EXPECT_EQ(state->_concurrency, 2);

    // A stored 800 stays 800: the field shows it, the slider sits at the end, the first rule warns.
    state->_concurrency = 800;
    state->_concCtrl.setText("800");
    state->requestRedraw();
    EXPECT_EQ(conc->text(), "800");
    EXPECT_EQ(slider->value(), 500 * 100);
    EXPECT_TRUE(shown("loadWarning"));
    EXPECT_TRUE(find<QLabel>("loadWarningText")->text().startsWith("Very high concurrency (800 VUs)"));

    find<QPushButton>("modeChip_duration")->click();
    EXPECT_EQ(state->_mode, "duration");
    EXPECT_TRUE(shown("durationRow"));
    EXPECT_FALSE(shown("iterationsRow"));
}

TEST_F(LoadTesterScreenTest, ReportPanel) {
    open({appOf("A", {{"s"}})});
    QList<int> latencies(39, 10);
    latencies << 30;
    state->_report = std::make_shared<RunReport>(
        "App: A", QDateTime::currentDateTime(), 0, 2000, 10, 2, 0, "count",
        QList<EndpointReport>{EndpointReport("A", "G", "List", "GET", latencies, 39, 1, 0, {{0, 1}, {200, 39}}),
                              EndpointReport("A", "G", "Fine", "get", {5}, 1, 0, 0, {{404, 1}})},
        QList<TimePoint>{{100, 10}, {1900, 30}});
    state->requestRedraw();
    QCoreApplication::processEvents(); // the new panel is shown on a later turn
    auto *panel = find<LoadTesterReportPanel>("reportPanel");
    ASSERT_TRUE(panel);
    QStringList codes;
    for (auto *chip : panel->findChildren<QLabel *>("statusChip")) codes << (chip->text().contains(">ERR<") ? QStringLiteral("ERR") : chip->property("code").toString());
    EXPECT_EQ(codes, (QStringList{"ERR", "200", "404"}));
    EXPECT_EQ(LoadTesterReport::errPercentText(state->_report->endpoints()[0]), "3");
    EXPECT_EQ(LoadTesterReport::errPercentText(state->_report->endpoints()[1]), "0");
    EXPECT_EQ(panel->findChildren<QWidget *>("endpointRow").size(), 2);
    for (int w : {620, 621}) {
        panel->resize(w, panel->height());
        EXPECT_EQ(panel->cardsPerRow(), w > 620 ? 4 : 2) << w;
    }
    panel->findChild<QPushButton *>("reportExport")->click();
    EXPECT_EQ(dialogs->reports, 1);
    // A run hides the report; a new report is a new panel.
    state->_running = true;
    state->requestRedraw();
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown("reportPanel"));
    state->_running = false;
}

TEST_F(LoadTesterScreenTest, BackAndStopDuringARun) {
    const auto base = httpbin();
    if (!base) {
        if (testenv::onCi()) FAIL() << "test server HTTPBIN is not running";
        GTEST_SKIP() << "test server HTTPBIN is not running";
    }
    auto app = appOf("A", {{"slow"}});
    app->groups[0]->steps[0]->url.setText(*base + "/delay/1");
    int backs = 0;
    open({app});
    QObject::connect(screen.get(), &LoadTesterScreen::backRequested, [&] { ++backs; });
    state->_iterations = 4;
    state->_concurrency = 2;
    now = QDateTime::currentDateTime();
    find<QPushButton>("runButton")->click();
    ASSERT_TRUE(state->_running);
    EXPECT_TRUE(shown("liveProgress"));
    EXPECT_EQ(screen->runButtonText(), "Running... (0)");
    EXPECT_EQ(find<QLabel>("liveProgressText")->text(), "0 / 4");

    EXPECT_FALSE(screen->goBack());
    EXPECT_EQ(FloatingMessage::current(screen.get()), "Load test running — press Stop before leaving");
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Left, Qt::AltModifier);
    QCoreApplication::sendEvent(screen.get(), &back);
    EXPECT_EQ(backs, 0);

    // Stop: idle at once, Run disabled and no report until the run has wound down.
    find<QPushButton>("stopButton")->click();
    EXPECT_FALSE(shown("stopButton"));
    EXPECT_FALSE(shown("liveProgress"));
    EXPECT_TRUE(screen->runButtonText().startsWith("Run — "));
    EXPECT_FALSE(find<QPushButton>("runButton")->isEnabled());
    EXPECT_FALSE(shown("reportPanel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find<LoadTesterReportPanel>("reportPanel") != nullptr; }, 15000));
    EXPECT_TRUE(find<QPushButton>("runButton")->isEnabled());
    EXPECT_TRUE(screen->goBack());
    EXPECT_EQ(backs, 1);
}

TEST_F(LoadTesterScreenTest, ClosingWithEditedApps) {
    // The stored apps: load once, save the sample.
    auto first = LoadTesterScreenState::create();
    await(first->_load(), 5000);
    await(first->_save(), 5000);
    const auto storedName = first->_projects[0]->name.text();

    struct Case {
        const char *answer;
        bool closes;
        bool written;
    } cases[] = {{"unsavedCancel", false, false}, {"unsavedDiscard", true, false}, {"unsavedSave", true, true}};
    for (const auto &c : cases) {
        state = LoadTesterScreenState::create();
        LoadTesterScreenOptions o;
        o.state = state;
        o.dialogs = std::make_unique<RecordingDialogs>();
        screen = std::make_unique<LoadTesterScreen>(std::move(o));
        screen->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state->_projects.isEmpty(); }, 5000));
        QCoreApplication::processEvents();
        EXPECT_FALSE(screen->hasUnsavedChanges());
        auto *name = find<QLineEdit>("appName");
        name->setFocus();
        QTest::keyClicks(name, " edited");
        EXPECT_TRUE(screen->hasUnsavedChanges()) << c.answer;
        QFuture<bool> asked = Unsaved::settle(screen.get(), Unsaved::holders(screen.get()), {});
        ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, c.answer, 5000));
        EXPECT_EQ(await(asked, 5000), c.closes) << c.answer;
        screen.reset();
        auto reloaded = LoadTesterScreenState::create();
        await(reloaded->_load(), 5000);
        EXPECT_EQ(reloaded->_projects[0]->name.text(), c.written ? storedName + " edited" : storedName) << c.answer;
    }
}

// End to end with the real dialogs: a two-step app built in the editor runs against httpbin,
// its report is read and exported through the dialog. With WF_SCREENSHOT set, the editor with a
// drag picture, the live panel and the report are saved, light and dark.
TEST_F(LoadTesterScreenTest, EndToEndWithScreenshots) {
    const auto base = httpbin();
    if (!base) {
        if (testenv::onCi()) FAIL() << "test server HTTPBIN is not running";
        GTEST_SKIP() << "test server HTTPBIN is not running";
    }
    const auto shot = [&](const QString &suffix, QWidget *ghost = nullptr) {
        if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) return;
        QTest::qWait(150);
        QImage img = screen->grab().toImage();
        if (ghost) {
            ghost->adjustSize();
            QPainter p(&img);
            p.drawPixmap(520, 300, ghost->grab());
        }
        img.save(qEnvironmentVariable("WF_SCREENSHOT").replace(".png", "-" + suffix + ".png"));
    };
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString theme = dark ? "dark" : "light";
        state = LoadTesterScreenState::create();
        state->_projects = {std::make_shared<Project>("Shop API")};
        state->_projects[0]->groups << std::make_shared<Group>("Catalog");
        LoadTesterScreenOptions o;
        o.state = state;
        o.load = false;
        screen = std::make_unique<LoadTesterScreen>(std::move(o));
        screen->resize(1280, 860);
        screen->show();
        QCoreApplication::processEvents();
        auto *card = screen->groupList()->cards()[0];
        for (int i = 0; i < 2; ++i) card->findChild<QPushButton *>("groupAddRequest")->click();
        const QStringList paths{"/get", "/status/404"};
        for (int i = 0; i < 2; ++i) {
            auto *url = card->stepCards()[i]->findChild<QLineEdit *>("stepUrl");
            url->setFocus();
            QTest::keyClicks(url, *base + paths[i]);
        }
        card->stepCards()[1]->findChild<QPushButton *>("stepToggle")->click();
        EXPECT_EQ(state->_projects[0]->groups[0]->steps[1]->url.text(), *base + "/status/404");
        std::unique_ptr<QWidget> ghost(LoadTesterEditor::_stepGhost(state->_projects[0]->groups[0]->steps[0]));
        shot("editor-" + theme, ghost.get());

        card->findChild<QPushButton *>("groupToggle")->click();
        auto *scroll = find<QScrollArea>("loadTesterContent");
        const auto scrollTo = [&](QWidget *w) {
            QCoreApplication::processEvents();
            scroll->verticalScrollBar()->setValue(w->mapTo(scroll->widget(), QPoint(0, 0)).y() - 300);
        };
        for (const auto &[name, value] : {std::pair{"iterationsField", "200"}, std::pair{"concurrencyField", "2"}}) {
            auto *field = find<QLineEdit>(name);
            field->selectAll();
            QTest::keyClicks(field, value);
            QTest::keyClick(field, Qt::Key_Return);
        }
        ASSERT_EQ(state->_iterations, 200);
        ASSERT_EQ(state->_concurrency, 2);
        find<QPushButton>("runButton")->click();
        ASSERT_TRUE(state->_running);
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->_done >= 20 || !state->_running; }, 15000));
        if (state->_running) {
            scrollTo(find<QWidget>("liveProgress"));
            shot("live-" + theme);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return find<LoadTesterReportPanel>("reportPanel") != nullptr; }, 30000));
        const auto report = state->_report;
        EXPECT_EQ(report->totalReq(), 400);
        EXPECT_EQ(report->totalOk(), 200);
        EXPECT_EQ(report->totalAssertFail(), 200);
        scrollTo(find<LoadTesterReportPanel>("reportPanel"));
        shot("report-" + theme);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        shot("table-" + theme);
        find<QPushButton>("reportExport")->click();
        ASSERT_TRUE(testdialogs::cardNamed("reportExportDialog", 5000));
        shot("export-" + theme);
        for (auto *d : screen->findChildren<CardDialog *>()) delete d;
        for (auto *w : QApplication::topLevelWidgets())
            for (auto *d : w->findChildren<CardDialog *>()) delete d;
        screen.reset();
    }
    AppTheme::apply(false);
}

} // namespace load_tester_screen_test
