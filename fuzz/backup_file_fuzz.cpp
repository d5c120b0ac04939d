// The bytes of a picked backup file: decoded as the restore's reader decodes them, then the
// preview's counts and the enc sections' decoding. Decoding either gives an object with a
// non-null "version" or fails with AppException; the preview always has its 30 entries and
// never a negative count. The check of the preference sections reads them all and writes no
// preference entry, whatever it finds.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include "core/utils/app_exception.h"
#include "domain/services/backup/backup_reader.h"
#include "domain/services/backup/backup_restore_prefs.h"
#include "domain/services/security/encryption_service.h"
#include "fuzz_input.h"
#include "platform/keychain.h"
#include "platform/preferences.h"

namespace {

void backupFuzzSetUp() {
    static int argc = 1;
    static char name[] = "backup_file_fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    static const bool ready = [] {
        qputenv("WF_FIELD_KEY", "0123456789abcdef0123456789ABCDEF");
        EncryptionService::resetKeyForTesting();
        Preferences::setInstanceFile(fuzz::scratchFile("preferences.ini"));
        const QString keys = fuzz::scratchFile("keys");
        QDir().mkpath(keys);
        Keychain::setInstance(std::make_unique<FileKeychain>(keys));
        Keychain::setKeyFile(std::make_unique<FileKeychain>(keys + QStringLiteral("/local")));
        return true;
    }();
    (void)ready;
}

// The restore's check of the preference sections: it settles, and writes no entry.
void backupFuzzPrefsPhase(const Json &backup) {
    Preferences &prefs = Preferences::instance();
    bool wrote = false;
    prefs.setAccessSpy([&wrote](const QString &, bool write) { wrote = wrote || write; });
    const auto prepared = BackupRestorePrefs::prepare(backup);
    QElapsedTimer clock;
    clock.start();
    while (!prepared.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (clock.elapsed() > 3000) std::abort();
    }
    prefs.setAccessSpy(nullptr);
    fuzz::require(!wrote);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    backupFuzzSetUp();
    Json backup;
    try {
        backup = BackupReader::decode(fuzz::bytesOf(data, size));
    } catch (const AppException &) {
        return 0;
    }
    fuzz::require(backup.is_object() && backup.contains("version") && !backup["version"].is_null());
    const BackupReader::Summary summary = BackupReader::summarize(backup);
    fuzz::require(summary.size() == 30);
    for (const auto &entry : summary) fuzz::require(entry.second >= 0);
    for (const auto &[key, value] : backup.items()) {
        (void)key;
        (void)BackupReader::decodeMaybeEncrypted(&value);
    }
    backupFuzzPrefsPhase(backup);
    return 0;
}
