// The notes file: the envelope (selector bit 0 set) under a fixed key, or the decrypted
// document; every page a document yields must encode and decode to itself.
#include "domain/services/notes/notes_storage_service.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QByteArray bytes = fuzz::bytesOf(data, size);
    try {
        if (selector & 1) {
            (void)NotesStorageService::openEnvelope(QByteArray(32, '\x07'), bytes);
            return 0;
        }
        const NotesLoadResult r = NotesStorageService::parseDocument(bytes);
        for (const QList<Note> *list : {&r.notes, &r.trash})
            for (const Note &n : *list) fuzz::require(Note::fromJson(n.toJson()) == n);
    } catch (const AppException &) {}
    return 0;
}
