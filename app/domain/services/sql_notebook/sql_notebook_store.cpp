#include "domain/services/sql_notebook/sql_notebook_store.h"

#include <algorithm>
#include <optional>

#include "domain/services/security/stored_list_entry.h"

namespace {

// Elements that are not objects read as none and are skipped; a notebook that does not read
// throws, which makes the whole text unreadable (and kept aside).
using Element = std::optional<SqlNotebook>;

StoredListEntry<Element> &entry() {
    static auto *e = new StoredListEntry<Element>(
        StoredListOptions{.key = QString::fromLatin1(SqlNotebookStore::kKey), .storeName = QStringLiteral("SqlNotebookStore")},
        [](const Element &nb) { return nb ? nb->toJson() : Json(nullptr); }, &SqlNotebook::readElement);
    return *e;
}

QList<SqlNotebook> present(const QList<Element> &elements) {
    QList<SqlNotebook> out;
    for (const Element &e : elements)
        if (e) out << *e;
    return out;
}

QList<Element> wrapped(const QList<SqlNotebook> &notebooks) {
    QList<Element> out;
    for (const SqlNotebook &nb : notebooks) out << nb;
    return out;
}

} // namespace

QFuture<QList<SqlNotebook>> SqlNotebookStore::loadAll() {
    return entry().load().then([](const QList<Element> &elements) {
        QList<SqlNotebook> out = present(elements);
        std::stable_sort(out.begin(), out.end(), [](const SqlNotebook &a, const SqlNotebook &b) { return a.updatedAt > b.updatedAt; });
        return out;
    });
}

QFuture<QList<SqlNotebook>> SqlNotebookStore::loadForDatabase(const QString &connectionId, const QString &database) {
    return loadAll().then([connectionId, database](QList<SqlNotebook> all) {
        all.removeIf([&](const SqlNotebook &nb) {
            return nb.database != database || (nb.connectionId && *nb.connectionId != connectionId);
        });
        return all;
    });
}

QFuture<void> SqlNotebookStore::save(SqlNotebook &notebook) {
    notebook.updatedAt = notebook_clock::nowMillis();
    SqlNotebook copy = notebook;
    for (NotebookCell &c : copy.cells) c.lastResult.reset();
    return entry().update([copy](QList<Element> &items) {
        items.removeIf([](const Element &e) { return !e; });
        const auto at = std::find_if(items.begin(), items.end(), [&](const Element &e) { return e->id == copy.id; });
        if (at != items.end())
            *at = copy;
        else
            items << copy;
    });
}

QFuture<void> SqlNotebookStore::delete_(const QString &id) {
    return entry().update([id](QList<Element> &items) { items.removeIf([&](const Element &e) { return !e || e->id == id; }); });
}

QFuture<void> SqlNotebookStore::_writeAll(const QList<SqlNotebook> &notebooks) { return entry().saveAll(wrapped(notebooks)); }
