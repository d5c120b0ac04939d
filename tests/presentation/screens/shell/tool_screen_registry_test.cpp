#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "core/utils/store_registry.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "support/app_stores_test.h"
#include "support/test_env.h"

namespace tool_screen_registry_test {

namespace {

class ToolScreenRegistryTest : public testenv::AppStoresTest {};

// The screens register from their own files when the shared library loads; nothing in the
// test names those files, so a registrar that never ran leaves the placeholder.
TEST_F(ToolScreenRegistryTest, ScreensRegisteredInTheirOwnFilesAreThereAtLoad) {
    struct Case {
        const char *toolId;
        const char *screenClass;
    };
    const Case cases[] = {
        {"about", "AboutScreen"},
        {"add_connection", "AddConnectionScreen"},
        {"backup", "DbBackupScreen"},
        {"db", "ConnectionsListScreen"},
        {"ssh", "SshQuickAccessScreen"},
        {"schema", "SchemaDiffScreen"},
        {"graphql", "GraphqlClientScreen"},
        {"datadiff", "DataDiffScreen"},
        {"network", "NetworkToolsScreen"},
        {"redis", "RedisClientScreen"},
        {"firebase_manager", "FirebaseManagerScreen"},
        {"diagram", "DiagramEditorScreen"},
        {"cloud_domain", "CloudDomainScreen"},
        {"vibe_session", "VibeSessionListScreen"},
        {"games", "GamesHubScreen"},
        {"learning", "LearningHubScreen"},
        {"no_such_tool", "ToolPlaceholderScreen"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.toolId);
        EXPECT_EQ(ToolScreens::hasScreen(c.toolId), QLatin1String(c.screenClass) != QLatin1String("ToolPlaceholderScreen"));
        std::unique_ptr<QWidget> screen(ToolScreens::create(c.toolId, ToolScreenContext{}));
        ASSERT_TRUE(screen);
        EXPECT_STREQ(screen->metaObject()->className(), c.screenClass);
    }
}

// The placeholder's own line reads from the string table in the chosen language.
TEST_F(ToolScreenRegistryTest, ThePlaceholderSpeaksTheChosenLanguage) {
    const struct {
        const char *lang;
        QString line;
    } cases[] = {{"id", "Tool ini belum tersedia di versi ini."}, {"en", "This tool is not available in this version yet."}};
    for (const auto &c : cases) {
        stores<LocaleProvider>().setLanguage(c.lang);
        std::unique_ptr<QWidget> screen(ToolScreens::create("no_such_tool", ToolScreenContext{}));
        auto *note = screen->findChild<QLabel *>("placeholderNote");
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), c.line) << c.lang;
    }
}

} // namespace

} // namespace tool_screen_registry_test
