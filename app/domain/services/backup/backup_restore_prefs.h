#pragma once
// The restore of the backup sections kept in preference entries, from "rest_saved_responses"
// on: the REST client's lists, saved queries, terminal layouts, the API workspace, vibe
// sessions, pomodoro, saved JSON documents, AI chats and settings, WebSocket addresses, game
// scores and the credential sections. `prepare` checks and reads them all with nothing
// changed; `apply` writes them in order, each in its owner's stored form.
//
// - A merged element its owner's record reader refuses is left out (one log line per section,
//   naming only the section and the count), so an owner that reads all or nothing still loads.
// - Keys built from the file take plain names only: "saved_queries_" + an id of at most 200
//   of [A-Za-z0-9-_.]; "game_scores" members "game_code_sprint_best_wpm" or "typing_v2_hs_" +
//   such a name. Other names are skipped without notice.
// - Credential entries are written only through BackupStoredForms, protected as their owners
//   keep them; when SecureStore cannot protect, `prepare` refuses before anything is written.
#include <QFuture>
#include <memory>

#include "core/utils/json.h"

class Preferences;

namespace BackupRestorePrefs {

struct Prepared;

// Throws or fails with the first failing section's text; changes no entry, store or file.
// Refuses a credential section that would be written while SecureStore cannot protect.
QFuture<std::shared_ptr<const Prepared>> prepare(const Json &backup);

// Writes the prepared sections in order (merge or replace rules per section).
QFuture<void> apply(std::shared_ptr<const Prepared> prepared, bool replace, Preferences &preferences);

// A name the file may give a preference key: 1 to 200 of [A-Za-z0-9-_.].
bool isPlainName(const QString &name);

} // namespace BackupRestorePrefs
