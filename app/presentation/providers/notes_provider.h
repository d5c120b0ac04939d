#pragma once
// The application-wide store of notes pages: the live pages and the trash in memory, loaded
// once at start-up through NotesStorageService and written back whole after every change.
// Everything runs on the UI thread. Saves form one chain: each takes copies of both lists
// (implicitly shared, so a later change detaches; the worker serialises them) when it is asked
// for and waits for the one before it (whose failure it ignores), so the writes reach the file
// in the order of the calls. A failed save sets saveError() (cleared by the next good one) and
// never fails the operation; every changing operation notifies after its own write has ended,
// and one that finds nothing to do neither saves nor notifies.
// After a load that could not read the files, or that recovered from the backup copy, the
// first save first renames the unreadable files aside ("notes-v1.unreadable-…"), so no save
// ever writes over them.
#include <QFuture>
#include <QPromise>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/utils/store.h"
#include "domain/models/note.h"
#include "domain/services/notes/notes_storage_service.h"

struct DeletedNotesBatch {
    QString batchId;
    int pageCount = 0;
};

class NotesProvider : public Store {
    Q_OBJECT
public:
    static constexpr const char *kLegacyKey = "saved_notes";
    static constexpr const char *kRecoveredNotice = "File Notes utama dipulihkan dari snapshot terakhir.";
    static constexpr const char *kLoadFailedNotice = "Notes tidak dapat dibuka. Data tidak diubah.";
    static constexpr const char *kLegacySaveFailed = "Notes belum dapat diamankan. Data lama tetap disimpan.";
    static constexpr const char *kSaveFailed = "Perubahan Notes belum tersimpan. Coba lagi setelah storage tersedia.";

    // `storage`: tests pass one with a failing or counting file system.
    explicit NotesProvider(std::shared_ptr<NotesStorageService> storage = {});
    ~NotesProvider() override;

    QFuture<void> load();
    // Completes when the last save asked for so far has ended; never fails.
    QFuture<void> flush();

    QList<Note> notes() const { return m_notes; }
    QList<Note> trash() const { return m_trash; }
    // The live page of that id; trashed pages are not found.
    std::optional<Note> byId(const std::optional<QString> &id) const;
    const std::optional<QString> &loadNotice() const { return m_loadNotice; }
    const std::optional<QString> &saveError() const { return m_saveError; }
    NotesStorageService &storage() { return *m_storage; }

    QFuture<Note> create(const std::optional<QString> &parentId = std::nullopt);
    // Null (nothing saved) when no live page has the id.
    QFuture<std::optional<DeletedNotesBatch>> deletePage(const QString &id);
    // Replaces every live page (a backup import) and empties the trash.
    QFuture<void> restoreAll(QList<Note> pages);
    // Cloud sync's replace: the list becomes the live pages and the trash stays. A trashed page
    // whose id comes back live leaves the trash; the live pages that leave the list go to the
    // trash as one deletion batch, so a page removed on another device can still be restored.
    QFuture<void> replaceLivePages(QList<Note> pages);

    // The page tree.
    QList<Note> ancestry(const std::optional<QString> &id) const;
    int descendantCount(const QString &id) const;
    QList<Note> children(const std::optional<QString> &parentId) const;
    QList<Note> roots() const { return children(std::nullopt); }
    // Every page's children in one pass, in children()'s order; the roots under "".
    QHash<QString, QList<Note>> childrenByParent() const;
    bool hasChildren(const QString &id) const;
    QList<Note> favorites() const;

    QFuture<void> toggleFavorite(const QString &id);
    QFuture<void> rename(const QString &id, const QString &title);
    struct PageUpdate {
        QString title;
        QString icon;
        std::optional<QString> cover;
        bool coverSet = false; // only then is `cover` taken (none removes the cover)
    };
    QFuture<void> updateBlocks(const QString &id, QList<NoteBlock> blocks, const PageUpdate &update);
    // Fails (AppException) when no live page has the id.
    QFuture<Note> duplicate(const QString &id);
    QFuture<void> move(const QString &id, const std::optional<QString> &newParent, int index);
    // The key is a trashed page's deletionBatchId, or its id when it has none.
    QFuture<void> restoreDeletedBatch(const QString &key);
    QFuture<void> emptyTrash();
    // "notulen", "standup", "prd"; any other key gives the blank page.
    QFuture<Note> createFromTemplate(const QString &key);

    // Ids of every live page below that page, at any depth; ends on parent loops.
    QList<QString> descendantIds(const QString &id) const;

Q_SIGNALS:
    // The ids deletePage moved to the trash (the page and its descendants); sync sends them as
    // deletions. Not sent for the other operations, nor while a backup restore runs.
    void removedByUser(const QStringList &ids);

private:
    QFuture<void> save();
    Note *liveById(const QString &id);
    void sortByUpdated();
    QList<Note> sorted(QList<Note> pages) const;
    int nextSortOrder(const std::optional<QString> &parentId) const;
    // Saves, then notifies; the future ends after both.
    QFuture<void> saveAndNotify();
    template <typename T> QFuture<T> saveAndNotify(T result);

    std::shared_ptr<NotesStorageService> m_storage;
    QList<Note> m_notes;
    QList<Note> m_trash;
    QFuture<void> m_pendingSave;
    int m_savesRunning = 0;
    QList<std::shared_ptr<QPromise<void>>> m_flushWaiters;
    std::optional<QString> m_loadNotice;
    std::optional<QString> m_saveError;
    NotesStorageService::SetAside m_setAside = NotesStorageService::SetAside::none;
};
