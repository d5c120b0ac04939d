#include <gtest/gtest.h>

#include "core/utils/store_registry.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/placeholder_providers.h"
#include "presentation/providers/theme_provider.h"
#include "support/test_env.h"

namespace store_registry_test {

namespace {
class StoreRegistryTest : public testenv::PreferencesTest {};

TEST_F(StoreRegistryTest, RegistersTheStoresInOrderAndCreatesOnlyTheEagerOnes) {
    auto registry = buildStoreRegistry();
    const QStringList expected = {
        "ConnectionProvider",    "ThemeProvider",          "NotesProvider",      "TasksProvider",        "ActiveSessionProvider",
        "BookmarkProvider",      "SshProfileProvider",     "ProjectProvider",    "SnippetProvider",      "QueryHistoryProvider",
        "ApiWorkspaceProvider",  "PomodoroProvider",       "LocaleProvider",     "QuickCommandProvider", "AiAssistantProvider",
        "RemoteDesktopProvider", "MenuVisibilityProvider", "BottomNavProvider",  "VibeSessionProvider",  "EmailAccountProvider",
        "CloudSyncProvider",     "DeployProvider",         "GitAccountProvider", "S3ProfileProvider",    "TunnelProvider",
        "NotifyTargetProvider",  "UptimeWatchProvider"};
    EXPECT_EQ(registry->registrationOrder(), expected);
    // Only the uptime watcher is eager; it brings the two stores it reads.
    EXPECT_EQ(registry->creationOrder(), (QStringList{"DeployProvider", "NotifyTargetProvider", "UptimeWatchProvider"}));
    EXPECT_FALSE(registry->isCreated<ConnectionProvider>());

    auto &notes = registry->get<NotesProvider>();
    EXPECT_EQ(&notes, &registry->get<NotesProvider>()); // one instance per type
    EXPECT_EQ(registry->creationOrder().last(), "NotesProvider");
}

TEST_F(StoreRegistryTest, LocaleLookupGivesTheInstanceLoadedAtStart) {
    auto *locale = new LocaleProvider;
    StoreRegistry registry;
    registry.registerLazy<LocaleProvider>("LocaleProvider", [locale] { return locale; });
    EXPECT_EQ(&registry.get<LocaleProvider>(), locale);
}

TEST_F(StoreRegistryTest, DisposesStoresInReverseCreationOrder) {
    QStringList destroyed;
    {
        StoreRegistry registry;
        registry.registerLazy<ThemeProvider>("ThemeProvider", [] { return new ThemeProvider; });
        registry.registerLazy<NotesProvider>("NotesProvider", [] { return new NotesProvider; });
        QObject::connect(&registry.get<NotesProvider>(), &QObject::destroyed, [&] { destroyed << "notes"; });
        QObject::connect(&registry.get<ThemeProvider>(), &QObject::destroyed, [&] { destroyed << "theme"; });
    }
    EXPECT_EQ(destroyed, (QStringList{"theme", "notes"}));
}
} // namespace

} // namespace store_registry_test
