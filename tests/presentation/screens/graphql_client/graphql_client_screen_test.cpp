// The GraphQL client screen offscreen: the response strip, the errors banner, the explorer,
// the response tree, the shortcut, the dialogs and closing with typed work pending; against
// the graphql-js endpoint where a response is needed. With WF_SCREENSHOT_DIR set, the window
// is saved there at 1,280 × 860 in both themes.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "platform/preferences.h"
#include "presentation/screens/graphql_client/gql_json_tree_view.h"
#include "presentation/screens/graphql_client/graphql_client_screen.h"
#include "presentation/screens/graphql_client/graphql_schema_explorer.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/test_env.h"

namespace graphql_client_screen_test {

using testawait::await;
class GraphqlScreen : public testenv::KeyFilesTest {
protected:
    void SetUp() override {
        KeyFilesTest::SetUp();
        AppTheme::apply(false);
        screen = std::make_unique<GraphqlClientScreen>();
        screen->resize(1280, 860);
        screen->show();
        await(screen->state().loaded(), 10000);
    }
    void TearDown() override {
        screen.reset();
        AppTheme::apply(false);
        KeyFilesTest::TearDown();
    }
    QString url(const testenv::Server &gql, const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(gql.port).arg(path); }
    template <typename T> T *child(const char *name) const { return screen->findChild<T *>(QString::fromLatin1(name)); }
    QStringList labels(const char *name) const {
        QStringList out;
        for (auto *l : screen->findChildren<QLabel *>(QString::fromLatin1(name)))
            if (l->isVisibleTo(screen.get())) out << l->text();
        return out;
    }
    void shoot(const char *state) const {
        const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        QApplication::processEvents();
        EXPECT_TRUE(screen->grab().save(QStringLiteral("%1/graphql-%2-%3.png").arg(dir, state, AppTheme::isDark() ? "dark" : "light")));
    }
    std::unique_ptr<GraphqlClientScreen> screen;
};

TEST(GraphqlScreenTexts, SizesPillsAndErrorLines) {
    const struct {
        qint64 bytes;
        const char *text;
    } sizes[] = {{0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1280, "1.3 KB"}, {1048575, "1024.0 KB"}, {1048576, "1.00 MB"}, {1572864, "1.50 MB"}};
    for (const auto &c : sizes) EXPECT_EQ(GraphqlClientScreen::_fmtBytes(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(GraphqlClientScreen::pillColor(200, false), AccentColors::kGreen);
    EXPECT_EQ(GraphqlClientScreen::pillColor(200, true), AccentColors::kAmber);
    EXPECT_EQ(GraphqlClientScreen::pillColor(500, false), AppTheme::colors().error);
    const struct {
        const char *entry;
        const char *line;
    } lines[] = {
        {R"({"message":"boom","path":["a"]})", "boom"},
        {R"({"message":null,"code":7})", "{message: null, code: 7}"},
        {R"({"code":7,"where":["a","b"],"note":"x"})", "{code: 7, where: [a, b], note: x}"},
        {R"("plain text")", "plain text"},
        {"42", "42"},
    };
    for (const auto &c : lines) EXPECT_EQ(GraphqlClientScreen::errorLine(Json::parse(c.entry)), c.line) << c.entry;
}

TEST_F(GraphqlScreen, TheResponseStripAndBannerFollowTheAnswer) {
    WF_REQUIRE_SERVER(gql, "GRAPHQL");
    EXPECT_EQ(labels("gqlEmptyHint"), QStringList({"Ctrl+Enter to run · Introspect to load the schema"}));
    shoot("empty");
    screen->state().endpointText = url(gql, "/error500");
    await(screen->state()._send(), 10000);
    EXPECT_EQ(labels("gqlPill"), QStringList({"500", "3 GraphQL error(s)"}));
    EXPECT_EQ(labels("gqlPillNeutral").size(), 2);
    EXPECT_EQ(labels("gqlErrorLine"), QStringList({"server exploded", "plain text error", "{code: 7, where: [a, b], note: x}"}));
    EXPECT_TRUE(child<QWidget>("gqlErrorsBanner")->isVisible());
    shoot("errors");
    screen->state().endpointText = url(gql, "/graphql");
    screen->state().query()->setText("query Search { search(text: \"a\") { ... on User { id name } ... on Post { title } } }");
    await(screen->state()._send(), 10000);
    EXPECT_FALSE(child<QWidget>("gqlErrorsBanner")->isVisible());
    EXPECT_EQ(labels("gqlPill"), QStringList({"200"}));
    auto *tabs = child<QTabWidget>("gqlResponseTabs");
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Headers (%1)").arg(screen->state().responseHeaders.size()));
    shoot("response");
    auto *raw = child<QPlainTextEdit>("gqlRawJson");
    EXPECT_TRUE(raw->toPlainText().isEmpty()); // filled when first shown
    tabs->setCurrentIndex(1);
    EXPECT_EQ(raw->toPlainText(), *screen->state().responseText);
    shoot("raw");
    tabs->setCurrentIndex(0);
    // A failure shows its own text in the failure box.
    screen->state().endpointText = "ftp://nowhere";
    await(screen->state()._send(), 10000);
    EXPECT_EQ(labels("gqlFailureText"), QStringList({"Enter a valid endpoint URL (http/https)."}));
}

TEST_F(GraphqlScreen, TheTreeCopiesAClosedNodeAndLeavesItClosed) {
    auto *tree = child<GqlJsonTreeView>("gqlJsonTree");
    tree->resize(800, 600);
    tree->setData(Json::parse(R"({"data":{"user":{"id":1,"tags":["a"]}}})"));
    ASSERT_EQ(tree->rows().size(), 3);
    ASSERT_TRUE(tree->rows()[2].collapsed);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->copyControl(2).center());
    EXPECT_EQ(QApplication::clipboard()->text(), "{\n  \"id\": 1,\n  \"tags\": [\n    \"a\"\n  ]\n}");
    ASSERT_EQ(tree->rows().size(), 3);
    EXPECT_TRUE(tree->rows()[2].collapsed);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->rowRect(2).center() - QPoint(200, 0));
    EXPECT_EQ(tree->rows().size(), 5);
}

TEST_F(GraphqlScreen, CtrlEnterSendsOnceWhileASendRuns) {
    WF_REQUIRE_SERVER(gql, "GRAPHQL");
    screen->state().endpointText = url(gql, "/slow?ms=400");
    QTest::keyClick(screen.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(screen->state().sending);
    EXPECT_EQ(child<QPushButton>("gqlExecute")->text(), "Running…");
    EXPECT_FALSE(child<QPushButton>("gqlExecute")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("gqlIntrospect")->isEnabled());
    QTest::keyClick(screen.get(), Qt::Key_Return, Qt::ControlModifier);
    shoot("sending");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->state().sending; }, 10000));
    EXPECT_EQ(screen->state().history.size(), 1);
    QTest::keyClick(screen.get(), Qt::Key_Return, Qt::MetaModifier); // a Super chord sends nothing
    EXPECT_FALSE(screen->state().sending);
    // Typed in the query editor, the chord sends too and writes no line break.
    auto *editor = child<SyntaxCodeEditor>("gqlQueryEditor");
    const QString before = screen->state().query()->text();
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(screen->state().sending);
    EXPECT_EQ(screen->state().query()->text(), before);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->state().sending; }, 10000));
}

