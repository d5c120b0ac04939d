#include "domain/services/backup/backup_restore_prefs.h"

#include "core/utils/async.h"

namespace BackupRestorePrefs {

// Placeholder until the preference sections' restore lands: nothing to write.
struct Prepared {};

QFuture<std::shared_ptr<const Prepared>> prepare(const Json &) {
    return async::ready(std::shared_ptr<const Prepared>(std::make_shared<Prepared>()));
}

QFuture<void> apply(std::shared_ptr<const Prepared>, bool, Preferences &) { return async::ready(); }

} // namespace BackupRestorePrefs
