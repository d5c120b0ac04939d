// The bytes of a picked backup file: decoded as the restore's reader decodes them, then the
// preview's counts and the enc sections' decoding, then the restore's first phase over the
// stores' sections (every owner's record reader). Decoding either gives an object with a
// non-null "version" or fails with AppException; the preview always has its 30 entries and
// never a negative count; the first phase reads or refuses with AppException and changes no
// preference entry and no file, and the check of the preference sections reads them all and
// writes no preference entry, whatever it finds.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>

#include "backup_fuzz_support.h"
#include "core/utils/app_exception.h"
#include "domain/services/backup/backup_reader.h"
#include "domain/services/backup/backup_restore_prefs.h"
#include "domain/services/backup/backup_restore_records.h"
#include "domain/services/security/encryption_service.h"
#include "fuzz_input.h"
#include "platform/preferences.h"

namespace {

void backupFuzzSetUp() {
    // Every place the application writes lies in the scratch folder, watched for changes.
    static const bool home = [] {
        const QByteArray root = fuzz::scratchFile("home").toUtf8();
        QDir().mkpath(QString::fromUtf8(root));
        qputenv("HOME", root);
        qputenv("XDG_DATA_HOME", root + "/data");
        qputenv("XDG_CONFIG_HOME", root + "/config");
        return true;
    }();
    (void)home;
    static int argc = 1;
    static char name[] = "backup_file_fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    static const bool ready = [] {
        qputenv("WF_FIELD_KEY", "0123456789abcdef0123456789ABCDEF");
        EncryptionService::resetKeyForTesting();
        Preferences::setInstanceFile(fuzz::scratchFile("home/preferences.ini"));
        Preferences::instance().setString(QStringLiteral("db_sort_mode"), QStringLiteral("byName"));
        Preferences::instance().setBool(QStringLiteral("theme_is_dark"), true);
        backup_fuzz::useScratchKeychain();
        return true;
    }();
    (void)ready;
}

// Every file under the scratch folder with its size and time, and every preference entry.
QStringList backupFuzzWorld() {
    QStringList out;
    QDirIterator it(fuzz::scratchFile(""), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        out << info.filePath() + QLatin1Char(' ') + QString::number(info.size()) + QLatin1Char(' ') +
                   QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    Preferences &prefs = Preferences::instance();
    for (const QString &key : prefs.keys()) out << key + QLatin1Char('=') + prefs.rawEntry(key).value_or(QString());
    out.sort();
    return out;
}

// The restore's first phase over the stores' sections: it reads or refuses, touching nothing.
void backupFuzzRecordSections(const Json &backup) {
    const QStringList before = backupFuzzWorld();
    try {
        const BackupRestoreRecords::Records records = BackupRestoreRecords::read(backup);
        // A section the file holds as a list is read whole, or the file is refused.
        if (backup.contains("notes") && backup["notes"].is_array())
            fuzz::require(records.notes && records.notes->size() == qsizetype(backup["notes"].size()));
    } catch (const AppException &) {
    }
    fuzz::require(backupFuzzWorld() == before);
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
    backupFuzzRecordSections(backup);
    backupFuzzPrefsPhase(backup);
    return 0;
}
