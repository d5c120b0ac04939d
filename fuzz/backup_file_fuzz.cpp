// The bytes of a picked backup file: decoded as the restore's reader decodes them, then the
// preview's counts and the enc sections' decoding. Decoding either gives an object with a
// non-null "version" or fails with AppException; the preview always has its 30 entries and
// never a negative count.
#include <QCoreApplication>

#include "core/utils/app_exception.h"
#include "domain/services/backup/backup_reader.h"
#include "domain/services/security/encryption_service.h"
#include "fuzz_input.h"

namespace {

void backupFuzzSetUp() {
    static int argc = 1;
    static char name[] = "backup_file_fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    static const bool ready = [] {
        qputenv("WF_FIELD_KEY", "0123456789abcdef0123456789ABCDEF");
        EncryptionService::resetKeyForTesting();
        return true;
    }();
    (void)ready;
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
    return 0;
}
