// The deletion journal as another window may have left it in the preference file: raw bytes as
// its text. Reading never throws; what was read writes back to a text that reads the same.
#include "domain/services/cloud_sync/deletion_journal.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    const QList<SyncDeletion> read = parseDeletionJournal(text);
    fuzz::require(parseDeletionJournal(deletionJournalText(read)) == read);
    return 0;
}
