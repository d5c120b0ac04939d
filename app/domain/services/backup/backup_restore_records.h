#pragma once
// The first phase of a restore for the sections the stores hold: every record section of a
// backup object checked and read into records, with nothing changed anywhere. A pure function
// of the object, so the fuzz target runs it without any store; the restore applies what it
// gives afterwards, once the whole file has been found sound.
#include <QList>
#include <QString>
#include <optional>

#include "core/utils/json.h"
#include "domain/models/connection_profile.h"
#include "domain/models/kanban_column.h"
#include "domain/models/note.h"
#include "domain/models/project.h"
#include "domain/models/query_bookmark.h"
#include "domain/models/query_history.h"
#include "domain/models/quick_command.h"
#include "domain/models/snippet.h"
#include "domain/models/ssh_group.h"
#include "domain/models/ssh_profile.h"
#include "domain/models/task_item.h"

namespace BackupRestoreRecords {

// A section that is absent or null stays none: its step does nothing (the columns' absence
// gives the default columns instead).
struct Records {
    std::optional<QList<SshGroup>> connectionGroups;
    std::optional<QList<ConnectionProfile>> connections; // secret fields in clear
    std::optional<QList<SshGroup>> sshGroups;
    std::optional<QList<SshProfile>> sshProfiles; // secret fields in clear
    std::optional<QList<Project>> projects;
    std::optional<QList<KanbanColumn>> kanbanColumns;
    std::optional<QList<TaskItem>> tasks;
    std::optional<QList<Note>> notes;
    Json noteAssets; // the section as it stands, null when absent
    std::optional<QList<QueryBookmark>> bookmarks;
    std::optional<QString> theme; // a text only; other values change nothing
    std::optional<QString> dbSortMode;
    std::optional<QString> sshSortMode;
    std::optional<QList<Snippet>> snippets;
    std::optional<QList<QuickCommand>> quickCommands;
    std::optional<QList<QueryHistory>> queryHistory;
};

// Reads the record sections in the restore's step order and throws AppException with the first
// failing step's text: a record section that is not a list ("TypeError: …"), an element of the
// first nine lists that is not an object ("TypeError: …") or that its owner's reader refuses
// (the owner's text), a sort mode that is not a text. The REST client's two lists are checked
// for being lists here too, so their failure comes in step order before the later stores'.
// Elements of the snippets, quick commands and query history that are not objects are left
// out, as the restore leaves them; an object their owner refuses fails the file.
Records read(const Json &backup);

} // namespace BackupRestoreRecords
