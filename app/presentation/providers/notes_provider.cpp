#include "presentation/providers/notes_provider.h"

#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "core/utils/restore_scope.h"
#include "domain/services/notes/note_templates.h"
#include "platform/preferences.h"

namespace {
bool siblingBefore(const Note &a, const Note &b) {
    if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
    return a.updatedAt > b.updatedAt;
}

QString batchKeyOf(const Note &n) { return n.deletionBatchId.value_or(n.id); }
} // namespace

NotesProvider::NotesProvider(std::shared_ptr<NotesStorageService> storage)
    : m_storage(storage ? std::move(storage) : std::make_shared<NotesStorageService>()), m_pendingSave(async::ready()) {}

NotesProvider::~NotesProvider() = default;

QFuture<void> NotesProvider::load() {
    QStringList legacy;
    QFuture<NotesLoadResult> loaded;
    try {
        legacy = Preferences::instance().getStringList(QString::fromLatin1(kLegacyKey)).value_or(QStringList{});
        loaded = m_storage->load(legacy);
    } catch (...) {
        loaded = async::failed<NotesLoadResult>(QStringLiteral("Notes: load"));
    }
    return async::ended(loaded).then(this, [this, loaded]() mutable {
        try {
            loaded.waitForFinished();
            if (loaded.resultCount() == 0) throw AppException(QStringLiteral("Notes: load cancelled"));
            NotesLoadResult r = loaded.result();
            m_notes = std::move(r.notes);
            m_trash = std::move(r.trash);
            sortByUpdated();
            if (r.migratedLegacy) Preferences::instance().remove(QString::fromLatin1(kLegacyKey));
            if (r.recoveredFromBackup) {
                m_loadNotice = QString::fromUtf8(kRecoveredNotice);
                m_setAside = NotesStorageService::SetAside::primary;
            }
            if (r.legacySaveFailed) m_saveError = QString::fromUtf8(kLegacySaveFailed);
        } catch (const std::exception &e) {
            wfLog("Notes") << "notes could not be loaded:" << displayMessage(e);
            m_notes.clear();
            m_trash.clear();
            m_loadNotice = QString::fromUtf8(kLoadFailedNotice);
            m_setAside = NotesStorageService::SetAside::primaryAndBackup;
        }
        notifyListeners();
    });
}

QFuture<void> NotesProvider::flush() {
    if (m_savesRunning == 0) return async::ready();
    auto waiter = async::startedPromise<void>();
    m_flushWaiters << waiter;
    return waiter->future();
}

// A QFuture takes one continuation: the link between two saves is waited on only by the next
// save, and callers get a future of their own, so no caller's continuation is ever replaced.
// The pages go to the worker as copies of the lists: every member of a page is a value or an
// implicitly shared Qt container, so a later change here detaches and never reaches a queued
// write, and handing over 5,000 pages costs no serialising on this thread.
QFuture<void> NotesProvider::save() {
    const QList<Note> notes = m_notes, trash = m_trash;
    auto link = async::startedPromise<void>();
    auto done = async::startedPromise<void>();
    const QFuture<void> previous = m_pendingSave;
    m_pendingSave = link->future();
    ++m_savesRunning;
    async::ended(previous).then(this, [this, link, done, notes, trash] {
        // Read when the step runs: an earlier step may have set the files aside already.
        const QFuture<void> written = m_storage->save(notes, true, trash, m_setAside);
        async::ended(written).then(this, [this, link, done, written] {
            const bool ok = !written.isCanceled() && !async::errorOf(written);
            if (ok) {
                m_saveError.reset();
                m_setAside = NotesStorageService::SetAside::none;
            } else {
                wfLog("Notes") << "notes could not be saved";
                m_saveError = QString::fromUtf8(kSaveFailed);
            }
            --m_savesRunning;
            link->finish();
            done->finish();
            if (m_savesRunning == 0) {
                const auto waiters = std::exchange(m_flushWaiters, {});
                for (const auto &w : waiters) w->finish();
            }
        });
    });
    return done->future();
}

QFuture<void> NotesProvider::saveAndNotify() {
    return save().then(this, [this] { notifyListeners(); });
}

template <typename T> QFuture<T> NotesProvider::saveAndNotify(T result) {
    return save().then(this, [this, result] {
        notifyListeners();
        return result;
    });
}

std::optional<Note> NotesProvider::byId(const std::optional<QString> &id) const {
    if (!id) return std::nullopt;
    for (const Note &n : m_notes)
        if (n.id == *id) return n;
    return std::nullopt;
}

