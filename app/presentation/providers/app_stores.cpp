#include "presentation/providers/app_stores.h"

#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/providers/bookmark_provider.h"
#include "presentation/providers/bottom_nav_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/deploy_provider.h"
#include "presentation/providers/email_account_provider.h"
#include "presentation/providers/git_account_provider.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/providers/menu_visibility_provider.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/notify_target_provider.h"
#include "presentation/providers/cloud_sync_provider.h"
#include "presentation/providers/placeholder_providers.h"
#include "presentation/providers/pomodoro_provider.h"
#include "presentation/providers/project_provider.h"
#include "presentation/providers/query_history_provider.h"
#include "presentation/providers/quick_command_provider.h"
#include "presentation/providers/remote_desktop_provider.h"
#include "presentation/providers/s3_profile_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/providers/tasks_provider.h"
#include "presentation/providers/theme_provider.h"
#include "presentation/providers/tunnel_provider.h"
#include "presentation/providers/uptime_watch_provider.h"
#include "presentation/providers/vibe_session_provider.h"

namespace {
// Creation step that makes the store and starts its loading without waiting for it.
template <typename T> T *created() {
    auto *s = new T;
    s->load();
    return s;
}
template <typename T> T *initialised() {
    auto *s = new T;
    s->init();
    return s;
}
} // namespace

void registerApplicationStores(StoreRegistry &r, LocaleProvider *locale) {
    r.registerLazy<ConnectionProvider>("ConnectionProvider", [] { return created<ConnectionProvider>(); });
    r.registerLazy<ThemeProvider>("ThemeProvider", [] { return new ThemeProvider; });
    r.registerLazy<NotesProvider>("NotesProvider", [] { return created<NotesProvider>(); });
    r.registerLazy<TasksProvider>("TasksProvider", [] { return created<TasksProvider>(); });
    r.registerLazy<ActiveSessionProvider>("ActiveSessionProvider", [] { return new ActiveSessionProvider; });
    r.registerLazy<BookmarkProvider>("BookmarkProvider", [] { return created<BookmarkProvider>(); });
    r.registerLazy<SshProfileProvider>("SshProfileProvider", [] { return created<SshProfileProvider>(); });
    r.registerLazy<ProjectProvider>("ProjectProvider", [] { return new ProjectProvider; }); // the constructor loads
    r.registerLazy<SnippetProvider>("SnippetProvider", [] { return created<SnippetProvider>(); });
    r.registerLazy<QueryHistoryProvider>("QueryHistoryProvider", [] { return created<QueryHistoryProvider>(); });
    r.registerLazy<ApiWorkspaceProvider>("ApiWorkspaceProvider", [] { return created<ApiWorkspaceProvider>(); });
    r.registerLazy<PomodoroProvider>("PomodoroProvider", [] { return created<PomodoroProvider>(); });
    r.registerLazy<LocaleProvider>("LocaleProvider", [locale] { return locale; });
    r.registerLazy<QuickCommandProvider>("QuickCommandProvider", [] { return initialised<QuickCommandProvider>(); });
    r.registerLazy<AiAssistantProvider>("AiAssistantProvider", [] { return initialised<AiAssistantProvider>(); });
    r.registerLazy<RemoteDesktopProvider>("RemoteDesktopProvider", [] { return initialised<RemoteDesktopProvider>(); });
    r.registerLazy<MenuVisibilityProvider>("MenuVisibilityProvider", [] { return created<MenuVisibilityProvider>(); });
    r.registerLazy<BottomNavProvider>("BottomNavProvider", [] { return created<BottomNavProvider>(); });
    // Its constructor starts the loading.
    r.registerLazy<VibeSessionProvider>("VibeSessionProvider", [] { return new VibeSessionProvider; });
    r.registerLazy<EmailAccountProvider>("EmailAccountProvider", [] { return created<EmailAccountProvider>(); });
    r.registerLazy<CloudSyncProvider>("CloudSyncProvider", [] { return new CloudSyncProvider; });
    r.registerLazy<DeployProvider>("DeployProvider", [] { return created<DeployProvider>(); });
    r.registerLazy<GitAccountProvider>("GitAccountProvider", [] { return created<GitAccountProvider>(); });
    r.registerLazy<S3ProfileProvider>("S3ProfileProvider", [] { return created<S3ProfileProvider>(); });
    r.registerLazy<TunnelProvider>("TunnelProvider", [] { return new TunnelProvider; }); // the constructor loads
    r.registerLazy<NotifyTargetProvider>("NotifyTargetProvider", [] { return new NotifyTargetProvider; }); // the constructor loads
    r.registerEager<UptimeWatchProvider>("UptimeWatchProvider", [&r] {
        auto &deploy = r.get<DeployProvider>();
        auto &targets = r.get<NotifyTargetProvider>();
        return new UptimeWatchProvider(deploy, targets);
    });
}

std::unique_ptr<StoreRegistry> buildStoreRegistry() {
    auto locale = new LocaleProvider;
    async::take(locale->load());
    auto registry = std::make_unique<StoreRegistry>();
    registerApplicationStores(*registry, locale);
    registry->createEager();
    return registry;
}
