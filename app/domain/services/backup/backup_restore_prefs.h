#pragma once
// The restore of the backup sections kept in preference entries, from "rest_saved_responses"
// on: the REST client's lists, saved queries, terminal layouts, the API workspace, vibe
// sessions, pomodoro, saved JSON documents, AI chats and settings, WebSocket addresses, game
// scores and the credential sections. `prepare` checks and reads them all with nothing
// changed; `apply` writes them in order, each in its owner's stored form.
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

} // namespace BackupRestorePrefs