TEST_F(GraphqlScreen, IntrospectionOpensTheExplorer) {
    WF_REQUIRE_SERVER(gql, "GRAPHQL");
    EXPECT_FALSE(child<QPushButton>("gqlDocs")->isVisible());
    screen->state().endpointText = url(gql, "/graphql");
    child<QPushButton>("gqlIntrospect")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->docsOpen(); }, 10000));
    EXPECT_TRUE(child<QPushButton>("gqlDocs")->isVisible());
    GraphqlSchemaExplorer *explorer = screen->explorer();
    EXPECT_EQ(explorer->width(), 420);
    const auto tiles = explorer->tiles();
    QStringList names;
    for (const auto &[name, open] : tiles) names << name;
    EXPECT_EQ(names.mid(0, 2), QStringList({"Mutation", "Query"}));
    EXPECT_TRUE(tiles[0].second && tiles[1].second);
    EXPECT_FALSE(tiles[2].second);
    EXPECT_FALSE(names.contains("DateTime"));
    EXPECT_FALSE(names.contains("String"));
    EXPECT_FALSE(names.contains("__Type"));
    shoot("explorer");
    explorer->searchField()->setText(" user ");
    QStringList found;
    for (const auto &[name, open] : explorer->tiles()) {
        found << name;
        EXPECT_TRUE(open) << name.toStdString();
    }
    EXPECT_EQ(found, QStringList({"Mutation", "Query", "User", "UserInput"}));
    shoot("explorer-search");
    child<QPushButton>("gqlExplorerClose")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->docsOpen(); }, 2000));
    child<QPushButton>("gqlDocs")->click();
    EXPECT_TRUE(screen->explorer()->filter().isEmpty());
}

