#include "domain/services/local_terminal/layout_store.h"

#include "core/utils/async.h"

namespace lterm {

LayoutStore &LayoutStore::instance() {
    // Lives as long as the application; a write under way is never cut short by a closed screen.
    static LayoutStore *store = new LayoutStore;
    return *store;
}

LayoutStore::LayoutStore()
    : m_list({.key = QString::fromLatin1(kKey), .storeName = QStringLiteral("LocalTerminalLayouts")},
             [](const SavedLayout &l) { return l.toJson(); }, &SavedLayout::fromJson) {}

QFuture<QList<SavedLayout>> LayoutStore::load() {
    return apply(nullptr);
}

QFuture<QList<SavedLayout>> LayoutStore::apply(Change change) {
    auto promise = async::startedPromise<QList<SavedLayout>>();
    m_queue.push_back([this, change, promise] {
        m_list.load().then(this, [this, change, promise](const StoredListLoad<SavedLayout> &loaded) {
            QList<SavedLayout> items = loaded.items;
            auto finish = [this, promise](QList<SavedLayout> result) {
                promise->addResult(std::move(result));
                promise->finish();
                m_running = false;
                pump();
            };
            if (!change) {
                sortLayouts(items);
                return finish(items);
            }
            change(items);
            async::ended(m_list.save(items)).then(this, [finish, items] { finish(items); });
        });
    });
    pump();
    return promise->future();
}

void LayoutStore::pump() {
    if (m_running || m_queue.empty()) return;
    m_running = true;
    auto next = std::move(m_queue.front());
    m_queue.pop_front();
    next();
}

} // namespace lterm
