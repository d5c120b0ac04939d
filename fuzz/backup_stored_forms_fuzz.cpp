// The credential entries the backup reads in their owners' forms: the bytes stored under one of
// the six keys (a selector byte picks it; lists are one text per line), read by
// BackupStoredForms. Reading never changes what is stored, never hangs, and a list it reads
// keeps its length; whatever the value of a text section is, the strict decoder either gives
// JSON or fails with AppException.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>

#include "backup_fuzz_support.h"
#include "core/utils/app_exception.h"
#include "domain/services/backup/backup_file.h"
#include "domain/services/backup/backup_stored_forms.h"
#include "fuzz_input.h"
#include "platform/preferences.h"

namespace {

QCoreApplication &app() {
    static int argc = 1;
    static char name[] = "backup_stored_forms_fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    static const bool ready = [] {
        Preferences::setInstanceFile(fuzz::scratchFile("preferences.ini"));
        backup_fuzz::useScratchKeychain();
        return true;
    }();
    (void)ready;
    return instance;
}

template <typename T> std::optional<T> settle(QFuture<T> future) {
    QElapsedTimer clock;
    clock.start();
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (clock.elapsed() > 3000) std::abort();
    }
    try {
        return future.result();
    } catch (const AppException &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    app();
    const uint8_t selector = fuzz::takeSelector(data, size);
    const auto &entries = BackupStoredForms::credentialEntries();
    const BackupStoredForms::Entry &entry = entries[selector % entries.size()];
    const QString text = fuzz::textOf(data, size);
    Preferences &prefs = Preferences::instance();
    for (const QString &k : prefs.keys()) prefs.remove(k);
    const bool list = entry.kind == BackupStoredForms::Kind::textList;
    const QStringList items = text.split(QLatin1Char('\n'));
    if (list)
        prefs.setStringList(entry.key, items);
    else
        prefs.setString(entry.key, text);

    const auto read = settle(BackupStoredForms::read(entry));
    if (list)
        fuzz::require(prefs.getStringList(entry.key) == items);
    else
        fuzz::require(prefs.getString(entry.key) == text);
    if (read && read->present && list) fuzz::require(read->list.size() == items.size());

    try {
        (void)BackupFile::decodeStrict(text);
    } catch (const AppException &) {
    }
    return 0;
}
