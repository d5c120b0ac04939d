#pragma once
// The backup file's operations: export of every backed-up area into one file in the documents
// folder, offered through the share sheet, and the clearing of every area the file carries
// (a restore that replaces starts from it). No state: static operations only. The file's
// sections are BackupFile's table; the preference entries are read and written in their
// owners' forms through BackupStoredForms. It sits beside the stores because it works on
// their instances.
#include <QFuture>
#include <QRect>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "core/utils/json.h"
#include "domain/services/backup/backup_reader.h"

class BookmarkProvider;
class ConnectionProvider;
class NotesProvider;
class Preferences;
class ProjectProvider;
class QueryHistoryProvider;
class QuickCommandProvider;
class SnippetProvider;
class SshProfileProvider;
class TasksProvider;
class ThemeProvider;

// The application's single instance of each store.
struct BackupStores {
    ConnectionProvider &connections;
    SshProfileProvider &sshProfiles;
    ProjectProvider &projects;
    TasksProvider &tasks;
    NotesProvider &notes;
    BookmarkProvider &bookmarks;
    SnippetProvider &snippets;
    QuickCommandProvider &quickCommands;
    QueryHistoryProvider &queryHistory;
    ThemeProvider &theme;
};

struct BackupExportOptions {
    QString documentsFolder; // empty: AppPaths::documents()
    std::function<std::chrono::system_clock::time_point()> now; // empty: the system clock
};

class ExportImportService {
public:
    ExportImportService() = delete;

    // Gathers every area, writes "wrenfold_backup_" + stamp + ".json" into the documents folder
    // (readable by the user only) and opens the share sheet on it; finishes once the sheet has
    // closed. Fails with the underlying error: a stored text that is not JSON or a credential
    // that cannot be revealed before anything is written, an image that cannot be read, the
    // file system's error, a failure of the sheet (the file then stays). `shareOrigin` is
    // accepted for the screen and unused: the sheet opens without an anchor.
    static QFuture<void> exportAll(const BackupStores &stores, const QRect &shareOrigin = {},
                                   const BackupExportOptions &options = {});

    // Empties every area the file carries, through the stores' own removals (each awaited)
    // and by removing the preference entries; the theme, the two sort modes, the notes trash
    // and images and the other games' results stay. Fails with the first failure.
    static QFuture<void> clearAll(Preferences &preferences, const BackupStores &stores);

    // The backup object of the file picked, none when the user cancels. The caller opens the
    // picker (FilePicker::openFile with kPickFilter: one ".json" file), since a store may not
    // open dialogs. Read and decoded on a worker. Fails with the text of the failure's kind
    // (see BackupReader::decode) or the file system's reason.
    static constexpr const char *kPickFilter = "JSON (*.json)";
    static QFuture<std::optional<Json>> pickAndParse(QFuture<std::optional<QString>> picked);

    // Restores a backup object in two phases: every section is checked and read first with
    // nothing changed (the first failure is raised with its step's text), then, in replace mode
    // after clearAll, the sections are applied in order. The stores that read their keys once
    // reload afterwards, also after a failure of the second phase.
    static QFuture<void> restoreAll(const Json &backup, bool replace, Preferences &preferences, const BackupStores &stores);

    // The preview's 30 counts of a backup object; never fails.
    static BackupReader::Summary summarize(const Json &backup);

    // The enc text of a non-empty text, none otherwise (a section of none is not written).
    static std::optional<QString> encOrNull(const std::optional<QString> &text);

    // The preference entries the clearing removes one by one, in its order.
    static const QStringList &clearedPreferences();
};
