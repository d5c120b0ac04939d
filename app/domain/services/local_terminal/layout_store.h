#pragma once
// The saved layouts of every local terminal screen: the preference "local_terminal_layouts_v1",
// one JSON array text through StoredList (a list that cannot be read loads none and its text
// is kept under the "_unreadable_backup" key before anything is written over it).
//
// Two screens may be open at once (the tool and a terminal embedded in the code editor), so a
// change never writes a screen's own copy: it re-reads the stored list, applies that one change
// (an insert, a replacement or removal by id, a restore's counters) and writes the result,
// one change after another. The result is what the screen then shows.
#include <QFuture>
#include <QList>
#include <QObject>
#include <deque>
#include <functional>
#include <memory>

#include "domain/services/local_terminal/saved_layout.h"
#include "domain/services/security/stored_list.h"

namespace lterm {

class LayoutStore : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kKey = "local_terminal_layouts_v1";
    static LayoutStore &instance();

    // The stored list, sorted.
    QFuture<QList<SavedLayout>> load();
    using Change = std::function<void(QList<SavedLayout> &)>;
    // Applies the change to the list as stored now and writes it; yields the written list.
    QFuture<QList<SavedLayout>> apply(Change change);

private:
    LayoutStore();
    void pump();

    StoredList<SavedLayout> m_list;
    std::deque<std::function<void()>> m_queue;
    bool m_running = false;
};

} // namespace lterm
