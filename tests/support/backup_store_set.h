#pragma once
// The ten stores a backup covers, made and loaded together, for the backup tests and the backup
// benchmarks; each side says how it waits for a load.
#include <memory>

#include "presentation/providers/bookmark_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/export_import_service.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/project_provider.h"
#include "presentation/providers/query_history_provider.h"
#include "presentation/providers/quick_command_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/providers/tasks_provider.h"
#include "presentation/providers/theme_provider.h"

namespace backupstores {

// Loads the stores one after the other; wait(future) runs a load to its end.
template <typename Wait> void loadAll(const BackupStores &s, Wait wait) {
    wait(s.connections.load());
    wait(s.sshProfiles.load());
    wait(s.projects.load());
    wait(s.tasks.load());
    wait(s.notes.load());
    wait(s.bookmarks.load());
    wait(s.snippets.load());
    wait(s.quickCommands.init());
    wait(s.queryHistory.load());
}

struct BackupStoreSet {
    // Over the current preference store and keychain; loadAll(stores(), ...) reads them in.
    void make() {
        connections = std::make_unique<ConnectionProvider>();
        ssh = std::make_unique<SshProfileProvider>();
        projects = std::make_unique<ProjectProvider>();
        tasks = std::make_unique<TasksProvider>();
        notes = std::make_unique<NotesProvider>();
        bookmarks = std::make_unique<BookmarkProvider>();
        snippets = std::make_unique<SnippetProvider>();
        quick = std::make_unique<QuickCommandProvider>();
        history = std::make_unique<QueryHistoryProvider>();
        theme = std::make_unique<ThemeProvider>();
    }
    BackupStores stores() {
        return BackupStores{*connections, *ssh, *projects, *tasks, *notes, *bookmarks, *snippets, *quick, *history, *theme};
    }

    std::unique_ptr<ConnectionProvider> connections;
    std::unique_ptr<SshProfileProvider> ssh;
    std::unique_ptr<ProjectProvider> projects;
    std::unique_ptr<TasksProvider> tasks;
    std::unique_ptr<NotesProvider> notes;
    std::unique_ptr<BookmarkProvider> bookmarks;
    std::unique_ptr<SnippetProvider> snippets;
    std::unique_ptr<QuickCommandProvider> quick;
    std::unique_ptr<QueryHistoryProvider> history;
    std::unique_ptr<ThemeProvider> theme;
};

} // namespace backupstores
