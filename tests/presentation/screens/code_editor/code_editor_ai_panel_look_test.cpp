// The AI panel beside an editor as a user sees it, in the light and the dark theme: the empty
// state, a conversation with code blocks, and the settings. The code block's buttons get the
// room their texts need. With WF_SCREENSHOT_DIR set, each state is saved there as a PNG.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "../../../domain/services/local_terminal/local_terminal_fakes.h"
#include "code_editor_test_hooks.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/screens/code_editor/code_editor_ai_panel.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "support/ai_loopback.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/loopback_http_server.h"

namespace code_editor_ai_panel_look_test {

namespace {

class AiPanelLookTest : public testenv::AppStoresTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        AppTheme::apply(GetParam());
        ASSERT_TRUE(async::waitFor(registry->get<AiAssistantProvider>().init(), 10000));
    }
    void TearDown() override {
        screen.reset();
        AppTheme::apply(false);
        AppStoresTest::TearDown();
    }
    void shoot(const char *state) const {
        QApplication::processEvents();
        const QPixmap frame = screen->grab();
        ASSERT_FALSE(frame.isNull());
        const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        EXPECT_TRUE(frame.save(QStringLiteral("%1/ai-panel-%2-%3.png").arg(dir, state, GetParam() ? "dark" : "light")));
    }
    std::unique_ptr<CodeEditorScreen> screen;
};

} // namespace

TEST_P(AiPanelLookTest, EmptyConversationAndSettings) {
    auto &store = registry->get<AiAssistantProvider>();
    LoopbackHttpServer server(
        aitest::replyingWith("Fungsi ini menjumlahkan dua angka.\n```javascript\nfunction add(a, b) {\n  return a + b; // a long "
                             "comment that runs past the panel's width\n}\n```\nSelesai."));
    aitest::AiRoute route(server);
    QTemporaryDir project;
    QFile f(project.path() + "/math.js");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("function add(a, b) {\n  return a + b;\n}\n");
    f.close();

    CodeEditorScreen::Hooks hooks;
    hooks = codeeditortest::quietHooks(std::move(hooks));
    screen = std::make_unique<CodeEditorScreen>(std::move(hooks));
    screen->resize(1100, 760);
    screen->show();
    screen->setMode(EditorMode::local);
    testawait::await(screen->openLocalFile(project.path() + "/math.js"));
    screen->mutableState().showAiPanel = true;
    screen->rebuild();
    CodeEditorAiPanel *panel = screen->aiPanel();
    ASSERT_TRUE(panel);
    shoot("empty");

    ASSERT_TRUE(async::waitFor(store.updateConfig(store.activeConfig().copyWith(QStringLiteral("gsk-look"))), 10000));
    QApplication::processEvents();
    shoot("empty-key");

    testawait::await(panel->send(QStringLiteral("Jelaskan fungsi ini")));
    QApplication::processEvents();
    ASSERT_EQ(panel->bubbles().size(), 2);
    for (AiPanelCodeBlock *block : panel->bubbles()[1]->codeBlocks())
        for (QPushButton *b : {block->insertButton(), block->replaceButton(), block->copyButton()})
            EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->text().toStdString();
    shoot("conversation");

    panel->setShowSettings(true);
    QTest::qWait(CodeEditorAiPanel::kSettingsMs + 100);
    shoot("settings");
}

INSTANTIATE_TEST_SUITE_P(Themes, AiPanelLookTest, ::testing::Bool());

} // namespace code_editor_ai_panel_look_test
