#include <QPromise>
#include <gtest/gtest.h>

#include "platform/preferences.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/editor_theme.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "support/await.h"
#include "support/test_env.h"

namespace editor_theme_test {

namespace {

const QColor kAccent(0xFF, 0x57, 0x22);

class EditorThemeTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        editor_theme_testing::reset();
    }
    void TearDown() override { editor_theme_testing::reset(); }
};

TEST_F(EditorThemeTest, TablesHoldEveryClass) {
    const auto &fixed = fixedEditorThemes();
    ASSERT_EQ(fixed.size(), 3);
    EXPECT_EQ(fixed[0].id, "monokai");
    EXPECT_EQ(fixed[1].id, "dracula");
    EXPECT_EQ(fixed[2].id, "solarized_light");
    EXPECT_EQ(fixed[0].colors.size(), 23);
    EXPECT_EQ(fixed[1].colors.size(), 23);
    EXPECT_EQ(fixed[2].colors.size(), 17);
    EXPECT_EQ(autoColorMap(kAccent, true).size(), 27);
    EXPECT_EQ(autoColorMap(kAccent, false).size(), 14);
    EXPECT_EQ(fixed[1].highlightColor, QColor::fromRgba(0x4044475A));
    EXPECT_EQ(fixed[2].root(), QColor::fromRgba(0xFF657B83));
    const QList<QPair<QString, QString>> choices = {
        {"auto", "Auto (ikut app)"}, {"monokai", "Monokai"}, {"dracula", "Dracula"}, {"solarized_light", "Solarized Light"}};
    EXPECT_EQ(editorThemeChoices(), choices);
}

TEST_F(EditorThemeTest, ResolvesEachIdForEachHost) {
    const struct {
        const char *id;
        bool dark;
        const char *expectId;
        quint32 background;
        bool keywordIsAccent;
    } cases[] = {
        {"auto", true, "auto", 0xFF0D1117, true},         {"auto", false, "auto", 0xFFFAFAFA, true},
        {"monokai", false, "monokai", 0xFF272822, false}, {"dracula", false, "dracula", 0xFF282A36, false},
        {"dracula", true, "dracula", 0xFF282A36, false},  {"solarized_light", true, "solarized_light", 0xFFFDF6E3, false},
        {"vscode_dark", true, "auto", 0xFF0D1117, true},  {"", false, "auto", 0xFFFAFAFA, true},
    };
    for (const auto &c : cases) {
        editorThemeNotifier().setValue(c.id);
        const EditorThemeData t = resolveEditorTheme(c.dark, kAccent);
        EXPECT_EQ(t.id, c.expectId) << c.id;
        EXPECT_EQ(t.background, QColor::fromRgba(c.background)) << c.id;
        EXPECT_EQ(t.colors.value("keyword") == kAccent, c.keywordIsAccent) << c.id;
    }
    editorThemeNotifier().setValue("auto");
    const EditorThemeData dark = resolveEditorTheme(true, kAccent);
    EXPECT_EQ(dark.cursorColor, kAccent);
    EXPECT_NEAR(dark.highlightColor.alphaF(), 0.3, 0.001);
    EXPECT_EQ(dark.highlightColor.rgb(), kAccent.rgb());
    EXPECT_EQ(dark.textColor, QColor::fromRgba(0xFFABB2BF));
}