TEST(GraphqlExplorerRules, AThousandTypesListTheirFirstTilesAtOnce) {
    GqlSchema s;
    s.queryTypeName = "Query";
    for (int i = 0; i < 1000; ++i) {
        GqlType t;
        t.name = QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0'));
        t.kind = "OBJECT";
        s.types << t;
    }
    GraphqlSchemaExplorer explorer(s, false);
    const auto now = explorer.tiles();
    EXPECT_GT(now.size(), 0);
    EXPECT_LT(now.size(), 1000);
    EXPECT_EQ(now.first().first, "T0000");
    EXPECT_TRUE(QTest::qWaitFor([&] { return explorer.tiles().size() == 1000; }, 10000));
    EXPECT_EQ(explorer.tiles().last().first, "T0999");
}

TEST(GraphqlExplorerRules, OrderFilterAndRows) {
    GqlSchema s;
    s.queryTypeName = "Query";
    s.mutationTypeName = "Mutation";
    const auto type = [](const char *name, const char *kind, QList<GqlField> fields = {}, QList<GqlField> inputs = {}) {
        GqlType t;
        t.name = name;
        t.kind = kind;
        t.fields = fields;
        t.inputFields = inputs;
        return t;
    };
    s.types = {type("apple", "OBJECT"), type("Query", "OBJECT"), type("Zebra", "OBJECT", {GqlField{"createUser", {}, "User", {}}}),
               type("String", "SCALAR"), type("__Schema", "OBJECT"), type("UserInput", "INPUT_OBJECT", {}, {GqlField{"name", {}, "String!", {}}}),
               type("Mutation", "OBJECT"), type("Either", "UNION")};
    QStringList names;
    for (const GqlType *t : GraphqlSchemaExplorer::visibleTypes(s, "")) names << t->name;
    EXPECT_EQ(names, QStringList({"Mutation", "Query", "Either", "UserInput", "Zebra", "apple"}));
    names.clear();
    for (const GqlType *t : GraphqlSchemaExplorer::visibleTypes(s, "user")) names << t->name;
    EXPECT_EQ(names, QStringList({"UserInput", "Zebra"}));
    EXPECT_EQ(GraphqlSchemaExplorer::fieldSignature(GqlField{"f", {}, "Type", {}}), "f: Type");
    EXPECT_EQ(GraphqlSchemaExplorer::fieldSignature(GqlField{"f", {}, "Type", {GqlArg{"a", "Int"}, GqlArg{"b", "String!"}}}),
              "f(a: Int, b: String!): Type");
    EXPECT_EQ(GraphqlSchemaExplorer::kindIcon("UNION"), "merge");
    EXPECT_EQ(GraphqlSchemaExplorer::kindIcon("SCALAR"), "circle");
    // A union tile: name, kind badge, no rows when opened.
    GraphqlSchemaExplorer explorer(s, false);
    explorer.setTileOpen(2, true);
    const auto tiles = explorer.findChildren<QWidget *>("gqlTypeTile");
    ASSERT_GE(tiles.size(), 3);
    EXPECT_TRUE(tiles[2]->findChildren<QLabel *>("gqlFieldRow").isEmpty());
    EXPECT_EQ(tiles[2]->findChild<QLabel *>("gqlKindBadge")->text(), "union");
}

TEST_F(GraphqlScreen, ThePromptGivesTheTextUntrimmedOrNothing) {
    std::optional<std::optional<QString>> got;
    auto *dialog = GqlTextPrompt::ask(screen.get(), "Title", "Hint", "Go", [&](std::optional<QString> t) { got = t; });
    auto *field = dialog->findChild<QLineEdit *>("gqlPromptField");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->width(), 420);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->placeholderText(), "Hint");
    field->setText("  spaced  ");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "  spaced  ");
    got.reset();
    dialog = GqlTextPrompt::ask(screen.get(), "Title", "Hint", "Go", [&](std::optional<QString> t) { got = t; });
    dialog->findChild<QPushButton *>("dialogConfirm")->click();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "");
    got.reset();
    dialog = GqlTextPrompt::ask(screen.get(), "Title", "Hint", "Go", [&](std::optional<QString> t) { got = t; });
    dialog->findChild<QPushButton *>("dialogCancel")->click();
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got);
}