Note *NotesProvider::liveById(const QString &id) {
    for (Note &n : m_notes)
        if (n.id == id) return &n;
    return nullptr;
}

void NotesProvider::sortByUpdated() {
    std::stable_sort(m_notes.begin(), m_notes.end(), [](const Note &a, const Note &b) { return a.updatedAt > b.updatedAt; });
}

QList<Note> NotesProvider::sorted(QList<Note> pages) const {
    std::stable_sort(pages.begin(), pages.end(), siblingBefore);
    return pages;
}

int NotesProvider::nextSortOrder(const std::optional<QString> &parentId) const {
    std::optional<int> highest;
    for (const Note &n : m_notes)
        if (n.parentId == parentId) highest = std::max(highest.value_or(n.sortOrder), n.sortOrder);
    return highest ? *highest + 1 : 0;
}

QList<QString> NotesProvider::descendantIds(const QString &id) const {
    QList<QString> result;
    QSet<QString> collected{id};
    QList<QString> stack{id};
    while (!stack.isEmpty()) {
        const QString current = stack.takeLast();
        for (const Note &n : m_notes) {
            if (n.parentId != current || collected.contains(n.id)) continue;
            collected.insert(n.id);
            result << n.id;
            stack << n.id;
        }
    }
    return result;
}

QFuture<Note> NotesProvider::create(const std::optional<QString> &parentId) {
    const NoteTime now = NoteTime::now();
    Note page;
    page.id = newNoteId();
    page.createdAt = page.updatedAt = now;
    page.parentId = parentId;
    page.sortOrder = nextSortOrder(parentId);
    NoteBlock first;
    first.id = newNoteId();
    page.blocks << first;
    m_notes.prepend(page);
    return saveAndNotify(page);
}

QFuture<std::optional<DeletedNotesBatch>> NotesProvider::deletePage(const QString &id) {
    QSet<QString> ids{id};
    for (const QString &d : descendantIds(id)) ids.insert(d);
    QList<Note> batch, kept;
    for (const Note &n : m_notes) (ids.contains(n.id) ? batch : kept) << n;
    if (batch.isEmpty()) return async::ready(std::optional<DeletedNotesBatch>());
    const QString batchId = newNoteId();
    const NoteTime now = NoteTime::now();
    for (Note &n : batch) {
        n.deletedAt = now;
        n.deletionBatchId = batchId;
    }
    m_notes = kept;
    m_trash << batch;
    if (!RestoreScope::instance().active()) {
        QStringList removed;
        for (const Note &n : batch) removed << n.id;
        Q_EMIT removedByUser(removed);
    }
    return saveAndNotify(std::optional<DeletedNotesBatch>(DeletedNotesBatch{batchId, int(batch.size())}));
}

QFuture<void> NotesProvider::restoreAll(QList<Note> pages) {
    m_notes = std::move(pages);
    m_trash.clear();
    sortByUpdated();
    return saveAndNotify();
}

QFuture<void> NotesProvider::replaceLivePages(QList<Note> pages) {
    QSet<QString> incoming;
    for (const Note &n : pages) incoming.insert(n.id);
    m_trash.removeIf([&](const Note &n) { return incoming.contains(n.id); });
    QList<Note> leaving;
    for (const Note &n : m_notes)
        if (!incoming.contains(n.id)) leaving << n;
    if (!leaving.isEmpty()) {
        const QString batchId = newNoteId();
        const NoteTime now = NoteTime::now();
        for (Note &n : leaving) {
            n.deletedAt = now;
            n.deletionBatchId = batchId;
        }
        m_trash << leaving;
    }
    m_notes = std::move(pages);
    sortByUpdated();
    return saveAndNotify();
}

QList<Note> NotesProvider::ancestry(const std::optional<QString> &id) const {
    QList<Note> out;
    std::optional<Note> page = byId(id);
    QSet<QString> met;
    while (page && !met.contains(page->id)) {
        met.insert(page->id);
        out.prepend(*page);
        if (!page->parentId) break;
        page = byId(page->parentId);
    }
    return out;
}

int NotesProvider::descendantCount(const QString &id) const { return int(descendantIds(id).size()); }

QList<Note> NotesProvider::children(const std::optional<QString> &parentId) const {
    QList<Note> out;
    for (const Note &n : m_notes)
        if (n.parentId == parentId) out << n;
    return sorted(out);
}