TEST_F(EditorThemeTest, ClassesFallBackToTheirHeadThenRoot) {
    const auto &solarized = fixedEditorThemes()[2].colors;
    const auto &monokai = fixedEditorThemes()[0].colors;
    const struct {
        const QHash<QString, QColor> *map;
        const char *cls;
        quint32 colour;
    } cases[] = {
        {&monokai, "meta-keyword", 0xFF75715E},   // the "meta" colour
        {&solarized, "selector-tag", 0xFF657B83}, // no entry, no "selector": root
        {&monokai, "selector-tag", 0xFFF92672},   // its own entry
        {&monokai, "subst", 0xFFF8F8F2},          // no entry at all: root
        {&solarized, "params", 0xFF657B83},       {&monokai, "-x", 0xFFF8F8F2},
    };
    for (const auto &c : cases) EXPECT_EQ(editorClassColour(*c.map, c.cls), QColor::fromRgba(c.colour)) << c.cls;

    const QTextCharFormat inKeyword = editorClassFormat(monokai, {"keyword", "string"});
    EXPECT_EQ(inKeyword.foreground().color(), QColor::fromRgba(0xFFE6DB74));
    EXPECT_EQ(inKeyword.fontWeight(), QFont::Bold); // bold is inherited
    EXPECT_FALSE(inKeyword.fontItalic());
    const QTextCharFormat comment = editorClassFormat(monokai, {"comment"});
    EXPECT_TRUE(comment.fontItalic());
    EXPECT_NE(comment.fontWeight(), QFont::Bold);
    EXPECT_TRUE(editorClassFormat(monokai, {"built_in"}).fontItalic());
    EXPECT_EQ(editorClassFormat(monokai, {"title"}).fontWeight(), QFont::Bold);
}

TEST_F(EditorThemeTest, ChoiceIsStoredAndNotifiesOnChangeOnly) {
    int notified = 0;
    QObject guard;
    QObject::connect(&editorThemeNotifier(), &EditorThemeNotifier::changed, &guard, [&] { ++notified; });
    testawait::await(setEditorTheme("dracula"));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(Preferences::instance().getString("code_editor_theme_v1"), QString("dracula"));
    Preferences::instance().remove("code_editor_theme_v1");
    testawait::await(setEditorTheme("dracula")); // the same theme: no rebuild, still written
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(Preferences::instance().getString("code_editor_theme_v1"), QString("dracula"));

    // The next run starts from the stored id; an unknown one is kept and shows auto.
    for (const char *stored : {"dracula", "nord"}) {
        editor_theme_testing::reset();
        Preferences::instance().setString("code_editor_theme_v1", stored);
        testawait::await(ensureEditorThemeLoaded());
        EXPECT_EQ(editorThemeNotifier().value(), stored);
    }
    EXPECT_EQ(resolveEditorTheme(false, kAccent).id, "auto");

    // Nothing or an empty text stored: auto.
    for (const char *stored : {static_cast<const char *>(""), static_cast<const char *>(nullptr)}) {
        editor_theme_testing::reset();
        if (stored)
            Preferences::instance().setString("code_editor_theme_v1", stored);
        else
            Preferences::instance().remove("code_editor_theme_v1");
        testawait::await(ensureEditorThemeLoaded());
        EXPECT_EQ(editorThemeNotifier().value(), "auto");
    }
}

TEST_F(EditorThemeTest, OneReadForEditorsMadeWhileItIsPendingAndFailuresLeaveAuto) {
    int reads = 0;
    auto pending = std::make_shared<QPromise<std::optional<QString>>>();
    editor_theme_testing::reset([&] {
        ++reads;
        pending->start();
        return pending->future();
    });
    CodeTextController host("select 1");
    SyntaxCodeEditor::Params params;
    params.controller = &host;
    params.language = "sql";
    SyntaxCodeEditor first(params);
    SyntaxCodeEditor second(params);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(first.theme().id, "auto"); // until the read ends
    pending->addResult(QString("monokai"));
    pending->finish();
    ASSERT_TRUE(async::waitFor(QFuture<void>(pending->future()), 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(first.theme().id, "monokai");
    EXPECT_EQ(second.theme().background, QColor::fromRgba(0xFF272822));

    editor_theme_testing::reset([&] {
        ++reads;
        return async::failed<std::optional<QString>>(QStringLiteral("disk gone"));
    });
    testawait::await(ensureEditorThemeLoaded());
    testawait::await(ensureEditorThemeLoaded());
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(editorThemeNotifier().value(), "auto");
}

} // namespace

} // namespace editor_theme_test
