#include "presentation/providers/load_once_stores.h"

#include "core/utils/store_registry.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/providers/email_account_provider.h"
#include "presentation/providers/pomodoro_provider.h"
#include "presentation/providers/remote_desktop_provider.h"
#include "presentation/providers/vibe_session_provider.h"

void reloadLoadOnceStores() {
    StoreRegistry *registry = StoreRegistry::current();
    if (!registry) return;
    // The API workspace's and the vibe store's load read every entry again; the remote desktop
    // store's init replaces its list and keeps the open sessions.
    if (registry->isCreated<ApiWorkspaceProvider>()) (void)registry->get<ApiWorkspaceProvider>().load();
    if (registry->isCreated<AiAssistantProvider>()) (void)registry->get<AiAssistantProvider>().reload();
    if (registry->isCreated<EmailAccountProvider>()) (void)registry->get<EmailAccountProvider>().reload();
    if (registry->isCreated<PomodoroProvider>()) (void)registry->get<PomodoroProvider>().reload();
    if (registry->isCreated<VibeSessionProvider>()) (void)registry->get<VibeSessionProvider>().load();
    if (registry->isCreated<RemoteDesktopProvider>()) (void)registry->get<RemoteDesktopProvider>().init();
}