QHash<QString, QList<Note>> NotesProvider::childrenByParent() const {
    QHash<QString, QList<Note>> out;
    for (const Note &n : m_notes) out[n.parentId.value_or(QString())] << n;
    for (QList<Note> &kids : out) kids = sorted(std::move(kids));
    return out;
}

bool NotesProvider::hasChildren(const QString &id) const {
    return std::any_of(m_notes.begin(), m_notes.end(), [&](const Note &n) { return n.parentId == id; });
}

QList<Note> NotesProvider::favorites() const {
    QList<Note> out;
    for (const Note &n : m_notes)
        if (n.favorite) out << n;
    return sorted(out);
}

QFuture<void> NotesProvider::toggleFavorite(const QString &id) {
    Note *page = liveById(id);
    if (!page) return async::ready();
    page->favorite = !page->favorite;
    return saveAndNotify();
}

QFuture<void> NotesProvider::rename(const QString &id, const QString &title) {
    Note *page = liveById(id);
    if (!page) return async::ready();
    page->title = title;
    page->updatedAt = NoteTime::now();
    return saveAndNotify();
}

QFuture<void> NotesProvider::updateBlocks(const QString &id, QList<NoteBlock> blocks, const PageUpdate &update) {
    Note *page = liveById(id);
    if (!page) return async::ready();
    page->updatedAt = NoteTime::now();
    page->blocks = std::move(blocks);
    page->title = update.title;
    page->icon = update.icon;
    if (update.coverSet) page->cover = update.cover;
    sortByUpdated();
    return saveAndNotify();
}

QFuture<Note> NotesProvider::duplicate(const QString &id) {
    const Note *source = liveById(id);
    if (!source) return async::failed<Note>(tr_("notesmsg_page_not_found"));
    Note copy;
    copy.id = newNoteId();
    copy.title = source->title + QStringLiteral(" (copy)");
    copy.icon = source->icon;
    copy.colorIndex = source->colorIndex;
    copy.cover = source->cover;
    copy.parentId = source->parentId;
    copy.sortOrder = source->sortOrder + 1;
    copy.createdAt = copy.updatedAt = NoteTime::now();
    for (const NoteBlock &b : source->blocks) {
        if (b.type == BlockType::subpage) continue;
        NoteBlock c = b;
        c.id = newNoteId();
        copy.blocks << c;
    }
    m_notes.prepend(copy);
    return saveAndNotify(copy);
}

QFuture<void> NotesProvider::move(const QString &id, const std::optional<QString> &newParent, int index) {
    if (newParent == id) return async::ready();
    if (newParent && descendantIds(id).contains(*newParent)) return async::ready();
    Note *page = liveById(id);
    if (!page) return async::ready();
    if (page->parentId == newParent) {
        const QList<Note> siblings = children(newParent);
        const auto at = std::find_if(siblings.begin(), siblings.end(), [&](const Note &n) { return n.id == id; });
        if (at - siblings.begin() < index) --index;
    }
    QList<QString> order;
    for (const Note &n : children(newParent))
        if (n.id != id) order << n.id;
    order.insert(std::clamp<qsizetype>(index, 0, order.size()), id);
    page->parentId = newParent;
    for (Note &n : m_notes) {
        const qsizetype at = order.indexOf(n.id);
        if (at >= 0) n.sortOrder = int(at);
    }
    return saveAndNotify();
}

QFuture<void> NotesProvider::restoreDeletedBatch(const QString &key) {
    QList<Note> batch, kept;
    for (const Note &n : m_trash) (batchKeyOf(n) == key ? batch : kept) << n;
    if (batch.isEmpty()) return async::ready();
    for (Note &n : batch) {
        n.deletedAt.reset();
        n.deletionBatchId.reset();
    }
    m_trash = kept;
    m_notes << batch;
    sortByUpdated();
    return saveAndNotify();
}

QFuture<void> NotesProvider::emptyTrash() {
    if (m_trash.isEmpty()) return async::ready();
    m_trash.clear();
    return saveAndNotify();
}

QFuture<Note> NotesProvider::createFromTemplate(const QString &key) {
    NoteTemplate t = NoteTemplates::build(key);
    Note page;
    page.id = newNoteId();
    page.title = t.title;
    page.icon = t.icon;
    page.blocks = std::move(t.blocks);
    page.createdAt = page.updatedAt = NoteTime::now();
    page.sortOrder = nextSortOrder(std::nullopt);
    m_notes.prepend(page);
    return saveAndNotify(page);
}