TEST_F(GraphqlScreen, MenuHistoryAndSavedDialogs) {
    QStringList entries;
    screen->toolMenu()->aboutToShow();
    for (QAction *a : screen->toolMenu()->actions())
        if (!a->isSeparator()) entries << a->text();
    EXPECT_EQ(entries, QStringList({"Prettify query", "Copy as cURL", "Save query…", "Saved queries (0)", "History (0)",
                                    "Set Bearer token…", "Clear response"}));
    CardDialog *history = screen->_showHistory();
    EXPECT_FALSE(history->findChild<QPushButton *>("gqlHistoryClear"));
    history->close();
    auto &s = screen->state();
    s.history = {GqlHistoryItem{"http://h.example/graphql", "{ h }", "{}", "{}", 200, 12, QDateTime(QDate(2024, 5, 1), QTime(13, 45, 7))},
                 GqlHistoryItem{"http://h.example/graphql", "{ h }", "{}", "oops", 404, 3, QDateTime::currentDateTime()}};
    history = screen->_showHistory();
    EXPECT_TRUE(history->findChild<QPushButton *>("gqlHistoryClear"));
    const auto when = history->findChildren<QLabel *>("gqlHistoryWhen");
    ASSERT_EQ(when.size(), 2);
    EXPECT_EQ(when[0]->text(), "2024-05-01 13:45:07 · 12 ms");
    shoot("history");
    history->findChildren<QPushButton *>("gqlHistoryRow")[1]->click();
    EXPECT_EQ(s.responseText, "oops");
    EXPECT_EQ(s.status, 404);
    // Save through the prompt; the saved list shows it.
    CardDialog *save = screen->_saveQueryDialog();
    save->findChild<QLineEdit *>("gqlPromptField")->setText("Mine");
    save->findChild<QPushButton *>("dialogConfirm")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Preferences::instance().contains("graphql_saved_v1"); }, 5000));
    CardDialog *saved = screen->_savedQueriesDialog();
    EXPECT_EQ(saved->findChildren<QPushButton *>("gqlSavedRow").size(), 1);
    saved->close();
}

TEST_F(GraphqlScreen, ClosingWithTypedWorkAsks) {
    auto &s = screen->state();
    EXPECT_FALSE(screen->hasUnsavedChanges());
    s.query()->setText("query Typed { a }");
    EXPECT_TRUE(screen->hasUnsavedChanges());
    const auto holders = Unsaved::holders(screen.get());
    ASSERT_EQ(holders.size(), 1);
    // Cancel keeps it.
    auto answer = Unsaved::settle(screen.get(), holders, {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedCancel"));
    EXPECT_FALSE(await(answer));
    EXPECT_TRUE(screen->hasUnsavedChanges());
    // Discard writes nothing.
    answer = Unsaved::settle(screen.get(), holders, {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedDiscard"));
    EXPECT_TRUE(await(answer));
    EXPECT_FALSE(Preferences::instance().contains("graphql_last_v1"));
    // Save writes the last request, protected.
    s.variables()->setText("{\"a\": 1}");
    answer = Unsaved::settle(screen.get(), holders, {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedSave"));
    EXPECT_TRUE(await(answer));
    EXPECT_FALSE(screen->hasUnsavedChanges());
    screen.reset();
    screen = std::make_unique<GraphqlClientScreen>();
    await(screen->state().loaded(), 10000);
    EXPECT_EQ(screen->state().query()->text(), "query Typed { a }");
    EXPECT_EQ(screen->state().variables()->text(), "{\"a\": 1}");
}

TEST_F(GraphqlScreen, BothThemesDrawTheScreen) {
    WF_REQUIRE_SERVER(gql, "GRAPHQL");
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        screen = std::make_unique<GraphqlClientScreen>();
        screen->resize(1280, 860);
        screen->show();
        await(screen->state().loaded(), 10000);
        screen->state().endpointText = url(gql, "/graphql");
        screen->state().query()->setText("query Users {\n  users { id name role createdAt }\n}\nquery Hello { hello }");
        screen->state().variables()->setText("{ \"id\": ");
        await(screen->state()._runIntrospection(), 10000);
        await(screen->state()._send(), 10000);
        EXPECT_EQ(screen->state().status, 200);
        shoot("full");
    }
}

} // namespace graphql_client_screen_test
